'use strict';
// The room's publishing, subscribing, message, forwarding, range and spatial
// audio methods: one table for the shaped ones, then the ones with logic of
// their own (binary sends, forwarding lists, positional audio objects).
const { test, after } = require('node:test');
const assert = require('node:assert/strict');
const {
  sdk, driver, createEngine, until, logLines, methodLine: line, observeCall, assertLines,
  assertControlCases, settle,
} = require('./helpers');

after(() => setTimeout(() => process.exit(0), 100));

const noop = () => {};
const host = createEngine();
const events = [];
const room = new sdk.pmRTCRoom('m', (e) => events.push(e));
const inert = new sdk.pmRTCRoom(5, noop); // bad arguments: no SDK room

// What a room method answered, threw, logged and left in the journal (without
// the room key every room entry has).
const observe = (target, method, args) => {
  const got = observeCall(host.dir, target, method, args);
  got.journal = got.journal.map(([op, { room: _, ...rest }]) => [op, rest]);
  return got;
};

const range = (op, args) => [['getRangeAudio', {}], [op, args]];
const spatial = (op, args) => [['getSpatialAudio', {}], [op, args]];
const refused = ['@ param is not valid'];

// [method, args, SDK calls [op, args], answer, log lines, scripted answers]
const shaped = [
  ['setRemoteVideoConfig', ['bob', { framerate: 15, resolution_width: 640, resolution_height: 360 }],
    [['setRemoteVideoConfig',
      { user_id: 'bob', config: { framerate: 15, resolution_height: 360, resolution_width: 640 } }]],
    0, ['+@', '@, user_id: bob framerate=15 resolution_height=360 resolution_width=640', '-@, ret: 0']],
  ['setRemoteVideoConfig', ['bob', null], [], -1, ['+@', '@, Param is invalid', '-@, ret: -1']],
  ['publishStream', [4], [['publishStream', { type: 4 }]], 0, ['+@', '+@ mediatype: 4', '-@, ret: 0']],
  ['publishStream', ['4'], [], -1, ['+@', '@, Param is invalid', '-@, ret: -1']],
  ['unpublishStream', [-2], [['unpublishStream', { type: -2 }]], 0,
    ['+@', '+@ mediatype: -2', '-@, ret: 0']],
  ['publishScreen', [], [], -1, ['+@', '@, Param is invalid', '-@ ret: -1']],
  ['subscribeStream', [7, 1], [], -1, ['+@', '@, Param is invalid', '-@ ret: -1']],
  ['subscribeStream', ['bob', '1'], [], -1, ['+@', '@, Param is invalid', '-@ ret: -1']],
  ['pauseAllSubscribedStream', [4], [['pauseAllSubscribedStream', { type: 4 }]], 0,
    ['+@', '-@, ret: 0 controlType = 4']],
  ['pauseAllSubscribedStream', [], [], -1,
    ['+@', '@ param is not valid', '-@, ret: -1 controlType = -1']],
  ['resumeAllSubscribedStream', [-1], [['resumeAllSubscribedStream', { type: -1 }]], 0,
    ['+@', '-@, ret: 0 controlType = -1']],
  // The message id is only logged; the SDK's refusal does not change the answer.
  ['sendUserMessage', ['bob', 'hi', 2], [['sendUserMessage', { uid: 'bob', message: 'hi', config: 2 }]],
    0, ['+@', '+@ uid=bob messgae=hi config=2', '-@, res: -77 ', '-@,  ret: 0 '],
    { sendUserMessage: -77 }],
  ['sendUserMessage', ['bob', 5, 2], [], -1, ['+@', ...refused, '-@,  ret: -1 ']],
  ['sendRoomMessage', ['all'], [['sendRoomMessage', { message: 'all' }]], 2 ** 53,
    ['+@', '+@ message=all ', '-@ res: 9007199254740993'], { sendRoomMessage: '9007199254740993' }],
  ['sendRoomMessage', [null], [], -1, ['+@', ...refused, '-@ res: -1']],
  ['stopForwardStreamToRooms', [], [['stopForwardStreamToRooms', {}]], 0, ['+@', '-@, ret: 0  ']],
  ['pauseForwardStreamToAllRooms', [], [['pauseForwardStreamToAllRooms', {}]], 0,
    ['+@', '-@, ret: 0  ']],
  ['resumeForwardStreamToAllRooms', [], [['resumeForwardStreamToAllRooms', {}]], 0,
    ['+@', '-@, ret: 0  ']],
  ['enableRangeAudio', [true], range('enableRangeAudio', { enable: true }), 0,
    ['+@', '@  enable: 1 ret: 0']],
  ['enableRangeAudio', [1], [['getRangeAudio', {}]], -1, ['+@', ...refused, '@  enable: 0 ret: -1']],
  ['updateReceiveRange', [{ min: 10, max: 100 }], range('updateReceiveRange', { min: 10, max: 100 }),
    -4, ['+@', '@ param is not valid min: 10 max: 100', '@   ret: -4'], { updateReceiveRange: -4 }],
  ['updateReceiveRange', ['10'], [['getRangeAudio', {}]], -1, ['+@', ...refused, '@   ret: -1']],
  ['updateRangePosition', [{ x: 1, y: -2, z: 3.9 }], range('updateRangePosition', { x: 1, y: -2, z: 3 }),
    0, ['+@', '@ param is not valid x: 1 y: -2 z: 3', '@  ret: 0']],
  ['registerRangeAudioObserver', [], range('registerRangeAudioObserver', { observer: true }), 0,
    ['+@', '@  ret: 0']],
  ['setAttenuationModel', [2, 0.1],
    range('setAttenuationModel', { type: 2, coefficient: Math.fround(0.1) }),
    5, ['+@', '@ param is not valid enable: 2 type: 2 cofficient: 0.100000', '@  ret: 5'],
    { setAttenuationModel: 5 }],
  ['setAttenuationModel', [2, '0.1'], [['getRangeAudio', {}]], -1, ['+@', ...refused, '@  ret: -1']],
  ['enableSpatialAudio', [false], spatial('enableSpatialAudio', { enable: false }), 0,
    ['+@', '@  enable: 0 ret: 0']],
  ['updateSpatialPosition', [{ x: -1, y: 0, z: 2 ** 31 }],
    spatial('updateSpatialPosition', { x: -1, y: 0, z: -(2 ** 31) }), 3,
    ['+@', '@ param is not valid x: -1 y: 0 z: -2147483648', '@  3'], { updateSpatialPosition: 3 }],
  ['updateSpatialPosition', [], [['getSpatialAudio', {}]], -1, ['+@', ...refused, '@  -1']],
  ['disableRemoteOrientation', [], spatial('disableRemoteOrientation', {}), 0, ['+@', '@  ret: 0']],
];

