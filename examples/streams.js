'use strict';
// Demo section: a two-second recording to a WAV file, speech recognition for
// a moment, a live transcoding and a public stream with their events.
const fs = require('fs');
const os = require('os');
const path = require('path');

const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function run(sdk, { logDir } = {}) {
  const counts = {};
  const frames = {};
  let waiting = null;
  const video = new sdk.pmRTCVideo();
  const params = JSON.stringify({ asr_interval_ms: 250, asr_messages: ['hello from the demo'] });
  const ret = video.createRTCVideo('demo-app', logDir || '', (event) => {
    counts[event.Type] = (counts[event.Type] || 0) + 1;
    if (event.Type === 'onStreamMixingVideoFrame' || event.Type === 'onPublicStreamVideoFrame') {
      frames[event.Type] = `${event.Object.width}x${event.Object.height}`;
    } else if (event.Type !== 'onRecordingProgressUpdate') {
      console.log(`  ${event.Type} ${JSON.stringify(event.Object || {})}`);
    }
    if (waiting && waiting.type === event.Type) waiting.resolve(event);
  }, params);
  console.log(`streams demo: createRTCVideo: ${ret}`);
  if (ret !== 0) return;
  const next = (type) => new Promise((resolve) => { waiting = { type, resolve }; });

  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'pelmora-recording-'));
  const started = next('onRecordingStateUpdate');
  console.log(`startFileRecording: ${video.startFileRecording(0, { dir_path: dir, file_type: 0 }, 1)}`);
  const file = (await started).Object.info.file_path;
  await wait(2000);
  const stopped = next('onRecordingStateUpdate');
  console.log(`stopFileRecording: ${video.stopFileRecording(0)}`);
  await stopped;
  console.log(`  ${counts.onRecordingProgressUpdate || 0} progress reports; ` +
    `${path.basename(file)}: ${fs.statSync(file).size} bytes`);

  console.log(`startASR: ${video.startASR({
    app_id: 'demo-app', user_id: 'me', authorization_type: 0, access_token: 'demo-token',
    secret_key: 'demo-secret', cluster: 'demo',
  })}`);
  await wait(800);
  console.log(`stopASR: ${video.stopASR()}`);

  const transcoding = {
    room_id: 'demo-room', user_id: 'me', uri: 'rtmp://cdn.example/live/demo',
    audio_param: { i32_sample_rate: 48000, i32_channel_num: 2, i32_bitrate_kbps: 64, audio_codec_profile: 0 },
    video_param: {
      i32_width: 320, i32_height: 180, i32_fps: 15, i32_gop: 2, i32_bitrate_kbps: 500,
      video_codec_profile: 0, lowLatency: false,
    },
    app_data: '', background_color: '#000000',
    layout_regions: [{
      region_id: 'me', room_id: 'demo-room', x: 0, y: 0, width: 1, height: 1, alpha: 1, i32_z_order: 0,
      screen_stream: false, local_user: true, content_control: 0, render_mode: 1,
    }],
  };
  console.log(`startLiveTranscoding: ${video.startLiveTranscoding('demo-mix', transcoding)}`);
  await wait(500);
  console.log(`stopLiveTranscoding: ${video.stopLiveTranscoding('demo-mix')}`);
  await wait(50);
  console.log(`  ${counts.onStreamMixingVideoFrame || 0} mixed frames of ${frames.onStreamMixingVideoFrame}`);

  const publicStream = {
    background_image_uri: '', mode: 0, room_id: 'demo-room',
    audio_param: { sample_rate: 48000, channel_num: 2, bitrate_kbps: 64 },
    video_param: { width: 240, height: 136, fps: 15, bitrate_kpbs: 300 },
    layout_regions: [{
      user_id: 'me', room_id: 'demo-room', alternate_image_uri: '', x: 0, y: 0, width: 1, height: 1,
      alpha: 1, z_order: 0, stream_type: 0, media_type: 3, render_mode: 1,
      source_crop: { LocationX: 0, LocationY: 0, WidthProportion: 1, HeightProportion: 1 },
    }],
  };
  console.log(`startPushPublicStream: ${video.startPushPublicStream('demo-public', publicStream)}`);
  console.log(`setPublicStreamVideoSink: ${video.setPublicStreamVideoSink('demo-public')}`);
  console.log(`startPlayPublicStream: ${video.startPlayPublicStream('demo-public')}`);
  await wait(500);
  console.log(`stopPlayPublicStream: ${video.stopPlayPublicStream('demo-public')}`);
  console.log(`stopPushPublicStream: ${video.stopPushPublicStream('demo-public')}`);
  await wait(50);
  console.log(`  ${counts.onPublicStreamVideoFrame || 0} public-stream frames of ${frames.onPublicStreamVideoFrame}`);
  console.log(`unsetPublicStreamVideoSink: ${video.unsetPublicStreamVideoSink('demo-public')}`);
  console.log(`destroyRTCVideo: ${video.destroyRTCVideo()}`);
  fs.rmSync(dir, { recursive: true, force: true });
}

require('./lib/section')(module, run);
