'use strict';
// Demo section: lists the stand-in's simulated devices, switches the capture
// device, runs the playback device test for a second, and mixes a small WAV
// file it writes itself, showing the mixing's progress.
const fs = require('fs');
const os = require('os');
const path = require('path');
const { writeTone } = require('./lib/wav');

const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function run(sdk, { logDir } = {}) {
  const video = new sdk.pmRTCVideo();
  let finished;
  const done = new Promise((resolve) => { finished = resolve; });
  let volumes = [];
  const ret = video.createRTCVideo('demo-app', logDir || '', (event) => {
    if (event.Type === 'onAudioPlaybackDeviceTestVolume') volumes.push(event.Object.volume);
    if (event.Type === 'onAudioMixingPlayingProgress') {
      console.log(`mixing ${event.Object.mix_id}: ${event.Object.progress} ms`);
    }
    if (event.Type === 'onAudioMixingStateChanged') {
      console.log(`mixing state: ${JSON.stringify(event.Object)}`);
      if (event.Object.state === 5 || event.Object.state === 4) finished();
    }
  }, '{}');
  console.log(`devices demo: createRTCVideo: ${ret}`);
  if (ret !== 0) return;

  const show = (what, list) => {
    console.log(`${what}:`);
    for (const d of list) console.log(`  ${d.device_name} (${d.device_id})`);
  };
  show('playback devices', video.enumerateAudioPlaybackDevices());
  const capture = video.enumerateAudioCaptureDevices();
  show('capture devices', capture);
  show('cameras', video.enumerateVideoCaptureDevices());
  console.log(`capture device: ${video.getAudioCaptureDevice()}`);
  const other = capture[capture.length - 1].device_id;
  console.log(`setAudioCaptureDevice(${other}): ${video.setAudioCaptureDevice(other)}`);
  console.log(`capture device: ${video.getAudioCaptureDevice()}`);

  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'pelmora-demo-wav-'));
  const file = writeTone(path.join(dir, 'tone.wav'), { ms: 1500, rate: 16000 });
  console.log(`startAudioPlaybackDeviceTest: ${video.startAudioPlaybackDeviceTest(file, 200)}`);
  await wait(1000);
  console.log(`stopAudioPlaybackDeviceTest: ${video.stopAudioPlaybackDeviceTest()}`);
  await wait(50);
  console.log(`playback test volumes: ${volumes.join(', ')}`);
  volumes = [];

  console.log(`startAudioMixing: ${video.startAudioMixing(1, file, {
    type: 0, play_count: 1, position: 0, callback_on_progress_interval: 250,
  })}`);
  console.log(`mixing duration: ${video.getAudioMixingDuration(1)} ms`);
  await Promise.race([done, wait(5000)]);
  console.log(`destroyRTCVideo: ${video.destroyRTCVideo()}`);
  fs.rmSync(dir, { recursive: true, force: true });
}

require('./lib/section')(module, run);
