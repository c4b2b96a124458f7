'use strict';
// Demo section: the stand-in's camera, microphone and a public stream deliver
// raw frames for about two seconds; prints what arrived (count, size, rate).

const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function run(sdk, { logDir } = {}) {
  const video = new sdk.pmRTCVideo();
  const params = JSON.stringify({
    local_video: { width: 640, height: 360, fps: 15 },
    local_audio: true,
    public_stream_video: { width: 320, height: 180, fps: 10 },
  });
  const seen = new Map();
  const onEvent = (event) => {
    const o = event.Object || {};
    const frame = o.audio_frame;
    if (!frame && !o.plane_y) return;
    const s = seen.get(event.Type) || { count: 0, first: Date.now(), last: 0 };
    s.count += 1;
    s.last = Date.now();
    s.size = frame
      ? `${frame.buffer.length} bytes, ${frame.sample_rate} Hz, ${frame.channels} channels`
      : `${o.width}x${o.height}, ${o.plane_y.length + o.plane_u.length + o.plane_v.length} bytes` +
        (o.public_stream_id ? `, stream ${o.public_stream_id}` : '');
    seen.set(event.Type, s);
  };
  const ret = video.createRTCVideo('demo-app', logDir || '', onEvent, params);
  console.log(`frames demo: createRTCVideo: ${ret}`);
  if (ret !== 0) return;
  console.log(`setPublicStreamVideoSink('demo-stream'): ${video.setPublicStreamVideoSink('demo-stream')}`);

  const started = Date.now();
  await wait(2000);
  console.log(`unsetPublicStreamVideoSink('demo-stream'): ${video.unsetPublicStreamVideoSink('demo-stream')}`);
  console.log(`destroyRTCVideo: ${video.destroyRTCVideo()}`);
  await wait(50);

  const seconds = (Date.now() - started) / 1000;
  for (const [type, s] of seen) {
    const rate = s.count > 1 ? ((s.count - 1) * 1000) / (s.last - s.first) : 0;
    console.log(`${type}: ${s.count} frames in ${seconds.toFixed(1)} s, ${rate.toFixed(1)} per second, ${s.size}`);
  }
  return seen;
}

require('./lib/section')(module, run);
