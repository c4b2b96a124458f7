'use strict';
// The stand-in's microphone and camera capture on the current devices: a tone
// and a tint per device, following a choice and a fall-back; failures with no
// device; capture states reported only when they change; the capture volume
// and the device's volume and mute scaling the captured audio, its levels and
// a recording of it.
const { test, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const { driver, createEngine, tempDir } = require('./helpers');

after(() => setTimeout(() => process.exit(0), 100));

const host = createEngine();
const { video, events } = host;
// Every event's type in the order of arrival, for the ordering checks.
let seen = [];
const recreate = (params = {}) => {
  video.destroyRTCVideo();
  events.events = [];
  seen = [];
  const callback = (e) => {
    seen.push(e);
    events.callback(e);
  };
  assert.equal(video.createRTCVideo('test-app', host.dir, callback, JSON.stringify(params)), 0);
};

// k = the sum of the id's bytes mod 8: tone 220 + 44k Hz, tint 16k.
const key = (id) => [...Buffer.from(id)].reduce((a, b) => a + b, 0) % 8;
const toneOf = (id) => 220 + 44 * key(id);
const tintOf = (id) => 16 * key(id);

// Channel 0 of audio frames as numbers.
function samplesOf(frames) {
  const out = [];
  for (const f of frames) {
    const { buffer, channels } = f.Object.audio_frame;
    for (let i = 0; i + 1 < buffer.length; i += 2 * channels) out.push(buffer.readInt16LE(i));
  }
  return out;
}
const peakOf = (samples) => samples.reduce((m, v) => Math.max(m, Math.abs(v)), 0);
// The frequency of a tone from its sign changes; 0 for silence.
function hzOf(samples, rate = 48000) {
  let changes = 0;
  for (let i = 1; i < samples.length; i++) if ((samples[i - 1] < 0) !== (samples[i] < 0)) changes++;
  return changes / 2 / (samples.length / rate);
}

// Waits for ten consecutive microphone frames that satisfy ok(samples).
async function micFrames(ok, what, timeoutMs = 15000) {
  const end = Date.now() + timeoutMs;
  let last = [];
  while (Date.now() < end) {
    events.take('OnRecordAudioFrame');
    await events.count('OnRecordAudioFrame', 10, Math.max(1, end - Date.now())).catch(() => 0);
    last = samplesOf(events.take('OnRecordAudioFrame').slice(0, 10));
    if (last.length && ok(last)) return last;
  }
  assert.fail(`no microphone frames ${what}: last peak ${peakOf(last)}, ${hzOf(last)} Hz`);
}
const uvSum = (o) => (o.plane_u[0] + o.plane_v[0]) % 256;
const cameraFrame = (ok, timeoutMs) =>
  events.next((e) => e.Type === 'onLocalVideoFrame' && ok(e.Object), timeoutMs);

const isState = (type) => (e) => e.Type === type && (e.Object.streamIndex || 0) === 0;
// [state, error] of each capture state event of type, in order.
const statesOf = (type) => seen.filter(isState(type)).map((e) => [e.Object.state, e.Object.error]);
const nextState = (type, state, error) => events.next((e) => isState(type)(e) &&
  e.Object.state === state && e.Object.error === error, 4000);
// No frame of type arrived between the event first and the event then.
function noFrameBetween(first, then, type) {
  const from = seen.indexOf(first);
  const to = then ? seen.indexOf(then) : seen.length;
  assert.ok(from >= 0 && to > from, 'both events seen, in order');
  assert.deepEqual(seen.slice(from, to).filter((e) => e.Type === type), [], `${type} in between`);
}

const CAPTURES = [
  {
    name: 'microphone', kind: 'audio_capture', ids: ['mic-builtin', 'mic-usb-headset'],
    start: 'startAudioCapture', stop: 'stopAudioCapture', choose: 'setAudioCaptureDevice',
    stateType: 'onLocalAudioStateChanged', deviceType: 'onAudioDeviceStateChanged',
    frameType: 'OnRecordAudioFrame', firstType: 'onFirstLocalAudioFrame',
    shows: (id) => micFrames((s) => Math.abs(hzOf(s) - toneOf(id)) <= 15, `in the tone of ${id}`),
  },
  {
    name: 'camera', kind: 'video_capture', ids: ['camera-integrated', 'camera-usb'],
    start: 'startVideoCapture', stop: 'stopVideoCapture', choose: 'setVideoCaptureDevice',
    stateType: 'onLocalVideoStateChanged', deviceType: 'onVideoDeviceStateChanged',
    frameType: 'onLocalVideoFrame', firstType: 'onFirstLocalVideoFrameCaptured',
    shows: (id) => cameraFrame((o) => uvSum(o) === (2 * tintOf(id)) % 256, 4000),
  },
];

test('capture runs on the current device: a choice, a fall-back, the last device unplugged', async () => {
  for (const c of CAPTURES) {
    recreate();
    const [builtin, other] = c.ids;
    assert.notEqual(key(builtin), key(other), `${c.name}: the two devices tell apart`);
    assert.equal(video[c.start](), 0, c.name);
    await nextState(c.stateType, 1, 0);
    await c.shows(builtin);
    await events.next(c.firstType);
    assert.equal(video[c.choose](other), 0, c.name);
    await c.shows(other);
    // The device in use goes: reported, and the default captures.
    assert.equal(driver.raw.unplugDevice(c.kind, other), true);
    const removed = await events.next((e) => e.Type === c.deviceType && e.Object.device_id === other);
    assert.equal(removed.Object.device_state, 11, c.name);
    await c.shows(builtin);
    // None left: the capture fails and nothing more is captured.
    assert.equal(driver.raw.unplugDevice(c.kind, builtin), true);
    const failed = await nextState(c.stateType, 2, 2);
    // A new device captures once capture starts again.
    assert.equal(driver.raw.plugDevice(c.kind, { name: 'Plugged', id: 'plugged-in' }), true);
    assert.equal(video[c.start](), 0);
    const again = await nextState(c.stateType, 1, 0);
    noFrameBetween(failed, again, c.frameType);
    await c.shows('plugged-in');
    video[c.stop]();
    await nextState(c.stateType, 0, 0);
    // The fall-back changed no state: failed once, started twice, stopped once.
    assert.deepEqual(statesOf(c.stateType), [[1, 0], [2, 2], [1, 0], [0, 0]], c.name);
    assert.equal(seen.filter((e) => e.Type === c.firstType).length, 2, `${c.firstType} per start`);
  }
});

test('with no device capture fails, from the start and on each start, and a plugged device captures', async () => {
  recreate({ audio_capture_devices: [], video_capture_devices: [], local_audio: true, local_video: true });
  for (const c of CAPTURES) {
    const atStart = await nextState(c.stateType, 2, 1);
    assert.equal(video[c.start](), 0, c.name);
    await nextState(c.stateType, 2, 1);
    // Nothing captures, so a stop reports nothing.
    video[c.stop]();
    assert.equal(driver.raw.plugDevice(c.kind, { name: 'Late', id: `late-${c.kind}` }), true);
    video[c.start]();
    const started = await nextState(c.stateType, 1, 0);
    noFrameBetween(atStart, started, c.frameType);
    await c.shows(`late-${c.kind}`);
    assert.deepEqual(statesOf(c.stateType), [[2, 1], [2, 1], [1, 0]], c.name);
    video[c.stop]();
  }
});

test('capture states come only when they change', async () => {
  recreate();
  for (const c of CAPTURES) {
    // Twice started, twice stopped, then once more: the repeats report nothing.
    video[c.stop]();
    video[c.start]();
    video[c.start]();
    video[c.stop]();
    video[c.stop]();
    video[c.start]();
    video[c.stop]();
    await nextState(c.stateType, 1, 0);
    await nextState(c.stateType, 0, 0);
    await nextState(c.stateType, 1, 0);
    await nextState(c.stateType, 0, 0);
    assert.deepEqual(statesOf(c.stateType), [[1, 0], [0, 0], [1, 0], [0, 0]], c.name);
  }
});

// A sine of amplitude 8000 times the gain: RMS and the linear level (0 to 255).
const level = (peak) => Math.round(Math.min(1, peak / Math.SQRT2 / 32768) * 255);
// [capture volume, device volume, device mute, peak of the captured tone]
const GAINS = [
  [100, 100, false, 8000],
  [50, 100, false, 4000],
  [100, 50, false, 4000],
  [200, 200, false, 32000],
  [100, 100, true, 0],
  [0, 100, false, 0],
  [100, 0, false, 0],
  // Ten times full scale clips, nothing wraps around.
  [400, 255, false, 32767],
];
const near = (got, want) => Math.abs(got - want) <= Math.max(2, want * 0.01);
function setGain([capture, device, mute]) {
  assert.equal(video.setCaptureVolume(0, capture), 0);
  assert.equal(video.setAudioCaptureDeviceVolume(device), 0);
  assert.equal(video.setAudioCaptureDeviceMute(mute), 0);
}

test('the capture volume and the device volume and mute scale the captured audio and its levels', async () => {
  recreate();
  video.startAudioCapture();
  video.enableAudioPropertiesReport(20, false, false);
  for (const row of GAINS) {
    setGain(row);
    const peak = row[3];
    const samples = await micFrames((s) => near(peakOf(s), peak), `of peak ${peak} for ${row}`);
    if (peak > 0 && peak < 32767) assert.ok(Math.abs(hzOf(samples) - 440) <= 15, 'the same tone');
    if (peak === 32767) {
      assert.ok(samples.every((v) => v >= -32768 && v <= 32767), 'clipped');
      continue;
    }
    const want = level(peak);
    await events.next((e) => e.Type === 'onLocalAudioPropertiesReport' &&
      Math.abs(e.Object.audio_properties_infos[0].audio_properties_info.linear_volume - want) <= 1,
    4000).catch(() => assert.fail(`no level ${want} for ${row}`));
    events.take('onLocalAudioPropertiesReport');
  }
  video.enableAudioPropertiesReport(0, false, false);
  video.stopAudioCapture();
});

test('a recording of the main stream takes what the microphone captures', async () => {
  recreate({ recording_progress_interval_ms: 20 });
  // [what, microphone on, gain row, peak in the file]
  const cases = [
    ['microphone off', false, GAINS[0], 0],
    ['capture volume 0', true, GAINS[5], 0],
    ['device muted', true, GAINS[4], 0],
    ['device volume 50', true, GAINS[2], 4000],
    ['full volume', true, GAINS[0], 8000],
  ];
  for (const [what, on, row, peak] of cases) {
    setGain(row);
    if (on) video.startAudioCapture();
    const dir = tempDir('rec');
    assert.equal(video.startFileRecording(0, { dir_path: dir, file_type: 0 }, 1), 0);
    const started = await events.next('onRecordingStateUpdate');
    await events.next((e) => e.Type === 'onRecordingProgressUpdate' && e.Object.process.duration >= 100);
    video.stopFileRecording(0);
    await events.next((e) => e.Type === 'onRecordingStateUpdate' && e.Object.state === 2);
    events.take('onRecordingProgressUpdate');
    const file = started.Object.info.file_path;
    assert.equal(path.dirname(file), dir);
    const bytes = fs.readFileSync(file);
    let max = 0;
    for (let i = 44; i + 1 < bytes.length; i += 2) max = Math.max(max, Math.abs(bytes.readInt16LE(i)));
    assert.ok(bytes.length >= 44 + 4 * 4800, `${what}: 100 ms written`);
    assert.ok(near(max, peak), `${what}: peak ${max}, want ${peak}`);
    if (on) {
      video.stopAudioCapture();
      await nextState('onLocalAudioStateChanged', 0, 0);
    }
  }
});
