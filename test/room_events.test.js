'use strict';
// Room events: the thirteen state, user and stream events, their log lines,
// delivery per room, after destroy and after collection, and the stand-in's
// simulated room.
const { test, after } = require('node:test');
const assert = require('node:assert/strict');
const { sdk, driver, EventQueue, settle, logMessages, runNode, createEngine } = require('./helpers');

after(() => setTimeout(() => process.exit(0), 100));

const fireRoom = (roomId, op, args, options = {}) => driver.raw.fireRoom(roomId, op, args, options);
const host = createEngine({ remote_users: ['alice', 'bob'] });
const rooms = {};
for (const id of ['room-a', 'room-b']) {
  const events = new EventQueue();
  rooms[id] = { events, room: new sdk.pmRTCRoom(id, events.callback) };
}
const { events } = rooms['room-a'];

const NBSP_KEY = 'video_index\u00a0';
const subscribeInfo = {
  is_screen: true,
  sub_video: false,
  sub_audio: true,
  video_index: -3,
  priority: 2,
  svc_layer: 1,
  framerate: 30,
  sub_width: 1280,
  sub_height: 720,
  sub_video_index: 9,
};

// [op, args, Object]: keys in order, as JSON shows them.
const cases = [
  ['onRoomStateChanged', ['r', 'u', -5, '{"x":1}'],
    { room_id: 'r', uid: 'u', state: -5, extra_info: '{"x":1}' }],
  ['onRoomStateChanged', [null, null, 0, null], { room_id: '', uid: '', state: 0, extra_info: '' }],
  ['onStreamStateChanged', ['r', 'u', 2 ** 31, null],
    { room_id: 'r', uid: 'u', state: -(2 ** 31), extra_info: '' }],
  ['onUserJoined', [{ uid: 'alice', extra_info: 'e' }, -7],
    { user_info: { uid: 'alice', extra_info: 'e' }, elapsed: -7 }],
  ['onUserJoined', [{ uid: null, extra_info: null }, 0],
    { user_info: { uid: '', extra_info: '' }, elapsed: 0 }],
  ['onUserLeave', ['bob', 1], { uid: 'bob', reason: 1 }],
  ['onTokenWillExpire', [], {}],
  ['onAVSyncStateChange', [-1], { state: -1 }],
  ['onUserPublishStream', ['u', -2], { uid: 'u', type: -2 }],
  ['onUserUnpublishStream', ['u', 3, 5], { uid: 'u', type: 3, reason: 5 }],
  ['onUserPublishScreen', [null, 2], { uid: '', type: 2 }],
  ['onUserUnpublishScreen', ['u', 1, -4], { uid: 'u', type: 1, reason: -4 }],
  ['onStreamSubscribed', [-1, 'u', subscribeInfo], {
    state_code: -1,
    user_id: 'u',
    info: {
      is_screen: true, sub_video: false, sub_audio: true, [NBSP_KEY]: -3, priority: 2,
      svc_layer: 1, framerate: 30, sub_width: 1280, sub_height: 720, sub_video_index: 9,
    },
  }],
  ['onVideoStreamBanned', ['u', true], { uid: 'u', banned: true }],
  ['onAudioStreamBanned', [null, false], { uid: '', banned: false }],
];

test('the thirteen events: Type and Object with keys in order', async () => {
  for (const [op, args, object] of cases) {
    assert.equal(fireRoom('room-a', op, args), 1, op);
    const event = await events.next(op);
    assert.equal(JSON.stringify(event), JSON.stringify({ Type: op, Object: object }), op);
  }
  const subscribed = cases.find((c) => c[0] === 'onStreamSubscribed');
  fireRoom('room-a', ...subscribed.slice(0, 2));
  const { info } = (await events.next('onStreamSubscribed')).Object;
  assert.equal(Buffer.byteLength(Object.keys(info)[3]), 13);
  assert.equal(info.video_index, undefined);
  assert.equal(events.events.length, 0);
  assert.equal(rooms['room-b'].events.events.length, 0, 'room-b got none of them');
});

