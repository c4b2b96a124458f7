'use strict';
// Video capture and encoder, screen and video effect controls: refusals of all
// 35 methods, the effect interface step, and what each method passes, answers
// and logs.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const {
  driver, observeCall, checkCall, assertControlCases, engineWithoutEngines, assertRefusedWithoutEngine,
} = require('./helpers');

let eng;
let without; // engine objects without an SDK engine, logging to eng's log
before(() => {
  without = engineWithoutEngines();
  eng = without.host;
});
after(() => setTimeout(() => process.exit(0), 100));

const check = (target, method, args, expect) => checkCall(eng.dir, target, method, args, expect);

// [method, args that pass the tests, exit text of a refusal, refused answer]
const METHODS = [
  ['startVideoCapture', [], '-@, ret: -1'],
  ['stopVideoCapture', [], '-@, ret: -1'],
  ['setVideoEncoderConfig', [[{ width: 1 }]], '-@, ret: -1'],
  ['switchCamera', [0], '-@, ret: -1'],
  ['setLocalVideoMirrorType', [1], '-@, ret: -1'],
  ['sendSEIMessage', [0, new Uint8Array(2), 1], '-@, ret: -1 '],
  ['setScreenVideoEncoderConfig', [{}], '-@ ret: -1'],
  ['setMaxVideoEncoderConfig', [{}], '-@ ret: -1'],
  ['setVideoCaptureConfig', [{}], '-@ ret: -1'],
  ['enableSimulcastMode', [true], '-@, ret:-1 '],
  ['setScreenAudioStreamIndex', [0], '-@, ret: -1 '],
  ['startScreenAudioCapture', [], '-@, ret: -1'],
  ['startMacScreenAudioCapture', ['dev'], '-@, ret: -1'],
  ['stopScreenAudioCapture', [], '-@, ret: -1'],
  ['startScreenVideoCapture', [{}, {}], '-@, ret: -1'],
  ['updateScreenCaptureRegion', [{}], '-@, ret: -1'],
  ['updateScreenCaptureHighlightConfig', [{}], '-@, ret: -1'],
  ['updateScreenCaptureMouseCursor', [0], '-@, ret: -1'],
  ['updateScreenCaptureFilterConfig', [[]], '-@, ret: -1'],
  ['stopScreenVideoCapture', [], '-@, ret: -1'],
  ['getScreenCaptureSourceList', [], '-@, ret: -1', []],
  ['getThumbnail', [1, 1, 160, 90], '-@, ret: -1', {}],
  ['getWindowAppIcon', [101, 32, 32], '-@, ret: -1', {}],
  ['disableBackground', [], '-@, ret: -1'],
  ['setBackgroundSticker', ['/m', {}], '-@, ret: -1'],
  ['setVideoWatermark', [0, '/wm.png', {}], '-@, ret: -1'],
  ['clearVideoWatermark', [0], '-@, ret: -1'],
  ['enableEffect', [true], '-@, ret:-1 '],
  ['enableEffectBeauty', [true], '-@, ret:-1 '],
  ['setBeautyIntensity', [1, 0.5], '-@, ret: -1'],
  ['setAlgoModelPath', ['/models'], '-@, ret:-1 '],
  ['setEffectNodes', [['a']], '-@, ret: -1'],
  ['updateNode', ['n', 'k', 1], '-@, ret: -1'],
  ['setColorFilter', ['/f'], '-@, ret: -1'],
  ['setColorFilterIntensity', [0.5], '-@, ret: -1'],
];

test('all 35 methods, in the class order, refuse without an SDK engine', () => {
  const order = driver.raw.methodOrder().video;
  const names = METHODS.map((m) => m[0]);
  assert.deepEqual(order.filter((n) => names.includes(n)), names.slice().sort(
    (a, b) => order.indexOf(a) - order.indexOf(b)));
  assert.equal(names.length, 35);
  assertRefusedWithoutEngine(without, METHODS.map(([method, args, exit, refused = -1]) =>
    [method, args, refused, [exit]]));
});

