'use strict';
// The remote side of a call as the stand-in plays it: remote users publish,
// a subscription brings its events, frames and statistics, and every way out
// stops what it started.
const { test, after } = require('node:test');
const assert = require('node:assert/strict');
const { sdk, driver, createEngine, EventQueue, until } = require('./helpers');

after(() => setTimeout(() => process.exit(0), 100));

const host = createEngine({
  remote_users: [
    { uid: 'ann', video: { width: 320, height: 180, fps: 40 }, audio: { sample_rate: 16000, channels: 1 } },
    'bob',
    { uid: 'cas', audio: false, video: { width: 160, height: 120, fps: 10 }, screen: { width: 800, height: 600, fps: 10 } },
  ],
  room_stats_interval_ms: 40,
});
const E = host.events;
const NBSP_INDEX = 'video_index\u00a0';
const join = (publish = false) => ({
  room_profile_type: 0,
  is_auto_subscribe_audio: false,
  is_auto_subscribe_video: false,
  is_auto_publish: publish,
  remote_video_config: { framerate: 0, resolution_width: 0, resolution_height: 0 },
});

const rooms = [];
// A joined room once its three users have published.
async function callRoom(id, { publish = false } = {}) {
  const events = new EventQueue();
  const room = new sdk.pmRTCRoom(id, events.callback);
  rooms.push(room);
  assert.equal(room.joinRoom('t', { uid: 'me', extra_info: '' }, join(publish)), 0);
  await events.next('onRoomStateChanged');
  await events.next((e) => e.Type === 'onUserPublishScreen' && e.Object.uid === 'cas');
  return { room, events };
}

const frames = (type, roomId, uid) =>
  E.events.filter((e) => e.Type === type && e.Object.channel_id === roomId && e.Object.user_id === uid);
const ofKey = (e, roomId, uid, index = 0) => {
  const k = e.Object.key || e.Object;
  return k.room_id === roomId && k.user_id === uid && k.stream_index === index;
};
const stateOf = (type, roomId, uid, index = 0) =>
  E.events.filter((e) => e.Type === type && ofKey(e, roomId, uid, index)).map((e) => [e.Object.state, e.Object.reason]);
const audioFrames = () => E.events.filter((e) => e.Type === 'onRemoteUserAudioFrame');
const samples = (e) => {
  const b = e.Object.audio_frame.buffer;
  return Array.from({ length: b.length / 2 }, (_, i) => b.readInt16LE(i * 2));
};
const peak = (e) => Math.max(...samples(e).map(Math.abs));

async function waitFor(what, done, ms = 15000) {
  assert.ok(await until(done, ms), `timed out waiting for ${what}`);
}

