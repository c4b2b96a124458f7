'use strict';
// examples/call.ts: compiles with strict settings against index.d.ts, imported
// by the package's name as an application does, and its output makes the call
// against the stand-in.
const { test } = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const ts = require('typescript');

const root = path.join(__dirname, '..');

test('the TypeScript call compiles strictly and runs from join to leave', () => {
  const nodeTypes = path.join(root, 'node_modules', '@types', 'node');
  assert.ok(fs.existsSync(nodeTypes), '@types/node is not installed: run npm ci');
  const out = fs.mkdtempSync(path.join(os.tmpdir(), 'pelmora-ts-example-'));
  const program = ts.createProgram([path.join(root, 'examples', 'call.ts')], {
    strict: true,
    target: ts.ScriptTarget.ES2020,
    module: ts.ModuleKind.CommonJS,
    lib: ['lib.es2020.d.ts'],
    types: ['node'],
    typeRoots: [path.dirname(nodeTypes)],
    baseUrl: root,
    paths: { pelmora_meeting_sdk: ['.'] },
    outDir: out,
  });
  const emitted = program.emit();
  const diagnostics = ts.getPreEmitDiagnostics(program).concat(emitted.diagnostics)
    .map((d) => ts.flattenDiagnosticMessageText(d.messageText, '\n'));
  assert.deepStrictEqual(diagnostics, []);
  assert.ok(program.getSourceFile(path.join(root, 'index.d.ts')), 'the package resolves to index.d.ts');

  // The output requires the package by name, found beside it.
  fs.mkdirSync(path.join(out, 'node_modules'));
  fs.symlinkSync(root, path.join(out, 'node_modules', 'pelmora_meeting_sdk'), 'dir');
  const env = { ...process.env };
  delete env.NODE_TEST_CONTEXT;
  const run = spawnSync(process.execPath, [path.join(out, 'call.js')], { cwd: out, env, encoding: 'utf8', timeout: 60000 });
  assert.equal(run.error, undefined, 'the call did not end within 60 s');
  assert.equal(run.status, 0, `exit ${run.status} ${run.signal || ''}\n${run.stdout}\n${run.stderr}`);
  const steps = [
    /^createRTCVideo: 0$/, /^joinRoom: 0$/, /^alice publishes stream type 3$/, /^subscribeStream: 0$/,
    /^onStreamSubscribed: state 0$/, /^remote video frame of alice: 320x180, mean luma \d+\.\d$/,
    /^unsubscribeStream: 0$/, /^leaveRoom: 0$/, /^onLeaveRoom: /, /^room destroy: 0$/, /^destroyRTCVideo: 0$/,
  ];
  const logDir = /^log folder: (.*)$/m.exec(run.stdout);
  assert.ok(logDir && fs.existsSync(logDir[1]), 'the engine was given a log folder');
  fs.rmSync(logDir[1], { recursive: true, force: true });
  const lines = run.stdout.split('\n').filter((l) => l !== logDir[0]);
  assert.deepStrictEqual(lines.slice(0, steps.length).map((l, i) => steps[i].test(l) || l), steps.map(() => true));
  fs.rmSync(out, { recursive: true, force: true });
});
