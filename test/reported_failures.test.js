'use strict';
// Controls that cannot do what they were asked report it: network detection
// of no link, transcoding tasks that do not run, recordings that do not run,
// public streams whose push ended, messaging before a login.
const { test, after } = require('node:test');
const assert = require('node:assert/strict');
const { driver, createEngine, tempDir } = require('./helpers');

after(() => setTimeout(() => process.exit(0), 100));

const eng = createEngine({ online_users: ['echo-bot'] });
const { video, events } = eng;

const transcoding = (width = 32, height = 16) => ({
  room_id: 'room', user_id: 'mixer', uri: 'rtmp://cdn/live',
  audio_param: { i32_sample_rate: 48000, i32_channel_num: 2, i32_bitrate_kbps: 64, audio_codec_profile: 1 },
  video_param: {
    i32_width: width, i32_height: height, i32_fps: 30, i32_gop: 2, i32_bitrate_kbps: 500,
    video_codec_profile: 3, lowLatency: true,
  },
  app_data: '', background_color: '#000000', layout_regions: [],
});
const publicStream = (width, height, fps = 30) => ({
  background_image_uri: '', mode: 0, room_id: 'room',
  audio_param: { sample_rate: 48000, channel_num: 2, bitrate_kbps: 64 },
  video_param: { width, height, fps, bitrate_kpbs: 300 },
  layout_regions: [],
});

test('network detection of neither link is refused and starts nothing', async () => {
  driver.clearJournal();
  assert.equal(video.startNetworkDetection(false, 1000, false, 2000), -2);
  assert.equal(driver.calls('startNetworkDetection').length, 1);
  // Nothing runs, so a stop has nothing to report; a real start still works.
  events.take('onNetworkDetectionStopped');
  video.stopNetworkDetection();
  assert.equal(video.startNetworkDetection(false, 0, true, 500), 0);
  const probe = await events.next('onNetworkDetectionResult');
  assert.equal(probe.Object.type, 1);
  // Reports of the timer thread arrive in order: a stop reported before the probe came first.
  assert.deepEqual(events.take('onNetworkDetectionStopped'), [], 'no stop reported for the refused start');
  video.stopNetworkDetection();
  assert.equal((await events.next('onNetworkDetectionStopped')).Object.reason, 0);
});

test('updating or stopping a transcoding task that does not run fails through its events', async () => {
  const mixing = (task) => (e) => e.Type === 'onStreamMixingEvent' && e.Object.task_id === task;
  assert.equal(video.startLiveTranscoding('mix', transcoding()), 0);
  assert.equal((await events.next(mixing('mix'))).Object.event, 2);
  // [call, task, event]: 6 update failed, 9 stop failed, error 2 (not started).
  const cases = [
    [() => video.updateLiveTranscoding('ghost', transcoding()), 'ghost', 6],
    [() => video.stopLiveTranscoding('ghost'), 'ghost', 9],
    [() => video.stopLiveTranscoding('mix'), 'mix', 8],
    [() => video.stopLiveTranscoding('mix'), 'mix', 9],
    [() => video.updateLiveTranscoding('mix', transcoding(64, 32)), 'mix', 6],
  ];
  for (const [call, task, event] of cases) {
    assert.equal(call(), 0);
    const got = await events.next(mixing(task));
    assert.deepEqual(got.Object, { event, task_id: task, error: event === 8 ? 0 : 2, mix_type: 0 }, `${task} ${event}`);
  }
});

test('stopping a stream that is not recording reports the failure; the recording goes on', async () => {
  const dir = tempDir('pmrtc-rec');
  const state = (type) => (e) => e.Type === 'onRecordingStateUpdate' && e.Object.type === type;
  assert.equal(video.startFileRecording(0, { dir_path: dir, file_type: 0 }, 1), 0);
  assert.equal((await events.next(state(0))).Object.state, 1);
  const failure = { type: 1, state: 0, error_code: -3, info: { file_path: '', video_codec_type: 0, width: 0, height: 0 } };
  assert.equal(video.stopFileRecording(1), 0);
  assert.deepEqual((await events.next(state(1))).Object, failure);
  assert.equal(video.stopFileRecording(0), 0);
  const done = (await events.next(state(0))).Object;
  assert.equal(done.state, 2);
  assert.ok(done.info.file_path.startsWith(dir));
  assert.equal(video.stopFileRecording(0), 0);
  assert.deepEqual((await events.next(state(0))).Object, { ...failure, type: 0 });
});