test('a subscription: onStreamSubscribed, first-frame and state events, then the user\'s frames and tone', async () => {
  const { room, events } = await callRoom('r-sub');
  E.events.length = 0;
  const t0 = Date.now();
  assert.equal(room.subscribeStream('ann', 3), 0);
  assert.equal(room.subscribeStream('bob', 2), 0);
  const ann = await events.next((e) => e.Type === 'onStreamSubscribed' && e.Object.user_id === 'ann');
  assert.deepEqual(ann.Object, {
    state_code: 0,
    user_id: 'ann',
    info: {
      is_screen: false, sub_video: true, sub_audio: true, [NBSP_INDEX]: 0, priority: 0, svc_layer: 0,
      framerate: 40, sub_width: 320, sub_height: 180, sub_video_index: 0,
    },
  });
  const bob = await events.next((e) => e.Type === 'onStreamSubscribed' && e.Object.user_id === 'bob');
  assert.deepEqual([bob.Object.info.sub_audio, bob.Object.info.framerate, bob.Object.info.sub_width], [false, 15, 640]);

  await waitFor('12 frames of ann', () => frames('onRemoteVideoFrame', 'r-sub', 'ann').length >= 12);
  await waitFor('20 audio frames', () => audioFrames().length >= 20);
  const elapsed = Date.now() - t0;
  const order = E.events.map((e) => e.Type);
  const at = (pred) => E.events.findIndex(pred);
  const firstFrame = at((e) => e.Type === 'onRemoteVideoFrame' && e.Object.user_id === 'ann');
  const firstAudio = at((e) => e.Type === 'onRemoteUserAudioFrame');
  for (const type of ['onFirstRemoteVideoFrameDecoded', 'onRemoteVideoStateChanged']) {
    const i = at((e) => e.Type === type && ofKey(e, 'r-sub', 'ann'));
    assert.ok(i >= 0 && i < firstFrame, `${type} before the first frame: ${order.slice(0, firstFrame + 1)}`);
  }
  for (const type of ['onFirstRemoteAudioFrame', 'onRemoteAudioStateChanged']) {
    const i = at((e) => e.Type === type && ofKey(e, 'r-sub', 'ann'));
    assert.ok(i >= 0 && i < firstAudio, `${type} before the first audio frame`);
  }
  assert.deepEqual(stateOf('onRemoteVideoStateChanged', 'r-sub', 'ann'), [[1, 0], [2, 0]]);
  assert.deepEqual(stateOf('onRemoteAudioStateChanged', 'r-sub', 'ann'), [[1, 0], [2, 0]]);
  assert.deepEqual(stateOf('onRemoteAudioStateChanged', 'r-sub', 'bob'), [], 'bob\'s audio was not asked for');
  const decoded = E.events.find((e) => e.Type === 'onFirstRemoteVideoFrameDecoded' && ofKey(e, 'r-sub', 'ann'));
  assert.equal(JSON.stringify(decoded.Object).includes('320'), true, JSON.stringify(decoded.Object));
  assert.ok(E.events.some((e) => e.Type === 'onVideoFramePlayStateChanged' && e.Object.user.user_id === 'ann'));
  assert.ok(E.events.some((e) => e.Type === 'onAudioFramePlayStateChanged' && e.Object.user.user_id === 'ann'));

  // Frames: the user's size, a colour of their own, a pattern that moves, never above their rate.
  const annFrames = frames('onRemoteVideoFrame', 'r-sub', 'ann');
  const bobFrames = frames('onRemoteVideoFrame', 'r-sub', 'bob');
  for (const [list, w, h] of [[annFrames, 320, 180], [bobFrames, 640, 360]]) {
    for (const f of list) assert.deepEqual([f.Object.width, f.Object.height, f.Object.plane_y.length], [w, h, w * h]);
  }
  const colour = (f) => [f.Object.plane_u[0], f.Object.plane_v[0]];
  assert.ok(annFrames.every((f) => colour(f).join() === colour(annFrames[0]).join()));
  assert.ok(bobFrames.length > 0 && colour(bobFrames[0]).join() !== colour(annFrames[0]).join(), 'colours per user');
  // The pattern moves every interval (it repeats after 32: a stall may skip just that many once).
  const same = annFrames.filter((f, i) => i > 0 && f.Object.plane_y.equals(annFrames[i - 1].Object.plane_y));
  assert.ok(same.length <= 1, `${same.length} frames equal to the one before`);
  assert.ok(annFrames.length <= (elapsed * 40) / 1000 + 2, `${annFrames.length} frames in ${elapsed} ms at 40`);
  assert.ok(bobFrames.length <= (elapsed * 15) / 1000 + 2, `${bobFrames.length} frames in ${elapsed} ms at 15`);

  // Audio: ann's rate and channels, 10 ms apart in render time, a 300 Hz tone.
  const audio = audioFrames();
  for (const f of audio) {
    assert.deepEqual([f.Object.audio_frame.sample_rate, f.Object.audio_frame.channels, f.Object.audio_frame.buffer.length], [16000, 1, 320]);
  }
  for (let i = 1; i < audio.length; ++i) {
    const step = audio[i].Object.audio_frame.render_time_ms - audio[i - 1].Object.audio_frame.render_time_ms;
    assert.ok(step > 0 && step % 10 === 0, `render times step by 10 ms intervals: ${step}`);
  }
  const all = audio.slice(0, 20).flatMap(samples);
  let crossings = 0;
  for (let i = 1; i < all.length; ++i) if ((all[i - 1] < 0) !== (all[i] < 0)) crossings += 1;
  const hz = (crossings / 2) / (all.length / 16000);
  assert.ok(Math.abs(hz - 300) < 30, `tone of ${hz} Hz`);
  assert.equal(room.leaveRoom(), 0);
  await events.next('onLeaveRoom');
});

