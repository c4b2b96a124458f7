'use strict';
// Audio and video devices, device tests and the echo test: SDK calls, answers
// and log lines; the refusals of these and the mixing methods; the stand-in's
// simulated devices, plugged and unplugged, and its tests.
const { test, after } = require('node:test');
const assert = require('node:assert/strict');
const path = require('path');
const {
  driver, logText, observeCall, assertLines, assertControlCases, assertLevels, engineWithoutEngines,
  tempDir, settle,
  assertRefusedWithoutEngine,
} = require('./helpers');
const { writeTone } = require('../examples/lib/wav');

after(() => setTimeout(() => process.exit(0), 100));

const engines = engineWithoutEngines();
const { host } = engines;
const video = host.video;
const observe = (method, args) => observeCall(host.dir, video, method, args);
// A new SDK engine for this object with the parameter text params.
const recreate = (params = {}) => {
  video.destroyRTCVideo();
  assert.equal(video.createRTCVideo('test-app', host.dir, host.events.callback,
    JSON.stringify(params)), 0);
};
const collections = () => driver.raw.collectionCounts();
const deviceState = (kind) => JSON.parse(driver.raw.deviceStateText(kind));

const ADM = ['getAudioDeviceManager', {}];
const VDM = ['getVideoDeviceManager', {}];
const notValid = ['+@', '@, param is not valid', '-@, ret: -1'];
const errorLine = ['+@', 'Param Invalid: @', '-@, ret: -1'];

