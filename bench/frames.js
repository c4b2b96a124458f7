'use strict';
// Raw video frames through the whole path (stand-in thread, processVideoFrame,
// queued closure, planes into Node buffers, event object, JavaScript callback,
// logging on) against allocating fresh Node buffers and copying the same bytes
// into them, measured in the same run; the crop path (a width not a multiple
// of 8) against a native function that copies the kept columns row by row
// into fresh Node buffers, builds the same event object and calls the same
// callback with it; then the memory held while 300 1080p
// frames wait behind a busy callback. All of it twice: with the allocator
// settings this process started with (glibc's defaults, unless GLIBC_TUNABLES is
// set), and in a child process with the tunables that keep fresh multi-megabyte
// buffers off mmap and their pages with the process. The module itself never
// changes the host's allocator. The last line is one JSON object.
//   PMRTC_BUILD_DIR=build node --expose-gc bench/frames.js [frames per round] [rounds]
const fs = require('fs');
const { spawnSync } = require('child_process');
const { sdk, driver, tempDir } = require('../test/helpers');

const COUNT = Number(process.argv[2]) || 60;
const ROUNDS = Number(process.argv[3]) || 31;
const QUEUED = 300;
const TUNED = 'glibc.malloc.mmap_threshold=33554432:glibc.malloc.trim_threshold=1073741824';
const CHILD = process.env.PMRTC_FRAMES_CHILD === '1';
const gc = global.gc || (() => {});
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// What each geometry delivers: bytes of Y, U, V.
function delivered(width, height) {
  const ch = (height + 1) >> 1;
  if (width % 8 === 0) return [width * height, (width / 2) * ch, (width / 2) * ch];
  const w8 = width & ~7;
  return [w8 * height, (w8 / 2) * ch, (w8 / 2) * ch];
}

const GEOMETRIES = [
  { name: '1920x1080', path: 'stride', width: 1920, height: 1080, aim: 1.1 },
  { name: '1366x768', path: 'crop', width: 1366, height: 768, aim: 1.15 },
  { name: '1280x720', path: 'stride', width: 1280, height: 720, aim: null },
];

let sink = null;
function onEvent(e) {
  if (sink && e.Type === 'onLocalVideoFrame') sink(e);
}

// Main-thread seconds per frame: count frames queued while the main thread
// waits in the push, then timed from the first callback to the last.
function moduleRound(g, count) {
  return new Promise((resolve) => {
    let n = 0;
    let first = 0n;
    sink = () => {
      n += 1;
      if (n === 1) first = process.hrtime.bigint();
      if (n === count) {
        sink = null;
        resolve(Number(process.hrtime.bigint() - first) / 1e9 / (count - 1));
      }
    };
    driver.fire('onLocalVideoFrame', [{ width: g.width, height: g.height, fill: 0x80, shared: true }], {
      repeat: count,
    });
  });
}

// The crop path's copies and event without the module, count times: sources
// are the frame's planes at their strides (width and half of it, rounded up).
function cropBaselineRound(g, sources, count) {
  const strideY = g.width;
  const strideUV = (g.width + 1) >> 1;
  let keep = 0;
  const cb = (e) => {
    keep += e.Object.plane_y[0];
  };
  const t0 = process.hrtime.bigint();
  for (let i = 0; i < count; i++) {
    driver.raw.benchCropFrame(cb, sources[0], sources[1], sources[2], g.width, g.height, strideY, strideUV);
  }
  const s = Number(process.hrtime.bigint() - t0) / 1e9 / count;
  return keep >= 0 ? s : 0;
}

// The frame's planes as the SDK holds them: packed rows of the full width.
function framePlanes(g) {
  const ch = (g.height + 1) >> 1;
  const cw = (g.width + 1) >> 1;
  return [g.width * g.height, cw * ch, cw * ch].map((n) => Buffer.alloc(n, 0x80));
}

// The same bytes into fresh Node buffers, count times.
function baselineRound(sources, count) {
  let keep = 0;
  const t0 = process.hrtime.bigint();
  for (let i = 0; i < count; i++) {
    for (const src of sources) {
      const dst = Buffer.allocUnsafeSlow(src.length);
      src.copy(dst);
      keep += dst[0];
    }
  }
  const s = Number(process.hrtime.bigint() - t0) / 1e9 / count;
  return keep >= 0 ? s : 0;
}

const status = (key) => Number(/(\d+) kB/.exec(fs.readFileSync('/proc/self/status', 'utf8').split('\n').find((l) => l.startsWith(key)))[1]) * 1024;
const resetPeak = () => {
  try {
    fs.writeFileSync('/proc/self/clear_refs', '5');
    return true;
  } catch {
    return false;
  }
};

