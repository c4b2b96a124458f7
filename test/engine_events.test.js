'use strict';
// Engine events of connection, warnings, video sizes, system figures, media
// state, first frames, SEI, mixing and alarms: operation and arguments in,
// event object out; their log lines; the operations that deliver nothing.
const { test, after } = require('node:test');
const assert = require('node:assert');
const { sdk, driver, EventQueue, tempDir, logLines, PREFIX, settle } = require('./helpers');

// Thread-safe functions keep the process alive; exit once the last report is out.
after(() => setTimeout(() => process.exit(), 100));

// An engine whose callback notes how many log lines existed when each event arrived.
const dir = tempDir();
const events = new EventQueue();
const linesAtCall = new WeakMap();
const video = new sdk.pmRTCVideo();
assert.strictEqual(
  video.createRTCVideo(
    'test-app',
    dir,
    (e) => {
      linesAtCall.set(e, logLines(dir).length);
      events.callback(e);
    },
    '{}',
  ),
  0,
);

// [level letter, message] of every log line.
const lines = () =>
  logLines(dir).map((l) => {
    const m = PREFIX.exec(l);
    assert.ok(m, `whole line: ${l}`);
    return [m[1], l.slice(m[0].length)];
  });

// Deep equality plus the order of every object's keys.
function assertEvent(actual, expected, where) {
  assert.deepStrictEqual(actual, expected, where);
  const order = (a, e, at) => {
    if (e === null || typeof e !== 'object') return;
    assert.deepStrictEqual(Object.keys(a), Object.keys(e), `${where}: ${at}`);
    for (const k of Object.keys(e)) order(a[k], e[k], `${at}.${k}`);
  };
  order(actual, expected, 'event');
}

// Fires op and answers its event, with the log lines it added.
async function fire(op, args, type = op) {
  await settled;
  const before = logLines(dir).length;
  assert.strictEqual(driver.fire(op, args), true, op);
  const event = await events.next(type);
  return { event, added: lines().slice(before), atCall: linesAtCall.get(event) - before };
}

// The stand-in reports connecting and connected on its own after creation.
const settled = events.count('onConnectionStateChanged', 2).then(() => {
  assert.deepStrictEqual(
    events.take('onConnectionStateChanged').map((e) => e.Object.state),
    [2, 3],
  );
});

const TOP = 0x80000000 | 0; // 32 bits with the top bit set, passed as a negative int
const key = (room_id, user_id, stream_index) => ({ room_id, user_id, stream_index });
const user = (user_id, meta_data) => ({ user_id, meta_data });
const frame = { width: -1, height: 720, rotation: TOP };
const frameOut = { width: -1, height: 720, rotation: 2 ** 31 };
const sei = Buffer.from([0x61, 0x62, 0x00, 0x63, 0x64]);

