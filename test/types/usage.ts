// A small application written against index.d.ts; test/docs.test.js compiles it.
import * as sdk from '../../index';

const video = new sdk.pmRTCVideo();
const ret: number = video.createRTCVideo('app', '', (event) => {
  switch (event.Type) {
    case 'onConnectionStateChanged':
      console.log(event.Object.state.toFixed());
      break;
    case 'OnRecordAudioFrame':
      console.log(event.Object.audio_frame.buffer.byteLength, event.Object.audio_frame.mute);
      break;
    case 'onLocalVideoFrame':
      console.log(event.Object.plane_y.length, event.Object.width);
      break;
    case 'onLogout':
      // @ts-expect-error onLogout carries no Object
      console.log(event.Object);
      break;
    default:
      break;
  }
}, '{}');

const room = new sdk.pmRTCRoom('room', (event: sdk.RoomEvent) => {
  if (event.Type === 'onStreamSubscribed') console.log(event.Object.info['video_index\u00a0']);
  if (event.Type === 'onNetworkQuality') console.log(event.Object.remoteQualities.map((q) => q.uid));
});
const joined: number = room.joinRoom('token', { uid: 'me', extra_info: '' }, {
  room_profile_type: 0,
  is_auto_subscribe_audio: true,
  is_auto_subscribe_video: true,
  is_auto_publish: true,
  remote_video_config: { framerate: 15, resolution_width: 640, resolution_height: 360 },
});
const id: number = room.sendRoomBinaryMessage(2, new Uint8Array([1, 2]));
// @ts-expect-error the byte count comes first
room.sendRoomBinaryMessage(new Uint8Array([1, 2]));
// @ts-expect-error sendUserMessage takes a config as well
room.sendUserMessage('u', 'hi');
const devices: sdk.DeviceInfo[] = video.enumerateAudioCaptureDevices();
const picture = video.getThumbnail(1, 1, 160, 90);
// @ts-expect-error the refusal {} has no data: test it first
console.log(picture.data.length);
if (picture.data !== undefined) console.log(picture.data.length, picture.width);
const state: sdk.ConnectionState = 3;
const stream: sdk.MediaStreamType = 3;
// @ts-expect-error 4 is no media stream type
room.publishStream(4);
room.publishStream(stream);
video.startScreenVideoCapture({ type: 1, source_id: 1, source_name: 'screen' }, {
  region_rect: { x: 0, y: 0, width: 0, height: 0 },
  capture_mouse_cursor: 0,
  filter_config: [],
  // The keys of the highlight keep their defaults when left out.
  highlight_config: { border_width: 2 },
});
// @ts-expect-error updating the highlight takes every key
video.updateScreenCaptureHighlightConfig({ border_width: 2 });
const version: string = sdk.getSDKVersion();
const pid: string = sdk.getCurrentProcessId();
console.log(state, ret, joined, id, devices, version, pid, room.getRoomId(), video.destroyRTCVideo());
