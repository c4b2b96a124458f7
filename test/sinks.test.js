'use strict';
// Public-stream video sinks: registration, frames through them, deletion.
const { test, after } = require('node:test');
const assert = require('node:assert');
const { sdk, driver, createEngine, settle, runNode } = require('./helpers');

after(() => setTimeout(() => process.exit(0), 100));

const registrations = () =>
  driver.calls('setPublicStreamVideoSink').map((c) => [c.args.stream_id, c.args.sink, c.args.format]);
const address = (method) => new RegExp(`^\\+${method}\\(\\d+\\) address: 0x[0-9a-f]+$`);
// The method's own lines after its last entry line (engine threads log meanwhile).
const linesAfter = (log, method) => log
  .slice(log.findLastIndex((m) => new RegExp(`^\\+${method}\\(\\d+\\)$`).test(m)) + 1)
  .filter((m) => m.includes(method) || m.startsWith('完成清除内存'));

test('without an SDK engine both methods answer -1 and call nothing', () => {
  const video = new sdk.pmRTCVideo();
  driver.clearJournal();
  assert.strictEqual(video.setPublicStreamVideoSink('ps1'), -1);
  assert.strictEqual(video.unsetPublicStreamVideoSink('ps1'), -1);
  assert.deepStrictEqual(registrations(), []);
});

test('sinks: one per id, frames through them, unset lets go first', async () => {
  // The stand-in plays every stream whose sink is set, fast.
  const eng = createEngine({ public_stream_video: { width: 16, height: 2, fps: 500 } });
  const { video, events } = eng;
  driver.clearJournal();

  assert.deepStrictEqual([video.setPublicStreamVideoSink('ps1'), video.setPublicStreamVideoSink('ps1')], [0, 0]);
  assert.deepStrictEqual(registrations(), [['ps1', true, 1]]);
  let log = linesAfter(eng.log(), 'setPublicStreamVideoSink');
  assert.deepStrictEqual(log.map((m) => m.replace(/0x[0-9a-f]+/, 'ADDR').replace(/\(\d+\)/, '(N)')), [
    '+setPublicStreamVideoSink(N) address: ADDR',
    '+setPublicStreamVideoSink(N) size: 1',
    '-setPublicStreamVideoSink(N), ret: 0',
  ]);

  const frame = await events.next('onPublicStreamVideoFrame');
  assert.deepStrictEqual([frame.Object.channel_id, frame.Object.user_id, frame.Object.public_stream_id, frame.Object.width],
    ['ps1', 'ps1', 'ps1', 16]);

  // Bad arguments.
  assert.strictEqual(video.setPublicStreamVideoSink(5), -1);
  assert.ok(eng.log().some((m) => /^setPublicStreamVideoSink\(\d+\), Param is invalid$/.test(m)));
  assert.strictEqual(video.unsetPublicStreamVideoSink(), -1);
  assert.ok(eng.log().some((m) => /^unsetPublicStreamVideoSink\(\d+\), Param is invalid$/.test(m)));

  // An unknown id: nothing changes.
  driver.clearJournal();
  assert.strictEqual(video.unsetPublicStreamVideoSink('nope'), 0);
  assert.deepStrictEqual(registrations(), []);
  log = linesAfter(eng.log(), 'unsetPublicStreamVideoSink');
  assert.ok(address('unsetPublicStreamVideoSink').test(log[0]));
  assert.strictEqual(log[1], '完成清除内存 pos: -1, streamId: nope');

  // ps1 then ps2; unsetting ps1 keeps ps2 and stops ps1's frames.
  assert.strictEqual(video.setPublicStreamVideoSink('ps2'), 0);
  assert.strictEqual(video.unsetPublicStreamVideoSink('ps1'), 0);
  assert.deepStrictEqual(registrations(), [['ps2', true, 1], ['ps1', false, 1]]);
  log = linesAfter(eng.log(), 'unsetPublicStreamVideoSink');
  assert.ok(log.some((m) => /^\+unsetPublicStreamVideoSink\(\d+\) size: 1$/.test(m)));
  assert.ok(log.includes('完成清除内存 pos: 0, streamId: ps1'));
  // Frames queued before the unset arrive before a marker; later ones are ps2's.
  await settle(events);
  events.events.length = 0;
  await events.count('onPublicStreamVideoFrame', 3);
  const frames = events.take('onPublicStreamVideoFrame');
  assert.deepStrictEqual([...new Set(frames.map((e) => e.Object.public_stream_id))], ['ps2']);

  // Setting and unsetting while frames arrive: the SDK never calls a deleted sink.
  for (let i = 0; i < 20; i++) {
    assert.strictEqual(video.setPublicStreamVideoSink('ps3'), 0);
    await events.next('onPublicStreamVideoFrame');
    assert.strictEqual(video.unsetPublicStreamVideoSink('ps3'), 0);
  }
  assert.strictEqual(video.destroyRTCVideo(), 0);
});

