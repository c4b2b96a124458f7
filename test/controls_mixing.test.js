'use strict';
// Audio mixing: SDK calls, answers and exit lines of the 17 methods; the
// stand-in's players on real files.
const { test, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const {
  observeCall, assertControlCases, assertLevels, assertLines, createEngine, driver, tempDir, settle,
} = require('./helpers');
const { writeTone } = require('../examples/lib/wav');

after(() => setTimeout(() => process.exit(0), 100));

const host = createEngine();
const video = host.video;
const observe = (method, args) => observeCall(host.dir, video, method, args);
const dir = tempDir('pmrtc-mix');

const MM = ['getAudioMixingManager', {}];
const config = { type: 3, play_count: 2, position: 500, callback_on_progress_interval: 1000 };
const invalid = (exit) => ['+@', '@, Params Invalid', exit];

// [method, args, SDK calls, answer, lines, scripted answers]
const cases = [
  // The manager is asked before the keys are read and again after them.
  ['startAudioMixing', [1, 'a.mp3', config],
    [MM, MM, ['startAudioMixing', { mix_id: 1, file_path: 'a.mp3', config }]], 0,
    ['+@', '-@, ret: 0']],
  // Tested before the manager is asked.
  ['startAudioMixing', [1, 'a.mp3'], [], -1, invalid('-@, ret: -1')],
  ['startAudioMixing', [1, 'a.mp3', null], [], -1, invalid('-@, ret: -1')],
  ['stopAudioMixing', [1], [MM, ['stopAudioMixing', { mix_id: 1 }]], 0, ['+@', '-@, ret: 0 id =1']],
  ['stopAudioMixing', ['1'], [], -1, invalid('-@, ret: -1 id =-1')],
  ['pauseAudioMixing', [2], [MM, ['pauseAudioMixing', { mix_id: 2 }]], 0,
    ['+@', '-@, ret: 0 id = 2']],
  ['resumeAudioMixing', [7], [MM, ['resumeAudioMixing', { mix_id: 7 }]], 0,
    ['+@', '-@, ret: 0 id = 7'], { resumeAudioMixing: -2 }],
  ['preloadAudioMixing', [3, 'b.wav'], [MM, ['preloadAudioMixing', { mix_id: 3, file_path: 'b.wav' }]],
    0, ['+@', '-@, ret: 0 id = 3']],
  ['preloadAudioMixing', [3], [MM], -1, invalid('-@, ret: -1 id = -1')],
  ['unloadAudioMixing', [3], [MM, ['unloadAudioMixing', { mix_id: 3 }]], 0, ['+@', '-@, ret: 0 id = 3']],
  ['setAudioMixingVolume', [7, 50, 0],
    [MM, ['setAudioMixingVolume', { mix_id: 7, volume: 50, type: 0 }]], 0, ['+@', '-@, ret: 0']],
  ['setAudioMixingVolume', [7, 50], [MM], -1, invalid('-@, ret: -1')],
  // The getters answer the SDK's value unchanged, negative ones too.
  ['getAudioMixingDuration', [1], [MM, ['getAudioMixingDuration', { mix_id: 1 }]], -7,
    ['+@', '-@, ret: -7 ,id = 1'], { getAudioMixingDuration: -7 }],
  ['getAudioMixingCurrentPosition', [4.8], [MM, ['getAudioMixingCurrentPosition', { mix_id: 4 }]],
    1234, ['+@', '-@, ret: 1234 ,id = 4'], { getAudioMixingCurrentPosition: 1234 }],
  ['getAudioTrackCount', [1], [MM, ['getAudioTrackCount', { mix_id: 1 }]], 2,
    ['+@', '-@, ret: 2 id = 1'], { getAudioTrackCount: 2 }],
  ['getAudioTrackCount', [], [MM], -1, invalid('-@, ret: -1 id = -1')],
  ['setAudioMixingPosition', [1, 2500], [MM, ['setAudioMixingPosition', { mix_id: 1, position: 2500 }]],
    0, ['+@', '-@, ret: 0 id = 1'], { setAudioMixingPosition: -2 }],
  ...[[1, 0], [2, 1], [3, 2], [4, 3], [5, 0], [0, 0], [-2, 0]].map(([mode, passed]) => [
    'setAudioMixingDualMonoMode', [1, mode],
    [MM, ['setAudioMixingDualMonoMode', { mix_id: 1, mode: passed }]], 0, ['+@', '-@, ret: 0 id = 1']]),
  ['setAudioMixingPitch', [1, -3], [MM, ['setAudioMixingPitch', { mix_id: 1, pitch: -3 }]], 0,
    ['+@', '-@, ret: 0 id = 1']],
  ['setAudioMixingPlaybackSpeed', [1, 150],
    [MM, ['setAudioMixingPlaybackSpeed', { mix_id: 1, speed: 150 }]], 0, ['+@', '-@, ret: 0 id = 1']],
  ['setAudioMixingLoudness', [1, 0.5], [MM, ['setAudioMixingLoudness', { mix_id: 1, loudness: 0.5 }]],
    0, ['+@', '-@, ret: 0 id = 1']],
  // Narrowed to the nearest float.
  ['setAudioMixingLoudness', [1, 0.1], [MM, ['setAudioMixingLoudness',
    { mix_id: 1, loudness: Math.fround(0.1) }]], 0, ['+@', '-@, ret: 0 id = 1']],
  ['setAudioMixingLoudness', [1, '0.5'], [MM], -1, invalid('-@, ret: -1 id = -1')],
  ['setAudioMixingProgressInterval', [1, 4294967301],
    [MM, ['setAudioMixingProgressInterval', { mix_id: 1, interval: 5 }]], 0, ['+@', '-@, ret: 0 id = 1']],
  ['setAudioMixingProgressInterval', [1, 2 ** 31],
    [MM, ['setAudioMixingProgressInterval', { mix_id: 1, interval: -(2 ** 31) }]], 0,
    ['+@', '-@, ret: 0 id = 1']],
  ['selectAudioTrack', [1, 1], [MM, ['selectAudioTrack', { mix_id: 1, audio_track_index: 1 }]], 0,
    ['+@', '-@, ret: 0 id = 1']],
  ['selectAudioTrack', [1, true], [MM], -1, invalid('-@, ret: -1 id = -1')],
];

test('mixing controls: SDK calls, answers and exit lines, blanks included', () => {
  const observed = assertControlCases(host.dir, video, cases);
  assertLevels(cases, observed, (line) => (line === '@, Params Invalid' ? 'W' : 'I'));
});

test('the mixing configuration: keys read in order, a missing one leaves the rest 0', () => {
  const got = observe('startAudioMixing', [5, 'c.wav', { type: 1, play_count: 'x', position: 9 }]);
  assert.match(String(got.error), /number/i);
  assert.deepEqual(got.journal, [MM, MM, ['startAudioMixing', { mix_id: 5, file_path: 'c.wav',
    config: { type: 1, play_count: 0, position: 0, callback_on_progress_interval: 0 } }]]);
  video.stopAudioMixing(5);
});

// A configuration whose getters note each read, with the manager requests the
// journal holds at that moment, and run during(key) as they read.
function watchedConfig(during = () => {}) {
  const reads = [];
  const cfg = {};
  for (const key of Object.keys(config)) {
    Object.defineProperty(cfg, key, {
      enumerable: true,
      get: () => {
        reads.push([key, driver.calls('getAudioMixingManager').length]);
        during(key);
        return config[key];
      },
    });
  }
  return { cfg, reads };
}

test('startAudioMixing asks for the manager before the keys and takes it again after them', () => {
  const keys = Object.keys(config);
  const start = ['startAudioMixing', { mix_id: 1, file_path: 'a.wav', config }];
  const missing = ['+@', '@, pManager is nullptr', '-@, ret: -1'];
  // [what, scripted before the call, run by each getter, answer, keys read
  //  (each with the manager requests seen), journal, lines]
  const cases = [
    ['a manager', null, undefined, 0, keys.map((k) => [k, 1]), [MM, MM, start], ['+@', '-@, ret: 0']],
    ['no manager: nothing read', { getAudioMixingManager: null }, undefined, -1, [], [MM], missing],
    ['the manager gone during the reads', null,
      (k) => k === 'position' && driver.script('getAudioMixingManager', null), -1,
      keys.map((k) => [k, 1]), [MM, MM], missing],
  ];
  for (const [what, scripts, during, answer, reads, journal, lines] of cases) {
    for (const [op, value] of Object.entries(scripts || {})) driver.script(op, value);
    const watched = watchedConfig(during);
    const got = observe('startAudioMixing', [1, 'a.wav', watched.cfg]);
    driver.clearScripts();
    assert.equal(got.error, undefined, what);
    assert.equal(got.answer, answer, what);
    assert.deepEqual(watched.reads, reads, what);
    assert.deepEqual(got.journal, journal, what);
    assertLines('startAudioMixing', got.lines, lines, what);
  }
  video.stopAudioMixing(1);
});

test('a getter of the mixing configuration that destroys the engine: -1, no SDK call', () => {
  const watched = watchedConfig((k) => k === 'position' && video.destroyRTCVideo());
  const got = observe('startAudioMixing', [1, 'a.wav', watched.cfg]);
  assert.equal(got.answer, -1);
  assert.equal(got.error, undefined);
  assert.deepEqual(got.journal.map(([op]) => op), ['getAudioMixingManager', 'destroyRTCVideo']);
  assert.equal(video.createRTCVideo('test-app', host.dir, host.events.callback, '{}'), 0);
});

// State numbers of the stand-in: preloaded 0, playing 1, paused 2, stopped 3,
// failed 4, finished 5.
const state = (id, s) => (e) => e.Type === 'onAudioMixingStateChanged' && e.Object.mix_id === id &&
  e.Object.state === s;
const progressOf = (id) => host.events.take('onAudioMixingPlayingProgress')
  .filter((e) => e.Object.mix_id === id).map((e) => e.Object.progress);

test('a WAV file of known length: progress every 100 ms, pause, resume, finished', async () => {
  const file = writeTone(path.join(dir, 'tone-800.wav'), { ms: 800 });
  const t0 = Date.now();
  assert.equal(video.startAudioMixing(1, file, { type: 2, play_count: 1, position: 0,
    callback_on_progress_interval: 100 }), 0);
  await host.events.next(state(1, 1));
  assert.equal(video.getAudioMixingDuration(1), 800);
  assert.equal(video.getAudioTrackCount(1), 1);
  await host.events.count('onAudioMixingPlayingProgress', 3);
  const ms = Date.now() - t0;
  assert.ok(ms >= 250, `3 reports in ${ms} ms`);
  const first = progressOf(1);
  assert.ok(first.length >= 3 && first.every((p, i) => i === 0 || p > first[i - 1]), `${first}`);
  assert.ok(first[0] >= 95 && first[0] <= ms, `first progress ${first[0]} after ${ms} ms`);
  // Paused: the position holds and the reports stop.
  video.pauseAudioMixing(1);
  await host.events.next(state(1, 2));
  const held = video.getAudioMixingCurrentPosition(1);
  await settle(host.events);
  progressOf(1);
  await settle(host.events, { afterMs: 250 });
  assert.deepEqual(progressOf(1), [], 'no progress while paused');
  assert.equal(video.getAudioMixingCurrentPosition(1), held);
  video.resumeAudioMixing(1);
  await host.events.next(state(1, 1));
  await host.events.next(state(1, 5));
  const played = Date.now() - t0 - 250;
  assert.ok(played >= 750, `finished after ${played} ms of playing`);
  const after = progressOf(1);
  assert.ok(after.length >= 2 && after.every((p) => p > held - 10 && p <= 800), `${after}`);
  // Finished: the player is gone.
  assert.equal(video.getAudioMixingDuration(1), -2);
});

// A child process mixes a 400 ms file; the test stops it for 600 ms after
// the first progress report. Reports due meanwhile run after its end: they
// tell the end, not a position of a play that is not there.
test('progress after the end of the last play, before its end is handled, is the end', async () => {
  const { spawn } = require('child_process');
  const file = writeTone(path.join(dir, 'tone-400.wav'), { ms: 400 });
  const code = `
    const h = require(${JSON.stringify(require.resolve('./helpers'))});
    const video = new h.sdk.pmRTCVideo();
    video.createRTCVideo('app', h.tempDir(), (e) => {
      if (e.Type === 'onAudioMixingPlayingProgress') console.log(e.Object.progress);
      if (e.Type === 'onAudioMixingStateChanged' && e.Object.state === 5) process.exit(0);
    }, '{}');
    video.startAudioMixing(1, ${JSON.stringify(file)}, { type: 2, play_count: 1, position: 0,
      callback_on_progress_interval: 100 });`;
  const env = { ...process.env };
  delete env.NODE_TEST_CONTEXT;
  const proc = spawn(process.execPath, ['-e', code], { env, stdio: ['ignore', 'pipe', 'inherit'] });
  const progress = [];
  let first;
  const reported = new Promise((resolve) => { first = resolve; });
  proc.stdout.setEncoding('utf8');
  proc.stdout.on('data', (chunk) => {
    progress.push(...chunk.split('\n').filter((l) => l).map(Number));
    first();
  });
  const exited = new Promise((resolve) => proc.once('exit', resolve));
  const deadline = setTimeout(() => proc.kill('SIGKILL'), 20000);
  try {
    await reported;
    proc.kill('SIGSTOP');
    // The stall itself: longer than what is left of the play.
    await new Promise((resolve) => setTimeout(resolve, 600));
    proc.kill('SIGCONT');
    assert.equal(await exited, 0, 'the mixing finished');
    // Growing within the play; the report due during the stall tells the end.
    const grows = progress.every((p, i) => p > 0 && p <= 400 && (i === 0 || p >= progress[i - 1]));
    assert.ok(grows && progress.at(-1) === 400, `${progress}`);
  } finally {
    clearTimeout(deadline);
    proc.kill('SIGCONT');
  }
});

test('play count, start position, seeking and a new interval', async () => {
  const file = writeTone(path.join(dir, 'tone-300.wav'), { ms: 300 });
  const t0 = Date.now();
  video.startAudioMixing(2, file, { type: 0, play_count: 2, position: 0,
    callback_on_progress_interval: 0 });
  await host.events.next(state(2, 5));
  assert.ok(Date.now() - t0 >= 560, `two plays in ${Date.now() - t0} ms`);
  // From 200 ms on.
  const t3 = Date.now();
  video.startAudioMixing(3, file, { type: 0, play_count: 1, position: 200,
    callback_on_progress_interval: 0 });
  const at = video.getAudioMixingCurrentPosition(3);
  assert.ok(at >= 200 && at <= 200 + Date.now() - t3, `position ${at}`);
  await host.events.next(state(3, 5));
  // Endless, reports asked later, a seek shows in them.
  const long = writeTone(path.join(dir, 'tone-5000.wav'), { ms: 5000 });
  video.startAudioMixing(4, long, { type: 0, play_count: 0, position: 0,
    callback_on_progress_interval: 0 });
  await host.events.next(state(4, 1));
  assert.equal(video.setAudioMixingProgressInterval(4, 50), 0);
  const t4 = Date.now();
  assert.equal(video.setAudioMixingPosition(4, 4000), 0);
  const seen = await host.events.next((e) => e.Type === 'onAudioMixingPlayingProgress' &&
    e.Object.mix_id === 4);
  const since = Date.now() - t4;
  assert.ok(seen.Object.progress >= 4000 && seen.Object.progress <= 4000 + since,
    `${seen.Object.progress} ${since} ms after the seek`);
  assert.ok(video.getAudioMixingCurrentPosition(4) >= 4000);
  video.stopAudioMixing(4);
  await host.events.next(state(4, 3));
  progressOf(4);
});

test('missing and unreadable files fail; preload and unload', async () => {
  video.startAudioMixing(5, path.join(dir, 'none.wav'), config);
  const failed = await host.events.next(state(5, 4));
  assert.equal(failed.Object.error, 1);
  const junk = path.join(dir, 'junk.mp3');
  fs.writeFileSync(junk, 'not audio at all');
  video.preloadAudioMixing(6, junk);
  assert.equal((await host.events.next(state(6, 4))).Object.error, 1);
  const file = writeTone(path.join(dir, 'tone-400.wav'), { ms: 400 });
  video.preloadAudioMixing(7, file);
  await host.events.next(state(7, 0));
  assert.equal(video.getAudioMixingDuration(7), 400);
  video.unloadAudioMixing(7);
  // Gone: the SDK answers its error for the id.
  assert.equal(video.getAudioMixingDuration(7), -2);
  assert.equal(video.getAudioTrackCount(7), -2);
});
