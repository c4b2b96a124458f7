'use strict';
// Room events of messages, statistics, network quality, forwarding and range
// audio: operation and arguments in, event object out; their own log lines;
// the stand-in's periodic reports while joined.
const { test, after } = require('node:test');
const assert = require('node:assert/strict');
const { sdk, driver, EventQueue, createEngine, settle } = require('./helpers');

after(() => setTimeout(() => process.exit(0), 100));

const fireRoom = (roomId, op, args) => driver.raw.fireRoom(roomId, op, args, {});
const host = createEngine({
  remote_users: ['alice'],
  room_stats_interval_ms: 40,
  network_quality_interval_ms: 40,
});
const events = new EventQueue();
const room = new sdk.pmRTCRoom('ev', events.callback);

const TOP = 2 ** 31; // a 32-bit value with its top bit set, as the driver wraps it

const roomStatsIn = {
  txLostrate: 0.25, rxLostrate: 0.1, rtt: -1, duration: 2 ** 32 - 1, tx_bytes: 3e9, rx_bytes: TOP,
  tx_kbitrate: 65535, rx_kbitrate: 1, rx_audio_kbitrate: 2, tx_audio_kbitrate: 3,
  rx_video_kbitrate: 4, tx_video_kbitrate: 5, rx_screen_kbitrate: 6, tx_screen_kbitrate: 7,
  user_count: 8, cpu_app_usage: 0.125, cpu_total_usage: 0.75, tx_jitter: -9, rx_jitter: 10,
  tx_cellular_kbitrate: 11, rx_cellular_kbitrate: -1,
};
const roomStatsOut = {
  ...roomStatsIn, rxLostrate: Math.fround(0.1), rx_cellular_kbitrate: 65535,
};

const localStats = {
  audio_stats: {
    audio_loss_rate: 0.5, send_kbitrate: 64, record_sample_rate: 48000, stats_interval: 2000,
    rtt: 30, num_channels: 2, sent_sample_rate: 44100, jitter: -3,
  },
  video_stats: {
    sent_kbitrate: 900, input_frame_rate: 30, sent_frame_rate: 29, encoder_output_frame_rate: 28,
    renderer_output_frame_rate: 27, stats_interval: 2000, video_loss_rate: 0.25, rtt: 31,
    encoded_bitrate: 850, encoded_frame_width: 1280, encoded_frame_height: 720,
    encoded_frame_count: 600, codec_type: 2, is_screen: true, jitter: 4,
  },
  local_tx_quality: 1,
  local_rx_quality: -2,
  is_screen: false,
};

const remoteAudio = {
  audio_loss_rate: 0.125, received_kbitrate: 60, stall_count: 1, stall_duration: 200,
  e2e_delay: 2 ** 40 + 1, playout_sample_rate: 48000, stats_interval: 2000, rtt: 35,
  total_rtt: 70, quality: 2, jitter_buffer_delay: 40, num_channels: 1,
  received_sample_rate: 16000, frozen_rate: 3, concealed_samples: 77, concealment_event: 5,
  dec_sample_rate: 48000, dec_duration: 1900, jitter: 6,
};
const remoteVideo = {
  width: 640, height: 360, video_loss_rate: 0.5, received_kbitrate: 500,
  decoder_output_frame_rate: 24, renderer_output_frame_rate: 23, stall_count: 2,
  stall_duration: 300, e2e_delay: -(2 ** 35), is_screen: true, stats_interval: 2000, rtt: 36,
  frozen_rate: 7, video_index: 1, jitter: 8,
};
const remoteStats = (uid) => ({
  uid,
  audio_stats: remoteAudio,
  video_stats: { ...remoteVideo, codec_type: 99 },
  remote_tx_quality: 3,
  remote_rx_quality: 4,
  is_screen: false,
});

const quality = (uid, n) => ({
  uid, fraction_lost: n / 8, rtt: n, total_bandwidth: 1000 * n, tx_quality: n + 1, rx_quality: -n,
});
// Its own key order: uid, fraction_lost, rtt, rx_quality, total_bandwidth, tx_quality.
const qualityOut = (uid, n) => ({
  uid, fraction_lost: n / 8, rtt: n, rx_quality: -n, total_bandwidth: 1000 * n, tx_quality: n + 1,
});