// [op, args, Object]; the event's Type is the op's own name.
const cases = [
  ['onConnectionStateChanged', [4], { state: 4 }],
  ['onConnectionStateChanged', [-1], { state: 2 ** 32 - 1 }],
  ['onWarning', [-1], { code: -1 }],
  ['onError', [TOP], { code: TOP }],
  ['onFirstLocalVideoFrameCaptured', [1, frame], { index: 1, info: frameOut }],
  [
    'onLocalVideoSizeChanged',
    [-1, { width: 640, height: 360, rotation: 90 }],
    { index: 2 ** 32 - 1, info: { width: 640, height: 360, rotation: 90 } },
  ],
  [
    'onRemoteVideoSizeChanged',
    [key('room-1', null, 1), frame],
    { key: { user_id: '', room_id: 'room-1', stream_index: 1 }, info: frameOut },
  ],
  [
    'onFirstRemoteVideoFrameRendered',
    [key(null, 'user-2', -1), frame],
    { key: { user_id: 'user-2', room_id: '', stream_index: 2 ** 32 - 1 }, info: frameOut },
  ],
  [
    'onFirstRemoteVideoFrameDecoded',
    [key('r', 'u', 0), { width: 1920, height: 1080, rotation: 270 }],
    {
      key: { user_id: 'u', room_id: 'r', stream_index: 0 },
      info: { width: 1920, height: 1080, rotation: 270 },
    },
  ],
  [
    'onSysStats',
    [
      {
        cpu_cores: -1,
        cpu_app_usage: 0.125,
        cpu_total_usage: 0.5,
        memory_usage: 312.75,
        full_memory: 2n ** 63n,
        total_memory_usage: 2n ** 64n - 1n,
        free_memory: 123456789012345n,
        memory_ratio: 1e-3,
        total_memory_ratio: 0.75,
      },
    ],
    {
      cpu_cores: 2 ** 32 - 1,
      cpu_app_usage: 0.125,
      cpu_total_usage: 0.5,
      memory_usage: 312.75,
      full_memory: 2 ** 63,
      total_memory_usage: 2 ** 64,
      free_memory: 123456789012345,
      memory_ratio: 1e-3,
      total_memory_ratio: 0.75,
    },
  ],
  ['onLogReport', ['live', null], { log_type: 'live', log_content: '' }],
  ['onLogReport', [null, 'text'], { log_type: '', log_content: 'text' }],
  ['onLocalAudioStateChanged', [TOP, -1], { state: 2 ** 31, error: 2 ** 32 - 1 }],
  [
    'onLocalVideoStateChanged',
    [-1, TOP, -1],
    { streamIndex: -1, state: 2 ** 31, error: 2 ** 32 - 1 },
  ],
  [
    'onRemoteAudioStateChanged',
    [key('r', 'u', -1), 2, -1],
    { key: { room_id: 'r', stream_index: -1, user_id: 'u' }, state: 2, reason: 2 ** 32 - 1 },
  ],
  [
    'onRemoteVideoStateChanged',
    [key(null, null, 1), TOP, 4],
    { key: { room_id: '', stream_index: 1, user_id: '' }, state: 2 ** 31, reason: 4 },
  ],
  ['onUserStartAudioCapture', ['R', 'U'], { user_id: 'U', room_id: 'R' }],
  ['onUserStopAudioCapture', ['R', null], { user_id: '', room_id: 'R' }],
  ['onUserStartVideoCapture', [null, 'U'], { user_id: 'U', room_id: '' }],
  ['onUserStopVideoCapture', ['R2', 'U2'], { user_id: 'U2', room_id: 'R2' }],
  ['onFirstLocalAudioFrame', [-1], { index: -1 }],
  [
    'onFirstRemoteAudioFrame',
    [key('r', 'u', -1)],
    { room_id: 'r', stream_index: -1, user_id: 'u' },
  ],
  [
    'onSimulcastSubscribeFallback',
    [
      {
        uid: 'u',
        is_screen: true,
        before_video_index: -1,
        after_video_index: 2,
        before_enable: false,
        after_enable: true,
        reason: -3,
      },
    ],
    {
      uid: 'u',
      is_screen: true,
      before_video_index: -1,
      after_video_index: 2,
      before_enable: false,
      after_enable: true,
      reason: -3,
    },
  ],
  ...[
    'onAudioFrameSendStateChanged',
    'onVideoFrameSendStateChanged',
    'onScreenVideoFrameSendStateChanged',
    'onAudioFramePlayStateChanged',
    'onVideoFramePlayStateChanged',
    'onScreenVideoFramePlayStateChanged',
  ].flatMap((op) => [
    [
      op,
      ['room', user('u', 'meta'), 1],
      { user: { user_id: 'u', meta_data: 'meta' }, state: 1, room_id: 'room' },
    ],
    [
      op,
      [null, user(null, null), TOP + 1],
      { user: { user_id: '', meta_data: '' }, state: 2 ** 31 + 1, room_id: '' },
    ],
  ]),
  [
    'onSEIMessageReceived',
    [key('r', 'u', -1), sei, 5],
    { stream_key: { room_id: 'r', stream_index: -1, user_id: 'u' }, message: 'ab\u0000cd' },
  ],
  [
    'onSEIMessageReceived',
    [key(null, null, 0), Buffer.from('abcdef'), 3],
    { stream_key: { room_id: '', stream_index: 0, user_id: '' }, message: 'abc' },
  ],
  // no bytes to read: a null pointer with a length, a length of 0 or below
  ...[
    [null, 5],
    [sei, 0],
    [sei, -1],
  ].map(([bytes, length]) => [
    'onSEIMessageReceived',
    [key('r', 'u', 1), bytes, length],
    { stream_key: { room_id: 'r', stream_index: 1, user_id: 'u' }, message: '' },
  ]),
  ['onAudioMixingStateChanged', [-5, TOP, -1], { mix_id: -5, state: 2 ** 31, error: 2 ** 32 - 1 }],
  ['onNetworkTypeChanged', [-1], { type: -1 }],
  [
    'onPerformanceAlarms',
    [-1, null, -1, { width: 320, height: -1, frame_rate: 15 }],
    { mode: -1, room_id: '', reason: -1, data: { width: 320, height: -1, frame_rate: 15 } },
  ],
  [
    'onStreamMixingEvent',
    [TOP, null, -1, 2],
    { event: 2 ** 31, task_id: '', error: 2 ** 32 - 1, mix_type: 2 },
  ],
  [
    'onStreamMixingEvent',
    [1, 'task-9', 0, TOP],
    { event: 1, task_id: 'task-9', error: 0, mix_type: 2 ** 31 },
  ],
];

