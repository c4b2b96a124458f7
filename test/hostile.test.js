'use strict';
// Hostile arguments for every method of both classes, the free functions and
// the constructors: each call answers or throws, and the process goes on.
// The table comes from the module's own method lists.
const { test, after } = require('node:test');
const assert = require('node:assert/strict');
const process = require('process');
const path = require('path');
const { sdk, driver, tempDir, createEngine, runNode } = require('./helpers');
const { writeTone } = require('../examples/lib/wav');

after(() => setTimeout(() => process.exit(0), 100));

// Files a method may write (recordings) land in a folder of this test's own.
process.chdir(tempDir('pmrtc-hostile'));

const order = driver.raw.methodOrder();
const host = createEngine();
// Methods never taken as targets: they end what the table runs on.
const ending = new Set(['destroyRTCVideo', 'destroy', 'createRTCVideo']);

function detachedView() {
  const buffer = new ArrayBuffer(16);
  const view = new Uint8Array(buffer, 4, 8);
  structuredClone(buffer, { transfer: [buffer] });
  return view;
}

function sparse(length) {
  const a = [];
  a.length = length;
  return a;
}

const throwing = () => {
  const o = {};
  for (const k of ['uid', 'x', 'room_id', 'forward_stream_dests', 'interval', 'file_path']) {
    Object.defineProperty(o, k, { enumerable: true, get() { throw new Error(`getter ${k}`); } });
  }
  return o;
};
const trap = () => { throw new Error('trap'); };
const throwingProxy = () => new Proxy({}, { get: trap, has: trap, ownKeys: trap,
  getOwnPropertyDescriptor: trap });
const throwingArrayProxy = () => new Proxy([1, 2, 3], { get: trap });

const INT_MAX = 2 ** 31 - 1;
const INT_MIN = -(2 ** 31);
// An object whose numeric keys (geometry, sizes, rates, intervals, counts) are
// all v, nested parameter objects alike.
const numericKeys = ['x', 'y', 'width', 'height', 'fps', 'frameRate', 'framerate', 'i32_width',
  'i32_height', 'i32_fps', 'i32_gop', 'i32_bitrate_kbps', 'i32_sample_rate', 'i32_channel_num',
  'sample_rate', 'channel_num', 'channels', 'bitrate_kbps', 'bitrate_kpbs', 'interval', 'play_count',
  'position', 'capturePreference', 'callback_on_progress_interval', 'audioPropertiesReportInterval',
  'repeat_count', 'min', 'max', 'type', 'mode', 'i32_z_order', 'z_order', 'border_width'];
function extremeFields(v) {
  const flat = Object.fromEntries(numericKeys.map((k) => [k, v]));
  const nested = ['region_rect', 'video_param', 'audio_param', 'config', 'source_crop',
    'highlight_config'];
  return { ...flat, ...Object.fromEntries(nested.map((k) => [k, { ...flat }])) };
}

// Values that are wrong for some argument of nearly every method.
const hostile = [
  ['2^31-1', () => INT_MAX],
  ['-2^31', () => INT_MIN],
  ['fields at 2^31-1', () => extremeFields(INT_MAX)],
  ['fields at -2^31', () => extremeFields(INT_MIN)],
  ['undefined', () => undefined],
  ['null', () => null],
  ['NaN', () => NaN],
  ['-0', () => -0],
  ['Infinity', () => Infinity],
  ['-Infinity', () => -Infinity],
  ['2^53', () => 2 ** 53],
  ['-2^63', () => -(2 ** 63)],
  ['bigint', () => 2n ** 64n],
  ['symbol', () => Symbol('s')],
  ['zero bytes', () => 'a\0b\0'],
  ['lone surrogate', () => '\ud800x\udfff'],
  ['throwing getters', throwing],
  ['throwing Proxy', throwingProxy],
  ['throwing array Proxy', throwingArrayProxy],
  ['sparse 2^32-1', () => sparse(2 ** 32 - 1)],
  ['sparse 2^31', () => sparse(2 ** 31)],
  ['detached view', detachedView],
  ['view with offset', () => new Uint16Array(new ArrayBuffer(12), 4, 2)],
  ['frozen object', () => Object.freeze({ uid: 'u', x: 1, forward_stream_dests: [] })],
  ['function', () => function f() {}],
  ['array of hostile', () => [Symbol('a'), throwingProxy(), null, 2n]],
];

