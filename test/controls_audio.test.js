'use strict';
// Audio capture, playback and voice controls: SDK calls, answers and log
// lines; the stand-in's microphone and audio properties reports.
const { test, after } = require('node:test');
const assert = require('node:assert/strict');
const {
  sdk, driver, logText, settle, observeCall, assertLines, assertControlCases, engineWithoutEngines,
  assertRefusedWithoutEngine,
} = require('./helpers');

after(() => setTimeout(() => process.exit(0), 100));

const engines = engineWithoutEngines({ remote_users: ['ann', 'bob'] });
const { host } = engines;
const video = host.video;
const observe = (method, args) => observeCall(host.dir, video, method, args);

const invalid = ['+@', '@, Param Invalid', '-@, ret: -1'];
const errorLine = ['+@', 'Param Invalid: @', '-@, ret: -1'];
const ok = (...detail) => ['+@', ...detail, '-@, ret: 0'];

// [method, args, SDK calls, answer, lines, scripted answers]
const cases = [
  ['setPlaybackVolume', [123], [['setPlaybackVolume', { volume: 123 }]], 0, ok()],
  ['setPlaybackVolume', ['123'], [], -1, invalid],
  ['muteAudioPlayback', [0.9], [['muteAudioPlayback', { mute: false }]], 0,
    ok('@, mute: 0')],
  ['muteAudioPlayback', [-1], [['muteAudioPlayback', { mute: true }]], 0, ok('@, mute: -1')],
  ['muteAudioPlayback', ['1'], [], -1, ['+@', '@ param is not valid', '-@, ret: -1']],
  ['startAudioCapture', [], [['startAudioCapture', {}]], 0, ok()],
  ['stopAudioCapture', [7], [['stopAudioCapture', {}]], 0, ok()],
  ['setAudioProfile', [3.7], [['setAudioProfile', { profile: 3 }]], 0, ok()],
  ['setAudioProfile', [true], [], -1, invalid],
  ['setVoiceChangerType', [2], [['setVoiceChangerType', { type: 2 }]], -4,
    ['+@', '+@ voiceChanger: 2', '-@, ret: -4'], { setVoiceChangerType: -4 }],
  ['setVoiceReverbType', [5], [['setVoiceReverbType', { type: 5 }]], 0,
    ['+@', '+@ voiceReverb: 5', '-@, ret: 0'], { setVoiceReverbType: -4 }],
  ['setVoiceReverbType', [], [], -1, invalid],
  ['setRemoteAudioPlaybackVolume', ['r', 'u', 50],
    [['setRemoteAudioPlaybackVolume', { room_id: 'r', user_id: 'u', volume: 50 }]], 0, ok()],
  ['setRemoteAudioPlaybackVolume', [1, 'u', 50], [], -1,
    ['+@', 'Param Invalid: @', '', '-@, ret: -1']],
  ['setCaptureVolume', [1, 2 ** 31], [['setCaptureVolume', { index: 1, volume: -(2 ** 31) }]],
    0, ok()],
  ['setCaptureVolume', [0], [], -1, invalid],
  ['setLocalVoicePitch', [-3], [['setLocalVoicePitch', { pitch: -3 }]], 0, ok('@, pitch:')],
  ['setLocalVoicePitch', [null], [], -1, errorLine],
  ['enableVocalInstrumentBalance', [true],
    [['getAudioDeviceManager', {}], ['enableVocalInstrumentBalance', { enable: true }]], 0, ok()],
  ['enableVocalInstrumentBalance', [1], [['getAudioDeviceManager', {}]], -1, errorLine],
  ['enableAudioPropertiesReport', [1000, true, false],
    [['getAudioDeviceManager', {}],
      ['enableAudioPropertiesReport',
        { config: { interval: 1000, enable_spectrum: true, enable_vad: false } }]],
    0, ok('@, file_path:')],
  ['enableAudioPropertiesReport', [1000, true], [['getAudioDeviceManager', {}]], -1, errorLine],
  ['enableAudioPropertiesReport', [1000, 1, 0], [['getAudioDeviceManager', {}]], -1, errorLine],
  ['enableAudioPropertiesReport', [0, false, false],
    [['getAudioDeviceManager', {}],
      ['enableAudioPropertiesReport',
        { config: { interval: 0, enable_spectrum: false, enable_vad: false } }]],
    0, ok('@, file_path:')],
];

test('audio controls: SDK calls, answers and log lines', () => {
  const observed = assertControlCases(host.dir, video, cases.map((c) => {
    const [method, args, calls, answer, lines, scripts] = c;
    return [method, args, calls, answer, lines.filter((l) => l !== ''), scripts];
  }));
  // Error level for exactly the "Param Invalid: " lines.
  observed.forEach((got, i) => {
    const errors = got.lines.filter((l, k) => got.levels[k] === 'E').length;
    assert.equal(errors, cases[i][4].filter((l) => l.startsWith('Param Invalid')).length, cases[i][0]);
  });
  // The line feed of its own: the error line is followed by an empty line.
  assert.match(logText(host.dir), /Param Invalid: setRemoteAudioPlaybackVolume\(\d+\)\n\n/);
});