test('the shaped methods: SDK call, answer and log lines', () => {
  assertControlCases(host.dir, room, shaped, {
    journal: (j) => j.map(([op, { room: _, ...rest }]) => [op, rest]),
  });
});

test('every method of a room without an SDK room answers -1 and asks nothing', () => {
  const methods = [...new Set(shaped.map((c) => c[0]))].concat([
    'unpublishScreen', 'unsubscribeStream', 'subscribeScreen', 'unsubscribeScreen',
    'sendUserBinaryMessage', 'sendRoomBinaryMessage', 'startForwardStreamToRooms',
    'updateForwardStreamToRooms', 'updateSelfOrientation',
  ]);
  assert.equal(new Set(methods).size, 29);
  for (const method of methods) {
    // Arguments that would pass every test.
    const good = shaped.find((c) => c[0] === method && c[3] !== -1)?.[1] ?? [];
    const got = observe(inert, method, good);
    assert.equal(got.answer, -1, method);
    assert.deepEqual(got.journal, [], method);
    assert.equal(got.lines.length, 3, `${method}: ${got.lines.join(' | ')}`);
    assert.match(got.lines[0], line(method, '+@'));
    assert.match(got.lines[1], line(method, '@, m_pRtcRoom is nullptr'));
    assert.match(got.lines[2], /-1/, method);
  }
});

