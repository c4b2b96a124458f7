'use strict';
// What docs/API.md and index.d.ts say about every method and event. The
// generator (scripts/gen-api.js) takes names and order from the module's method
// order lists and fails when a method or an event Type of the module has no
// row here.
//
// Argument and key types: string, number, boolean, TypedArray, function,
// unknown (read without a test), a shape name, or NAME[] for an array.
// Payload conversions: s32, u32 (a value with the top bit set arrives as 2^31
// or more), s64, u64 (nearest double), f32, f64, str, bytes (a string made of
// every byte, zero bytes included), bool, Buffer, a shape name, NAME[].

// Sets of numbers that arguments take and events carry: {sdk, about, values:
// [[value, meaning]]}, sdk naming the stand-in's enumerations that hold
// exactly these values. Keys and arguments name their set as KIND:SET.
const codes = {
  MediaStreamType: {
    sdk: ['MediaStreamType'],
    about: 'What a stream carries.',
    values: [[1, 'audio'], [2, 'video'], [3, 'audio and video']],
  },
  StreamIndex: {
    sdk: ['StreamIndex'],
    about: 'Which stream of a user: the main one (camera and microphone) or the screen.',
    values: [[0, 'the main stream (camera and microphone)'], [1, 'the screen stream']],
  },
  ConnectionState: {
    sdk: ['ConnectionState'],
    about: 'The engine\'s connection to its servers.',
    values: [[1, 'disconnected'], [2, 'connecting'], [3, 'connected'], [4, 'reconnecting'], [5, 'reconnected'], [6, 'lost'], [7, 'failed']],
  },
  RoomState: {
    about: 'The room state of `onRoomStateChanged` and `onStreamStateChanged`: 0, or an [ErrorCode](#code-errorcode).',
    values: [[0, 'joined (or the stream is fine); `extra_info` is JSON text with `elapsed` and `join_type` (0 first join, 1 rejoin)']],
  },
  ErrorCode: {
    about: 'Results and error codes of the SDK: `getErrorDescription(code)` answers the text of each.',
    values: [
      [0, 'success'],
      [-1, 'generic failure'],
      [-2, 'invalid argument (an unknown device, mix id, source or task)'],
      [-3, 'wrong state: the engine or room is not ready, or the thing is already running'],
      [-4, 'not supported by this engine'],
      [-5, 'engine destroyed: every call of a room whose engine was destroyed answers it (a send as its message id)'],
      [-1000, 'invalid token (a login with an empty token)'],
      [-1001, 'joining the room failed'],
      [-1002, 'no permission to publish'],
      [-1003, 'no permission to subscribe'],
      [-1004, 'duplicate login: the user joined from elsewhere'],
      [-1005, 'the peer is not online (a message to a user who is not)'],
      [-1006, 'not logged in (a send outside rooms before `login`)'],
    ],
  },
  MessageConfig: {
    sdk: ['MessageConfig'],
    about: 'How a message is sent.',
    values: [[0, 'reliable and ordered'], [1, 'unreliable, ordered'], [2, 'unreliable, unordered']],
  },
  UserOfflineReason: {
    sdk: ['UserOfflineReason'],
    about: 'Why a remote user left.',
    values: [[0, 'quit'], [1, 'dropped'], [2, 'switched to invisible'], [3, 'removed by the administrator']],
  },
  StreamRemoveReason: {
    sdk: ['StreamRemoveReason'],
    about: 'Why a remote stream ended.',
    values: [[0, 'unpublished'], [1, 'publishing failed'], [2, 'keeping it alive failed'], [3, 'the client disconnected'], [4, 'republished'], [5, 'other']],
  },
  SubscribeState: {
    sdk: ['SubscribeState'],
    about: 'The result of a subscription.',
    values: [[0, 'subscribed (or unsubscribed)'], [1, 'failed: not in the room'], [2, 'failed: no such stream'], [3, 'failed: over the subscription limit']],
  },
  AVSyncState: {
    sdk: ['AVSyncState'],
    about: 'Audio and video synchronisation of `setMultiDeviceAVSync`.',
    values: [[0, 'synchronisation began'], [1, 'the audio stream was removed'], [2, 'the video stream was removed'], [3, 'the audio user id was set']],
  },
  RoomProfileType: {
    sdk: ['RoomProfileType'],
    about: 'The kind of room joined.',
    values: [[0, 'communication']],
  },
  ForwardStreamEvent: {
    sdk: ['ForwardStreamEvent'],
    about: 'What happened to forwarding to one room.',
    values: [[0, 'disconnected'], [1, 'connected'], [2, 'interrupted'], [3, 'the destination room was updated'], [4, 'an unexpected call']],
  },
  AttenuationType: {
    sdk: ['AttenuationType'],
    about: 'How range audio fades with distance.',
    values: [[0, 'no fading'], [1, 'linear'], [2, 'exponential, by the coefficient']],
  },
  MirrorType: {
    sdk: ['MirrorType'],
    about: 'Which image of the camera is mirrored; other values do not reach the SDK.',
    values: [[0, 'none'], [1, 'the local preview'], [3, 'the preview and the encoded stream']],
  },
  ScreenCaptureSourceType: {
    sdk: ['ScreenCaptureSourceType'],
    about: 'The kind of a screen capture source.',
    values: [[0, 'unknown'], [1, 'a screen'], [2, 'a window']],
  },
  MouseCursorCaptureState: {
    sdk: ['MouseCursorCaptureState'],
    about: 'Whether the cursor is captured with the screen.',
    values: [[0, 'captured'], [1, 'left out']],
  },
  LocalStreamState: {
    sdk: ['LocalAudioStreamState', 'LocalVideoStreamState'],
    about: 'The state of the local microphone, camera or screen capture.',
    values: [[0, 'stopped'], [1, 'capturing'], [2, 'failed']],
  },
  LocalStreamError: {
    sdk: ['LocalAudioStreamError', 'LocalVideoStreamError'],
    about: 'The error of a local capture state.',
    values: [[0, 'none'], [1, 'no device'], [2, 'the device was removed']],
  },
  RemoteStreamState: {
    sdk: ['RemoteAudioState', 'RemoteVideoState'],
    about: 'The state of a remote audio or video stream.',
    values: [[0, 'stopped'], [1, 'starting'], [2, 'decoding'], [3, 'frozen'], [4, 'failed']],
  },
  RemoteStreamStateChangeReason: {
    sdk: ['RemoteAudioStateChangeReason', 'RemoteVideoStateChangeReason'],
    about: 'Why a remote stream\'s state changed.',
    values: [[0, 'internal'], [1, 'network congestion'], [2, 'the network recovered'], [3, 'muted here'], [4, 'unmuted here'], [5, 'muted by the remote user'], [6, 'unmuted by the remote user'], [7, 'the remote user went offline']],
  },
  FirstFrameSendState: {
    sdk: ['FirstFrameSendState'],
    about: 'The first frame of a stream sent.',
    values: [[0, 'sending']],
  },
  FirstFramePlayState: {
    sdk: ['FirstFramePlayState'],
    about: 'The first frame of a stream played.',
    values: [[0, 'playing'], [1, 'played'], [2, 'ended']],
  },
  AudioMixingType: {
    sdk: ['AudioMixingType'],
    about: 'Where a mixed file is heard.',
    values: [[0, 'played locally only'], [1, 'sent only'], [2, 'played locally and sent']],
  },
  AudioMixingState: {
    sdk: ['AudioMixingState'],
    about: 'The state of one mixing.',
    values: [[0, 'preloaded'], [1, 'playing'], [2, 'paused'], [3, 'stopped'], [4, 'failed'], [5, 'finished']],
  },
  AudioMixingError: {
    sdk: ['AudioMixingError'],
    about: 'The error of a mixing state.',
    values: [[0, 'none'], [1, 'the file cannot be opened (missing or unreadable)']],
  },
  StreamMixingEvent: {
    sdk: ['StreamMixingEvent'],
    about: 'What happened to a transcoding task.',
    values: [[0, 'base'], [1, 'starting'], [2, 'started'], [3, 'start failed'], [4, 'updating'], [5, 'updated'], [6, 'update failed'], [7, 'stopping'], [8, 'stopped'], [9, 'stop failed']],
  },
  StreamMixingError: {
    sdk: ['StreamMixingErrorCode'],
    about: 'The error of a transcoding event.',
    values: [[0, 'none'], [1, 'invalid parameters'], [2, 'the task was not started']],
  },
  StreamMixingType: {
    sdk: ['StreamMixingType'],
    about: 'Where a transcoding task mixes.',
    values: [[0, 'on the server']],
  },
  SingleStreamPushEvent: {
    sdk: ['SingleStreamPushEvent'],
    about: 'What happened to a single-stream push.',
    values: [[0, 'base'], [1, 'started'], [2, 'pushing'], [3, 'failed'], [4, 'stopped']],
  },
  RecordingFileType: {
    sdk: ['RecordingFileType'],
    about: 'The file a recording writes.',
    values: [[0, 'WAV'], [1, 'MP4']],
  },
  RecordingType: {
    sdk: ['RecordingType'],
    about: 'What a recording takes.',
    values: [[0, 'video only'], [1, 'audio only'], [2, 'video and audio']],
  },
  RecordingState: {
    sdk: ['RecordingState'],
    about: 'The state of a recording.',
    values: [[0, 'failed'], [1, 'recording'], [2, 'finished']],
  },
  RecordingError: {
    sdk: ['RecordingErrorCode'],
    about: 'The error of a recording state.',
    values: [[0, 'none'], [-1, 'no permission: the folder cannot be written'], [-2, 'not supported'], [-3, 'other']],
  },
  ASRAuthorizationType: {
    sdk: ['ASRAuthorizationType'],
    about: 'How speech recognition is authorised.',
    values: [[0, 'by token'], [1, 'by signature']],
  },
  MediaDeviceType: {
    sdk: ['RTCAudioDeviceType'],
    about: 'The kind of a device in a device state event.',
    values: [[-1, 'unknown'], [0, 'audio playback, or a camera'], [1, 'audio capture']],
  },
  MediaDeviceState: {
    sdk: ['MediaDeviceState'],
    about: 'What happened to a device.',
    values: [[1, 'started'], [10, 'added'], [11, 'removed']],
  },
  MediaDeviceError: {
    sdk: ['MediaDeviceError'],
    about: 'The error of a device state.',
    values: [[0, 'none']],
  },
  EchoTestResult: {
    sdk: ['EchoTestResult'],
    about: 'The progress of the echo test.',
    values: [[0, 'succeeded'], [1, 'started']],
  },
  NetworkDetectionLinkType: {
    about: 'The link a network probe measured.',
    values: [[0, 'uplink'], [1, 'downlink']],
  },
  NetworkQualityLevel: {
    about: 'The quality of a link.',
    values: [[0, 'unknown'], [1, 'excellent']],
  },
  NetworkDetectionStopReason: {
    about: 'Why network detection stopped.',
    values: [[0, 'stopped by `stopNetworkDetection`'], [1, 'the three-minute limit']],
  },
  NetworkType: {
    sdk: ['NetworkType'],
    about: 'The kind of network the machine is on.',
    values: [[-1, 'unknown'], [0, 'disconnected']],
  },
  PeerOnlineStatus: {
    about: 'Whether a user is online, for `getPeerOnlineStatus`; without a login the status is the [ErrorCode](#code-errorcode) -1006.',
    values: [[0, 'offline'], [1, 'online']],
  },
  VideoCodecType: {
    sdk: ['VideoCodecType'],
    about: 'The codec of an encoded or recorded stream.',
    values: [[0, 'unknown']],
  },
  PerformanceAlarmMode: {
    sdk: ['PerformanceAlarmMode'],
    about: 'The mode of a performance alarm.',
    values: [[0, 'normal']],
  },
  PerformanceAlarmReason: {
    sdk: ['PerformanceAlarmReason'],
    about: 'Why a performance alarm was raised.',
    values: [[0, 'the bandwidth fell back']],
  },
  AudioFrameType: {
    sdk: ['AudioFrameType'],
    about: 'The sample format of an audio frame.',
    values: [[0, '16-bit PCM']],
  },
  VideoRotation: {
    sdk: ['VideoRotation'],
    about: 'The rotation of a video frame, in degrees.',
    values: [[0, 'none'], [90, 'a quarter turn'], [180, 'a half turn'], [270, 'three quarter turns']],
  },
};

