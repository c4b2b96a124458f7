'use strict';
// Screen sources, thumbnails and icons, and the screen capture and screen
// audio controls: what they ask of the SDK, answer and log.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { driver, createEngine, observeCall, assertLines, checkCall, assertControlCases } = require('./helpers');
const { decodePng } = require('./png');

const SOURCES = [
  { type: 1, source_id: 5, source_name: 'Display', application: '', pid: 0, primaryMonitor: true,
    x: 0, y: 0, width: 1920, height: 1080 },
  { type: 2, source_id: 7, source_name: null, application: null, pid: 42, primaryMonitor: false,
    x: 10, y: 20, width: 300, height: 200 },
  { type: 2, source_id: -3, source_name: 'Doc', application: 'Editor', pid: 43, primaryMonitor: false,
    x: -5, y: 6, width: 640, height: 480 },
];

let eng;
before(() => {
  eng = createEngine({ screen_sources: SOURCES });
});
after(() => setTimeout(() => process.exit(0), 100));

const check = (method, args, expect) => checkCall(eng.dir, eng.video, method, args, expect);

// Release counts since fn ran.
function releases(counts, fn) {
  driver.raw.resetReleaseCounts();
  fn();
  return counts();
}
const once = { made: 1, released: 1, outstanding: 0, overReleased: 0 };

test('the source list: every source in order, keys in order, texts copied, the list released once', () => {
  let r;
  const counts = releases(driver.raw.sourceListCounts, () => { r = check('getScreenCaptureSourceList', [], {}); });
  assert.deepEqual(counts, once);
  const expected = SOURCES.map((s) => ({
    type: s.type, source_id: s.source_id, source_name: s.source_name ?? '', application: s.application ?? '',
    primaryMonitor: s.primaryMonitor, x: s.x, y: s.y, width: s.width, height: s.height, pid: s.pid,
    region_rect: { x: s.x, y: s.y, width: s.width, height: s.height },
  }));
  assert.deepEqual(r.answer, expected);
  for (const o of r.answer) {
    assert.deepEqual(Object.keys(o), ['type', 'source_id', 'source_name', 'application', 'primaryMonitor',
      'x', 'y', 'width', 'height', 'pid', 'region_rect']);
  }
  assertLines('getScreenCaptureSourceList', r.lines, ['+@',
    '@, type: 1, sourceId: 5, application: ', '@, type: 1, source_id: 5, source_name: Display',
    '@, type: 2, sourceId: 7, application: ', '@, type: 2, source_id: 7, source_name: ',
    '@, type: 2, sourceId: -3, application: Editor', '@, type: 2, source_id: -3, source_name: Doc',
    '-@, ret: 0'], 'lines');
  assert.deepEqual(r.journal.map((e) => e[0]), ['getScreenCaptureSourceList', 'IScreenCaptureSourceList::getCount',
    ...SOURCES.map(() => 'IScreenCaptureSourceList::getSourceInfo'), 'IScreenCaptureSourceList::release']);

  // No list: no sources. A count below 1: none, and the list still goes back.
  driver.script('getScreenCaptureSourceList', null);
  check('getScreenCaptureSourceList', [], { answer: [], lines: ['+@', '-@, ret: 0'] });
  driver.clearScripts();
  driver.script('IScreenCaptureSourceList::getCount', -1);
  assert.deepEqual(releases(driver.raw.sourceListCounts, () => check('getScreenCaptureSourceList', [], {
    answer: [], lines: ['+@', '-@, ret: 0'],
  })), once);
  driver.clearScripts();
});

// The stand-in's icon of pid p, as R, G, B, A; its thumbnails show the
// source as a capture of it would (grey, within the conversion's steps).
const iconPixel = (p, x, y) => [(4 * (x + y)) & 255, (8 * y + 3 * p) & 255, (8 * x + p) & 255, 255];
function assertPicture(answer, width, height, pixel) {
  assert.deepEqual(Object.keys(answer), ['data', 'width', 'height']);
  if (typeof pixel !== 'function') {
    const expected = decodePng(pixel.data).rgba;
    pixel = (x, y) => [...expected.subarray((y * width + x) * 4, (y * width + x) * 4 + 4)];
  }
  assert.equal(answer.width, width);
  assert.equal(answer.height, height);
  assert.doesNotMatch(answer.data, /\s/);
  const png = decodePng(answer.data);
  assert.equal(png.width, width);
  assert.equal(png.height, height);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const at = (y * width + x) * 4;
      assert.deepEqual([...png.rgba.subarray(at, at + 4)], pixel(x, y), `pixel ${x},${y}`);
    }
  }
}

