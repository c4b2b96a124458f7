'use strict';
// Calls per second of a one-number control (setPlaybackVolume) against a bare
// Node-API function that makes the same SDK call, both with the module's
// logging off, in alternating rounds of the same run. The last line is JSON.
//   PMRTC_BUILD_DIR=build node bench/controls.js [calls per round] [rounds]
const path = require('path');
const { sdk, driver, buildDir, tempDir } = require('../test/helpers');

const COUNT = Number(process.argv[2]) || 200000;
const ROUNDS = Number(process.argv[3]) || 9;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

function rate(call) {
  driver.clearJournal();
  const t0 = process.hrtime.bigint();
  for (let i = 0; i < COUNT; i++) call(i & 127);
  const s = Number(process.hrtime.bigint() - t0) / 1e9;
  return COUNT / s;
}

const video = new sdk.pmRTCVideo();
if (video.createRTCVideo('bench-app', tempDir('pmrtc-bench'), () => {}, '{}') !== 0) {
  throw new Error('create failed');
}
const modulePath = path.join(buildDir, 'pelmora_meeting_sdk.node');
if (!driver.raw.setModuleLogLevel(modulePath, -1)) throw new Error('logging not turned off');

const control = (v) => video.setPlaybackVolume(v);
const bare = (v) => driver.raw.benchBareSetPlaybackVolume(v);
rate(control);
rate(bare);
const shaped = [];
const baseline = [];
const pairs = [];
for (let r = 0; r < ROUNDS; r++) {
  const first = r % 2 === 0;
  const a = first ? rate(control) : rate(bare);
  const b = first ? rate(bare) : rate(control);
  const [m, b0] = first ? [a, b] : [b, a];
  shaped.push(m);
  baseline.push(b0);
  pairs.push(m / b0);
}
driver.raw.setModuleLogLevel(modulePath, 4);
video.destroyRTCVideo();
const result = {
  calls_per_round: COUNT,
  rounds: ROUNDS,
  control_calls_per_s: Math.round(median(shaped)),
  bare_calls_per_s: Math.round(median(baseline)),
  ratio: Number(median(pairs).toFixed(3)),
};
console.log(`setPlaybackVolume: ${result.control_calls_per_s} calls/s, bare ${result.bare_calls_per_s} calls/s`);
console.log(JSON.stringify(result));
process.exit(0);
