// The engine object behind pmRTCVideo: owns the SDK engine and is the listener
// the SDK calls back. Split by concern:
//   TavroRTCVideo.cpp                   lifecycle, free functions
//   TavroRTCVideo_events_<events>.cpp   engine listener operations, by the events
//                                       they deliver
//   TavroRTCVideo_frames.cpp            raw video and audio frames
//   TavroRTCVideo_sinks.cpp             public-stream sinks
// Delivery itself (copies, closures, posts, their log lines) is common to the
// engine and the rooms: event_delivery.h.
#pragma once

#include <napi.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "PelmoraRTC/PelmoraRTC.h"
#include "event_delivery.h"
#include "method_table.h"

using tavrortc::IAudioFrameObserver;
using tavrortc::ISingleStreamPushObserver;
using tavrortc::ISpeechRecognitionEventHandler;

class TavroRTCVideoSink;
namespace methodshape {
struct Site;
}

class TavroRTCVideo : public Napi::ObjectWrap<TavroRTCVideo>,
                      public MethodRows<TavroRTCVideo>,
                      public tavrortc::IRTCVideoEventHandler,
                      public ISpeechRecognitionEventHandler,
                      public tavrortc::IVideoFrameObserver,
                      public tavrortc::ITranscoderObserver,
                      public IAudioFrameObserver,
                      public ISingleStreamPushObserver {
 public:
  using Methods = MethodTable<TavroRTCVideo>;

  static Napi::Function DefineClass(Napi::Env env);
  static TavroRTCVideo* getInstance(const Napi::CallbackInfo& info);

  explicit TavroRTCVideo(const Napi::CallbackInfo& info);
  ~TavroRTCVideo() override;

  // Free functions.
  static Napi::Value stTest1(const Napi::CallbackInfo& info);
  static Napi::Value getSDKVersion(const Napi::CallbackInfo& info);
  static Napi::Value getCurrentProcessId(const Napi::CallbackInfo& info);
  static Napi::Value getErrorDescription(const Napi::CallbackInfo& info);

  // Lifecycle methods.
  Napi::Value test1(const Napi::CallbackInfo& info);
  Napi::Value createRTCVideo(const Napi::CallbackInfo& info);
  Napi::Value destroyRTCVideo(const Napi::CallbackInfo& info);

  // Public-stream sinks.
  Napi::Value setPublicStreamVideoSink(const Napi::CallbackInfo& info);
  Napi::Value unsetPublicStreamVideoSink(const Napi::CallbackInfo& info);

  // Parameter objects of live transcoding and public streams, built for one
  // start or update and released after it (TavroRTCVideo_streams.cpp). site
  // names the calling method for the missing-engine line, refuse writes its
  // message for a layout longer than the list limit. Each answers -1 when it
  // refused or the SDK engine went away during the key reads.
  int buildLiveTranscodeParam(const std::string& task_id, const Napi::Object& params,
                              const char* mode, const methodshape::Site& site,
                              const std::function<void()>& refuse);
  int buildPublicStream(const std::string& public_stream_id, const Napi::Object& params,
                        const char* mode, const methodshape::Site& site,
                        const std::function<void()>& refuse);

  // IRTCVideoEventHandler: connection, warnings, video size, system, log.
  void onWarning(int warn) override;
  void onError(int err) override;
  void onConnectionStateChanged(tavrortc::ConnectionState state) override;
  void onFirstLocalVideoFrameCaptured(tavrortc::StreamIndex index,
                                      tavrortc::VideoFrameInfo info) override;
  void onLocalVideoSizeChanged(tavrortc::StreamIndex index,
                               const tavrortc::VideoFrameInfo& info) override;
  void onRemoteVideoSizeChanged(tavrortc::RemoteStreamKey key,
                                const tavrortc::VideoFrameInfo& info) override;
  void onFirstRemoteVideoFrameRendered(tavrortc::RemoteStreamKey key,
                                       const tavrortc::VideoFrameInfo& info) override;
  void onFirstRemoteVideoFrameDecoded(tavrortc::RemoteStreamKey key,
                                      const tavrortc::VideoFrameInfo& info) override;
  void onSysStats(const tavrortc::SysStats& stats) override;
  void onLogReport(const char* log_type, const char* log_content) override;

  // Local and remote media state.
  void onSimulcastSubscribeFallback(const tavrortc::RemoteStreamSwitch& event) override;
  void onLocalAudioStateChanged(tavrortc::LocalAudioStreamState state,
                                tavrortc::LocalAudioStreamError error) override;
  void onUserStartAudioCapture(const char* room_id, const char* user_id) override;
  void onUserStopAudioCapture(const char* room_id, const char* user_id) override;
  void onFirstRemoteAudioFrame(const tavrortc::RemoteStreamKey& key) override;
  void onRemoteAudioStateChanged(const tavrortc::RemoteStreamKey& key,
                                 tavrortc::RemoteAudioState state,
                                 tavrortc::RemoteAudioStateChangeReason reason) override;
  void onLocalVideoStateChanged(tavrortc::StreamIndex index, tavrortc::LocalVideoStreamState state,
                                tavrortc::LocalVideoStreamError error) override;
  void onRemoteVideoStateChanged(tavrortc::RemoteStreamKey key, tavrortc::RemoteVideoState state,
                                 tavrortc::RemoteVideoStateChangeReason reason) override;
  void onUserStartVideoCapture(const char* room_id, const char* user_id) override;
  void onUserStopVideoCapture(const char* room_id, const char* user_id) override;
  void onFirstLocalAudioFrame(tavrortc::StreamIndex index) override;

  // First-frame send and play state.
  void onAudioFrameSendStateChanged(const char* room_id, const tavrortc::RtcUser& user,
                                    tavrortc::FirstFrameSendState state) override;
  void onVideoFrameSendStateChanged(const char* room_id, const tavrortc::RtcUser& user,
                                    tavrortc::FirstFrameSendState state) override;
  void onScreenVideoFrameSendStateChanged(const char* room_id, const tavrortc::RtcUser& user,
                                          tavrortc::FirstFrameSendState state) override;
  void onAudioFramePlayStateChanged(const char* room_id, const tavrortc::RtcUser& user,
                                    tavrortc::FirstFramePlayState state) override;
  void onVideoFramePlayStateChanged(const char* room_id, const tavrortc::RtcUser& user,
                                    tavrortc::FirstFramePlayState state) override;
  void onScreenVideoFramePlayStateChanged(const char* room_id, const tavrortc::RtcUser& user,
                                          tavrortc::FirstFramePlayState state) override;

  // SEI, audio mixing, network type, performance alarms, stream mixing.
  void onSEIMessageReceived(tavrortc::RemoteStreamKey stream_key, const uint8_t* message,
                            int length) override;
  void onAudioMixingStateChanged(int mix_id, tavrortc::AudioMixingState state,
                                 tavrortc::AudioMixingError error) override;
  void onNetworkTypeChanged(tavrortc::NetworkType type) override;
  void onPerformanceAlarms(tavrortc::PerformanceAlarmMode mode, const char* room_id,
                           tavrortc::PerformanceAlarmReason reason,
                           const tavrortc::SourceWantedData& data) override;
  void onStreamMixingEvent(tavrortc::StreamMixingEvent event, const char* task_id,
                           tavrortc::StreamMixingErrorCode error,
                           tavrortc::StreamMixingType mix_type) override;

  // Login and messaging outside rooms.
  void onLoginResult(const char* uid, int error_code, int elapsed) override;
  void onLogout() override;
  void onServerParamsSetResult(int error) override;
  void onGetPeerOnlineStatus(const char* peer_user_id, int status) override;
  void onUserMessageReceivedOutsideRoom(const char* uid, const char* message) override;
  void onUserBinaryMessageReceivedOutsideRoom(const char* uid, int size,
                                              const uint8_t* message) override;
  void onUserMessageSendResultOutsideRoom(int64_t msgid, int error) override;
  void onServerMessageSendResult(int64_t msgid, int error,
                                 const tavrortc::ServerACKMsg& msg) override;

  // Speech recognition, network detection, devices, echo test.
  void onSuccess() override;
  void onMessage(const char* message) override;
  void onError(int error_code, const char* error_message) override;
  void onNetworkDetectionResult(tavrortc::NetworkDetectionLinkType type,
                                tavrortc::NetworkQuality quality, int rtt, double lost_rate,
                                int bitrate, int jitter) override;
  void onNetworkDetectionStopped(tavrortc::NetworkDetectionStopReason reason) override;
  void onEchoTestResult(tavrortc::EchoTestResult result) override;
  void onVideoDeviceStateChanged(const char* device_id, tavrortc::RTCVideoDeviceType device_type,
                                 tavrortc::MediaDeviceState device_state,
                                 tavrortc::MediaDeviceError device_error) override;
  void onAudioDeviceStateChanged(const char* device_id, tavrortc::RTCAudioDeviceType device_type,
                                 tavrortc::MediaDeviceState device_state,
                                 tavrortc::MediaDeviceError device_error) override;
  void onAudioPlaybackDeviceTestVolume(int volume) override;

  // Audio properties reports.
  void onRemoteAudioPropertiesReport(const tavrortc::RemoteAudioPropertiesInfo* infos, int count,
                                     int total_remote_volume) override;
  void onLocalAudioPropertiesReport(const tavrortc::LocalAudioPropertiesInfo* infos,
                                    int count) override;

  // Active speaker, mixing progress, public streams, stream push.
  void onActiveSpeaker(const char* room_id, const char* uid) override;
  void onAudioMixingPlayingProgress(int mix_id, int64_t progress) override;
  void onPlayPublicStreamResult(const char* public_stream_id, int error_code) override;
  void onPublicStreamSEIMessageReceived(const char* public_stream_id, const uint8_t* message,
                                        int message_length) override;
  void onFirstPublicStreamVideoFrameDecoded(const char* public_stream_id,
                                            const tavrortc::VideoFrameInfo& info) override;
  void onPushPublicStreamResult(const char* room_id, const char* public_stream_id,
                                int error_code) override;
  void onFirstPublicStreamAudioFrame(const char* public_stream_id) override;
  void onStreamPushEvent(tavrortc::SingleStreamPushEvent event, const char* task_id,
                         int error) override;

  // Recording.
  void onRecordingStateUpdate(tavrortc::StreamIndex type, tavrortc::RecordingState state,
                              tavrortc::RecordingErrorCode error_code,
                              tavrortc::RecordingInfo info) override;
  void onRecordingProgressUpdate(tavrortc::StreamIndex type, tavrortc::RecordingProgress process,
                                 tavrortc::RecordingInfo info) override;

  // Raw video frames.
  bool onLocalScreenFrame(tavrortc::IVideoFrame* video_frame) override;
  bool onLocalVideoFrame(tavrortc::IVideoFrame* video_frame) override;
  bool onRemoteScreenFrame(const char* roomid, const char* uid,
                           tavrortc::IVideoFrame* video_frame) override;
  bool onRemoteVideoFrame(const char* roomid, const char* uid,
                          tavrortc::IVideoFrame* video_frame) override;
  void onStreamMixingVideoFrame(const char* task_id, tavrortc::IVideoFrame* video_frame) override;
  void onStreamMixingAudioFrame(const char* task_id, tavrortc::IAudioFrame* audio_frame) override;
  void onStreamMixingDataFrame(const char* task_id, tavrortc::IDataFrame* data_frame) override;
  bool onPublicStreamVideoFrame(const char* public_stream_id, tavrortc::IVideoFrame* video_frame);
  void processVideoFrame(tavrortc::IVideoFrame* video_frame, const char* type, const char* first,
                         const char* second);

  // Raw audio frames.
  void onRecordAudioFrame(const tavrortc::IAudioFrame& audio_frame) override;
  void onPlaybackAudioFrame(const tavrortc::IAudioFrame& audio_frame) override;
  void onRemoteUserAudioFrame(const tavrortc::RemoteStreamKey& stream_info,
                              const tavrortc::IAudioFrame& audio_frame) override;
  void onMixedAudioFrame(const tavrortc::IAudioFrame& audio_frame) override;
  void onRecordScreenAudioFrame(const tavrortc::IAudioFrame& audio_frame) override;
  void processAudioFrame(const tavrortc::IAudioFrame& audio_frame, const char* type);

  // The engine object of this environment: each environment (the main
  // thread, each worker) runs on a thread of its own.
  static thread_local TavroRTCVideo* single;
  // Counts the destroys of the process-wide SDK engine.
  static std::atomic<uint64_t> s_engineGeneration;

  // The SDK engine, or null; once the SDK engine has been destroyed through
  // another object (of any environment) this object forgets it, and its
  // sinks, here on its own thread.
  tavrortc::IRTCVideo* engine();

  tavrortc::IRTCVideo* m_pRtcVideo = nullptr;
  // s_engineGeneration when m_pRtcVideo was taken.
  uint64_t m_engineGeneration = 0;
  EventChannel m_tsfn;
  std::vector<TavroRTCVideoSink*> m_videoSinks;
  std::atomic<bool> m_bDestroying{false};
  std::string m_logDir;

 private:
  // The destroying warning naming func, then the post; answers the post's status.
  napi_status postEvent(const char* func, std::unique_ptr<EventClosure> closure) const {
    return ::postEvent(m_tsfn, func, std::move(closure), &m_bDestroying);
  }
  // Whole bodies of events that differ only by their name, func.
  void postUserCapture(const char* func, const char* room_id, const char* user_id) const;
  void postRemoteState(const char* func, const tavrortc::RemoteStreamKey& key, uint32_t state,
                       uint32_t reason) const;
  void postFirstFrameState(const char* func, const char* room_id, const tavrortc::RtcUser& user,
                           uint32_t state) const;
  // Deletes the listed sinks once the SDK no longer calls them, logging each.
  void deleteSinks(const char* func);
  // After the SDK engine is destroyed: no object given it keeps it or its sinks.
  static void forgetEngine(const char* func);
  // Holds the JavaScript object while an SDK engine exists.
  void holdSelf(bool hold);
  bool m_bSelfHeld = false;
};

std::string getCurrentTime();