test('unset, a failed create and destroy: sinks deleted once, standard output shows each', () => {
  const r = runNode(`
    const e = h.createEngine();
    e.video.setPublicStreamVideoSink('ps1');
    e.video.setPublicStreamVideoSink('ps2');
    console.log('-- unset ps1');
    e.video.unsetPublicStreamVideoSink('ps1');
    e.video.setPublicStreamVideoSink('ps3');
    console.log('-- failed create');
    h.driver.script('createRTCVideo', null);
    e.video.createRTCVideo('app', e.dir, () => {}, '{}');
    h.driver.clearJournal();
    const refused = e.video.unsetPublicStreamVideoSink('ps2');
    const journal = h.driver.calls('setPublicStreamVideoSink');
    const log = e.log();
    h.driver.clearScripts();
    e.video.createRTCVideo('app', e.dir, () => {}, '{}');
    console.log('-- destroy');
    e.video.destroyRTCVideo();
    console.log('-- end');
    console.log(JSON.stringify({ refused, journal, log }));
  `);
  assert.strictEqual(r.status, 0, r.stderr);
  const out = r.stdout.trim().split('\n');
  const section = (from, to) => out.slice(out.indexOf(from) + 1, out.indexOf(to));
  const destructed = (lines) => lines.filter((l) => l === 'TavroRTCVideoSink destructure').length;
  assert.strictEqual(destructed(section('-- unset ps1', '-- failed create')), 1);
  assert.strictEqual(destructed(section('-- failed create', '-- destroy')), 0);
  assert.strictEqual(destructed(section('-- destroy', '-- end')), 2);
  const { refused, journal, log } = JSON.parse(out[out.length - 1]);
  // After the failed create there is no SDK engine: refused, nothing called.
  assert.strictEqual(refused, -1);
  assert.deepStrictEqual(journal, []);
  const own = log.filter((m) => m.includes('unsetPublicStreamVideoSink')).slice(-2);
  assert.match(own[0], /^unsetPublicStreamVideoSink\(\d+\), m_pRtcVideo is nullptr$/);
  assert.match(own[1], /^-unsetPublicStreamVideoSink\(\d+\), ret: -1$/);
});

// The SDK engine is process-wide: another object's destroy ends every sink, so
// setting the id again registers a new one and its frames arrive.
test("another object's destroy ends this object's sinks; setting again brings frames back", () => {
  const r = runNode(`
    const params = { public_stream_video: { width: 16, height: 2, fps: 200 } };
    const a = h.createEngine(params);
    a.video.setPublicStreamVideoSink('ps1');
    await a.events.next('onPublicStreamVideoFrame');
    const b = h.createEngine();
    console.log('-- destroy by another');
    b.video.destroyRTCVideo();
    console.log('-- create again');
    a.video.createRTCVideo('app', a.dir, a.events.callback, JSON.stringify(params));
    h.driver.clearJournal();
    a.video.setPublicStreamVideoSink('ps1');
    const registered = h.driver.calls('setPublicStreamVideoSink').length;
    await h.settle(a.events);
    a.events.events.length = 0;
    await a.events.next('onPublicStreamVideoFrame');
    a.video.destroyRTCVideo();
    console.log(JSON.stringify({ registered }));
  `);
  assert.strictEqual(r.status, 0, r.stderr);
  const out = r.stdout.trim().split('\n');
  const between = out.slice(out.indexOf('-- destroy by another') + 1, out.indexOf('-- create again'));
  assert.deepStrictEqual(between.filter((l) => l.startsWith('TavroRTC')), ['TavroRTCVideoSink destructure']);
  assert.deepStrictEqual(JSON.parse(out[out.length - 1]), { registered: 1 });
});

// A worker's object deleted while the engine lives on for another object: the
// engine drops its sinks first, so no frame reaches the deleted object.
test('a sink of an object deleted with its worker is dropped by the engine that lives on', () => {
  const worker = `
    const h = require(${JSON.stringify(require.resolve('./helpers'))});
    const e = h.createEngine({ public_stream_video: { width: 16, height: 2, fps: 500 } });
    e.video.setPublicStreamVideoSink('ps1');
    require('worker_threads').parentPort.postMessage('ready');
    setTimeout(() => {}, 1e6);`;
  const r = runNode(`
    const { Worker } = require('worker_threads');
    const w = new Worker(${JSON.stringify(worker)}, { eval: true });
    await new Promise((resolve) => w.on('message', resolve));
    const b = h.createEngine();
    h.driver.clearJournal();
    await w.terminate();
    const calls = h.driver.calls('setPublicStreamVideoSink').map((c) => c.args);
    // Many frame periods of the stand-in's clock: no frame reaches the deleted object.
    await h.settle(b.events, { afterMs: 100 });
    b.video.destroyRTCVideo();
    console.log(JSON.stringify(calls));
  `);
  assert.strictEqual(r.status, 0, r.stderr);
  const calls = JSON.parse(r.stdout.trim().split('\n').pop());
  assert.strictEqual(calls.length, 1);
  assert.strictEqual(calls[0].stream_id, 'ps1');
  assert.strictEqual(calls[0].sink, false);
});