// Numbers named like codes whose values are the SDK's own: passed through
// unchanged, with no set in this build.
const uncoded = [
  'BackgroundStickerSource.source_type', 'TranscoderLayoutRegion.render_mode', 'PublicStreamParam.mode',
  'PublicStreamLayoutRegion.stream_type', 'PublicStreamLayoutRegion.media_type',
  'PublicStreamLayoutRegion.render_mode', 'RemoteAudioStats.concealment_event',
  'ForwardStreamStateInfo.state', 'ForwardStreamStateInfo.error', 'onWarning.code', 'onError.code',
  'onSimulcastSubscribeFallback.reason', 'pmRTCVideo.setVoiceChangerType(type)',
  'pmRTCVideo.setVoiceReverbType(type)', 'pmRTCVideo.setAudioMixingVolume(type)',
  'pmRTCVideo.setAudioMixingDualMonoMode(mode)', 'pmRTCVideo.setBeautyIntensity(mode)',
  'pmRTCVideo.setEncryptInfo(type)',
];

// Events a row leads to that this build's stand-in does not produce yet, by
// row: one line each, removed once the stand-in produces them.
const notFromStandIn = {
  'pmRTCVideo.sendSEIMessage': ['onSEIMessageReceived'],
  'pmRTCVideo.startPlayPublicStream': ['onPublicStreamSEIMessageReceived'],
  'pmRTCRoom.setMultiDeviceAVSync': ['onAVSyncStateChange'],
  'pmRTCRoom.publishStream': ['onUserPublishStream'],
  'pmRTCRoom.startForwardStreamToRooms': ['onForwardStreamStateChanged', 'onForwardStreamEvent'],
  'pmRTCRoom.updateForwardStreamToRooms': ['onForwardStreamStateChanged'],
  'pmRTCRoom.stopForwardStreamToRooms': ['onForwardStreamStateChanged'],
  'pmRTCRoom.pauseForwardStreamToAllRooms': ['onForwardStreamEvent'],
  'pmRTCRoom.resumeForwardStreamToAllRooms': ['onForwardStreamEvent'],
  'pmRTCRoom.registerRangeAudioObserver': ['onRangeAudioInfo'],
};

// Code sets also used where no key or argument names them.
const codeAlso = {
  ErrorCode: ['the answers of room methods after `destroyRTCVideo`', 'getErrorDescription(code)'],
};

// TypeScript types of answers that are not shapes: [text, comment].
const aliases = {
  NoPicture: [
    '{ data?: undefined; width?: undefined; height?: undefined }',
    'The refused picture, {}: test `data` before using it.',
  ],
};