test('with no effect interface, its methods refuse before looking at their arguments', () => {
  driver.script('getVideoEffectInterface', null);
  try {
    const bad = [['enableEffect', ['x'], '-@, ret:-1 '], ['setAlgoModelPath', [1], '-@, ret:-1 '],
      ['setEffectNodes', ['a'], '-@, ret: -1'], ['updateNode', ['n', 'k', '1'], '-@, ret: -1'],
      ['setColorFilter', [2], '-@, ret: -1'], ['setColorFilterIntensity', ['x'], '-@, ret: -1'],
      ['setBackgroundSticker', [1, 2], '-@, ret: -1']];
    for (const [method, args, exit] of bad) {
      check(eng.video, method, args, {
        answer: -1,
        lines: ['+@', '@, videoEffectInterface is nullptr', exit],
        levels: ['I', 'I', 'I'],
        journal: [['getVideoEffectInterface', {}]],
      });
    }
    // The beauty methods are the engine's own: no step, the argument test speaks.
    check(eng.video, 'enableEffectBeauty', ['x'], {
      answer: -1, lines: ['+@', 'Param Invalid: @', '-@, ret:-1 '], levels: ['I', 'E', 'I'], journal: [],
    });
  } finally {
    driver.clearScripts();
  }
});

const ok = (lines) => ['+@', ...lines];
// Rows [method, args, answer, SDK calls, lines after the entry line].
const table = (cases) => assertControlCases(eng.dir, eng.video,
  cases.map(([method, args, answer, calls, lines]) => [method, args, calls, answer, ok(lines)]));
const profile = (w, h, f, b, p) => ({ width: w, height: h, frameRate: f, maxBitrate: b, encoderPreference: p });

test('camera, mirror, camera switch, simulcast and SEI pass what the methods state', () => {
  const cases = [
    ['startVideoCapture', [], 0, [['startVideoCapture', {}]], ['-@, ret: 0']],
    ['stopVideoCapture', [], 0, [['stopVideoCapture', {}]], ['-@, ret: 0']],
    ['setLocalVideoMirrorType', [3], 0, [['setLocalVideoMirrorType', { mirror_type: 3 }]],
      ['@, enable: 3', '-@, ret: 0']],
    ['setLocalVideoMirrorType', [2], 0, [], ['@, enable: 2', '-@, ret: 0']],
    ['setLocalVideoMirrorType', ['1'], -1, [], ['@, Param is invalid', '-@, ret: -1']],
    ['switchCamera', [0], 0, [['switchCamera', { camera_id: 1 }]], ['@, switch camera: 0', '-@, ret: 0']],
    ['switchCamera', [7], 0, [['switchCamera', { camera_id: 0 }]], ['@, switch camera: 7', '-@, ret: 0']],
    ['switchCamera', [], -1, [], ['@ param is not valid', '-@, ret: -1']],
    ['enableSimulcastMode', [true], 0, [['enableSimulcastMode', { enabled: true }]], ['-@, ret:0 ']],
    ['enableSimulcastMode', [1], -1, [], ['Param Invalid: @', '-@, ret:-1 ']],
    ['sendSEIMessage', [0, new Uint16Array(4), 1], 0,
      [['sendSEIMessage', { stream_index: 0, message: [0, 0, 0, 0, 0, 0, 0, 0], length: 8, repeat_count: 1 }]],
      ['-@, ret: 0 ']],
    ['sendSEIMessage', [1, new Uint8Array([5, 0, 7]).subarray(1), 2], 0,
      [['sendSEIMessage', { stream_index: 1, message: [0, 7], length: 2, repeat_count: 2 }]], ['-@, ret: 0 ']],
    ['sendSEIMessage', [0, [1, 2], 1], -1, [], ['@ param is not valid', '-@, ret: -1 ']],
    ['sendSEIMessage', [0, new DataView(new ArrayBuffer(2)), 1], -1, [], ['@ param is not valid', '-@, ret: -1 ']],
  ];
  table(cases);
});