test('thumbnails and icons: the asked source\'s picture within the bounds, every frame released once', () => {
  let r;
  assert.deepEqual(releases(driver.raw.pictureCounts, () => {
    r = check('getThumbnail', [1, 5, 160, 90], {
      lines: ['+@', '-@, ret: 0'],
      journal: [['getThumbnail', { source_type: 1, source_id: 5, max_width: 160, max_height: 90 }]],
    });
  }), once);
  const thumbnail = r.answer;
  const base = decodePng(thumbnail.data).rgba;
  for (let at = 0; at < base.length; at += 4) {
    assert.ok(Math.abs(base[at] - base[at + 1]) <= 4 && Math.abs(base[at + 2] - base[at + 1]) <= 4 && base[at + 3] === 255,
      `grey at ${at / 4}`);
  }
  // Format 5 (R, G, B, A) and padded rows come out as the same picture.
  for (const layout of [{ format: 5 }, { stride: 800 }, { format: 5, stride: 644 }]) {
    driver.script('getThumbnail', layout);
    assert.deepEqual(releases(driver.raw.pictureCounts, () => { r = check('getThumbnail', [1, 5, 160, 90], {}); }), once);
    assertPicture(r.answer, 160, 90, thumbnail);
  }
  // Pictures the encoder cannot use get the empty text with the frame's own
  // size; rows shorter than width * 4 are not read, and say so.
  const unusable = [[{ null_plane: true }, 160, 90, null],
    [{ width: 0, stride: 640 }, 0, 90, null],
    [{ width: -2, stride: 640 }, -2, 90, null],
    [{ height: -1, stride: 640 }, 160, -1, null],
    [{ format: 5, null_plane: true, stride: 4 }, 160, 90, null],
    [{ stride: 100 }, 160, 90, 'stride: 100'],
    [{ stride: 639 }, 160, 90, 'stride: 639'],
    [{ format: 5, stride: 4 }, 160, 90, 'stride: 4'],
    [{ format: 5, stride: -4 }, 160, 90, null]]; // the stand-in gives no plane for a negative stride
  for (const [layout, width, height, detail] of unusable) {
    const line = detail === null ? [] : [`@, frame is invalid, width: ${width}, height: ${height}, ${detail}`];
    driver.script('getThumbnail', layout);
    assert.deepEqual(releases(driver.raw.pictureCounts, () => {
      r = check('getThumbnail', [1, 5, 160, 90], {
        answer: { data: '', width, height }, lines: ['+@', ...line, '-@, ret: 0'],
      });
    }), once, JSON.stringify(layout));
    assert.deepEqual(Object.keys(r.answer), ['data', 'width', 'height']);
  }
  // Another format: "null", still released.
  driver.script('getThumbnail', { format: 7, null_plane: true });
  assert.deepEqual(releases(driver.raw.pictureCounts, () => check('getThumbnail', [1, 5, 160, 90], {
    answer: { data: 'null', width: 160, height: 90 }, lines: ['+@', '@, pixformat = 7 not support!', '-@, ret: 0'],
  })), once);
  driver.script('getThumbnail', null);
  check('getThumbnail', [1, 5, 160, 90], { answer: {}, lines: ['+@', '@, frame is null', '-@, ret: -1'] });
  driver.clearScripts();

  check('getThumbnail', [0, '12', 160, 90], { answer: {}, lines: ['+@', '@, Param Invalid', '-@, ret: -1'], journal: [] });
  check('getThumbnail', [0, 12, 160], { answer: {}, journal: [] });
  check('getThumbnail', [2, 4294967295, 8, 8], {
    answer: {}, journal: [['getThumbnail', { source_type: 2, source_id: -1, max_width: 8, max_height: 8 }]],
  });
  // A window of 640 x 480 in 100 x 100: 100 x 75.
  r = check('getThumbnail', [2, -3, 100, 100], {});
  assert.deepEqual([r.answer.width, r.answer.height], [100, 75]);

  assert.deepEqual(releases(driver.raw.pictureCounts, () => {
    r = check('getWindowAppIcon', [7, 32, 48], {
      lines: ['+@', '-@, ret: 0'], journal: [['getWindowAppIcon', { source_id: 7, max_width: 32, max_height: 48 }]],
    });
  }), once);
  assertPicture(r.answer, 32, 32, (x, y) => iconPixel(42, x, y));
  // Format 5 (R, G, B, A) comes out as the same picture.
  driver.script('getWindowAppIcon', { format: 5 });
  assertPicture(check('getWindowAppIcon', [7, 32, 32], {}).answer, 32, 32, (x, y) => iconPixel(42, x, y));
  driver.script('getWindowAppIcon', { stride: 64 });
  check('getWindowAppIcon', [7, 32, 32], {
    answer: { data: '', width: 32, height: 32 }, lines: ['+@', '@, frame is invalid, width: 32, height: 32, stride: 64', '-@, ret: 0'],
  });
  driver.script('getWindowAppIcon', { null_plane: true });
  check('getWindowAppIcon', [7, 32, 32], { answer: { data: '', width: 32, height: 32 }, lines: ['+@', '-@, ret: 0'] });
  driver.clearScripts();
  check('getWindowAppIcon', [5, 32, 32], { answer: {}, lines: ['+@', '@, frame is null', '-@, ret: -1'] });
  check('getWindowAppIcon', [7, 32], { answer: {}, lines: ['+@', '@, Param Invalid', '-@, ret: -1'], journal: [] });
});

