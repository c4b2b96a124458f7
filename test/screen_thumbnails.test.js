'use strict';
// Screen sources are found by their type and id, and a thumbnail shows what a
// capture of its source shows, scaled.
const { test, after } = require('node:test');
const assert = require('node:assert/strict');
const { createEngine } = require('./helpers');
const { decodePng } = require('./png');

after(() => setTimeout(() => process.exit(0), 100));

// Screen 1 and window 1 share an id; window 12 lies partly off screen 1.
const SOURCES = [
  { type: 1, source_id: 1, source_name: 'Screen', x: 0, y: 0, width: 320, height: 184 },
  { type: 2, source_id: 1, source_name: 'Same id', pid: 7, x: 40, y: 30, width: 96, height: 64 },
  { type: 2, source_id: 12, source_name: 'Edge', pid: 8, x: 280, y: 120, width: 200, height: 100 },
];
const eng = createEngine({ screen_sources: SOURCES });
const { video, events } = eng;

test('a source is found by its type and its id', () => {
  // [method, args, found]
  const cases = [
    ['getThumbnail', [1, 1, 64, 64], true],
    ['getThumbnail', [2, 1, 64, 64], true],
    ['getThumbnail', [2, 12, 64, 64], true],
    ['getThumbnail', [1, 12, 64, 64], false],
    ['getThumbnail', [0, 1, 64, 64], false],
    ['getWindowAppIcon', [12, 16, 16], true],
    ['getWindowAppIcon', [1, 16, 16], true],
    ['getWindowAppIcon', [2, 16, 16], false],
  ];
  for (const [method, args, found] of cases) {
    const answer = video[method](...args);
    assert.equal('data' in answer, found, `${method}(${args})`);
  }
  // The screen and the window of id 1 are different pictures.
  assert.notEqual(video.getThumbnail(1, 1, 64, 64).data, video.getThumbnail(2, 1, 64, 64).data);

  const params = { region_rect: { x: 0, y: 0, width: 0, height: 0 }, capture_mouse_cursor: 1, filter_config: [],
    highlight_config: {} };
  assert.equal(video.startScreenVideoCapture({ type: 1, source_id: 12, source_name: '' }, params), -1,
    'a window id asked as a screen is not found');
});

// BT.601 limited range, as a capture's grey luma is shown (within a few
// levels of the conversion's integer steps).
const shownGrey = (luma) => Math.max(0, Math.min(255, Math.round((luma - 16) * 255 / 219)));

// Average luma of the factor x factor block of frame o at (x, y), shown as grey.
function blockGrey(o, x, y, factor) {
  let sum = 0;
  for (let dy = 0; dy < factor; dy++) {
    for (let dx = 0; dx < factor; dx++) sum += o.plane_y[(y * factor + dy) * o.plane_size_y + x * factor + dx];
  }
  return shownGrey(sum / (factor * factor));
}

test('a thumbnail is the source as its capture shows it, scaled into the bounds', async () => {
  // [source, thumbnail bounds, scale factor]
  const cases = [
    [{ type: 1, source_id: 1, source_name: 'Screen' }, [160, 100], 2],
    [{ type: 1, source_id: 1, source_name: 'Screen' }, [80, 80], 4],
    [{ type: 2, source_id: 1, source_name: 'Same id' }, [48, 48], 2],
  ];
  const noCursor = { region_rect: { x: 0, y: 0, width: 0, height: 0 }, capture_mouse_cursor: 1, filter_config: [],
    highlight_config: {} };
  for (const [source, [maxWidth, maxHeight], factor] of cases) {
    const what = `${source.type}/${source.source_id} in ${maxWidth}x${maxHeight}`;
    events.take('onLocalScreenFrame');
    assert.equal(video.startScreenVideoCapture(source, noCursor), 0, what);
    const own = SOURCES.find((s) => s.type === source.type && s.source_id === source.source_id);
    const frame = (await events.next((e) => e.Type === 'onLocalScreenFrame' && e.Object.width === own.width
      && e.Object.height === own.height)).Object;
    video.stopScreenVideoCapture();

    const answer = video.getThumbnail(source.type, source.source_id, maxWidth, maxHeight);
    const width = own.width / factor;
    const height = own.height / factor;
    assert.deepEqual([answer.width, answer.height], [width, height], what);
    const png = decodePng(answer.data);
    const distinct = new Set();
    for (let y = 0; y < height; y++) {
      for (let x = 0; x < width; x++) {
        const at = (y * width + x) * 4;
        const [r, g, b, a] = png.rgba.subarray(at, at + 4);
        const want = blockGrey(frame, x, y, factor);
        assert.ok([r, g, b].every((c) => Math.abs(c - want) <= 4) && a === 255,
          `${what}: pixel ${x},${y} is ${[r, g, b, a]}, the capture shows ${want}`);
        distinct.add(r);
      }
    }
    assert.ok(distinct.size > 3, `${what}: the picture has its features`);
    await events.next((e) => e.Type === 'onLocalVideoStateChanged' && e.Object.streamIndex === 1 && e.Object.state === 0);
  }
});