test('without an engine every audio control refuses and calls nothing', () => {
  const none = ['-@, ret: -1'];
  assertRefusedWithoutEngine(engines, [
    ['setPlaybackVolume', [1], -1, none], ['muteAudioPlayback', [1], -1, none],
    ['startAudioCapture', [], -1, none], ['stopAudioCapture', [], -1, none],
    ['setAudioProfile', [1], -1, none], ['setVoiceChangerType', [1], -1, none],
    ['setVoiceReverbType', [1], -1, none],
    ['setRemoteAudioPlaybackVolume', ['r', 'u', 1], -1, none],
    ['setCaptureVolume', [0, 1], -1, none], ['enableAudioPropertiesReport', [100, true, true], -1, none],
    ['setLocalVoicePitch', [1], -1, none], ['enableVocalInstrumentBalance', [true], -1, none],
  ]);
});

test('without the audio device manager the two methods that need it refuse', () => {
  driver.script('getAudioDeviceManager', null);
  for (const [method, args] of [['enableVocalInstrumentBalance', [true]],
    ['enableAudioPropertiesReport', [100, true, true]], ['enableAudioPropertiesReport', ['x']]]) {
    const got = observe(method, args);
    assert.equal(got.answer, -1, method);
    assert.deepEqual(got.journal, [['getAudioDeviceManager', {}]], method);
    assertLines(method, got.lines, ['+@', '@, audioDeviceManager is nullptr', '-@, ret: -1'], method);
  }
  driver.clearScripts();
});

test('the microphone: frames and capture state follow start and stop', async () => {
  const frames = () => host.events.events.filter((e) => e.Type === 'OnRecordAudioFrame').length;
  const state = (n) => (e) => e.Type === 'onLocalAudioStateChanged' && e.Object.state === n;
  video.startAudioCapture();
  await host.events.next(state(1));
  // Reports of the table's calls came before it, in order.
  host.events.take('onLocalAudioStateChanged');
  await host.events.count('OnRecordAudioFrame', 5);
  video.stopAudioCapture();
  await host.events.next(state(0));
  // Stopped: what was queued before arrives by a marker; no frame by a
  // marker several frame periods later.
  await settle(host.events);
  const stopped = frames();
  await settle(host.events, { afterMs: 60 });
  assert.equal(frames(), stopped);
  host.events.take('OnRecordAudioFrame');
});

test('audio properties reports: levels of what is captured, remote users, interval, stop', async () => {
  const room = new sdk.pmRTCRoom('props', host.events.callback);
  const config = { room_profile_type: 0, is_auto_subscribe_audio: true,
    is_auto_subscribe_video: true, is_auto_publish: true,
    remote_video_config: { framerate: 15, resolution_width: 640, resolution_height: 360 } };
  room.joinRoom('token', { uid: 'me', extra_info: '' }, config);
  await host.events.next((e) => e.Type === 'onUserPublishStream' && e.Object.uid === 'bob');
  video.startAudioCapture();
  video.enableAudioPropertiesReport(100, true, true);
  // Reports of silence may come first, until the microphone has a frame.
  const local = await host.events.next((e) => e.Type === 'onLocalAudioPropertiesReport' &&
    e.Object.audio_properties_infos[0].audio_properties_info.linear_volume > 0);
  const levels = local.Object.audio_properties_infos[0].audio_properties_info;
  // A tone of amplitude 8000: RMS about 5657 of 32768, about -15 dBFS.
  assert.ok(Math.abs(levels.linear_volume - 44) <= 1, `linear ${levels.linear_volume}`);
  assert.ok(Math.abs(levels.nonlinear_volume - 224) <= 2, `nonlinear ${levels.nonlinear_volume}`);
  assert.equal(levels.vad, 1);
  assert.equal(levels.spectrum.length, 257);
  assert.ok(levels.spectrum[5] > -20 && levels.spectrum[0] === -127, 'the tone bin stands out');
  const remote = await host.events.next('onRemoteAudioPropertiesReport');
  assert.deepEqual(remote.Object.audio_properties_infos.map((i) => i.stream_key),
    [{ room_id: 'props', user_id: 'ann', stream_index: 0 },
      { room_id: 'props', user_id: 'bob', stream_index: 0 }]);
  // About ten reports a second: never faster (a held-up clock skips, so no
  // upper bound holds on a loaded machine).
  host.events.take('onLocalAudioPropertiesReport');
  const t0 = Date.now();
  await host.events.count('onLocalAudioPropertiesReport', 5);
  const ms = Date.now() - t0;
  assert.ok(ms > 350, `5 reports in ${ms} ms`);
  video.enableAudioPropertiesReport(0, false, false);
  await settle(host.events);
  host.events.take('onLocalAudioPropertiesReport');
  await settle(host.events, { afterMs: 250 });
  assert.equal(host.events.take('onLocalAudioPropertiesReport').length, 0, 'stopped');
  video.stopAudioCapture();
  room.destroy();
});