// Shapes of object arguments, answers and payload parts: [key, type, note].
const shapes = {
  // Arguments.
  UserInfo: [['uid', 'string'], ['extra_info', 'string']],
  RoomJoinConfig: [
    ['room_profile_type', 'number:RoomProfileType', 'Int32'],
    ['is_auto_subscribe_audio', 'boolean'],
    ['is_auto_subscribe_video', 'boolean'],
    ['is_auto_publish', 'boolean'],
    ['remote_video_config', 'RemoteVideoConfig'],
  ],
  RemoteVideoConfig: [
    ['framerate', 'number', 'Int32'],
    ['resolution_width', 'number', 'Int32'],
    ['resolution_height', 'number', 'Int32'],
  ],
  ForwardStreamConfig: [['forward_stream_dests', 'ForwardDestination[]']],
  ForwardDestination: [['room_id', 'string'], ['token', 'string', 'never logged']],
  ReceiveRange: [['max', 'number', 'Int32, read first'], ['min', 'number', 'Int32']],
  Position: [['x', 'number', 'Int32'], ['y', 'number', 'Int32'], ['z', 'number', 'Int32']],
  Orientation: [['forward', 'Vector3'], ['right', 'Vector3'], ['up', 'Vector3']],
  Vector3: [['x', 'number', 'float'], ['y', 'number', 'float'], ['z', 'number', 'float']],
  VideoEncoderConfig: [
    ['width', 'number', 'Int32'],
    ['height', 'number', 'Int32'],
    ['frameRate', 'number', 'Int32'],
    ['maxBitrate', 'number', 'Int32'],
    ['encoderPreference', 'number', 'Int32'],
  ],
  // The same keys, read in another order by the single-profile methods.
  SingleVideoEncoderConfig: [
    ['encoderPreference', 'number', 'Int32'],
    ['frameRate', 'number', 'Int32'],
    ['height', 'number', 'Int32'],
    ['maxBitrate', 'number', 'Int32'],
    ['width', 'number', 'Int32'],
  ],
  VideoCaptureConfig: [
    ['capturePreference', 'number', 'Int32'],
    ['frameRate', 'number', 'Int32'],
    ['height', 'number', 'Int32'],
    ['width', 'number', 'Int32'],
  ],
  EchoTestConfig: [
    ['audioPropertiesReportInterval', 'number', 'Int32'],
    ['uid', 'string'],
    ['roomId', 'string'],
    ['token', 'string', 'never logged'],
  ],
  AudioMixingConfig: [
    ['type', 'number:AudioMixingType', 'Int32'],
    ['play_count', 'number', 'Int32'],
    ['position', 'number', 'Int32'],
    ['callback_on_progress_interval', 'number', '64-bit integer'],
  ],
  ScreenSource: [
    ['type', 'number:ScreenCaptureSourceType', 'Int32'],
    ['source_id', 'number', 'Int32, widened with its sign to 64 bits'],
    ['source_name', 'string'],
  ],
  ScreenCaptureParameters: [
    ['region_rect', 'RegionRect'],
    ['capture_mouse_cursor', 'number:MouseCursorCaptureState', 'Int32'],
    ['filter_config', 'number[]', 'window ids to leave out; not an array: none, and the call throws'],
    ['highlight_config', 'ScreenHighlightConfig', 'each key optional: absent or of another type, it keeps its default'],
  ],
  RegionRect: [
    ['x', 'number', 'Int32'],
    ['y', 'number', 'Int32'],
    ['width', 'number', 'Int32'],
    ['height', 'number', 'Int32'],
  ],
  // The highlight of a capture being started: every key has a default.
  ScreenHighlightConfig: [
    ['enable_highlight', 'boolean', 'default true', 'optional'],
    ['border_color', 'number', 'low 32 bits, default 0xFF29CCA3', 'optional'],
    ['border_width', 'number', 'Int32, default 4', 'optional'],
  ],
  HighlightConfig: [
    ['enable_highlight', 'boolean'],
    ['border_color', 'number', 'low 32 bits'],
    ['border_width', 'number', 'Int32'],
  ],
  BackgroundStickerSource: [
    ['source_type', 'number', 'Int32'],
    ['source_path', 'string'],
    ['source_color', 'number', 'low 32 bits'],
  ],
  WatermarkConfig: [
    ['visibleInPreview', 'boolean'],
    ['positionInLandscapeMode', 'WatermarkPosition'],
    ['positionInPortraitMode', 'WatermarkPosition'],
  ],
  WatermarkPosition: [
    ['x', 'number', 'float'],
    ['y', 'number', 'float'],
    ['width', 'number', 'float'],
    ['height', 'number', 'float'],
  ],
  RecordingConfig: [['dir_path', 'string'], ['file_type', 'number:RecordingFileType', 'Int32']],
  ASRConfig: [
    ['app_id', 'string'],
    ['user_id', 'string'],
    ['authorization_type', 'number:ASRAuthorizationType', 'Int32'],
    ['access_token', 'string', 'never logged'],
    ['secret_key', 'string', 'never logged'],
    ['cluster', 'string'],
  ],
  LiveTranscodingParam: [
    ['room_id', 'string'],
    ['user_id', 'string'],
    ['uri', 'string'],
    ['audio_param', 'TranscoderAudioParam'],
    ['video_param', 'TranscoderVideoParam'],
    ['app_data', 'string'],
    ['background_color', 'string'],
    ['layout_regions', 'TranscoderLayoutRegion[]'],
  ],
  TranscoderAudioParam: [
    ['i32_sample_rate', 'number', 'Int32'],
    ['i32_channel_num', 'number', 'Int32'],
    ['i32_bitrate_kbps', 'number', 'Int32'],
    ['audio_codec_profile', 'number', 'Int32'],
  ],
  TranscoderVideoParam: [
    ['i32_width', 'number', 'Int32'],
    ['i32_height', 'number', 'Int32'],
    ['i32_fps', 'number', 'Int32'],
    ['i32_gop', 'number', 'Int32'],
    ['i32_bitrate_kbps', 'number', 'Int32'],
    ['video_codec_profile', 'number', 'Int32'],
    ['lowLatency', 'boolean'],
  ],
  TranscoderLayoutRegion: [
    ['region_id', 'string'],
    ['room_id', 'string'],
    ['x', 'number', 'float'],
    ['y', 'number', 'float'],
    ['width', 'number', 'float'],
    ['height', 'number', 'float'],
    ['alpha', 'number', 'float'],
    ['i32_z_order', 'number', 'Int32'],
    ['screen_stream', 'boolean'],
    ['local_user', 'boolean'],
    ['content_control', 'number', 'Int32'],
    ['render_mode', 'number', 'Int32'],
  ],
  PushSingleStreamParam: [
    ['room_id', 'string'],
    ['uri', 'string'],
    ['user_id', 'string'],
    ['is_screen_stream', 'boolean'],
  ],
  PublicStreamParam: [
    ['background_image_uri', 'string'],
    ['mode', 'number', 'Int32'],
    ['room_id', 'string'],
    ['audio_param', 'PublicStreamAudioParam'],
    ['video_param', 'PublicStreamVideoParam'],
    ['layout_regions', 'PublicStreamLayoutRegion[]'],
  ],
  PublicStreamAudioParam: [
    ['sample_rate', 'number', 'Int32'],
    ['channel_num', 'number', 'Int32'],
    ['bitrate_kbps', 'number', 'Int32'],
  ],
  PublicStreamVideoParam: [
    ['width', 'number', 'Int32'],
    ['height', 'number', 'Int32'],
    ['fps', 'number', 'Int32'],
    ['bitrate_kpbs', 'number', 'Int32; spelled kpbs, unlike the audio key'],
  ],
  PublicStreamLayoutRegion: [
    ['user_id', 'string', 'not a string: "" without an exception'],
    ['room_id', 'string', 'not a string: "" without an exception'],
    ['alternate_image_uri', 'string', 'not a string: "" without an exception'],
    ['x', 'number', 'float'],
    ['y', 'number', 'float'],
    ['width', 'number', 'float'],
    ['height', 'number', 'float'],
    ['alpha', 'number', 'float'],
    ['z_order', 'number', 'Int32'],
    ['stream_type', 'number', 'Int32'],
    ['media_type', 'number', 'Int32'],
    ['render_mode', 'number', 'Int32'],
    ['source_crop', 'SourceCrop'],
  ],
  SourceCrop: [
    ['LocationX', 'number', 'float'],
    ['LocationY', 'number', 'float'],
    ['WidthProportion', 'number', 'float'],
    ['HeightProportion', 'number', 'float'],
  ],
  // Answers.
  DeviceInfo: [['device_name', 'str'], ['device_id', 'str']],
  ScreenCaptureSourceInfo: [
    ['type', 'u32:ScreenCaptureSourceType'],
    ['source_id', 's64'],
    ['source_name', 'str'],
    ['application', 'str'],
    ['primaryMonitor', 'bool'],
    ['x', 's32'],
    ['y', 's32'],
    ['width', 's32'],
    ['height', 's32'],
    ['pid', 's32'],
    ['region_rect', 'Rect', 'the same four values again'],
  ],
  Rect: [['x', 's32'], ['y', 's32'], ['width', 's32'], ['height', 's32']],
  Picture: [
    ['data', 'str', 'one line of base64 PNG text; "null" for a pixel format other than RGBA or BGRA; "" for a picture that cannot be encoded (no pixels, a width or height of 0 or less, or rows shorter than width × 4 bytes)'],
    ['width', 's32'],
    ['height', 's32'],
  ],
  // Payload parts.
  FrameInfo: [['width', 's32'], ['height', 's32'], ['rotation', 'u32:VideoRotation']],
  VideoFrameInfo: [['width', 's32'], ['height', 's32'], ['rotation', 's32:VideoRotation']],
  UserRoomStreamKey: [['user_id', 'str'], ['room_id', 'str'], ['stream_index', 'u32:StreamIndex']],
  RoomIndexUserStreamKey: [['room_id', 'str'], ['stream_index', 's32:StreamIndex'], ['user_id', 'str']],
  RoomUserIndexStreamKey: [['room_id', 'str'], ['user_id', 'str'], ['stream_index', 's32:StreamIndex']],
  RtcUser: [['user_id', 'str'], ['meta_data', 'str']],
  SourceWantedData: [['width', 's32'], ['height', 's32'], ['frame_rate', 's32']],
  AudioFrame: [
    ['render_time_ms', 's64'],
    ['sample_rate', 's32'],
    ['channels', 's32'],
    ['frame_type', 'u32:AudioFrameType'],
    ['buffer', 'Buffer', 'the sample bytes'],
    ['mute', 'bool'],
  ],
  AudioPropertiesInfo: [
    ['linear_volume', 's32'],
    ['nonlinear_volume', 's32'],
    ['vad', 's32'],
    ['spectrum', 'f32[]', '257 values'],
  ],
  LocalAudioProperties: [['stream_index', 's32:StreamIndex'], ['audio_properties_info', 'AudioPropertiesInfo']],
  RemoteAudioProperties: [
    ['stream_key', 'RoomUserIndexStreamKey'],
    ['audio_properties_info', 'AudioPropertiesInfo'],
  ],
  RecordingInfo: [
    ['file_path', 'str'],
    ['video_codec_type', 'u32:VideoCodecType'],
    ['width', 's32'],
    ['height', 's32'],
  ],
  RecordingProgress: [['duration', 'u64'], ['file_size', 'u64']],
  UserInfoPayload: [['uid', 'str'], ['extra_info', 'str']],
  SubscribeConfig: [
    ['is_screen', 'bool'],
    ['sub_video', 'bool'],
    ['sub_audio', 'bool'],
    ['video_index\u00a0', 's32', '13 bytes: read it as `info[\'video_index\\u00a0\']`; `info.video_index` is undefined'],
    ['priority', 's32'],
    ['svc_layer', 's32'],
    ['framerate', 's32'],
    ['sub_width', 's32'],
    ['sub_height', 's32'],
    ['sub_video_index', 's32'],
  ],
  LocalAudioStats: [
    ['audio_loss_rate', 'f32'],
    ['send_kbitrate', 's32'],
    ['record_sample_rate', 's32'],
    ['stats_interval', 's32'],
    ['rtt', 's32'],
    ['num_channels', 's32'],
    ['sent_sample_rate', 's32'],
    ['jitter', 's32'],
  ],
  LocalVideoStats: [
    ['sent_kbitrate', 's32'],
    ['input_frame_rate', 's32'],
    ['sent_frame_rate', 's32'],
    ['encoder_output_frame_rate', 's32'],
    ['renderer_output_frame_rate', 's32'],
    ['stats_interval', 's32'],
    ['video_loss_rate', 'f32'],
    ['rtt', 's32'],
    ['encoded_bitrate', 's32'],
    ['encoded_frame_width', 's32'],
    ['encoded_frame_height', 's32'],
    ['encoded_frame_count', 's32'],
    ['codec_type', 's32:VideoCodecType'],
    ['is_screen', 'bool'],
    ['jitter', 's32'],
  ],
  RemoteAudioStats: [
    ['audio_loss_rate', 'f32'],
    ['received_kbitrate', 's32'],
    ['stall_count', 's32'],
    ['stall_duration', 's32'],
    ['e2e_delay', 's64'],
    ['playout_sample_rate', 's32'],
    ['stats_interval', 's32'],
    ['rtt', 's32'],
    ['total_rtt', 's32'],
    ['quality', 's32'],
    ['jitter_buffer_delay', 's32'],
    ['num_channels', 's32'],
    ['received_sample_rate', 's32'],
    ['frozen_rate', 's32'],
    ['concealed_samples', 's32'],
    ['concealment_event', 's32'],
    ['dec_sample_rate', 's32'],
    ['dec_duration', 's32'],
    ['jitter', 's32'],
  ],
  RemoteVideoStats: [
    ['width', 's32'],
    ['height', 's32'],
    ['video_loss_rate', 'f32'],
    ['received_kbitrate', 's32'],
    ['decoder_output_frame_rate', 's32'],
    ['renderer_output_frame_rate', 's32'],
    ['stall_count', 's32'],
    ['stall_duration', 's32'],
    ['e2e_delay', 's64'],
    ['is_screen', 'bool'],
    ['stats_interval', 's32'],
    ['rtt', 's32'],
    ['frozen_rate', 's32'],
    ['video_index', 's32'],
    ['jitter', 's32'],
  ],
  NetworkQuality: [
    ['uid', 'str'],
    ['fraction_lost', 'f64'],
    ['rtt', 's32'],
    ['rx_quality', 's32:NetworkQualityLevel'],
    ['total_bandwidth', 's32'],
    ['tx_quality', 's32:NetworkQualityLevel'],
  ],
  ForwardStreamStateInfo: [['state', 's32'], ['error', 's32'], ['room_id', 'str']],
  ForwardStreamEventInfo: [['room_id', 'str'], ['event', 's32:ForwardStreamEvent']],
  RangeAudioInfo: [['factor', 's32'], ['user_id', 'str']],
};