// 300 1080p frames, each with pixels of its own, queued behind a busy callback.
async function queuedMemory() {
  const frameBytes = delivered(1920, 1080).reduce((a, b) => a + b, 0);
  gc();
  await new Promise((r) => setTimeout(r, 50));
  const before = process.memoryUsage().rss;
  const peakReset = resetPeak();
  let queuedRss = 0;
  let n = 0;
  const done = new Promise((resolve) => {
    sink = () => {
      n += 1;
      if (n === 1) {
        queuedRss = process.memoryUsage().rss;
        const until = Date.now() + 200; // busy
        while (Date.now() < until);
      }
      if (n === QUEUED) {
        sink = null;
        resolve();
      }
    };
  });
  driver.fire('onLocalVideoFrame', [{ width: 1920, height: 1080, fill: 0x80 }], { repeat: QUEUED });
  await done;
  const peak = status('VmHWM');
  gc();
  await new Promise((r) => setTimeout(r, 50));
  const after = process.memoryUsage().rss;
  const mb = (x) => Number((x / 2 ** 20).toFixed(1));
  return {
    frames: QUEUED,
    frame_bytes: frameBytes,
    sdk_frames_mb: mb(QUEUED * frameBytes),
    rss_before_mb: mb(before),
    rss_queued_mb: mb(queuedRss),
    queued_delta_mb: mb(queuedRss - before),
    queued_delta_per_frame_bytes: Math.round((queuedRss - before) / QUEUED),
    peak_rss_mb: mb(peak),
    peak_is_since_reset: peakReset,
    peak_delta_mb: mb(peak - before),
    rss_after_mb: mb(after),
    references_outstanding_after: driver.raw.frameCounts().outstanding,
  };
}

// Every geometry and the queued memory, with this process's allocator.
async function measure() {
  const dir = tempDir('pmrtc-bench-frames');
  const video = new sdk.pmRTCVideo();
  if (video.createRTCVideo('bench-app', dir, onEvent, '{}') !== 0) throw new Error('create failed');
  await new Promise((r) => setTimeout(r, 100)); // the stand-in's connection reports

  const results = [];
  for (const g of GEOMETRIES) {
    const sizes = delivered(g.width, g.height);
    const crop = g.path === 'crop';
    const sources = crop ? framePlanes(g) : sizes.map((n) => Buffer.alloc(n, 0x80));
    const baseline = crop ? () => cropBaselineRound(g, sources, COUNT) : () => baselineRound(sources, COUNT);
    // Both allocate and free the same sizes; the allocator's state (pages kept
    // or given back) swings single rounds either way, so many short rounds,
    // alternating which goes first, and the median of the round pairs.
    await moduleRound(g, COUNT);
    baseline();
    const mod = [];
    const base = [];
    for (let r = 0; r < ROUNDS; r++) {
      if (r % 2 === 0) {
        mod.push(await moduleRound(g, COUNT));
        base.push(baseline());
      } else {
        base.push(baseline());
        mod.push(await moduleRound(g, COUNT));
      }
    }
    const m = median(mod);
    const b = median(base);
    const ratio = median(mod.map((x, i) => x / base[i]));
    results.push({
      geometry: g.name,
      path: g.path,
      baseline: crop ? 'row copy, event object, callback' : 'allocate and copy',
      bytes_per_frame: sizes.reduce((a, c) => a + c, 0),
      module_us_per_frame: Number((m * 1e6).toFixed(1)),
      baseline_us_per_frame: Number((b * 1e6).toFixed(1)),
      module_fps: Math.round(1 / m),
      baseline_fps: Math.round(1 / b),
      cost_ratio: Number(ratio.toFixed(3)),
      aim: g.aim,
    });
  }
  const memory = await queuedMemory();
  video.destroyRTCVideo();
  fs.rmSync(dir, { recursive: true, force: true });
  return { allocator: process.env.GLIBC_TUNABLES || 'glibc defaults', results, memory };
}

function print(run) {
  console.log(`allocator: ${run.allocator}`);
  for (const r of run.results) {
    console.log(
      `  ${r.geometry} (${r.path} path, ${(r.bytes_per_frame / 1e6).toFixed(2)} MB): ` +
        `module ${r.module_us_per_frame} us/frame (${r.module_fps} fps), ` +
        `baseline (${r.baseline}) ${r.baseline_us_per_frame} us/frame (${r.baseline_fps} fps), ` +
        `ratio ${r.cost_ratio}${r.aim ? `, aim <= ${r.aim}` : ''}`,
    );
  }
  const memory = run.memory;
  console.log(
    `  ${QUEUED} queued 1080p frames: rss ${memory.rss_before_mb} -> ${memory.rss_queued_mb} MB ` +
      `(+${memory.queued_delta_mb} MB; the SDK's frames hold ${memory.sdk_frames_mb} MB, ` +
      `${memory.queued_delta_per_frame_bytes - memory.frame_bytes} bytes more per frame), ` +
      `peak ${memory.peak_rss_mb} MB, after ${memory.rss_after_mb} MB`,
  );
}

// The same measurement in a child process started with the tuned allocator.
function measureTuned() {
  const child = spawnSync(process.execPath, ['--expose-gc', __filename, String(COUNT), String(ROUNDS)], {
    env: { ...process.env, GLIBC_TUNABLES: TUNED, PMRTC_FRAMES_CHILD: '1' },
    encoding: 'utf8',
    maxBuffer: 1 << 24,
  });
  if (child.status !== 0) throw new Error(`tuned run failed: ${child.status}\n${child.stderr}`);
  return JSON.parse(child.stdout.trim().split('\n').pop());
}

(async () => {
  const own = await measure();
  if (CHILD) {
    console.log(JSON.stringify(own));
    process.exit(0);
  }
  const tuned = measureTuned();
  console.log(`frames per round: ${COUNT}, rounds: ${ROUNDS}, logging on`);
  print(own);
  print(tuned);
  const us1080 = (run) => run.results.find((r) => r.geometry === '1920x1080').module_us_per_frame;
  console.log(`1080p on the main thread: ${us1080(own)} us/frame as started, ${us1080(tuned)} us/frame tuned`);
  console.log(
    JSON.stringify({ bench: 'frames', frames_per_round: COUNT, rounds: ROUNDS, tunables: TUNED, runs: [own, tuned] }),
  );
  process.exit(0);
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
