'use strict';
// Shared test support: the module and the driver from the chosen build folder,
// event queues, log files and the stand-in's journal.
const fs = require('fs');
const os = require('os');
const path = require('path');

const root = path.join(__dirname, '..');
const buildDir = path.resolve(root, process.env.PMRTC_BUILD_DIR || 'build', 'Release');

const sdk = require(path.join(buildDir, 'pelmora_meeting_sdk.node'));
const rawDriver = require(path.join(buildDir, 'pmrtc_driver.node'));

// The driver with JSON in and out.
const driver = {
  raw: rawDriver,
  fire: (op, args = [], options = {}) => rawDriver.fire(op, args, options),
  fireDuringDestroy: (op, args = []) => rawDriver.fireDuringDestroy(op, args),
  journal: () => JSON.parse(rawDriver.journalText()),
  clearJournal: () => rawDriver.clearJournal(),
  // Journal entries of one operation.
  calls: (op) => JSON.parse(rawDriver.journalText()).filter((e) => e.op === op),
  script: (op, value) => rawDriver.scriptText(op, JSON.stringify(value)),
  clearScripts: () => rawDriver.clearScripts(),
  engineAlive: () => rawDriver.engineAlive(),
  // A remote user joins, publishes, unpublishes or leaves in the rooms named roomId.
  remoteUser: (roomId, action, args) => rawDriver.remoteUser(roomId, action, JSON.stringify(args)),
};

// Collects the events a callback receives; next() waits for one.
class EventQueue {
  constructor() {
    this.events = [];
    this.waiters = [];
    this.callback = (event) => {
      this.events.push(event);
      this.waiters = this.waiters.filter((w) => !w.match(event) || (w.resolve(event), false));
    };
  }

  // The first event of type (or matching a predicate) not yet taken, waiting for it.
  // Deadlines here are long: they only end a wait that failed, so a loaded
  // machine does not trip them.
  next(type, timeoutMs = 10000) {
    const match = typeof type === 'function' ? type : (e) => e.Type === type;
    const i = this.events.findIndex(match);
    if (i >= 0) return Promise.resolve(this.events.splice(i, 1)[0]);
    return new Promise((resolve, reject) => {
      const waiter = {
        match,
        resolve: (e) => {
          clearTimeout(timer);
          this.events.splice(this.events.indexOf(e), 1);
          resolve(e);
        },
      };
      const timer = setTimeout(() => {
        this.waiters = this.waiters.filter((w) => w !== waiter);
        reject(new Error(`no ${typeof type === 'string' ? type : 'matching'} event in ${timeoutMs} ms`));
      }, timeoutMs);
      this.waiters.push(waiter);
    });
  }

  // Waits until count events of type arrived (without taking them).
  async count(type, count, timeoutMs = 15000) {
    const n = () => this.events.filter((e) => e.Type === type).length;
    if (!(await until(() => n() >= count, timeoutMs))) {
      throw new Error(`${n()} of ${count} ${type} events`);
    }
    return n();
  }

  take(type) {
    const taken = this.events.filter((e) => e.Type === type);
    this.events = this.events.filter((e) => e.Type !== type);
    return taken;
  }
}

const tick = (ms = 0) => new Promise((resolve) => setTimeout(resolve, ms));

// Waits until done() holds, checking every few ms; false after timeoutMs.
async function until(done, timeoutMs = 15000) {
  const end = Date.now() + timeoutMs;
  while (!done()) {
    if (Date.now() > end) return false;
    await tick(5);
  }
  return true;
}

// Marker codes, far from the codes tests fire.
let markers = 0;

// Fires a marker warning at the engine and waits until events has it (taking
// it): whatever was queued to the engine's listener before has arrived then.
// With afterMs the marker comes from the stand-in's timer thread that long
// from now, after every timed task due before it: a stopped clock's next tick
// would have arrived by then.
// With room, the marker is a state change of that room, for its listener.
async function settle(events, { afterMs, room, timeoutMs = 10000 } = {}) {
  const code = 2100000000 + (markers++ % 40000000);
  let fired;
  let marker = (e) => e.Type === 'onWarning' && e.Object.code === code;
  if (room !== undefined) {
    fired = rawDriver.fireRoom(room, 'onRoomStateChanged', [room, 'settle', code, '']) > 0;
    marker = (e) => e.Type === 'onRoomStateChanged' && e.Object.state === code;
  } else if (afterMs === undefined) {
    fired = driver.fire('onWarning', [code]);
  } else {
    fired = rawDriver.fireLater('onWarning', [code], afterMs);
  }
  if (!fired) throw new Error(`settle: no ${room === undefined ? 'engine' : `room ${room}`} to fire a marker at`);
  try {
    await events.next(marker, timeoutMs);
  } catch {
    throw new Error(`settle: marker ${code} did not arrive in ${timeoutMs} ms`);
  }
}

