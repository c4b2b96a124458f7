'use strict';
// The room object: construction, its seven lifecycle methods, joinRoom's
// records and read order, and a room outliving its engine.
const { test, after } = require('node:test');
const assert = require('node:assert/strict');
const { sdk, driver, tempDir, logLines, PREFIX, until, settle, createEngine } = require('./helpers');

after(() => setTimeout(() => process.exit(0), 100));

const noop = () => {};
const escape = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
// "<sign>name(N)<rest>" with any line number N; `open` leaves off the ")".
const at = (sign, name, rest = '', open = false) =>
  new RegExp(`^${escape(sign + name)}\\(\\d+${open ? '' : '\\)'}${escape(rest)}$`);

// The main thread's log messages (stand-in threads log too).
function mainMessages(dir) {
  return logLines(dir)
    .map((line) => [PREFIX.exec(line), line])
    .filter(([p]) => p && p[2] === String(process.pid))
    .map(([p, line]) => line.slice(p[0].length));
}

let host;
const params = JSON.stringify({ remote_users: ['zed', 'yan'] });
// What fn answered and wrote to the host's log, and the journal it left.
function observe(fn) {
  const before = mainMessages(host.dir).length;
  driver.clearJournal();
  let answer;
  let error;
  try {
    answer = fn();
  } catch (e) {
    error = e;
  }
  return { answer, error, lines: mainMessages(host.dir).slice(before), journal: driver.journal() };
}

function assertLines(lines, patterns, what) {
  const ok =
    lines.length === patterns.length &&
    patterns.every((p, i) => (p instanceof RegExp ? p.test(lines[i]) : p === lines[i]));
  assert.ok(ok, `${what}:\n${lines.join('\n')}\nexpected:\n${patterns.join('\n')}`);
}

const ops = (journal) => journal.map((e) => e.op);
const join = {
  user: { uid: 'me', extra_info: 'hello' },
  config: {
    room_profile_type: 2,
    is_auto_subscribe_audio: true,
    is_auto_subscribe_video: false,
    is_auto_publish: false,
    remote_video_config: { framerate: 15, resolution_width: 640, resolution_height: 360 },
  },
};
const constructed = (ret) => [
  at('+', 'TavroRTCRoom', '', true),
  at('', 'TavroRTCRoom', `,  ret: ${ret}`),
];

// A room without an SDK room answers -1 (getRoomId "") and calls nothing.
function assertInert(room, what) {
  assert.equal(room.getRoomId(), '', what);
  assert.equal(room.joinRoom('t', join.user, join.config), -1, what);
  assert.equal(room.leaveRoom(), -1, what);
  assert.equal(room.destroy(), -1, what);
}

test('a room built before any engine object has no SDK room', () => {
  const room = new sdk.pmRTCRoom('early', noop);
  assertInert(room, 'before any engine');
  assert.deepEqual(ops(driver.journal()), []);
});

