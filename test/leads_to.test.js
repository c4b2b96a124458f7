'use strict';
// What the reference says a method leads to: every event a row names arrives
// from the stand-in after the call, or the row marks it as not produced.
const { test, after } = require('node:test');
const assert = require('node:assert/strict');
const path = require('path');
const h = require('./helpers');
const table = require('../docs/api-table.js');
const { writeTone } = require('../examples/lib/wav');

after(() => setTimeout(() => process.exit(0), 100));

const dir = h.tempDir('pmrtc-leads');
const tone = writeTone(path.join(dir, 'tone.wav'), { ms: 5000 });
const params = {
  remote_users: ['u1'],
  room_stats_interval_ms: 50,
  network_quality_interval_ms: 50,
  online_users: ['peer'],
  recording_progress_interval_ms: 50,
  asr_interval_ms: 50,
  network_detection_interval_ms: 50,
};
const transcoding = {
  room_id: 'lead', user_id: 'mixer', uri: 'rtmp://cdn/live',
  audio_param: { i32_sample_rate: 48000, i32_channel_num: 2, i32_bitrate_kbps: 64, audio_codec_profile: 1 },
  video_param: {
    i32_width: 64, i32_height: 48, i32_fps: 15, i32_gop: 2, i32_bitrate_kbps: 500,
    video_codec_profile: 3, lowLatency: true,
  },
  app_data: '', background_color: '#000000', layout_regions: [],
};
const publicStream = {
  background_image_uri: '', mode: 1, room_id: 'lead',
  audio_param: { sample_rate: 44100, channel_num: 1, bitrate_kbps: 32 },
  video_param: { width: 32, height: 16, fps: 15, bitrate_kpbs: 300 },
  layout_regions: [],
};
const forward = { forward_stream_dests: [{ room_id: 'other', token: 't' }] };
const bytes = new Uint8Array([1, 0, 2]);

// Events matched by Type, or by Type and payload where an earlier call of the
// same test reports the same Type.
const where = (type, match) => [type, (e) => e.Type === type && match(e.Object)];
const mixState = (s) => where('onAudioMixingStateChanged', (o) => o.mix_id === 1 && o.state === s);
const localVideo = (index, s) => where('onLocalVideoStateChanged', (o) => o.streamIndex === index && o.state === s);
// A subscription report of u1's camera or screen, with the video taken or not.
const subscribed = (screen, video) => where('onStreamSubscribed', (o) => o.user_id === 'u1' &&
  o.info.is_screen === screen && (video === undefined || (o.state_code === 0 && o.info.sub_video === video)));
const streamMixing = (ev) => where('onStreamMixingEvent', (o) => o.task_id === 'task' && o.event === ev);

