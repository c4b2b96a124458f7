'use strict';
// Live transcoding, single-stream push and public streams: the controls, both
// builders with their parameter objects, and what the stand-in does with them.
const { test, after } = require('node:test');
const assert = require('node:assert/strict');
const {
  driver, createEngine, observeCall, assertLines, assertControlCases, methodLine, engineWithoutEngines,
  assertRefusedWithoutEngine, settle,
} = require('./helpers');

after(() => setTimeout(() => process.exit(0), 100));

const engines = engineWithoutEngines();
let { host } = engines;
const observe = (method, args) => observeCall(host.dir, host.video, method, args);
// Line numbers and addresses left out.
const norm = (lines) => lines.map((l) => l.replace(/\(\d+\)/g, '(N)')
  .replace(/^(layout_regions：)(0x[0-9a-f]+|\(nil\))/, '$1ADDR'));
const ops = (journal) => journal.map(([op]) => op);
const args = (journal, op) => journal.filter(([o]) => o === op).map(([, a]) => {
  const { param: _, ...rest } = a;
  return rest;
});
const counts = () => driver.raw.paramCounts();

// A complete transcoding object; regions as given.
const transcoding = (regions = []) => ({
  room_id: 'room', user_id: 'mixer', uri: 'rtmp://cdn/live',
  audio_param: { i32_sample_rate: 48000, i32_channel_num: 2, i32_bitrate_kbps: 64, audio_codec_profile: 1 },
  video_param: {
    i32_width: 64, i32_height: 48, i32_fps: 30, i32_gop: 2, i32_bitrate_kbps: 500,
    video_codec_profile: 3, lowLatency: true,
  },
  app_data: 'appdata', background_color: '#102030', layout_regions: regions,
});
const tRegion = (id, room, more = {}) => ({
  region_id: id, room_id: room, x: 0.25, y: 0, width: 0.5, height: 1, alpha: 1, i32_z_order: 1,
  screen_stream: false, local_user: true, content_control: 0, render_mode: 1, ...more,
});

// A complete public-stream object.
const publicStream = (regions = []) => ({
  background_image_uri: 'http://img', mode: 1, room_id: 'room',
  audio_param: { sample_rate: 44100, channel_num: 1, bitrate_kbps: 32 },
  video_param: { width: 32, height: 16, fps: 30, bitrate_kpbs: 300 },
  layout_regions: regions,
});
const pRegion = (user, room, more = {}) => ({
  user_id: user, room_id: room, alternate_image_uri: 'http://alt', x: 0, y: 0, width: 1, height: 1,
  alpha: 1, z_order: 0, stream_type: 0, media_type: 3, render_mode: 1,
  source_crop: { LocationX: 0, LocationY: 0, WidthProportion: 1, HeightProportion: 1 }, ...more,
});

test('every method answers -1 without an SDK engine and calls nothing', () => {
  const good = [
    ['startFileRecording', [0, { dir_path: '/tmp', file_type: 0 }, 1]],
    ['stopFileRecording', [0]],
    ['startASR', [{}]],
    ['stopASR', []],
    ['startLiveTranscoding', ['t', transcoding()]],
    ['stopLiveTranscoding', ['t']],
    ['updateLiveTranscoding', ['t', transcoding()]],
    ['startPushSingleStreamToCDN', ['t', { room_id: 'r', uri: 'u', user_id: 'x', is_screen_stream: false }]],
    ['stopPushStreamToCDN', ['t']],
    ['startPushPublicStream', ['ps', publicStream()]],
    ['stopPushPublicStream', ['ps']],
    ['updatePublicStreamParam', ['ps', publicStream()]],
    ['startPlayPublicStream', ['ps']],
    ['stopPlayPublicStream', ['ps']],
  ];
  assert.equal(new Set(good.map((g) => g[0])).size, 14);
  assertRefusedWithoutEngine(engines, good.map(([method, a]) => [method, a, -1, ['-@, ret: -1']]));
});

