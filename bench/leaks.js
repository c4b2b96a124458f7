'use strict';
// Memory growth per cycle after a warm-up: engine create and destroy, room
// create, join and destroy, sink set and unset, a million events, and ten
// thousand calls of each control. Growth is the native heap in use (malloc)
// plus the JavaScript heap after collections, the stand-in's journal emptied
// first. Run with --expose-gc; the last line is JSON, bytes per cycle.
//   node --expose-gc bench/leaks.js [scale]
const { sdk, driver, tempDir, until } = require('../test/helpers');

if (typeof global.gc !== 'function') {
  console.error('run with node --expose-gc');
  process.exit(2);
}
const SCALE = Number(process.argv[2]) || 1;
const tick = () => new Promise((resolve) => setImmediate(resolve));

// Deliveries in flight and timed reports are not growth: wait until events
// stop arriving (a second at most: started captures go on), then collect.
const events = { n: 0 };
async function settle() {
  const end = Date.now() + 1000;
  for (let last = -1; last !== events.n && Date.now() < end; ) {
    last = events.n;
    await new Promise((resolve) => setTimeout(resolve, 150));
  }
  for (let i = 0; i < 4; i++) {
    global.gc();
    await tick();
  }
  driver.clearJournal();
}

// The JavaScript heap is the least of several collections: one collection
// may leave some garbage.
async function used() {
  await settle();
  let heap = Infinity;
  for (let i = 0; i < 4; i++) {
    global.gc();
    await tick();
    heap = Math.min(heap, process.memoryUsage().heapUsed);
  }
  return driver.raw.nativeHeapBytes() + heap;
}

// Bytes per cycle of run(n) over cycles, after warm-up cycles.
async function perCycle(cycles, run) {
  await run(cycles);
  const before = await used();
  await run(cycles);
  const after = await used();
  return Math.round(((after - before) / cycles) * 10) / 10;
}

const roomConfig = {
  room_profile_type: 0, is_auto_subscribe_audio: true, is_auto_subscribe_video: true,
  is_auto_publish: true,
  remote_video_config: { framerate: 15, resolution_width: 640, resolution_height: 360 },
};

// The first argument list that a method accepts (answers 0 or more), else none.
const candidates = [[], [1], ['a'], [true], [1, 1], ['a', 'b'], ['a', 'b', 1], [{}], ['a', {}],
  [1, true], [true, 1, true, 1], ['a', 1, new Uint8Array(4), 0], [1, new Uint8Array(4)],
  [1, 'a'], ['a', 1], [[1], 'a'], [1, 1, 1]];
function acceptedArgs(video, method) {
  for (const args of candidates) {
    try {
      const r = video[method](...args);
      if (typeof r !== 'number' || r >= 0) return args;
    } catch (e) {
      // a failed key read: try the next list
    }
  }
  return null;
}

(async () => {
  const dir = tempDir('pmrtc-leaks');
  const callback = () => events.n++;
  const results = {};

  results.engine_create_destroy = await perCycle(4000 * SCALE, async (n) => {
    const video = new sdk.pmRTCVideo();
    for (let i = 0; i < n; i++) {
      video.createRTCVideo('app', dir, callback, '{}');
      video.destroyRTCVideo();
      if (i % 50 === 0) await tick();
    }
  });

  const video = new sdk.pmRTCVideo();
  video.createRTCVideo('app', dir, callback, '{}');

  results.room_create_join_destroy = await perCycle(2000 * SCALE, async (n) => {
    for (let i = 0; i < n; i++) {
      const room = new sdk.pmRTCRoom(`leak-${i % 8}`, callback);
      room.joinRoom('t', { uid: 'me', extra_info: '' }, roomConfig);
      room.destroy();
      if (i % 50 === 0) await tick();
    }
  });

  results.sink_set_unset = await perCycle(5000 * SCALE, async (n) => {
    for (let i = 0; i < n; i++) {
      video.setPublicStreamVideoSink(`s${i % 4}`);
      video.unsetPublicStreamVideoSink(`s${i % 4}`);
    }
  });

  results.event = await perCycle(1000000 * SCALE, async (n) => {
    const start = events.n;
    for (let done = 0; done < n; done += 50000) {
      driver.fire('onWarning', [7], { repeat: Math.min(50000, n - done) });
      await until(() => events.n - start >= done, 60000);
    }
    await until(() => events.n - start >= n, 60000);
  });

  const controls = {};
  const order = driver.raw.methodOrder().video.filter((m) =>
    !['createRTCVideo', 'destroyRTCVideo', 'test1'].includes(m) && typeof video[m] === 'function');
  for (const method of order) {
    const args = acceptedArgs(video, method) || [];
    controls[method] = await perCycle(10000 * SCALE, async (n) => {
      for (let i = 0; i < n; i++) {
        try {
          video[method](...args);
        } catch (e) {
          // a failed key read is part of the call
        }
        if (i % 2000 === 0) await tick();
      }
    });
  }
  video.destroyRTCVideo();
  const worst = Object.entries(controls).sort((a, b) => b[1] - a[1])[0] || ['none', 0];
  results.controls_worst = { method: worst[0], bytes: worst[1] };
  results.controls = controls;
  for (const [k, v] of Object.entries(results)) {
    if (typeof v === 'number') console.log(`${k}: ${v} bytes per cycle`);
  }
  console.log(`controls: worst ${worst[0]} ${worst[1]} bytes per call (${order.length} controls)`);
  console.log(JSON.stringify(results));
  process.exit(0);
})();