test('a stalled room skips the ticks it missed instead of catching up', async () => {
  const { room } = await callRoom('r-stall');
  E.events.length = 0;
  assert.equal(room.subscribeStream('ann', 1), 0);
  await waitFor('audio of ann', () => audioFrames().length >= 3);
  assert.equal(driver.remoteUser('r-stall', 'stall', { ms: 300 }), 1);
  // Caught-up ticks would fill the stall with render times 10 ms apart.
  const times = () => audioFrames().map((e) => e.Object.audio_frame.render_time_ms);
  const gapAt = () => times().findIndex((t, i, all) => i > 0 && t - all[i - 1] >= 250);
  await waitFor('a gap of the stall in the render times', () => gapAt() > 0 && times().length >= gapAt() + 5);
  const t = times();
  for (let i = 1; i < t.length; ++i) assert.ok(t[i] - t[i - 1] >= 10 && (t[i] - t[i - 1]) % 10 === 0, `steps ${t[i] - t[i - 1]}`);
  assert.equal(room.leaveRoom(), 0);
});

test('remote audio follows setRemoteAudioPlaybackVolume', async () => {
  const { room } = await callRoom('r-vol');
  E.events.length = 0;
  assert.equal(room.subscribeStream('ann', 1), 0);
  await waitFor('audio of ann', () => audioFrames().length > 0);
  const full = peak(audioFrames()[0]);
  assert.ok(full > 1000, `a tone at full volume: ${full}`);
  for (const [volume, expected] of [[50, full / 2], [0, 0], [200, full * 2], [100, full]]) {
    const since = Date.now();
    assert.equal(host.video.setRemoteAudioPlaybackVolume('r-vol', 'ann', volume), 0);
    const later = () => audioFrames().filter((e) => e.Object.audio_frame.render_time_ms > since + 30);
    await waitFor(`frames after volume ${volume}`, () => later().length >= 5);
    for (const f of later()) assert.ok(Math.abs(peak(f) - expected) <= 2, `volume ${volume}: peak ${peak(f)} not ${expected}`);
  }
  assert.equal(room.leaveRoom(), 0);
});