test('argument tests: each message, nothing made or called', () => {
  const refused = (method, a, message) => [method, a, [], -1, ['+@', message, '-@, ret: -1']];
  assertControlCases(host.dir, host.video, [
    refused('startLiveTranscoding', [5, {}], '@, Param is invalid, task_id'),
    refused('startLiveTranscoding', [], '@, Param is invalid, task_id'),
    refused('startLiveTranscoding', ['t', 5], '@, Param is invalid, parmas'),
    refused('startLiveTranscoding', ['t', null], '@, Param is invalid, parmas'),
    refused('updateLiveTranscoding', ['t'], '@, Param is invalid'),
    refused('startPushSingleStreamToCDN', ['t', null], '@, Param is invalid, params'),
    refused('startPushSingleStreamToCDN', [5, {}], '@, Param is invalid, task_id'),
    refused('startPushPublicStream', ['ps', 5], '@, Param is invalid'),
    refused('startPushPublicStream', [5, {}], '@, Param is invalid'),
    refused('updatePublicStreamParam', ['ps'], '@, Param is invalid'),
    refused('stopPushPublicStream', [1], '@, Param is invalid'),
    refused('startPlayPublicStream', [7], '@, Param is invalid'),
    refused('stopPlayPublicStream', [], '@, Param is invalid'),
  ]);
});

test('live transcoding: the builder sets every value, the regions in order, then starts', () => {
  const regions = [
    tRegion('a', 'r1', { alpha: 0.5, i32_z_order: 2.9 }),
    tRegion('b'.repeat(40), 'r2'),
    tRegion('c', 'r3', { x: 0.1, screen_stream: true, local_user: false, content_control: 2, render_mode: -1 }),
  ];
  driver.script('startLiveTranscoding', -9);
  const got = observe('startLiveTranscoding', ['task', transcoding(regions)]);
  driver.clearScripts();
  assert.equal(got.error, undefined);
  assert.equal(got.answer, 0, 'whatever the SDK answers');
  assert.deepEqual(ops(got.journal), ['createTranscoderParam', 'ITranscoderParam::setRoomId',
    'ITranscoderParam::setUserId', 'ITranscoderParam::setUri', 'ITranscoderParam::setAudioParam',
    'ITranscoderParam::setVideoParam', 'ITranscoderParam::setLayout', 'startLiveTranscoding',
    'ITranscoderParam::release']);
  const j = got.journal;
  // One object throughout, released after the start.
  const id = j[1][1].param;
  assert.ok(j.slice(1).every(([, a]) => a.param === id));
  assert.deepEqual(args(j, 'ITranscoderParam::setRoomId'), [{ room_id: 'room' }]);
  assert.deepEqual(args(j, 'ITranscoderParam::setUserId'), [{ user_id: 'mixer' }]);
  assert.deepEqual(args(j, 'ITranscoderParam::setUri'), [{ uri: 'rtmp://cdn/live' }]);
  assert.deepEqual(args(j, 'ITranscoderParam::setAudioParam'), [{
    audio: { sample_rate: 48000, channel_num: 2, bitrate_kbps: 64, audio_codec_profile: 1 },
  }]);
  assert.deepEqual(args(j, 'ITranscoderParam::setVideoParam'), [{
    video: { width: 64, height: 48, fps: 30, gop: 2, bitrate_kbps: 500, video_codec_profile: 3, lowLatency: true },
  }]);
  const record = (r, more = {}) => ({
    region_id: r.region_id, room_id: r.room_id, x: Math.fround(r.x), y: r.y, width: r.width,
    height: r.height, alpha: r.alpha, z_order: Math.trunc(r.i32_z_order), local_user: r.local_user,
    screen_stream: r.screen_stream, content_control: r.content_control, render_mode: r.render_mode,
    // Members the module does not set stay zero.
    type: 0, data: [], data_length: 0, ...more,
  });
  assert.deepEqual(args(j, 'ITranscoderParam::setLayout'), [{
    regions: regions.map((r) => record(r)), count: 3, background_color: '#102030', app_data: 'appdata',
  }]);
  assert.equal(args(j, 'ITranscoderParam::setLayout')[0].regions[0].alpha, 0.5);
  assert.equal(args(j, 'ITranscoderParam::setLayout')[0].regions[0].z_order, 2);
  assert.deepEqual(args(j, 'startLiveTranscoding'), [{ task_id: 'task', observer: true }]);
  assert.equal(j[7][1].param, id);
  assert.deepEqual(norm(got.lines), ['+startLiveTranscoding(N)', '+buildLiveTranscodeParam(N)',
    'region bg: #102030', '-buildLiveTranscodeParam(N)', '-startLiveTranscoding(N), ret: 0']);

  // Update: the same builder, a new object, no observer; the task id is not tested.
  const update = observe('updateLiveTranscoding', ['task', transcoding([])]);
  assert.equal(update.answer, 0);
  assert.deepEqual(args(update.journal, 'updateLiveTranscoding'), [{ task_id: 'task' }]);
  assert.notEqual(update.journal[1][1].param, id);
  assert.deepEqual(args(update.journal, 'ITranscoderParam::setLayout')[0].regions, []);
  const stop = observe('stopLiveTranscoding', ['task']);
  assert.deepEqual([stop.answer, stop.journal], [0, [['stopLiveTranscoding', { task_id: 'task' }]]]);
});