// Payload keys shared by several events.
const roomStatsKeys = [
  ['txLostrate', 'f32'],
  ['rxLostrate', 'f32'],
  ['rtt', 's32'],
  ['duration', 'u32'],
  ['tx_bytes', 'u32'],
  ['rx_bytes', 'u32'],
  ['tx_kbitrate', 'u32', '16-bit'],
  ['rx_kbitrate', 'u32', '16-bit'],
  ['rx_audio_kbitrate', 'u32', '16-bit'],
  ['tx_audio_kbitrate', 'u32', '16-bit'],
  ['rx_video_kbitrate', 'u32', '16-bit'],
  ['tx_video_kbitrate', 'u32', '16-bit'],
  ['rx_screen_kbitrate', 'u32', '16-bit'],
  ['tx_screen_kbitrate', 'u32', '16-bit'],
  ['user_count', 'u32'],
  ['cpu_app_usage', 'f64'],
  ['cpu_total_usage', 'f64'],
  ['tx_jitter', 's32'],
  ['rx_jitter', 's32'],
  ['tx_cellular_kbitrate', 'u32', '16-bit'],
  ['rx_cellular_kbitrate', 'u32', '16-bit'],
];
const videoFrameKeys = [
  ['channel_id', 'str', 'remote frames: the first id the SDK gives; public streams: the stream id'],
  ['user_id', 'str', 'remote frames: the user; public streams: the stream id'],
  ['public_stream_id', 'str', 'public-stream frames only, else ""'],
  ['plane_y', 'Buffer', 'a copy of the Y rows'],
  ['plane_u', 'Buffer', 'a copy of the U rows'],
  ['plane_v', 'Buffer', 'a copy of the V rows'],
  ['width', 's32', 'cut to a multiple of 8 when it is not one; the planes are then packed'],
  ['height', 's32'],
  ['plane_size_y', 's32', 'bytes per Y row in plane_y'],
  ['plane_size_u', 's32', 'bytes per U row in plane_u'],
  ['plane_size_v', 's32', 'bytes per V row in plane_v'],
  ['format', 's32', 'always 1, I420'],
  ['rotation', 's32'],
];
const audioFrameKeys = [['audio_frame', 'AudioFrame']];
const sendStateKeys = [['user', 'RtcUser'], ['state', 'u32:FirstFrameSendState'], ['room_id', 'str']];
const playStateKeys = [['user', 'RtcUser'], ['state', 'u32:FirstFramePlayState'], ['room_id', 'str']];
const captureKeys = [['user_id', 'str'], ['room_id', 'str']];
const deviceStateKeys = [
  ['device_id', 'str'],
  ['device_type', 's32:MediaDeviceType'],
  ['device_state', 'u32:MediaDeviceState'],
  ['device_error', 'u32:MediaDeviceError'],
];
const recordingInfo = ['info', 'RecordingInfo'];

