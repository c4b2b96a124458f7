'use strict';
// Texts from peers, the SDK or the caller cannot forge log lines: control
// characters inside them are written escaped, while the format's own line
// feeds and every line without control characters stay as they are.
const { test, after } = require('node:test');
const assert = require('node:assert/strict');
const { sdk, driver, createEngine, logText, until } = require('./helpers');

after(() => setTimeout(() => process.exit(0), 100));

const host = createEngine();
const FORGED = '[E] [tid: 1] forged';
const evil = `bob\n2026-01-01 00:00:00:000 ${FORGED}\r\x1b[2J\t`;

// Lines of the log that start with the forged text: none may.
const forged = () => logText(host.dir).split('\n').filter((l) => l.startsWith('2026-01-01') ||
  l.includes(FORGED) && !l.includes('\\n'));

test('user ids and messages from the SDK are written escaped', async () => {
  driver.fire('onLoginResult', [evil, 0, 5]);
  await host.events.next('onLoginResult');
  const room = new sdk.pmRTCRoom('forge', host.events.callback);
  driver.raw.fireRoom('forge', 'onRoomStateChanged', ['forge', evil, 0, '']);
  await host.events.next('onRoomStateChanged');
  room.destroy();
  const text = logText(host.dir);
  assert.deepEqual(forged(), []);
  assert.ok(text.includes('bob\\n2026-01-01 00:00:00:000 '), 'the line feed as two characters');
  assert.ok(text.includes('\\r\\x1b[2J\\t'), 'other control characters escaped');
});

test('texts a method logs are written escaped; the format\'s own line feed stays', () => {
  host.video.sendUserMessageOutsideRoom('u', evil, 0);
  host.video.setRemoteAudioPlaybackVolume(1, 'u', 50);
  const text = logText(host.dir);
  assert.deepEqual(forged(), []);
  assert.ok(text.includes('message: bob\\n'), text.slice(-400));
  assert.match(text, /Param Invalid: setRemoteAudioPlaybackVolume\(\d+\)\n\n/);
});

test('lines without control characters are unchanged, UTF-8 included', async () => {
  host.video.sendUserMessageOutsideRoom('u', 'plain text, ünïcødé 中文', 0);
  assert.ok(await until(() => logText(host.dir).includes('message: plain text, ünïcødé 中文\n')));
});
