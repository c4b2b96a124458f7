'use strict';
// Network, priority, encryption and runtime settings and feedback: SDK calls,
// answers and log lines; the stand-in's network detection.
const { test, after } = require('node:test');
const assert = require('node:assert/strict');
const {
  sdk, driver, logLines, logText, observeCall, assertLines, assertControlCases, engineWithoutEngines,
  assertRefusedWithoutEngine, settle,
} = require('./helpers');

after(() => setTimeout(() => process.exit(0), 100));

const engines = engineWithoutEngines({ network_detection_interval_ms: 50 });
const { host } = engines;
const video = host.video;
const observe = (method, args) => observeCall(host.dir, video, method, args);

const ok = (ret = 0) => ['+@', `-@, ret: ${ret}`];
const invalid = ['+@', '@, Param is invalid', '-@, ret: -1'];

// [method, args, SDK calls, answer, lines, scripted answers]
const cases = [
  ['setBusinessId', ['biz'], [['setBusinessId', { business_id: 'biz' }]], 0, ok(),
    { setBusinessId: -2 }],
  ['setBusinessId', [1], [], -1, invalid],
  ['setPublishFallbackOption', [1.9], [['setPublishFallbackOption', { option: 1 }]], -3, ok(-3),
    { setPublishFallbackOption: -3 }],
  ['setPublishFallbackOption', ['1'], [], -1, ['+@', '@, Param Invalid', '-@, ret: -1']],
  ['setSubscribeFallbackOption', [2], [['setSubscribeFallbackOption', { option: 2 }]], 0, ok()],
  ['setRemoteUserPriority', ['a', 'b', 2],
    [['setRemoteUserPriority', { room_id: 'a', user_id: 'b', priority: 2 }]], 5, ok(5),
    { setRemoteUserPriority: 5 }],
  ['setRemoteUserPriority', ['a', 'b'], [], -1, invalid],
  ['startNetworkDetection', [false, 1000, false, 2000],
    [['startNetworkDetection', { is_test_uplink: false, expected_uplink_bitrate: 1000,
      is_test_downlink: false, expected_downlink_bitrate: 2000 }]], -2, ok(-2)],
  ['startNetworkDetection', [true, 1000, true], [], -1,
    ['+@', 'Param Invalid: @', '-@, ret: -1']],
  ['stopNetworkDetection', [], [['stopNetworkDetection', {}]], 0, ok(), { stopNetworkDetection: 9 }],
  ['setRuntimeParameters', ['{"k":1}'], [['setRuntimeParameters', { json_string: '{"k":1}' }]], 0,
    ['+@', 'json string: {"k":1}', '+@ ret: 0'], { setRuntimeParameters: -1 }],
  ['setRuntimeParameters', [{}], [], -1, ['+@', '@, Param is invalid', '+@ ret: -1']],
  ['setEncryptInfo', ['1', 'k'], [], -1, invalid],
  ['feedback', [[0, 1, 3, 12, 13, -1], 'text'],
    [['feedback', { options: [0, 1, 4, 2048], count: 4, problem_desc: 'text' }]], 7,
    ['+@', '@, feedback: text, size: 4', '-@, ret: 7'], { feedback: 7 }],
  ['feedback', [[], 'text'], [['feedback', { options: [], count: 0, problem_desc: 'text' }]], 0,
    ['+@', '@, feedback: text, size: 0', '-@, ret: 0']],
  ['feedback', [[20, 2.5], 'x'], [['feedback', { options: [2], count: 1, problem_desc: 'x' }]], 0,
    ['+@', '@, feedback: x, size: 1', '-@, ret: 0']],
  ['feedback', ['1', 'text'], [], -1, ['+@', 'Param Invalid: @', '-@, ret: -1']],
];

test('network settings: SDK calls, answers and log lines', () => {
  assertControlCases(host.dir, video, cases);
  assert.match(logText(host.dir), /Param Invalid: startNetworkDetection\(\d+\)\n\n/);
});