test('transcoding keys: read order, layouts that are not arrays, missing keys throw after the call', () => {
  // Every key read, at every level, in order.
  const reads = [];
  const spy = (name, target) => new Proxy(target, {
    get(t, key) {
      if (typeof key === 'string') reads.push(`${name}.${key}`);
      return t[key];
    },
  });
  const region = (i) => spy(`r${i}`, tRegion(`id${i}`, `room${i}`));
  const params = transcoding();
  params.audio_param = spy('audio', params.audio_param);
  params.video_param = spy('video', params.video_param);
  // (A Proxy of an array is no array to Node-API.)
  params.layout_regions = [region(0), region(1)];
  assert.equal(host.video.startLiveTranscoding('t', spy('p', params)), 0);
  const regionKeys = (i) => ['x', 'y', 'width', 'height', 'alpha', 'i32_z_order', 'screen_stream',
    'local_user', 'content_control', 'render_mode'].map((k) => `r${i}.${k}`);
  assert.deepEqual(reads, [
    'p.room_id', 'p.user_id', 'p.uri', 'p.audio_param', 'audio.i32_sample_rate', 'audio.i32_channel_num',
    'audio.i32_bitrate_kbps', 'audio.audio_codec_profile', 'p.video_param', 'video.i32_width',
    'video.i32_height', 'video.i32_fps', 'video.i32_gop', 'video.i32_bitrate_kbps',
    'video.video_codec_profile', 'video.lowLatency', 'p.app_data', 'p.background_color',
    'p.layout_regions',
    // First pass: the texts; second pass: the rest.
    'r0.region_id', 'r0.room_id', 'r1.region_id', 'r1.room_id', ...regionKeys(0), ...regionKeys(1),
  ]);

  // A getter that changes the array while it is read: the length read first holds.
  const changing = [tRegion('a', 'r'), tRegion('b', 'r')];
  Object.defineProperty(changing[0], 'region_id', {
    get() {
      changing.push(tRegion('c', 'r'), tRegion('d', 'r'));
      return 'a';
    },
  });
  Object.defineProperty(changing[1], 'x', {
    get() {
      changing.length = 1;
      return 0.5;
    },
  });
  const grown = observe('startLiveTranscoding', ['t', transcoding(changing)]);
  assert.equal(grown.error, undefined);
  const [grownLayout] = args(grown.journal, 'ITranscoderParam::setLayout');
  assert.deepEqual([grownLayout.count, grownLayout.regions.map((r) => [r.region_id, r.x])], [2, [['a', 0.25], ['b', 0.5]]]);

  // A layout that is not an array counts 0 regions (its read leaves an exception).
  for (const layout of [{ length: 2, 0: tRegion('a', 'b') }, 'ab', undefined]) {
    const p = transcoding();
    p.layout_regions = layout;
    const got = observe('startLiveTranscoding', ['t', p]);
    assert.ok(got.error instanceof Error, String(layout));
    const [set] = args(got.journal, 'ITranscoderParam::setLayout');
    assert.deepEqual([set.count, set.regions], [0, []]);
    assert.ok(ops(got.journal).includes('startLiveTranscoding'));
  }

  // A missing key: empty texts and zeros from there on, the SDK still called.
  const got = observe('startLiveTranscoding', ['t', { room_id: 'r' }]);
  assert.ok(got.error instanceof Error);
  assert.deepEqual(args(got.journal, 'ITranscoderParam::setRoomId'), [{ room_id: 'r' }]);
  assert.deepEqual(args(got.journal, 'ITranscoderParam::setUserId'), [{ user_id: '' }]);
  assert.deepEqual(args(got.journal, 'ITranscoderParam::setLayout'),
    [{ regions: [], count: 0, background_color: '', app_data: '' }]);
  assert.deepEqual(args(got.journal, 'startLiveTranscoding'), [{ task_id: 't', observer: true }]);

  // Task ids that are not tested: "" and the exception after the call.
  for (const [method, a, op] of [['stopLiveTranscoding', [], 'stopLiveTranscoding'],
    ['stopPushStreamToCDN', [3], 'stopPushStreamToCDN'],
    ['updateLiveTranscoding', [null, transcoding()], 'updateLiveTranscoding']]) {
    const call = observe(method, a);
    assert.ok(call.error instanceof Error, method);
    assert.deepEqual(args(call.journal, op), [{ task_id: '' }], method);
    assert.match(call.lines[call.lines.length - 1], methodLine(method, '-@, ret: 0'));
  }
  observe('stopLiveTranscoding', ['t']);
});