test('statistics: one onRemoteStreamStats per subscribed stream, onLocalStreamStats per published one', async () => {
  const { room, events } = await callRoom('r-stats');
  assert.equal(room.subscribeStream('ann', 3), 0);
  assert.equal(room.subscribeScreen('cas', 2), 0);
  const remote = (uid, screen) => events.next((e) => e.Type === 'onRemoteStreamStats' && e.Object.uid === uid && e.Object.is_screen === screen);
  const ann = (await remote('ann', false)).Object;
  assert.deepEqual([ann.video_stats.width, ann.video_stats.height, ann.video_stats.decoder_output_frame_rate], [320, 180, 40]);
  assert.deepEqual([ann.audio_stats.received_sample_rate, ann.audio_stats.num_channels, ann.audio_stats.stats_interval], [16000, 1, 40]);
  const cas = (await remote('cas', true)).Object;
  assert.deepEqual([cas.video_stats.width, cas.video_stats.height, cas.video_stats.is_screen, cas.audio_stats.received_kbitrate], [800, 600, true, 0]);
  assert.equal(events.take('onLocalStreamStats').length, 0, 'nothing published yet');

  assert.equal(room.publishStream(3), 0);
  assert.equal(room.publishScreen(2), 0);
  const local = (screen) => events.next((e) => e.Type === 'onLocalStreamStats' && e.Object.is_screen === screen);
  const main = (await local(false)).Object;
  assert.deepEqual([main.audio_stats.sent_sample_rate > 0, main.video_stats.encoded_frame_width > 0], [true, true]);
  await local(true);

  // Unpublished and unsubscribed: the next reports leave them out.
  assert.equal(room.unpublishStream(3), 0);
  assert.equal(room.unpublishScreen(2), 0);
  assert.equal(room.unsubscribeStream('ann', 3), 0);
  assert.equal(room.unsubscribeScreen('cas', 2), 0);
  await events.next((e) => e.Type === 'onStreamSubscribed' && e.Object.user_id === 'cas' && !e.Object.info.sub_video);
  events.events.length = 0;
  await events.count('onRoomStats', 2);
  assert.deepEqual(events.events.filter((e) => /StreamStats/.test(e.Type)), []);
  assert.equal(room.leaveRoom(), 0);
  await events.next('onLeaveRoom');
});

test('screens: onUserPublishScreen, subscribeScreen, onRemoteScreenFrame at the screen\'s size', async () => {
  const { room, events } = await callRoom('r-screen');
  E.events.length = 0;
  assert.equal(room.subscribeScreen('cas', 3), 0);
  const sub = await events.next('onStreamSubscribed');
  assert.deepEqual([sub.Object.state_code, sub.Object.info.is_screen, sub.Object.info.sub_video, sub.Object.info.sub_audio], [0, true, true, false]);
  assert.deepEqual([sub.Object.info.sub_width, sub.Object.info.sub_height, sub.Object.info.framerate], [800, 600, 10]);
  await waitFor('screen frames', () => frames('onRemoteScreenFrame', 'r-screen', 'cas').length >= 2);
  const f = frames('onRemoteScreenFrame', 'r-screen', 'cas')[0].Object;
  assert.deepEqual([f.width, f.height], [800, 600]);
  assert.deepEqual(stateOf('onRemoteVideoStateChanged', 'r-screen', 'cas', 1), [[1, 0], [2, 0]]);
  assert.ok(E.events.some((e) => e.Type === 'onScreenVideoFramePlayStateChanged' && e.Object.user.user_id === 'cas'));
  assert.deepEqual(frames('onRemoteVideoFrame', 'r-screen', 'cas'), [], 'the camera was not asked for');
  assert.equal(room.leaveRoom(), 0);
});

test('setRemoteVideoConfig lowers the size and rate of what arrives, never raises them', async () => {
  const { room, events } = await callRoom('r-config');
  E.events.length = 0;
  assert.equal(room.setRemoteVideoConfig('ann', { framerate: 10, resolution_width: 160, resolution_height: 90 }), 0);
  assert.equal(room.setRemoteVideoConfig('cas', { framerate: 30, resolution_width: 1920, resolution_height: 1080 }), 0);
  assert.equal(room.subscribeStream('ann', 2), 0);
  assert.equal(room.subscribeStream('cas', 2), 0);
  const info = async (uid) => (await events.next((e) => e.Type === 'onStreamSubscribed' && e.Object.user_id === uid)).Object.info;
  const ann = await info('ann');
  assert.deepEqual([ann.sub_width, ann.sub_height, ann.framerate], [160, 90, 10]);
  const cas = await info('cas');
  assert.deepEqual([cas.sub_width, cas.sub_height, cas.framerate], [160, 120, 10]);
  await waitFor('frames of ann', () => frames('onRemoteVideoFrame', 'r-config', 'ann').length >= 1);
  assert.equal(frames('onRemoteVideoFrame', 'r-config', 'ann')[0].Object.width, 160);
  assert.equal(room.leaveRoom(), 0);
});

