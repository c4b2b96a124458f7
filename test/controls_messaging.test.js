'use strict';
// Login and messages outside rooms: SDK calls, answers, log lines and the
// simulated users who answer.
const { test, after } = require('node:test');
const assert = require('node:assert/strict');
const {
  driver, logLines, observeCall, assertLines, assertControlCases, engineWithoutEngines, assertRefusedWithoutEngine,
} = require('./helpers');

after(() => setTimeout(() => process.exit(0), 100));

const engines = engineWithoutEngines({ online_users: ['echo-bot'] });
const { host } = engines;
const video = host.video;
const observe = (method, args) => observeCall(host.dir, video, method, args);
const invalid = (...exit) => ['+@', '@, Param is invalid', ...exit];

// [method, args, SDK calls, answer, lines, scripted answers]
const cases = [
  ['login', ['tok', 'me'], [['login', { token: 'tok', uid: 'me' }]], 7, ['+@', '-@'],
    { login: 2 ** 32 + 7 }],
  ['login', ['tok', 5], [], -1, invalid('-@')],
  ['logout', [], [['logout', {}]], 0, ['+@', '-@'], { logout: -1 }],
  ['updateLoginToken', ['t2'], [['updateLoginToken', { token: 't2' }]], 0, ['+@'],
    { updateLoginToken: -1 }],
  ['updateLoginToken', [], [], -1, invalid()],
  ['setServerParams', ['a', 'b'], [['setServerParams', { signature: 'a', url: 'b' }]], 0, ['+@'],
    { setServerParams: -1 }],
  ['getPeerOnlineStatus', ['p'], [['getPeerOnlineStatus', { peer_user_id: 'p' }]], 0, ['+@'],
    { getPeerOnlineStatus: -1 }],
  ['sendUserMessageOutsideRoom', ['u', 'hi', 1.5],
    [['sendUserMessageOutsideRoom', { uid: 'u', message: 'hi', config: 1 }]], -2147483648,
    ['+@', '@, message: hi', '-@, ret: -2147483648'], { sendUserMessageOutsideRoom: 2 ** 31 }],
  ['sendUserMessageOutsideRoom', ['u', 'hi'], [], -1, invalid('-@, ret: -1')],
  ['sendUserBinaryMessageOutsideRoom', ['u', 3, new Uint8Array([65, 0, 66]), 0],
    [['sendUserBinaryMessageOutsideRoom', { uid: 'u', length: 3, message: [65, 0, 66], config: 0 }]],
    9, ['+@', '@, message: A', '-@, ret: 9'], { sendUserBinaryMessageOutsideRoom: 9 }],
  // A view with a byte offset: its own bytes; counts outside it are refused.
  ['sendUserBinaryMessageOutsideRoom',
    ['u', 2, new Uint16Array(new Uint8Array([1, 2, 67, 68, 69, 70]).buffer, 2, 2), 0],
    [['sendUserBinaryMessageOutsideRoom', { uid: 'u', length: 2, message: [67, 68], config: 0 }]],
    4, ['+@', '@, message: CDEF', '-@, ret: 4'], { sendUserBinaryMessageOutsideRoom: 4 }],
  ['sendUserBinaryMessageOutsideRoom', ['u', 5, new Uint8Array(4), 0], [], -1,
    invalid('-@, ret: -1')],
  ['sendUserBinaryMessageOutsideRoom', ['u', -1, new Uint8Array(4), 0], [], -1,
    invalid('-@, ret: -1')],
  ['sendUserBinaryMessageOutsideRoom', ['u', 1, [1], 0], [], -1, invalid('-@, ret: -1')],
  ['sendServerMessage', ['srv'], [['sendServerMessage', { message: 'srv' }]], 3, ['+@'],
    { sendServerMessage: 2 ** 40 + 3 }],
  ['sendServerMessage', [1], [], -1, invalid()],
  ['sendServerBinaryMessage', [2, new Int8Array([-1, 2, 3])],
    [['sendServerBinaryMessage', { length: 2, message: [255, 2] }]], 11, ['+@'],
    { sendServerBinaryMessage: 11 }],
  ['sendServerBinaryMessage', [2, [1, 2]], [], -1, invalid()],
  ['sendServerBinaryMessage', [2 ** 31, new Uint8Array(2)], [], -1, invalid()],
];

test('messaging outside rooms: SDK calls, answers and log lines', () => {
  assertControlCases(host.dir, video, cases);
});

