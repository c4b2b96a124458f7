'use strict';
// Raw video and audio frames: geometry, ids, bytes, references and log lines.
const { test, before, after } = require('node:test');
const assert = require('node:assert');
const { driver, createEngine, settle, until, inOrder, runNode } = require('./helpers');

const counts = () => driver.raw.frameCounts();

// The driver's fill: every byte tells its plane, row and column.
const pattern = (p, r, c) => (p * 97 + r * 13 + c * 7) & 255;
function plane(p, rows, stride, cols = stride) {
  const b = Buffer.alloc(rows * cols);
  for (let r = 0; r < rows; r++) for (let c = 0; c < cols; c++) b[r * cols + c] = pattern(p, r, c);
  return b;
}

const KEYS = [
  'channel_id', 'user_id', 'public_stream_id', 'plane_y', 'plane_u', 'plane_v', 'width', 'height',
  'plane_size_y', 'plane_size_u', 'plane_size_v', 'format', 'rotation',
];

const SENTINEL = ['onRemoteVideoFrame', ['sentinel', 'sentinel', { width: 8, height: 2 }]];
const isSentinel = (e) => e.Type === 'onRemoteVideoFrame' && e.Object.user_id === 'sentinel';

let eng;
before(() => {
  eng = createEngine();
  assert.strictEqual(eng.video.setPublicStreamVideoSink('ps1'), 0);
});
after(() => setTimeout(() => process.exit(0), 100));

// Fires op, then a sentinel frame; answers the frame events that came before
// it and the references taken and given back meanwhile.
async function push(op, args) {
  await settle(eng.events);
  eng.events.events.length = 0;
  driver.raw.resetFrameCounts();
  assert.strictEqual(driver.fire(op, args), true);
  driver.fire(...SENTINEL);
  await eng.events.next(isSentinel);
  // References go back once each callback has returned.
  await until(() => counts().outstanding === 0);
  const frames = eng.events.events.filter((e) => e.Object && 'plane_y' in e.Object);
  eng.events.events.length = 0;
  const c = counts();
  return { frames, copies: c.copies - 1, released: c.released - 1, c };
}

const ids = (ch, user, ps) => ({ channel_id: ch, user_id: user, public_stream_id: ps });
const none = ids('', '', '');
// w x h packed source with strides [sy, su, sv]; planes delivered with their padding.
const strided = (w, h, [sy, su, sv]) => ({
  width: w, height: h, sizes: [sy, su, sv],
  bytes: [plane(0, h, sy), plane(1, (h + 1) >> 1, su), plane(2, (h + 1) >> 1, sv)],
});
// The left w8 columns of a w x h source (packed, or rows at strides), packed.
const cropped = (w, h, strides = [w, (w + 1) >> 1, (w + 1) >> 1]) => {
  const w8 = w & ~7;
  const ch = (h + 1) >> 1;
  return {
    width: w8, height: h, sizes: [w8, w8 / 2, w8 / 2],
    bytes: [plane(0, h, strides[0], w8), plane(1, ch, strides[1], w8 / 2), plane(2, ch, strides[2], w8 / 2)],
  };
};
const empty = (h) => ({ width: 0, height: h, sizes: [0, 0, 0], bytes: [Buffer.alloc(0), Buffer.alloc(0), Buffer.alloc(0)] });