// Argument lists: the value alone, at each of the first four places behind
// plausible values, and everywhere at once.
function argLists(make) {
  const lists = [[make()], [make(), make(), make(), make(), make()]];
  const plausible = ['a', 1, true, {}];
  for (let at = 1; at < 4; at++) {
    lists.push([...plausible.slice(0, at), make(), ...plausible.slice(at)]);
    lists.push([1, 'a', new Uint8Array(4), 1].slice(0, at).concat([make()]));
  }
  return lists;
}

// Calls fn and answers what it gave: a value or a thrown error, never a crash.
function attempt(fn) {
  try {
    return { value: fn() };
  } catch (error) {
    return { error };
  }
}

const answered = (r) =>
  r.error instanceof Error || r.error !== undefined ||
  ['number', 'string', 'boolean', 'object', 'undefined'].includes(typeof r.value);

function hammer(target, methods) {
  let calls = 0;
  for (const method of methods) {
    if (typeof target[method] !== 'function') continue;
    // The answer's kind without arguments (a refusal) is the kind of every answer.
    const refused = attempt(() => target[method]());
    const kind = (v) => (Array.isArray(v) ? 'array' : v === null ? 'null' : typeof v);
    const call = (args) => {
      const r = attempt(() => target[method](...args));
      calls++;
      assert.ok(answered(r), `${method}`);
      if (!('error' in r) && !('error' in refused)) {
        assert.equal(kind(r.value), kind(refused.value), `${method}: the kind of its answer`);
      }
    };
    call([]);
    call(Array(12).fill(1));
    for (const [, make] of hostile) for (const args of argLists(make)) call(args);
  }
  return calls;
}

test('every engine method with hostile arguments answers and the process goes on', () => {
  const methods = order.video.filter((m) => !ending.has(m));
  const calls = hammer(host.video, methods);
  assert.ok(calls > methods.length);
  // Still working afterwards.
  assert.equal(host.video.setPlaybackVolume(10), 0);
});

test('every room method with hostile arguments, on a live room and on one without an SDK room', () => {
  const room = new sdk.pmRTCRoom('hostile', () => {});
  const inert = new sdk.pmRTCRoom(Symbol('bad'), () => {});
  const methods = order.room.filter((m) => !ending.has(m));
  hammer(room, methods);
  hammer(inert, methods);
  assert.equal(room.getRoomId(), 'hostile');
  assert.equal(room.destroy(), 0);
  hammer(room, methods);
  assert.equal(inert.destroy(), -1);
});

test('free functions and constructors with hostile arguments', () => {
  for (const fn of ['stTest1', 'getSDKVersion', 'getCurrentProcessId', 'getErrorDescription']) {
    for (const [, make] of hostile) {
      for (const args of argLists(make)) assert.ok(answered(attempt(() => sdk[fn](...args))), fn);
    }
  }
  for (const [, make] of hostile) {
    for (const args of argLists(make)) {
      assert.ok(answered(attempt(() => new sdk.pmRTCVideo(...args))));
      const r = attempt(() => new sdk.pmRTCRoom(...args));
      assert.ok(answered(r));
      if (r.value) r.value.destroy();
    }
  }
  assert.throws(() => sdk.pmRTCVideo(), TypeError);
  assert.throws(() => sdk.pmRTCRoom(), TypeError);
});

// The default desktop's screen 1 is 1920 x 1080.
const screen = { type: 1, source_id: 1, source_name: 'Built-in Display' };
const capture = (region) => ({ region_rect: region, capture_mouse_cursor: 1, filter_config: [],
  highlight_config: {} });