test('screen and subscribe methods map the type: 3 and 2 stay, the rest is 1', () => {
  const types = [[0, 1], [1, 1], [4, 1], [-2, 1], [2, 2], [2.7, 2], [3, 3]];
  const methods = ['publishScreen', 'unpublishScreen', 'subscribeStream', 'unsubscribeStream',
    'subscribeScreen', 'unsubscribeScreen'];
  for (const method of methods) {
    const withUser = method.includes('subscribe');
    for (const [type, passed] of types) {
      const got = observe(room, method, withUser ? ['bob', type] : [type]);
      const what = `${method}(${type})`;
      assert.equal(got.answer, 0, what);
      const sdkArgs = withUser ? { user_id: 'bob', type: passed } : { type: passed };
      assert.deepEqual(got.journal, [[method, sdkArgs]], what);
      const shown = Math.trunc(type);
      // The detail line shows the type before mapping: after the call for the
      // screen methods, before it for the subscribe ones.
      assertLines(method, got.lines, withUser
        ? ['+@', `+@ user_id: bob mediatype: ${shown}`, '-@ ret: 0']
        : ['+@', `+@ mediatype: ${shown}`, '-@ ret: 0'], what);
    }
  }
});

test('binary sends hand over the array bytes in place, never more than it holds', async () => {
  // Views that start inside their buffer, whose bytes go on beyond the view.
  const backing = Buffer.from('xxxxABCDEFGH');
  const view = new Uint8Array(backing.buffer, backing.byteOffset + 4, 3); // "ABC"
  const wide = new Uint16Array(new Uint8Array([0x61, 0x62, 0x00, 0x63]).buffer); // 4 bytes
  const cases = [
    // [method, args, SDK call (null: refused), detail line]
    ['sendRoomBinaryMessage', [3, view], ['sendRoomBinaryMessage', { size: 3, message: [65, 66, 67] }],
      '+@ size=3 message=ABC '],
    ['sendRoomBinaryMessage', [2, view], ['sendRoomBinaryMessage', { size: 2, message: [65, 66] }],
      '+@ size=2 message=ABC '],
    ['sendRoomBinaryMessage', [4, wide],
      ['sendRoomBinaryMessage', { size: 4, message: [0x61, 0x62, 0, 0x63] }],
      '+@ size=4 message=ab '],
    ['sendRoomBinaryMessage', [0, new Uint8Array(0)],
      ['sendRoomBinaryMessage', { size: 0, message: [] }],
      '+@ size=0 message= '],
    ['sendRoomBinaryMessage', [4, view], null],
    ['sendRoomBinaryMessage', [-1, view], null],
    ['sendRoomBinaryMessage', ['3', view], null],
    ['sendRoomBinaryMessage', [3, [65, 66, 67]], null],
    ['sendUserBinaryMessage', ['bob', 3, view, 1],
      ['sendUserBinaryMessage', { uid: 'bob', length: 3, message: [65, 66, 67], config: 1 }],
      '+@ uid=bob length=3 message=ABC config=1'],
    ['sendUserBinaryMessage', ['bob', 4, view, 1], null],
    ['sendUserBinaryMessage', ['bob', -3, view, 1], null],
    ['sendUserBinaryMessage', ['bob', 3, view], null],
  ];
  driver.raw.scriptText('sendRoomBinaryMessage', '41');
  driver.raw.scriptText('sendUserBinaryMessage', '42');
  for (const [method, args, call, detail] of cases) {
    const shown = args.map((a) => (ArrayBuffer.isView(a) ? `[${a.byteLength} bytes]` : JSON.stringify(a)));
    const what = `${method}(${shown})`;
    const got = observe(room, method, args);
    const id = method === 'sendRoomBinaryMessage' ? 41 : 42;
    const exit = method === 'sendRoomBinaryMessage' ? '-@,  res: ' : '-@ res: ';
    assert.equal(got.answer, call ? id : -1, what);
    assert.deepEqual(got.journal, call ? [call] : [], what);
    assertLines(method, got.lines,
      call ? ['+@', detail, `${exit}${id}`] : ['+@', '@ param is not valid', `${exit}-1`], what);
  }
  driver.clearScripts();
  // Each accepted send reports its result with the same id shortly after.
  const results = () =>
    events.filter((e) => e.Type.endsWith('MessageSendResult') && [41, 42].includes(e.Object.msgid));
  await until(() => results().length >= 5);
  // The results come on the stand-in's clock: a marker from it well after
  // them, then one of the room, show no more of them were queued.
  await settle(host.events, { afterMs: 50 });
  const marker = 2000000001;
  assert.equal(driver.raw.fireRoom('m', 'onRoomStateChanged', ['m', 'settle', marker, '']), 1);
  assert.ok(await until(() => events.some((e) => e.Object && e.Object.state === marker)), 'room marker');
  assert.deepEqual(
    results().map((e) => [e.Type, e.Object]),
    [
      ...Array(4).fill(['onRoomMessageSendResult', { msgid: 41, error: 0 }]),
      ['onUserMessageSendResult', { msgid: 42, error: 0 }],
    ],
  );
});