// [method, args, SDK calls, answer, lines, scripted answers]
const cases = [
  ['setAudioPlaybackDevice', ['speaker-hdmi'],
    [ADM, ['setAudioPlaybackDevice', { device_id: 'speaker-hdmi' }]], 0,
    ['+@', '@, deviceId: speaker-hdmi', '-@, ret: 0']],
  // An unknown id: the SDK's error, and the device stays.
  ['setAudioPlaybackDevice', ['nope'], [ADM, ['setAudioPlaybackDevice', { device_id: 'nope' }]],
    -2, ['+@', '@, deviceId: nope', '-@, ret: -2']],
  ['getAudioPlaybackDevice', [], [ADM, ['getAudioPlaybackDevice', {}]], 'speaker-hdmi',
    ['+@', '@, deviceId: speaker-hdmi', '-@, ret: 0']],
  ['setAudioPlaybackDevice', [1], [ADM], -1, notValid],
  ['setAudioCaptureDevice', ['mic-usb-headset'],
    [ADM, ['setAudioCaptureDevice', { device_id: 'mic-usb-headset' }]], 0,
    ['+@', '@, deviceId: mic-usb-headset', '-@, ret: 0']],
  ['setAudioCaptureDevice', [], [ADM], -1, notValid],
  ['getAudioCaptureDevice', [], [ADM, ['getAudioCaptureDevice', {}]], 'mic-usb-headset',
    ['+@', '@, deviceId: mic-usb-headset', '-@, ret: 0']],
  // A failed query answers the buffer as the SDK left it.
  ['getAudioCaptureDevice', [], [ADM, ['getAudioCaptureDevice', {}]], '',
    ['+@', '@, deviceId: ', '-@, ret: -5'], { getAudioCaptureDevice: -5 }],
  ['setVideoCaptureDevice', ['camera-usb'], [VDM, ['setVideoCaptureDevice', { device_id: 'camera-usb' }]],
    0, ['+@', '@, deviceId: camera-usb', '-@, ret: 0']],
  ['setVideoCaptureDevice', [null], [VDM], -1, notValid],
  ['getVideoCaptureDevice', [], [VDM, ['getVideoCaptureDevice', {}]], 'camera-usb',
    ['+@', '@, deviceId: camera-usb', '-@, ret: 0']],
  ['followSystemPlaybackDevice', [true], [ADM, ['followSystemPlaybackDevice', { follow: true }]], 0,
    ['+@', '+@ ret: 0']],
  ['getAudioPlaybackDevice', [], [ADM, ['getAudioPlaybackDevice', {}]], 'speaker-builtin',
    ['+@', '@, deviceId: speaker-builtin', '-@, ret: 0']],
  ['followSystemPlaybackDevice', ['true'], [ADM], -1, ['+@', '@, param is not valid', '+@ ret: -1']],
  ['followSystemCaptureDevice', [false], [ADM, ['followSystemCaptureDevice', { follow: false }]], 0,
    ['+@', '+@ ret: 0']],
  ['setAudioPlaybackDeviceVolume', [-1], [ADM, ['setAudioPlaybackDeviceVolume', { volume: 4294967295 }]],
    -2, ['+@', '@, volume: -1', '-@, ret: -2']],
  ['setAudioPlaybackDeviceVolume', [70.9], [ADM, ['setAudioPlaybackDeviceVolume', { volume: 70 }]],
    0, ['+@', '@, volume: 70', '-@, ret: 0']],
  ['setAudioPlaybackDeviceVolume', ['80'], [ADM], -1, notValid],
  ['getAudioPlaybackDeviceVolume', [], [ADM, ['getAudioPlaybackDeviceVolume', {}]], 70,
    ['+@', '-@, volume: 70, ret: 0']],
  ['setAudioCaptureDeviceVolume', [80], [ADM, ['setAudioCaptureDeviceVolume', { volume: 80 }]], 0,
    ['+@', '@, volume: 80', '-@, ret: 0']],
  // The manager is asked for only after the argument test.
  ['setAudioCaptureDeviceVolume', ['80'], [], -1, notValid],
  ['getAudioCaptureDeviceVolume', [], [ADM, ['getAudioCaptureDeviceVolume', {}]], 80,
    ['+@', '-@, volume: 80, ret: 0']],
  ['getAudioCaptureDeviceVolume', [], [ADM, ['getAudioCaptureDeviceVolume', {}]], 0,
    ['+@', '-@, volume: 0, ret: -3'], { getAudioCaptureDeviceVolume: -3 }],
  ['setAudioPlaybackDeviceMute', [true], [ADM, ['setAudioPlaybackDeviceMute', { mute: true }]], 0,
    ['+@', '@, mute: 1', '-@, ret: 0']],
  ['setAudioPlaybackDeviceMute', [1], [ADM], -1, errorLine],
  ['getAudioPlaybackDeviceMute', [], [ADM, ['getAudioPlaybackDeviceMute', {}]], true,
    ['+@', '@, mute: 1', '-@, ret: 0']],
  ['setAudioCaptureDeviceMute', [false], [ADM, ['setAudioCaptureDeviceMute', { mute: false }]], -4,
    ['+@', '@, mute: 0', '-@, ret: -4'], { setAudioCaptureDeviceMute: -4 }],
  ['setAudioCaptureDeviceMute', ['no'], [ADM], -1, errorLine],
  ['getAudioCaptureDeviceMute', [], [ADM, ['getAudioCaptureDeviceMute', {}]], false,
    ['+@', '@, mute: 0', '-@, ret: 0']],
  ['initAudioPlaybackDeviceForTest', ['speaker-usb-headset'],
    [ADM, ['initAudioPlaybackDeviceForTest', { device_id: 'speaker-usb-headset' }]], 0,
    ['+@', '-@, ret: 0']],
  ['initAudioPlaybackDeviceForTest', [5], [ADM], -1, ['+@', '@, Param Invalid', '-@, ret: -1']],
  ['initAudioCaptureDeviceForTest', ['nope'],
    [ADM, ['initAudioCaptureDeviceForTest', { device_id: 'nope' }]], -2, ['+@', '-@, ret: -2']],
  ['startAudioPlaybackDeviceTest', [5, 100], [ADM], -1, errorLine],
  ['stopAudioPlaybackDeviceTest', [], [ADM, ['stopAudioPlaybackDeviceTest', {}]], 3,
    ['+@', '-@, ret: 3'], { stopAudioPlaybackDeviceTest: 3 }],
  ['startEchoTest', [null, 2000], [], -1, ['+@', '@, Param Invalid', '-@, ret: -1']],
  ['startEchoTest', [{}, '2000'], [], -1, ['+@', '@, Param Invalid', '-@, ret: -1']],
  ['stopEchoTest', [], [['stopEchoTest', {}]], 0, ['+@', '-@, ret: 0'], { stopEchoTest: -9 }],
];