test('single-stream push: the record in its own field order, the observer handed over', () => {
  const reads = [];
  const params = new Proxy({ room_id: 'r', uri: 'u', user_id: 'x', is_screen_stream: true }, {
    get(t, key) {
      reads.push(key);
      return t[key];
    },
  });
  driver.script('startPushSingleStreamToCDN', -4);
  const got = observe('startPushSingleStreamToCDN', ['t', params]);
  driver.clearScripts();
  assert.equal(got.answer, 0);
  assert.deepEqual(reads, ['room_id', 'uri', 'user_id', 'is_screen_stream']);
  assert.deepEqual(got.journal, [['startPushSingleStreamToCDN', {
    task_id: 't', param: { room_id: 'r', user_id: 'x', uri: 'u', is_screen_stream: true }, observer: true,
  }]]);
  assertLines('startPushSingleStreamToCDN', got.lines, ['+@', '-@, ret: 0'], 'push');
  const stop = observe('stopPushStreamToCDN', ['t']);
  assert.deepEqual([stop.answer, stop.journal], [0, [['stopPushStreamToCDN', { task_id: 't' }]]]);
});

test('public streams: the builder, the fixed colour and 2, region lines, push answers the SDK', () => {
  const regions = [
    pRegion('u1', 'r1', { alpha: 0.5, z_order: 2.9, source_crop: { LocationX: 0.25, LocationY: 0.5, WidthProportion: 0.75, HeightProportion: 0.1 } }),
    // A region text that is not a string is "" without an exception.
    pRegion('u2', 'r2', { alternate_image_uri: 7, stream_type: 1, media_type: -1, render_mode: 2 }),
  ];
  const params = { ...publicStream(regions), background_color: '#ffffff', layout_mode: 5 };
  driver.script('startPushPublicStream', -42);
  driver.script('updatePublicStreamParam', -43);
  const push = observe('startPushPublicStream', ['ps', params]);
  const update = observe('updatePublicStreamParam', ['ps', params]);
  driver.clearScripts();
  assert.equal(push.error, undefined);
  assert.deepEqual([push.answer, update.answer], [-42, -43]);

  const setters = ['createPublicStreamParam', 'IPublicStreamParam::reset', 'IPublicStreamParam::setRoomId',
    'IPublicStreamParam::setBackgroundImageUri', 'IPublicStreamParam::setMode',
    'IPublicStreamParam::setAudioParam', 'IPublicStreamParam::setVideoParam', 'IPublicStreamParam::setLayout'];
  assert.deepEqual(ops(push.journal), [...setters, 'IPublicStreamParam::getLayoutRegion',
    'startPushPublicStream', 'IPublicStreamParam::release']);
  assert.deepEqual(ops(update.journal), [...setters, 'updatePublicStreamParam', 'IPublicStreamParam::release']);
  const j = push.journal;
  assert.deepEqual(args(j, 'IPublicStreamParam::setRoomId'), [{ room_id: 'room' }]);
  assert.deepEqual(args(j, 'IPublicStreamParam::setBackgroundImageUri'), [{ uri: 'http://img' }]);
  assert.deepEqual(args(j, 'IPublicStreamParam::setMode'), [{ mode: 1 }]);
  assert.deepEqual(args(j, 'IPublicStreamParam::setAudioParam'),
    [{ audio: { sample_rate: 44100, channel_num: 1, bitrate_kbps: 32 } }]);
  assert.deepEqual(args(j, 'IPublicStreamParam::setVideoParam'),
    [{ video: { width: 32, height: 16, fps: 30, bitrate_kbps: 300 } }]);
  const record = (r) => ({
    user_id: r.user_id, room_id: r.room_id,
    alternate_image_uri: typeof r.alternate_image_uri === 'string' ? r.alternate_image_uri : '',
    x: r.x, y: r.y, width: r.width, height: r.height, alpha: r.alpha, z_order: Math.trunc(r.z_order),
    stream_type: r.stream_type, media_type: r.media_type, render_mode: r.render_mode,
    source_crop: Object.fromEntries(Object.entries(r.source_crop).map(([k, v]) => [k, Math.fround(v)])),
  });
  assert.deepEqual(args(j, 'IPublicStreamParam::setLayout'), [{
    regions: regions.map(record), count: 2, background_color: '0x000000', interpolation_mode: 2,
  }]);
  assert.deepEqual(args(update.journal, 'IPublicStreamParam::setLayout'), args(j, 'IPublicStreamParam::setLayout'));
  assert.deepEqual(args(j, 'IPublicStreamParam::getLayoutRegion'), [{ index: 0 }]);
  assert.deepEqual(args(j, 'startPushPublicStream'), [{ public_stream_id: 'ps' }]);

  const region = 'layout_regions：ADDR, roomId: r1  uesrId: u1';
  // Once per region, then around setLayout: always the first region's ids.
  assert.deepEqual(norm(push.lines), ['+startPushPublicStream(N)', region, region, region, region,
    'region bg: 0x000000', '+buildPublicStream(N) roomId: r1  uesrId: u1',
    '-startPushPublicStream(N), ret: -42']);
  // The update asks for no region and writes no line of it.
  assert.deepEqual(norm(update.lines), ['+updatePublicStreamParam(N)', region, region, region, region,
    'region bg: 0x000000', '-updatePublicStreamParam(N), ret: -43']);

  // The three operations on an id answer the SDK's result.
  for (const op of ['stopPushPublicStream', 'startPlayPublicStream', 'stopPlayPublicStream']) {
    driver.script(op, -6);
    const got = observe(op, ['ps']);
    driver.clearScripts();
    assert.deepEqual([got.answer, got.journal], [-6, [[op, { public_stream_id: 'ps' }]]], op);
  }
});

