'use strict';
// Engine events of login and outside-room messaging, speech recognition,
// network detection, devices, audio properties reports, public streams,
// stream push and recording: operation and arguments in, event object out.
const { test, after } = require('node:test');
const assert = require('node:assert');
const { driver, createEngine, logLines, PREFIX, inOrder, settle } = require('./helpers');

// Exit once the runner has reported the last test: thread-safe functions keep
// the process alive, and exiting inside the hook would drop that report.
after(() => setTimeout(() => process.exit(), 100));

const engine = createEngine();

// Deep equality plus the order of every object's keys.
function assertEvent(actual, expected, where) {
  assert.deepStrictEqual(actual, expected, where);
  const order = (a, e, at) => {
    if (e === null || typeof e !== 'object') return;
    if (!Array.isArray(e)) assert.deepStrictEqual(Object.keys(a), Object.keys(e), `${where}: ${at}`);
    for (const k of Object.keys(e)) order(a[k], e[k], `${at}.${k}`);
  };
  order(actual, expected, 'event');
}

// A readable argument list for failure messages.
const show = (a) => (typeof a === 'bigint' ? `${a}n` : JSON.stringify(a, (k, v) => (typeof v === 'bigint' ? `${v}n` : v)));

// Fires op and answers the next event of type.
async function fireAndTake(op, args, type) {
  assert.strictEqual(driver.fire(op, args), true, op);
  return engine.events.next(type);
}

// Spectrum values with fractions that a float cannot hold exactly.
const spectrumOf = (seed) => Array.from({ length: 257 }, (_, j) => seed + j * 0.1 - 12.3);
const audioInfo = (seed) => ({
  linear_volume: seed - 50,
  nonlinear_volume: 100 - seed,
  spectrum: spectrumOf(seed),
  vad: (seed % 2) - 1,
});
// What an audio_properties_info record arrives as: vad before spectrum, floats widened.
const audioInfoOut = (seed) => ({
  linear_volume: seed - 50,
  nonlinear_volume: 100 - seed,
  vad: (seed % 2) - 1,
  spectrum: spectrumOf(seed).map(Math.fround),
});

const bytes = Buffer.from([0x61, 0x62, 0x00, 0x63, 0x64]);
const TOP = 0x80000000 | 0; // 32 bits with the top bit set, passed as a negative int