test('forwarding lists reach the SDK whole, token first, and no token is logged', () => {
  const dests = [
    { room_id: 'r1', token: 'tok-1' },
    { room_id: 'a-room-id-well-beyond-any-short-string-buffer', token: 'T'.repeat(300) },
    { room_id: '', token: 'tok-3' },
    { room_id: 'r4', token: 'tok-4-long-enough-to-live-on-the-heap' },
  ];
  const sdkList = (list) => ({ count: list.length, dests: list.map((d) => [d.token, d.room_id]) });
  const start = observe(room, 'startForwardStreamToRooms', [{ forward_stream_dests: dests }]);
  assert.equal(start.answer, 0);
  assert.deepEqual(start.journal, [['startForwardStreamToRooms', sdkList(dests)]]);
  assertLines('startForwardStreamToRooms', start.lines, ['+@', '-@, ret: 0  '], 'start');

  // Many destinations: every text as given, in order; the SDK's result answered.
  const many = Array.from({ length: 40 }, (_, i) => ({
    room_id: `room-${i}`.repeat(i % 7),
    token: `secret-${i}`.repeat((i % 5) + 1),
  }));
  driver.script('updateForwardStreamToRooms', -3);
  const update = observe(room, 'updateForwardStreamToRooms', [{ forward_stream_dests: many }]);
  driver.clearScripts();
  assert.equal(update.answer, -3);
  assert.deepEqual(update.journal, [['updateForwardStreamToRooms', sdkList(many)]]);
  assertLines('updateForwardStreamToRooms', update.lines, ['+@', '-@, ret: -3 '], 'update');

  const empty = observe(room, 'startForwardStreamToRooms', [{ forward_stream_dests: [] }]);
  assert.deepEqual(
    [empty.answer, empty.journal],
    [0, [['startForwardStreamToRooms', { count: 0, dests: [] }]]],
  );

  // Not an object: refused before any SDK call.
  const bad = observe(room, 'startForwardStreamToRooms', ['r1']);
  assert.deepEqual([bad.answer, bad.journal], [-1, []]);
  assertLines('startForwardStreamToRooms', bad.lines,
    ['+@', '@ param is not valid', '-@, ret: -1  '], 'bad');

  // Lists sized by JavaScript: above the limit they are refused unread.
  for (const length of [2 ** 32 - 1, 2 ** 31, 10001]) {
    const sparse = [];
    sparse.length = length;
    const huge = observe(room, 'startForwardStreamToRooms', [{ forward_stream_dests: sparse }]);
    assert.equal(huge.answer, -1, `length ${length}`);
    assert.deepEqual(huge.journal, [], `length ${length}`);
    assertLines('startForwardStreamToRooms', huge.lines, ['+@', ...refused, '-@, ret: -1  '], 'huge');
  }

  // Failed reads: the SDK is still called, then JavaScript gets the exception.
  const noArray = observe(room, 'startForwardStreamToRooms', [{ forward_stream_dests: 'r1' }]);
  assert.ok(noArray.error instanceof Error);
  assert.deepEqual(noArray.journal, [['startForwardStreamToRooms', { count: 0, dests: [] }]]);
  const noToken = observe(room, 'updateForwardStreamToRooms',
    [{ forward_stream_dests: [{ room_id: 'r1' }, dests[0]] }]);
  assert.ok(noToken.error instanceof Error);
  assert.deepEqual(noToken.journal,
    [['updateForwardStreamToRooms', { count: 2, dests: [['', 'r1'], ['', '']] }]]);

  const tokens = [...dests, ...many].map((d) => d.token);
  for (const l of logLines(host.dir)) {
    for (const t of tokens) assert.ok(!l.includes(t), `token in the log: ${l}`);
  }
});

