'use strict';
// A storm: workers fire engine events, room events and frames from stand-in
// threads while the main thread makes and destroys rooms, creates the engine
// again and collects garbage. Every event whose firing reached a listener
// arrives exactly once; frame references balance.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { runNode } = require('./helpers');

test('events fired during room and engine churn arrive exactly once; frames balance', () => {
  // Worker k fires its own codes: k * 1e6 + n. It reports the codes whose
  // firing reached a listener (an engine, or a room with the id). Firing
  // without a listener is quick: a held-up main thread can leave no engine
  // for all of a fixed count, so each worker goes on until enough firings
  // reached an engine and a room (or its deadline passed).
  const worker = `
    const h = require(${JSON.stringify(require.resolve('./helpers'))});
    const { parentPort, workerData: k } = require('worker_threads');
    const engine = [];
    const room = [];
    const end = Date.now() + 60000;
    const enough = () => engine.length >= 300 && room.length >= 300;
    for (let n = 0; n < 1500 || (!enough() && Date.now() < end && n < 999999); n++) {
      const code = k * 1e6 + n;
      if (h.driver.fire('onWarning', [code], { threads: 2 })) engine.push(code);
      if (h.driver.raw.fireRoom('storm', 'onRoomStateChanged', ['storm', 'u', code, '']) > 0) {
        room.push(code);
      }
      if (n % 50 === 0) {
        h.driver.fire('onLocalVideoFrame', [{ width: 64, height: 16 }], { threads: 2 });
      }
    }
    parentPort.postMessage({ engine, room });`;
  const run = runNode(`
    const { Worker } = require('worker_threads');
    const engineSeen = new Map();
    const roomSeen = new Map();
    const seen = (map, key) => (e) => {
      const code = e.Object && e.Object[key];
      if (typeof code === 'number' && code >= 1e6) map.set(code, (map.get(code) || 0) + 1);
    };
    const onEngine = seen(engineSeen, 'code');
    const onRoom = seen(roomSeen, 'state');
    const dir = h.tempDir();
    const video = new h.sdk.pmRTCVideo();
    const create = () => video.createRTCVideo('app', dir, onEngine, '{}');
    if (create() !== 0) throw new Error('create');
    h.driver.raw.resetFrameCounts();
    const workers = [1, 2, 3].map((k) => new Worker(${JSON.stringify(worker)},
      { eval: true, workerData: k }));
    const results = workers.map((w) => new Promise((resolve, reject) => {
      w.on('message', resolve);
      w.on('error', reject);
    }));
    let done = false;
    Promise.all(results).then(() => { done = true; });
    let round = 0;
    while (!done) {
      const room = new h.sdk.pmRTCRoom('storm', onRoom);
      await new Promise((r) => setTimeout(r, 2));
      room.destroy();
      if (++round % 10 === 0) {
        video.destroyRTCVideo();
        await new Promise((r) => setImmediate(r));
        create();
      }
      if (round % 25 === 0) global.gc();
      await new Promise((r) => setImmediate(r));
    }
    const fired = await Promise.all(results);
    // Let the queues drain.
    const want = (key) => fired.reduce((n, f) => n + f[key].length, 0);
    const total = (map) => [...map.values()].reduce((a, b) => a + b, 0);
    await h.until(() => total(engineSeen) >= 2 * want('engine') && total(roomSeen) >= want('room'), 20000);
    await h.until(() => h.driver.raw.frameCounts().outstanding === 0);
    const bad = [];
    for (const f of fired) {
      for (const code of f.engine) if (engineSeen.get(code) !== 2) bad.push(['engine', code, engineSeen.get(code)]);
      for (const code of f.room) if (roomSeen.get(code) !== 1) bad.push(['room', code, roomSeen.get(code)]);
    }
    const extra = total(engineSeen) - 2 * want('engine') + total(roomSeen) - want('room');
    const frames = h.driver.raw.frameCounts();
    video.destroyRTCVideo();
    console.log(JSON.stringify({ rounds: round, engine: want('engine'), room: want('room'),
      bad: bad.slice(0, 5), extra, frames }));
  `, { timeout: 120000 });
  assert.equal(run.status, 0, `child ended with ${run.status ?? run.signal}\n${run.stderr}`);
  const r = JSON.parse(run.stdout.trim().split('\n').pop());
  assert.deepEqual(r.bad, [], JSON.stringify(r));
  assert.equal(r.extra, 0, 'no event arrived that was not fired');
  assert.ok(r.engine > 0 && r.room > 0 && r.rounds > 10, JSON.stringify(r));
  assert.equal(r.frames.outstanding, 0);
  assert.equal(r.frames.overReleased, 0);
});
