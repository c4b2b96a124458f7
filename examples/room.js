'use strict';
// Demo section: joins a room of the stand-in's simulated world, where two
// remote users join and publish, prints the room's events, then leaves.

const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function run(sdk, { logDir } = {}) {
  const video = new sdk.pmRTCVideo();
  const params = JSON.stringify({ remote_users: ['alice', 'bob'] });
  const ret = video.createRTCVideo('demo-app', logDir || '', () => {}, params);
  console.log(`room demo: createRTCVideo: ${ret}`);
  if (ret !== 0) return;

  const room = new sdk.pmRTCRoom('demo-room', (event) => {
    console.log(`room event: ${event.Type} ${JSON.stringify(event.Object)}`);
  });
  const joined = room.joinRoom(
    'demo-token',
    { uid: 'me', extra_info: '{"role":"host"}' },
    {
      room_profile_type: 0,
      is_auto_subscribe_audio: true,
      is_auto_subscribe_video: true,
      is_auto_publish: true,
      remote_video_config: { framerate: 15, resolution_width: 640, resolution_height: 360 },
    },
  );
  console.log(`joinRoom(${room.getRoomId()}): ${joined}`);
  await wait(300);
  console.log(`leaveRoom: ${room.leaveRoom()}`);
  await wait(200);
  console.log(`room destroy: ${room.destroy()}`);
  console.log(`destroyRTCVideo: ${video.destroyRTCVideo()}`);
  await wait(50);
}

require('./lib/section')(module, run);