test('encoder profiles: a list in array order, and the single profiles in their key order', () => {
  const two = [profile(1280, 720, 30, 1500, 2), profile(640, 360, 15, 500, 2)];
  driver.script('setVideoEncoderConfig', 7);
  try {
    check(eng.video, 'setVideoEncoderConfig', [two], {
      answer: 7, lines: ok(['-@, ret: 7']), journal: [['setVideoEncoderConfig', { configs: two, count: 2 }]],
    });
  } finally {
    driver.clearScripts();
  }
  check(eng.video, 'setVideoEncoderConfig', [[]], {
    answer: -1, lines: ok(['@, ProfileCount is zero', '-@, ret: -1']), levels: ['I', 'W', 'I'], journal: [],
  });
  check(eng.video, 'setVideoEncoderConfig', [{ width: 640 }], {
    answer: -1, lines: ok(['Param Invalid: @', '-@, ret: -1']), levels: ['I', 'E', 'I'], journal: [],
  });
  // The message ends in a line feed of its own: an empty line follows it.
  const log = fs.readdirSync(eng.dir).filter((f) => f.endsWith('.log')).sort().pop();
  assert.match(fs.readFileSync(path.join(eng.dir, log), 'utf8'), /Param Invalid: setVideoEncoderConfig\(\d+\)\n\n/);
  // A missing key is 0, and so is every key read after it (the exception is pending).
  check(eng.video, 'setVideoEncoderConfig', [[{ width: 320, height: 240, frameRate: 10, encoderPreference: 1 },
    profile(1, 1, 1, 1, 1)]], {
    throws: true,
    journal: [['setVideoEncoderConfig', { configs: [profile(320, 240, 10, 0, 0), profile(0, 0, 0, 0, 0)], count: 2 }]],
  });
  // A sparse array far above the limit is refused at once, with the argument message.
  const sparse = [];
  sparse.length = 2 ** 31 - 1;
  check(eng.video, 'setVideoEncoderConfig', [sparse], {
    answer: -1, lines: ok(['Param Invalid: @', '-@, ret: -1']), levels: ['I', 'E', 'I'], journal: [],
  });
  const longest = Array.from({ length: 10000 }, () => profile(2, 2, 1, 1, 0));
  assert.equal(observeCall(eng.dir, eng.video, 'setVideoEncoderConfig', [longest]).journal[0][1].count, 10000);

  const reads = [];
  // Records the keys read (but not the test's own description of it).
  const spy = new Proxy({}, { get: (t, key) => (key === 'toJSON' ? undefined : (reads.push(key), reads.length)) });
  for (const method of ['setScreenVideoEncoderConfig', 'setMaxVideoEncoderConfig']) {
    reads.length = 0;
    check(eng.video, method, [spy], {
      answer: 0, lines: ok(['-@ ret: 0']),
      journal: [[method, { config: { encoderPreference: 1, frameRate: 2, height: 3, maxBitrate: 4, width: 5 } }]],
    });
    assert.deepEqual(reads, ['encoderPreference', 'frameRate', 'height', 'maxBitrate', 'width']);
    check(eng.video, method, [null], { answer: -1, lines: ok(['@ param is not valid', '-@ ret: -1']), journal: [] });
  }
  const fn = Object.assign(() => {}, profile(8, 6, 4, 2, 1));
  check(eng.video, 'setScreenVideoEncoderConfig', [fn], {
    answer: 0, journal: [['setScreenVideoEncoderConfig', { config: profile(8, 6, 4, 2, 1) }]],
  });
  reads.length = 0;
  check(eng.video, 'setVideoCaptureConfig', [spy], {
    answer: 0, lines: ok(['-@ ret: 0']),
    journal: [['setVideoCaptureConfig', { config: { capturePreference: 1, width: 4, height: 3, frameRate: 2 } }]],
  });
  assert.deepEqual(reads, ['capturePreference', 'frameRate', 'height', 'width']);
});