// [op, args, Type, Object (undefined: the event has no Object)]
const cases = [
  ['onLoginResult', ['user-1', -5, -123], 'onLoginResult', { uid: 'user-1', error_code: -5, elapsed: -123 }],
  ['onLoginResult', [null, 0, 0], 'onLoginResult', { uid: '', error_code: 0, elapsed: 0 }],
  ['onLogout', [], 'onLogout', undefined],
  ['onServerParamsSetResult', [-2], 'onServerParamsSetResult', { error: -2 }],
  ['onGetPeerOnlineStatus', ['peer', 3], 'onGetPeerOnlineStatus', { peer_user_id: 'peer', status: 3 }],
  ['onGetPeerOnlineStatus', [null, -1], 'onGetPeerOnlineStatus', { peer_user_id: '', status: -1 }],
  ['onUserMessageReceivedOutsideRoom', ['u', 'hé\u4e16'], 'onUserMessageReceivedOutsideRoom', { uid: 'u', message: 'hé\u4e16' }],
  ['onUserMessageReceivedOutsideRoom', [null, null], 'onUserMessageReceivedOutsideRoom', { uid: '', message: '' }],
  // Binary messages keep every byte, zero bytes included.
  ['onUserBinaryMessageReceivedOutsideRoom', ['u', 5, bytes], 'onUserBinaryMessageReceivedOutsideRoom', { uid: 'u', message: 'ab\u0000cd' }],
  ['onUserBinaryMessageReceivedOutsideRoom', ['u', 2, bytes], 'onUserBinaryMessageReceivedOutsideRoom', { uid: 'u', message: 'ab' }],
  ['onUserBinaryMessageReceivedOutsideRoom', ['u', 1, [0]], 'onUserBinaryMessageReceivedOutsideRoom', { uid: 'u', message: '\u0000' }],
  ['onUserBinaryMessageReceivedOutsideRoom', [null, 4, null], 'onUserBinaryMessageReceivedOutsideRoom', { uid: '', message: '' }],
  ['onUserBinaryMessageReceivedOutsideRoom', ['u', 0, bytes], 'onUserBinaryMessageReceivedOutsideRoom', { uid: 'u', message: '' }],
  ['onUserBinaryMessageReceivedOutsideRoom', ['u', -1, bytes], 'onUserBinaryMessageReceivedOutsideRoom', { uid: 'u', message: '' }],
  ['onUserMessageSendResultOutsideRoom', [2n ** 53n + 1n, -1], 'onUserMessageSendResultOutsideRoom', { msgid: 2 ** 53, error: -1 }],
  ['onUserMessageSendResultOutsideRoom', [-(2n ** 63n), 0], 'onUserMessageSendResultOutsideRoom', { msgid: -(2 ** 63), error: 0 }],
  ['onServerMessageSendResult', [2 ** 40, -7, { length: 3, ACKMsg: 'ack' }], 'onServerMessageSendResult', { msgid: 2 ** 40, error: -7, message: 'ack' }],
  ['onServerMessageSendResult', [-9n, 0, { length: 0, ACKMsg: null }], 'onServerMessageSendResult', { msgid: -9, error: 0, message: '' }],

  // Speech recognition: Type differs from the operation for success and error.
  ['asr.onSuccess', [], 'onASRSuccess', undefined],
  ['asr.onMessage', ['recognised'], 'onMessage', { message: 'recognised' }],
  ['asr.onMessage', [null], 'onMessage', { message: '' }],
  ['asr.onError', [-3, 'bad'], 'onASRError', { error_code: -3, error_message: 'bad' }],
  ['asr.onError', [1, null], 'onASRError', { error_code: 1, error_message: '' }],
  ['onNetworkDetectionResult', [TOP, -1, -50, 0.25, -1000, -7], 'onNetworkDetectionResult', { type: 2 ** 31, quality: 4294967295, rtt: -50, lost_rate: 0.25, bit_rate: -1000, jitter: -7 }],
  ['onNetworkDetectionStopped', [TOP], 'onNetworkDetectionStopped', { reason: 2 ** 31 }],
  ['onEchoTestResult', [-1], 'onEchoTestResult', { result: -1 }],
  ['onVideoDeviceStateChanged', ['cam', -1, -1, 2], 'onVideoDeviceStateChanged', { device_id: 'cam', device_type: -1, device_state: 4294967295, device_error: 2 }],
  ['onAudioDeviceStateChanged', [null, 2, 1, TOP], 'onAudioDeviceStateChanged', { device_id: '', device_type: 2, device_state: 1, device_error: 2 ** 31 }],
  ['onAudioPlaybackDeviceTestVolume', [-77], 'onAudioPlaybackDeviceTestVolume', { volume: -77 }],

  // Audio properties: the SDK's order; the count decides, null or count < 1 gives [].
  ['onLocalAudioPropertiesReport', [[{ stream_index: 1, audio_properties_info: audioInfo(3) }, { stream_index: -1, audio_properties_info: audioInfo(4) }], 2],
    'onLocalAudioPropertiesReport', {
      audio_properties_infos: [{ stream_index: 1, audio_properties_info: audioInfoOut(3) }, { stream_index: -1, audio_properties_info: audioInfoOut(4) }],
      audio_properties_info_number: 2,
    }],
  ['onLocalAudioPropertiesReport', [[{ stream_index: 0, audio_properties_info: audioInfo(1) }], 0], 'onLocalAudioPropertiesReport', { audio_properties_infos: [], audio_properties_info_number: 0 }],
  ['onLocalAudioPropertiesReport', [[{ stream_index: 0, audio_properties_info: audioInfo(1) }], -1], 'onLocalAudioPropertiesReport', { audio_properties_infos: [], audio_properties_info_number: -1 }],
  ['onLocalAudioPropertiesReport', [null, 3], 'onLocalAudioPropertiesReport', { audio_properties_infos: [], audio_properties_info_number: 3 }],
  ['onRemoteAudioPropertiesReport', [[{ stream_key: { room_id: 'r', user_id: null, stream_index: -1 }, audio_properties_info: audioInfo(5) }], 1, 60],
    'onRemoteAudioPropertiesReport', {
      audio_properties_infos: [{ stream_key: { room_id: 'r', user_id: '', stream_index: -1 }, audio_properties_info: audioInfoOut(5) }],
      audio_properties_info_number: 1,
      total_remote_volume: 60,
    }],
  ['onRemoteAudioPropertiesReport', [[], 0, 9], 'onRemoteAudioPropertiesReport', { audio_properties_infos: [], audio_properties_info_number: 0, total_remote_volume: 9 }],
  ['onRemoteAudioPropertiesReport', [null, 2, -9], 'onRemoteAudioPropertiesReport', { audio_properties_infos: [], audio_properties_info_number: 2, total_remote_volume: -9 }],

  // Keys set in the reverse of the SDK's argument order.
  ['onActiveSpeaker', ['R', 'U'], 'onActiveSpeaker', { uid: 'U', room_id: 'R' }],
  ['onActiveSpeaker', [null, null], 'onActiveSpeaker', { uid: '', room_id: '' }],
  ['onAudioMixingPlayingProgress', [3, 2n ** 40n], 'onAudioMixingPlayingProgress', { progress: 2 ** 40, mix_id: 3 }],
  ['onAudioMixingPlayingProgress', [-1, 2n ** 53n + 1n], 'onAudioMixingPlayingProgress', { progress: 2 ** 53, mix_id: -1 }],
  ['onPlayPublicStreamResult', ['ps', -4], 'onPlayPublicStreamResult', { public_stream_id: 'ps', error_code: -4 }],
  // SEI keeps all its bytes; a null pointer with a positive length gives ''.
  ['onPublicStreamSEIMessageReceived', ['ps', bytes, 5], 'onPublicStreamSEIMessageReceived', { public_stream_id: 'ps', message: 'ab\u0000cd' }],
  ['onPublicStreamSEIMessageReceived', [null, null, 4], 'onPublicStreamSEIMessageReceived', { public_stream_id: '', message: '' }],
  ['onPublicStreamSEIMessageReceived', ['ps', bytes, -2], 'onPublicStreamSEIMessageReceived', { public_stream_id: 'ps', message: '' }],
  ['onFirstPublicStreamVideoFrameDecoded', ['ps', { width: 640, height: -360, rotation: -1 }], 'onFirstPublicStreamVideoFrameDecoded',
    { public_stream_id: 'ps', video_frame_info: { width: 640, height: -360, rotation: -1 } }],
  ['onPushPublicStreamResult', ['room', 'ps', 5], 'onPushPublicStreamResult', { room_id: 'room', public_stream_id: 'ps', error_code: 5 }],
  ['onPushPublicStreamResult', [null, null, -5], 'onPushPublicStreamResult', { room_id: '', public_stream_id: '', error_code: -5 }],
  ['onFirstPublicStreamAudioFrame', [null], 'onFirstPublicStreamAudioFrame', { public_stream_id: '' }],
  ['onStreamPushEvent', [TOP, 'task', -9], 'onStreamPushEvent', { event: 2 ** 31, task_id: 'task', error: -9 }],
  ['onStreamPushEvent', [2, null, 0], 'onStreamPushEvent', { event: 2, task_id: '', error: 0 }],

  ['onRecordingStateUpdate', [1, 2, -3, { file_path: null, video_codec_type: 1, width: 1280, height: 720 }], 'onRecordingStateUpdate',
    { type: 1, state: 2, error_code: -3, info: { file_path: '', video_codec_type: 1, width: 1280, height: 720 } }],
  ['onRecordingStateUpdate', [-1, -1, TOP, { file_path: '/rec/é.mp4', video_codec_type: TOP, width: -5, height: 0 }], 'onRecordingStateUpdate',
    { type: -1, state: -1, error_code: TOP, info: { file_path: '/rec/é.mp4', video_codec_type: 2 ** 31, width: -5, height: 0 } }],
  ['onRecordingProgressUpdate', [-1, { duration: 2n ** 53n + 1n, file_size: 2n ** 63n }, { file_path: '/rec/a.mp4', video_codec_type: 2, width: 640, height: 480 }],
    'onRecordingProgressUpdate',
    { type: 4294967295, process: { duration: 2 ** 53, file_size: 2 ** 63 }, info: { file_path: '/rec/a.mp4', video_codec_type: 2, width: 640, height: 480 } }],
];