// Events by what causes them: {title, about, events: [[Type, keys or null (no Object), note]]}.
const videoEvents = [
  {
    title: 'Connection, warnings, errors, video sizes, system and log',
    about: 'The engine reports these on its own: from `createRTCVideo` on, while streams run, and periodically.',
    events: [
      ['onConnectionStateChanged', [['state', 'u32:ConnectionState']]],
      ['onWarning', [['code', 's32']]],
      ['onError', [['code', 's32']], 'the engine\'s error; speech recognition errors are `onASRError`'],
      ['onFirstLocalVideoFrameCaptured', [['index', 'u32:StreamIndex'], ['info', 'FrameInfo']]],
      ['onLocalVideoSizeChanged', [['index', 'u32:StreamIndex'], ['info', 'FrameInfo']]],
      ['onRemoteVideoSizeChanged', [['key', 'UserRoomStreamKey'], ['info', 'FrameInfo']]],
      ['onFirstRemoteVideoFrameRendered', [['key', 'UserRoomStreamKey'], ['info', 'FrameInfo']]],
      ['onFirstRemoteVideoFrameDecoded', [['key', 'UserRoomStreamKey'], ['info', 'FrameInfo']]],
      [
        'onSysStats',
        [
          ['cpu_cores', 'u32'],
          ['cpu_app_usage', 'f64'],
          ['cpu_total_usage', 'f64'],
          ['memory_usage', 'f64'],
          ['full_memory', 'u64'],
          ['total_memory_usage', 'u64'],
          ['free_memory', 'u64'],
          ['memory_ratio', 'f64'],
          ['total_memory_ratio', 'f64'],
        ],
      ],
      ['onLogReport', [['log_type', 'str'], ['log_content', 'str']]],
    ],
  },
  {
    title: 'Local and remote media states',
    about: 'Capture started or stopped (`startAudioCapture`, `startVideoCapture`, remote users), remote streams changing state, simulcast fallbacks.',
    events: [
      ['onLocalAudioStateChanged', [['state', 'u32:LocalStreamState'], ['error', 'u32:LocalStreamError']]],
      ['onLocalVideoStateChanged', [['streamIndex', 's32:StreamIndex'], ['state', 'u32:LocalStreamState'], ['error', 'u32:LocalStreamError']]],
      ['onRemoteAudioStateChanged', [['key', 'RoomIndexUserStreamKey'], ['state', 'u32:RemoteStreamState'], ['reason', 'u32:RemoteStreamStateChangeReason']]],
      ['onRemoteVideoStateChanged', [['key', 'RoomIndexUserStreamKey'], ['state', 'u32:RemoteStreamState'], ['reason', 'u32:RemoteStreamStateChangeReason']]],
      ['onUserStartAudioCapture', captureKeys],
      ['onUserStopAudioCapture', captureKeys],
      ['onUserStartVideoCapture', captureKeys],
      ['onUserStopVideoCapture', captureKeys],
      ['onFirstLocalAudioFrame', [['index', 's32:StreamIndex']]],
      [
        'onFirstRemoteAudioFrame',
        [['room_id', 'str'], ['stream_index', 's32:StreamIndex'], ['user_id', 'str']],
        'the stream key stands flat in the payload',
      ],
      [
        'onSimulcastSubscribeFallback',
        [
          ['uid', 'str'],
          ['is_screen', 'bool'],
          ['before_video_index', 's32'],
          ['after_video_index', 's32'],
          ['before_enable', 'bool'],
          ['after_enable', 'bool'],
          ['reason', 's32'],
        ],
      ],
    ],
  },
  {
    title: 'First frames sent and played',
    about: 'The first audio, video or screen frame of a stream sent or played.',
    events: [
      ['onAudioFrameSendStateChanged', sendStateKeys],
      ['onVideoFrameSendStateChanged', sendStateKeys],
      ['onScreenVideoFrameSendStateChanged', sendStateKeys],
      ['onAudioFramePlayStateChanged', playStateKeys],
      ['onVideoFramePlayStateChanged', playStateKeys],
      ['onScreenVideoFramePlayStateChanged', playStateKeys],
    ],
  },
  {
    title: 'SEI, audio mixing state, network type, performance alarms, stream mixing',
    about: 'SEI data of remote streams (`sendSEIMessage` is the sending side), mixings started with `startAudioMixing`, transcoding tasks of `startLiveTranscoding`.',
    events: [
      ['onSEIMessageReceived', [['stream_key', 'RoomIndexUserStreamKey'], ['message', 'bytes']]],
      ['onAudioMixingStateChanged', [['mix_id', 's32'], ['state', 'u32:AudioMixingState'], ['error', 'u32:AudioMixingError']]],
      ['onNetworkTypeChanged', [['type', 's32:NetworkType']]],
      [
        'onPerformanceAlarms',
        [['mode', 's32:PerformanceAlarmMode'], ['room_id', 'str'], ['reason', 's32:PerformanceAlarmReason'], ['data', 'SourceWantedData']],
      ],
      ['onStreamMixingEvent', [['event', 'u32:StreamMixingEvent'], ['task_id', 'str'], ['error', 'u32:StreamMixingError'], ['mix_type', 'u32:StreamMixingType']]],
    ],
  },
  {
    title: 'Raw video frames',
    about: 'Every local camera and screen frame and every remote frame the SDK hands over, the mixed frames of a transcoding task (`startLiveTranscoding`) and the frames of a played public stream whose sink is set (`setPublicStreamVideoSink`). The three planes are I420, copied into buffers that own their bytes; with a width that is a multiple of 8 they keep the SDK\'s row padding (`plane_size_*` are the strides).',
    events: [
      ['onLocalScreenFrame', videoFrameKeys],
      ['onLocalVideoFrame', videoFrameKeys],
      ['onRemoteScreenFrame', videoFrameKeys],
      ['onRemoteVideoFrame', videoFrameKeys],
      ['onStreamMixingVideoFrame', videoFrameKeys, 'all three ids ""'],
      ['onPublicStreamVideoFrame', videoFrameKeys, 'all three ids are the public stream id'],
    ],
  },
  {
    title: 'Raw audio frames',
    about: 'Every audio frame the SDK hands over: the microphone (`startAudioCapture`), what is played, their mix, each remote user, the screen audio. Three Types begin with a capital O.',
    events: [
      ['OnRecordAudioFrame', audioFrameKeys, 'capital O'],
      ['OnPlaybackAudioFrame', audioFrameKeys, 'capital O'],
      ['OnMixedAudioFrame', audioFrameKeys, 'capital O'],
      ['onRemoteUserAudioFrame', audioFrameKeys, 'the user is not given'],
      ['onRecordScreenAudioFrame', audioFrameKeys],
    ],
  },
  {
    title: 'Login and messages outside rooms',
    about: 'Results of `login`, `logout`, `setServerParams`, `getPeerOnlineStatus` and of the four outside-room sends, and messages received outside rooms.',
    events: [
      ['onLoginResult', [['uid', 'str'], ['error_code', 's32:ErrorCode'], ['elapsed', 's32']]],
      ['onLogout', null],
      ['onServerParamsSetResult', [['error', 's32:ErrorCode']]],
      ['onGetPeerOnlineStatus', [['peer_user_id', 'str'], ['status', 's32:PeerOnlineStatus']]],
      ['onUserMessageReceivedOutsideRoom', [['uid', 'str'], ['message', 'str']]],
      [
        'onUserBinaryMessageReceivedOutsideRoom',
        [['uid', 'str'], ['message', 'bytes']],
      ],
      ['onUserMessageSendResultOutsideRoom', [['msgid', 's64'], ['error', 's32:ErrorCode']]],
      ['onServerMessageSendResult', [['msgid', 's64'], ['error', 's32:ErrorCode'], ['message', 'str', 'the server\'s acknowledgement']]],
    ],
  },
  {
    title: 'Speech recognition, network detection, devices and device tests',
    about: 'Speech recognition started by `startASR`, probes of `startNetworkDetection`, the echo test, the playback device test, and devices changing at any time.',
    events: [
      ['onASRSuccess', null],
      ['onMessage', [['message', 'str', 'the recognised text']]],
      ['onASRError', [['error_code', 's32:ErrorCode'], ['error_message', 'str']]],
      [
        'onNetworkDetectionResult',
        [['type', 'u32:NetworkDetectionLinkType'], ['quality', 'u32:NetworkQualityLevel'], ['rtt', 's32'], ['lost_rate', 'f64'], ['bit_rate', 's32'], ['jitter', 's32']],
      ],
      ['onNetworkDetectionStopped', [['reason', 'u32:NetworkDetectionStopReason']]],
      ['onEchoTestResult', [['result', 's32:EchoTestResult']]],
      ['onVideoDeviceStateChanged', deviceStateKeys],
      ['onAudioDeviceStateChanged', deviceStateKeys],
      ['onAudioPlaybackDeviceTestVolume', [['volume', 's32']]],
    ],
  },
  {
    title: 'Audio properties reports',
    about: 'Every interval set by `enableAudioPropertiesReport`.',
    events: [
      [
        'onLocalAudioPropertiesReport',
        [['audio_properties_infos', 'LocalAudioProperties[]'], ['audio_properties_info_number', 's32', 'the SDK\'s count']],
      ],
      [
        'onRemoteAudioPropertiesReport',
        [
          ['audio_properties_infos', 'RemoteAudioProperties[]'],
          ['audio_properties_info_number', 's32', 'the SDK\'s count'],
          ['total_remote_volume', 's32'],
        ],
      ],
    ],
  },
  {
    title: 'Active speaker, mixing progress, public streams and stream push',
    about: 'Mixing progress at the interval of `startAudioMixing` or `setAudioMixingProgressInterval`; public streams pushed (`startPushPublicStream`) and played (`startPlayPublicStream`); single-stream pushes (`startPushSingleStreamToCDN`).',
    events: [
      ['onActiveSpeaker', [['uid', 'str'], ['room_id', 'str']]],
      ['onAudioMixingPlayingProgress', [['progress', 's64'], ['mix_id', 's32']]],
      ['onPlayPublicStreamResult', [['public_stream_id', 'str'], ['error_code', 's32:ErrorCode']]],
      ['onPublicStreamSEIMessageReceived', [['public_stream_id', 'str'], ['message', 'bytes']]],
      ['onFirstPublicStreamVideoFrameDecoded', [['public_stream_id', 'str'], ['video_frame_info', 'VideoFrameInfo']]],
      ['onPushPublicStreamResult', [['room_id', 'str'], ['public_stream_id', 'str'], ['error_code', 's32:ErrorCode']]],
      ['onFirstPublicStreamAudioFrame', [['public_stream_id', 'str']]],
      ['onStreamPushEvent', [['event', 'u32:SingleStreamPushEvent'], ['task_id', 'str'], ['error', 's32:ErrorCode']]],
    ],
  },
  {
    title: 'Recording',
    about: 'A recording started by `startFileRecording`.',
    events: [
      ['onRecordingStateUpdate', [['type', 's32:StreamIndex', 'the stream index'], ['state', 's32:RecordingState'], ['error_code', 's32:RecordingError'], recordingInfo]],
      ['onRecordingProgressUpdate', [['type', 'u32:StreamIndex', 'the stream index'], ['process', 'RecordingProgress'], recordingInfo]],
    ],
  },
];

const roomEvents = [
  {
    title: 'Room state, users and streams',
    about: 'After `joinRoom` and `leaveRoom`, remote users joining, leaving and publishing, `subscribeStream` and the other subscriptions, bans, the token\'s coming expiry.',
    events: [
      ['onRoomStateChanged', [['room_id', 'str'], ['uid', 'str'], ['state', 's32:RoomState'], ['extra_info', 'str']]],
      ['onStreamStateChanged', [['room_id', 'str'], ['uid', 'str'], ['state', 's32:RoomState'], ['extra_info', 'str']]],
      ['onUserJoined', [['user_info', 'UserInfoPayload'], ['elapsed', 's32']]],
      ['onUserLeave', [['uid', 'str'], ['reason', 's32:UserOfflineReason']]],
      ['onTokenWillExpire', []],
      ['onAVSyncStateChange', [['state', 's32:AVSyncState']]],
      ['onUserPublishStream', [['uid', 'str'], ['type', 's32:MediaStreamType']]],
      ['onUserUnpublishStream', [['uid', 'str'], ['type', 's32:MediaStreamType'], ['reason', 's32:StreamRemoveReason']]],
      ['onUserPublishScreen', [['uid', 'str'], ['type', 's32:MediaStreamType']]],
      ['onUserUnpublishScreen', [['uid', 'str'], ['type', 's32:MediaStreamType'], ['reason', 's32:StreamRemoveReason']]],
      ['onStreamSubscribed', [['state_code', 's32:SubscribeState'], ['user_id', 'str'], ['info', 'SubscribeConfig']]],
      ['onVideoStreamBanned', [['uid', 'str'], ['banned', 'bool']]],
      ['onAudioStreamBanned', [['uid', 'str'], ['banned', 'bool']]],
    ],
  },
  {
    title: 'Room messages',
    about: 'Messages from other users of the room, and the results of this room\'s four sends.',
    events: [
      ['onRoomMessageReceived', [['message', 'str'], ['uid', 'str']]],
      ['onRoomBinaryMessageReceived', [['message', 'bytes'], ['uid', 'str']]],
      ['onUserMessageReceived', [['uid', 'str'], ['message', 'str']]],
      ['onUserBinaryMessageReceived', [['message', 'bytes'], ['uid', 'str']]],
      ['onUserMessageSendResult', [['msgid', 's64'], ['error', 's32:ErrorCode']]],
      ['onRoomMessageSendResult', [['msgid', 's64'], ['error', 's32:ErrorCode']]],
    ],
  },
  {
    title: 'Room statistics and network quality',
    about: 'Periodically while joined, and once on leaving (`onLeaveRoom`).',
    events: [
      ['onLeaveRoom', roomStatsKeys],
      ['onRoomStats', roomStatsKeys],
      [
        'onLocalStreamStats',
        [
          ['audio_stats', 'LocalAudioStats'],
          ['video_stats', 'LocalVideoStats'],
          ['local_tx_quality', 's32'],
          ['local_rx_quality', 's32'],
          ['is_screen', 'bool'],
        ],
      ],
      [
        'onRemoteStreamStats',
        [
          ['uid', 'str'],
          ['audio_stats', 'RemoteAudioStats'],
          ['video_stats', 'RemoteVideoStats'],
          ['remote_tx_quality', 's32'],
          ['remote_rx_quality', 's32'],
          ['is_screen', 'bool'],
        ],
      ],
      ['onNetworkQuality', [['localQuality', 'NetworkQuality'], ['remoteQualities', 'NetworkQuality[]']]],
    ],
  },
  {
    title: 'Forwarding to other rooms',
    about: 'After `startForwardStreamToRooms` and the other forwarding methods.',
    events: [
      ['onForwardStreamStateChanged', [['infos', 'ForwardStreamStateInfo[]'], ['info_count', 's32', 'the SDK\'s count']]],
      ['onForwardStreamEvent', [['infos', 'ForwardStreamEventInfo[]'], ['info_count', 's32', 'the SDK\'s count']]],
    ],
  },
  {
    title: 'Range audio',
    about: 'Once `registerRangeAudioObserver` has been called.',
    events: [['onRangeAudioInfo', [['range_audio_info', 'RangeAudioInfo[]'], ['len', 's32', 'the SDK\'s count']]]],
  },
];

