'use strict';
// Delivery of engine events: during destroyRTCVideo, repeated, after a callback
// that throws, without a callback function, and from many threads at once;
// the stand-in's own connection and system reports.
const { test, after } = require('node:test');
const assert = require('node:assert');
const { spawnSync } = require('child_process');
const helpers = require('./helpers');
const { sdk, driver, createEngine, logLines, logMessages, PREFIX, inOrder, tempDir } = helpers;
const { until, settle } = helpers;

// Thread-safe functions keep the process alive; exit once the last report is out.
after(() => setTimeout(() => process.exit(), 100));

// One engine at a time: each test destroys its own.
async function withEngine(body) {
  const engine = createEngine();
  await engine.events.count('onConnectionStateChanged', 2);
  engine.events.take('onConnectionStateChanged');
  try {
    await body(engine);
  } finally {
    engine.video.destroyRTCVideo();
  }
}

// One round: events queued to run during the destroy arrive after it returned,
// each warned of once. The stand-in's own reports (connection states 20 and
// 40 ms after create) may overlap the destroy and warn too: only the warnings
// of the fired events are counted.
async function destroyWithQueuedEvents(round) {
  const { video, events, dir } = createEngine();
  const fired = [
    ['onWarning', [7]],
    ['onAudioFrameSendStateChanged', ['room', { user_id: 'u' }, 1]],
    ['onSEIMessageReceived', [{ room_id: 'r', user_id: 'u' }, 'sei', 3]],
    ['onLogReport', ['t', null]],
    ['onPerformanceAlarms', [0, 'r', 0, {}]],
  ];
  const where = `round ${round}`;
  // Every other round destroys between the two connection reports.
  if (round % 2 === 1) await events.next('onConnectionStateChanged');
  for (const [op, args] of fired) assert.strictEqual(driver.fireDuringDestroy(op, args), true, where);
  events.take('onConnectionStateChanged');
  assert.strictEqual(video.destroyRTCVideo(), 0, where);
  assert.deepStrictEqual(events.events, [], `${where}: nothing delivered during the call`);
  for (const [op] of fired) await events.next(op);
  const log = logMessages(dir);
  const warning = (op) => new RegExp(`^${op}\\(\\d+\\), callback while destroying eninge$`);
  const sequences = [
    [/^\+onWarning\(\d+\)$/, warning('onWarning'), /^-onWarning\(\d+\), status: 0$/],
    [/^TavroRTCVideo::onAudioFrameSendStateChanged /, warning('onAudioFrameSendStateChanged')],
    [warning('onSEIMessageReceived'), /^destroyRTCVideo\(\d+\), before CloseDstFile$/],
  ];
  // Silent events write their warning and nothing else on the SDK thread.
  for (const op of ['onLogReport', 'onPerformanceAlarms']) {
    const before = log.findIndex((m) => /^destroyRTCVideo\(\d+\), before CloseDstFile$/.test(m));
    const own = log.slice(0, before).filter((m) => m.includes(op));
    assert.deepStrictEqual(own.map((m) => warning(op).test(m)), [true], `${where}: ${op}`);
  }
  for (const seq of sequences) assert.ok(inOrder(log, seq) >= 0, `${where}: ${seq}`);
  const ownWarning = (l) => fired.some(([op]) => warning(op).test(l.slice(PREFIX.exec(l)[0].length)));
  const levels = logLines(dir).filter((l) => PREFIX.test(l) && ownWarning(l));
  assert.deepStrictEqual(levels.map((l) => PREFIX.exec(l)[1]), ['W', 'W', 'W', 'W', 'W'], where);
}

test('events fired during destroyRTCVideo arrive after it returned, warned of', async () => {
  // Rounds spread the destroy over the stand-in's connection reports.
  for (let round = 0; round < 40; round++) await destroyWithQueuedEvents(round);
});

