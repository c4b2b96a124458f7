#!/usr/bin/env node
'use strict';
// Runs the test suite N times on a loaded machine and stops at the first
// failed run.
//   node scripts/test-load.js [--runs N] [--load cpu|twice] [test files...]
// --load cpu (the default) keeps one busy process on every core while the
// suite runs; --load twice runs two suites at once each round. The build
// folder and sanitizer settings come from the environment (PMRTC_BUILD_DIR,
// LD_PRELOAD and the rest), as for `npm test`.
const { spawn } = require('child_process');
const os = require('os');
const path = require('path');
const fs = require('fs');

const root = path.join(__dirname, '..');

function parse(argv) {
  const o = { runs: 10, load: 'cpu', files: [] };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    if (a === '--runs') o.runs = Number(argv[++i]);
    else if (a === '--load') o.load = argv[++i];
    else o.files.push(a);
  }
  if (!Number.isInteger(o.runs) || o.runs < 1) throw new Error('--runs takes a count of 1 or more');
  if (!['cpu', 'twice'].includes(o.load)) throw new Error('--load is cpu or twice');
  if (o.files.length === 0) {
    const dir = path.join(root, 'test');
    o.files = fs.readdirSync(dir).filter((f) => f.endsWith('.test.js')).sort()
      .map((f) => path.join('test', f));
  }
  return o;
}

// One suite; answers its exit status and its output (kept for a failure).
function suite(files) {
  return new Promise((resolve) => {
    const child = spawn(process.execPath, ['--test', '--test-reporter=tap', ...files], {
      cwd: root,
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let out = '';
    child.stdout.on('data', (d) => { out += d; });
    child.stderr.on('data', (d) => { out += d; });
    child.on('close', (code, signal) => resolve({ ok: code === 0, code: code ?? signal, out }));
  });
}

// A busy process on every core; answers a function that ends them.
function burnCores() {
  const n = os.availableParallelism ? os.availableParallelism() : os.cpus().length;
  const burners = Array.from({ length: n }, () =>
    spawn(process.execPath, ['-e', 'for (;;) {}'], { stdio: 'ignore' }));
  return () => { for (const b of burners) b.kill('SIGKILL'); };
}

async function main() {
  const o = parse(process.argv.slice(2));
  const stopLoad = o.load === 'cpu' ? burnCores() : () => {};
  process.on('SIGINT', () => { stopLoad(); process.exit(130); });
  let failed = null;
  try {
    for (let run = 1; run <= o.runs && !failed; run++) {
      const started = Date.now();
      const results = await Promise.all(
        (o.load === 'twice' ? [0, 1] : [0]).map(() => suite(o.files)));
      const seconds = ((Date.now() - started) / 1000).toFixed(1);
      const bad = results.find((r) => !r.ok);
      console.log(`run ${run} of ${o.runs} (${o.load}): ${bad ? `failed (${bad.code})` : 'passed'} in ${seconds} s`);
      if (bad) failed = bad;
    }
  } finally {
    stopLoad();
  }
  if (failed) {
    // The failing tests with their details.
    const lines = failed.out.split('\n');
    const at = lines.findIndex((l) => /^not ok/.test(l));
    console.log(lines.slice(Math.max(at, 0), at >= 0 ? at + 40 : 60).join('\n'));
    process.exit(1);
  }
}

main().catch((e) => {
  console.error(e.message);
  process.exit(2);
});