// Methods. A row: {args: [[name, type, note]], returns (TypeScript), answer,
// refusal, events, note}. answer and refusal are read by people; returns by
// the compiler.
const R = (answer, extra = {}) => ({ returns: 'number', answer, refusal: '-1', ...extra });
const sdk = 'the SDK\'s int result';
const num = (name, note = 'Int32') => [name, 'number', note];
const str = (name, note) => [name, 'string', note];
const bool = (name, note) => [name, 'boolean', note];

const videoGroups = [
  {
    title: 'Lifecycle',
    about: 'One SDK engine at a time: `createRTCVideo` while one exists gives the same engine with the new callback; after `destroyRTCVideo` an engine can be created again. `createRTCVideo` creates the SDK engine, opens the log file and starts the event callback; `destroyRTCVideo` ends both. Between them every control below works; outside that span each refuses with its refusal answer.',
    methods: {
      test1: { args: [], returns: 'undefined', answer: 'undefined; logs "test1"', refusal: 'none' },
      createRTCVideo: R('0 when the SDK engine was created', {
        args: [
          str('appId'),
          str('logDir', 'the log folder; "" for ~/.tavrortc/pmrtc/electron, which must exist'),
          ['callback', '(event: VideoEvent) => void', 'receives every engine event'],
          str('params', 'handed to the SDK unchanged; the stand-in reads it as JSON, see the README'),
        ],
        refusal: '-1 when `appId` or `logDir` is not a string, or the SDK gave no engine',
        events: ['onConnectionStateChanged'],
        note: 'The log file is <logDir>/<YYYY-MM-DD-HH-MM-SS>-node.log; a folder that does not exist gives no log and still 0. A callback that is not a function makes the call throw after the engine was created, and engine events are then dropped. Called again, it replaces the callback (events already queued reach the old one).',
      }),
      destroyRTCVideo: R('0', {
        args: [],
        refusal: '-1 when no SDK engine exists',
        note: 'Deletes the public-stream sinks and closes the log file. Events reported before or during the call are still delivered afterwards. Rooms are left alone: destroy each with its own `destroy()`.',
      }),
    },
  },
  {
    title: 'Audio capture, playback and voice',
    methods: {
      setPlaybackVolume: R('0', { args: [num('volume')] }),
      muteAudioPlayback: R('0', { args: [num('mute', 'Int32; not 0 mutes')] }),
      startAudioCapture: R('0', { args: [], events: ['onLocalAudioStateChanged', 'OnRecordAudioFrame', 'onFirstLocalAudioFrame'] }),
      stopAudioCapture: R('0', { args: [], events: ['onLocalAudioStateChanged'] }),
      setAudioProfile: R('0', { args: [num('profile')] }),
      setVoiceChangerType: R(sdk, { args: [num('type')] }),
      setVoiceReverbType: R('0', { args: [num('type')] }),
      setRemoteAudioPlaybackVolume: R('0', { args: [str('roomId'), str('userId'), num('volume')] }),
      setCaptureVolume: R('0', { args: [['index', 'number:StreamIndex', 'Int32'], num('volume')] }),
      enableAudioPropertiesReport: R('0', {
        args: [num('interval', 'Int32, ms'), bool('enableSpectrum'), bool('enableVad')],
        refusal: '-1, also when the SDK has no audio device manager',
        events: ['onLocalAudioPropertiesReport', 'onRemoteAudioPropertiesReport'],
      }),
      setLocalVoicePitch: R('0', { args: [num('pitch')] }),
      enableVocalInstrumentBalance: R('0', {
        args: [bool('enable')],
        refusal: '-1, also when the SDK has no audio device manager',
      }),
    },
  },
  {
    title: 'Video capture and encoder settings',
    methods: {
      startVideoCapture: R('0', {
        args: [],
        events: ['onLocalVideoStateChanged', 'onFirstLocalVideoFrameCaptured', 'onLocalVideoFrame'],
      }),
      stopVideoCapture: R('0', { args: [], events: ['onLocalVideoStateChanged'] }),
      setVideoEncoderConfig: R(sdk, {
        args: [['configs', 'VideoEncoderConfig[]', 'one profile per element']],
        refusal: '-1, also for an empty array (a warning "ProfileCount is zero")',
      }),
      switchCamera: R('0', { args: [num('camera', 'Int32; 0 passes 1 to the SDK, anything else 0')] }),
      setLocalVideoMirrorType: R('0', { args: [['type', 'number:MirrorType', 'Int32; only 0, 1 and 3 reach the SDK']] }),
      sendSEIMessage: R(sdk, {
        args: [['streamIndex', 'number:StreamIndex', 'Int32'], ['message', 'TypedArray', 'all its bytes'], num('repeatCount')],
        events: ['onSEIMessageReceived (at the receivers)'],
      }),
      setScreenVideoEncoderConfig: R(sdk, {
        args: [['config', 'SingleVideoEncoderConfig']],
      }),
      setMaxVideoEncoderConfig: R(sdk, {
        args: [['config', 'SingleVideoEncoderConfig']],
      }),
      setVideoCaptureConfig: R(sdk, { args: [['config', 'VideoCaptureConfig']] }),
      enableSimulcastMode: R('0', { args: [bool('enable')] }),
    },
  },
  {
    title: 'Screen capture sources, thumbnails, screen capture and screen audio',
    methods: {
      setScreenAudioStreamIndex: R('0', { args: [['streamIndex', 'number:StreamIndex', 'Int32']] }),
      startScreenAudioCapture: R('0', { args: [], events: ['onRecordScreenAudioFrame'] }),
      startMacScreenAudioCapture: R('0', { args: [str('deviceId')], events: ['onRecordScreenAudioFrame'] }),
      stopScreenAudioCapture: R('0', { args: [] }),
      startScreenVideoCapture: R(sdk, {
        args: [
          ['source', 'ScreenSource', 'a source object of getScreenCaptureSourceList serves'],
          ['parameters', 'ScreenCaptureParameters'],
        ],
        events: ['onLocalVideoStateChanged', 'onLocalScreenFrame'],
      }),
      updateScreenCaptureRegion: R('0', { args: [['region', 'RegionRect']] }),
      updateScreenCaptureHighlightConfig: R('0', {
        args: [['highlight', 'HighlightConfig', 'no defaults here: an unreadable key counts as false or 0']],
      }),
      updateScreenCaptureMouseCursor: R('0', { args: [['mode', 'number:MouseCursorCaptureState', 'Int32']] }),
      updateScreenCaptureFilterConfig: R('0', { args: [['windowIds', 'number[]', 'Int32 each, widened to 64 bits']] }),
      stopScreenVideoCapture: R('0', { args: [], events: ['onLocalVideoStateChanged'] }),
      getScreenCaptureSourceList: {
        args: [],
        returns: 'ScreenCaptureSourceInfo[]',
        answer: 'an array of source objects, in the SDK\'s order',
        refusal: '[]',
      },
      getThumbnail: {
        args: [['type', 'number:ScreenCaptureSourceType', 'Int32'], num('sourceId', 'Int32, widened with its sign to 64 bits'), num('maxWidth'), num('maxHeight')],
        returns: 'Picture | NoPicture',
        answer: 'a picture object (`data` "" with "ret: 0" in the log for a picture that cannot be encoded)',
        refusal: '{} (also when the SDK gives no picture): test `data` before using it',
      },
      getWindowAppIcon: {
        args: [num('sourceId', 'Int32, widened with its sign to 64 bits'), num('maxWidth'), num('maxHeight')],
        returns: 'Picture | NoPicture',
        answer: 'a picture object (`data` "" with "ret: 0" in the log for a picture that cannot be encoded)',
        refusal: '{} (also when the SDK gives no picture): test `data` before using it',
      },
    },
  },
  {
    title: 'Audio mixing',
    about: 'Every method takes the mix id first and refuses with -1 when the SDK has no audio mixing manager.',
    methods: {
      startAudioMixing: R('0', {
        args: [num('mixId'), str('filePath'), ['config', 'AudioMixingConfig']],
        events: ['onAudioMixingStateChanged', 'onAudioMixingPlayingProgress'],
      }),
      stopAudioMixing: R('0', { args: [num('mixId')], events: ['onAudioMixingStateChanged'] }),
      pauseAudioMixing: R('0', { args: [num('mixId')], events: ['onAudioMixingStateChanged'] }),
      resumeAudioMixing: R('0', { args: [num('mixId')], events: ['onAudioMixingStateChanged'] }),
      setAudioMixingVolume: R('0', { args: [num('mixId'), num('volume'), num('type')] }),
      getAudioMixingDuration: R('the SDK\'s int result (the duration)', { args: [num('mixId')] }),
      getAudioMixingCurrentPosition: R('the SDK\'s int result (the position)', { args: [num('mixId')] }),
      setAudioMixingPosition: R('0', { args: [num('mixId'), num('position')] }),
      preloadAudioMixing: R('0', { args: [num('mixId'), str('filePath')] }),
      unloadAudioMixing: R('0', { args: [num('mixId')] }),
      setAudioMixingDualMonoMode: R('0', { args: [num('mixId'), num('mode', 'Int32; 2, 3, 4 pass 1, 2, 3, anything else 0')] }),
      setAudioMixingPitch: R('0', { args: [num('mixId'), num('pitch')] }),
      setAudioMixingPlaybackSpeed: R('0', { args: [num('mixId'), num('speed')] }),
      setAudioMixingLoudness: R('0', { args: [num('mixId'), num('loudness', 'float')] }),
      setAudioMixingProgressInterval: R('0', {
        args: [num('mixId'), num('interval', 'Int32, ms')],
        events: ['onAudioMixingPlayingProgress'],
      }),
      getAudioTrackCount: R('the SDK\'s int result (the count)', { args: [num('mixId')] }),
      selectAudioTrack: R('0', { args: [num('mixId'), num('trackIndex')] }),
    },
  },
  {
    title: 'Audio and video devices and device tests',
    about: 'Device methods refuse when the SDK has no audio (or video) device manager. Device lists are arrays of {`device_name`, `device_id`}.',
    methods: {
      enumerateVideoCaptureDevices: { args: [], returns: 'DeviceInfo[]', answer: 'the cameras', refusal: '[]' },
      setVideoCaptureDevice: R(sdk, { args: [str('deviceId')] }),
      getVideoCaptureDevice: { args: [], returns: 'string', answer: 'the current camera\'s id', refusal: '""' },
      enumerateAudioPlaybackDevices: { args: [], returns: 'DeviceInfo[]', answer: 'the playback devices', refusal: '[]' },
      enumerateAudioCaptureDevices: { args: [], returns: 'DeviceInfo[]', answer: 'the capture devices', refusal: '[]' },
      setAudioPlaybackDevice: R(sdk, { args: [str('deviceId')] }),
      setAudioCaptureDevice: R(sdk, { args: [str('deviceId')] }),
      getAudioPlaybackDevice: { args: [], returns: 'string', answer: 'the current playback device\'s id', refusal: '""' },
      getAudioCaptureDevice: { args: [], returns: 'string', answer: 'the current capture device\'s id', refusal: '""' },
      setAudioPlaybackDeviceVolume: R(sdk, { args: [num('volume', 'Uint32: -1 passes 4294967295')] }),
      getAudioPlaybackDeviceVolume: { args: [], returns: 'number', answer: 'the volume', refusal: '0' },
      setAudioCaptureDeviceVolume: R(sdk, { args: [num('volume', 'Uint32')] }),
      getAudioCaptureDeviceVolume: { args: [], returns: 'number', answer: 'the volume', refusal: '0' },
      startEchoTest: R(sdk, {
        args: [['config', 'EchoTestConfig'], num('delay', 'Int32, ms')],
        events: ['onEchoTestResult'],
      }),
      stopEchoTest: R('0', { args: [] }),
      initAudioPlaybackDeviceForTest: R(sdk, { args: [str('deviceId')] }),
      initAudioCaptureDeviceForTest: R(sdk, { args: [str('deviceId')] }),
      setAudioPlaybackDeviceMute: R(sdk, { args: [bool('mute')] }),
      getAudioPlaybackDeviceMute: { args: [], returns: 'boolean', answer: 'the mute state', refusal: 'false' },
      setAudioCaptureDeviceMute: R(sdk, { args: [bool('mute')] }),
      getAudioCaptureDeviceMute: { args: [], returns: 'boolean', answer: 'the mute state', refusal: 'false' },
      startAudioPlaybackDeviceTest: R(sdk, {
        args: [str('filePath'), ['interval', 'number', 'Uint32, ms, not tested: missing gives 0 and the call throws after the SDK call']],
        events: ['onAudioPlaybackDeviceTestVolume'],
      }),
      stopAudioPlaybackDeviceTest: R(sdk, { args: [] }),
      followSystemCaptureDevice: R('0', { args: [bool('follow')] }),
      followSystemPlaybackDevice: R('0', { args: [bool('follow')] }),
    },
  },
  {
    title: 'Video effects, background and watermarks',
    about: '`enableEffect`, `setBackgroundSticker`, `setAlgoModelPath`, `setEffectNodes`, `updateNode`, `setColorFilter` and `setColorFilterIntensity` work on the SDK\'s effect interface and refuse with -1 when it has none, before their arguments are looked at.',
    methods: {
      disableBackground: R('0', { args: [], note: 'Calls nothing in the SDK.' }),
      setBackgroundSticker: R(sdk, {
        args: [['modelPath', 'string', 'not tested'], ['source', 'BackgroundStickerSource', 'not tested']],
      }),
      setVideoWatermark: R('0', { args: [['streamIndex', 'number:StreamIndex', 'Int32'], str('imagePath'), ['config', 'WatermarkConfig']] }),
      clearVideoWatermark: R('0', { args: [['streamIndex', 'number:StreamIndex', 'Int32']] }),
      enableEffect: R(sdk, { args: [bool('enable')] }),
      enableEffectBeauty: R(sdk, { args: [bool('enable')] }),
      setBeautyIntensity: R(sdk, { args: [num('mode'), num('intensity', 'float')] }),
      setAlgoModelPath: R('0', { args: [str('path')] }),
      setEffectNodes: R('0', { args: [['nodes', 'string[]', 'each element converted to a string']] }),
      updateNode: R(sdk, { args: [str('nodePath'), str('nodeKey'), num('value', 'float')] }),
      setColorFilter: R(sdk, { args: [str('resource')] }),
      setColorFilterIntensity: R(sdk, { args: [num('intensity', 'float')] }),
    },
  },
  {
    title: 'Network, priority, encryption and runtime settings',
    methods: {
      setBusinessId: R('0', { args: [str('businessId')] }),
      setPublishFallbackOption: R(sdk, { args: [num('option')] }),
      setSubscribeFallbackOption: R(sdk, { args: [num('option')] }),
      setRemoteUserPriority: R(sdk, { args: [str('roomId'), str('userId'), num('priority')] }),
      startNetworkDetection: R(sdk, {
        args: [bool('uplink'), num('uplinkBitrate'), bool('downlink'), num('downlinkBitrate')],
        events: ['onNetworkDetectionResult', 'onNetworkDetectionStopped (after three minutes)'],
      }),
      stopNetworkDetection: R('0', { args: [], events: ['onNetworkDetectionStopped'] }),
      feedback: R(sdk, {
        args: [
          ['options', 'number[]', 'entries 0 to 12, entry k passing the bit 1 << (k - 1) (0 passes 0); others are skipped'],
          ['text', 'string', 'not tested'],
        ],
      }),
      setRuntimeParameters: R('0', { args: [str('json', 'passed unchanged and logged whole')] }),
      setEncryptInfo: R('0', { args: [num('type'), str('key', 'passed with its UTF-8 byte count; never logged')] }),
    },
  },
  {
    title: 'File recording and speech recognition',
    methods: {
      startFileRecording: R(sdk, {
        args: [['streamIndex', 'number:StreamIndex', 'Int32'], ['config', 'RecordingConfig'], ['recordingType', 'number:RecordingType', 'Int32']],
        events: ['onRecordingStateUpdate', 'onRecordingProgressUpdate'],
      }),
      stopFileRecording: R('0', { args: [['streamIndex', 'number:StreamIndex', 'Int32']], events: ['onRecordingStateUpdate'] }),
      startASR: R('0', {
        args: [['config', 'ASRConfig']],
        events: ['onASRSuccess', 'onMessage', 'onASRError'],
      }),
      stopASR: R('0', { args: [] }),
    },
  },
  {
    title: 'Messaging outside rooms',
    about: '`login`, and the four sends, answer the low 32 bits of the SDK\'s 64-bit result (the message id for a send) as a signed number; the send result events carry the full id. A binary send refuses a byte count below 0 or beyond the typed array\'s byte length.',
    methods: {
      login: R('the low 32 bits of the SDK\'s result, signed', {
        args: [str('token', 'never logged'), str('userId')],
        events: ['onLoginResult'],
      }),
      logout: R('0', { args: [], events: ['onLogout'] }),
      updateLoginToken: R('0', { args: [str('token', 'never logged')] }),
      setServerParams: R('0', { args: [str('signature'), str('url')], events: ['onServerParamsSetResult'] }),
      sendUserMessageOutsideRoom: R('the message id\'s low 32 bits, signed', {
        args: [str('userId'), str('message'), ['config', 'number:MessageConfig', 'Int32']],
        events: ['onUserMessageSendResultOutsideRoom'],
      }),
      sendUserBinaryMessageOutsideRoom: R('the message id\'s low 32 bits, signed', {
        args: [str('userId'), num('length', 'Int32 byte count'), ['message', 'TypedArray'], ['config', 'number:MessageConfig', 'Int32']],
        events: ['onUserMessageSendResultOutsideRoom'],
      }),
      sendServerMessage: R('the message id\'s low 32 bits, signed', {
        args: [str('message')],
        events: ['onServerMessageSendResult'],
      }),
      sendServerBinaryMessage: R('the message id\'s low 32 bits, signed', {
        args: [num('length', 'Int32 byte count'), ['message', 'TypedArray']],
        events: ['onServerMessageSendResult'],
      }),
      getPeerOnlineStatus: R('0', { args: [str('peerUserId')], events: ['onGetPeerOnlineStatus'] }),
    },
  },
  {
    title: 'Live transcoding, single-stream push and public streams',
    methods: {
      startLiveTranscoding: R('0', {
        args: [str('taskId'), ['param', 'LiveTranscodingParam']],
        events: ['onStreamMixingEvent', 'onStreamMixingVideoFrame'],
      }),
      stopLiveTranscoding: R('0', { args: [['taskId', 'string', 'not tested']], events: ['onStreamMixingEvent'] }),
      updateLiveTranscoding: R('0', {
        args: [['taskId', 'string', 'not tested'], ['param', 'LiveTranscodingParam']],
        events: ['onStreamMixingEvent'],
      }),
      startPushSingleStreamToCDN: R('0', {
        args: [str('taskId'), ['param', 'PushSingleStreamParam']],
        events: ['onStreamPushEvent'],
      }),
      stopPushStreamToCDN: R('0', { args: [['taskId', 'string', 'not tested']], events: ['onStreamPushEvent'] }),
      startPushPublicStream: R(sdk, {
        args: [str('publicStreamId'), ['param', 'PublicStreamParam']],
        events: ['onPushPublicStreamResult'],
      }),
      stopPushPublicStream: R(sdk, { args: [str('publicStreamId')] }),
      updatePublicStreamParam: R(sdk, {
        args: [str('publicStreamId'), ['param', 'PublicStreamParam']],
        events: ['onPushPublicStreamResult'],
      }),
      startPlayPublicStream: R(sdk, {
        args: [str('publicStreamId')],
        events: [
          'onPlayPublicStreamResult',
          'onFirstPublicStreamVideoFrameDecoded',
          'onFirstPublicStreamAudioFrame',
          'onPublicStreamSEIMessageReceived',
          'onPublicStreamVideoFrame (with a sink set)',
        ],
      }),
      stopPlayPublicStream: R(sdk, { args: [str('publicStreamId')] }),
    },
  },
  {
    title: 'Public-stream video sinks',
    methods: {
      setPublicStreamVideoSink: R('0 (also when a sink for the id is already set)', {
        args: [str('publicStreamId')],
        events: ['onPublicStreamVideoFrame'],
      }),
      unsetPublicStreamVideoSink: R('0 (also when no sink for the id was set)', {
        args: [str('publicStreamId')],
        note: 'Deleting a sink prints "TavroRTCVideoSink destructure" on standard output.',
      }),
    },
  },
];

