// The engine interface and the free functions that create and destroy it.
#pragma once

#include "IAudioDeviceManager.h"
#include "IAudioMixingManager.h"
#include "IRTCVideoEventHandler.h"
#include "IStreamParams.h"
#include "IVideoDeviceManager.h"
#include "IVideoFrame.h"
#include "rtc_defines.h"
#include "rtc_room_defines.h"

namespace tavrortc {

class IRTCRoom;
class IAudioDeviceManager;

// Audio properties reports: every interval ms (none when 0 or less).
struct AudioPropertiesConfig {
  int interval = 0;
  bool enable_spectrum = false;
  bool enable_vad = false;
};

// Problem kinds of a feedback, as bits.
enum ProblemFeedbackOption : int32_t {
  kProblemFeedbackOptionNone = 0,
  kProblemFeedbackOptionOtherMessage = 1,
};

class PELMORA_RTC_API IRTCVideo {
 public:
  virtual int registerVideoFrameObserver(IVideoFrameObserver* observer) = 0;
  virtual int registerAudioFrameObserver(IAudioFrameObserver* observer) = 0;
  // A new room of this engine, or null; released by its own destroy().
  virtual IRTCRoom* createRTCRoom(const char* room_id) = 0;
  // Hands the frames of a public stream to sink; null stops the calls before it
  // returns.
  virtual int setPublicStreamVideoSink(const char* stream_id, IVideoSink* sink,
                                       VideoPixelFormat format) = 0;

  // ---- audio capture, playback and voice
  virtual int setPlaybackVolume(int volume) = 0;
  virtual int muteAudioPlayback(bool mute) = 0;
  virtual int startAudioCapture() = 0;
  virtual int stopAudioCapture() = 0;
  virtual int setAudioProfile(int profile) = 0;
  virtual int setVoiceChangerType(int type) = 0;
  virtual int setVoiceReverbType(int type) = 0;
  virtual int setRemoteAudioPlaybackVolume(const char* room_id, const char* user_id,
                                           int volume) = 0;
  virtual int setCaptureVolume(int index, int volume) = 0;
  // Reports of the captured and the remote users' audio (levels, spectrum).
  virtual int enableAudioPropertiesReport(const AudioPropertiesConfig* config) = 0;
  virtual int setLocalVoicePitch(int pitch) = 0;
  virtual int enableVocalInstrumentBalance(bool enable) = 0;
  // ---- end of audio capture, playback and voice

  // ---- network, priority, encryption and runtime settings
  virtual int setBusinessId(const char* business_id) = 0;
  virtual int setPublishFallbackOption(int option) = 0;
  virtual int setSubscribeFallbackOption(int option) = 0;
  virtual int setRemoteUserPriority(const char* room_id, const char* user_id, int priority) = 0;
  // Probes of the uplink and downlink until stopNetworkDetection.
  virtual int startNetworkDetection(bool is_test_uplink, int expected_uplink_bitrate,
                                    bool is_test_downlink, int expected_downlink_bitrate) = 0;
  virtual int stopNetworkDetection() = 0;
  virtual int setRuntimeParameters(const char* json_string) = 0;
  virtual int setEncryptInfo(int type, const char* key, int key_size) = 0;
  virtual int feedback(const ProblemFeedbackOption* options, int count,
                       const char* problem_desc) = 0;
  // ---- end of network, priority, encryption and runtime settings

  // ---- messaging outside rooms
  // Sends answer their message id; results and received messages arrive as events.
  virtual int64_t login(const char* token, const char* uid) = 0;
  virtual int logout() = 0;
  virtual int updateLoginToken(const char* token) = 0;
  virtual int setServerParams(const char* signature, const char* url) = 0;
  virtual int getPeerOnlineStatus(const char* peer_user_id) = 0;
  virtual int64_t sendUserMessageOutsideRoom(const char* uid, const char* message,
                                             MessageConfig config) = 0;
  virtual int64_t sendUserBinaryMessageOutsideRoom(const char* uid, int length,
                                                   const uint8_t* message,
                                                   MessageConfig config) = 0;
  virtual int64_t sendServerMessage(const char* message) = 0;
  virtual int64_t sendServerBinaryMessage(int length, const uint8_t* message) = 0;
  // ---- end of messaging outside rooms

  // ---- video capture and encoder settings
  // (records in rtc_video_defines.h)
  virtual int startVideoCapture() = 0;
  virtual int stopVideoCapture() = 0;
  // MirrorType: 0 none, 1 local render, 3 local render and encoder.
  virtual int setLocalVideoMirrorType(int32_t mirror_type) = 0;
  // 0 front, 1 back.
  virtual int switchCamera(int32_t camera_id) = 0;
  // configs: count profiles, main stream first.
  virtual int setVideoEncoderConfig(const struct VideoEncoderConfig* configs, int count) = 0;
  virtual int setScreenVideoEncoderConfig(const struct VideoEncoderConfig* config) = 0;
  virtual int setMaxVideoEncoderConfig(const struct VideoEncoderConfig* config) = 0;
  virtual int setVideoCaptureConfig(const struct VideoCaptureConfig* config) = 0;
  virtual int enableSimulcastMode(bool enabled) = 0;
  virtual int sendSEIMessage(int32_t stream_index, const uint8_t* message, int length,
                             int repeat_count) = 0;
  // ---- end of video capture and encoder settings