// [op, args, Object]: keys in order, as JSON shows them.
const cases = [
  ['onLeaveRoom', [roomStatsIn], roomStatsOut],
  ['onRoomStats', [roomStatsIn], roomStatsOut],
  ['onLocalStreamStats', [localStats], localStats],
  ['onRemoteStreamStats', [remoteStats('alice')], {
    uid: 'alice', audio_stats: remoteAudio, video_stats: remoteVideo,
    remote_tx_quality: 3, remote_rx_quality: 4, is_screen: false,
  }],
  ['onRemoteStreamStats', [remoteStats(null)], {
    uid: '', audio_stats: remoteAudio, video_stats: remoteVideo,
    remote_tx_quality: 3, remote_rx_quality: 4, is_screen: false,
  }],
  ['onNetworkQuality', [quality('me', 1), [quality('a', 2), quality(null, 3), quality('c', 4)], 3],
    {
      localQuality: qualityOut('me', 1),
      remoteQualities: [qualityOut('a', 2), qualityOut('', 3), qualityOut('c', 4)],
    }],
  ['onNetworkQuality', [quality(null, 0), [quality('a', 2)], 0],
    { localQuality: qualityOut('', 0), remoteQualities: [] }],
  ['onNetworkQuality', [quality('me', 1), null, 2],
    { localQuality: qualityOut('me', 1), remoteQualities: [] }],
  ['onRoomMessageReceived', ['bob', 'hello'], { message: 'hello', uid: 'bob' }],
  ['onRoomMessageReceived', [null, null], { message: '', uid: '' }],
  ['onUserMessageReceived', ['bob', 'hi'], { uid: 'bob', message: 'hi' }],
  ['onUserMessageReceived', [null, null], { uid: '', message: '' }],
  // Binary messages keep every byte, zero bytes included.
  ['onRoomBinaryMessageReceived', ['bob', 3, Buffer.from([0x41, 0x00, 0x42])],
    { message: 'A\0B', uid: 'bob' }],
  ['onRoomBinaryMessageReceived', ['bob', -1, Buffer.from('abc')], { message: '', uid: 'bob' }],
  ['onRoomBinaryMessageReceived', [null, 5, null], { message: '', uid: '' }],
  ['onUserBinaryMessageReceived', ['bob', 4, Buffer.from([0, 0x61, 0, 0x62])],
    { message: '\0a\0b', uid: 'bob' }],
  ['onUserBinaryMessageReceived', ['bob', 0, Buffer.from('abc')], { message: '', uid: 'bob' }],
  ['onUserMessageSendResult', [2n ** 53n + 1n, -1], { msgid: 2 ** 53, error: -1 }],
  ['onRoomMessageSendResult', [-(2n ** 62n), TOP], { msgid: -(2 ** 62), error: -TOP }],
  ['onForwardStreamStateChanged', [[{ room_id: 'r1', state: 1, error: 0 },
    { room_id: null, state: -1, error: 7 }, { room_id: 'r3', state: 2, error: TOP }], 3], {
    infos: [{ state: 1, error: 0, room_id: 'r1' }, { state: -1, error: 7, room_id: '' },
      { state: 2, error: -TOP, room_id: 'r3' }],
    info_count: 3,
  }],
  ['onForwardStreamStateChanged', [[{ room_id: 'r1', state: 1, error: 0 }], 0], { infos: [], info_count: 0 }],
  ['onForwardStreamStateChanged', [null, 2], { infos: [], info_count: 2 }],
  ['onForwardStreamEvent',
    [[{ room_id: 'r1', event: 1 }, { room_id: null, event: -4 }, { room_id: 'r3', event: 3 }], 3],
    {
      infos: [{ room_id: 'r1', event: 1 }, { room_id: '', event: -4 }, { room_id: 'r3', event: 3 }],
      info_count: 3,
    }],
  ['onForwardStreamEvent', [null, 1], { infos: [], info_count: 1 }],
  ['onRangeAudioInfo', [[{ user_id: 'a', factor: 10 }, { user_id: null, factor: -1 }], 2],
    { range_audio_info: [{ factor: 10, user_id: 'a' }, { factor: -1, user_id: '' }], len: 2 }],
  ['onRangeAudioInfo', [[], 0], { range_audio_info: [], len: 0 }],
  ['onRangeAudioInfo', [null, 3], { range_audio_info: [], len: 3 }],
];
test('range audio events flow once the handler is registered as observer', async () => {
  assert.equal(fireRoom('ev', 'onRangeAudioInfo', [[{ user_id: 'a', factor: 1 }], 1]), 1);
  await settle(events, { room: 'ev' });
  assert.equal(events.events.length, 0, 'no observer yet');
  assert.equal(room.registerRangeAudioObserver(), 0);
});

