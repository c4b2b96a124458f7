'use strict';
// Engine events per second through the whole path (stand-in thread, listener
// operation with its log lines, queued closure, event object, JavaScript
// callback) against a bare thread-safe function that builds the same event
// object, measured in the same run. The last line is one JSON object.
//   PMRTC_BUILD_DIR=build node bench/events.js [events per round] [rounds]
const fs = require('fs');
const { sdk, driver, tempDir } = require('../test/helpers');

const COUNT = Number(process.argv[2]) || 20000;
const ROUNDS = Number(process.argv[3]) || 9;
const key = { room_id: 'bench-room', user_id: 'bench-user', stream_index: 0 };
const info = { width: 1280, height: 720, rotation: 0 };

let pending = null;
function counter(e) {
  if (pending && ++pending.n === pending.count) pending.resolve();
}

// Seconds from start() until count events reached the callback.
async function timed(count, start) {
  const done = new Promise((resolve) => {
    pending = { n: 0, count, resolve };
  });
  const t0 = process.hrtime.bigint();
  start();
  await done;
  pending = null;
  return Number(process.hrtime.bigint() - t0) / 1e9;
}

const best = (xs) => Math.round(Math.max(...xs));
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

(async () => {
  const dir = tempDir('pmrtc-bench');
  const video = new sdk.pmRTCVideo();
  if (video.createRTCVideo('bench-app', dir, counter, '{}') !== 0) throw new Error('create failed');
  await new Promise((r) => setTimeout(r, 100)); // the stand-in's connection reports

  const fullPath = () => driver.fire('onRemoteVideoSizeChanged', [key, info], { repeat: COUNT });
  const bare = () => driver.raw.benchBareTsfn(counter, COUNT, key.user_id, key.room_id);
  await timed(1000, () => driver.fire('onRemoteVideoSizeChanged', [key, info], { repeat: 1000 }));
  await timed(1000, () => driver.raw.benchBareTsfn(counter, 1000, key.user_id, key.room_id));

  const module = [];
  const baseline = [];
  for (let r = 0; r < ROUNDS; r++) {
    module.push(COUNT / (await timed(COUNT, fullPath)));
    baseline.push(COUNT / (await timed(COUNT, bare)));
  }
  video.destroyRTCVideo();
  const logBytes = fs.readdirSync(dir).reduce((n, f) => n + fs.statSync(`${dir}/${f}`).size, 0);
  fs.rmSync(dir, { recursive: true, force: true });

  const m = median(module);
  const b = median(baseline);
  // Best rounds: each path's rate least disturbed by the rest of the machine.
  const ratio = Math.max(...module) / Math.max(...baseline);
  // Rounds alternate, so a ratio per round pair also cancels slow drift.
  const pairs = median(module.map((x, i) => x / baseline[i]));
  console.log(`events per round: ${COUNT}, rounds: ${ROUNDS}`);
  console.log(`module, logging on: ${Math.round(m)} events/s median, ${best(module)} best`);
  console.log(`bare thread-safe function: ${Math.round(b)} median, ${best(baseline)} best`);
  console.log(`log written: ${(logBytes / 1e6).toFixed(1)} MB`);
  console.log(`ratio: ${ratio.toFixed(3)} best to best, ${pairs.toFixed(3)} median of pairs`);
  console.log(
    JSON.stringify({
      bench: 'events',
      event: 'onRemoteVideoSizeChanged',
      events_per_round: COUNT,
      rounds: ROUNDS,
      module_events_per_s: Math.round(m),
      bare_tsfn_events_per_s: Math.round(b),
      module_best_events_per_s: best(module),
      bare_tsfn_best_events_per_s: best(baseline),
      module_rounds: module.map(Math.round),
      bare_tsfn_rounds: baseline.map(Math.round),
      ratio: Number(ratio.toFixed(3)),
      ratio_median_of_pairs: Number(pairs.toFixed(3)),
      ratio_of_medians: Number((m / b).toFixed(3)),
      aim: 0.25,
    }),
  );
  process.exit(0);
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