// Each way out of a subscription of ann's audio and video in its own room:
// what it answers, the reason of the stopped states, what else it reports. A
// subscription of bob's video in a room of its own shows that frames still
// flow when none of ann's come any more.
const WAYS_OUT = [
  ['unsubscribeStream', ({ room }) => room.unsubscribeStream('ann', 3), 0, 3,
    async ({ events }) => {
      const e = await events.next((x) => x.Type === 'onStreamSubscribed' && !x.Object.info.sub_video);
      assert.deepEqual([e.Object.state_code, e.Object.user_id, e.Object.info.sub_audio], [0, 'ann', false]);
    }],
  ['the user unpublishes', () => driver.remoteUser('r-out', 'unpublish', { uid: 'ann', type: 3 }), 1, 5,
    async ({ events }) => {
      const e = await events.next('onUserUnpublishStream');
      assert.deepEqual(e.Object, { uid: 'ann', type: 3, reason: 0 });
    }],
  ['the user leaves', () => driver.remoteUser('r-out', 'leave', { uid: 'ann', reason: 1 }), 1, 7,
    async ({ events }) => {
      assert.deepEqual((await events.next('onUserLeave')).Object, { uid: 'ann', reason: 1 });
    }],
  ['leaveRoom', ({ room }) => room.leaveRoom(), 0, 3,
    async ({ events }) => {
      const state = await events.next('onRoomStateChanged');
      assert.equal(JSON.parse(state.Object.extra_info).leave, true);
      await events.next('onLeaveRoom');
    }],
  ['destroy', ({ room }) => room.destroy(), 0, 3, async () => {}],
];

test('every way out stops the frames and reports the streams stopped', async () => {
  const marker = await callRoom('r-marker');
  assert.equal(marker.room.subscribeStream('bob', 2), 0);
  for (const [what, leave, answer, reason, reported] of WAYS_OUT) {
    const call = await callRoom('r-out');
    if (what !== 'destroy') rooms.pop();
    E.events.length = 0;
    assert.equal(call.room.subscribeStream('ann', 3), 0);
    await waitFor(`${what}: ann's frames`, () => frames('onRemoteVideoFrame', 'r-out', 'ann').length >= 2 && audioFrames().length >= 2);
    assert.equal(leave(call), answer, what);
    const stopped = (type) => E.events.findIndex((e) => e.Type === type && ofKey(e, 'r-out', 'ann') && e.Object.state === 0);
    await waitFor(`${what}: both streams stopped`, () => stopped('onRemoteVideoStateChanged') >= 0 && stopped('onRemoteAudioStateChanged') >= 0);
    await reported(call);
    for (const type of ['onRemoteVideoStateChanged', 'onRemoteAudioStateChanged']) {
      assert.equal(E.events[stopped(type)].Object.reason, reason, `${what}: ${type} reason`);
    }
    const last = Math.max(stopped('onRemoteVideoStateChanged'), stopped('onRemoteAudioStateChanged'));
    const markerFrames = () => E.events.slice(last).filter((e) => e.Type === 'onRemoteVideoFrame' && e.Object.channel_id === 'r-marker');
    await waitFor(`${what}: marker frames`, () => markerFrames().length >= 4);
    const after = E.events.slice(last + 1);
    assert.deepEqual(after.filter((e) => e.Object.channel_id === 'r-out' || e.Type === 'onRemoteUserAudioFrame').map((e) => e.Type), [], `${what}: nothing of ann after the stop`);
    if (what !== 'destroy') {
      if (what !== 'leaveRoom') call.room.leaveRoom();
      assert.equal(call.room.destroy(), 0);
    }
  }
  assert.equal(marker.room.leaveRoom(), 0);
});