const bigints = (k, v) => (typeof v === 'bigint' ? `${v}n` : v);

test('each operation delivers one event: Type, then Object with its keys in order', async () => {
  for (const [op, args, object] of cases) {
    const { event } = await fire(op, args);
    assertEvent(event, { Type: op, Object: object }, `${op} ${JSON.stringify(args, bigints)}`);
  }
  // Anything more the calls queued arrives before a marker fired after them.
  await settle(events);
  assert.deepStrictEqual(events.events, [], 'no event beyond one per call');
});

test('two first-frame events with the same arguments differ only by Type', async () => {
  const args = ['room', user('u', null), 7];
  const a = await fire('onScreenVideoFramePlayStateChanged', args);
  const b = await fire('onAudioFrameSendStateChanged', args);
  assert.deepStrictEqual(a.event.Object, b.event.Object);
});

// Log lines of representative events:
// [op, args, [level, pattern] in order, index of the last line before the callback]
const logCases = [
  [
    'onConnectionStateChanged',
    [4],
    [
      ['I', /^\+onConnectionStateChanged\(\d+\)$/],
      ['I', /^-onConnectionStateChanged\(\d+\), status: 0$/],
      ['I', /^onConnectionStateChanged, \+callback$/],
      ['I', /^onConnectionStateChanged, -callback$/],
    ],
    2,
  ],
  [
    'onWarning',
    [-1],
    [
      ['I', /^\+onWarning\(\d+\)$/],
      ['I', /^-onWarning\(\d+\), status: 0$/],
      ['I', /^onWarning, \+callback$/],
      ['I', /^onWarning, callback, warn: -1$/],
      ['I', /^onWarning, -callback$/],
    ],
    3,
  ],
  [
    'onFirstRemoteVideoFrameDecoded',
    [key('r', 'u', 0), frame],
    [
      ['I', /^\+onFirstRemoteVideoFrameDecoded\(\d+\)$/],
      ['I', /^-onFirstRemoteVideoFrameDecoded\(\d+\) status: 0$/],
      ['I', /^onFirstRemoteVideoFrameDecoded, \+callback$/],
      ['I', /^onFirstRemoteVideoFrameDecoded, -callback$/],
    ],
    2,
  ],
  [
    'onError',
    [-7],
    [
      ['I', /^\+onError\(\d+\)$/],
      ['I', /^-onError\(\d+\), status: 0$/],
      ['I', /^onError, \+callback$/],
      ['I', /^onError, callback, err: -7$/],
      ['I', /^onError, -callback$/],
    ],
    3,
  ],
  [
    'onLocalAudioStateChanged',
    [1, TOP],
    [
      ['I', /^TavroRTCVideo::onLocalAudioStateChanged state=1 error=-2147483648$/],
      ['I', /^onLocalAudioStateChanged, \+callback$/],
      ['I', /^\[onLocalAudioStateChanged\], -callback$/],
    ],
    1,
  ],
  [
    'onNetworkTypeChanged',
    [-1],
    [
      ['I', /^TavroRTCVideo::onNetworkTypeChanged type=-1$/],
      ['I', /^onNetworkTypeChanged, \+callback$/],
      ['I', /^\[onNetworkTypeChanged\], -callback$/],
    ],
    1,
  ],
  ['onSysStats', [{ cpu_cores: 4 }], [], -1],
  ['onLogReport', [null, null], [], -1],
  [
    'onUserStopAudioCapture',
    ['room', null],
    [
      ['I', /^TavroRTCVideo::onUserStopAudioCapture user_id=$/],
      ['I', /^onUserStopAudioCapture, \+callback$/],
      ['I', /^\[onUserStopAudioCapture\], -callback$/],
    ],
    1,
  ],
  [
    'onSimulcastSubscribeFallback',
    [{ uid: 'u7' }],
    [
      ['I', /^TavroRTCVideo::onSimulcastSubscribeFallback {2}uid = u7$/],
      ['I', /^\[onSimulcastSubscribeFallback\], \+callback$/],
      ['I', /^\[onSimulcastSubscribeFallback\], -callback$/],
    ],
    1,
  ],
  [
    'onRemoteVideoStateChanged',
    [key('r9', null, -1), 1, 2],
    [
      ['I', /^TavroRTCVideo::onRemoteVideoStateChanged StreamIndex=-1 roomId = r9, uid = $/],
      ['I', /^\[onRemoteVideoStateChanged\], \+callback$/],
      ['I', /^\[onRemoteVideoStateChanged\], -callback$/],
    ],
    1,
  ],
  [
    'onVideoFramePlayStateChanged',
    ['room', user('u', null), TOP + 1],
    [
      [
        'I',
        /^TavroRTCVideo::onVideoFramePlayStateChanged userId=u meta_data = , state = -2147483647$/,
      ],
      ['I', /^\[onVideoFramePlayStateChanged\], \+callback$/],
      ['I', /^\[onVideoFramePlayStateChanged\], -callback$/],
    ],
    1,
  ],
  [
    'onSEIMessageReceived',
    [key('r', 'u', 0), sei, 5],
    [
      ['D', /^onSEIMessageReceived, \+callback$/],
      ['D', /^\[onSEIMessageReceived\], onCustomMessage, -callback msg: ab$/],
    ],
    0,
  ],
  [
    'onAudioMixingStateChanged',
    [3, TOP, 1],
    [
      ['I', /^TavroRTCVideo::onAudioMixingStateChanged mix_id=3 state=-2147483648 error = 1$/],
      ['I', /^onAudioMixingStateChanged, \+callback$/],
      ['I', /^\[onAudioMixingStateChanged\], -callback$/],
    ],
    1,
  ],
  [
    'onPerformanceAlarms',
    [0, 'room', 1, { width: 1, height: 2, frame_rate: 3 }],
    [
      ['I', /^onPerformanceAlarms, \+callback$/],
      ['I', /^\[onPerformanceAlarms\], -callback$/],
    ],
    0,
  ],
  [
    'onStreamMixingEvent',
    [1, 'task', 0, 0],
    [
      ['D', /^onStreamMixingEvent, \+callback$/],
      ['D', /^\[onStreamMixingEvent\], -callback$/],
    ],
    0,
  ],
];