// The calls in the order they run: [row, call(ctx), events it must bring
// (Types, or [Type, match]), prepare(ctx) run and settled before the call].
// A row may have several calls (success and failure); between them they bring
// every event of the row but the marked ones.
const calls = [
  ['pmRTCVideo.createRTCVideo', (c) => c.video.createRTCVideo('test-app', dir, c.events.callback, JSON.stringify(params)),
    ['onConnectionStateChanged']],
  ['pmRTCRoom.joinRoom', (c) => c.room.joinRoom('tok', { uid: 'me', extra_info: '' }, {
    room_profile_type: 0, is_auto_subscribe_audio: true, is_auto_subscribe_video: true, is_auto_publish: true,
    remote_video_config: { framerate: 15, resolution_width: 640, resolution_height: 360 },
  }), ['onRoomStateChanged', 'onUserJoined', 'onUserPublishStream', 'onRoomStats', 'onNetworkQuality']],
  ['pmRTCVideo.startAudioCapture', (c) => c.video.startAudioCapture(),
    [where('onLocalAudioStateChanged', (o) => o.state === 1), 'OnRecordAudioFrame', 'onFirstLocalAudioFrame']],
  ['pmRTCVideo.enableAudioPropertiesReport', (c) => c.video.enableAudioPropertiesReport(50, false, false),
    ['onLocalAudioPropertiesReport', 'onRemoteAudioPropertiesReport']],
  ['pmRTCVideo.stopAudioCapture', (c) => c.video.stopAudioCapture(),
    [where('onLocalAudioStateChanged', (o) => o.state === 0)]],
  ['pmRTCVideo.startVideoCapture', (c) => c.video.startVideoCapture(),
    [localVideo(0, 1), 'onFirstLocalVideoFrameCaptured', 'onLocalVideoFrame']],
  ['pmRTCVideo.sendSEIMessage', (c) => c.video.sendSEIMessage(0, bytes, 1), ['onSEIMessageReceived']],
  ['pmRTCVideo.stopVideoCapture', (c) => c.video.stopVideoCapture(), [localVideo(0, 0)]],
  ['pmRTCVideo.startScreenAudioCapture', (c) => c.video.startScreenAudioCapture(), ['onRecordScreenAudioFrame']],
  ['pmRTCVideo.startMacScreenAudioCapture', (c) => c.video.startMacScreenAudioCapture('speaker-builtin'),
    ['onRecordScreenAudioFrame'], (c) => c.video.stopScreenAudioCapture()],
  ['pmRTCVideo.startScreenVideoCapture', (c) => c.video.startScreenVideoCapture(
    { type: 1, source_id: 1, source_name: 'Built-in Display' }, {
      region_rect: { x: 0, y: 0, width: 0, height: 0 }, capture_mouse_cursor: 0, filter_config: [],
      highlight_config: {},
    }), [localVideo(1, 1), 'onLocalScreenFrame'], (c) => c.video.stopScreenAudioCapture()],
  ['pmRTCVideo.stopScreenVideoCapture', (c) => c.video.stopScreenVideoCapture(), [localVideo(1, 0)]],
  ['pmRTCVideo.startAudioMixing', (c) => c.video.startAudioMixing(1, tone,
    { type: 0, play_count: 0, position: 0, callback_on_progress_interval: 50 }),
  [mixState(1), 'onAudioMixingPlayingProgress']],
  // A second mixing without reports until the interval is set.
  ['pmRTCVideo.setAudioMixingProgressInterval', (c) => c.video.setAudioMixingProgressInterval(2, 30),
    [where('onAudioMixingPlayingProgress', (o) => o.mix_id === 2)],
    (c) => c.video.startAudioMixing(2, tone, { type: 0, play_count: 0, position: 0, callback_on_progress_interval: 0 })],
  ['pmRTCVideo.pauseAudioMixing', (c) => c.video.pauseAudioMixing(1), [mixState(2)]],
  ['pmRTCVideo.resumeAudioMixing', (c) => c.video.resumeAudioMixing(1), [mixState(1)]],
  ['pmRTCVideo.stopAudioMixing', (c) => c.video.stopAudioMixing(1), [mixState(3)], (c) => c.video.stopAudioMixing(2)],
  ['pmRTCVideo.startEchoTest', (c) => c.video.startEchoTest(
    { audioPropertiesReportInterval: 100, uid: 'me', roomId: 'echo', token: 't' }, 50), ['onEchoTestResult']],
  ['pmRTCVideo.startAudioPlaybackDeviceTest', (c) => c.video.startAudioPlaybackDeviceTest(tone, 50),
    ['onAudioPlaybackDeviceTestVolume'], (c) => c.video.stopEchoTest()],
  ['pmRTCVideo.startNetworkDetection', (c) => c.video.startNetworkDetection(true, 500, true, 500),
    ['onNetworkDetectionResult', 'onNetworkDetectionStopped'], (c) => c.video.stopAudioPlaybackDeviceTest()],
  ['pmRTCVideo.stopNetworkDetection', (c) => c.video.stopNetworkDetection(), ['onNetworkDetectionStopped']],
  ['pmRTCVideo.startFileRecording', (c) => c.video.startFileRecording(0, { dir_path: dir, file_type: 0 }, 1),
    [where('onRecordingStateUpdate', (o) => o.state === 1), 'onRecordingProgressUpdate']],
  ['pmRTCVideo.stopFileRecording', (c) => c.video.stopFileRecording(0),
    [where('onRecordingStateUpdate', (o) => o.state === 2)]],
  ['pmRTCVideo.startASR', (c) => c.video.startASR({
    app_id: 'app', user_id: 'me', authorization_type: 0, access_token: 't', secret_key: 's', cluster: 'c',
  }), ['onASRSuccess', 'onMessage']],
  ['pmRTCVideo.startASR', (c) => c.video.startASR({
    app_id: '', user_id: 'me', authorization_type: 0, access_token: 't', secret_key: 's', cluster: 'c',
  }), ['onASRError'], (c) => c.video.stopASR()],
  ['pmRTCVideo.login', (c) => c.video.login('tok', 'me'), ['onLoginResult'], (c) => c.video.stopASR()],
  ['pmRTCVideo.setServerParams', (c) => c.video.setServerParams('sig', 'https://server'), ['onServerParamsSetResult']],
  ['pmRTCVideo.getPeerOnlineStatus', (c) => c.video.getPeerOnlineStatus('peer'), ['onGetPeerOnlineStatus']],
  ['pmRTCVideo.sendUserMessageOutsideRoom', (c) => c.video.sendUserMessageOutsideRoom('peer', 'hi', 0),
    ['onUserMessageSendResultOutsideRoom']],
  ['pmRTCVideo.sendUserBinaryMessageOutsideRoom', (c) => c.video.sendUserBinaryMessageOutsideRoom('peer', 3, bytes, 0),
    ['onUserMessageSendResultOutsideRoom']],
  ['pmRTCVideo.sendServerMessage', (c) => c.video.sendServerMessage('hi'), ['onServerMessageSendResult']],
  ['pmRTCVideo.sendServerBinaryMessage', (c) => c.video.sendServerBinaryMessage(3, bytes), ['onServerMessageSendResult']],
  ['pmRTCVideo.logout', (c) => c.video.logout(), ['onLogout']],
  ['pmRTCVideo.startLiveTranscoding', (c) => c.video.startLiveTranscoding('task', transcoding),
    [streamMixing(2), 'onStreamMixingVideoFrame']],
  ['pmRTCVideo.updateLiveTranscoding', (c) => c.video.updateLiveTranscoding('task', transcoding), [streamMixing(5)]],
  ['pmRTCVideo.stopLiveTranscoding', (c) => c.video.stopLiveTranscoding('task'), [streamMixing(8)]],
  ['pmRTCVideo.startPushSingleStreamToCDN', (c) => c.video.startPushSingleStreamToCDN('push',
    { room_id: 'lead', uri: 'rtmp://cdn/one', user_id: 'me', is_screen_stream: false }),
  [where('onStreamPushEvent', (o) => o.event === 1)]],
  ['pmRTCVideo.stopPushStreamToCDN', (c) => c.video.stopPushStreamToCDN('push'),
    [where('onStreamPushEvent', (o) => o.event === 4)]],
  ['pmRTCVideo.startPushPublicStream', (c) => c.video.startPushPublicStream('ps', publicStream), ['onPushPublicStreamResult']],
  ['pmRTCVideo.updatePublicStreamParam', (c) => c.video.updatePublicStreamParam('ps', publicStream), ['onPushPublicStreamResult']],
  ['pmRTCVideo.startPlayPublicStream', (c) => {
    c.video.setPublicStreamVideoSink('ps');
    return c.video.startPlayPublicStream('ps');
  }, ['onPlayPublicStreamResult', 'onFirstPublicStreamVideoFrameDecoded', 'onFirstPublicStreamAudioFrame',
    'onPublicStreamSEIMessageReceived', 'onPublicStreamVideoFrame']],
  ['pmRTCVideo.setPublicStreamVideoSink', (c) => c.video.setPublicStreamVideoSink('ps'),
    ['onPublicStreamVideoFrame'], (c) => c.video.unsetPublicStreamVideoSink('ps')],
  ['pmRTCRoom.setMultiDeviceAVSync', (c) => c.room.setMultiDeviceAVSync('u1'), ['onAVSyncStateChange']],
  ['pmRTCRoom.publishStream', (c) => c.room.publishStream(3), ['onUserPublishStream']],
  ['pmRTCRoom.subscribeStream', (c) => c.room.subscribeStream('u1', 3), [subscribed(false, true)]],
  ['pmRTCRoom.unsubscribeStream', (c) => c.room.unsubscribeStream('u1', 3), [subscribed(false, false)]],
  ['pmRTCRoom.subscribeScreen', (c) => c.room.subscribeScreen('u1', 3), [subscribed(true)]],
  ['pmRTCRoom.unsubscribeScreen', (c) => c.room.unsubscribeScreen('u1', 3), [subscribed(true)]],
  ['pmRTCRoom.sendUserMessage', (c) => c.room.sendUserMessage('u1', 'hi', 0), ['onUserMessageSendResult']],
  ['pmRTCRoom.sendUserBinaryMessage', (c) => c.room.sendUserBinaryMessage('u1', 3, bytes, 0), ['onUserMessageSendResult']],
  ['pmRTCRoom.sendRoomMessage', (c) => c.room.sendRoomMessage('hi'), ['onRoomMessageSendResult']],
  ['pmRTCRoom.sendRoomBinaryMessage', (c) => c.room.sendRoomBinaryMessage(3, bytes), ['onRoomMessageSendResult']],
  ['pmRTCRoom.startForwardStreamToRooms', (c) => c.room.startForwardStreamToRooms(forward),
    ['onForwardStreamStateChanged', 'onForwardStreamEvent']],
  ['pmRTCRoom.updateForwardStreamToRooms', (c) => c.room.updateForwardStreamToRooms(forward), ['onForwardStreamStateChanged']],
  ['pmRTCRoom.pauseForwardStreamToAllRooms', (c) => c.room.pauseForwardStreamToAllRooms(), ['onForwardStreamEvent']],
  ['pmRTCRoom.resumeForwardStreamToAllRooms', (c) => c.room.resumeForwardStreamToAllRooms(), ['onForwardStreamEvent']],
  ['pmRTCRoom.stopForwardStreamToRooms', (c) => c.room.stopForwardStreamToRooms(), ['onForwardStreamStateChanged']],
  ['pmRTCRoom.registerRangeAudioObserver', (c) => c.room.registerRangeAudioObserver(), ['onRangeAudioInfo']],
  ['pmRTCRoom.leaveRoom', (c) => c.room.leaveRoom(), ['onLeaveRoom', 'onRoomStateChanged']],
];