// Warnings and errors of the argument tests; every other line is info.
const levelOf = (line) => (line.includes('param is not valid') ? 'W'
  : line.startsWith('Param Invalid') ? 'E' : 'I');

test('device controls: SDK calls, answers and log lines', () => {
  assertLevels(cases, assertControlCases(host.dir, video, cases), levelOf);
});

test('the playback device test: an interval not tested, 0 when absent', () => {
  const got = observe('startAudioPlaybackDeviceTest', ['tone.wav']);
  // The failed conversion is thrown once the method returns; the SDK was called.
  assert.match(String(got.error), /number/i);
  assert.deepEqual(got.journal,
    [ADM, ['startAudioPlaybackDeviceTest', { test_audio_file_path: 'tone.wav', interval: 0 }]]);
  assertLines('startAudioPlaybackDeviceTest', got.lines,
    ['+@', '@, file_path: tone.wav', '-@, ret: -2'], 'no interval');
});

test('the echo test: the whole configuration, the token in no line', () => {
  const config = { audioPropertiesReportInterval: 500, uid: 'u1', roomId: 'r1', token: 'tk-Secret-77' };
  driver.script('startEchoTest', 12);
  const got = observe('startEchoTest', [config, 2000]);
  driver.clearScripts();
  assert.equal(got.answer, 12);
  assert.deepEqual(got.journal, [['startEchoTest', {
    config: { view: null, enable_audio: true, enable_video: false,
      audio_properties_report_interval: 500, uid: 'u1', room_id: 'r1', token: 'tk-Secret-77' },
    delay_time: 2000,
  }]]);
  assertLines('startEchoTest', got.lines, ['+@', '@, play_delay_time: 2000', '-@, ret: 12'], 'echo');
  assert.ok(!logText(host.dir).includes('tk-Secret'), 'the token is never logged');
  // A key that cannot be read: a pending exception, the later keys empty, the SDK still called.
  const bad = observe('startEchoTest', [{ audioPropertiesReportInterval: 'x', uid: 'u', token: 't' },
    -1.5]);
  assert.match(String(bad.error), /number/i);
  assert.deepEqual(bad.journal[0][1].config, { view: null, enable_audio: true,
    enable_video: false, audio_properties_report_interval: 0, uid: '', room_id: '', token: '' });
  assert.equal(bad.journal[0][1].delay_time, -1);
  video.stopEchoTest();
});

test('device lists: the collection order, name before id, each collection released once', () => {
  recreate({ audio_playback_devices: [{ name: 'Speakers', id: 'spk' }, { name: 'Phones', id: 'hp' }],
    video_capture_devices: [] });
  driver.raw.resetCollectionCounts();
  const got = observe('enumerateAudioPlaybackDevices', []);
  assert.deepEqual(got.answer, [{ device_name: 'Speakers', device_id: 'spk' },
    { device_name: 'Phones', device_id: 'hp' }]);
  assert.deepEqual(got.answer.map(Object.keys), [['device_name', 'device_id'],
    ['device_name', 'device_id']]);
  assert.deepEqual(got.journal, [ADM, ['enumerateAudioPlaybackDevices', {}],
    ['IAudioDeviceCollection::getCount', {}], ['IAudioDeviceCollection::getDevice', { index: 0 }],
    ['IAudioDeviceCollection::getDevice', { index: 1 }], ['IAudioDeviceCollection::release', {}]]);
  assertLines('enumerateAudioPlaybackDevices', got.lines, ['+@', '@, deviceName:Speakers, deviceId: spk',
    '@, deviceName:Phones, deviceId: hp', '-@, ret: 0'], 'two devices');
  // Empty: [] with exit 0, released all the same.
  const empty = observe('enumerateVideoCaptureDevices', []);
  assert.deepEqual(empty.answer, []);
  assertLines('enumerateVideoCaptureDevices', empty.lines, ['+@', '-@, ret: 0'], 'empty');
  // A negative count reads no device and the collection is still released.
  driver.script('IAudioDeviceCollection::getCount', -3);
  const negative = observe('enumerateAudioCaptureDevices', []);
  driver.clearScripts();
  assert.deepEqual(negative.answer, []);
  assert.deepEqual(negative.journal, [ADM, ['enumerateAudioCaptureDevices', {}],
    ['IAudioDeviceCollection::getCount', {}], ['IAudioDeviceCollection::release', {}]]);
  assertLines('enumerateAudioCaptureDevices', negative.lines, ['+@', '-@, ret: 0'], 'negative');
  assert.deepEqual(collections(),
    { made: 3, released: 3, outstanding: 0, overReleased: 0, usedAfterRelease: 0 });
});