test('each operation delivers its event object', async () => {
  for (const [op, args, type, object] of cases) {
    const where = `${op}(${args.map(show).join(', ')})`;
    const event = await fireAndTake(op, args, type);
    assertEvent(event, object === undefined ? { Type: type } : { Type: type, Object: object }, where);
    if (object === undefined) assert.ok(!('Object' in event), `${where}: no Object key`);
  }
  await settle(engine.events);
  const types = new Set(cases.map((c) => c[2]));
  assert.deepStrictEqual(engine.events.events.filter((e) => types.has(e.Type)), [], 'one event per call');
});

test('a remote report of 8 users delivers 8 elements of 257 exact spectrum numbers', async () => {
  const records = Array.from({ length: 8 }, (_, i) => ({
    stream_key: { room_id: `room-${i}`, user_id: `user-${i}`, stream_index: i % 2 },
    audio_properties_info: audioInfo(i * 7),
  }));
  const event = await fireAndTake('onRemoteAudioPropertiesReport', [records, 8, 123], 'onRemoteAudioPropertiesReport');
  const { audio_properties_infos: infos } = event.Object;
  assert.strictEqual(infos.length, 8);
  infos.forEach((e, i) => {
    assert.strictEqual(e.audio_properties_info.spectrum.length, 257);
    assertEvent(e, {
      stream_key: { room_id: `room-${i}`, user_id: `user-${i}`, stream_index: i % 2 },
      audio_properties_info: audioInfoOut(i * 7),
    }, `element ${i}`);
  });
  assert.strictEqual(event.Object.audio_properties_info_number, 8);
  assert.strictEqual(event.Object.total_remote_volume, 123);
});

