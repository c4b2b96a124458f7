'use strict';
// Engine events per second through the whole path (stand-in threads, listener
// operation with its log lines, queued closure, event object, JavaScript
// callback) against two baselines measured in the same run: a bare thread-safe
// function that builds the same event object, and the same bare function that
// also writes four lines of the lengths of the event's four log lines with one
// write(2) each to a file in the same folder (the path's honest limit). Each
// is run with 1, 2, 4 and 8 SDK threads firing at once; the last line is one
// JSON object.
//   PMRTC_BUILD_DIR=build node bench/events.js [events per round] [rounds]
const fs = require('fs');
const path = require('path');
const { sdk, driver, tempDir } = require('../test/helpers');

// Many short rounds: the machine's speed drifts, and pairs of neighbouring
// rounds see the same drift.
const COUNT = Number(process.argv[2]) || 6000;
const ROUNDS = Number(process.argv[3]) || 41;
const THREADS = [1, 2, 4, 8];
const EVENT = 'onRemoteVideoSizeChanged';
const key = { room_id: 'bench-room', user_id: 'bench-user', stream_index: 0 };
const info = { width: 1280, height: 720, rotation: 0 };

let pending = null;
function counter() {
  if (pending && ++pending.n === pending.count) pending.resolve();
}

// Events per second from start() until count events reached the callback.
async function rate(count, start) {
  const done = new Promise((resolve) => {
    pending = { n: 0, count, resolve };
  });
  const t0 = process.hrtime.bigint();
  start();
  await done;
  pending = null;
  return count / (Number(process.hrtime.bigint() - t0) / 1e9);
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const round3 = (x) => Number(x.toFixed(3));

// Bytes of the newest line of each of the event's four lines (newline included).
function eventLineLengths(dir) {
  const file = fs.readdirSync(dir).filter((f) => f.endsWith('-node.log')).sort().pop();
  const lines = fs.readFileSync(path.join(dir, file), 'utf8').split('\n');
  const shapes = [
    new RegExp(`\\] \\+${EVENT}\\(\\d+\\)$`),
    new RegExp(`\\] -${EVENT}\\(\\d+\\), status: 0$`),
    new RegExp(`\\] ${EVENT}, \\+callback$`),
    new RegExp(`\\] ${EVENT}, -callback$`),
  ];
  return shapes.map((shape) => {
    const line = lines.findLast((l) => shape.test(l));
    if (!line) throw new Error(`no log line like ${shape}`);
    return Buffer.byteLength(line) + 1;
  });
}

(async () => {
  const dir = tempDir('pmrtc-bench');
  const video = new sdk.pmRTCVideo();
  if (video.createRTCVideo('bench-app', dir, counter, '{}') !== 0) throw new Error('create failed');
  await new Promise((r) => setTimeout(r, 100)); // the stand-in's connection reports

  await rate(1000, () => driver.fire(EVENT, [key, info], { repeat: 1000 }));
  const lineLengths = eventLineLengths(dir);
  const writesPath = path.join(dir, 'bare-writes.log');
  const kinds = {
    path: (n, threads) => driver.fire(EVENT, [key, info], { threads, repeat: n }),
    bare: (n, threads) => driver.raw.benchBareTsfn(counter, n, key.user_id, key.room_id, { threads }),
    writes: (n, threads) =>
      driver.raw.benchBareTsfn(counter, n, key.user_id, key.room_id, {
        threads,
        logPath: writesPath,
        lineLengths,
      }),
  };
  for (const run of Object.values(kinds)) await rate(1000, () => run(1000, 1));

  const results = [];
  for (const threads of THREADS) {
    const perThread = Math.max(1, Math.round(COUNT / threads));
    const total = perThread * threads;
    const rounds = { path: [], bare: [], writes: [] };
    const order = Object.keys(kinds);
    for (let r = 0; r < ROUNDS; r++) {
      // Alternating order, so that drift and the allocator's state favour none.
      const names = r % 2 === 0 ? order : [...order].reverse();
      for (const name of names) rounds[name].push(await rate(total, () => kinds[name](perThread, threads)));
      fs.truncateSync(writesPath, 0);
    }
    const pairs = (base) => median(rounds.path.map((x, i) => x / rounds[base][i]));
    results.push({
      threads,
      events_per_round: total,
      path_events_per_s: Math.round(median(rounds.path)),
      bare_events_per_s: Math.round(median(rounds.bare)),
      bare_writes_events_per_s: Math.round(median(rounds.writes)),
      path_us: round3(1e6 / median(rounds.path)),
      bare_us: round3(1e6 / median(rounds.bare)),
      bare_writes_us: round3(1e6 / median(rounds.writes)),
      ratio_to_bare: round3(pairs('bare')),
      ratio_to_bare_writes: round3(pairs('writes')),
    });
  }
  video.destroyRTCVideo();
  fs.rmSync(dir, { recursive: true, force: true });

  console.log(`events per round: ${COUNT}, rounds: ${ROUNDS}, log line bytes: ${lineLengths}`);
  for (const r of results) {
    console.log(
      `${r.threads} SDK thread(s): path ${r.path_us} us/event, bare ${r.bare_us}, ` +
        `bare + four writes ${r.bare_writes_us}; path / (bare + four writes) ` +
        `${r.ratio_to_bare_writes}, path / bare ${r.ratio_to_bare}`,
    );
  }
  console.log(
    JSON.stringify({
      bench: 'events',
      event: EVENT,
      rounds: ROUNDS,
      line_lengths: lineLengths,
      ratio_to_bare_writes: Object.fromEntries(results.map((r) => [r.threads, r.ratio_to_bare_writes])),
      aim: { 1: 0.9, 8: 0.85 },
      results,
    }),
  );
  process.exit(0);
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