test('device lists: a missing collection answers [] with its warning', () => {
  for (const [method, line] of [
    ['enumerateAudioPlaybackDevices', '@, audioDeviceCollection is nullptr'],
    ['enumerateAudioCaptureDevices', 'getAudioRecordingDevices, audioDeviceCollection is nullptr'],
    ['enumerateVideoCaptureDevices', '@, videoDeviceCollection is nullptr'],
  ]) {
    driver.script(method, null);
    const got = observe(method, []);
    driver.clearScripts();
    assert.deepEqual(got.answer, [], method);
    assertLines(method, got.lines, ['+@', line, '-@, ret: -1'], method);
    assert.equal(got.levels.join(''), 'IWI', method);
  }
});

test('device texts that fill the whole 512-byte buffer give 512 bytes, nothing past it', () => {
  const name = 'n'.repeat(600);
  const id = 'i'.repeat(600);
  recreate({ audio_playback_devices: [{ name, id }], audio_capture_devices: [{ name, id }] });
  const got = observe('enumerateAudioPlaybackDevices', []);
  assert.deepEqual(got.answer, [{ device_name: name.slice(0, 512), device_id: id.slice(0, 512) }]);
  assertLines('enumerateAudioPlaybackDevices', got.lines, ['+@',
    `@, deviceName:${name.slice(0, 512)}, deviceId: ${id.slice(0, 512)}`, '-@, ret: 0'], 'long');
  assert.equal(video.getAudioPlaybackDevice(), id.slice(0, 512));
  assert.deepEqual(video.enumerateAudioCaptureDevices(),
    [{ device_name: name.slice(0, 512), device_id: id.slice(0, 512) }]);
  // A text of exactly 511 bytes keeps its terminating zero.
  recreate({ video_capture_devices: [{ name: 'v'.repeat(511), id: 'w'.repeat(511) }] });
  assert.deepEqual(video.enumerateVideoCaptureDevices(),
    [{ device_name: 'v'.repeat(511), device_id: 'w'.repeat(511) }]);
  assert.equal(video.getVideoCaptureDevice(), 'w'.repeat(511));
});