// Log lines of the newest file as {level, message}.
const lines = () => logLines(engine.dir).map((l) => {
  const m = PREFIX.exec(l);
  return { level: m && m[1], message: m ? l.slice(m[0].length) : l };
});

test('representative log lines, with their levels', async () => {
  const fired = [
    ['onLoginResult', [null, 4, 9], 'onLoginResult'],
    ['onGetPeerOnlineStatus', ['p', 1], 'onGetPeerOnlineStatus'],
    ['onServerParamsSetResult', [-6], 'onServerParamsSetResult'],
    ['asr.onError', [2, 'x'], 'onASRError'],
    ['onNetworkDetectionResult', [0, 0, 1, 0, 1, 1], 'onNetworkDetectionResult'],
    ['onPlayPublicStreamResult', [null, -4], 'onPlayPublicStreamResult'],
    ['onPushPublicStreamResult', ['r', 'ps', 3], 'onPushPublicStreamResult'],
    ['onLocalAudioPropertiesReport', [null, 0], 'onLocalAudioPropertiesReport'],
    ['onRecordingProgressUpdate', [0, { duration: 1, file_size: 2 }, { file_path: '/rec/b.mp4' }], 'onRecordingProgressUpdate'],
  ];
  for (const [op, args, type] of fired) await fireAndTake(op, args, type);
  // The last closing line is written once its callback returned.
  await settle(engine.events);
  const all = lines();
  const msgs = all.map((l) => l.message);
  const expectLines = (patterns, what) => assert.notStrictEqual(inOrder(msgs, patterns), -1, what);
  const assertLevel = (text, level) => {
    const levels = all.filter((l) => l.message === text).map((l) => l.level);
    assert.ok(levels.length > 0 && levels.every((l) => l === level), `${text}: ${levels}`);
  };

  expectLines([/^\+onLoginResult\(\d+\) uid: error_code=4 lapsed = 9$/, /^-onLoginResult\(\d+\)$/], 'login SDK lines');
  expectLines(['onLoginResult, +callback', 'onLoginResult, -callback'], 'login callback lines');
  expectLines(['onGetPeeronlineStatus, +callback', 'onGetPeeronlineStatus, -callback'], 'peer status lines');
  expectLines(['onServerParamsSetResult, +callback', 'onServerParamsSetResult: error -6, -callback'], 'server params lines');
  expectLines([/^-onError\(\d+\)$/], 'speech error exit line');
  expectLines(['onASRError, +callback', 'onASRError, -callback'], 'speech error lines');
  expectLines([/^\+onPlayPublicStreamResult\(\d+\)$/, /^-onPlayPublicStreamResult\(\d+\)$/], 'play result SDK lines');
  expectLines(['onPlayPublicStreamResult, +callback, public_stream_id: , errorCode: -4', 'onPlayPublicStreamResult, -callback'], 'play result lines');
  expectLines(['onPushPublicStreamResult, +callback,publicStreamId: ps, error_code: 3', 'onPushPublicStreamResult, -callback'], 'push result lines');
  expectLines(['onLocalAudioPropertiesReport, +callback', 'onLocalAudioPropertiesReport, -callback'], 'local report lines');
  expectLines(['onRecordingProgressUpdate, +callback', 'onRecordingProgressUpdate, +callback /rec/b.mp4',
    '[onRecordingProgressUpdate], -callback'], 'recording progress lines');

  assertLevel('onLoginResult, +callback', 'I');
  assertLevel('onServerParamsSetResult: error -6, -callback', 'I');
  assertLevel('onNetworkDetectionResult, +callback', 'D');
  assertLevel('[onNetworkDetectionResult], -callback', 'D');
  assertLevel('onRecordingProgressUpdate, +callback /rec/b.mp4', 'D');
  // SDK-thread lines only where the events have them.
  for (const name of ['NetworkDetectionResult', 'LocalAudioPropertiesReport', 'RecordingProgressUpdate']) {
    assert.ok(!msgs.some((m) => new RegExp(`^[+-]on${name}\\(`).test(m)), `no entry or exit line of on${name}`);
  }
});