const sizeChanged = () => host.events.next((e) => e.Type === 'onLocalVideoSizeChanged' &&
  e.Object.index === 1);

test('screen capture regions at the Int32 extremes are cut to the screen', async () => {
  const rect = (x, y, width, height) => ({ x, y, width, height });
  const reset = rect(0, 0, 32, 16);
  for (const type of ['onLocalVideoSizeChanged', 'onFirstLocalVideoFrameCaptured']) host.events.take(type);
  assert.equal(host.video.startScreenVideoCapture(screen, capture(reset)), 0);
  const first = await host.events.next((e) => e.Type === 'onFirstLocalVideoFrameCaptured' &&
    e.Object.index === 1);
  assert.deepEqual(first.Object.info, { width: 32, height: 16, rotation: 0 });
  const cases = [
    [rect(INT_MAX, INT_MAX, INT_MAX, INT_MAX), [2, 2]],
    [rect(INT_MIN, INT_MIN, INT_MAX, INT_MAX), [2, 2]],
    [rect(0, 0, INT_MAX, INT_MAX), [1920, 1080]],
    [rect(100, 50, INT_MIN, INT_MIN), [1920, 1080]],
    [rect(INT_MAX, 0, 1, INT_MAX), [2, 1080]],
    [rect(1900, INT_MIN, INT_MAX, 8), [20, 2]],
  ];
  for (const [region, [width, height]] of cases) {
    const what = JSON.stringify(region);
    assert.equal(host.video.updateScreenCaptureRegion(region), 0, what);
    assert.deepEqual((await sizeChanged()).Object.info, { width, height, rotation: 0 }, what);
    const frame = await host.events.next('onLocalScreenFrame');
    assert.ok(frame.Object.width <= 1920 && frame.Object.height <= 1080, what);
    assert.equal(host.video.updateScreenCaptureRegion(reset), 0);
    await sizeChanged();
  }
  assert.equal(host.video.stopScreenVideoCapture(), 0);
});

test('hostile values reach the running world: capture, transcoding, device test, mixing, recording', async () => {
  const dir = tempDir('hostile-world');
  const wav = writeTone(path.join(dir, 'tone.wav'), { ms: 300 });
  const transcoding = {
    room_id: 'room', user_id: 'mixer', uri: 'rtmp://cdn/live',
    audio_param: { i32_sample_rate: 48000, i32_channel_num: 2, i32_bitrate_kbps: 64, audio_codec_profile: 1 },
    video_param: { i32_width: 64, i32_height: 48, i32_fps: 30, i32_gop: 2, i32_bitrate_kbps: 500,
      video_codec_profile: 3, lowLatency: true },
    app_data: '', background_color: '#000000', layout_regions: [],
  };
  const running = ['onLocalVideoFrame', 'onLocalScreenFrame', 'onRecordScreenAudioFrame',
    'onStreamMixingVideoFrame', 'onAudioPlaybackDeviceTestVolume', 'onAudioMixingPlayingProgress',
    'onRecordingProgressUpdate'];
  const start = () => {
    host.video.startVideoCapture();
    host.video.startScreenVideoCapture(screen, capture({ x: INT_MAX, y: INT_MIN, width: INT_MAX, height: 8 }));
    host.video.startScreenAudioCapture();
    host.video.startLiveTranscoding('hostile', transcoding);
    host.video.startAudioPlaybackDeviceTest(wav, 10);
    host.video.startAudioMixing(1, wav, { type: 0, play_count: 0, position: 0, callback_on_progress_interval: 10 });
    host.video.startFileRecording(0, { dir_path: dir, file_type: 0 }, 1);
  };
  // Each part of the world delivers again after what was asked.
  const goesOn = async (what) => {
    for (const type of running) host.events.take(type);
    for (const type of running) await host.events.next(type, 10000).catch((e) => assert.fail(`${what}: ${e.message}`));
  };
  start();
  await goesOn('started');
  // Everything but what ends the world, with every hostile value.
  const ends = /^(stop|destroy|leave|unload|release|unregister|unset|unpublish|unsubscribe)/;
  hammer(host.video, order.video.filter((m) => !ending.has(m) && !ends.test(m)));
  start();
  await goesOn('after the hostile calls');
  for (const stop of ['stopVideoCapture', 'stopScreenVideoCapture', 'stopScreenAudioCapture',
    'stopAudioPlaybackDeviceTest']) host.video[stop]();
  host.video.stopLiveTranscoding('hostile');
  host.video.stopAudioMixing(1);
  host.video.stopFileRecording(0);
});