// The refused answer and exit line of each device and mixing method (25 and
// 17), and arguments that pass their tests.
const refusals = [
  ['getAudioPlaybackDevice', [], '', '-@, ret: -1', 'A'],
  ['getAudioCaptureDevice', [], '', '-@, ret: -1', 'A'],
  ['getVideoCaptureDevice', [], '', '-@, ret: -1', 'V'],
  ['enumerateAudioPlaybackDevices', [], [], '-@, ret: -1', 'A'],
  ['enumerateAudioCaptureDevices', [], [], '-@, ret: -1', 'A'],
  ['enumerateVideoCaptureDevices', [], [], '-@, ret: -1', 'V'],
  ['getAudioPlaybackDeviceVolume', [], 0, '-@, volume: 0, ret: -1', 'A'],
  ['getAudioCaptureDeviceVolume', [], 0, '-@, volume: 0, ret: -1', 'A'],
  ['getAudioPlaybackDeviceMute', [], false, '-@, ret: -1', 'A'],
  ['getAudioCaptureDeviceMute', [], false, '-@, ret: -1', 'A'],
  ['stopAudioPlaybackDeviceTest', [], -1, '-@, ret: -1', 'A'],
  ['stopEchoTest', [], -1, '-@, ret: -1'],
  ['setAudioPlaybackDevice', ['d'], -1, '-@, ret: -1', 'A'],
  ['setAudioCaptureDevice', ['d'], -1, '-@, ret: -1', 'A'],
  ['setVideoCaptureDevice', ['d'], -1, '-@, ret: -1', 'V'],
  ['followSystemPlaybackDevice', [true], -1, '+@ ret: -1', 'A'],
  ['followSystemCaptureDevice', [false], -1, '+@ ret: -1', 'A'],
  ['setAudioPlaybackDeviceVolume', [5], -1, '-@, ret: -1', 'A'],
  ['setAudioCaptureDeviceVolume', [5], -1, '-@, ret: -1', 'A'],
  ['setAudioPlaybackDeviceMute', [true], -1, '-@, ret: -1', 'A'],
  ['setAudioCaptureDeviceMute', [true], -1, '-@, ret: -1', 'A'],
  ['initAudioPlaybackDeviceForTest', ['id'], -1, '-@, ret: -1', 'AW'],
  ['initAudioCaptureDeviceForTest', ['id'], -1, '-@, ret: -1', 'AW'],
  ['startAudioPlaybackDeviceTest', ['tone.wav', 10], -1, '-@, ret: -1', 'A'],
  ['startEchoTest', [{}, 1], -1, '-@, ret: -1'],
  ['startAudioMixing', [1, 'a.wav', { type: 0, play_count: 1, position: 0,
    callback_on_progress_interval: 0 }], -1, '-@, ret: -1', 'M'],
  ['stopAudioMixing', [1], -1, '-@, ret: -1 id =-1', 'M'],
  ['pauseAudioMixing', [1], -1, '-@, ret: -1 id = -1', 'M'],
  ['resumeAudioMixing', [1], -1, '-@, ret: -1 id = -1', 'M'],
  ['preloadAudioMixing', [1, 'a.wav'], -1, '-@, ret: -1 id = -1', 'M'],
  ['unloadAudioMixing', [1], -1, '-@, ret: -1 id = -1', 'M'],
  ['setAudioMixingVolume', [1, 50, 0], -1, '-@, ret: -1', 'M'],
  ['getAudioMixingDuration', [1], -1, '-@, ret: -1 ,id = -1', 'M'],
  ['getAudioMixingCurrentPosition', [1], -1, '-@, ret: -1 ,id = -1', 'M'],
  ['setAudioMixingPosition', [1, 5], -1, '-@, ret: -1 id = -1', 'M'],
  ['setAudioMixingDualMonoMode', [1, 2], -1, '-@, ret: -1 id = -1', 'M'],
  ['setAudioMixingPitch', [1, 2], -1, '-@, ret: -1 id = -1', 'M'],
  ['setAudioMixingPlaybackSpeed', [1, 100], -1, '-@, ret: -1 id = -1', 'M'],
  ['setAudioMixingLoudness', [1, 0.5], -1, '-@, ret: -1 id = -1', 'M'],
  ['setAudioMixingProgressInterval', [1, 100], -1, '-@, ret: -1 id = -1', 'M'],
  ['getAudioTrackCount', [1], -1, '-@, ret: -1 id = -1', 'M'],
  ['selectAudioTrack', [1, 0], -1, '-@, ret: -1 id = -1', 'M'],
];

test('the device and mixing methods without an engine answer their failure answer', () => {
  assert.equal(new Set(refusals.map((r) => r[0])).size, 42);
  assertRefusedWithoutEngine(engines,
    refusals.map(([method, args, fail, exit]) => [method, args, fail, [exit]]));
});

