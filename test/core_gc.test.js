'use strict';
// Garbage collection of engine objects, each case in a fresh process whose
// standard output shows when a native object is destroyed.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { runNode } = require('./helpers');

const DESTRUCTURE = 'TavroRTCVideo destructure';

// Counts the onWarning events of every engine created with create(video,
// expectedAnswer); settle() fires a marker warning (not counted) and waits for it.
const PRELUDE = `
  let events = 0;
  let markers = 0;
  const MARK = 424242;
  const count = (e) => e.Type === 'onWarning' && (e.Object.code === MARK ? markers++ : events++);
  const settle = async () => {
    const want = markers + 1;
    if (!h.driver.fire('onWarning', [MARK])) throw new Error('no engine for the marker');
    if (!(await h.until(() => markers >= want))) throw new Error('the marker did not arrive');
  };
  const create = (video, want) => {
    const ret = video.createRTCVideo('app', h.tempDir(), count, '{}');
    if (ret !== want) throw new Error('createRTCVideo answered ' + ret);
  };
`;

// Runs code in a child; answers its standard output as lines.
function child(code) {
  const run = runNode(PRELUDE + code);
  assert.ok(
    run.status === 0,
    `child ended with ${run.status ?? run.signal}\n${run.stdout}\n${run.stderr}`,
  );
  return run.stdout.split('\n').filter((l) => l.length > 0);
}

test('objects without an SDK engine are collected and print the destructure line', () => {
  const out = child(`
    (() => {
      new h.sdk.pmRTCVideo();
      if (new h.sdk.pmRTCVideo().createRTCVideo(1, '', () => {}, '') !== -1) throw new Error();
      h.driver.script('createRTCVideo', null);
      create(new h.sdk.pmRTCVideo(), -1);
      h.driver.clearScripts();
    })();
    await collect();
    console.log('collected');
  `);
  assert.deepEqual(out, [DESTRUCTURE, DESTRUCTURE, DESTRUCTURE, 'collected']);
});

// The SDK calls the object's listeners, so it must outlive its JavaScript
// object until destroyRTCVideo; then it is collected like any other.
test('an object with an SDK engine is kept until destroyRTCVideo', () => {
  const out = child(`
    const weak = (() => {
      const video = new h.sdk.pmRTCVideo();
      create(video, 0);
      return new WeakRef(video);
    })();
    await collect();
    h.driver.fire('onWarning', [7], { threads: 4, repeat: 25 });
    await h.until(() => events >= 100);
    await settle();
    await collect();
    console.log('events ' + events);
    console.log('destroy ' + weak.deref().destroyRTCVideo());
    await collect();
    console.log('alive ' + (weak.deref() !== undefined));
  `);
  assert.deepEqual(out, ['events 100', 'destroy 0', DESTRUCTURE, 'alive false']);
});

// A failed create forgets the engine in the object, but the SDK engine that
// took the object as its listener lives on and calls it; any destroy of that
// engine releases every object it was given.
test('a failed later create keeps the object while the SDK engine lives', () => {
  const out = child(`
    (() => {
      const video = new h.sdk.pmRTCVideo();
      create(video, 0);
      h.driver.script('createRTCVideo', null);
      create(video, -1);
      h.driver.clearScripts();
      if (video.destroyRTCVideo() !== -1) throw new Error('destroy');
    })();
    await collect();
    h.driver.fire('onWarning', [1], { threads: 2, repeat: 5 });
    await settle();
    console.log('events ' + events);
    (() => {
      const other = new h.sdk.pmRTCVideo();
      create(other, 0);
      console.log('destroy ' + other.destroyRTCVideo());
    })();
    await collect();
    console.log('engine ' + h.driver.engineAlive());
  `);
  assert.deepEqual(out, ['events 10', 'destroy 0', DESTRUCTURE, DESTRUCTURE, 'engine false']);
});

// Collecting the engine object rooms would use clears it: a room built then
// finds no engine object (a stale one would be read after it was deleted).
test('rooms use the engine object built last until it is collected', () => {
  const out = child(`
    const room = (id) => {
      h.driver.clearJournal();
      new h.sdk.pmRTCRoom(id, () => {});
      return h.driver.calls('createRTCRoom').length;
    };
    (() => new h.sdk.pmRTCVideo())();
    const second = (() => {
      const video = new h.sdk.pmRTCVideo();
      create(video, 0);
      return new WeakRef(video);
    })();
    await collect();
    console.log('room ' + room('a'));
    second.deref().destroyRTCVideo();
    await collect();
    console.log('room ' + room('b'));
  `).filter((l) => l !== 'TavroRTCRoom destructure');
  assert.deepEqual(out, [DESTRUCTURE, 'room 1', DESTRUCTURE, 'room 0']);
});

// A worker that ends without destroyRTCVideo deletes its held object with its
// environment. The object stops the SDK engine first, so the engine's and the
// room's periodic reports stop, and a later destroy in the main thread must not
// touch the deleted object.
test('an object deleted with its worker stops the SDK engine and is no longer held', () => {
  const worker = `
    const h = require(${JSON.stringify(require.resolve('./helpers'))});
    const video = new h.sdk.pmRTCVideo();
    video.createRTCVideo('app', h.tempDir(), () => {}, '{"sys_stats_interval_ms":2,"room_stats_interval_ms":2}');
    // Ends once the room reports.
    const room = new h.sdk.pmRTCRoom('w', () => process.exit(0));
    room.joinRoom('t', { uid: 'me', extra_info: '' }, {
      room_profile_type: 0, is_auto_subscribe_audio: true, is_auto_subscribe_video: true,
      is_auto_publish: true,
      remote_video_config: { framerate: 15, resolution_width: 640, resolution_height: 360 },
    });`;
  const out = child(`
    const { Worker } = require('worker_threads');
    const w = new Worker(${JSON.stringify(worker)}, { eval: true });
    await new Promise((resolve) => w.on('exit', resolve));
    // Stopped: the engine's threads were joined before it was let go.
    console.log('stopped ' + h.driver.calls('destroyRTCVideo').length + ' ' + h.driver.raw.engineAlive());
    const video = new h.sdk.pmRTCVideo();
    create(video, 0);
    console.log('destroy ' + video.destroyRTCVideo());
  `).filter((l) => l !== 'TavroRTCRoom destructure');
  assert.deepEqual(out, [DESTRUCTURE, 'stopped 1 false', 'destroy 0']);
});

// A replaced callback, and the callback of a destroyed room, are let go once
// what was queued for them has arrived; the live callback is kept.
test('replaced and destroyed-room callbacks are collected after their queued events', () => {
  const out = child(`
    const got = [];
    const video = new h.sdk.pmRTCVideo();
    const refs = (() => {
      const old = (e) => e.Type === 'onWarning' && got.push(e.Object.code);
      video.createRTCVideo('app', h.tempDir(), old, '{}');
      h.driver.fire('onWarning', [1]);
      const live = () => {};
      video.createRTCVideo('app', h.tempDir(), live, '{}');
      const roomCallback = () => {};
      const room = new h.sdk.pmRTCRoom('gc-room', roomCallback);
      room.destroy();
      return [old, live, roomCallback].map((f) => new WeakRef(f));
    })();
    await h.until(() => got.length > 0);
    for (let i = 0; i < 10 && refs[0].deref(); i++) await collect();
    console.log(JSON.stringify({ got, alive: refs.map((r) => r.deref() !== undefined) }));
    video.destroyRTCVideo();
  `).filter((l) => !l.endsWith('destructure'));
  assert.deepEqual(out.map((l) => JSON.parse(l)), [{ got: [1], alive: [false, true, false] }]);
});