test('a second createRTCVideo on one object: queued events reach the old callback, new ones the new', async () => {
  const dir = tempDir();
  const first = [];
  const second = [];
  const video = new sdk.pmRTCVideo();
  const warnings = (list) => (e) => e.Type === 'onWarning' && list.push(e.Object.code);
  assert.strictEqual(video.createRTCVideo('app', dir, warnings(first), '{}'), 0);
  driver.fire('onWarning', [1]);
  assert.strictEqual(video.createRTCVideo('app', dir, warnings(second), '{}'), 0);
  driver.fire('onWarning', [2]);
  assert.ok(await until(() => first.length + second.length >= 2));
  // A marker after them: anything more queued to the new callback came first.
  driver.fire('onWarning', [3]);
  assert.ok(await until(() => second.includes(3)), 'the marker arrived');
  assert.deepStrictEqual([first, second], [[1], [2, 3]]);
  assert.strictEqual(video.destroyRTCVideo(), 0);
});

test('delivery runs no inherited application code: a throwing Object.prototype getter changes nothing', () => {
  const out = child(`
    let reads = 0;
    Object.defineProperty(Object.prototype, 'x', {
      configurable: true,
      get() { reads++; throw new Error('getter'); },
    });
    const codes = [];
    const video = new h.sdk.pmRTCVideo();
    video.createRTCVideo('app', h.tempDir(), (e) => e.Type === 'onWarning' && codes.push(e.Object.code), '{}');
    h.driver.fire('onWarning', [1]);
    h.driver.fire('onWarning', [2]);
    h.until(() => codes.length >= 2).then(() => {
      delete Object.prototype.x;
      console.log(JSON.stringify({ codes, reads }));
      process.exit(0);
    });`);
  assert.deepStrictEqual(out, { codes: [1, 2], reads: 0 });
});

test('an event reported twice arrives twice, events in the order reported', () =>
  withEngine(async ({ events }) => {
    assert.strictEqual(driver.fire('onUserStartAudioCapture', ['r', 'u'], { repeat: 2 }), true);
    for (const code of [1, 2, 3]) driver.fire('onWarning', [code]);
    await events.count('onWarning', 3);
    assert.deepStrictEqual(
      events.events.map((e) => [e.Type, e.Object.code ?? e.Object.user_id]),
      [
        ['onUserStartAudioCapture', 'u'],
        ['onUserStartAudioCapture', 'u'],
        ['onWarning', 1],
        ['onWarning', 2],
        ['onWarning', 3],
      ],
    );
  }));

// Runs code in a fresh process (the test runner treats uncaught exceptions as failures).
function child(code) {
  const env = { ...process.env };
  delete env.NODE_TEST_CONTEXT;
  const prelude = `const h = require(${JSON.stringify(require.resolve('./helpers'))});\n`;
  const r = spawnSync(process.execPath, ['-e', prelude + code], {
    env,
    encoding: 'utf8',
    timeout: 20000,
  });
  assert.strictEqual(r.status, 0, r.stderr);
  return JSON.parse(r.stdout.trim().split('\n').pop());
}

test('a callback that throws does not stop later events; the host reports each as uncaught', () => {
  const out = child(`
    const uncaught = [];
    process.on('uncaughtException', (e) => uncaught.push(e.message));
    const dir = h.tempDir();
    const seen = [];
    const video = new h.sdk.pmRTCVideo();
    video.createRTCVideo('app', dir, (e) => {
      if (e.Type !== 'onWarning') return;
      seen.push(e.Object.code);
      if (e.Object.code % 2) throw new Error('thrown by ' + e.Object.code);
    }, '{}');
    for (const code of [1, 2, 3, 4]) h.driver.fire('onWarning', [code]);
    const closed = () => h.logMessages(dir).filter((m) => m === 'onWarning, -callback').length;
    h.until(() => closed() >= 4 && uncaught.length >= 2).then(() => {
      console.log(JSON.stringify({ seen, uncaught, closed: closed() }));
      process.exit(0);
    });`);
  assert.deepStrictEqual(out, {
    seen: [1, 2, 3, 4],
    uncaught: ['thrown by 1', 'thrown by 3'],
    closed: 4,
  });
});