test('public-stream keys: bitrate_kpbs as spelled, empty layouts, texts that are not strings', () => {
  // "bitrate_kbps" in place of "bitrate_kpbs": 0 and the exception after the call.
  const p = publicStream([pRegion('u', 'r')]);
  p.video_param = { width: 32, height: 16, fps: 30, bitrate_kbps: 300 };
  const wrong = observe('startPushPublicStream', ['ps', p]);
  assert.ok(wrong.error instanceof Error);
  assert.equal(args(wrong.journal, 'IPublicStreamParam::setVideoParam')[0].video.bitrate_kbps, 0);
  assert.ok(ops(wrong.journal).includes('startPushPublicStream'));

  // No region: the lines print empty texts and region 0 is still asked for.
  const empty = observe('startPushPublicStream', ['ps', publicStream([])]);
  assert.equal(empty.error, undefined);
  const none = 'layout_regions：ADDR, roomId:   uesrId: ';
  assert.deepEqual(norm(empty.lines), ['+startPushPublicStream(N)', none, none, 'region bg: 0x000000',
    '+buildPublicStream(N) roomId:   uesrId: ', '-startPushPublicStream(N), ret: 0']);
  assert.deepEqual(args(empty.journal, 'IPublicStreamParam::getLayoutRegion'), [{ index: 0 }]);

  // A region whose texts are all missing or not strings: no exception.
  const texts = observe('startPushPublicStream', ['ps', publicStream([
    { ...pRegion('u', 'r'), user_id: undefined, room_id: null, alternate_image_uri: {} }])]);
  assert.equal(texts.error, undefined);
  const [layout] = args(texts.journal, 'IPublicStreamParam::setLayout');
  assert.deepEqual([layout.regions[0].user_id, layout.regions[0].room_id, layout.regions[0].alternate_image_uri],
    ['', '', '']);
});