test('positional audio: missing sub-interfaces, orientation, observer', () => {
  // No range audio sub-interface: range methods warn and answer -1, spatial ones go on.
  driver.script('getRangeAudio', null);
  for (const [method, args] of [['enableRangeAudio', [true]], ['updateReceiveRange', [{}]],
    ['updateRangePosition', [{}]], ['registerRangeAudioObserver', []],
    ['setAttenuationModel', [1, 1]]]) {
    const got = observe(room, method, args);
    assert.equal(got.answer, -1, method);
    assert.deepEqual(got.journal, [['getRangeAudio', {}]], method);
    assert.match(got.lines[1], line(method, '@, iRangeAudioPtr is nullptr'));
    assert.equal(got.levels[1], 'W', method);
  }
  assert.equal(room.disableRemoteOrientation(), 0);
  driver.clearScripts();
  driver.script('getSpatialAudio', null);
  const none = observe(room, 'updateSelfOrientation', [{}]);
  assert.deepEqual([none.answer, none.journal], [-1, [['getSpatialAudio', {}]]]);
  assertLines('updateSelfOrientation', none.lines,
    ['+@', '@, iSpatialAudio is nullptr', '@  ret: -1'], 'none');
  assert.equal(none.levels[1], 'W');
  assert.equal(room.enableRangeAudio(false), 0);
  driver.clearScripts();

  const v = (x, y, z) => ({ x, y, z });
  const axes = { forward: v(1, 0, 0), right: v(0, 1, 0), up: v(0, 0, 1) };
  const whole = observe(room, 'updateSelfOrientation', [axes]);
  assert.equal(whole.answer, 0);
  assert.deepEqual(whole.journal, spatial('updateSelfOrientation', axes));
  assertLines('updateSelfOrientation', whole.lines, [
    '+@',
    '@ forward-x: 1.000000 forward-y: 0.000000 forward-z: 0.000000',
    '@  right-x: 0.000000 right-y: 1.000000 right-z: 0.000000',
    '@  ret: 0',
  ], 'whole');
  // A missing up: zeros for it, the SDK is called, then the exception arrives.
  const noUp = observe(room, 'updateSelfOrientation', [{ forward: v(0.1, 2, 3), right: v(4, 5, 6) }]);
  assert.ok(noUp.error instanceof Error);
  assert.deepEqual(noUp.journal, spatial('updateSelfOrientation',
    { forward: v(Math.fround(0.1), 2, 3), right: v(4, 5, 6), up: v(0, 0, 0) }));
  assert.match(noUp.lines.at(-1), line('updateSelfOrientation', '@  ret: 0'));
  // A throwing key empties every later read.
  const thrower = { get max() { throw new Error('no max'); }, min: 5 };
  const range2 = observe(room, 'updateReceiveRange', [thrower]);
  assert.equal(range2.error?.message, 'no max');
  assert.deepEqual(range2.journal, range('updateReceiveRange', { min: 0, max: 0 }));

  // A destroyed room asks for nothing.
  const gone = new sdk.pmRTCRoom('gone', noop);
  assert.equal(gone.destroy(), 0);
  const after = observe(gone, 'registerRangeAudioObserver', []);
  assert.deepEqual([after.answer, after.journal], [-1, []]);
  assertLines('registerRangeAudioObserver', after.lines,
    ['+@', '@, m_pRtcRoom is nullptr', '@  ret: -1'], 'gone');
});

