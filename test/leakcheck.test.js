'use strict';
// Every main path once, leaving nothing behind: engines, rooms, sinks, frames
// and events, each destroyed when done (a room collected without destroy keeps
// its SDK room by design, so every room here is destroyed). CI runs the files
// listed in .ci/leak-tests under LeakSanitizer; this one is the first of them.
const { test, after } = require('node:test');
const assert = require('node:assert/strict');
const v8 = require('v8');
const vm = require('vm');
const { sdk, driver, createEngine, EventQueue, until, tempDir, runNode } = require('./helpers');

after(() => setTimeout(() => process.exit(0), 100));

v8.setFlagsFromString('--expose-gc');
const gc = vm.runInNewContext('gc');
// Forced collections until finalizers ran.
const collect = async () => {
  for (let i = 0; i < 4; i++) {
    gc();
    await new Promise((r) => setImmediate(r));
  }
};

const join = {
  user: { uid: 'me', extra_info: 'x'.repeat(40) },
  config: {
    room_profile_type: 0, is_auto_subscribe_audio: true, is_auto_subscribe_video: true,
    is_auto_publish: true,
    remote_video_config: { framerate: 15, resolution_width: 640, resolution_height: 360 },
  },
};
const counts = () => driver.raw.frameCounts();

test('engine: create, re-create on the same object, destroy, collect', async () => {
  (() => {
    const bare = new sdk.pmRTCVideo(); // never created: collected below
    assert.equal(bare.destroyRTCVideo(), -1);
  })();
  const first = new EventQueue();
  const video = new sdk.pmRTCVideo();
  assert.equal(video.createRTCVideo('app', tempDir(), first.callback, '{"sys_stats_interval_ms":5}'), 0);
  await first.next('onSysStats');
  // A second create replaces the channel; the first callback is let go.
  const second = new EventQueue();
  assert.equal(video.createRTCVideo('app', tempDir(), second.callback, '{}'), 0);
  driver.fire('onWarning', [3]);
  await second.next('onWarning');
  assert.equal(video.destroyRTCVideo(), 0);
  assert.throws(() => video.createRTCVideo('app', tempDir(), 42, '{}'));
  assert.equal(video.destroyRTCVideo(), 0);
  await collect();
});

test('events: every engine and room operation, records, arrays, during destroy', async () => {
  const eng = createEngine({ remote_users: ['zed'] });
  const roomEvents = new EventQueue();
  const room = new sdk.pmRTCRoom('leaks', roomEvents.callback);
  for (const op of driver.raw.operations()) driver.fire(op, []);
  for (const op of driver.raw.roomOperations()) driver.raw.fireRoom('leaks', op, [], {});
  const key = { room_id: 'r'.repeat(30), user_id: 'u'.repeat(30), stream_index: 0 };
  driver.fire('onSEIMessageReceived', [key, 'sei bytes', 9]);
  driver.fire('onRemoteAudioPropertiesReport', [[{ stream_key: key }, { stream_key: key }], 2, 100]);
  driver.fire('onLocalAudioPropertiesReport', [[{}, {}, {}], 3]);
  driver.fire('onUserBinaryMessageReceivedOutsideRoom', ['bob', 5, 'bytes']);
  driver.raw.fireRoom('leaks', 'onRangeAudioInfo', [[{ user_id: 'a', factor: 1 }], 1], {});
  driver.raw.fireRoom('leaks', 'onNetworkQuality', [{ uid: 'me' }, [{ uid: 'zed' }, { uid: 'yan' }], 2], {});
  driver.raw.fireRoom('leaks', 'onForwardStreamStateChanged', [[{ room_id: 'a' }, { room_id: 'b' }], 2], {});
  driver.raw.fireRoom('leaks', 'onRoomBinaryMessageReceived', ['bob', 5, 'bytes'], {});
  driver.raw.fireRoom('leaks', 'onTokenWillExpire', [], { threads: 4, repeat: 50 });
  await roomEvents.count('onTokenWillExpire', 201);
  driver.fireDuringDestroy('onWarning', [9]);
  driver.fireDuringDestroy('onLocalVideoFrame', [{ width: 66, height: 4 }]);
  assert.equal(room.destroy(), 0);
  assert.equal(eng.video.destroyRTCVideo(), 0);
  await eng.events.next((e) => e.Type === 'onWarning' && e.Object.code === 9);
  await eng.events.next('onLocalVideoFrame');
});