test('null parameter objects: the builders stop at once', () => {
  const touched = [];
  const params = new Proxy({}, { get: (t, key) => touched.push(key) && undefined });
  driver.script('createTranscoderParam', null);
  driver.script('createPublicStreamParam', null);
  const start = observe('startLiveTranscoding', ['t', params]);
  const update = observe('updateLiveTranscoding', ['t', params]);
  const push = observe('startPushPublicStream', ['ps', params]);
  const pUpdate = observe('updatePublicStreamParam', ['ps', params]);
  driver.clearScripts();
  assert.deepEqual(touched, []);
  assert.deepEqual([start.answer, update.answer, push.answer, pUpdate.answer], [0, 0, -1, -1]);
  assert.deepEqual([start, update].map((c) => c.journal), [[['createTranscoderParam', {}]], [['createTranscoderParam', {}]]]);
  assert.deepEqual([push, pUpdate].map((c) => c.journal), [[['createPublicStreamParam', {}]], [['createPublicStreamParam', {}]]]);
  assert.deepEqual(norm(start.lines), ['+startLiveTranscoding(N)', '+buildLiveTranscodeParam(N)',
    '-buildLiveTranscodeParam(N)', '-startLiveTranscoding(N), ret: 0']);
  assert.deepEqual(norm(push.lines), ['+startPushPublicStream(N)', '-startPushPublicStream(N), ret: -1']);
});

test('layouts longer than the list limit are refused with the method\'s message', () => {
  const limit = 10000;
  const cases = [
    ['startLiveTranscoding', transcoding, 'ITranscoderParam', '@, Param is invalid, parmas'],
    ['updateLiveTranscoding', transcoding, 'ITranscoderParam', '@, Param is invalid'],
    ['startPushPublicStream', publicStream, 'IPublicStreamParam', '@, Param is invalid'],
    ['updatePublicStreamParam', publicStream, 'IPublicStreamParam', '@, Param is invalid'],
  ];
  for (const [method, make, iface, message] of cases) {
    // Elements of the refused list are never read.
    const read = [];
    const regions = new Array(limit + 1);
    Object.defineProperty(regions, 0, { get: () => read.push(0) && undefined });
    const got = observe(method, [method.includes('Live') ? 't' : 'ps', make(regions)]);
    assert.equal(got.error, undefined, method);
    assert.equal(got.answer, -1, method);
    assert.deepEqual(read, [], method);
    const calls = ops(got.journal);
    // Only the parameter object is used, up to its layout.
    assert.ok(!calls.includes(`${iface}::setLayout`) && calls.every((c) => c.includes('Param')), calls.join());
    assert.equal(calls[calls.length - 1], `${iface}::release`, method);
    assert.ok(got.lines.some((l) => methodLine(method, message).test(l)), got.lines.join('\n'));
    assert.match(got.lines[got.lines.length - 1], methodLine(method, '-@, ret: -1'));
  }
  // At the limit: every region is passed.
  const regions = Array.from({ length: limit }, (_, i) => tRegion(`r${i}`, 'room'));
  const got = observe('startLiveTranscoding', ['t', transcoding(regions)]);
  assert.equal(got.answer, 0);
  const [layout] = args(got.journal, 'ITranscoderParam::setLayout');
  assert.equal(layout.count, limit);
  assert.equal(layout.regions[limit - 1].region_id, `r${limit - 1}`);
  observe('stopLiveTranscoding', ['t']);
});

