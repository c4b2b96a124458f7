'use strict';
// Demo section: the microphone and its audio properties reports, a login, a
// message to a simulated user who answers, and a network detection.

const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function run(sdk, { logDir } = {}) {
  const counts = {};
  const shown = new Set(['onLoginResult', 'onUserMessageSendResultOutsideRoom',
    'onUserMessageReceivedOutsideRoom', 'onGetPeerOnlineStatus', 'onNetworkDetectionStopped',
    'onLocalAudioStateChanged']);
  let lastLevel = null;
  const video = new sdk.pmRTCVideo();
  const params = JSON.stringify({ online_users: ['echo-bot'], network_detection_interval_ms: 200 });
  const ret = video.createRTCVideo('demo-app', logDir || '', (event) => {
    counts[event.Type] = (counts[event.Type] || 0) + 1;
    if (event.Type === 'onLocalAudioPropertiesReport') {
      lastLevel = event.Object.audio_properties_infos[0].audio_properties_info;
    } else if (event.Type === 'onNetworkDetectionResult' && counts[event.Type] <= 2) {
      console.log(`  probe: ${JSON.stringify(event.Object)}`);
    } else if (shown.has(event.Type)) {
      console.log(`  ${event.Type} ${JSON.stringify(event.Object)}`);
    }
  }, params);
  console.log(`audio and messaging demo: createRTCVideo: ${ret}`);
  if (ret !== 0) return;

  console.log(`startAudioCapture: ${video.startAudioCapture()}`);
  console.log(`enableAudioPropertiesReport(200): ${video.enableAudioPropertiesReport(200, false, true)}`);
  await wait(1000);
  video.enableAudioPropertiesReport(0, false, false);
  console.log(`  ${counts.onLocalAudioPropertiesReport || 0} reports, ${counts.OnRecordAudioFrame || 0} ` +
    `microphone frames; last level linear ${lastLevel && lastLevel.linear_volume}, vad ${lastLevel && lastLevel.vad}`);
  console.log(`stopAudioCapture: ${video.stopAudioCapture()}`);

  console.log(`login: ${video.login('demo-token', 'me')}`);
  await wait(100);
  console.log(`getPeerOnlineStatus(echo-bot): ${video.getPeerOnlineStatus('echo-bot')}`);
  console.log(`sendUserMessageOutsideRoom(echo-bot): ${video.sendUserMessageOutsideRoom('echo-bot', 'hello', 0)}`);
  await wait(150);

  console.log(`startNetworkDetection: ${video.startNetworkDetection(true, 1000, true, 2000)}`);
  await wait(500);
  console.log(`stopNetworkDetection: ${video.stopNetworkDetection()}`);
  await wait(50);
  console.log(`logout: ${video.logout()}`);
  await wait(50);
  console.log(`destroyRTCVideo: ${video.destroyRTCVideo()}`);
  await wait(50);
}

require('./lib/section')(module, run);
