'use strict';
// Demo section: lists the screens and windows, writes the first source's
// thumbnail as a PNG file beside the log, and captures a part of a screen for
// about a second, showing the frame rate.
const fs = require('fs');
const os = require('os');
const path = require('path');

const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function run(sdk, { logDir } = {}) {
  const dir = logDir || fs.mkdtempSync(path.join(os.tmpdir(), 'pelmora-screen-'));
  const video = new sdk.pmRTCVideo();
  const frames = [];
  const states = [];
  const onEvent = (event) => {
    if (event.Type === 'onLocalScreenFrame') frames.push({ at: Date.now(), width: event.Object.width, height: event.Object.height });
    if (event.Type === 'onLocalVideoStateChanged' && event.Object.streamIndex === 1) states.push(event.Object.state);
  };
  const ret = video.createRTCVideo('demo-app', dir, onEvent, '{}');
  console.log(`screen demo: createRTCVideo: ${ret}`);
  if (ret !== 0) return;

  const sources = video.getScreenCaptureSourceList();
  for (const s of sources) {
    const kind = s.type === 1 ? 'screen' : 'window';
    const owner = s.application ? ` (${s.application}, pid ${s.pid})` : '';
    console.log(`  ${kind} ${s.source_id}: "${s.source_name}"${owner} ${s.width}x${s.height} at ${s.x},${s.y}`);
  }
  if (sources.length > 0) {
    const first = sources[0];
    const picture = video.getThumbnail(first.type, first.source_id, 320, 180);
    if (picture.data && picture.data !== 'null') {
      const file = path.join(dir, `thumbnail-${first.source_id}.png`);
      fs.writeFileSync(file, Buffer.from(picture.data, 'base64'));
      console.log(`thumbnail ${picture.width}x${picture.height}: ${file}`);
    }
    const window = sources.find((s) => s.type === 2);
    if (window) {
      const icon = video.getWindowAppIcon(window.source_id, 64, 64);
      console.log(`icon of ${window.application}: ${icon.width}x${icon.height}`);
    }
    video.setScreenVideoEncoderConfig({ width: 640, height: 360, frameRate: 10, maxBitrate: 800, encoderPreference: 0 });
    const started = video.startScreenVideoCapture(
      { type: first.type, source_id: first.source_id, source_name: first.source_name },
      { region_rect: { x: 0, y: 0, width: 640, height: 360 }, capture_mouse_cursor: 0, filter_config: [],
        highlight_config: { enable_highlight: true } });
    console.log(`startScreenVideoCapture: ${started}`);
    await wait(1000);
    console.log(`stopScreenVideoCapture: ${video.stopScreenVideoCapture()}`);
    await wait(100);
    if (frames.length > 1) {
      const fps = ((frames.length - 1) * 1000) / (frames[frames.length - 1].at - frames[0].at);
      console.log(`screen frames: ${frames.length}, ${frames[0].width}x${frames[0].height}, ${fps.toFixed(1)} per second`);
    }
    console.log(`screen capture states: ${states.join(', ')}`);
  }
  console.log(`destroyRTCVideo: ${video.destroyRTCVideo()}`);
}

require('./lib/section')(module, run);