test('constructor: bad arguments, a second engine object, a null SDK room', () => {
  host = { dir: tempDir() };
  host.video = new sdk.pmRTCVideo();
  // Remote users keep the stand-in's room threads busy after every join.
  assert.equal(host.video.createRTCVideo('room-app', host.dir, noop, params), 0);

  const invalid = [
    at('+', 'TavroRTCRoom', '', true),
    at('', 'TavroRTCRoom', ', Param Invalid'),
    at('', 'TavroRTCRoom', ',  ret: -1'),
  ];
  for (const args of [['r'], [5, noop], ['r', 'callback'], []]) {
    const got = observe(() => new sdk.pmRTCRoom(...args));
    assertLines(got.lines, invalid, JSON.stringify(args));
    assert.deepEqual(got.journal, []);
    const room = got.answer;
    const later = observe(() => room.joinRoom('t', join.user, join.config));
    assert.equal(later.answer, -1);
    assertLines(
      later.lines,
      [
        at('+', 'joinRoom'),
        at('', 'joinRoom', ', m_pRtcRoom is nullptr'),
        at('-', 'joinRoom', ', ret: -1'),
      ],
      'joinRoom without SDK room',
    );
    assertInert(room, JSON.stringify(args));
  }

  // The room asks the engine object built last; one without an SDK engine
  // gives no SDK room until it creates one.
  const second = new sdk.pmRTCVideo();
  const early = observe(() => new sdk.pmRTCRoom('two', noop));
  assertLines(
    early.lines.filter((l) => !l.startsWith('创建Video')),
    [
      at('+', 'TavroRTCRoom', '', true),
      'TavroRTCRoom, 错误: 还没有创建Video, IVIideo指针为空',
      at('', 'TavroRTCRoom', ',  ret: -1'),
    ],
    'second engine object without SDK engine',
  );
  assertInert(early.answer, 'second engine object');
  assert.equal(second.createRTCVideo('room-app', host.dir, noop, params), 0);
  // The stand-in has one engine per process; the second object now drives it.
  host.video = second;
  const built = observe(() => new sdk.pmRTCRoom('two', noop));
  assertLines(built.lines, constructed(0), 'room of the second engine object');
  assert.deepEqual(built.journal.map((e) => [e.op, e.args]), [
    ['createRTCRoom', { room_id: 'two' }],
    ['setRTCRoomEventHandler', { handler: true, room: 'two' }],
  ]);
  assert.equal(built.answer.getRoomId(), 'two');
  assert.equal(built.answer.destroy(), 0);

  // createRTCRoom answering null: no handler is installed anywhere.
  driver.script('createRTCRoom', null);
  const none = observe(() => new sdk.pmRTCRoom('none', noop));
  driver.clearScripts();
  assertLines(none.lines, constructed(-1), 'null SDK room');
  assert.deepEqual(ops(none.journal), ['createRTCRoom']);
  assertInert(none.answer, 'null SDK room');
});

test('joinRoom hands the records over as read and keeps the token out of the log', () => {
  const room = new sdk.pmRTCRoom('main', noop);
  const got = observe(() => room.joinRoom('secret-token', join.user, join.config));
  assert.equal(got.answer, 0);
  assert.deepEqual(got.journal, [
    {
      op: 'joinRoom',
      args: {
        room: 'main',
        token: 'secret-token',
        user_info: { uid: 'me', extra_info: 'hello' },
        config: {
          room_profile_type: 2,
          is_auto_publish: false,
          is_auto_subscribe_audio: true,
          is_auto_subscribe_video: false,
          // resolution_height holds the height, resolution_width the width
          remote_video_config: { framerate: 15, resolution_height: 360, resolution_width: 640 },
        },
      },
    },
  ]);
  assertLines(
    got.lines,
    [
      at('+', 'joinRoom'),
      at(
        '',
        'joinRoom',
        ', uid: me extraInfo: hello room profile =2 is_auto_subscribe_audio = 1 ' +
          'is_auto_subscribe_video=0 is_auto_publish = 0 framerate=15 resolution_height=360 ' +
          'resolution_width=640',
      ),
      at('-', 'joinRoom', ', ret: 0'),
    ],
    'joinRoom',
  );

  // The SDK's own result is the answer; a string user info is refused.
  driver.script('joinRoom', -1001);
  assert.equal(room.joinRoom('secret-token', join.user, join.config), -1001);
  driver.clearScripts();
  const refused = observe(() => room.joinRoom('secret-token', 'me', join.config));
  assert.equal(refused.answer, -1);
  assert.deepEqual(refused.journal, []);
  assertLines(
    refused.lines,
    [at('+', 'joinRoom'), at('', 'joinRoom', ', Param Invalid'), at('-', 'joinRoom', ', ret: -1')],
    'refused',
  );
  assert.equal(room.updateToken('secret-token-2'), 0);
  for (const line of logLines(host.dir)) assert.doesNotMatch(line, /secret-token/);
  assert.equal(room.destroy(), 0);
});