// A getter among the keys may destroy the room while the method reads them:
// the method then refuses instead of calling the destroyed room.
test('a room destroyed by a getter during the key reads is not called', () => {
  const trap = (r, obj, key, value) =>
    Object.defineProperty(obj, key, { enumerable: true, get: () => (r.destroy(), value) });
  const config = {
    room_profile_type: 0, is_auto_subscribe_audio: true, is_auto_subscribe_video: true,
    is_auto_publish: true,
    remote_video_config: { framerate: 15, resolution_width: 640, resolution_height: 360 },
  };
  const cases = [
    ['joinRoom', (r) => ['t', trap(r, { uid: 'u' }, 'extra_info', 'x'), config]],
    ['setRemoteVideoConfig', (r) => ['u', trap(r, { framerate: 1, resolution_width: 2 }, 'resolution_height', 3)]],
    ['startForwardStreamToRooms', (r) => [{ forward_stream_dests: [trap(r, { room_id: 'x' }, 'token', 't')] }]],
    ['updateForwardStreamToRooms', (r) => [{ forward_stream_dests: [trap(r, { room_id: 'x' }, 'token', 't')] }]],
    ['updateReceiveRange', (r) => [trap(r, { max: 5 }, 'min', 1)]],
    ['updateRangePosition', (r) => [trap(r, { x: 1, y: 2 }, 'z', 3)]],
    ['updateSpatialPosition', (r) => [trap(r, { x: 1, y: 2 }, 'z', 3)]],
    ['updateSelfOrientation', (r) => [{
      forward: { x: 1, y: 0, z: 0 }, right: { x: 0, y: 1, z: 0 }, up: trap(r, { x: 0, y: 0 }, 'z', 1),
    }]],
  ];
  for (const [method, args] of cases) {
    const r = new sdk.pmRTCRoom(`gone-${method}`, noop);
    const before = host.log().length;
    driver.clearJournal();
    assert.equal(r[method](...args(r)), -1, method);
    assert.equal(driver.journal().at(-1).op, 'destroy', method);
    const lines = host.log().slice(before);
    assert.ok(lines.some((l) => new RegExp(`^${method}\\(\\d+\\), m_pRtcRoom is nullptr$`).test(l)), method);
    assert.match(lines.at(-1), new RegExp(`^-?${method}\\(\\d+\\).*-1 *$`), method);
  }
});

test('methods whose SDK result is not read answer 0 when the SDK refuses', () => {
  const cases = [
    ['leaveRoom', []], ['setUserVisibility', [true]], ['setMultiDeviceAVSync', ['u']],
    ['updateToken', ['t']], ['setRemoteVideoConfig', ['u', { framerate: 1, resolution_width: 2, resolution_height: 3 }]],
    ['publishStream', [1]], ['unpublishStream', [1]], ['publishScreen', [1]], ['unpublishScreen', [1]],
    ['subscribeStream', ['u', 1]], ['unsubscribeStream', ['u', 1]], ['subscribeScreen', ['u', 1]],
    ['unsubscribeScreen', ['u', 1]], ['pauseAllSubscribedStream', [1]], ['resumeAllSubscribedStream', [1]],
  ];
  for (const [method] of cases) driver.script(method, -5);
  try {
    for (const [method, args] of cases) {
      driver.clearJournal();
      assert.equal(room[method](...args), 0, method);
      assert.deepEqual(driver.journal().map((e) => e.op), [method], method);
    }
  } finally {
    driver.clearScripts();
  }
});