test('feedback: a text that is not a string and elements that are not numbers', () => {
  const got = observe('feedback', [[1, 'x', 12], 5]);
  // The first failed conversion stays pending: every later read counts as 0.
  assert.ok(got.error instanceof Error, 'the pending exception reaches the caller');
  assert.deepEqual(got.journal, [['feedback', { options: [1, 0, 0], count: 3, problem_desc: '' }]]);
  // A list sized by JavaScript is refused above the limit, reading nothing.
  const sparse = [];
  sparse.length = 2 ** 32 - 1;
  const big = observe('feedback', [sparse, 't']);
  assert.equal(big.answer, -1);
  assert.deepEqual(big.journal, []);
  assertLines('feedback', big.lines, ['+@', 'Param Invalid: @', '-@, ret: -1'], 'too long');
});

test('the encryption key: its byte count, never the log', () => {
  const key = 'ÿ';
  const got = observe('setEncryptInfo', [2, key]);
  assert.equal(got.answer, 0);
  assert.deepEqual(got.journal, [['setEncryptInfo', { type: 2, key: [0xc3, 0xbf], key_size: 2 }]]);
  const secret = 'K3y-0f-unusual-5hape';
  observe('setEncryptInfo', [1, secret]);
  assert.ok(!logLines(host.dir).some((l) => l.includes(secret)), 'the key stands in no line');
});

test('without an engine every setting refuses and calls nothing', () => {
  const none = ['-@, ret: -1'];
  assertRefusedWithoutEngine(engines, [
    ['setBusinessId', ['b'], -1, none], ['setPublishFallbackOption', [1], -1, none],
    ['setSubscribeFallbackOption', [1], -1, none], ['setRemoteUserPriority', ['a', 'b', 1], -1, none],
    ['startNetworkDetection', [true, 1, true, 1], -1, none], ['stopNetworkDetection', [], -1, none],
    ['setRuntimeParameters', ['{}'], -1, ['+@ ret: -1']], ['setEncryptInfo', [1, 'k'], -1, none],
    ['feedback', [[1], 't'], -1, none],
  ]);
});

test('a getter that destroys the engine during the reads leaves the SDK uncalled', () => {
  const other = new sdk.pmRTCVideo();
  const dir = require('./helpers').tempDir();
  const tricky = [
    ['an element getter', () => {
      const a = [1, 2];
      Object.defineProperty(a, 1, { get: () => { other.destroyRTCVideo(); return 2; } });
      return a;
    }],
    // Destroyed and created again: what was taken before is not used.
    ['a getter that re-creates it', () => {
      const a = [1, 2];
      Object.defineProperty(a, 0, {
        get: () => {
          other.destroyRTCVideo();
          other.createRTCVideo('app', dir, () => {}, '{}');
          return 1;
        },
      });
      return a;
    }],
  ];
  for (const [what, make] of tricky) {
    assert.equal(other.createRTCVideo('app', dir, () => {}, '{}'), 0);
    driver.clearJournal();
    const answer = other.feedback(make(), 'text');
    assert.equal(answer, -1, what);
    assert.ok(!driver.journal().some((e) => e.op === 'feedback'), what);
    other.destroyRTCVideo();
  }
  // The engine comes back for the tests after this one.
  assert.equal(video.createRTCVideo('test-app', host.dir, host.events.callback,
    JSON.stringify({ network_detection_interval_ms: 50 })), 0);
});

test('network detection: probes of the links asked until stopped', async () => {
  host.events.take('onNetworkDetectionResult');
  assert.equal(video.startNetworkDetection(true, 800, true, 1600), 0);
  const probes = [];
  for (let i = 0; i < 4; i++) probes.push((await host.events.next('onNetworkDetectionResult')).Object);
  assert.deepEqual(probes.map((p) => [p.type, p.bit_rate]), [[0, 800], [1, 1600], [0, 800], [1, 1600]]);
  assert.ok(probes.every((p) => p.quality === 1 && p.rtt > 0 && p.jitter > 0));
  video.stopNetworkDetection();
  assert.equal((await host.events.next('onNetworkDetectionStopped')).Object.reason, 0);
  await settle(host.events);
  host.events.take('onNetworkDetectionResult');
  await settle(host.events, { afterMs: 120 });
  assert.equal(host.events.take('onNetworkDetectionResult').length, 0, 'no probe after the stop');
  // Only the uplink.
  video.startNetworkDetection(true, 500, false, 0);
  await host.events.count('onNetworkDetectionResult', 2);
  video.stopNetworkDetection();
  assert.ok(host.events.take('onNetworkDetectionResult').every((e) => e.Object.type === 0));
});