test('tokens and user ids stand in no line of these methods', () => {
  const secrets = ['T0ken-Qx7', 'Us3r-Zk9', 'R3newed-Wq2', 'P33r-Vb4', 'S1gnature-Hy1'];
  const [token, uid, renewed, peer, signature] = secrets;
  video.login(token, uid);
  video.login(token, 5);
  video.updateLoginToken(renewed);
  video.getPeerOnlineStatus(peer);
  video.setServerParams(signature, 'url');
  video.sendUserMessageOutsideRoom(uid, 'm', 0);
  video.sendUserBinaryMessageOutsideRoom(uid, 1, new Uint8Array([65]), 0);
  video.logout();
  const mainThread = logLines(host.dir).filter((l) => l.includes(`[tid: ${process.pid}]`));
  for (const s of secrets) assert.ok(!mainThread.some((l) => l.includes(s)), s);
});

test('without an engine every messaging method refuses and calls nothing', () => {
  assertRefusedWithoutEngine(engines, [
    ['login', ['t', 'u'], -1, ['-@']], ['logout', [], -1, ['-@']], ['updateLoginToken', ['t']],
    ['setServerParams', ['a', 'b']], ['getPeerOnlineStatus', ['p']],
    ['sendUserMessageOutsideRoom', ['u', 'm', 0], -1, ['-@, ret: -1']],
    ['sendUserBinaryMessageOutsideRoom', ['u', 1, new Uint8Array(1), 0], -1, ['-@, ret: -1']],
    ['sendServerMessage', ['m']], ['sendServerBinaryMessage', [1, new Uint8Array(1)]],
  ]);
});

test('login, a message to a simulated user, its result and its answer with the same ids', async () => {
  const { events } = host;
  // The result of the send that answered id (earlier tests sent too).
  const resultOf = (type, id) =>
    events.next((e) => e.Type === type && e.Object.msgid === id);
  // Before a login a send fails.
  const early = video.sendServerMessage('early');
  const failed = await resultOf('onServerMessageSendResult', early);
  assert.notEqual(failed.Object.error, 0);

  events.take('onLoginResult');
  events.take('onUserMessageReceivedOutsideRoom');
  events.take('onUserBinaryMessageReceivedOutsideRoom');
  video.login('token', 'me');
  const login = await events.next('onLoginResult');
  assert.equal(login.Object.uid, 'me');
  assert.equal(login.Object.error_code, 0);

  events.take('onGetPeerOnlineStatus');
  video.getPeerOnlineStatus('echo-bot');
  video.getPeerOnlineStatus('nobody');
  const statuses = [await events.next('onGetPeerOnlineStatus'), await events.next('onGetPeerOnlineStatus')];
  assert.deepEqual(statuses.map((e) => [e.Object.peer_user_id, e.Object.status]),
    [['echo-bot', 1], ['nobody', 0]]);

  // A 64-bit id: the answer is its low 32 bits, the events carry it whole.
  driver.script('sendUserMessageOutsideRoom', 2 ** 32 + 7);
  assert.equal(video.sendUserMessageOutsideRoom('echo-bot', 'hello', 0), 7);
  driver.clearScripts();
  const result = await resultOf('onUserMessageSendResultOutsideRoom', 2 ** 32 + 7);
  assert.equal(result.Object.error, 0);
  const echo = await events.next('onUserMessageReceivedOutsideRoom');
  assert.deepEqual([echo.Object.uid, echo.Object.message], ['echo-bot', 'hello']);

  const binaryId = video.sendUserBinaryMessageOutsideRoom('echo-bot', 3, new Uint8Array([104, 105, 33]), 0);
  assert.equal((await resultOf('onUserMessageSendResultOutsideRoom', binaryId)).Object.error, 0);
  const binaryEcho = await events.next('onUserBinaryMessageReceivedOutsideRoom');
  assert.equal(binaryEcho.Object.uid, 'echo-bot');
  assert.equal(binaryEcho.Object.message, 'hi!');

  // A user who is not online gets nothing back.
  const lostId = video.sendUserMessageOutsideRoom('nobody', 'lost', 0);
  const lost = await resultOf('onUserMessageSendResultOutsideRoom', lostId);
  assert.notEqual(lost.Object.error, 0);

  const serverId = video.sendServerBinaryMessage(2, new Uint8Array([1, 2]));
  const server = await resultOf('onServerMessageSendResult', serverId);
  assert.equal(server.Object.error, 0);

  events.take('onServerParamsSetResult');
  video.setServerParams('sig', 'https://example.invalid');
  assert.equal((await events.next('onServerParamsSetResult')).Object.error, 0);
  events.take('onLogout');
  video.logout();
  await events.next('onLogout');
  assert.equal(events.take('onUserMessageReceivedOutsideRoom').length, 0);
});