test('rooms: join, messages, forwarding, positional audio, leave, destroy', async () => {
  const eng = createEngine({ remote_users: ['zed', 'yan'], room_stats_interval_ms: 5,
    network_quality_interval_ms: 5 });
  const events = new EventQueue();
  const room = new sdk.pmRTCRoom('leaks', events.callback);
  const bad = new sdk.pmRTCRoom(5, () => {}); // no SDK room
  assert.equal(bad.destroy(), -1);
  assert.equal(room.joinRoom('token', join.user, join.config), 0);
  await events.next('onUserPublishStream');
  await events.next('onNetworkQuality');
  assert.ok(room.sendRoomMessage('hello') > 0);
  assert.ok(room.sendUserBinaryMessage('zed', 3, Buffer.from('abc'), 0) > 0);
  await events.next('onRoomMessageSendResult');
  await events.next('onUserMessageSendResult');
  const dests = [{ room_id: 'a', token: 't'.repeat(100) }, { room_id: 'b'.repeat(50), token: 't' }];
  assert.equal(room.startForwardStreamToRooms({ forward_stream_dests: dests }), 0);
  assert.equal(room.updateForwardStreamToRooms({ forward_stream_dests: [] }), 0);
  room.stopForwardStreamToRooms();
  assert.equal(room.registerRangeAudioObserver(), 0);
  const axis = (x, y, z) => ({ x, y, z });
  const orientation = { forward: axis(1, 0, 0), right: axis(0, 1, 0), up: axis(0, 0, 1) };
  assert.equal(room.updateSelfOrientation(orientation), 0);
  assert.throws(() => room.joinRoom('t', { get uid() { throw new Error('getter'); } }, join.config));
  assert.equal(room.leaveRoom(), 0);
  await events.next('onLeaveRoom');
  assert.equal(room.destroy(), 0);
  // A room outliving its engine, destroyed afterwards.
  const orphan = new sdk.pmRTCRoom('orphan', () => {});
  assert.equal(orphan.joinRoom('t', join.user, join.config), 0);
  assert.equal(eng.video.destroyRTCVideo(), 0);
  assert.equal(orphan.destroy(), 0);
  await collect();
});

test('frames and sinks: captured, fired, through sinks, unset and left to destroy', async () => {
  assert.ok(await until(() => counts().outstanding === 0), 'earlier frames given back');
  driver.raw.resetFrameCounts();
  const eng = createEngine({
    local_video: { width: 66, height: 8, fps: 200 },
    local_audio: true,
    public_stream_video: { width: 16, height: 2, fps: 500 },
  });
  await eng.events.next('onLocalVideoFrame');
  await eng.events.next('OnRecordAudioFrame');
  assert.equal(eng.video.setPublicStreamVideoSink('ps1'), 0);
  assert.equal(eng.video.setPublicStreamVideoSink('ps2'), 0);
  await eng.events.next('onPublicStreamVideoFrame');
  assert.equal(eng.video.unsetPublicStreamVideoSink('ps1'), 0);
  driver.fire('onRemoteVideoFrame', ['r', 'u', { width: 1366, height: 8, shared: true }], { threads: 4, repeat: 10 });
  driver.fire('onRemoteUserAudioFrame', [{ room_id: 'r', user_id: 'u' }, {}], { threads: 2, repeat: 10 });
  await eng.events.count('onRemoteVideoFrame', 40);
  // ps2 is deleted by the destroy.
  assert.equal(eng.video.destroyRTCVideo(), 0);
  // Frames queued before the destroy are delivered or dropped, then given back.
  await until(() => counts().outstanding === 0);
  const c = counts();
  assert.deepEqual([c.outstanding, c.overReleased, c.copies === c.released], [0, 0, true]);
});

test('a worker whose engine ends mid-delivery gives back what was queued', () => {
  const worker = `
    const h = require(${JSON.stringify(require.resolve('./helpers'))});
    const e = h.createEngine();
    e.video.setPublicStreamVideoSink('ps1');
    const room = new h.sdk.pmRTCRoom('w', () => {});
    h.driver.fire('onWarning', [1], { repeat: 50 });
    h.driver.fire('onLocalVideoFrame', [{ width: 64, height: 4 }], { repeat: 50 });
    h.driver.raw.fireRoom('w', 'onTokenWillExpire', [], { repeat: 50 });
    room.destroy();
    process.exit(0);`;
  const r = runNode(`
    const { Worker } = require('worker_threads');
    h.driver.raw.resetFrameCounts();
    await new Promise((resolve) => new Worker(${JSON.stringify(worker)}, { eval: true }).on('exit', resolve));
    console.log(JSON.stringify(h.driver.raw.frameCounts()));
  `);
  assert.equal(r.status, 0, r.stderr);
  const c = JSON.parse(r.stdout.trim().split('\n').pop());
  assert.deepEqual([c.outstanding, c.overReleased, c.copies === c.released], [0, 0, true]);
});
