'use strict';
// The module in two environments at once (the main thread and a worker): each
// environment's objects are touched only on its own thread, while the SDK
// engine they share is destroyed and created again by either.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { runNode } = require('./helpers');

test('main thread and worker destroy the shared engine while the other sets and unsets sinks', () => {
  // Each side in turn: create (or take) the engine, churn its sinks, destroy it.
  const loop = `
    async function churn(h, side, rounds) {
      const video = new h.sdk.pmRTCVideo();
      let created = 0;
      for (let r = 0; r < rounds; r++) {
        if (video.createRTCVideo('app', h.tempDir(), () => {}, '{}') === 0) created++;
        for (let i = 0; i < 20; i++) {
          video.setPublicStreamVideoSink(side + (i % 4));
          if (i % 3 === 0) video.unsetPublicStreamVideoSink(side + ((i + 1) % 4));
        }
        // Methods after the other side may have destroyed the engine: -1 or 0, never a crash.
        video.setPlaybackVolume(r);
        if (r % 2 === 0) video.destroyRTCVideo();
        if (r % 10 === 0) await new Promise((resolve) => setImmediate(resolve));
      }
      video.unsetPublicStreamVideoSink(side + '0');
      video.destroyRTCVideo();
      return created;
    }`;
  const worker = `
    const h = require(${JSON.stringify(require.resolve('./helpers'))});
    const { parentPort } = require('worker_threads');
    ${loop}
    churn(h, 'w', 300).then((n) => { parentPort.postMessage(n); process.exit(0); });`;
  const run = runNode(`
    ${loop}
    const { Worker } = require('worker_threads');
    const w = new Worker(${JSON.stringify(worker)}, { eval: true });
    const fromWorker = new Promise((resolve, reject) => {
      w.on('message', resolve);
      w.on('error', reject);
    });
    // Listened for at once: the worker may end before this side is done.
    const ended = new Promise((resolve) => w.on('exit', resolve));
    const [mine, theirs] = await Promise.all([churn(h, 'm', 300), fromWorker]);
    await ended;
    // The engine still works for this environment afterwards.
    const video = new h.sdk.pmRTCVideo();
    if (video.createRTCVideo('app', h.tempDir(), () => {}, '{}') !== 0) throw new Error('create');
    if (video.setPublicStreamVideoSink('after') !== 0) throw new Error('sink');
    if (video.destroyRTCVideo() !== 0) throw new Error('destroy');
    console.log(JSON.stringify({ mine, theirs }));
  `, { timeout: 120000 });
  assert.equal(run.status, 0, `child ended with ${run.status ?? run.signal}\n${run.stderr}`);
  const last = JSON.parse(run.stdout.trim().split('\n').pop());
  assert.ok(last.mine > 0 && last.theirs > 0, run.stdout);
});