function tempDir(name = 'pmrtc') {
  return fs.mkdtempSync(path.join(os.tmpdir(), `${name}-`));
}

// The text of the newest log file in dir.
function logText(dir) {
  const files = fs.readdirSync(dir).filter((f) => f.endsWith('-node.log')).sort();
  if (files.length === 0) return '';
  return fs.readFileSync(path.join(dir, files[files.length - 1]), 'utf8');
}

// The lines of the newest log file in dir, empty lines left out.
function logLines(dir) {
  return logText(dir).split('\n').filter((l) => l.length > 0);
}

// The messages of log lines, without time, level and thread prefix.
const PREFIX = /^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3} \[([EWIDV])\] \[tid: (\d+)\] /;
function logMessages(dir) {
  return logLines(dir).map((l) => {
    const m = PREFIX.exec(l);
    return m ? l.slice(m[0].length) : l;
  });
}

// A created engine with its own log folder and an event queue.
function createEngine(params = {}, appId = 'test-app') {
  const dir = tempDir();
  const events = new EventQueue();
  const video = new sdk.pmRTCVideo();
  const ret = video.createRTCVideo(appId, dir, events.callback, JSON.stringify(params));
  if (ret !== 0) throw new Error(`createRTCVideo answered ${ret}`);
  return { video, events, dir, log: () => logMessages(dir) };
}

// Index of the first message matching each pattern, in order; -1 when one is missing.
function inOrder(messages, patterns) {
  let at = -1;
  for (const p of patterns) {
    const i = messages.findIndex((m, k) => k > at && (p instanceof RegExp ? p.test(m) : m === p));
    if (i < 0) return -1;
    at = i;
  }
  return at;
}

const escapeRe = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
// A log line of method: "@" stands for "name(N)" with any line number N.
const methodLine = (method, text) =>
  new RegExp(`^${escapeRe(text).replace('@', `${escapeRe(method)}\\(\\d+\\)`)}$`);

// [level, message] of the lines the main thread wrote to dir's newest log
// (stand-in threads log too).
function mainLines(dir) {
  return logLines(dir)
    .map((l) => [PREFIX.exec(l), l])
    .filter(([p]) => p && p[2] === String(process.pid))
    .map(([p, l]) => [p[1], l.slice(p[0].length)]);
}

// What target[method](...args) answered, threw, logged on the main thread to
// dir's log and left in the journal ([op, args] pairs).
function observeCall(dir, target, method, args) {
  const before = mainLines(dir).length;
  driver.clearJournal();
  let answer;
  let error;
  try {
    answer = target[method](...args);
  } catch (e) {
    error = e;
  }
  const logged = mainLines(dir).slice(before);
  const journal = driver.journal().map((e) => [e.op, e.args]);
  return { answer, error, levels: logged.map((l) => l[0]), lines: logged.map((l) => l[1]), journal };
}

// lines are exactly texts, "@" standing for "method(N)".
function assertLines(method, lines, texts, what) {
  const patterns = texts.map((t) => methodLine(method, t));
  const ok = lines.length === patterns.length && patterns.every((p, i) => p.test(lines[i]));
  require('assert').ok(ok, `${what}:\n${lines.join('\n')}\nexpected:\n${patterns.join('\n')}`);
}

// Runs a table of calls on target, each row [method, args, SDK calls [op,
// args], answer, log lines ("@" for "method(N)"), scripted answers {op: value}
// (a string value is JSON text, for numbers beyond a double)],
// and checks what each answered, called and logged. Answers what was observed.
function assertControlCases(dir, target, cases, { journal = (j) => j } = {}) {
  const assert = require('assert');
  return cases.map(([method, args, calls, answer, lines, scripts = {}]) => {
    const what = `${method}(${args.map((a) => (typeof a === 'string' ? `'${a}'` : String(a))).join(', ')})`;
    for (const [op, value] of Object.entries(scripts)) {
      rawDriver.scriptText(op, typeof value === 'string' ? value : JSON.stringify(value));
    }
    const got = observeCall(dir, target, method, args);
    driver.clearScripts();
    assert.strictEqual(got.error, undefined, what);
    assert.deepStrictEqual(got.answer, answer, what);
    assert.deepStrictEqual(journal(got.journal), calls, what);
    assertLines(method, got.lines, lines, what);
    return got;
  });
}