// Events a row names that no test call waits for, with the reason.
const notWaited = {
  // Reported after three minutes of probes.
  'pmRTCVideo.startNetworkDetection': ['onNetworkDetectionStopped'],
};

const rows = {};
for (const [cls, groups] of [['pmRTCVideo', table.videoGroups], ['pmRTCRoom', table.roomGroups]]) {
  for (const g of groups) for (const [name, row] of Object.entries(g.methods)) rows[`${cls}.${name}`] = row;
}
const typeOf = (e) => (Array.isArray(e) ? e[0] : e);
const roomEvents = new Set(table.roomEvents.flatMap((g) => g.events.map((e) => e[0])));

test('every event a row leads to has a call that brings it, or is marked as not produced', () => {
  const problems = [];
  for (const [name, row] of Object.entries(rows)) {
    const named = (row.events || []).map((e) => e.split(' ')[0]);
    if (named.length === 0) continue;
    const brought = calls.filter(([r]) => r === name).flatMap(([, , events]) => events.map(typeOf));
    for (const t of named) if (!brought.includes(t)) problems.push(`${name}: no call brings ${t}`);
    for (const t of brought) if (!named.includes(t)) problems.push(`${name}: a call waits for ${t}, not in the row`);
  }
  for (const [name, types] of Object.entries({ ...table.notFromStandIn, ...notWaited })) {
    for (const t of types) {
      if (!(rows[name]?.events || []).some((e) => e.split(' ')[0] === t)) problems.push(`${name} is marked for ${t}, which it does not lead to`);
    }
  }
  assert.deepEqual(problems, []);
});