test('the fourteen events: Type and Object with keys in order', async () => {
  for (const [op, args, object] of cases) {
    assert.equal(fireRoom('ev', op, args), 1, op);
    const event = await events.next(op);
    assert.equal(JSON.stringify(event), JSON.stringify({ Type: op, Object: object }), op);
  }
  // onLocalStreamStats: two is_screen keys, each from its own field.
  fireRoom('ev', 'onLocalStreamStats', [localStats]);
  const local = (await events.next('onLocalStreamStats')).Object;
  assert.deepEqual([local.video_stats.is_screen, local.is_screen], [true, false]);
  assert.equal(Object.keys(roomStatsOut).length, 21);
  assert.equal(events.events.length, 0);
});

test('their log lines: status lines, callback lines and the forwarding room count', async () => {
  const before = host.log().length;
  fireRoom('ev', 'onRoomStats', [{}]);
  fireRoom('ev', 'onNetworkQuality', [quality('me', 1), [], 0]);
  fireRoom('ev', 'onForwardStreamStateChanged', [[{ room_id: 'a' }, { room_id: 'b' }, { room_id: 'c' }], 3]);
  fireRoom('ev', 'onForwardStreamStateChanged', [[], 0]);
  fireRoom('ev', 'onForwardStreamStateChanged', [null, 2]);
  fireRoom('ev', 'onRoomBinaryMessageReceived', ['bob', 1, 'x']);
  await events.count('onRoomBinaryMessageReceived', 1);
  events.events.length = 0;
  const named = /RoomStats|RtcStats|NetworkQuality|ForwardStream|RoomBinary/;
  const lines = host.log().slice(before).filter((l) => named.test(l));
  const expected = [
    /^\+onRoomStats\(\d+\)$/, /^-onRoomStats\(\d+\), status: 0$/,
    /^\+onNetworkQuality\(\d+\)$/, /^-onNetworkQuality\(\d+\) status:0$/,
    ...Array(3).fill(0).flatMap(() => [
      /^\+onForwardStreamStateChanged\(\d+\)$/, /^-onForwardStreamStateChanged\(\d+\), status: 0$/]),
    /^\+onRoomBinaryMessageReceived\(\d+\)$/, /^-onRoomBinaryMessageReceived\(\d+\), status: 0$/,
    'OnRtcStats, +callback', 'OnRtcStats, -callback',
    'onNetworkQuality, +callback', 'onNetworkQuality, -callback',
    ...[3, 0, 0].flatMap((n) => [
      'onForwardStreamStateChanged, +callback', `onForwardStreamStateChanged: roomCount: ${n}`,
      'onForwardStreamStateChanged, -callback']),
    'onRoomBinaryMessageReceived, +callback', 'onRoomBinaryMessageReceived, -callback',
  ];
  assert.equal(lines.length, expected.length, lines.join('\n'));
  expected.forEach((p, i) =>
    assert.ok(p instanceof RegExp ? p.test(lines[i]) : p === lines[i], `${lines[i]} / ${p}`),
  );
});

test('while joined the stand-in reports room statistics and network quality', async () => {
  const queue = new EventQueue();
  const joined = new sdk.pmRTCRoom('periodic', queue.callback);
  const config = {
    room_profile_type: 0, is_auto_subscribe_audio: true, is_auto_subscribe_video: true,
    is_auto_publish: true,
    remote_video_config: { framerate: 15, resolution_width: 640, resolution_height: 360 },
  };
  assert.equal(joined.joinRoom('t', { uid: 'me', extra_info: '' }, config), 0);
  await queue.next('onUserJoined');
  await queue.count('onRoomStats', 2);
  const quality = await queue.next(
    (e) => e.Type === 'onNetworkQuality' && e.Object.remoteQualities.length === 1,
  );
  assert.equal(quality.Object.localQuality.uid, 'me');
  assert.equal(quality.Object.remoteQualities[0].uid, 'alice');
  const stats = queue.take('onRoomStats').at(-1).Object;
  assert.equal(stats.user_count, 2);
  assert.equal(Object.keys(stats).length, 21);
  assert.equal(joined.leaveRoom(), 0);
  // Reports come from the room's own worker: none once it has reported leaving.
  await queue.next('onLeaveRoom');
  queue.events.length = 0;
  // Several report intervals on the stand-in's clock, then a marker of the
  // room: a report after the leave would have come before it.
  await settle(host.events, { afterMs: 150 });
  await settle(queue, { room: 'periodic' });
  assert.deepEqual(queue.events.map((e) => e.Type), []);
  assert.equal(events.events.length, 0, 'the other room saw none of it');
  assert.equal(joined.destroy(), 0);
});
