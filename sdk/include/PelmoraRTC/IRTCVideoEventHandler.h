// Listener interfaces of the engine. Every operation has an empty default body.
#pragma once

#include <cstdint>

#include "IVideoFrame.h"
#include "rtc_defines.h"

namespace tavrortc {

// Declares the callback interfaces through which the engine reports to its client: engine and
// media events, speech recognition, raw video and audio frames, mixed streams and single-stream
// pushes. A client derives from one of them and overrides the operations it needs; a call to one
// it leaves alone lands in a default body that discards the arguments, or answers false where a
// bool is returned. The classes hold no data members, so state shared between callbacks belongs to
// the derived class. Signatures and declaration order bind compiled clients, since virtual calls
// go through table slots laid out from the declarations.
class PELMORA_RTC_API IRTCVideoEventHandler {
 public:
  // Virtual so that deleting a handler through a pointer to this class also runs the derived
  // destructor. It has no body here, so one translation unit must define it; derived handlers do
  // not link without that definition.
  virtual ~IRTCVideoEventHandler();
  // The cast to void uses the parameter without any effect, which keeps compilers from warning
  // about an unused argument while its name stays readable in the signature.
  virtual void onWarning(int warn) { (void)warn; }
  // ISpeechRecognitionEventHandler has an onError with a different parameter list. A class
  // deriving from both interfaces inherits both, and overriding one leaves the other at its empty
  // default.
  virtual void onError(int err) { (void)err; }
  virtual void onAudioMixingStateChanged(int mix_id, AudioMixingState state,
                                         AudioMixingError error) {
    (void)mix_id, (void)state, (void)error;
  }
  // An override must keep progress as int64_t. Declared with int it would be a new function that
  // hides this one, and calls through the interface would still reach the empty default; the
  // override keyword turns such a mismatch into a compile error.
  virtual void onAudioMixingPlayingProgress(int mix_id, int64_t progress) {
    (void)mix_id, (void)progress;
  }
  // Both texts arrive as bare pointers, so storing them keeps addresses and not characters. An
  // override that needs the text after it returns should copy it first.
  virtual void onLogReport(const char* log_type, const char* log_content) {
    (void)log_type, (void)log_content;
  }
  virtual void onAudioPlaybackDeviceChanged(AudioPlaybackDevice device) { (void)device; }
  virtual void onAudioRouteChanged(AudioRoute route) { (void)route; }
  virtual void onConnectionStateChanged(ConnectionState state) { (void)state; }
  virtual void onNetworkTypeChanged(NetworkType type) { (void)type; }
  virtual void onSimulcastSubscribeFallback(const RemoteStreamSwitch& event) { (void)event; }
  virtual void onPerformanceAlarms(PerformanceAlarmMode mode, const char* room_id,
                                   PerformanceAlarmReason reason, const SourceWantedData& data) {
    (void)mode, (void)room_id, (void)reason, (void)data;
  }
  virtual void onMediaDeviceStateChanged(const char* device_id, MediaDeviceType device_type,
                                         MediaDeviceState device_state,
                                         MediaDeviceError device_error) {
    (void)device_id, (void)device_type, (void)device_state, (void)device_error;
  }
  // Differs from onMediaDeviceStateChanged in the enumeration type of device_type. Neither default
  // forwards to the other, so a handler that overrides one does not see calls made to the other.
  virtual void onAudioDeviceStateChanged(const char* device_id, RTCAudioDeviceType device_type,
                                         MediaDeviceState device_state,
                                         MediaDeviceError device_error) {
    (void)device_id, (void)device_type, (void)device_state, (void)device_error;
  }
  virtual void onVideoDeviceStateChanged(const char* device_id, RTCVideoDeviceType device_type,
                                         MediaDeviceState device_state,
                                         MediaDeviceError device_error) {
    (void)device_id, (void)device_type, (void)device_state, (void)device_error;
  }
  virtual void onMediaDeviceWarning(const char* device_id, MediaDeviceType device_type,
                                    MediaDeviceWarning device_warning) {
    (void)device_id, (void)device_type, (void)device_warning;
  }
  virtual void onAudioDeviceWarning(const char* device_id, RTCAudioDeviceType device_type,
                                    MediaDeviceWarning device_warning) {
    (void)device_id, (void)device_type, (void)device_warning;
  }
  virtual void onVideoDeviceWarning(const char* device_id, RTCVideoDeviceType device_type,
                                    MediaDeviceWarning device_warning) {
    (void)device_id, (void)device_type, (void)device_warning;
  }
  virtual void onSysStats(const SysStats& stats) { (void)stats; }
  virtual void onCreateRoomStateChanged(const char* room_id, int error_code) {
    (void)room_id, (void)error_code;
  }
  virtual void onHttpProxyState(int state) { (void)state; }
  virtual void onHttpsProxyState(int state) { (void)state; }
  virtual void onSocks5ProxyState(int state, const char* cmd, const char* proxy_address,
                                  const char* local_address, const char* remote_address) {
    (void)state, (void)cmd, (void)proxy_address, (void)local_address, (void)remote_address;
  }
  // info is taken by value, so the override works on its own copy of the record; a pointer member
  // in such a copy would still refer to the same memory as the original.
  virtual void onRecordingStateUpdate(StreamIndex type, RecordingState state,
                                      RecordingErrorCode error_code, RecordingInfo info) {
    (void)type, (void)state, (void)error_code, (void)info;
  }
  virtual void onRecordingProgressUpdate(StreamIndex type, RecordingProgress process,
                                         RecordingInfo info) {
    (void)type, (void)process, (void)info;
  }
  // error_code and elapsed are both int, so the compiler does not notice if an override names them
  // in the wrong order.
  virtual void onLoginResult(const char* uid, int error_code, int elapsed) {
    (void)uid, (void)error_code, (void)elapsed;
  }
  virtual void onLogout() {}
  virtual void onServerParamsSetResult(int error) { (void)error; }
  virtual void onGetPeerOnlineStatus(const char* peer_user_id, int status) {
    (void)peer_user_id, (void)status;
  }
  virtual void onUserMessageReceivedOutsideRoom(const char* uid, const char* message) {
    (void)uid, (void)message;
  }
  // The size comes before the pointer here, while onSEIMessageReceived passes the pointer first.
  // It bounds the read: with size 4 the bytes are message[0] to message[3]. Binary data may
  // contain zero bytes, so strlen cannot find its end.
  virtual void onUserBinaryMessageReceivedOutsideRoom(const char* uid, int size,
                                                      const uint8_t* message) {
    (void)uid, (void)size, (void)message;
  }
  // Keep msgid in 64 bits when matching a result to a sent message. Cut to 32 bits, 4294967297
  // becomes 1 and would be confused with message 1.
  virtual void onUserMessageSendResultOutsideRoom(int64_t msgid, int error) {
    (void)msgid, (void)error;
  }
  virtual void onServerMessageSendResult(int64_t msgid, int error, const ServerACKMsg& msg) {
    (void)msgid, (void)error, (void)msg;
  }
  // stream_key is taken by value, whereas onSEIStreamUpdate takes its key by const reference. The
  // two forms are different signatures, so an override has to repeat the one declared here.
  virtual void onSEIMessageReceived(RemoteStreamKey stream_key, const uint8_t* message,
                                    int length) {
    (void)stream_key, (void)message, (void)length;
  }
  virtual void onSEIStreamUpdate(const RemoteStreamKey& key, SEIStreamEventType type) {
    (void)key, (void)type;
  }
  // The pointer leads to an array whose length is the second argument: with 3 the valid indexes
  // are 0 to 2, and with 0 no element may be read. total_remote_volume is a single value beside
  // the array, not one per element.
  virtual void onRemoteAudioPropertiesReport(
      const RemoteAudioPropertiesInfo* audio_properties_infos, int audio_properties_info_number,
      int total_remote_volume) {
    (void)audio_properties_infos, (void)audio_properties_info_number, (void)total_remote_volume;
  }
  virtual void onLocalAudioPropertiesReport(const LocalAudioPropertiesInfo* audio_properties_infos,
                                            int audio_properties_info_number) {
    (void)audio_properties_infos, (void)audio_properties_info_number;
  }
  virtual void onAudioPlaybackDeviceTestVolume(int volume) { (void)volume; }
  virtual void onLocalAudioStateChanged(LocalAudioStreamState state, LocalAudioStreamError error) {
    (void)state, (void)error;
  }
  virtual void onUserStartAudioCapture(const char* room_id, const char* user_id) {
    (void)room_id, (void)user_id;
  }
  virtual void onUserStopAudioCapture(const char* room_id, const char* user_id) {
    (void)room_id, (void)user_id;
  }
  virtual void onActiveSpeaker(const char* room_id, const char* uid) { (void)room_id, (void)uid; }
  virtual void onStreamSyncInfoReceived(RemoteStreamKey stream_key, SyncInfoStreamType stream_type,
                                        const uint8_t* data, int length) {
    (void)stream_key, (void)stream_type, (void)data, (void)length;
  }
  // rtt, bitrate and jitter are plain ints around a double lost_rate. Since int and double convert
  // silently, a direct call with arguments out of order still compiles.
  virtual void onNetworkDetectionResult(NetworkDetectionLinkType type, NetworkQuality quality,
                                        int rtt, double lost_rate, int bitrate, int jitter) {
    (void)type, (void)quality, (void)rtt, (void)lost_rate, (void)bitrate, (void)jitter;
  }
  virtual void onNetworkDetectionStopped(NetworkDetectionStopReason reason) { (void)reason; }
  virtual void onPlayPublicStreamResult(const char* public_stream_id, int error_code) {
    (void)public_stream_id, (void)error_code;
  }
  virtual void onPublicStreamSEIMessageReceived(const char* public_stream_id,
                                                const uint8_t* message, int message_length) {
    (void)public_stream_id, (void)message, (void)message_length;
  }
  virtual void onFirstPublicStreamVideoFrameDecoded(const char* public_stream_id,
                                                    const VideoFrameInfo& info) {
    (void)public_stream_id, (void)info;
  }
  virtual void onUserStartVideoCapture(const char* room_id, const char* user_id) {
    (void)room_id, (void)user_id;
  }
  virtual void onUserStopVideoCapture(const char* room_id, const char* user_id) {
    (void)room_id, (void)user_id;
  }
  virtual void onLocalVideoSizeChanged(StreamIndex index, const VideoFrameInfo& info) {
    (void)index, (void)info;
  }
  virtual void onRemoteVideoSizeChanged(RemoteStreamKey key, const VideoFrameInfo& info) {
    (void)key, (void)info;
  }
  // info is a copy here, unlike the const reference in onLocalVideoSizeChanged, so the two
  // overrides cannot share one parameter list.
  virtual void onFirstLocalVideoFrameCaptured(StreamIndex index, VideoFrameInfo info) {
    (void)index, (void)info;
  }
  virtual void onUserMuteAudio(const char* room_id, const char* user_id, MuteState mute_state) {
    (void)room_id, (void)user_id, (void)mute_state;
  }
  virtual void onFirstRemoteAudioFrame(const RemoteStreamKey& key) { (void)key; }
  virtual void onUserMuteVideo(const char* room_id, const char* uid, MuteState mute) {
    (void)room_id, (void)uid, (void)mute;
  }
  virtual void onRemoteAudioStateChanged(const RemoteStreamKey& key, RemoteAudioState state,
                                         RemoteAudioStateChangeReason reason) {
    (void)key, (void)state, (void)reason;
  }
  virtual void onLocalVideoStateChanged(StreamIndex index, LocalVideoStreamState state,
                                        LocalVideoStreamError error) {
    (void)index, (void)state, (void)error;
  }
  virtual void onRemoteVideoStateChanged(RemoteStreamKey key, RemoteVideoState state,
                                         RemoteVideoStateChangeReason reason) {
    (void)key, (void)state, (void)reason;
  }
  // The audio, video and screen send callbacks have the same parameter list but separate empty
  // defaults. Handling them in one place takes an override of each that forwards to the common
  // code.
  virtual void onAudioFrameSendStateChanged(const char* room_id, const RtcUser& user,
                                            FirstFrameSendState state) {
    (void)room_id, (void)user, (void)state;
  }
  virtual void onVideoFrameSendStateChanged(const char* room_id, const RtcUser& user,
                                            FirstFrameSendState state) {
    (void)room_id, (void)user, (void)state;
  }
  virtual void onFirstRemoteVideoFrameRendered(RemoteStreamKey key, const VideoFrameInfo& info) {
    (void)key, (void)info;
  }
  virtual void onFirstRemoteVideoFrameDecoded(RemoteStreamKey key, const VideoFrameInfo& info) {
    (void)key, (void)info;
  }
  virtual void onScreenVideoFrameSendStateChanged(const char* room_id, const RtcUser& user,
                                                  FirstFrameSendState state) {
    (void)room_id, (void)user, (void)state;
  }
  virtual void onAudioFramePlayStateChanged(const char* room_id, const RtcUser& user,
                                            FirstFramePlayState state) {
    (void)room_id, (void)user, (void)state;
  }
  virtual void onVideoFramePlayStateChanged(const char* room_id, const RtcUser& user,
                                            FirstFramePlayState state) {
    (void)room_id, (void)user, (void)state;
  }
  virtual void onScreenVideoFramePlayStateChanged(const char* room_id, const RtcUser& user,
                                                  FirstFramePlayState state) {
    (void)room_id, (void)user, (void)state;
  }
  virtual void onFirstLocalAudioFrame(StreamIndex index) { (void)index; }
  virtual void onPushPublicStreamResult(const char* room_id, const char* public_stream_id,
                                        int error_code) {
    (void)room_id, (void)public_stream_id, (void)error_code;
  }
  virtual void onFirstPublicStreamAudioFrame(const char* public_stream_id) {
    (void)public_stream_id;
  }
  virtual void onCloudProxyConnected(int interval) { (void)interval; }
  virtual void onEchoTestResult(EchoTestResult result) { (void)result; }
};

// Separates success, which carries no data, from messages and from errors with a code and a text.
// No state links the three, so a handler that must know whether success came before a message has
// to record it itself.
class PELMORA_RTC_API ISpeechRecognitionEventHandler {
 public:
  virtual ~ISpeechRecognitionEventHandler();
  virtual void onSuccess() {}
  virtual void onMessage(const char* message) { (void)message; }
  virtual void onError(int error_code, const char* error_message) {
    (void)error_code, (void)error_message;
  }
};

// Hands out frames by non-const pointer, so an override can reach the pixels through planeData().
// To use a frame after returning, take copyReference(), check it for null and call release() on
// that reference when done.
class PELMORA_RTC_API IVideoFrameObserver {
 public:
  virtual ~IVideoFrameObserver();
  // The default answers false without touching the frame, leaving its pixels and references as
  // they were.
  virtual bool onLocalScreenFrame(IVideoFrame* video_frame) {
    (void)video_frame;
    return false;
  }
  virtual bool onLocalVideoFrame(IVideoFrame* video_frame) {
    (void)video_frame;
    return false;
  }
  // Remote frames come with a room and a user id, which local frames lack; an observer that keeps
  // state per sender needs both as its key, because one user id can occur in several rooms.
  virtual bool onRemoteScreenFrame(const char* roomid, const char* uid, IVideoFrame* video_frame) {
    (void)roomid, (void)uid, (void)video_frame;
    return false;
  }
  virtual bool onRemoteVideoFrame(const char* roomid, const char* uid, IVideoFrame* video_frame) {
    (void)roomid, (void)uid, (void)video_frame;
    return false;
  }
  virtual bool onMergeFrame(const char* roomid, const char* uid, IVideoFrame* video_frame) {
    (void)roomid, (void)uid, (void)video_frame;
    return false;
  }
};

// Combines a capability question with the events and the mixed video, audio and data of a task.
// task_id accompanies the event and frame callbacks, so one observer can serve several tasks by
// keeping its state per id.
class PELMORA_RTC_API ITranscoderObserver {
 public:
  // Answers false unless overridden. Overriding the frame callbacks below does not change this
  // answer, so an observer that wants to report support must override this operation as well.
  virtual bool isSupportClientPushStream() { return false; }
  virtual void onStreamMixingEvent(StreamMixingEvent event, const char* task_id,
                                   StreamMixingErrorCode error, StreamMixingType mix_type) {
    (void)event, (void)task_id, (void)error, (void)mix_type;
  }
  // Returns nothing, unlike the callbacks of IVideoFrameObserver, so an override has no result
  // through which to answer.
  virtual void onStreamMixingVideoFrame(const char* task_id, IVideoFrame* video_frame) {
    (void)task_id, (void)video_frame;
  }
  // IAudioFrame has no copyReference(), so keeping the sound for later means copying bufferSize()
  // bytes from buffer() during the call.
  virtual void onStreamMixingAudioFrame(const char* task_id, IAudioFrame* audio_frame) {
    (void)task_id, (void)audio_frame;
  }
  virtual void onStreamMixingDataFrame(const char* task_id, IDataFrame* data_frame) {
    (void)task_id, (void)data_frame;
  }
  // Declared after the callbacks here, but first in IRTCVideoEventHandler. Moving it would shift
  // the table slots that already built clients use.
  virtual ~ITranscoderObserver();
};

// Passes frames by const reference, which rules out calling the non-const release() on them. The
// reference does not protect the samples, though: buffer() is const yet returns a writable
// pointer.
class PELMORA_RTC_API IAudioFrameObserver {
 public:
  virtual ~IAudioFrameObserver();
  virtual void onRecordAudioFrame(const IAudioFrame& audio_frame) { (void)audio_frame; }
  virtual void onPlaybackAudioFrame(const IAudioFrame& audio_frame) { (void)audio_frame; }
  // stream_info tells whose sound this is, so the samples of different remote streams can be kept
  // apart; the other callbacks of this interface carry no such key.
  virtual void onRemoteUserAudioFrame(const RemoteStreamKey& stream_info,
                                      const IAudioFrame& audio_frame) {
    (void)stream_info, (void)audio_frame;
  }
  virtual void onMixedAudioFrame(const IAudioFrame& audio_frame) { (void)audio_frame; }
  virtual void onRecordScreenAudioFrame(const IAudioFrame& audio_frame) { (void)audio_frame; }
};

class PELMORA_RTC_API ISingleStreamPushObserver {
 public:
  // error is a plain int here, while ITranscoderObserver reports its errors as
  // StreamMixingErrorCode, so code shared by both observers needs an explicit conversion to the
  // enumeration.
  virtual void onStreamPushEvent(SingleStreamPushEvent event, const char* task_id, int error) {
    (void)event, (void)task_id, (void)error;
  }
  virtual ~ISingleStreamPushObserver();
};

}  // namespace tavrortc