test('events reported while the engine is destroyed arrive after it, with the warning', async () => {
  const during = [
    ['asr.onSuccess', [], 'onASRSuccess', 'onSuccess'],
    ['onUserBinaryMessageReceivedOutsideRoom', ['u', 3, [1, 0, 2]], 'onUserBinaryMessageReceivedOutsideRoom', 'onUserBinaryMessageReceivedOutsideRoom'],
    ['onRemoteAudioPropertiesReport', [null, 1, 0], 'onRemoteAudioPropertiesReport', 'onRemoteAudioPropertiesReport'],
    ['onStreamPushEvent', [1, 't', 0], 'onStreamPushEvent', 'onStreamPushEvent'],
    ['onRecordingStateUpdate', [0, 0, 0, {}], 'onRecordingStateUpdate', 'onRecordingStateUpdate'],
  ];
  for (const [op, args] of during) assert.strictEqual(driver.fireDuringDestroy(op, args), true);
  assert.strictEqual(engine.video.destroyRTCVideo(), 0);
  const warnings = lines().filter((l) => l.level === 'W').map((l) => l.message);
  for (const [, , type, name] of during) {
    assert.ok(warnings.some((m) => new RegExp(`^${name}\\(\\d+\\), callback while destroying eninge$`).test(m)), `${name} warning`);
    await engine.events.next(type);
  }
});