test('log lines: entry and status on SDK threads, opening and closing on the main one', async () => {
  const before = host.log().length;
  fireRoom('room-a', 'onRoomStateChanged', ['r', 'u', 0, '']);
  fireRoom('room-a', 'onUserJoined', [{ uid: 'carol', extra_info: '' }, 1]);
  fireRoom('room-a', 'onUserJoined', [{ uid: null, extra_info: null }, 1]);
  fireRoom('room-a', 'onUserLeave', ['carol', 0]);
  fireRoom('room-a', 'onStreamStateChanged', ['r', 'u', 0, '']);
  await events.count('onStreamStateChanged', 1);
  events.events.length = 0;
  const named = /RoomState|UserJoined|UserLeave|StreamState/i;
  const lines = host.log().slice(before).filter((l) => named.test(l));
  // Each fire returns once its call queued the event; deliveries run later.
  const sdkSide = (name) => [
    new RegExp(`^\\+${name}\\(\\d+\\)$`),
    new RegExp(`^-${name}\\(\\d+\\), status: 0$`),
  ];
  const expected = [
    ...['onRoomStateChanged', 'onUserJoined', 'onUserJoined', 'onUserLeave', 'onStreamStateChanged']
      .flatMap(sdkSide),
    'onRoomStateChanged, +callback', 'onRoomStateChanged, -callback',
    'OnUserJoined, +callback', 'OnUserJoined, -callback, userId: carol',
    'OnUserJoined, +callback', 'OnUserJoined, -callback, userId: ',
    'OnUserLeave, +callback', 'OnUserLeave, -callback',
    'onStreamStateChanged, +callback', 'onStreamStateChanged, -callback',
  ];
  assert.equal(lines.length, expected.length, lines.join('\n'));
  expected.forEach((p, i) =>
    assert.ok(p instanceof RegExp ? p.test(lines[i]) : p === lines[i], `${lines[i]} / ${p}`),
  );
});

test('operations the SDK leaves at their default deliver and log nothing', async () => {
  const defaults = [
    ['onRoomWarning', [1]],
    ['onRoomError', [2]],
    ['onMuteAllRemoteAudio', ['u', 1]],
    ['onMuteAllRemoteVideo', ['u', 1]],
    ['onStreamRemove', [{ user_id: 'u' }, 0]],
    ['onStreamAdd', [{ user_id: 'u' }]],
    ['onStreamPublishSuccess', ['u', true]],
    ['onRoomModeChanged', [1]],
    ['onSubscribe', ['u', false]],
    ['onUnSubscribe', ['u', false]],
    ['onMaximumScreenShareFpsUpdated', [30]],
    ['onMaximumScreenSharePixelsUpdated', [1000]],
    ['onNeedAvatar', ['u']],
  ];
  const before = host.log().length;
  for (const [op, args] of defaults) assert.equal(fireRoom('room-a', op, args), 1, op);
  await settle(events, { room: 'room-a' });
  assert.deepEqual(events.events, []);
  const named = host.log().slice(before).filter((l) => defaults.some(([op]) => l.includes(op)));
  assert.deepEqual(named, []);
});

test('an event queued just before destroy arrives after it, whole', async () => {
  const queue = new EventQueue();
  const room = new sdk.pmRTCRoom('room-c', queue.callback);
  fireRoom('room-c', 'onUserUnpublishStream', ['dave', 3, 2]);
  assert.equal(room.destroy(), 0);
  assert.equal(queue.events.length, 0, 'nothing is delivered during the call');
  const event = await queue.next('onUserUnpublishStream');
  assert.deepEqual(event.Object, { uid: 'dave', type: 3, reason: 2 });
  assert.equal(fireRoom('room-c', 'onTokenWillExpire', []), 0, 'a destroyed room is gone');
});

test('the stand-in room: state on join, remote users join and publish, leave ends them', async () => {
  const { events: b, room } = rooms['room-b'];
  assert.equal(room.joinRoom('t', { uid: 'me', extra_info: '' }, {
    room_profile_type: 0, is_auto_subscribe_audio: true, is_auto_subscribe_video: true,
    is_auto_publish: true,
    remote_video_config: { framerate: 15, resolution_width: 640, resolution_height: 360 },
  }), 0);
  const state = (await b.next('onRoomStateChanged')).Object;
  assert.deepEqual([state.room_id, state.uid, state.state], ['room-b', 'me', 0]);
  assert.equal(typeof JSON.parse(state.extra_info), 'object');
  for (const uid of ['alice', 'bob']) {
    assert.equal((await b.next('onUserJoined')).Object.user_info.uid, uid);
    assert.equal((await b.next('onUserPublishStream')).Object.uid, uid);
  }
  assert.equal(room.leaveRoom(), 0);
  for (const uid of ['alice', 'bob']) {
    assert.equal((await b.next('onUserUnpublishStream')).Object.uid, uid);
    assert.equal((await b.next('onUserLeave')).Object.uid, uid);
  }
  assert.equal(events.events.length, 0, 'room-a saw none of room-b');
});

test('a room collected without destroy keeps delivering its events', () => {
  const run = runNode(`
    const got = [];
    h.createEngine();
    (() => { new h.sdk.pmRTCRoom('gc-room', (e) => got.push(e.Type)); })();
    await collect();
    console.log('fired ' + h.driver.raw.fireRoom('gc-room', 'onTokenWillExpire', []));
    await h.until(() => got.length > 0);
    console.log('got ' + got.join(','));
  `);
  assert.equal(run.status, 0, `${run.stdout}\n${run.stderr}`);
  assert.deepEqual(run.stdout.trim().split('\n'), [
    'TavroRTCRoom destructure',
    'fired 1',
    'got onTokenWillExpire',
  ]);
});
