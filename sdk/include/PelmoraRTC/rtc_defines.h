// Records and enumerations of the engine's events.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(PELMORA_RTC_BUILD)
// Defines the export macro, the enumerations and the plain records that the engine passes to its
// listeners. The records own nothing: text travels as raw const char pointers, so whoever fills a
// record keeps the text alive for as long as the record is read. Default member initialisers give
// a freshly declared record null pointers, zero numbers and the first or unknown enumerator. The
// layout of the audio level records is pinned by static_asserts, because arrays of them are handed
// over as a pointer and a count.
#define PELMORA_RTC_API __attribute__((visibility("default")))
#else
#define PELMORA_RTC_API
#endif

namespace tavrortc {

// Every enumeration has a fixed 32-bit underlying type: the engine may report
// values outside the named ones.
enum StreamIndex : int32_t { kStreamIndexMain = 0, kStreamIndexScreen = 1 };
// Numbering starts at 1, so a zeroed variable holds none of the named states.
enum ConnectionState : int32_t {
  kConnectionStateDisconnected = 1,
  kConnectionStateConnecting = 2,
  kConnectionStateConnected = 3,
  kConnectionStateReconnecting = 4,
  kConnectionStateReconnected = 5,
  kConnectionStateLost = 6,
  kConnectionStateFailed = 7,
};
// The values are the angles in degrees, so a rotation can be used as a number directly. They are
// not consecutive and cannot index a table of four entries.
enum VideoRotation : int32_t {
  kVideoRotation0 = 0,
  kVideoRotation90 = 90,
  kVideoRotation180 = 180,
  kVideoRotation270 = 270
};
enum AudioMixingState : int32_t {
  kAudioMixingStatePreloaded = 0,
  kAudioMixingStatePlaying = 1,
  kAudioMixingStatePaused = 2,
  kAudioMixingStateStopped = 3,
  kAudioMixingStateFailed = 4,
  kAudioMixingStateFinished = 5,
};
enum AudioMixingError : int32_t {
  kAudioMixingErrorOk = 0,
  kAudioMixingErrorCanNotOpen = 1,  // missing or unreadable file
};
enum AudioPlaybackDevice : int32_t { kAudioPlaybackDeviceHeadset = 1 };
enum AudioRoute : int32_t { kAudioRouteDefault = -1 };
enum NetworkType : int32_t { kNetworkTypeUnknown = -1, kNetworkTypeDisconnected = 0 };
enum PerformanceAlarmMode : int32_t { kPerformanceAlarmModeNormal = 0 };
enum PerformanceAlarmReason : int32_t { kPerformanceAlarmReasonBandwidthFallbacked = 0 };
enum MediaDeviceType : int32_t { kMediaDeviceTypeAudioUnknown = -1 };
// Playback is 0 and capture is 1 here, while RTCVideoDeviceType gives capture the value 0. Casting
// between the two enumerations therefore changes the meaning.
enum RTCAudioDeviceType : int32_t {
  kRTCAudioDeviceTypeUnknown = -1,
  kRTCAudioDeviceTypePlayback = 0,
  kRTCAudioDeviceTypeCapture = 1,
};
enum RTCVideoDeviceType : int32_t {
  kRTCVideoDeviceTypeUnknown = -1,
  kRTCVideoDeviceTypeCapture = 0,
};
// The values jump from 1 to 10, so a table indexed by state would have holes.
enum MediaDeviceState : int32_t {
  kMediaDeviceStateStarted = 1,
  kMediaDeviceStateAdded = 10,
  kMediaDeviceStateRemoved = 11,
};
enum MediaDeviceError : int32_t { kMediaDeviceErrorOK = 0 };
enum MediaDeviceWarning : int32_t { kMediaDeviceWarningOK = 0 };
// Zero is the error state, so a zeroed variable reads as a failed recording and not as an idle
// one.
enum RecordingState : int32_t {
  kRecordingStateError = 0,
  kRecordingStateProcessing = 1,
  kRecordingStateSuccess = 2
};
// Failures count down from -1, unlike the stream errors below, which count up from 1.
enum RecordingErrorCode : int32_t {
  kRecordingErrorCodeOk = 0,
  kRecordingErrorCodeNoPermission = -1,
  kRecordingErrorCodeNotSupport = -2,
  kRecordingErrorCodeOther = -3
};
enum VideoCodecType : int32_t { kVideoCodecTypeUnknown = 0 };
enum SEIStreamEventType : int32_t { kSEIStreamEventTypeStreamAdd = 0 };
// ctl_audio.cpp pairs each state with an error: Capturing and Stopped go with Ok, while Failed
// goes with NoDevice when a start finds no microphone and with DeviceRemoved when one is lost
// during capture.
enum LocalAudioStreamState : int32_t {
  kLocalAudioStreamStateStopped = 0,
  kLocalAudioStreamStateCapturing = 1,
  kLocalAudioStreamStateFailed = 2
};
enum LocalAudioStreamError : int32_t {
  kLocalAudioStreamErrorOk = 0,
  kLocalAudioStreamErrorNoDevice = 1,
  kLocalAudioStreamErrorDeviceRemoved = 2
};
enum LocalVideoStreamState : int32_t {
  kLocalVideoStreamStateStopped = 0,
  kLocalVideoStreamStateCapturing = 1,
  kLocalVideoStreamStateFailed = 2
};
enum LocalVideoStreamError : int32_t {
  kLocalVideoStreamErrorOk = 0,
  kLocalVideoStreamErrorNoDevice = 1,
  kLocalVideoStreamErrorDeviceRemoved = 2
};
enum RemoteAudioState : int32_t {
  kRemoteAudioStateStopped = 0,
  kRemoteAudioStateStarting = 1,
  kRemoteAudioStateDecoding = 2,
  kRemoteAudioStateFrozen = 3,
  kRemoteAudioStateFailed = 4
};
// Shares its numbering with RemoteVideoStateChangeReason. Keep the two in step if a handler treats
// both alike.
enum RemoteAudioStateChangeReason : int32_t {
  kRemoteAudioStateChangeReasonInternal = 0,
  kRemoteAudioStateChangeReasonNetworkCongestion = 1,
  kRemoteAudioStateChangeReasonNetworkRecovery = 2,
  kRemoteAudioStateChangeReasonLocalMuted = 3,
  kRemoteAudioStateChangeReasonLocalUnmuted = 4,
  kRemoteAudioStateChangeReasonRemoteMuted = 5,
  kRemoteAudioStateChangeReasonRemoteUnmuted = 6,
  kRemoteAudioStateChangeReasonRemoteOffline = 7
};
enum RemoteVideoState : int32_t {
  kRemoteVideoStateStopped = 0,
  kRemoteVideoStateStarting = 1,
  kRemoteVideoStateDecoding = 2,
  kRemoteVideoStateFrozen = 3,
  kRemoteVideoStateFailed = 4
};
enum RemoteVideoStateChangeReason : int32_t {
  kRemoteVideoStateChangeReasonInternal = 0,
  kRemoteVideoStateChangeReasonNetworkCongestion = 1,
  kRemoteVideoStateChangeReasonNetworkRecovery = 2,
  kRemoteVideoStateChangeReasonLocalMuted = 3,
  kRemoteVideoStateChangeReasonLocalUnmuted = 4,
  kRemoteVideoStateChangeReasonRemoteMuted = 5,
  kRemoteVideoStateChangeReasonRemoteUnmuted = 6,
  kRemoteVideoStateChangeReasonRemoteOffline = 7
};
enum SyncInfoStreamType : int32_t { kSyncInfoStreamTypeAudio = 0 };
enum NetworkDetectionLinkType : int32_t { kNetworkDetectionLinkTypeUp = 0 };
enum NetworkQuality : int32_t { kNetworkQualityUnknown = 0 };
enum NetworkDetectionStopReason : int32_t { kNetworkDetectionStopReasonUser = 0 };
enum MuteState : int32_t { kMuteStateOff = 0, kMuteStateOn = 1 };
enum FirstFrameSendState : int32_t { kFirstFrameSendStateSending = 0 };
enum FirstFramePlayState : int32_t {
  kFirstFramePlayStatePlaying = 0,
  kFirstFramePlayStatePlayed = 1,
  kFirstFramePlayStateEnd = 2
};
enum EchoTestResult : int32_t { kEchoTestSuccess = 0, kEchoTestStarted = 1 };
// After the base value the events come in threes of request, success and failure: 1 to 3 for
// start, 4 to 6 for update and 7 to 9 for stop.
enum StreamMixingEvent : int32_t {
  kStreamMixingEventBase = 0,
  kStreamMixingEventStart = 1,
  kStreamMixingEventStartSuccess = 2,
  kStreamMixingEventStartFailed = 3,
  kStreamMixingEventUpdate = 4,
  kStreamMixingEventUpdateSuccess = 5,
  kStreamMixingEventUpdateFailed = 6,
  kStreamMixingEventStop = 7,
  kStreamMixingEventStopSuccess = 8,
  kStreamMixingEventStopFailed = 9
};
enum StreamMixingErrorCode : int32_t {
  kStreamMixingErrorCodeOK = 0,
  kStreamMixingErrorCodeInvalidParam = 1,
  kStreamMixingErrorCodeNotStarted = 2
};
enum StreamMixingType : int32_t { kStreamMixingTypeByServer = 0 };
// Does not follow the threes of StreamMixingEvent: success and failure belong to the start, and
// stop has no result events.
enum SingleStreamPushEvent : int32_t {
  kSingleStreamPushEventBase = 0,
  kSingleStreamPushEventStart = 1,
  kSingleStreamPushEventSuccess = 2,
  kSingleStreamPushEventFailed = 3,
  kSingleStreamPushEventStop = 4
};
enum AudioFrameType : int32_t { kFrameTypePCM16 = 0 };
enum VideoPixelFormat : int32_t { kVideoPixelFormatUnknown = 0, kVideoPixelFormatI420 = 1 };

// Names one stream by room, user and index. With 64-bit pointers it takes 8 + 8 + 4 bytes plus 4
// of padding, which is the 24 that the offset assertion below relies on.
struct RemoteStreamKey {
  const char* room_id = nullptr;
  const char* user_id = nullptr;
  StreamIndex stream_index = kStreamIndexMain;
};

struct VideoFrameInfo {
  int width = 0;
  int height = 0;
  VideoRotation rotation = kVideoRotation0;
};

struct RtcUser {
  const char* user_id = nullptr;
  const char* meta_data = nullptr;
};

struct SysStats {
  unsigned int cpu_cores = 0;
  double cpu_app_usage = 0;
  double cpu_total_usage = 0;
  double memory_usage = 0;
  unsigned long long full_memory = 0;
  unsigned long long total_memory_usage = 0;
  unsigned long long free_memory = 0;
  double memory_ratio = 0;
  double total_memory_ratio = 0;
};

struct RemoteStreamSwitch {
  const char* uid = nullptr;
  bool is_screen = false;
  int before_video_index = 0;
  int after_video_index = 0;
  bool before_enable = false;
  bool after_enable = false;
  int reason = 0;
};

struct SourceWantedData {
  int width = 0;
  int height = 0;
  int frame_rate = 0;
};

// length counts the characters of ACKMsg without a terminating null: "ack 12" has length 6. The
// text belongs to the sender and is valid only during the callback in ctl_messaging.cpp.
struct ServerACKMsg {
  int length = 0;
  const char* ACKMsg = nullptr;
};

// Levels of one signal. levels() in ctl_audio.cpp fills both volumes on a scale of 0 to 255.
struct AudioPropertiesInfo {
  int linear_volume = 0;
  int nonlinear_volume = 0;
  // 257 bins in dB when the spectrum was asked for, otherwise left at zero. Zero therefore does
  // not mean silence, which is -127.
  float spectrum[257] = {};
  // 1 for voice, 0 for none and -1 when detection was not asked for.
  int vad = 0;
};

struct LocalAudioPropertiesInfo {
  StreamIndex stream_index = kStreamIndexMain;
  AudioPropertiesInfo audio_properties_info;
};

struct RemoteAudioPropertiesInfo {
  RemoteStreamKey stream_key;
  AudioPropertiesInfo audio_properties_info;
};

// Two ints, 257 floats and one int give 8 + 1028 + 4 = 1040 bytes without padding.
static_assert(sizeof(AudioPropertiesInfo) == 1040, "record layout");
// The 4-byte stream index in front gives 4 + 1040 = 1044.
static_assert(sizeof(LocalAudioPropertiesInfo) == 1044, "record layout");
// The 24-byte key in front gives 24 + 1040 = 1064. This holds only with 8-byte pointers, so a
// 32-bit build stops here.
static_assert(sizeof(RemoteAudioPropertiesInfo) == 1064, "record layout");
// The sizes alone would not notice two members of equal size changing places, so the offsets are
// checked as well: the spectrum starts after two ints, and vad at 8 + 257 * 4 = 1036.
static_assert(offsetof(AudioPropertiesInfo, spectrum) == 8 &&
                  offsetof(AudioPropertiesInfo, vad) == 1036 &&
                  offsetof(LocalAudioPropertiesInfo, audio_properties_info) == 4 &&
                  offsetof(RemoteAudioPropertiesInfo, audio_properties_info) == 24,
              "record layout");

struct RecordingInfo {
  const char* file_path = nullptr;
  VideoCodecType video_codec_type = kVideoCodecTypeUnknown;
  int width = 0;
  int height = 0;
};

struct RecordingProgress {
  unsigned long long duration = 0;
  unsigned long long file_size = 0;
};

}  // namespace tavrortc