test('joinRoom reads config then user info in order; a failed read empties the later ones', () => {
  const room = new sdk.pmRTCRoom('order', noop);
  const thrower = (target, key) => {
    const copy = JSON.parse(JSON.stringify(target));
    Object.defineProperty(copy, key, {
      get() {
        throw new Error(`no ${key}`);
      },
    });
    return copy;
  };
  const video = (framerate, height, width) => ({
    framerate,
    resolution_height: height,
    resolution_width: width,
  });
  const config = (profile, audio, videoSub, publish, remote) => ({
    room_profile_type: profile,
    is_auto_publish: publish,
    is_auto_subscribe_audio: audio,
    is_auto_subscribe_video: videoSub,
    remote_video_config: remote,
  });
  const noUser = { uid: '', extra_info: '' };
  const cfg = join.config;
  const cases = [
    ['room_profile_type', [join.user, thrower(cfg, 'room_profile_type')],
      config(0, false, false, false, video(0, 0, 0)), noUser],
    ['is_auto_subscribe_video', [join.user, thrower(cfg, 'is_auto_subscribe_video')],
      config(2, true, false, false, video(0, 0, 0)), noUser],
    ['resolution_width',
      [join.user, { ...cfg, remote_video_config: thrower(cfg.remote_video_config, 'resolution_width') }],
      config(2, true, false, false, video(15, 0, 0)), noUser],
    ['extra_info', [thrower(join.user, 'extra_info'), cfg],
      config(2, true, false, false, video(15, 360, 640)), { uid: 'me', extra_info: '' }],
  ];
  for (const [key, [user, options], wantConfig, wantUser] of cases) {
    const got = observe(() => room.joinRoom('t', user, options));
    assert.equal(got.error?.message, `no ${key}`, key);
    assert.equal(got.journal.length, 1, `${key}: the SDK is still called`);
    assert.deepEqual(got.journal[0].args.config, wantConfig, key);
    assert.deepEqual(got.journal[0].args.user_info, wantUser, key);
    assert.match(got.lines.at(-1), at('-', 'joinRoom', ', ret: 0'), key);
  }
  // A missing key fails its conversion the same way.
  const missing = observe(() => room.joinRoom('t', {}, {}));
  assert.ok(missing.error instanceof Error);
  assert.deepEqual(missing.journal[0].args.config, config(0, false, false, false, video(0, 0, 0)));
  assert.equal(room.destroy(), 0);
});

test('the lifecycle methods with and without an SDK room', () => {
  const room = new sdk.pmRTCRoom('life', noop);
  const none = (name) => [at('+', name), at('', name, ', m_pRtcRoom is nullptr')];
  const cases = [
    // [method, args, answer, journal args (null: no SDK call), lines]
    ['getRoomId', [], 'life', null,
      [at('+', 'getRoomId', '', true), at('-', 'getRoomId', ', ret: 0 room_id=life')]],
    ['leaveRoom', [], 0, {}, [at('+', 'leaveRoom'), at('-', 'leaveRoom', ', ret: 0')]],
    ['setUserVisibility', [false], 0, { enable: false },
      [at('+', 'setUserVisibility'), at('-', 'setUserVisibility', ', ret: 0 bEnable = 0')]],
    ['setUserVisibility', [true], 0, { enable: true },
      [at('+', 'setUserVisibility'), at('-', 'setUserVisibility', ', ret: 0 bEnable = 1')]],
    ['setUserVisibility', [1], -1, null,
      [at('+', 'setUserVisibility'), at('', 'setUserVisibility', ', Param Invalid'),
        at('-', 'setUserVisibility', ', ret: -1 bEnable = 0')]],
    ['setMultiDeviceAVSync', ['alice'], 0, { audio_user_id: 'alice' },
      [at('+', 'setMultiDeviceAVSync'),
        at('', 'setMultiDeviceAVSync', ', Param is invalid ret=0 audio_user_id=alice')]],
    ['setMultiDeviceAVSync', [7], -1, null,
      [at('+', 'setMultiDeviceAVSync'), at('', 'setMultiDeviceAVSync', ', Param Invalid'),
        at('', 'setMultiDeviceAVSync', ', Param is invalid ret=-1 audio_user_id=')]],
    ['updateToken', ['tok-a'], 0, { token: 'tok-a' },
      [at('+', 'updateToken'), at('-', 'updateToken', ', ret: 0')]],
    ['updateToken', [], -1, null,
      [at('+', 'updateToken'), at('', 'updateToken', ', Param is invalid'),
        at('-', 'updateToken', ', ret: -1')]],
    ['destroy', [], 0, {}, [at('+', 'destroy', '', true), at('-', 'destroy', ', ret: 0 ')]],
    // From here on the room has no SDK room.
    ['destroy', [], -1, null,
      [at('+', 'destroy', '', true), at('', 'destroy', ', m_pRtcRoom is nullptr'),
        at('-', 'destroy', ', ret: -1 ')]],
    ['getRoomId', [], '', null,
      [at('+', 'getRoomId', '', true), at('', 'getRoomId', ', m_pRtcRoom is nullptr'),
        at('-', 'getRoomId', ', ret: -1 room_id=')]],
    ['leaveRoom', [], -1, null, [...none('leaveRoom'), at('-', 'leaveRoom', ', ret: -1')]],
    ['setUserVisibility', [true], -1, null,
      [...none('setUserVisibility'), at('-', 'setUserVisibility', ', ret: -1 bEnable = 0')]],
    ['setMultiDeviceAVSync', ['alice'], -1, null,
      [...none('setMultiDeviceAVSync'),
        at('', 'setMultiDeviceAVSync', ', Param is invalid ret=-1 audio_user_id=')]],
    ['updateToken', ['tok-b'], -1, null,
      [...none('updateToken'), at('-', 'updateToken', ', ret: -1')]],
  ];
  for (const [method, args, answer, sdkArgs, lines] of cases) {
    const what = `${method}(${JSON.stringify(args).slice(1, -1)}) answering ${answer}`;
    const got = observe(() => room[method](...args));
    assert.equal(got.answer, answer, what);
    assert.deepEqual(
      got.journal,
      sdkArgs ? [{ op: method, args: { ...sdkArgs, room: 'life' } }] : [],
      what,
    );
    assertLines(got.lines, lines, what);
  }
});