test('a user the driver brings in publishes and can be subscribed like the others', async () => {
  const { room, events } = await callRoom('r-driver');
  E.events.length = 0;
  assert.equal(driver.remoteUser('r-driver', 'join', { uid: 'dee', audio: false, video: { width: 96, height: 64, fps: 20 } }), 1);
  await events.next((e) => e.Type === 'onUserJoined' && e.Object.user_info.uid === 'dee');
  assert.deepEqual((await events.next((e) => e.Type === 'onUserPublishStream' && e.Object.uid === 'dee')).Object, { uid: 'dee', type: 2 });
  assert.equal(room.subscribeStream('dee', 3), 0);
  const sub = await events.next('onStreamSubscribed');
  assert.deepEqual([sub.Object.state_code, sub.Object.info.sub_audio, sub.Object.info.sub_video, sub.Object.info.sub_width], [0, false, true, 96]);
  await waitFor('frames of dee', () => frames('onRemoteVideoFrame', 'r-driver', 'dee').length >= 1);
  // Publishing what is published already changes nothing and reports nothing.
  assert.equal(driver.remoteUser('r-driver', 'publish', { uid: 'dee', type: 2 }), 1);
  assert.equal(driver.remoteUser('r-driver', 'publish', { uid: 'dee', type: 1 }), 1);
  assert.deepEqual((await events.next((e) => e.Type === 'onUserPublishStream' && e.Object.uid === 'dee')).Object, { uid: 'dee', type: 1 });
  assert.equal(driver.remoteUser('nowhere', 'join', { uid: 'x' }), 0);
  assert.equal(driver.remoteUser('r-driver', 'dance', {}), -1);
  assert.equal(room.leaveRoom(), 0);
  await events.next('onLeaveRoom');
});

test('subscriptions that cannot be made report their failure', async () => {
  const events = new EventQueue();
  const idle = new sdk.pmRTCRoom('r-idle', events.callback);
  rooms.push(idle);
  assert.equal(idle.subscribeStream('ann', 3), 0);
  const notIn = await events.next('onStreamSubscribed');
  assert.deepEqual([notIn.Object.state_code, notIn.Object.user_id, notIn.Object.info.sub_video], [1, 'ann', false]);

  const { room, events: ev } = await callRoom('r-fail');
  E.events.length = 0;
  const CASES = [
    ['a user who is not there', () => room.subscribeStream('nobody', 3), 'nobody', false],
    ['audio of a user who publishes none', () => room.subscribeStream('cas', 1), 'cas', false],
    ['the screen of a user who shares none', () => room.subscribeScreen('ann', 3), 'ann', true],
    ['unsubscribing what is not subscribed', () => room.unsubscribeStream('bob', 3), 'bob', false],
  ];
  for (const [what, call, uid, screen] of CASES) {
    assert.equal(call(), 0, what);
    const e = await ev.next('onStreamSubscribed');
    assert.deepEqual([e.Object.state_code, e.Object.user_id, e.Object.info.is_screen, e.Object.info.sub_audio, e.Object.info.sub_video], [2, uid, screen, false, false], what);
  }
  driver.remoteUser('r-fail', 'leave', { uid: 'bob' });
  await ev.next('onUserLeave');
  assert.equal(room.subscribeStream('bob', 3), 0);
  assert.equal((await ev.next('onStreamSubscribed')).Object.state_code, 2, 'a user who left');
  assert.deepEqual(E.events.filter((e) => /^onRemote(Video|Audio)State|Frame$/.test(e.Type)).map((e) => e.Type), []);
  assert.equal(room.leaveRoom(), 0);
});

test('a room of a destroyed engine stays inert: its subscriptions ended with the engine', async () => {
  const { room } = await callRoom('r-last');
  assert.equal(room.subscribeStream('ann', 3), 0);
  await waitFor('frames of ann', () => frames('onRemoteVideoFrame', 'r-last', 'ann').length >= 1);
  assert.equal(host.video.destroyRTCVideo(), 0);
  assert.equal(driver.remoteUser('r-last', 'join', { uid: 'eve' }), 0);
  for (const r of rooms) r.destroy();
  assert.equal(room.destroy(), -1, 'destroyed with the others');
});