test('each call brings the events its row leads to, the marked ones excepted', async () => {
  const ctx = { video: new h.sdk.pmRTCVideo(), events: new h.EventQueue(), roomEvents: new h.EventQueue() };
  const missing = [];
  for (const [name, call, events, prepare] of calls) {
    if (name === 'pmRTCRoom.joinRoom') ctx.room = new h.sdk.pmRTCRoom('lead', ctx.roomEvents.callback);
    const left = [...(table.notFromStandIn[name] || []), ...(notWaited[name] || [])];
    if (prepare) {
      prepare(ctx);
      await h.settle(ctx.events);
    }
    // Only what this call brings: earlier events are dropped.
    ctx.events.events.length = 0;
    ctx.roomEvents.events.length = 0;
    const answer = call(ctx);
    assert.ok(typeof answer === 'number' && answer >= 0, `${name} answered ${answer}`);
    await Promise.all(events.filter((e) => !left.includes(typeOf(e))).map(async (e) => {
      const type = typeOf(e);
      const queue = roomEvents.has(type) ? ctx.roomEvents : ctx.events;
      await queue.next(Array.isArray(e) ? e[1] : type, 15000).catch(() => missing.push(`${name}: no ${type} within 15 s`));
    }));
  }
  ctx.room.destroy();
  ctx.video.destroyRTCVideo();
  assert.deepEqual(missing, []);
});