test('a key getter that destroys the engine: no call through the stale engine, -1', () => {
  const cases = [
    ['startLiveTranscoding', 't', transcoding, 'startLiveTranscoding', 'ITranscoderParam'],
    ['updateLiveTranscoding', 't', transcoding, 'updateLiveTranscoding', 'ITranscoderParam'],
    ['startPushPublicStream', 'ps', publicStream, 'startPushPublicStream', 'IPublicStreamParam'],
    ['updatePublicStreamParam', 'ps', publicStream, 'updatePublicStreamParam', 'IPublicStreamParam'],
  ];
  for (const [method, id, make, op, iface] of cases) {
    const params = make([]);
    const regions = params.layout_regions;
    const video = host.video;
    // The last key read destroys the engine.
    Object.defineProperty(params, 'layout_regions', {
      get() {
        video.destroyRTCVideo();
        return regions;
      },
    });
    const got = observeCall(host.dir, video, method, [id, params]);
    assert.equal(got.error, undefined, method);
    assert.equal(got.answer, -1, method);
    const calls = ops(got.journal);
    assert.ok(!calls.includes(op) && !calls.includes('IPublicStreamParam::getLayoutRegion'), calls.join());
    assert.equal(calls[calls.length - 1], `${iface}::release`, method);
    // (The destroy closed the log file: the method's missing-engine line goes nowhere.)
    host = createEngine();
  }
});

test('parameter objects: none outstanding after a thousand starts and updates', () => {
  driver.raw.resetParamCounts();
  const before = counts();
  assert.equal(before.transcoder.made, 0);
  for (let i = 0; i < 250; i++) {
    host.video.startLiveTranscoding('t', transcoding([tRegion('a', 'b')]));
    host.video.updateLiveTranscoding('t', transcoding([]));
    host.video.startPushPublicStream('ps', publicStream([pRegion('u', 'r')]));
    host.video.updatePublicStreamParam('ps', publicStream([]));
  }
  // Paths that end early: a refused layout and missing keys.
  for (let i = 0; i < 10; i++) {
    host.video.startLiveTranscoding('t', transcoding(new Array(10001)));
    host.video.startPushPublicStream('ps', publicStream(new Array(10001)));
    assert.throws(() => host.video.startLiveTranscoding('t', {}));
    assert.throws(() => host.video.updatePublicStreamParam('ps', {}));
  }
  host.video.stopLiveTranscoding('t');
  host.video.stopPushPublicStream('ps');
  const c = counts();
  for (const kind of ['transcoder', 'publicStream']) {
    assert.deepEqual(c[kind], { made: 520, released: 520, outstanding: 0, overReleased: 0, usedAfterRelease: 0 },
      kind);
  }
});