test('a room outlives its engine: refuses with its own code, reports nothing, destroyed on its own', async () => {
  const events = [];
  const room = new sdk.pmRTCRoom('orphan', (e) => events.push(e));
  assert.equal(room.joinRoom('t', join.user, join.config), 0);
  assert.ok(await until(() => events.length > 0), 'the room reported its join');
  // The simulated room is still busy with its remote users here.
  assert.equal(host.video.destroyRTCVideo(), 0);
  // Every SDK call of the room answers the stand-in's engine-destroyed code:
  // where the module answers the SDK's result, JavaScript sees it.
  const destroyed = -5;
  assert.equal(sdk.getErrorDescription(destroyed), "Engine destroyed: the room's engine no longer exists");
  const passedOn = [
    ['joinRoom', ['t', join.user, join.config]],
    ['sendRoomMessage', ['all']],
    ['sendRoomBinaryMessage', [2, Buffer.from('hi')]],
    ['startForwardStreamToRooms', [{ forward_stream_dests: [{ room_id: 'r', token: 't' }] }]],
    ['updateReceiveRange', [{ min: 1, max: 2 }]],
    ['setAttenuationModel', [1, 0.5]],
    ['updateSpatialPosition', [{ x: 1, y: 2, z: 3 }]],
  ];
  for (const [method, args] of passedOn) assert.equal(room[method](...args), destroyed, method);
  // The others answer 0 whatever the SDK said, and start nothing either.
  for (const [method, args] of [['leaveRoom', []], ['setUserVisibility', [true]],
    ['updateToken', ['t2']], ['sendUserMessage', ['bob', 'hi', 0]], ['publishStream', [1]]]) {
    assert.equal(room[method](...args), 0, method);
  }
  assert.equal(driver.raw.fireRoom('orphan', 'onTokenWillExpire', []), 0);
  assert.equal(room.getRoomId(), 'orphan');
  driver.clearJournal();
  assert.equal(room.destroy(), 0);
  assert.deepEqual(ops(driver.journal()), ['destroy']);
  assert.equal(room.destroy(), -1);
  // Rooms built now find the engine object without an SDK engine.
  driver.clearJournal();
  assertInert(new sdk.pmRTCRoom('after', noop), 'after destroyRTCVideo');
  assert.deepEqual(ops(driver.journal()), []);
  // No send result, leave or periodic report follows: events queued before
  // the destroy may still come, then nothing over many report intervals of a
  // new engine's clock.
  const witness = createEngine();
  await settle(witness.events, { afterMs: 150 });
  const delivered = events.length;
  await settle(witness.events, { afterMs: 150 });
  assert.deepEqual(events.slice(delivered).map((e) => e.Type), [], 'the room reported nothing');
  const caused = ['onRoomMessageSendResult', 'onUserMessageSendResult', 'onLeaveRoom'];
  assert.deepEqual(events.filter((e) => caused.includes(e.Type)), [], 'no result of a refused call');
  assert.equal(witness.video.destroyRTCVideo(), 0);
});