const CASES = [
  ['1280x720 packed', 'onLocalVideoFrame', [], { width: 1280, height: 720 }, none, strided(1280, 720, [1280, 640, 640])],
  ['padding is delivered', 'onLocalVideoFrame', [], { width: 1280, height: 720, strides: [1344, 672, 672] }, none,
    strided(1280, 720, [1344, 672, 672])],
  ['1366x768 crop path', 'onLocalVideoFrame', [], { width: 1366, height: 768 }, none, cropped(1366, 768)],
  ['1366x721 odd height', 'onLocalVideoFrame', [], { width: 1366, height: 721 }, none, cropped(1366, 721)],
  ['crop path from padded rows', 'onLocalVideoFrame', [], { width: 1366, height: 5, strides: [1408, 704, 712] }, none,
    cropped(1366, 5, [1408, 704, 712])],
  ['6 pixels wide', 'onLocalVideoFrame', [], { width: 6, height: 4 }, none, empty(4)],
  ['remote, null room id', 'onRemoteVideoFrame', [null, 'u1'], { width: 16, height: 4, rotation: 270 },
    ids('', 'u1', ''), strided(16, 4, [16, 8, 8])],
  ['remote screen', 'onRemoteScreenFrame', ['room1', null], { width: 16, height: 3 }, ids('room1', '', ''),
    strided(16, 3, [16, 8, 8])],
  ['local screen, any pixel format', 'onLocalScreenFrame', [], { width: 32, height: 2, rotation: 90, format: 0 },
    none, strided(32, 2, [32, 16, 16])],
  ['public stream', 'publicStreamFrame', ['ps1'], { width: 16, height: 2 }, ids('ps1', 'ps1', 'ps1'),
    strided(16, 2, [16, 8, 8])],
  ['stream mixing', 'onStreamMixingVideoFrame', ['task-7'], { width: 16, height: 2 }, none,
    strided(16, 2, [16, 8, 8])],
];

// Frames that must not be delivered; refs: references taken (and given back).
const UNDELIVERED = [
  ['null Y plane', { width: 16, height: 2, planes: [null] }, 1],
  ['null V plane', { width: 1366, height: 2, planes: [undefined, undefined, null] }, 1],
  ['width 0', { width: 0, height: 2, strides: [16, 8, 8] }, 1],
  ['negative width', { width: -16, height: 2, strides: [16, 8, 8] }, 1],
  ['height 0', { width: 16, height: 0 }, 1],
  ['negative height', { width: 16, height: -4 }, 1],
  ['negative stride', { width: 16, height: 2, strides: [16, -8, 8] }, 1],
  ['Y stride below width', { width: 1280, height: 4, strides: [1000, 640, 640] }, 1],
  ['U stride below chroma width', { width: 1366, height: 4, strides: [1366, 680, 683] }, 1],
  ['null reference', { width: 16, height: 2, nullReference: true }, 0],
];

test('video frames: geometry, ids and bytes, one reference each', async () => {
  for (const [name, op, texts, spec, wantIds, want] of CASES) {
    const { frames, copies, released, c } = await push(op, [...texts, spec]);
    assert.strictEqual(frames.length, 1, name);
    const [e] = frames;
    assert.strictEqual(e.Type, op === 'publicStreamFrame' ? 'onPublicStreamVideoFrame' : op, name);
    const o = e.Object;
    assert.deepStrictEqual(Object.keys(o), KEYS, name);
    assert.deepStrictEqual(
      { channel_id: o.channel_id, user_id: o.user_id, public_stream_id: o.public_stream_id }, wantIds, name);
    assert.deepStrictEqual([o.width, o.height, o.format, o.rotation], [want.width, want.height, 1, spec.rotation || 0], name);
    assert.deepStrictEqual([o.plane_size_y, o.plane_size_u, o.plane_size_v], want.sizes, name);
    ['plane_y', 'plane_u', 'plane_v'].forEach((k, i) => {
      assert.ok(Buffer.isBuffer(o[k]), `${name} ${k}`);
      assert.strictEqual(o[k].length, want.bytes[i].length, `${name} ${k} length`);
      assert.ok(o[k].equals(want.bytes[i]), `${name} ${k} bytes`);
    });
    assert.deepStrictEqual([copies, released, c.overReleased], [1, 1, 0], name);
  }
});

test('malformed frames are not delivered and their reference is given back once', async () => {
  for (const [name, spec, refs] of UNDELIVERED) {
    const { frames, copies, released, c } = await push('onLocalVideoFrame', [spec]);
    assert.strictEqual(frames.length, 0, name);
    assert.deepStrictEqual([copies, released, c.overReleased], [refs, refs, 0], name);
  }
  // Operations left at the SDK's default, and a stream without a sink, take no reference.
  for (const [op, args] of [['onMergeFrame', ['r', 'u', { width: 16, height: 2 }]],
    ['publicStreamFrame', ['nope', { width: 16, height: 2 }]]]) {
    const { frames, copies } = await push(op, args);
    assert.deepStrictEqual([frames.length, copies], [0, 0], op);
  }
});

