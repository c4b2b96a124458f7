'use strict';
// Module exports, class shapes, free functions, and the engine object's
// createRTCVideo / destroyRTCVideo with its log file.
const { test, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const { sdk, driver, tempDir, logLines, PREFIX, until } = require('./helpers');

// Thread-safe functions keep the process alive: exit once the runner has
// reported the last test (exiting inside the hook would drop that report).
after(() => setTimeout(() => process.exit(0), 100));

const version = sdk.getSDKVersion();
const pid = process.pid;
const noop = () => {};
// A log message "<sign>name(N)<rest>" with any line number N.
const at = (sign, name, rest = '') =>
  new RegExp(`^${escape(sign + name)}\\(\\d+\\)${escape(rest)}$`);
const exitLines = (ret) => [
  at('-', 'createRTCVideo', `, ret: ${ret},RTCVideo Version is: ${version}`),
  at('+', 'createRTCVideo', ` getCurrentProcessId=${pid}`),
];

function escape(text) {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

// Messages of the main thread's log lines (the stand-in's own threads log too).
function logMessages(dir) {
  return logLines(dir)
    .map((line) => [PREFIX.exec(line), line])
    .filter(([p]) => p && p[2] === String(pid))
    .map(([p, line]) => line.slice(p[0].length));
}

// Each message matches its pattern (RegExp or exact text), nothing more or less.
function assertLines(messages, patterns, what) {
  const ok =
    messages.length === patterns.length &&
    patterns.every((p, i) => (p instanceof RegExp ? p.test(messages[i]) : p === messages[i]));
  assert.ok(ok, `${what}:\n${messages.join('\n')}\nexpected:\n${patterns.join('\n')}`);
}

// An engine whose log file is open in its own folder; lines(fn) answers what
// fn wrote to that file.
function openHost() {
  const dir = tempDir();
  const video = new sdk.pmRTCVideo();
  assert.equal(video.createRTCVideo('host', dir, noop, '{}'), 0);
  return {
    dir,
    video,
    lines(fn) {
      const before = logMessages(dir).length;
      const answer = fn();
      return { answer, lines: logMessages(dir).slice(before) };
    },
  };
}

test('exports, class names and method lists', () => {
  assert.deepEqual(Object.keys(sdk), [
    'pmRTCVideo',
    'pmRTCRoom',
    'stTest1',
    'getSDKVersion',
    'getCurrentProcessId',
    'getErrorDescription',
  ]);
  for (const key of ['stTest1', 'getSDKVersion', 'getCurrentProcessId', 'getErrorDescription']) {
    assert.equal(typeof sdk[key], 'function', key);
    assert.equal(sdk[key].name, '', key);
  }
  // The module's own order lists, read through the driver.
  const methodOrder = driver.raw.methodOrder();
  assert.equal(methodOrder.video.length, 126);
  assert.equal(methodOrder.room.length, 36);
  const classes = [
    [sdk.pmRTCVideo, 'TavroRTCVideo', methodOrder.video, methodOrder.video],
    [sdk.pmRTCRoom, 'TavroRTCRoom', methodOrder.room, methodOrder.room],
  ];
  for (const [cls, name, order, required] of classes) {
    assert.equal(cls.name, name);
    assert.throws(() => cls(), {
      name: 'TypeError',
      message: "Class constructors cannot be invoked without 'new'",
    });
    const proto = cls.prototype;
    const names = Object.getOwnPropertyNames(proto).filter((n) => n !== 'constructor');
    for (const n of required) assert.ok(names.includes(n), `${name} lacks ${n}`);
    const at = names.map((n) => order.indexOf(n));
    assert.ok(at.every((i) => i >= 0), `${name} has methods outside the list: ${names}`);
    assert.deepEqual(at, [...at].sort((a, b) => a - b), `${name} methods out of order: ${names}`);
    for (const n of names) {
      const d = Object.getOwnPropertyDescriptor(proto, n);
      assert.equal(typeof d.value, 'function', n);
      assert.deepEqual([d.enumerable, d.writable, d.configurable], [false, false, false], n);
    }
  }
});

test('free functions and test1: answers and log lines', () => {
  const host = openHost();
  const invalid = [
    at('+', 'getErrorDescription'),
    at('', 'getErrorDescription', ', Param is invalid'),
  ];
  const cases = [
    [
      'stTest1 with arguments',
      () => sdk.stTest1(1, 'x', {}),
      0,
      [at('+', 'stTest1'), at('-', 'stTest1', ', ret: 0')],
    ],
    [
      'getSDKVersion',
      () => sdk.getSDKVersion(),
      version,
      [at('+', 'getSDKVersion'), at('-', 'getSDKVersion', `, version: ${version} ret: 0`)],
    ],
    [
      'getCurrentProcessId',
      () => sdk.getCurrentProcessId(),
      String(pid),
      [at('+', 'getCurrentProcessId'), at('-', 'getCurrentProcessId', `, id: ${pid} ret: 0`)],
    ],
    // Unsigned 32-bit conversion handed on as int: cut toward zero, then wrapped.
    ...[
      [-1, 'Generic failure'],
      [-2.9, 'Invalid argument'],
      [2 ** 32 - 1, 'Generic failure'],
    ].map(([code, text]) => [
      `getErrorDescription(${code})`,
      () => sdk.getErrorDescription(code),
      text,
      [at('+', 'getErrorDescription')],
    ]),
    ['getErrorDescription("0")', () => sdk.getErrorDescription('0'), '', invalid],
    ['getErrorDescription()', () => sdk.getErrorDescription(), '', invalid],
    ['test1', () => host.video.test1(1), undefined, ['test1']],
  ];
  for (const [what, fn, answer, lines] of cases) {
    const got = host.lines(fn);
    assert.equal(got.answer, answer, what);
    assertLines(got.lines, lines, what);
  }
  assert.match(sdk.getCurrentProcessId(), /^\d+$/);
  assert.equal(host.video.destroyRTCVideo(), 0);
});

test('log file: name, first lines, prefix, last line after destroy', () => {
  const dir = tempDir();
  const video = new sdk.pmRTCVideo();
  const start = Date.now();
  assert.equal(video.createRTCVideo('app', `${dir}/`, noop, '{}'), 0);
  const files = fs.readdirSync(dir);
  assert.equal(files.length, 1);
  const m = /^(\d{4})-(\d\d)-(\d\d)-(\d\d)-(\d\d)-(\d\d)-node\.log$/.exec(files[0]);
  assert.ok(m, files[0]);
  const stamp = new Date(m[1], m[2] - 1, m[3], m[4], m[5], m[6]).getTime();
  assert.ok(stamp >= start - 2000 && stamp <= Date.now() + 1000, `${files[0]} is not local now`);

  // A trailing "/" is kept, so the path has two in a row.
  const opened = `[CreateDstFile] internal, opened file: ${dir}//${files[0]}`;
  assertLines(logMessages(dir), [opened, ...exitLines(0)], 'after create');
  for (const line of logLines(dir)) assert.match(line, PREFIX);

  assert.equal(video.destroyRTCVideo(), 0);
  assert.equal(video.destroyRTCVideo(), -1);
  assert.equal(new sdk.pmRTCVideo().destroyRTCVideo(), -1);
  assertLines(
    logMessages(dir),
    [
      opened,
      ...exitLines(0),
      at('+', 'destroyRTCVideo'),
      at('', 'destroyRTCVideo', ', before CloseDstFile'),
      '+CloseDstFile',
    ],
    'after destroy',
  );
  assert.match(logLines(dir).at(-1), / \+CloseDstFile$/);
  assert.equal(driver.engineAlive(), false);
});

test('an empty log folder means HOME/.tavrortc/pmrtc/electron', (t) => {
  const home = tempDir('home');
  const saved = process.env.HOME;
  t.after(() => (process.env.HOME = saved));
  process.env.HOME = home;
  const folder = path.join(home, '.tavrortc', 'pmrtc', 'electron');
  fs.mkdirSync(folder, { recursive: true });
  const video = new sdk.pmRTCVideo();
  assert.equal(video.createRTCVideo('app', '', noop, ''), 0);
  const files = fs.readdirSync(folder);
  assert.equal(files.length, 1);
  const opened = `[CreateDstFile] internal, opened file: ${folder}/${files[0]}`;
  assert.equal(logMessages(folder)[0], opened);
  assert.equal(video.destroyRTCVideo(), 0);
});

// Refused or failed creates: -1, no engine, no log file, and the journal shows
// whether the SDK was asked. With another engine's file open, their log lines.
test('createRTCVideo refused or failed', () => {
  const cases = [
    { what: 'number app id', args: (dir) => [1, dir, noop, '{}'], asked: false },
    { what: 'number log folder', args: () => ['app', 2, noop, '{}'], asked: false },
    { what: 'no arguments', args: () => [], asked: false },
    { what: 'SDK null', args: (dir) => ['app', dir, noop, '{}'], asked: true, script: true },
    { what: 'empty app id', args: (dir) => ['', dir, noop, '{}'], asked: true },
  ];
  const reason = (c) => (c.asked ? 'CreateTavroRTCVideo failed' : 'Param is invalid');
  for (const hosted of [false, true]) {
    const host = hosted ? openHost() : null;
    for (const c of cases) {
      const what = `${c.what}${hosted ? ' (file open)' : ''}`;
      const dir = tempDir();
      const video = new sdk.pmRTCVideo();
      driver.clearJournal();
      if (c.script) driver.script('createRTCVideo', null);
      const run = () => video.createRTCVideo(...c.args(dir));
      const got = host ? host.lines(run) : { answer: run() };
      driver.clearScripts();
      assert.equal(got.answer, -1, what);
      assert.deepEqual(
        driver.journal().map((e) => e.op),
        c.asked ? ['createRTCVideo'] : [],
        what,
      );
      assert.deepEqual(fs.readdirSync(dir), [], what);
      assert.equal(driver.engineAlive(), hosted, what);
      if (host) {
        const lines = [/^createRTCVideo\(\d+$/, at('', 'createRTCVideo', `, ${reason(c)}`)];
        assertLines(got.lines, [...lines, ...exitLines(-1)], what);
      }
      assert.equal(video.destroyRTCVideo(), -1, what);
    }
    if (host) assert.equal(host.video.destroyRTCVideo(), 0);
  }
});

// A pending exception from reading the arguments leaves the call, yet the
// engine was created and logs into its file.
test('createRTCVideo with three arguments or a non-function callback', () => {
  const cases = [
    { what: 'three arguments', args: (dir) => ['app', dir, noop], params: '' },
    { what: 'no function', args: (dir) => ['app', dir, 'cb', '{"k":1}'], params: '{"k":1}' },
  ];
  for (const c of cases) {
    const dir = tempDir();
    const video = new sdk.pmRTCVideo();
    driver.clearJournal();
    assert.throws(() => video.createRTCVideo(...c.args(dir)), Error, c.what);
    assert.equal(driver.engineAlive(), true, c.what);
    assert.deepEqual(
      driver.journal(),
      [
        { op: 'createRTCVideo', args: { app_id: 'app', handler: true, parameters: c.params } },
        { op: 'registerVideoFrameObserver', args: { observer: true } },
        { op: 'registerAudioFrameObserver', args: { observer: true } },
      ],
      c.what,
    );
    assert.match(logMessages(dir)[0], /^\[CreateDstFile\] internal, opened file: /, c.what);
    // Events without a callback are dropped; the engine goes on.
    assert.equal(driver.fire('onWarning', [3]), true);
    assert.equal(video.destroyRTCVideo(), 0, c.what);
    assert.equal(driver.engineAlive(), false, c.what);
  }
});

test('a second engine object logs into the first file and gets the events', async () => {
  const first = openHost();
  const dir = tempDir();
  const seen = [];
  const made = first.lines(() => new sdk.pmRTCVideo());
  assertLines(made.lines, ['创建Video，给single赋值自己'], 'constructor');
  const second = made.answer;
  const got = first.lines(() => second.createRTCVideo('two', dir, (e) => seen.push(e), '{"p":2}'));
  assert.equal(got.answer, 0);
  assert.deepEqual(fs.readdirSync(dir), []);
  assertLines(
    got.lines,
    [
      /^createRTCVideo\(\d+$/,
      new RegExp(`^createRTCVideo\\(\\d+\\), logFilePath: ${escape(dir)}/[-\\d]+-node\\.log$`),
      ' params: {"p":2}',
      '[CreateDstFile] internal, open file failed',
      ...exitLines(0),
    ],
    'second create',
  );
  assert.equal(driver.fire('onWarning', [5]), true);
  await until(() => seen.some((e) => e.Type === 'onWarning'));
  assert.deepEqual(
    seen.filter((e) => e.Type === 'onWarning'),
    [{ Type: 'onWarning', Object: { code: 5 } }],
  );

  // Either object's destroy ends the one SDK engine and closes the one file.
  assert.equal(first.video.destroyRTCVideo(), 0);
  assert.equal(driver.engineAlive(), false);
  assert.equal(logMessages(first.dir).at(-1), '+CloseDstFile');
  // The second object forgets the destroyed engine too: its methods refuse,
  // and rooms built on it get no SDK room.
  driver.clearJournal();
  assert.equal(second.setPublicStreamVideoSink('ps'), -1);
  assert.equal(second.unsetPublicStreamVideoSink('ps'), -1);
  assert.equal(new sdk.pmRTCRoom('late', noop).leaveRoom(), -1);
  assert.equal(second.destroyRTCVideo(), -1);
  assert.deepEqual(driver.journal(), []);
});
