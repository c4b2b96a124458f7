'use strict';
// The stand-in's simulated camera, screen capture and screen audio as the
// capture methods drive them, and getters that destroy the engine while a
// method reads its arguments.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { driver, createEngine, settle, until, runNode } = require('./helpers');

let eng;
before(() => {
  eng = createEngine();
});
after(() => setTimeout(() => process.exit(0), 100));

const frames = (type) => eng.events.events.filter((e) => e.Type === type);
const state = (index, value) => (e) =>
  e.Type === 'onLocalVideoStateChanged' && e.Object.streamIndex === index && e.Object.state === value;
// Waits for a frame of type matching ok, answers it.
const frameWhere = (type, ok) => eng.events.next((e) => e.Type === type && ok(e.Object));
// Nothing of type arrives after a stop: what was queued before comes by a
// marker; nothing more by one many frame periods later on the stand-in's clock.
async function quiet(type) {
  await settle(eng.events);
  eng.events.take(type);
  await settle(eng.events, { afterMs: 150 });
  assert.equal(frames(type).length, 0, `${type} after the stop`);
}

test('the camera runs from startVideoCapture to stopVideoCapture, at the configured size, mirrored when asked', async () => {
  await settle(eng.events, { afterMs: 50 });
  assert.equal(frames('onLocalVideoFrame').length, 0, 'no camera before it is started');
  assert.equal(eng.video.startVideoCapture(), 0);
  await eng.events.next(state(0, 1));
  const first = await frameWhere('onLocalVideoFrame', () => true);
  assert.deepEqual([first.Object.width, first.Object.height], [640, 360]);
  const captured = await eng.events.next('onFirstLocalVideoFrameCaptured');
  assert.deepEqual(captured.Object, { index: 0, info: { width: 640, height: 360, rotation: 0 } });

  assert.equal(eng.video.setVideoCaptureConfig({ capturePreference: 1, width: 320, height: 180, frameRate: 30 }), 0);
  const sized = await eng.events.next('onLocalVideoSizeChanged');
  assert.deepEqual(sized.Object, { index: 0, info: { width: 320, height: 180, rotation: 0 } });
  await frameWhere('onLocalVideoFrame', (o) => o.width === 320 && o.height === 180);
  eng.events.take('onLocalVideoFrame');
  const n = await eng.events.count('onLocalVideoFrame', 2);
  assert.ok(frames('onLocalVideoFrame').every((e) => e.Object.width === 320), `${n} frames of the new size`);

  // The stripes run down to the right; mirrored, down to the left.
  const slope = (o) => (o.plane_y[1] - o.plane_y[0] + 256) % 256;
  assert.equal(slope((await frameWhere('onLocalVideoFrame', () => true)).Object), 2);
  assert.equal(eng.video.setLocalVideoMirrorType(1), 0);
  await frameWhere('onLocalVideoFrame', (o) => slope(o) === 254);
  assert.equal(eng.video.setLocalVideoMirrorType(0), 0);
  await frameWhere('onLocalVideoFrame', (o) => slope(o) === 2);

  assert.equal(eng.video.stopVideoCapture(), 0);
  await eng.events.next(state(0, 0));
  await quiet('onLocalVideoFrame');
  // Started again: reported again, at the size last configured.
  eng.video.startVideoCapture();
  await eng.events.next(state(0, 1));
  await frameWhere('onLocalVideoFrame', (o) => o.width === 320);
  eng.video.stopVideoCapture();
  await eng.events.next(state(0, 0));
});

// The default desktop: screen 1 (1920 x 1080 at 0, 0) shows window 101 (Mail,
// at 100, 80), luma 177; the screen's own rows are 77 + row / 8.
const screen = { type: 1, source_id: 1, source_name: 'Built-in Display' };
const region = { x: 100, y: 50, width: 64, height: 48 };
const lumaAt = (o, x, y) => o.plane_y[y * o.plane_size_y + x];

test('screen frames of the asked region follow startScreenVideoCapture, its updates and its stop', async () => {
  const ret = eng.video.startScreenVideoCapture(screen, {
    region_rect: region, capture_mouse_cursor: 1, filter_config: [], highlight_config: {},
  });
  assert.equal(ret, 0);
  await eng.events.next(state(1, 1));
  const f = await frameWhere('onLocalScreenFrame', () => true);
  assert.deepEqual([f.Object.width, f.Object.height], [64, 48]);
  assert.equal(lumaAt(f.Object, 10, 40), 177, 'the window shows');
  assert.equal(lumaAt(f.Object, 10, 10), 77 + 1, 'the screen around it');
  assert.deepEqual((await eng.events.next((e) => e.Type === 'onFirstLocalVideoFrameCaptured' &&
    e.Object.index === 1)).Object,
    { index: 1, info: { width: 64, height: 48, rotation: 0 } });

  eng.video.updateScreenCaptureFilterConfig([101]);
  await frameWhere('onLocalScreenFrame', (o) => lumaAt(o, 10, 40) === 77 + 5);
  eng.video.updateScreenCaptureRegion({ x: 0, y: 0, width: 32, height: 16 });
  const sized = await eng.events.next((e) => e.Type === 'onLocalVideoSizeChanged' && e.Object.index === 1);
  assert.deepEqual(sized.Object, { index: 1, info: { width: 32, height: 16, rotation: 0 } });
  await frameWhere('onLocalScreenFrame', (o) => o.width === 32 && o.height === 16);
  // A region past the screen's edge is cut to it (and delivered 16 wide, a multiple of 8).
  eng.video.updateScreenCaptureRegion({ x: 1900, y: 1070, width: 64, height: 64 });
  assert.deepEqual((await eng.events.next('onLocalVideoSizeChanged')).Object.info, { width: 20, height: 10, rotation: 0 });
  await frameWhere('onLocalScreenFrame', (o) => o.width === 16 && o.height === 10);

  assert.equal(eng.video.stopScreenVideoCapture(), 0);
  await eng.events.next(state(1, 0));
  await quiet('onLocalScreenFrame');
  // A source the desktop does not have starts nothing.
  assert.equal(eng.video.startScreenVideoCapture({ type: 2, source_id: 999, source_name: '' },
    { region_rect: region, capture_mouse_cursor: 1, filter_config: [], highlight_config: {} }), -1);
  await quiet('onLocalScreenFrame');
});

