// A call in TypeScript, from join to leave: the typed form of call.js.
// In an application that has the package, typescript and @types/node
// installed, compile it and run the output with node:
//   npx tsc --strict --target es2020 --module commonjs --types node --outDir out call.ts
//   node out/call.js
import * as fs from 'fs';
import * as os from 'os';
import * as path from 'path';
import * as sdk from 'pelmora_meeting_sdk';

// Resolves with the first event of `type` that passes `test`, or fails after `ms`.
type Waiter<E> = { type: string; test: (event: E) => boolean; resolve: (event: E) => void };
function eventQueue<E extends { Type: string }>() {
  const waiters = new Set<Waiter<E>>();
  const push = (event: E): void => {
    for (const w of waiters) {
      if (w.type === event.Type && w.test(event)) {
        waiters.delete(w);
        w.resolve(event);
      }
    }
  };
  const next = <T extends E['Type']>(
    type: T,
    test: (event: Extract<E, { Type: T }>) => boolean = () => true,
    ms = 10000,
  ): Promise<Extract<E, { Type: T }>> =>
    new Promise((resolve, reject) => {
      const w: Waiter<E> = {
        type,
        test: (event) => test(event as Extract<E, { Type: T }>),
        resolve: (event) => {
          clearTimeout(timer);
          resolve(event as Extract<E, { Type: T }>);
        },
      };
      const timer = setTimeout(() => {
        waiters.delete(w);
        reject(new Error(`no ${type} within ${ms} ms`));
      }, ms);
      waiters.add(w);
    });
  return { push, next };
}

function check(what: string, ret: number): void {
  console.log(`${what}: ${ret}`);
  if (ret !== 0) throw new Error(`${what} answered ${ret}`);
}

async function call(): Promise<void> {
  const engine = eventQueue<sdk.VideoEvent>();
  const video = new sdk.pmRTCVideo();
  // The stand-in plays the other side: alice joins every room and publishes.
  const params = JSON.stringify({ remote_users: [{ uid: 'alice', video: { width: 320, height: 180, fps: 15 } }] });
  const logDir = fs.mkdtempSync(path.join(os.tmpdir(), 'pelmora-ts-call-'));
  check('createRTCVideo', video.createRTCVideo('ts-call', logDir, engine.push, params));
  console.log(`log folder: ${logDir}`);

  const roomEvents = eventQueue<sdk.RoomEvent>();
  const room = new sdk.pmRTCRoom('ts-call-room', roomEvents.push);
  const published = roomEvents.next('onUserPublishStream', (e) => e.Object.uid === 'alice');
  check('joinRoom', room.joinRoom('token', { uid: 'me', extra_info: '' }, {
    room_profile_type: 0,
    is_auto_subscribe_audio: false,
    is_auto_subscribe_video: false,
    is_auto_publish: true,
    remote_video_config: { framerate: 0, resolution_width: 0, resolution_height: 0 },
  }));
  const what: sdk.MediaStreamType = (await published).Object.type;
  console.log(`alice publishes stream type ${what}`);

  const subscribed = roomEvents.next('onStreamSubscribed', (e) => e.Object.user_id === 'alice');
  const frame = engine.next('onRemoteVideoFrame', (e) => e.Object.user_id === 'alice');
  check('subscribeStream', room.subscribeStream('alice', what));
  console.log(`onStreamSubscribed: state ${(await subscribed).Object.state_code}`);
  const f = (await frame).Object;
  const luma = f.plane_y.reduce((sum, v) => sum + v, 0) / f.plane_y.length;
  console.log(`remote video frame of ${f.user_id}: ${f.width}x${f.height}, mean luma ${luma.toFixed(1)}`);

  const unsubscribed = roomEvents.next('onStreamSubscribed', (e) => e.Object.user_id === 'alice');
  check('unsubscribeStream', room.unsubscribeStream('alice', what));
  await unsubscribed;

  const left = roomEvents.next('onLeaveRoom');
  check('leaveRoom', room.leaveRoom());
  console.log(`onLeaveRoom: ${(await left).Object.duration} s in the room`);
  check('room destroy', room.destroy());
  check('destroyRTCVideo', video.destroyRTCVideo());
}

// The event channels keep the process alive: leave explicitly.
call().then(
  () => process.exit(0),
  (err: unknown) => {
    console.error(err);
    process.exit(1);
  },
);