const roomGroups = [
  {
    title: 'Lifecycle, joining and tokens',
    methods: {
      getRoomId: { args: [], returns: 'string', answer: 'the room id', refusal: '"" (no SDK room, or destroyed)' },
      destroy: R('0', {
        args: [],
        note: 'Destroys the SDK room; events queued before still reach the callback. A second call answers -1.',
      }),
      joinRoom: R(sdk, {
        args: [str('token', 'never logged'), ['userInfo', 'UserInfo'], ['config', 'RoomJoinConfig']],
        events: ['onRoomStateChanged', 'onUserJoined', 'onUserPublishStream', 'onRoomStats', 'onNetworkQuality'],
      }),
      leaveRoom: R('0', { args: [], events: ['onLeaveRoom', 'onRoomStateChanged'] }),
      setUserVisibility: R('0', { args: [bool('visible')] }),
      setMultiDeviceAVSync: R('0', { args: [str('audioUserId')], events: ['onAVSyncStateChange'] }),
      updateToken: R('0', { args: [str('token', 'never logged')] }),
    },
  },
  {
    title: 'Publishing, subscribing and remote video settings',
    about: 'The media stream type: the screen and subscribe methods pass 2 and 3 as they are and any other value as 1; the others pass it unchanged. All answer 0 once the SDK was called, whatever it did.',
    methods: {
      setRemoteVideoConfig: R('0', { args: [str('userId'), ['config', 'RemoteVideoConfig']] }),
      publishStream: R('0', { args: [['type', 'number:MediaStreamType', 'Int32']], events: ['onUserPublishStream (at the other users)'] }),
      unpublishStream: R('0', { args: [['type', 'number:MediaStreamType', 'Int32']] }),
      publishScreen: R('0', { args: [['type', 'number:MediaStreamType', 'Int32, mapped']] }),
      unpublishScreen: R('0', { args: [['type', 'number:MediaStreamType', 'Int32, mapped']] }),
      subscribeStream: R('0', { args: [str('userId'), ['type', 'number:MediaStreamType', 'Int32, mapped']], events: ['onStreamSubscribed'] }),
      unsubscribeStream: R('0', { args: [str('userId'), ['type', 'number:MediaStreamType', 'Int32, mapped']], events: ['onStreamSubscribed'] }),
      subscribeScreen: R('0', { args: [str('userId'), ['type', 'number:MediaStreamType', 'Int32, mapped']], events: ['onStreamSubscribed'] }),
      unsubscribeScreen: R('0', { args: [str('userId'), ['type', 'number:MediaStreamType', 'Int32, mapped']], events: ['onStreamSubscribed'] }),
      pauseAllSubscribedStream: R('0', { args: [['type', 'number:MediaStreamType', 'Int32']] }),
      resumeAllSubscribedStream: R('0', { args: [['type', 'number:MediaStreamType', 'Int32']] }),
    },
  },
  {
    title: 'Messages',
    about: 'The binary sends take the byte count as an argument of its own before the typed array, `sendRoomBinaryMessage(size, bytes)` and `sendUserBinaryMessage(userId, size, bytes, config)`, and refuse a count below 0 or beyond the array\'s byte length.',
    methods: {
      sendUserMessage: R('0 (the message id is only logged)', {
        args: [str('userId'), str('message'), ['config', 'number:MessageConfig', 'Int32']],
        events: ['onUserMessageSendResult'],
      }),
      sendUserBinaryMessage: R('the message id', {
        args: [str('userId'), num('length', 'Int32 byte count'), ['message', 'TypedArray'], ['config', 'number:MessageConfig', 'Int32']],
        events: ['onUserMessageSendResult'],
      }),
      sendRoomMessage: R('the message id', { args: [str('message')], events: ['onRoomMessageSendResult'] }),
      sendRoomBinaryMessage: R('the message id', {
        args: [num('size', 'Int32 byte count'), ['message', 'TypedArray']],
        events: ['onRoomMessageSendResult'],
      }),
    },
  },
  {
    title: 'Forwarding streams to other rooms',
    methods: {
      startForwardStreamToRooms: R(sdk, { args: [['config', 'ForwardStreamConfig']], events: ['onForwardStreamStateChanged', 'onForwardStreamEvent'] }),
      updateForwardStreamToRooms: R(sdk, { args: [['config', 'ForwardStreamConfig']], events: ['onForwardStreamStateChanged'] }),
      stopForwardStreamToRooms: R('0', { args: [], events: ['onForwardStreamStateChanged'] }),
      pauseForwardStreamToAllRooms: R('0', { args: [], events: ['onForwardStreamEvent'] }),
      resumeForwardStreamToAllRooms: R('0', { args: [], events: ['onForwardStreamEvent'] }),
    },
  },
  {
    title: 'Range audio and spatial audio',
    about: 'Each refuses with -1 when the SDK room gives no range (or spatial) audio interface.',
    methods: {
      enableRangeAudio: R('0', { args: [bool('enable')] }),
      updateReceiveRange: R(sdk, { args: [['range', 'ReceiveRange']] }),
      updateRangePosition: R(sdk, { args: [['position', 'Position']] }),
      registerRangeAudioObserver: R('0', { args: [], events: ['onRangeAudioInfo'] }),
      setAttenuationModel: R(sdk, { args: [['type', 'number:AttenuationType', 'Int32'], num('coefficient', 'float')] }),
      enableSpatialAudio: R('0', { args: [bool('enable')] }),
      updateSpatialPosition: R(sdk, { args: [['position', 'Position']] }),
      updateSelfOrientation: R(sdk, { args: [['orientation', 'Orientation']] }),
      disableRemoteOrientation: R('0', { args: [] }),
    },
  },
];

const freeFunctions = {
  stTest1: { args: [], returns: 'number', answer: '0, whatever it is given', refusal: 'none' },
  getSDKVersion: { args: [], returns: 'string', answer: 'the SDK\'s version text', refusal: 'none' },
  getCurrentProcessId: {
    args: [],
    returns: 'string',
    answer: 'the process id as a string of decimal digits (not a number)',
    refusal: 'none',
  },
  getErrorDescription: {
    args: [['code', 'number:ErrorCode', 'Uint32 passed as int: -1 stays -1']],
    returns: 'string',
    answer: 'the SDK\'s text for the code',
    refusal: '"" when code is not a number',
  },
};

module.exports = { codes, codeAlso, uncoded, notFromStandIn, aliases, shapes, videoEvents, roomEvents, videoGroups, roomGroups, freeFunctions };