test('log lines: texts, levels, order, and the callback between opening and closing', async () => {
  for (const [op, args, want, lastBeforeCall] of logCases) {
    const { added, atCall } = await fire(op, args);
    assert.strictEqual(added.length, want.length, `${op}: ${JSON.stringify(added)}`);
    want.forEach(([level, pattern], i) => {
      assert.strictEqual(added[i][0], level, `${op} line ${i} level`);
      assert.match(added[i][1], pattern, `${op} line ${i}`);
    });
    assert.strictEqual(atCall, lastBeforeCall + 1, `${op}: lines written when the callback ran`);
  }
});

test('default operations deliver nothing and log nothing', async () => {
  await settled;
  const defaults = [
    ['onAudioPlaybackDeviceChanged', [1]],
    ['onAudioRouteChanged', [1]],
    ['onMediaDeviceStateChanged', ['dev', 1, 1, 0]],
    ['onMediaDeviceWarning', ['dev', 1, 1]],
    ['onAudioDeviceWarning', ['dev', 1, 1]],
    ['onVideoDeviceWarning', ['dev', 1, 1]],
    ['onCreateRoomStateChanged', ['room', 0]],
    ['onHttpProxyState', [1]],
    ['onHttpsProxyState', [1]],
    ['onSocks5ProxyState', [1, 'c', 'p', 'l', 'r']],
    ['onSEIStreamUpdate', [key('r', 'u', 0), 0]],
    ['onStreamSyncInfoReceived', [key('r', 'u', 0), 0, sei, 5]],
    ['onUserMuteAudio', ['r', 'u', 1]],
    ['onUserMuteVideo', ['r', 'u', 1]],
    ['onCloudProxyConnected', [10]],
  ];
  const before = logLines(dir).length;
  for (const [op, args] of defaults) assert.strictEqual(driver.fire(op, args), true, op);
  // A delivered marker shows that anything queued before it has been delivered too.
  assert.strictEqual(driver.fire('onLogReport', ['marker', '']), true);
  await events.next('onLogReport');
  assert.deepStrictEqual(events.events, []);
  assert.deepStrictEqual(logLines(dir).slice(before), []);
});