const DEFAULT_HIGHLIGHT = { enable_highlight: true, border_color: 0xFF29CCA3, border_width: 4 };
const sourceRecord = (type, id, name) => ({
  type, source_id: id, source_name: name, application: null, pid: 0, primaryMonitor: false,
  region_rect: { x: 0, y: 0, width: 0, height: 0 },
});
const paramsRecord = (ids, highlight = DEFAULT_HIGHLIGHT, cursor = 1, region = { x: 0, y: 0, width: 0, height: 0 }) => ({
  content_hint: 0, region_rect: region, capture_mouse_cursor: cursor,
  filter_config: { excluded_window_list: ids.length ? ids : null, excluded_window_num: ids.length },
  highlight_config: highlight,
});

const display = { type: 1, source_id: 5, source_name: 'Display' };
const zero = { x: 0, y: 0, width: 0, height: 0 };

test('startScreenVideoCapture: source, region, cursor, excluded windows and highlight defaults', () => {
  const start = (source, params) => observeCall(eng.dir, eng.video, 'startScreenVideoCapture', [source, params]);
  const capture = (r) => r.journal.find((e) => e[0] === 'startScreenVideoCapture')[1];
  driver.script('startScreenVideoCapture', 3);
  try {
    let r = start(display, { region_rect: zero, capture_mouse_cursor: 1, filter_config: [], highlight_config: {} });
    assert.equal(r.error, undefined);
    assert.equal(r.answer, 3);
    assertLines('startScreenVideoCapture', r.lines, ['+@', '-@, ret: 3'], 'lines');
    assert.deepEqual(capture(r), { source: sourceRecord(1, 5, 'Display'), params: paramsRecord([]) });

    const cases = [
      [{ enable_highlight: 'yes', border_width: 2 }, { ...DEFAULT_HIGHLIGHT, border_width: 2 }],
      [{ enable_highlight: false, border_color: 4280929443, border_width: '9' }, { ...DEFAULT_HIGHLIGHT, enable_highlight: false }],
      [{ border_color: -1 }, { ...DEFAULT_HIGHLIGHT, border_color: 0xFFFFFFFF }],
      [5, DEFAULT_HIGHLIGHT],
    ];
    for (const [highlight, expected] of cases) {
      r = start(display, { region_rect: zero, capture_mouse_cursor: 1, filter_config: [], highlight_config: highlight });
      assert.equal(r.error, undefined, JSON.stringify(highlight));
      assert.deepEqual(capture(r).params.highlight_config, expected, JSON.stringify(highlight));
    }

    // Window ids through number conversion and Int32, one line each.
    r = start({ type: 2, source_id: 4294967296 + 7, source_name: 'w' },
      { region_rect: { x: 1, y: 2, width: 3, height: 4 }, capture_mouse_cursor: 0,
        filter_config: [12, '34', 5.7, { valueOf: () => -2 }], highlight_config: {} });
    assert.equal(r.error, undefined);
    assertLines('startScreenVideoCapture', r.lines, ['+@', '@, wndSourceId: 12', '@, wndSourceId: 34',
      '@, wndSourceId: 5', '@, wndSourceId: -2', '-@, ret: 3'], 'lines');
    assert.deepEqual(capture(r), { source: sourceRecord(2, 7, 'w'),
      params: paramsRecord([12, 34, 5, -2], DEFAULT_HIGHLIGHT, 0, { x: 1, y: 2, width: 3, height: 4 }) });

    // No filter list: no ids, the defaults, an exception after the call.
    r = start(display, { region_rect: zero, capture_mouse_cursor: 1 });
    assert.ok(r.error);
    assert.deepEqual(capture(r).params, paramsRecord([]));
    // Nothing readable at all: zeros and "" but the highlight defaults.
    r = start({}, {});
    assert.ok(r.error);
    assert.deepEqual(capture(r), { source: sourceRecord(0, 0, ''), params: paramsRecord([], DEFAULT_HIGHLIGHT, 0) });
  } finally {
    driver.clearScripts();
    eng.video.stopScreenVideoCapture();
  }
  check('startScreenVideoCapture', [null, {}], { answer: -1, lines: ['+@', '@, Param Invalid', '-@, ret: -1'], journal: [] });
  check('startScreenVideoCapture', [display], { answer: -1, journal: [] });
  // A list longer than the limit is refused before any element is read.
  const sparse = [];
  sparse.length = 2 ** 31 - 1;
  check('startScreenVideoCapture', [display, { region_rect: zero, capture_mouse_cursor: 1, filter_config: sparse, highlight_config: {} }], {
    answer: -1, lines: ['+@', '@, Param Invalid', '-@, ret: -1'], journal: [],
  });
  check('updateScreenCaptureFilterConfig', [sparse], {
    answer: -1, lines: ['+@', '@, Param Invalid', '-@, ret: -1'], journal: [],
  });
  const longest = Array.from({ length: 10000 }, (_, i) => i);
  assert.equal(observeCall(eng.dir, eng.video, 'updateScreenCaptureFilterConfig', [longest]).journal[0][1]
    .config.excluded_window_num, 10000);
});