test('audio rates and channel counts past any device are cut: microphone frames and a recording', () => {
  const dir = tempDir('hostile-rate');
  for (const [rate, channels, cut] of [[INT_MAX, INT_MAX, [384000, 32]], [1, 1, [1, 1]], [1e12, 2, [384000, 2]]]) {
    const r = runNode(`
      const host = h.createEngine({ local_audio: { sample_rate: ${rate}, channels: ${channels} },
        recording_progress_interval_ms: 20 });
      host.video.startFileRecording(0, { dir_path: ${JSON.stringify(dir)}, file_type: 0 }, 1);
      const frame = (await host.events.next('OnRecordAudioFrame', 10000)).Object.audio_frame;
      const progress = (await host.events.next('onRecordingProgressUpdate', 10000)).Object.process;
      host.video.stopFileRecording(0);
      console.log(JSON.stringify([frame.sample_rate, frame.channels, progress.duration > 0]));
      process.exit(0);`);
    assert.equal(r.status, 0, `${rate} Hz, ${channels} channels: ${r.stderr}`);
    assert.deepEqual(JSON.parse(r.stdout.trim().split('\n').pop()), [...cut, true]);
  }
});

test('public stream video past any frame is cut: sides to 4096, a frame a millisecond at most', () => {
  for (const [video, cut] of [[{ width: INT_MAX, height: INT_MAX, fps: 1 }, [4096, 4096]],
    [{ width: 16, height: 2, fps: INT_MAX }, [16, 2]]]) {
    const r = runNode(`
      const host = h.createEngine({ public_stream_video: ${JSON.stringify(video)} });
      host.video.setPublicStreamVideoSink('ps');
      const frame = (await host.events.next('onPublicStreamVideoFrame', 10000)).Object;
      host.video.unsetPublicStreamVideoSink('ps');
      console.log(JSON.stringify([frame.width, frame.height]));
      process.exit(0);`);
    assert.equal(r.status, 0, `${JSON.stringify(video)}: ${r.stderr}`);
    assert.deepEqual(JSON.parse(r.stdout.trim().split('\n').pop()), cut);
  }
});

test('scripted answers and screen source numbers past int are cut to its range', () => {
  const r = runNode(`
    const host = h.createEngine({ screen_sources: [{ type: 0, source_id: 7, source_name: 's',
      x: 1e300, y: -1e300, width: 1e300, height: 1e20 }] });
    h.driver.script('startNetworkDetection', 1e300);
    const answers = [host.video.startNetworkDetection(true, 100, false, 100)];
    h.driver.script('startNetworkDetection', -1e300);
    answers.push(host.video.startNetworkDetection(true, 100, false, 100));
    h.driver.script('startNetworkDetection', 4294967297);
    answers.push(host.video.startNetworkDetection(true, 100, false, 100));
    const list = host.video.getScreenCaptureSourceList();
    console.log(JSON.stringify({ answers, region: list[0] && list[0].region_rect }));
    process.exit(0);`);
  assert.equal(r.status, 0, r.stderr);
  const out = JSON.parse(r.stdout.trim().split('\n').pop());
  // Whole numbers keep their low 32 bits, as the cast always gave.
  assert.deepEqual(out.answers, [INT_MAX, -INT_MAX - 1, 1]);
  assert.deepEqual(out.region, { x: INT_MAX, y: -INT_MAX - 1, width: INT_MAX, height: INT_MAX });
});