test('screen audio frames run from startScreenAudioCapture to stopScreenAudioCapture', async () => {
  assert.equal(eng.video.startScreenAudioCapture(), 0);
  const f = await eng.events.next('onRecordScreenAudioFrame');
  assert.ok(f.Object.audio_frame.buffer.length > 0);
  await eng.events.count('onRecordScreenAudioFrame', 3);
  assert.equal(eng.video.stopScreenAudioCapture(), 0);
  await until(() => driver.calls('stopScreenAudioCapture').length === 1);
  await quiet('onRecordScreenAudioFrame');
});

test('"local_video" starts the camera with the engine; stopVideoCapture stops it', async () => {
  eng.video.destroyRTCVideo();
  eng = createEngine({ local_video: { width: 32, height: 16, fps: 30 } });
  await eng.events.next(state(0, 1));
  await frameWhere('onLocalVideoFrame', (o) => o.width === 32 && o.height === 16);
  eng.video.stopVideoCapture();
  await eng.events.next(state(0, 0));
  await quiet('onLocalVideoFrame');
});

test('a getter or conversion that destroys the engine leaves the method refused, and nothing called', () => {
  const r = runNode(`
    const { driver, createEngine } = h;
    const e = createEngine();
    const kill = () => { e.video.destroyRTCVideo(); return 1; };
    const region = { x: 0, y: 0, width: 0, height: 0 };
    const box = { x: 0.5, y: 0.5, width: 0.25, height: 0.25 };
    const cases = [
      ['startScreenVideoCapture', 'startScreenVideoCapture', () => [{ type: 1, get source_id() { return kill(); },
        source_name: 'x' }, { region_rect: region, capture_mouse_cursor: 0, filter_config: [], highlight_config: {} }]],
      ['startScreenVideoCapture', 'startScreenVideoCapture', () => [{ type: 1, source_id: 1, source_name: 'x' },
        { region_rect: region, capture_mouse_cursor: 0, filter_config: [{ valueOf: kill }], highlight_config: {} }]],
      ['startScreenVideoCapture', 'startScreenVideoCapture', () => [{ type: 1, source_id: 1, source_name: 'x' },
        { region_rect: region, capture_mouse_cursor: 0, filter_config: [], get highlight_config() { kill(); return {}; } }]],
      ['setVideoWatermark', 'setVideoWatermark', () => [0, '/wm.png', { visibleInPreview: true,
        get positionInLandscapeMode() { kill(); return box; }, positionInPortraitMode: box }]],
      ['setBackgroundSticker', 'setBackgroundSticker', () => ['/m', { source_type: 1,
        get source_path() { kill(); return '/bg.png'; }, source_color: 0 }]],
      ['setEffectNodes', 'setEffectNodes', () => [['a', { toString() { kill(); return 'b'; } }]]],
      ['updateScreenCaptureFilterConfig', 'updateScreenCaptureFilterConfig', () => [[{ valueOf: kill }]]],
      ['setVideoEncoderConfig', 'setVideoEncoderConfig', () => [[{ get width() { return kill(); } }]]],
      ['setVideoCaptureConfig', 'setVideoCaptureConfig', () => [{ get capturePreference() { return kill(); } }]],
    ];
    for (const [method, op, args] of cases) {
      if (e.video.createRTCVideo('app', e.dir, e.events.callback, '{}') !== 0) throw new Error('create');
      driver.clearJournal();
      // Keys missing after the getter throw once the method returns.
      let answer = -1;
      try {
        answer = e.video[method](...args());
      } catch (err) {
        if (!/expected/.test(err.message)) throw err;
      }
      if (answer !== -1) throw new Error(method + ' answered ' + answer);
      if (driver.engineAlive()) throw new Error(method + ': the engine lives');
      if (driver.calls(op).length) throw new Error(method + ' called the SDK after the destroy');
    }
    // The engine can be made again and works.
    e.video.createRTCVideo('app', e.dir, e.events.callback, '{}');
    if (e.video.getScreenCaptureSourceList().length !== 5) throw new Error('no sources');
    e.video.destroyRTCVideo();
  `);
  assert.equal(r.status, 0, r.stderr + r.stdout);
});