test('without their manager they answer it with the manager message and level', () => {
  recreate();
  const managers = {
    A: ['getAudioDeviceManager', '@, audioDeviceManager is nullptr', 'I'],
    AW: ['getAudioDeviceManager', '@, audioDeviceManager is nullptr', 'W'],
    V: ['getVideoDeviceManager', '@, videoDeviceManager is nullptr', 'W'],
    M: ['getAudioMixingManager', '@, pManager is nullptr', 'I'],
  };
  for (const [method, args, fail, exit, which] of refusals.filter((r) => r[4])) {
    const [getter, line, level] = managers[which];
    driver.script(getter, null);
    const got = observe(method, args);
    driver.clearScripts();
    assert.deepEqual(got.answer, fail, method);
    assert.deepEqual(got.journal, [[getter, {}]], method);
    assertLines(method, got.lines, ['+@', line, exit], method);
    assert.equal(got.levels.join(''), `I${level}I`, method);
  }
  // Arguments tested before the manager is asked: the argument message instead.
  for (const [method, args, lines, levels, getter] of [
    ['setAudioCaptureDeviceVolume', ['80'], notValid, 'IWI', 'getAudioDeviceManager'],
    ['startAudioMixing', [1, 'a.mp3'], ['+@', '@, Params Invalid', '-@, ret: -1'], 'IWI',
      'getAudioMixingManager'],
    ['stopAudioMixing', ['1'], ['+@', '@, Params Invalid', '-@, ret: -1 id =-1'], 'IWI',
      'getAudioMixingManager'],
    ['resumeAudioMixing', [], ['+@', '@, Params Invalid', '-@, ret: -1 id = -1'], 'IWI',
      'getAudioMixingManager'],
    // Asked first: the manager message even with a wrong argument.
    ['unloadAudioMixing', ['1'], ['+@', '@, pManager is nullptr', '-@, ret: -1 id = -1'], 'III',
      'getAudioMixingManager'],
    ['setAudioPlaybackDeviceVolume', ['80'], ['+@', '@, audioDeviceManager is nullptr', '-@, ret: -1'],
      'III', 'getAudioDeviceManager'],
  ]) {
    driver.script(getter, null);
    const got = observe(method, args);
    driver.clearScripts();
    assert.equal(got.answer, -1, method);
    assertLines(method, got.lines, lines, method);
    assert.equal(got.levels.join(''), levels, method);
  }
});

test('a getter of the echo test object that destroys the engine: -1, no SDK call', () => {
  recreate();
  const config = { audioPropertiesReportInterval: 100, roomId: 'r', token: 't' };
  Object.defineProperty(config, 'uid', { get: () => { video.destroyRTCVideo(); return 'u'; } });
  const got = observe('startEchoTest', [config, 100]);
  assert.equal(got.answer, -1);
  assert.ok(!got.journal.some(([op]) => op === 'startEchoTest'), 'no call');
  // The destroy closed the log file: the later lines go nowhere.
  assertLines('startEchoTest', got.lines.filter((l) => l.includes('startEchoTest')), ['+@'], 'gone');
  recreate();
});