test('a 50 MB string at every argument place answers without a crash', () => {
  const big = 'x'.repeat(50 * 1024 * 1024);
  const room = new sdk.pmRTCRoom('big', () => {});
  for (const [target, methods] of [[host.video, order.video], [room, order.room]]) {
    for (const method of methods.filter((m) => !ending.has(m))) {
      if (typeof target[method] !== 'function') continue;
      for (let at = 0; at < 3; at++) {
        const args = ['a', 1, 'b'];
        args[at] = big;
        assert.ok(answered(attempt(() => target[method](...args))), method);
      }
    }
  }
  room.destroy();
});

test('big byte and text arguments are journaled as their length, CRC-32 and head', () => {
  const { crc32 } = require('zlib');
  const pattern = (n) => Uint8Array.from({ length: n }, (_, i) => (i * 7) & 0xff);
  const summary = (data, head) => ({ length: data.length, crc32: crc32(data).toString(16).padStart(8, '0'), head });
  const mb50 = new Uint8Array(50 * 1024 * 1024).fill(3);
  const text = (n) => 'ab'.repeat(n / 2);
  const cases = [
    ['4 KiB of bytes, whole', () => host.video.sendServerBinaryMessage(4096, pattern(4096)),
      'sendServerBinaryMessage', 'message', [...pattern(4096)]],
    ['one byte more, summed up', () => host.video.sendServerBinaryMessage(4097, pattern(4097)),
      'sendServerBinaryMessage', 'message', summary(pattern(4097), [...pattern(64)])],
    ['50 MB of bytes', () => host.video.sendServerBinaryMessage(mb50.length, mb50),
      'sendServerBinaryMessage', 'message', summary(mb50, Array(64).fill(3))],
    ['64 KiB of text, whole', () => host.video.login(text(65536), 'me'), 'login', 'token', text(65536)],
    ['two characters more, summed up', () => host.video.login(text(65538), 'me'), 'login', 'token',
      summary(Buffer.from(text(65538)), text(64))],
  ];
  for (const [what, call, op, key, expected] of cases) {
    driver.clearJournal();
    call();
    const calls = driver.calls(op);
    assert.equal(calls.length, 1, what);
    assert.deepStrictEqual(calls[0].args[key], expected, what);
  }
});

test('getters that destroy the engine or the room mid-call leave nothing dangling', () => {
  const dir = tempDir();
  const video = host.video;
  const remake = () => video.createRTCVideo('app', dir, () => {}, '{}');
  let room = null;
  const killers = [
    ['engine', () => video.destroyRTCVideo()],
    ['engine, made again', () => { video.destroyRTCVideo(); remake(); }],
    ['room', () => room && room.destroy()],
  ];
  const keys = ['uid', 'x', 'y', 'min', 'max', 'room_id', 'forward_stream_dests', 'interval',
    'file_path', 'framerate', 'width', 'height', 'mix_id', 'url', 'user_id', 'token'];
  for (const [what, kill] of killers) {
    for (const [target, methods] of [['video', order.video], ['room', order.room]]) {
      for (const method of methods.filter((m) => !ending.has(m))) {
        remake();
        room = new sdk.pmRTCRoom('k', () => {});
        const o = {};
        for (const k of keys) Object.defineProperty(o, k, { get() { kill(); return 1; } });
        const obj = target === 'video' ? video : room;
        if (typeof obj[method] !== 'function') continue;
        for (const args of [[o], ['a', o], [1, o], ['a', 'b', o], [[o, o]], ['a', [o]]]) {
          const r = attempt(() => obj[method](...args));
          assert.ok(answered(r), `${method} (${what})`);
        }
        room.destroy();
      }
    }
  }
  remake();
  assert.equal(video.setPlaybackVolume(1), 0);
});