test('transcoding frames arrive at the asked size and rate; an update changes them, a stop ends them', async () => {
  const { events } = host;
  const params = transcoding();
  params.video_param = { ...params.video_param, i32_width: 48, i32_height: 20, i32_fps: 50 };
  const mixing = (task) => (e) => e.Type === 'onStreamMixingEvent' && e.Object.task_id === task;
  const sized = (w) => (e) => e.Type === 'onStreamMixingVideoFrame' && e.Object.width === w;
  assert.equal(host.video.startLiveTranscoding('mix', params), 0);
  const started = await events.next(mixing('mix'));
  assert.deepEqual(started.Object, { event: 2, task_id: 'mix', error: 0, mix_type: 0 });
  const frame = await events.next(sized(48));
  assert.deepEqual([frame.Object.width, frame.Object.height, frame.Object.plane_y.length, frame.Object.plane_u.length],
    [48, 20, 48 * 20, 24 * 10]);
  assert.deepEqual([frame.Object.channel_id, frame.Object.user_id, frame.Object.public_stream_id], ['', '', '']);
  for (let i = 0; i < 5; i++) await events.next(sized(48));

  params.video_param = { ...params.video_param, i32_width: 16, i32_height: 8 };
  assert.equal(host.video.updateLiveTranscoding('mix', params), 0);
  assert.equal((await events.next(mixing('mix'))).Object.event, 5);
  const resized = await events.next(sized(16));
  assert.equal(resized.Object.height, 8);

  assert.equal(host.video.stopLiveTranscoding('mix'), 0);
  assert.deepEqual((await events.next(mixing('mix'))).Object, { event: 8, task_id: 'mix', error: 0, mix_type: 0 });
  await settle(events);
  events.take('onStreamMixingVideoFrame');
  await settle(events, { afterMs: 60 });
  assert.deepEqual(events.take('onStreamMixingVideoFrame'), []);

  // A size the stand-in cannot mix fails to start.
  params.video_param = { ...params.video_param, i32_width: 0 };
  host.video.startLiveTranscoding('bad', params);
  assert.deepEqual((await events.next(mixing('bad'))).Object, { event: 3, task_id: 'bad', error: 1, mix_type: 0 });
});

test('single-stream push reports started, then stopped', async () => {
  const { events } = host;
  events.take('onStreamPushEvent');
  assert.equal(host.video.startPushSingleStreamToCDN('cdn', { room_id: 'r', uri: 'rtmp://x', user_id: 'u', is_screen_stream: false }), 0);
  assert.deepEqual((await events.next('onStreamPushEvent')).Object, { event: 1, task_id: 'cdn', error: 0 });
  assert.deepEqual((await events.next('onStreamPushEvent')).Object, { event: 2, task_id: 'cdn', error: 0 });
  assert.equal(host.video.stopPushStreamToCDN('cdn'), 0);
  assert.deepEqual((await events.next('onStreamPushEvent')).Object, { event: 4, task_id: 'cdn', error: 0 });
});

test('a played public stream: its results and first frames, then frames to its sink until stopped', async () => {
  const { events } = host;
  events.take('onPushPublicStreamResult');
  assert.equal(host.video.startPushPublicStream('live', publicStream([pRegion('u', 'r')])), 0);
  const pushed = await events.next((e) => e.Type === 'onPushPublicStreamResult' && e.Object.public_stream_id === 'live');
  assert.deepEqual(pushed.Object, { room_id: 'room', public_stream_id: 'live', error_code: 0 });
  assert.equal(host.video.setPublicStreamVideoSink('live'), 0);
  assert.equal(host.video.startPlayPublicStream('live'), 0);
  assert.deepEqual((await events.next('onPlayPublicStreamResult')).Object, { public_stream_id: 'live', error_code: 0 });
  assert.deepEqual((await events.next('onFirstPublicStreamVideoFrameDecoded')).Object,
    { public_stream_id: 'live', video_frame_info: { width: 32, height: 16, rotation: 0 } });
  assert.deepEqual((await events.next('onFirstPublicStreamAudioFrame')).Object, { public_stream_id: 'live' });
  // Frames of the pushed stream's size reach the sink.
  const frame = await events.next('onPublicStreamVideoFrame');
  assert.deepEqual([frame.Object.public_stream_id, frame.Object.width, frame.Object.height], ['live', 32, 16]);
  await events.count('onPublicStreamVideoFrame', 3);
  assert.equal(host.video.stopPlayPublicStream('live'), 0);
  await settle(events);
  events.take('onPublicStreamVideoFrame');
  await settle(events, { afterMs: 80 });
  assert.deepEqual(events.take('onPublicStreamVideoFrame'), []);
  assert.equal(host.video.unsetPublicStreamVideoSink('live'), 0);
  assert.equal(host.video.stopPushPublicStream('live'), 0);
});
