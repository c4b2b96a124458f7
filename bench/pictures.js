'use strict';
// Pictures and lists on the main thread, logging on, each against baselines
// measured in the same run, in alternating rounds:
// - a thumbnail of 320x180 and of 1920x1080 (getThumbnail) against the same
//   SDK calls with the picture encoded at libpng's default settings, and
//   against the SDK calls alone; the pixels of both texts are compared;
// - the source list with a 320x180 thumbnail of each of its five sources, as
//   a picker asks for it, against the SDK calls alone;
// - the three device lists against their SDK calls alone, and the same lists
//   with the module's logging off (what the log lines cost).
// Ratios are medians over the rounds of module time / baseline time. The last
// line is one JSON object.
//   PMRTC_BUILD_DIR=build node bench/pictures.js [rounds]
const path = require('path');
const { sdk, driver, buildDir, tempDir } = require('../test/helpers');
const { decodePng } = require('../test/png');

const ROUNDS = Number(process.argv[2]) || 11;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const round3 = (x) => Number(x.toFixed(3));

const SOURCES = [1, 2, 3, 4, 5].map((id) => ({
  type: 1, source_id: id, source_name: `Display ${id}`, application: '', pid: 0, primaryMonitor: id === 1,
  x: 1920 * (id - 1), y: 0, width: 1920, height: 1080,
}));

const modulePath = path.join(buildDir, 'pelmora_meeting_sdk.node');
const LOG_OFF = -1;
const LOG_ALL = 4;
function setLogLevel(level) {
  if (!driver.raw.setModuleLogLevel(modulePath, level)) throw new Error('log level not set');
}

// Seconds per call of fn, over count calls; fn.quiet: with logging off.
function time(fn, count) {
  driver.clearJournal();
  if (fn.quiet) setLogLevel(LOG_OFF);
  const t0 = process.hrtime.bigint();
  for (let i = 0; i < count; i++) fn();
  const s = Number(process.hrtime.bigint() - t0) / 1e9 / count;
  if (fn.quiet) setLogLevel(LOG_ALL);
  return s;
}
const quiet = (fn) => Object.assign(fn, { quiet: true });

// Median per-call times of each kind and median ratios of the module to each
// baseline, the kinds' order rotating from round to round.
function compare(kinds, count) {
  const names = Object.keys(kinds);
  for (const n of names) time(kinds[n], 1);
  const times = Object.fromEntries(names.map((n) => [n, []]));
  for (let r = 0; r < ROUNDS; r++) {
    for (let k = 0; k < names.length; k++) {
      const n = names[(k + r) % names.length];
      times[n].push(time(kinds[n], count));
    }
  }
  const out = { us_per_call: {}, ratio: {} };
  for (const n of names) {
    out.us_per_call[n] = Number((median(times[n]) * 1e6).toFixed(1));
    if (n !== 'module') out.ratio[`module/${n}`] = round3(median(times.module.map((m, i) => m / times[n][i])));
  }
  const [encoder, sdkCalls] = ['libpng defaults', 'sdk calls'];
  if (times[encoder] && times[sdkCalls]) {
    // The encoding alone: each side less the SDK calls of the same round.
    out.ratio['encoding alone'] = round3(median(times.module.map((m, i) =>
      (m - times[sdkCalls][i]) / (times[encoder][i] - times[sdkCalls][i]))));
  }
  return out;
}

function samePixels(a, b) {
  const x = decodePng(a.data);
  const y = decodePng(b.data);
  return x.width === y.width && x.height === y.height && x.rgba.equals(y.rgba) &&
    x.width === a.width && x.height === a.height;
}

const video = new sdk.pmRTCVideo();
if (video.createRTCVideo('bench-app', tempDir('pmrtc-bench-pictures'), () => {}, JSON.stringify({ screen_sources: SOURCES })) !== 0) {
  throw new Error('create failed');
}

const results = [];
for (const [w, h, count] of [[320, 180, 40], [1920, 1080, 2]]) {
  const args = [1, 1, w, h];
  const module = video.getThumbnail(...args);
  const defaults = driver.raw.benchPictureDefaults(...args);
  if (module.width !== w || module.height !== h) throw new Error(`thumbnail is ${module.width}x${module.height}`);
  const r = compare({
    module: () => video.getThumbnail(...args),
    'libpng defaults': () => driver.raw.benchPictureDefaults(...args),
    'sdk calls': () => driver.raw.benchPictureSdk(...args),
  }, count);
  results.push({
    case: `thumbnail ${w}x${h}`, ...r, identical_pixels: samePixels(module, defaults),
    text_bytes: { module: module.data.length, 'libpng defaults': defaults.data.length },
    aim: { 'module/libpng defaults': 1 / 3 },
  });
}

results.push({
  case: 'source list with five 320x180 thumbnails',
  ...compare({
    module: () => {
      for (const s of video.getScreenCaptureSourceList()) video.getThumbnail(s.type, s.source_id, 320, 180);
    },
    'sdk calls': () => driver.raw.benchSourcesSdk(320, 180),
  }, 10),
});

for (const [method, kind] of [['enumerateVideoCaptureDevices', 'video'],
  ['enumerateAudioPlaybackDevices', 'playback'], ['enumerateAudioCaptureDevices', 'capture']]) {
  const devices = video[method]().length;
  results.push({
    case: `${method} (${devices} devices)`,
    ...compare({
      module: () => video[method](),
      'logging off': quiet(() => video[method]()),
      'sdk calls': () => driver.raw.benchDevicesSdk(kind),
    }, 2000),
  });
}
video.destroyRTCVideo();

console.log(`rounds: ${ROUNDS}, logging on`);
for (const r of results) {
  const us = Object.entries(r.us_per_call).map(([k, v]) => `${k} ${v} us`).join(', ');
  const ratios = Object.entries(r.ratio).map(([k, v]) => `${k} ${v}`).join(', ');
  const pixels = r.identical_pixels === undefined ? '' : `, identical pixels: ${r.identical_pixels}`;
  console.log(`  ${r.case}: ${us}; ${ratios}${pixels}`);
}
console.log(JSON.stringify({ bench: 'pictures', rounds: ROUNDS, results }));
process.exit(0);