  // ---- screen capture sources, control and screen audio
  // A new list the caller releases once, or null.
  virtual class IScreenCaptureSourceList* getScreenCaptureSourceList() = 0;
  // A picture (4 bytes a pixel in plane 0) within max_width x max_height that
  // the caller releases once, or null.
  virtual IVideoFrame* getThumbnail(int32_t source_type, int64_t source_id, int max_width,
                                    int max_height) = 0;
  virtual IVideoFrame* getWindowAppIcon(int64_t source_id, int max_width, int max_height) = 0;
  virtual int setScreenAudioStreamIndex(int32_t stream_index) = 0;
  virtual int startScreenAudioCapture() = 0;
  virtual int startMacScreenAudioCapture(const char* device_id) = 0;
  virtual int stopScreenAudioCapture() = 0;
  virtual int startScreenVideoCapture(const struct ScreenCaptureSourceInfo* source,
                                      const struct ScreenCaptureParameters* params) = 0;
  virtual int updateScreenCaptureRegion(const struct RegionRect* region) = 0;
  virtual int updateScreenCaptureHighlightConfig(const struct HighlightConfig* config) = 0;
  virtual int updateScreenCaptureMouseCursor(int32_t capture_mouse_cursor) = 0;
  virtual int updateScreenCaptureFilterConfig(const struct FilterConfig* config) = 0;
  virtual int stopScreenVideoCapture() = 0;
  // ---- end of screen capture sources, control and screen audio

  // ---- audio mixing
  // Owned by the engine; null when mixing is unavailable.
  virtual IAudioMixingManager* getAudioMixingManager() = 0;
  // ---- end of audio mixing

  // ---- audio and video devices and device tests
  // Owned by the engine; null when the devices are unavailable.
  virtual IAudioDeviceManager* getAudioDeviceManager() = 0;
  virtual IVideoDeviceManager* getVideoDeviceManager() = 0;
  // Reports onEchoTestResult until stopEchoTest(); delay_time is in ms.
  virtual int startEchoTest(EchoTestConfig config, int delay_time) = 0;
  virtual int stopEchoTest() = 0;
  // ---- end of audio and video devices and device tests

  // ---- video effects, background and watermarks
  // The engine's effect interface, or null; never released by the caller.
  virtual class IVideoEffect* getVideoEffectInterface() = 0;
  virtual int enableEffectBeauty(bool enabled) = 0;
  virtual int setBeautyIntensity(int32_t beauty_mode, float intensity) = 0;
  virtual int setVideoWatermark(int32_t stream_index, const char* image_path,
                                struct WatermarkConfig config) = 0;
  virtual int clearVideoWatermark(int32_t stream_index) = 0;
  // ---- end of video effects, background and watermarks

  // ---- file recording and speech recognition
  // Records stream `type` into a file in config.dir_path; the state and the
  // progress arrive as onRecordingStateUpdate and onRecordingProgressUpdate.
  virtual int startFileRecording(StreamIndex type, RecordingConfig config,
                                 RecordingType recording_type) = 0;
  virtual int stopFileRecording(StreamIndex type) = 0;
  // handler is kept and called until stopASR().
  virtual int startASR(const ASRConfig* config, ISpeechRecognitionEventHandler* handler) = 0;
  virtual int stopASR() = 0;
  // ---- end of file recording and speech recognition

  // ---- live transcoding, single-stream push and public streams
  // The parameter objects are read during the call only; observers are kept
  // until the task stops.
  virtual int startLiveTranscoding(const char* task_id, ITranscoderParam* param,
                                   ITranscoderObserver* observer) = 0;
  virtual int updateLiveTranscoding(const char* task_id, ITranscoderParam* param) = 0;
  virtual int stopLiveTranscoding(const char* task_id) = 0;
  virtual int startPushSingleStreamToCDN(const char* task_id, PushSingleStreamParam* param,
                                         ISingleStreamPushObserver* observer) = 0;
  virtual int stopPushStreamToCDN(const char* task_id) = 0;
  virtual int startPushPublicStream(const char* public_stream_id, IPublicStreamParam* param) = 0;
  virtual int updatePublicStreamParam(const char* public_stream_id,
                                      IPublicStreamParam* param) = 0;
  virtual int stopPushPublicStream(const char* public_stream_id) = 0;
  // The stream's frames go to the sink set for its id (setPublicStreamVideoSink).
  virtual int startPlayPublicStream(const char* public_stream_id) = 0;
  virtual int stopPlayPublicStream(const char* public_stream_id) = 0;
  // ---- end of live transcoding, single-stream push and public streams

 protected:
  virtual ~IRTCVideo();
};

// Answers the engine, or null on failure (an empty app id fails).
PELMORA_RTC_API IRTCVideo* createRTCVideo(const char* app_id, IRTCVideoEventHandler* handler,
                                          const char* parameters);
// Destroys the engine; no listener is called once it returns.
PELMORA_RTC_API void destroyRTCVideo();
PELMORA_RTC_API const char* getSDKVersion();
PELMORA_RTC_API const char* getErrorDescription(int code);

}  // namespace tavrortc