test('without a callback function, events are dropped and the process goes on', async () => {
  const dir = tempDir();
  const video = new sdk.pmRTCVideo();
  assert.throws(() => video.createRTCVideo('app', dir, 'not a function', '{}'));
  assert.strictEqual(driver.engineAlive(), true, 'the SDK engine was created all the same');
  assert.strictEqual(driver.fire('onWarning', [5]), true);
  assert.strictEqual(driver.fire('onSEIMessageReceived', [{}, 'abc', 3]), true);
  // Both lines are written on the SDK thread before fire returns.
  const log = logMessages(dir);
  assert.ok(inOrder(log, [/^\+onWarning\(\d+\)$/, /^-onWarning\(\d+\), status: 1$/]) >= 0);
  assert.ok(!log.some((m) => /\+callback/.test(m)), 'no closure ran');
  assert.strictEqual(video.destroyRTCVideo(), 0);
});

test('8 threads at once: every event exactly once, the log in whole lines', () =>
  withEngine(async ({ events, dir }) => {
    const users = ['u0', 'u1', 'u2', 'u3', 'u4'];
    const repeat = 50;
    const before = logLines(dir).length;
    for (const u of users) {
      const ok = driver.fire('onUserStartAudioCapture', ['room', u], { threads: 8, repeat });
      assert.strictEqual(ok, true);
    }
    const total = users.length * 8 * repeat;
    await events.count('onUserStartAudioCapture', total, 20000);
    const got = events.take('onUserStartAudioCapture');
    assert.strictEqual(got.length, total);
    for (const u of users) {
      assert.strictEqual(got.filter((e) => e.Object.user_id === u).length, 8 * repeat, u);
    }
    // Every line whole; three of them for each event. Other lines (an object
    // of an earlier test collected meanwhile) are not counted.
    const lines = logLines(dir).slice(before);
    const messages = [
      /^TavroRTCVideo::onUserStartAudioCapture user_id=u\d$/,
      /^onUserStartAudioCapture, \+callback$/,
      /^\[onUserStartAudioCapture\], -callback$/,
    ];
    for (const l of lines) assert.ok(PREFIX.test(l), `whole line: ${l}`);
    const own = lines.filter((l) => /onUserStartAudioCapture/.test(l));
    for (const l of own) {
      const text = l.slice(PREFIX.exec(l)[0].length);
      assert.ok(messages.some((p) => p.test(text)), l);
    }
    assert.strictEqual(own.length, 3 * total, lines.filter((l) => !own.includes(l)).join('\n'));
  }));

test('the stand-in reports connecting, connected, and onSysStats as often as asked', async () => {
  const { video, events } = createEngine({ sys_stats_interval_ms: 20 });
  await events.count('onSysStats', 3);
  await events.count('onConnectionStateChanged', 2);
  const states = events.take('onConnectionStateChanged').map((e) => e.Object.state);
  assert.deepStrictEqual(states, [2, 3]);
  for (const { Object: s } of events.take('onSysStats')) {
    const plausible = s.cpu_cores >= 1 && s.full_memory > 0 && s.free_memory <= s.full_memory;
    assert.ok(plausible, JSON.stringify(s));
    for (const k of ['cpu_app_usage', 'cpu_total_usage', 'memory_ratio', 'total_memory_ratio']) {
      assert.ok(s[k] >= 0 && s[k] <= 1, `${k}: ${s[k]}`);
    }
  }
  assert.strictEqual(video.destroyRTCVideo(), 0);
  // Reports queued before the destroy may still arrive. A clock left running
  // would report to the listener of the next engine, which asks for none:
  // nothing by a marker several intervals later.
  const next = createEngine();
  await settle(next.events, { afterMs: 100 });
  assert.deepStrictEqual(next.events.take('onSysStats'), [], 'none after destroyRTCVideo');
  assert.strictEqual(next.video.destroyRTCVideo(), 0);
});