test('a played public stream follows its push: an update changes its frames, a stop ends them', async () => {
  const frameOf = (id, pred = () => true) => (e) =>
    e.Type === 'onPublicStreamVideoFrame' && e.Object.public_stream_id === id && pred(e.Object);
  const pushed = (id) => (e) => e.Type === 'onPushPublicStreamResult' && e.Object.public_stream_id === id;
  for (const id of ['live', 'other']) {
    assert.equal(video.startPushPublicStream(id, publicStream(32, 16)), 0);
    assert.equal((await events.next(pushed(id))).Object.error_code, 0);
    assert.equal(video.setPublicStreamVideoSink(id), 0);
    assert.equal(video.startPlayPublicStream(id), 0);
    assert.equal((await events.next((e) => e.Type === 'onPlayPublicStreamResult' && e.Object.public_stream_id === id))
      .Object.error_code, 0);
  }
  await events.next(frameOf('live', (o) => o.width === 32 && o.height === 16));

  assert.equal(video.updatePublicStreamParam('live', publicStream(48, 24)), 0);
  await events.next(pushed('live'));
  await events.next(frameOf('live', (o) => o.width === 48 && o.height === 24));

  assert.equal(video.stopPushPublicStream('live'), 0);
  // A push reported after the stop: every frame made before the stop came first.
  assert.equal(video.startPushPublicStream('marker', publicStream(16, 8)), 0);
  await events.next(pushed('marker'));
  events.take('onPublicStreamVideoFrame');
  for (let i = 0; i < 5; i++) await events.next(frameOf('other'));
  assert.deepEqual(events.take('onPublicStreamVideoFrame').filter(frameOf('live')), [], 'no frame after the push stopped');

  // The ended stream cannot be played again until it is pushed again.
  video.stopPlayPublicStream('live');
  assert.equal(video.startPlayPublicStream('live'), 0);
  const replay = await events.next((e) => e.Type === 'onPlayPublicStreamResult' && e.Object.public_stream_id === 'live');
  assert.equal(replay.Object.error_code, -3);
  assert.equal(video.startPushPublicStream('live', publicStream(16, 8)), 0);
  await events.next(pushed('live'));
  video.startPlayPublicStream('live');
  await events.next(frameOf('live', (o) => o.width === 16 && o.height === 8));
  for (const id of ['live', 'other', 'marker']) {
    video.stopPlayPublicStream(id);
    video.unsetPublicStreamVideoSink(id);
    video.stopPushPublicStream(id);
  }
});

test('peer status and server parameters need a login', async () => {
  const status = () => events.next('onGetPeerOnlineStatus');
  const server = () => events.next('onServerParamsSetResult');
  driver.clearJournal();
  video.getPeerOnlineStatus('echo-bot');
  assert.deepEqual((await status()).Object, { peer_user_id: 'echo-bot', status: -1006 });
  video.setServerParams('sig', 'https://example.invalid');
  assert.equal((await server()).Object.error, -1006);
  assert.equal(driver.calls('getPeerOnlineStatus').length, 1);

  video.login('token', 'me');
  assert.equal((await events.next('onLoginResult')).Object.error_code, 0);
  video.getPeerOnlineStatus('echo-bot');
  assert.equal((await status()).Object.status, 1);
  video.setServerParams('sig', 'https://example.invalid');
  assert.equal((await server()).Object.error, 0);

  video.logout();
  await events.next('onLogout');
  video.getPeerOnlineStatus('echo-bot');
  assert.equal((await status()).Object.status, -1006);
});
