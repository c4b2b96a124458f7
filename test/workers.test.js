'use strict';
// Workers: the module loaded again after a worker that loaded it has ended,
// workers that end while events and frames are delivered, and a worker's
// stand-in threads firing at a room the main thread destroys. Each case runs in
// a process of its own.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const path = require('path');
const { buildDir, runNode } = require('./helpers');

const HELPERS = JSON.stringify(require.resolve('./helpers'));
const MODULE = JSON.stringify(path.join(buildDir, 'pelmora_meeting_sdk.node'));

// Runs code in a fresh process; its last output line, parsed.
function outcome(code, options) {
  const r = runNode(code, options);
  assert.equal(r.status, 0, `status ${r.status} ${r.signal || ''}\n${r.stderr}`);
  assert.doesNotMatch(r.stderr, /FATAL|ERROR: \w+Sanitizer/);
  return JSON.parse(r.stdout.trim().split('\n').pop());
}

// Starts a worker over code and waits for it to end; answers its exit code and
// the messages it posted.
const startWorker = `
  const { Worker } = require('worker_threads');
  const runWorker = (code, onMessage = () => {}) => new Promise((resolve, reject) => {
    const messages = [];
    const w = new Worker(code, { eval: true });
    w.on('message', (m) => { messages.push(m); onMessage(w, m); });
    w.on('error', reject);
    w.on('exit', (exitCode) => resolve({ exitCode, messages }));
  });`;

test('the module loads again after the worker that loaded it has ended', () => {
  const exports = ['pmRTCVideo', 'pmRTCRoom', 'stTest1', 'getSDKVersion', 'getCurrentProcessId',
    'getErrorDescription'];
  // In each environment: the exports, and an engine created and destroyed.
  const use = `
    const h = require(${HELPERS});
    const e = h.createEngine();
    const keys = Object.keys(h.sdk);
    const ret = e.video.destroyRTCVideo();
    require('worker_threads').parentPort.postMessage({ keys, ret });
    process.exit(0); // the event channel keeps the worker alive`;
  // A worker first, then the main thread.
  const main = outcome(`
    ${startWorker}
    const w = await runWorker(${JSON.stringify(use)});
    const h = require(${HELPERS});
    const e = h.createEngine();
    console.log(JSON.stringify({ worker: w.messages[0], keys: Object.keys(h.sdk), ret: e.video.destroyRTCVideo() }));
  `, { helpers: false });
  assert.deepEqual(main, { worker: { keys: exports, ret: 0 }, keys: exports, ret: 0 });
  // Two workers one after the other, the module never loaded by the main thread.
  const two = outcome(`
    ${startWorker}
    const a = await runWorker(${JSON.stringify(use)});
    const b = await runWorker(${JSON.stringify(use)});
    console.log(JSON.stringify({ a: a.messages, b: b.messages, main: Object.keys(require.cache).some((f) => f === ${MODULE}) }));
  `, { helpers: false });
  assert.deepEqual(two, { a: [{ keys: exports, ret: 0 }], b: [{ keys: exports, ret: 0 }], main: false });
});

// The worker's engine delivers events and frames fired on stand-in threads;
// mode decides how the worker ends. Every frame reference must be given back
// exactly once, whether its delivery ran, was cut short or never started.
const endingWorker = (mode) => `
  const h = require(${HELPERS});
  const { parentPort } = require('worker_threads');
  const mode = ${JSON.stringify(mode)};
  let delivered = 0;
  new h.sdk.pmRTCVideo().createRTCVideo('app', h.tempDir(), () => {
    delivered++;
    if (mode === 'exit') process.exit(0);
    if (mode === 'busy' && delivered === 1) {
      parentPort.postMessage('busy');
      for (;;) {} // until the main thread terminates the worker
    }
    if (mode === 'storm' && delivered === 500) parentPort.postMessage('storming');
  }, '{}');
  const fire = () => {
    h.driver.fire('onWarning', [1], { threads: 2, repeat: 200 });
    h.driver.fire('onLocalVideoFrame', [{ width: 66, height: 4 }], { threads: 2, repeat: 100 });
    h.driver.fire('onRecordAudioFrame', [{}], { threads: 2, repeat: 100 });
  };
  fire();
  if (mode === 'storm') setInterval(fire, 1);`;

test('a worker that ends while its events are delivered leaves the process running', async (t) => {
  const cases = [
    // [how it ends, what the main thread does on a message, worker exit code]
    ['process.exit() inside an engine callback', 'exit', '', 0],
    ['terminate() while a callback is busy', 'busy', "m === 'busy' && w.terminate()", 1],
    ['terminate() during a storm', 'storm', "m === 'storming' && w.terminate()", 1],
  ];
  for (const [what, mode, onMessage, exitCode] of cases) {
    await t.test(what, () => {
      const got = outcome(`
        ${startWorker}
        h.driver.raw.resetFrameCounts();
        const w = await runWorker(${JSON.stringify(endingWorker(mode))}, (w, m) => { ${onMessage} });
        // The main thread goes on: an engine of its own delivers.
        const e = h.createEngine();
        h.driver.fire('onWarning', [7]);
        const warning = await e.events.next('onWarning');
        e.video.destroyRTCVideo();
        const c = h.driver.raw.frameCounts();
        console.log(JSON.stringify({ exitCode: w.exitCode, code: warning.Object.code,
          balanced: c.copies > 0 && c.copies === c.released && c.outstanding === 0 && c.overReleased === 0, c }));
      `);
      assert.deepEqual({ ...got, c: undefined }, { exitCode, code: 7, balanced: true, c: undefined },
        JSON.stringify(got.c));
    });
  }
});

test('room events fired from a worker while the main thread destroys the room', () => {
  // The worker's stand-in threads fire at the room until it is gone.
  const worker = `
    const h = require(${HELPERS});
    const { parentPort } = require('worker_threads');
    let rounds = 0;
    while (h.driver.raw.fireRoom('busy-room', 'onTokenWillExpire', [], { threads: 4, repeat: 50 }) > 0) {
      if (++rounds === 1) parentPort.postMessage('firing');
    }
    parentPort.postMessage(rounds);`;
  const got = outcome(`
    ${startWorker}
    const e = h.createEngine();
    let events = 0;
    const room = new h.sdk.pmRTCRoom('busy-room', () => events++);
    let destroyed;
    const w = await runWorker(${JSON.stringify(worker)}, (w, m) => {
      if (m === 'firing') h.until(() => events > 0).then(() => { destroyed = room.destroy(); });
    });
    // Room events queued before the destroy arrive; none after, over many
    // firing rounds of the stand-in's clock.
    await h.settle(e.events, { afterMs: 30 });
    const after = events;
    await h.settle(e.events, { afterMs: 30 });
    e.video.destroyRTCVideo();
    console.log(JSON.stringify({ exitCode: w.exitCode, destroyed, fired: w.messages[1] > 0,
      events: events > 0 && events === after }));
  `);
  assert.deepEqual(got, { exitCode: 0, destroyed: 0, fired: true, events: true });
});