test('updates of the running capture, screen audio and its stream index', () => {
  const cases = [
    ['updateScreenCaptureRegion', [{ x: 1, y: 2, width: 30, height: 40 }], 0,
      [['updateScreenCaptureRegion', { region: { x: 1, y: 2, width: 30, height: 40 } }]], ['-@, ret: 0']],
    ['updateScreenCaptureRegion', [7], -1, [], ['@, Param Invalid', '-@, ret: -1']],
    ['updateScreenCaptureHighlightConfig', [{ enable_highlight: true, border_color: 4280929443, border_width: 3 }], 0,
      [['updateScreenCaptureHighlightConfig', { config: { enable_highlight: true, border_color: 0xFF29CCA3, border_width: 3 } }]],
      ['-@, ret: 0']],
    ['updateScreenCaptureMouseCursor', [1], 0, [['updateScreenCaptureMouseCursor', { capture_mouse_cursor: 1 }]],
      ['-@, ret: 0']],
    ['updateScreenCaptureMouseCursor', [true], -1, [], ['@, Param Invalid', '-@, ret: -1']],
    ['updateScreenCaptureFilterConfig', [[]], 0,
      [['updateScreenCaptureFilterConfig', { config: { excluded_window_list: null, excluded_window_num: 0 } }]],
      ['-@, ret: 0']],
    ['updateScreenCaptureFilterConfig', [[3, '4']], 0,
      [['updateScreenCaptureFilterConfig', { config: { excluded_window_list: [3, 4], excluded_window_num: 2 } }]],
      ['@, wndSourceId: 3', '@, wndSourceId: 4', '-@, ret: 0']],
    ['updateScreenCaptureFilterConfig', [7], -1, [], ['@, Param Invalid', '-@, ret: -1']],
    ['stopScreenVideoCapture', [], 0, [['stopScreenVideoCapture', {}]], ['-@, ret: 0']],
    ['setScreenAudioStreamIndex', ['1'], -1, [], ['@ param is not valid', '-@, ret: -1 ']],
    ['setScreenAudioStreamIndex', [1], 0, [['setScreenAudioStreamIndex', { stream_index: 1 }]],
      ['-@, stream_index: 1 ', '-@, ret: 0 ']],
    ['startMacScreenAudioCapture', [3], -1, [], ['@ param is not valid', '-@, ret: -1']],
    ['startMacScreenAudioCapture', ['dev-1'], 0, [['startMacScreenAudioCapture', { device_id: 'dev-1' }]],
      ['+@ deviceId= dev-1', '-@, ret: 0']],
    ['startScreenAudioCapture', [], 0, [['startScreenAudioCapture', {}]], ['-@, ret: 0']],
    ['stopScreenAudioCapture', [], 0, [['stopScreenAudioCapture', {}]], ['-@, ret: 0']],
  ];
  // These answer 0 whatever the SDK answers.
  const refusing = new Set(['updateScreenCaptureRegion', 'setScreenAudioStreamIndex', 'stopScreenAudioCapture']);
  assertControlCases(eng.dir, eng.video, cases.map(([method, args, answer, calls, lines]) =>
    [method, args, calls, answer, ['+@', ...lines], refusing.has(method) ? { [method]: -5 } : {}]));
  // No default survives in the update: unreadable keys are false and 0.
  check('updateScreenCaptureHighlightConfig', [{}], {
    throws: true,
    journal: [['updateScreenCaptureHighlightConfig', { config: { enable_highlight: false, border_color: 0, border_width: 0 } }]],
  });
});
