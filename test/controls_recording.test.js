'use strict';
// File recording and speech recognition: the four controls, then what the
// stand-in does with them (a real WAV file, recognised texts).
const { test, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const {
  driver, createEngine, tempDir, logLines, observeCall, assertLines, assertControlCases, runNode,
  settle,
} = require('./helpers');

after(() => setTimeout(() => process.exit(0), 100));

const host = createEngine({
  recording_progress_interval_ms: 60,
  asr_interval_ms: 20,
  asr_messages: ['first words', ''],
});
const observe = (method, args) => observeCall(host.dir, host.video, method, args);

const general = ['@,  info3 is invalid ', '@,  !p1,!p2,!p3 is invalid ',
  '@, (info3)==true is invalid ', '@, ( !p1,!p2,!p3)==true is invalid '];

test('startFileRecording: the p-line, then the record or the lines of the first failed test', () => {
  // [args, journal, answer, lines, throws]
  const cases = [
    [[0, { dir_path: '/tmp/rec', file_type: 1 }, 2],
      [['startFileRecording', { type: 0, config: { dir_path: '/tmp/rec', file_type: 1 }, recording_type: 2 }]],
      -7, ['+@', '@  1 1 1 ', 'startFileRecording: dir= /tmp/rec  recodingType= 2 fileType= 1', '-@, ret: -7']],
    [['0', {}, 2], [], -1, ['+@', '@  0 1 1 ', ...general, '@,  Param is invalid streamIndex', '-@, ret: -1']],
    [[0, null, 2], [], -1, ['+@', '@  1 0 1 ', ...general, '@, Param is invalid, reocdingConfig', '-@, ret: -1']],
    [[0, {}], [], -1, ['+@', '@  1 1 0 ', ...general, '@, recordingType', '-@, ret: -1']],
    // p1 fails first even when all three do.
    [[], [], -1, ['+@', '@  0 0 0 ', ...general, '@,  Param is invalid streamIndex', '-@, ret: -1']],
    // A missing dir_path: an empty directory, file_type read while its
    // exception is pending; the call throws after the SDK call.
    [[1.9, { file_type: 1 }, 2],
      [['startFileRecording', { type: 1, config: { dir_path: '', file_type: 0 }, recording_type: 2 }]],
      -7, ['+@', '@  1 1 1 ', 'startFileRecording: dir=   recodingType= 2 fileType= 0', '-@, ret: -7'], true],
  ];
  driver.script('startFileRecording', -7);
  for (const [args, journal, answer, lines, throws] of cases) {
    const what = `startFileRecording(${JSON.stringify(args).slice(1, -1)})`;
    const got = observe('startFileRecording', args);
    assert.equal(got.error !== undefined, !!throws, `${what}: ${got.error}`);
    if (!throws) assert.equal(got.answer, answer, what);
    assert.deepEqual(got.journal, journal, what);
    assertLines('startFileRecording', got.lines, lines, what);
  }
  driver.clearScripts();
});

test('stopFileRecording, startASR and stopASR: tests, calls and answers', async () => {
  // The SDK's answers are not the methods'.
  const failing = { stopFileRecording: -5, stopASR: -5, startASR: -5 };
  assertControlCases(host.dir, host.video, [
    ['stopFileRecording', [1], [['stopFileRecording', { type: 1 }]], 0, ['+@', '-@, ret: 0'], failing],
    ['stopFileRecording', ['1'], [], -1, ['+@', '@, Param is invalid', '-@, ret: -1']],
    ['stopASR', [], [['stopASR', {}]], 0, ['+@', '-@, ret: 0'], failing],
    ['startASR', [null], [], -1, ['+@', '@, Param is invalid', '-@, ret: -1']],
    ['startASR', ['x'], [], -1, ['+@', '@, Param is invalid', '-@, ret: -1']],
  ]);

  // Six keys, short and long texts alike: each field holds its own text
  // during the call; the SDK's answer is not the method's.
  const long = (c) => c.repeat(300);
  const config = {
    app_id: 'a', user_id: long('u'), authorization_type: 3.7, access_token: 'TOKEN-7f3c9a',
    secret_key: long('S') + 'SECRET-51d2', cluster: 'c',
  };
  driver.script('startASR', -5);
  const got = observe('startASR', [config]);
  driver.clearScripts();
  assert.equal(got.answer, 0);
  assert.deepEqual(got.journal, [['startASR', {
    config: { ...config, authorization_type: 3 }, handler: true,
  }]]);
  assertLines('startASR', got.lines, ['+@', '-@, ret: 0'], 'startASR');
  observe('stopASR', []);
  // Neither the token nor the secret key stands in any line of the log.
  assert.ok(!logLines(host.dir).some((l) => /TOKEN-7f3c9a|SECRET-51d2/.test(l)));

  // A missing key: the text is empty, every later read too; the call throws
  // after the SDK call.
  const partial = observe('startASR', [{ app_id: 'a', authorization_type: 1, cluster: 'c' }]);
  assert.ok(partial.error instanceof Error);
  assert.deepEqual(partial.journal, [['startASR', {
    config: { app_id: 'a', user_id: '', authorization_type: 0, access_token: '', secret_key: '', cluster: '' },
    handler: true,
  }]]);
  observe('stopASR', []);
  // Nothing recorded stream 1: the first stop reported its failure.
  const failed = await host.events.next('onRecordingStateUpdate');
  assert.deepEqual([failed.Object.type, failed.Object.state, failed.Object.error_code], [1, 0, -3]);
});

test('a recording writes a WAV file whose size grows in the progress events', async () => {
  const { events } = host;
  const dir = tempDir('rec');
  // The recording takes what the microphone captures.
  host.video.startAudioCapture();
  assert.equal(host.video.startFileRecording(0, { dir_path: dir, file_type: 0 }, 1), 0);
  // A second recording of the same stream is refused while the first runs.
  assert.equal(host.video.startFileRecording(0, { dir_path: dir, file_type: 0 }, 1), -3);
  const started = await events.next('onRecordingStateUpdate');
  assert.deepEqual([started.Object.type, started.Object.state, started.Object.error_code], [0, 1, 0]);
  const file = started.Object.info.file_path;
  assert.equal(path.dirname(file), dir);
  assert.match(file, /\.wav$/);
  const progress = [];
  for (let i = 0; i < 3; i++) progress.push((await events.next('onRecordingProgressUpdate')).Object);
  for (const p of progress) assert.equal(p.info.file_path, file);
  for (let i = 1; i < 3; i++) {
    assert.ok(progress[i].process.file_size > progress[i - 1].process.file_size, 'size grows');
    assert.ok(progress[i].process.duration > progress[i - 1].process.duration, 'duration grows');
  }
  assert.equal(host.video.stopFileRecording(0), 0);
  // Finished when the stop returns: the header counts every byte.
  const bytes = fs.readFileSync(file);
  assert.equal(bytes.readUInt32LE(4), bytes.length - 8, 'the RIFF size of a finished file');
  const stopped = await events.next('onRecordingStateUpdate');
  assert.deepEqual([stopped.Object.state, stopped.Object.error_code, stopped.Object.info.file_path],
    [2, 0, file]);
  // 48 kHz stereo 16-bit samples after the WAV header.
  assert.equal(bytes.toString('latin1', 0, 4), 'RIFF');
  assert.equal(bytes.toString('latin1', 8, 12), 'WAVE');
  assert.equal(bytes.readUInt16LE(22), 2);
  assert.equal(bytes.readUInt32LE(24), 48000);
  assert.ok(bytes.length >= progress[2].process.file_size);
  assert.equal((bytes.length - 44) % 4, 0);
  assert.ok(bytes.readInt16LE(44 + 4 * 30) !== 0, 'a tone, not silence');
  host.video.stopAudioCapture();
});

test('a folder that cannot be written reports the error state', async () => {
  const notDir = path.join(tempDir('rec'), 'file');
  fs.writeFileSync(notDir, '');
  // The second start is accepted: the failed recording does not run on.
  for (const dir of [notDir, '']) {
    assert.equal(host.video.startFileRecording(1, { dir_path: dir, file_type: 0 }, 1), 0);
    const e = await host.events.next('onRecordingStateUpdate');
    assert.deepEqual([e.Object.type, e.Object.state, e.Object.error_code], [1, 0, -1], dir);
  }
});

test('speech recognition: success, the scripted texts, the fixed sentence, nothing after stop', async () => {
  const { events } = host;
  // Earlier starts reported their success too.
  events.take('onASRSuccess');
  events.take('onMessage');
  assert.equal(host.video.startASR({
    app_id: 'a', user_id: 'u', authorization_type: 0, access_token: 't', secret_key: 's', cluster: 'c',
  }), 0);
  const success = await events.next('onASRSuccess');
  assert.deepEqual(Object.keys(success), ['Type']);
  const texts = [];
  for (let i = 0; i < 3; i++) texts.push((await events.next('onMessage')).Object.message);
  assert.deepEqual(texts, ['first words', '', 'the quick brown fox jumps over the lazy dog']);
  assert.equal(host.video.stopASR(), 0);
  await settle(events);
  events.take('onMessage');
  await settle(events, { afterMs: 100 });
  assert.deepEqual(events.take('onMessage'), []);

  // Without an app id: the recognition's own error event.
  assert.equal(host.video.startASR({
    app_id: '', user_id: 'u', authorization_type: 0, access_token: 't', secret_key: 's', cluster: 'c',
  }), 0);
  const error = await events.next('onASRError');
  assert.deepEqual(Object.keys(error.Object), ['error_code', 'error_message']);
  assert.equal(error.Object.error_code, -2);
});

// A child process records; the test stops it for 300 ms and lets it go on.
test('progress still grows after the process was stopped for 300 ms, and stays true', async () => {
  const { spawn } = require('child_process');
  const dir = tempDir('rec');
  const code = `
    const h = require(${JSON.stringify(require.resolve('./helpers'))});
    const video = new h.sdk.pmRTCVideo();
    video.createRTCVideo('app', h.tempDir(), (e) => {
      if (e.Type === 'onRecordingProgressUpdate') console.log(JSON.stringify(e.Object.process));
    }, JSON.stringify({ recording_progress_interval_ms: 40 }));
    video.startFileRecording(0, { dir_path: ${JSON.stringify(dir)}, file_type: 0 }, 1);
    process.stdin.once('data', () => {
      video.stopFileRecording(0);
      console.log(JSON.stringify({ done: true }));
      process.exit(0);
    });`;
  const env = { ...process.env };
  delete env.NODE_TEST_CONTEXT;
  const proc = spawn(process.execPath, ['-e', code], { env, stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = [];
  let waiter = null;
  let buffered = '';
  proc.stdout.on('data', (chunk) => {
    buffered += chunk;
    const parts = buffered.split('\n');
    buffered = parts.pop();
    for (const p of parts) lines.push(JSON.parse(p));
    if (waiter) waiter();
  });
  const exited = new Promise((resolve) => proc.once('exit', resolve));
  const lineCount = (n, what) => new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`${lines.length} of ${n} lines: ${what}`)), 10000);
    waiter = () => {
      if (lines.length < n) return;
      clearTimeout(timer);
      waiter = null;
      resolve();
    };
    waiter();
  });
  try {
    await lineCount(2, 'progress before the stop');
    proc.kill('SIGSTOP');
    // The stall itself: the child's clocks fall 300 ms behind.
    await new Promise((resolve) => setTimeout(resolve, 300));
    proc.kill('SIGCONT');
    const before = lines.length;
    await lineCount(before + 6, 'progress after the stop');
    proc.stdin.write('stop\n');
    await lineCount(before + 7, 'the stop');
  } finally {
    proc.kill('SIGCONT');
    proc.stdin.end();
  }
  assert.equal(await exited, 0);
  const progress = lines.filter((l) => !l.done);
  for (let i = 1; i < progress.length; i++) {
    const [a, b] = [progress[i - 1], progress[i]];
    assert.ok(b.duration > a.duration && b.file_size > a.file_size,
      `progress ${i}: ${JSON.stringify(a)} then ${JSON.stringify(b)}`);
  }
  // Size and duration agree: 48 kHz stereo 16-bit after the same header.
  const headers = new Set(progress.map((p) => p.file_size - p.duration * 192));
  assert.equal(headers.size, 1, JSON.stringify(progress));
  const [file] = fs.readdirSync(dir);
  const bytes = fs.readFileSync(path.join(dir, file));
  assert.ok(bytes.length >= progress[progress.length - 1].file_size);
  assert.equal(bytes.readUInt32LE(4), bytes.length - 8, 'the RIFF size of a finished file');
});

test('a recording still running is finished when destroyRTCVideo returns', () => {
  const dir = tempDir('rec');
  const r = runNode(`
    const host = h.createEngine({ recording_progress_interval_ms: 20 });
    host.video.startFileRecording(0, { dir_path: ${JSON.stringify(dir)}, file_type: 0 }, 1);
    await host.events.next('onRecordingProgressUpdate', 10000);
    host.video.destroyRTCVideo();
    const fs = require('fs');
    const [file] = fs.readdirSync(${JSON.stringify(dir)});
    const bytes = fs.readFileSync(require('path').join(${JSON.stringify(dir)}, file));
    console.log(JSON.stringify([bytes.readUInt32LE(4), bytes.length - 8]));
    process.exit(0);`);
  assert.equal(r.status, 0, r.stderr);
  const [riff, size] = JSON.parse(r.stdout.trim().split('\n').pop());
  assert.ok(size > 0);
  assert.equal(riff, size, 'the RIFF size of a finished file');
});