test('frame log lines: release between the callback lines, geometry only for local screen', async () => {
  await push('onLocalScreenFrame', [{ width: 1366, height: 4, rotation: 90, timestamp: 2n ** 40n }]);
  await push('onLocalVideoFrame', [{ width: 16, height: 2 }]);
  const log = eng.log();
  const gap = ' '.repeat(21);
  // Two local screen frames so far in this file, among frames of every other kind.
  const geometry = log.filter((m) => m.includes('numberOfPlanes'));
  assert.strictEqual(geometry.length, 2);
  assert.strictEqual(geometry[1],
    `onLocalScreenFrame, width: 1360, height: 4,${gap}numberOfPlanes: 3, format: 1, rotation: 90,` +
      `${gap}yuv: [5440, 1360, 1360], line size: [1360, 680, 680], ${2 ** 40}`);
  assert.ok(inOrder(log, [
    '[Node], onLocalVideoFrame, +callback', /^operator\(\)\(\d+\) before release$/,
    /^operator\(\)\(\d+\) after release$/, '[Node], onLocalVideoFrame, -callback',
  ]) >= 0);
  assert.ok(log.some((m) => /^deliverVideoFrame\(\d+\), onLocalVideoFrame not delivered, width: 16, height: 2, planes: \[\(nil\)/.test(m)));
});

const AUDIO_KEYS = ['render_time_ms', 'sample_rate', 'channels', 'frame_type', 'buffer', 'mute'];
const AUDIO_TYPES = [
  ['onRecordAudioFrame', [], 'OnRecordAudioFrame'],
  ['onPlaybackAudioFrame', [], 'OnPlaybackAudioFrame'],
  ['onMixedAudioFrame', [], 'OnMixedAudioFrame'],
  ['onRemoteUserAudioFrame', [{ room_id: 'r', user_id: 'u' }], 'onRemoteUserAudioFrame'],
  ['onRecordScreenAudioFrame', [], 'onRecordScreenAudioFrame'],
];

test('audio frames: Type texts, values and the bytes as they were during the call', async () => {
  const samples = Buffer.alloc(1920);
  for (let i = 0; i < samples.length; i++) samples[i] = (i * 31) & 255;
  for (const [op, pre, type] of AUDIO_TYPES) {
    const spec = { sample_rate: 48000, channels: 2, render_time_ms: 2 ** 40 + 7, samples, mute: op === 'onMixedAudioFrame' };
    driver.fire(op, [...pre, spec]);
    const e = await eng.events.next(type);
    assert.deepStrictEqual(Object.keys(e.Object), ['audio_frame'], type);
    const a = e.Object.audio_frame;
    assert.deepStrictEqual(Object.keys(a), AUDIO_KEYS, type);
    assert.deepStrictEqual([a.render_time_ms, a.sample_rate, a.channels, a.frame_type, a.mute],
      [2 ** 40 + 7, 48000, 2, 0, op === 'onMixedAudioFrame'], type);
    assert.ok(Buffer.isBuffer(a.buffer) && a.buffer.equals(samples), type);
  }
  // Unsigned frame type, negative values, a null pointer with a size, a negative size.
  const odd = [
    [{ frame_type: -1, sample_rate: -5, channels: -1, render_time_ms: -(2 ** 33), samples: null, size: 100 },
      [-(2 ** 33), -5, -1, 4294967295, 0]],
    [{ samples: Buffer.from([1, 2, 3]), size: -3 }, [0, 48000, 2, 0, 0]],
  ];
  for (const [spec, [rt, rate, ch, ft, len]] of odd) {
    driver.fire('onRecordAudioFrame', [spec]);
    const a = (await eng.events.next('OnRecordAudioFrame')).Object.audio_frame;
    assert.deepStrictEqual([a.render_time_ms, a.sample_rate, a.channels, a.frame_type, a.buffer.length], [rt, rate, ch, ft, len]);
  }
  // Mixed audio of a transcoding task is not delivered.
  driver.fire('onStreamMixingAudioFrame', [{}]);
  driver.fire('onRecordScreenAudioFrame', [{ samples: Buffer.from([9]) }]);
  await eng.events.next('onRecordScreenAudioFrame');
  assert.deepStrictEqual(eng.events.events.filter((e) => e.Object && e.Object.audio_frame), []);
  assert.ok(inOrder(eng.log(), ['[OnRecordAudioFrame], +callback', '[OnRecordAudioFrame], -callback']) >= 0);
});

test('frames from 4 threads at once: each delivered once, every reference given back', async () => {
  await settle(eng.events);
  eng.events.events.length = 0;
  driver.raw.resetFrameCounts();
  driver.fire('onRemoteVideoFrame', ['r', 'u', { width: 1366, height: 8, shared: true }], { threads: 4, repeat: 50 });
  await eng.events.count('onRemoteVideoFrame', 200);
  await until(() => counts().released >= 200);
  assert.deepStrictEqual(counts(), { frames: 200, copies: 200, released: 200, outstanding: 0, overReleased: 0 });
});

test('a frame queued before teardown is given back when the environment goes away', () => {
  // The worker's engine queues frames behind a blocked thread, then the worker ends.
  const worker = `
    const h = require(${JSON.stringify(require.resolve('./helpers'))});
    h.createEngine();
    h.driver.fire('onLocalVideoFrame', [{ width: 64, height: 16 }], { repeat: 20 });
    process.exit(0);`;
  const r = runNode(`
    const { Worker } = require('worker_threads');
    const w = new Worker(${JSON.stringify(worker)}, { eval: true });
    await new Promise((resolve) => w.on('exit', resolve));
    console.log(JSON.stringify(h.driver.raw.frameCounts()));
  `);
  assert.strictEqual(r.status, 0, r.stderr);
  const c = JSON.parse(r.stdout.trim().split('\n').pop());
  assert.deepStrictEqual(c, { frames: 20, copies: 20, released: 20, outstanding: 0, overReleased: 0 });
});

test('frames during destroy arrive after it; with no callback they are given back at once', async () => {
  await settle(eng.events);
  eng.events.events.length = 0;
  driver.fireDuringDestroy('onLocalVideoFrame', [{ width: 16, height: 2 }]);
  driver.fireDuringDestroy('onPlaybackAudioFrame', [{}]);
  const log = () => eng.log();
  const dir = eng.dir;
  assert.strictEqual(eng.video.destroyRTCVideo(), 0);
  assert.strictEqual(eng.events.events.filter((e) => e.Object && (e.Object.plane_y || e.Object.audio_frame)).length, 0);
  await eng.events.next('onLocalVideoFrame');
  await eng.events.next('OnPlaybackAudioFrame');
  assert.ok(log().some((m) => /^processVideoFrame\(\d+\), callback while destroying eninge$/.test(m)), dir);
  assert.ok(log().some((m) => /^processAudioFrame\(\d+\), callback while destroying eninge$/.test(m)));

  // A callback that is not a function: the post fails and the reference goes back on the SDK thread.
  assert.throws(() => eng.video.createRTCVideo('app', eng.dir, 42, '{}'));
  driver.raw.resetFrameCounts();
  driver.fire('onLocalVideoFrame', [{ width: 1366, height: 4 }], { repeat: 3 });
  // Given back before fire returned: nothing was queued.
  assert.deepStrictEqual(counts(), { frames: 3, copies: 3, released: 3, outstanding: 0, overReleased: 0 });
  assert.strictEqual(eng.events.events.filter((e) => e.Type === 'onLocalVideoFrame').length, 0);
  eng.video.destroyRTCVideo();
});
