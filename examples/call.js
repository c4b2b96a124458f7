'use strict';
// Demo section: a call. Joins a room where two simulated users publish,
// subscribes to one of them, writes their first video frame as a PNG file
// beside the log, prints what arrived, and leaves.
const fs = require('fs');
const os = require('os');
const path = require('path');
const { PNG } = require('pngjs');

const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const clamp = (v) => (v < 0 ? 0 : v > 255 ? 255 : v);

// An I420 frame event's payload as a PNG image (BT.601, limited range).
function framePng(o) {
  const png = new PNG({ width: o.width, height: o.height });
  for (let y = 0; y < o.height; ++y) {
    for (let x = 0; x < o.width; ++x) {
      const c = (y >> 1) * o.plane_size_u + (x >> 1);
      const Y = 1.164 * (o.plane_y[y * o.plane_size_y + x] - 16);
      const U = o.plane_u[c] - 128;
      const V = o.plane_v[(y >> 1) * o.plane_size_v + (x >> 1)] - 128;
      const at = (y * o.width + x) * 4;
      png.data[at] = clamp(Y + 1.596 * V);
      png.data[at + 1] = clamp(Y - 0.392 * U - 0.813 * V);
      png.data[at + 2] = clamp(Y + 2.017 * U);
      png.data[at + 3] = 255;
    }
  }
  return PNG.sync.write(png);
}

async function run(sdk, { logDir } = {}) {
  const dir = logDir || fs.mkdtempSync(path.join(os.tmpdir(), 'pelmora-call-'));
  const video = new sdk.pmRTCVideo();
  let firstFrame = null;
  const counts = new Map();
  const onEngineEvent = (event) => {
    if (event.Type === 'onRemoteVideoFrame' && !firstFrame) firstFrame = event.Object;
    if (/^onRemote|^onFirstRemote/.test(event.Type)) counts.set(event.Type, (counts.get(event.Type) || 0) + 1);
    if (/StateChanged$|^onFirstRemote/.test(event.Type)) console.log(`call event: ${event.Type} ${JSON.stringify(event.Object)}`);
  };
  const params = JSON.stringify({
    remote_users: [{ uid: 'alice', video: { width: 320, height: 180, fps: 15 } }, 'bob'],
    room_stats_interval_ms: 500,
  });
  const ret = video.createRTCVideo('demo-app', dir, onEngineEvent, params);
  console.log(`call demo: createRTCVideo: ${ret}`);
  if (ret !== 0) return;

  let published;
  const ready = new Promise((resolve) => { published = resolve; });
  const room = new sdk.pmRTCRoom('call-room', (event) => {
    if (event.Type === 'onUserPublishStream' && event.Object.uid === 'alice') published();
    // Statistics come every interval: the first of each kind is shown.
    if (/Stats$/.test(event.Type) && counts.has(event.Type)) return;
    if (/Stats$/.test(event.Type)) counts.set(event.Type, 1);
    console.log(`call room event: ${event.Type} ${JSON.stringify(event.Object)}`);
  });
  const config = {
    room_profile_type: 0,
    is_auto_subscribe_audio: false,
    is_auto_subscribe_video: false,
    is_auto_publish: true,
    remote_video_config: { framerate: 0, resolution_width: 0, resolution_height: 0 },
  };
  console.log(`joinRoom: ${room.joinRoom('demo-token', { uid: 'me', extra_info: '' }, config)}`);
  await ready;
  console.log(`subscribeStream('alice', 3): ${room.subscribeStream('alice', 3)}`);
  await wait(1000);
  if (firstFrame) {
    const file = path.join(dir, `remote-${firstFrame.user_id}.png`);
    fs.writeFileSync(file, framePng(firstFrame));
    console.log(`remote frame ${firstFrame.width}x${firstFrame.height} of ${firstFrame.user_id}: ${file}`);
  }
  for (const [type, n] of counts) console.log(`  ${type}: ${n}`);
  console.log(`leaveRoom: ${room.leaveRoom()}`);
  await wait(200);
  console.log(`room destroy: ${room.destroy()}`);
  console.log(`destroyRTCVideo: ${video.destroyRTCVideo()}`);
  await wait(50);
}

require('./lib/section')(module, run);