// The levels of the lines each case of assertControlCases wrote: levelOf(line)
// for every expected line.
function assertLevels(cases, observed, levelOf) {
  cases.forEach(([method, , , , lines], i) => {
    require('assert').strictEqual(observed[i].levels.join(''), lines.map(levelOf).join(''), method);
  });
}

// A live engine (host) and two engine objects without an SDK engine whose
// lines go to the host's log: one never created, one destroyed before the
// host was created.
function engineWithoutEngines(params = {}) {
  const destroyed = new sdk.pmRTCVideo();
  const dir = tempDir();
  if (destroyed.createRTCVideo('test-app', dir, () => {}, '{}') !== 0) throw new Error('create');
  destroyed.destroyRTCVideo();
  const fresh = new sdk.pmRTCVideo();
  const host = createEngine(params);
  return { host, fresh, destroyed };
}

// Calls every [method, args] on each object without an engine and checks that
// it answered fail (or -1), wrote "+@" and the missing-engine line first and
// called nothing.
function assertRefusedWithoutEngine({ host, fresh, destroyed }, cases) {
  const assert = require('assert');
  for (const [method, args, fail = -1, extra = []] of cases) {
    for (const [what, target] of [['never created', fresh], ['destroyed', destroyed]]) {
      const got = observeCall(host.dir, target, method, args);
      const where = `${method} (${what})`;
      assert.deepStrictEqual(got.answer, fail, where);
      assert.deepStrictEqual(got.journal, [], where);
      assertLines(method, got.lines, ['+@', '@, m_pRtcVideo is nullptr', ...extra], where);
    }
  }
}

// Calls target[method](...args) and checks what the expectation names: its
// answer, that it threw (throws) or not, its log lines (exactly, as for
// assertLines), their levels and the journal. Answers what observeCall saw.
function checkCall(dir, target, method, args, { answer, lines, levels, journal, throws } = {}) {
  const assert = require('assert');
  const r = observeCall(dir, target, method, args);
  const show = (a) => {
    if (Array.isArray(a) && a.length > 8) return `[${a.length} elements]`;
    try {
      return JSON.stringify(a);
    } catch {
      return String(a);
    }
  };
  const what = `${method}(${args.map(show).join(', ')})`;
  if (throws) assert.ok(r.error, `${what} throws`);
  else assert.equal(r.error, undefined, `${what}: ${r.error}`);
  if (answer !== undefined) assert.deepStrictEqual(r.answer, answer, what);
  if (lines) assertLines(method, r.lines, lines, what);
  if (levels) assert.deepStrictEqual(r.levels, levels, what);
  if (journal) assert.deepStrictEqual(r.journal, journal, what);
  return r;
}

// Runs code in a fresh node process (--expose-gc) with this process's build
// folder and sanitizer settings; code may use `h` (these helpers, unless
// `helpers` is false: then nothing is loaded before the code) and `collect()`
// (forced collections until finalizers ran). Answers spawnSync's result.
function runNode(code, { timeout = 30000, helpers = true } = {}) {
  const prelude =
    (helpers ? `const h = require(${JSON.stringify(__filename)});` : '') +
    'const collect = async () => { for (let i = 0; i < 4; i++) {' +
    ' global.gc(); await new Promise((r) => setImmediate(r)); } };';
  const env = { ...process.env };
  delete env.NODE_TEST_CONTEXT;
  const body =
    `${prelude}\n(async () => {\n${code}\n})().then(() => process.exit(0),` +
    ' (e) => { console.error(e); process.exit(1); });';
  return require('child_process').spawnSync(process.execPath, ['--expose-gc', '-e', body], {
    env,
    encoding: 'utf8',
    timeout,
  });
}

module.exports = {
  until,
  settle,
  sdk,
  driver,
  buildDir,
  EventQueue,
  tick,
  tempDir,
  logText,
  logLines,
  logMessages,
  createEngine,
  inOrder,
  PREFIX,
  runNode,
  methodLine,
  mainLines,
  observeCall,
  assertLines,
  assertControlCases,
  assertLevels,
  engineWithoutEngines,
  assertRefusedWithoutEngine,
  checkCall,
};