test('effects pass their arguments through the effect interface; beauty and watermarks go to the engine', () => {
  const fx = (op, args) => [['getVideoEffectInterface', {}], [op, args]];
  const cases = [
    ['disableBackground', [], 0, [], ['-@, ret: 0']],
    ['enableEffect', [true], 0, fx('enableEffect', { enabled: true }), ['-@, ret:0 ']],
    ['enableEffectBeauty', [false], 0, [['enableEffectBeauty', { enabled: false }]], ['-@, ret:0 ']],
    ['setBeautyIntensity', [1, 0.35], 0, [['setBeautyIntensity', { beauty_mode: 1, intensity: Math.fround(0.35) }]],
      ['-@, ret: 0']],
    ['setAlgoModelPath', ['/models'], 0, fx('setAlgoModelPath', { model_path: '/models' }), ['-@, ret:0 ']],
    ['setEffectNodes', [['a', 2, null]], 0, fx('setEffectNodes', { nodes: ['a', '2', 'null'], count: 3 }),
      ['-@, ret: 0']],
    ['setEffectNodes', [[]], 0, fx('setEffectNodes', { nodes: null, count: 0 }), ['-@, ret: 0']],
    ['setEffectNodes', ['a'], -1, [['getVideoEffectInterface', {}]], ['Param Invalid: @', '-@, ret: -1']],
    ['updateNode', ['n', 'k', 0.25], 0, fx('updateNode', { node_path: 'n', node_key: 'k', value: 0.25 }),
      ['-@, ret: 0']],
    ['updateNode', ['n', 'k', '1'], -1, [['getVideoEffectInterface', {}]], ['Param Invalid: @', '-@, ret: -1']],
    ['setColorFilter', ['/f'], 0, fx('setColorFilter', { resource: '/f' }), ['-@, ret: 0']],
    ['setColorFilterIntensity', [0.1], 0, fx('setColorFilterIntensity', { intensity: Math.fround(0.1) }),
      ['-@, ret: 0']],
    ['setBackgroundSticker', ['/m', { source_type: 1, source_path: '/bg.png', source_color: 0 }], 0,
      fx('setBackgroundSticker', { model_path: '/m', source: { source_type: 1, source_color: 0, source_path: '/bg.png' } }),
      ['-@, ret: 0']],
    ['setBackgroundSticker', ['/m', { source_type: 2, source_path: '', source_color: 0xFF00FF00 }], 0,
      fx('setBackgroundSticker', { model_path: '/m', source: { source_type: 2, source_color: -16711936, source_path: '' } }),
      ['-@, ret: 0']],
    ['clearVideoWatermark', [0], 0, [['clearVideoWatermark', { stream_index: 0 }]], ['-@, ret: 0']],
    ['setVideoWatermark', ['0', '/wm.png', {}], -1, [], ['Param Invalid: @', '-@, ret: -1']],
  ];
  table(cases);
  const sparse = [];
  sparse.length = 2 ** 31 - 1;
  check(eng.video, 'setEffectNodes', [sparse], {
    answer: -1, lines: ok(['Param Invalid: @', '-@, ret: -1']), levels: ['I', 'E', 'I'],
    journal: [['getVideoEffectInterface', {}]],
  });
  // The SDK's own results are the answers where the methods say so, not elsewhere.
  const results = [['enableEffect', [true], 5], ['enableEffectBeauty', [true], 5], ['setBeautyIntensity', [0, 1], 5],
    ['updateNode', ['n', 'k', 1], 5], ['setColorFilter', ['/f'], 5], ['setColorFilterIntensity', [1], 5],
    ['setBackgroundSticker', ['/m', {}], 5], ['setAlgoModelPath', ['/m'], 0], ['setEffectNodes', [[]], 0],
    ['setVideoWatermark', [0, '/w', {}], 0], ['clearVideoWatermark', [0], 0]];
  for (const [method] of results) driver.script(method, 5);
  try {
    for (const [method, args, answer] of results) {
      const r = observeCall(eng.dir, eng.video, method, args);
      if (r.error === undefined) assert.equal(r.answer, answer, method);
    }
  } finally {
    driver.clearScripts();
  }
});

test('watermark and sticker keys: unreadable ones count as zero, and the SDK is still called', () => {
  const zero = { x: 0, y: 0, width: 0, height: 0 };
  check(eng.video, 'setVideoWatermark', [0, '/wm.png', {}], {
    throws: true,
    lines: ok(['-@, ret: 0']),
    journal: [['setVideoWatermark', { stream_index: 0, image_path: '/wm.png',
      config: { visibleInPreview: false, positionInLandscapeMode: zero, positionInPortraitMode: zero } }]],
  });
  const full = { visibleInPreview: true, positionInLandscapeMode: { x: 0.5, y: 0.25, width: 0.125, height: 1 },
    positionInPortraitMode: { x: 1, y: 2, width: 3, height: 4 } };
  driver.script('setVideoWatermark', -3);
  try {
    check(eng.video, 'setVideoWatermark', [1, '/wm.png', full], {
      answer: 0, journal: [['setVideoWatermark', { stream_index: 1, image_path: '/wm.png', config: full }]],
    });
  } finally {
    driver.clearScripts();
  }
  // No type tests: a number as model path is "" with the exception pending,
  // and every key after it is 0 or "".
  check(eng.video, 'setBackgroundSticker', [3, { source_type: 1, source_path: '/bg.png', source_color: 4 }], {
    throws: true,
    journal: [['getVideoEffectInterface', {}],
      ['setBackgroundSticker', { model_path: '', source: { source_type: 0, source_color: 0, source_path: '' } }]],
  });
});