test('plugged and unplugged devices change the lists and report their state', async () => {
  recreate();
  host.events.take('onAudioDeviceStateChanged');
  assert.equal(video.setAudioPlaybackDevice('speaker-usb-headset'), 0);
  assert.equal(driver.raw.plugDevice('audio_playback', { name: 'BT Speaker', id: 'bt', default: true }),
    true);
  assert.equal(driver.raw.plugDevice('audio_playback', { name: 'again', id: 'bt' }), false);
  const added = await host.events.next('onAudioDeviceStateChanged');
  assert.deepEqual(added.Object, { device_id: 'bt', device_type: 0, device_state: 10, device_error: 0 });
  assert.deepEqual(video.enumerateAudioPlaybackDevices().map((d) => d.device_id),
    ['bt', 'speaker-builtin', 'speaker-usb-headset', 'speaker-hdmi']);
  // Not following the system: the chosen device stays.
  assert.equal(video.getAudioPlaybackDevice(), 'speaker-usb-headset');
  // The current device unplugged: the system default takes over.
  assert.equal(driver.raw.unplugDevice('audio_playback', 'speaker-usb-headset'), true);
  const removed = await host.events.next('onAudioDeviceStateChanged');
  assert.deepEqual(removed.Object,
    { device_id: 'speaker-usb-headset', device_type: 0, device_state: 11, device_error: 0 });
  assert.equal(video.getAudioPlaybackDevice(), 'bt');
  assert.equal(driver.raw.unplugDevice('audio_playback', 'speaker-usb-headset'), false);
  // Cameras report through the video event.
  assert.equal(driver.raw.plugDevice('video_capture', { name: 'Desk Camera', id: 'desk' }), true);
  const camera = await host.events.next('onVideoDeviceStateChanged');
  assert.deepEqual(camera.Object, { device_id: 'desk', device_type: 0, device_state: 10, device_error: 0 });
  assert.equal(video.setVideoCaptureDevice('desk'), 0);
  assert.equal(video.getVideoCaptureDevice(), 'desk');
  // Capture devices: following the system, the default's changes carry the current device.
  assert.equal(video.followSystemCaptureDevice(true), 0);
  driver.raw.plugDevice('audio_capture', { name: 'Podcast Mic', id: 'podcast', default: true });
  const mic = await host.events.next('onAudioDeviceStateChanged');
  assert.deepEqual(mic.Object, { device_id: 'podcast', device_type: 1, device_state: 10, device_error: 0 });
  assert.equal(video.getAudioCaptureDevice(), 'podcast');
  driver.raw.unplugDevice('audio_capture', 'podcast');
  await host.events.next('onAudioDeviceStateChanged');
  assert.equal(video.getAudioCaptureDevice(), 'mic-builtin');
  // Choosing a device ends the following; an unknown one changes nothing.
  assert.equal(video.setAudioCaptureDevice('unknown'), -2);
  assert.equal(deviceState('audio_capture').follow, true);
  assert.equal(video.setAudioCaptureDevice('mic-usb-headset'), 0);
  assert.equal(deviceState('audio_capture').follow, false);
});

test('the playback device test reports the file\'s volume every interval until stopped', async () => {
  recreate();
  const file = path.join(tempDir('pmrtc-wav'), 'tone.wav');
  writeTone(file, { ms: 300, amplitude: 8000 });
  host.events.take('onAudioPlaybackDeviceTestVolume');
  const t0 = Date.now();
  assert.equal(video.startAudioPlaybackDeviceTest(file, 50), 0);
  await host.events.count('onAudioPlaybackDeviceTestVolume', 6);
  const ms = Date.now() - t0;
  assert.ok(ms >= 250, `6 reports in ${ms} ms`);
  // Peak 8000 of 32767, as 0 to 255.
  const volumes = host.events.take('onAudioPlaybackDeviceTestVolume').map((e) => e.Object.volume);
  assert.ok(volumes.every((v) => v === 62), `volumes ${volumes}`);
  assert.equal(video.stopAudioPlaybackDeviceTest(), 0);
  // Once stop has returned no report starts; those already queued still arrive.
  await settle(host.events);
  host.events.take('onAudioPlaybackDeviceTestVolume');
  await settle(host.events, { afterMs: 200 });
  assert.equal(host.events.take('onAudioPlaybackDeviceTestVolume').length, 0, 'stopped');
  // A file that is not audio: the SDK refuses the test.
  assert.equal(video.startAudioPlaybackDeviceTest(__filename, 50), -2);
});

test('the echo test reports its start, then its success, until stopped', async () => {
  recreate();
  host.events.take('onEchoTestResult');
  const config = { audioPropertiesReportInterval: 0, uid: 'u', roomId: 'r', token: 't' };
  assert.equal(video.startEchoTest(config, 100), 0);
  assert.equal((await host.events.next('onEchoTestResult')).Object.result, 1);
  assert.equal((await host.events.next('onEchoTestResult')).Object.result, 0);
  // Running until stopped: a second start is refused by the SDK.
  assert.equal(video.startEchoTest(config, 100), -3);
  assert.equal(video.stopEchoTest(), 0);
  // Stopped before the delay ran out: no success.
  assert.equal(video.startEchoTest(config, 200), 0);
  assert.equal((await host.events.next('onEchoTestResult')).Object.result, 1);
  video.stopEchoTest();
  await settle(host.events, { afterMs: 350 });
  assert.equal(host.events.take('onEchoTestResult').length, 0);
});
