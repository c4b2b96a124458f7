// The stand-in engine's inner state: journal, scripted answers, threads and
// the simulations that run while an engine exists.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "PelmoraRTC/PelmoraRTC.h"

namespace standin {

using json = nlohmann::json;

// Arguments longer than these are journaled as a summary: their length, the
// CRC-32 of all of them ("crc32", 8 hex digits) and their first kJournalHead
// bytes ("head").
constexpr size_t kJournalTextMax = 65536;
constexpr size_t kJournalBytesMax = 4096;
constexpr size_t kJournalHead = 64;
PELMORA_RTC_API json journalSummary(const char* p, size_t n, bool isText);

// A text argument as the journal keeps it: null stays null.
inline json text(const char* s) {
  if (!s) return nullptr;
  size_t n = std::char_traits<char>::length(s);
  return n > kJournalTextMax ? journalSummary(s, n, true) : json(std::string(s, n));
}
// Bytes as an array of numbers.
inline json bytes(const uint8_t* p, int n) {
  if (p && n > 0 && static_cast<size_t>(n) > kJournalBytesMax) {
    return journalSummary(reinterpret_cast<const char*>(p), static_cast<size_t>(n), false);
  }
  json a = json::array();
  for (int i = 0; p && i < n; ++i) a.push_back(p[i]);
  return a;
}

// The number obj[key] as an int within [lo, hi] (above hi: hi); fallback
// when obj has no such number or it is below lo.
inline int boundedKey(const json& obj, const char* key, int fallback, int lo, int hi) {
  if (!obj.is_object()) return fallback;
  auto it = obj.find(key);
  if (it == obj.end() || !it->is_number()) return fallback;
  double v = it->get<double>();
  if (!(v >= lo)) return fallback;
  return v > hi ? hi : static_cast<int>(v);
}

// The number at key of obj, cut to int, when it is 1 or more; else fallback.
inline int positiveInt(const json& obj, const char* key, int fallback) {
  return boundedKey(obj, key, fallback, 1, INT32_MAX);
}

// A report interval of the parameter text in ms (1 to an hour), or 0 when it
// asks for none.
inline int intervalMs(const json& params, const char* key) {
  return boundedKey(params, key, 0, 1, 3600000);
}

// The next time a clock of the given period is due after the tick that was due
// at due: the intervals missed by now are skipped, not caught up.
inline std::chrono::steady_clock::time_point nextDue(std::chrono::steady_clock::time_point due,
                                                     std::chrono::steady_clock::duration period,
                                                     std::chrono::steady_clock::time_point now) {
  due += period;
  if (due <= now && period.count() > 0) due += period * ((now - due) / period + 1);
  return due;
}

// v cut to the range of int.
inline int clampToInt(int64_t v) {
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int>(v);
}

// A JSON number as int: whole numbers keep their low 32 bits, as a cast
// would; fractions and huge values are cut to the range of int, NaN gives 0.
inline int intOf(const json& v) {
  if (!v.is_number_float()) return static_cast<int>(v.get<int64_t>());
  double d = v.get<double>();
  if (!(d == d)) return 0;
  return d >= INT32_MAX ? INT32_MAX : d <= INT32_MIN ? INT32_MIN : static_cast<int>(d);
}

// Journal of every operation the module calls, with deep copies of its arguments.
PELMORA_RTC_API void journalRecord(const std::string& op, json args);
PELMORA_RTC_API std::string journalDump();
PELMORA_RTC_API void journalClear();

// Scripted answers by operation name; a script stays until cleared.
PELMORA_RTC_API void scriptSet(const std::string& op, const std::string& json_value);
PELMORA_RTC_API void scriptClear();
PELMORA_RTC_API bool scriptGet(const std::string& op, json* out);
// The scripted int of op, or fallback.
PELMORA_RTC_API int scriptInt(const std::string& op, int fallback);
PELMORA_RTC_API int64_t scriptInt64(const std::string& op, int64_t fallback);
// True when op is scripted to answer null.
PELMORA_RTC_API bool scriptNull(const std::string& op);

struct Listeners {
  tavrortc::IRTCVideoEventHandler* handler = nullptr;
  tavrortc::IVideoFrameObserver* video = nullptr;
  tavrortc::IAudioFrameObserver* audio = nullptr;
  // Set only for calls aimed at one room (room.cpp).
  tavrortc::IRTCRoomEventHandler* room = nullptr;
  tavrortc::IRangeAudioObserver* range = nullptr;
};
using Task = std::function<void(const Listeners&)>;

class StandInVideo;
class StandInAudioFrame;

// A simulation starts with every engine and runs on threads it spawns there.
using SimStart = void (*)(StandInVideo& engine);
struct PELMORA_RTC_API SimRegistration {
  SimRegistration(const char* name, SimStart start);
};

class PELMORA_RTC_API StandInVideo : public tavrortc::IRTCVideo {
 public:
  StandInVideo(tavrortc::IRTCVideoEventHandler* handler, json params);
  ~StandInVideo() override;

  int registerVideoFrameObserver(tavrortc::IVideoFrameObserver* observer) override;
  int registerAudioFrameObserver(tavrortc::IAudioFrameObserver* observer) override;
  tavrortc::IRTCRoom* createRTCRoom(const char* room_id) override;  // room.cpp
  int setPublicStreamVideoSink(const char* stream_id, tavrortc::IVideoSink* sink,
                               tavrortc::VideoPixelFormat format) override;
  // Hands frame to the sink set for stream_id; false when none is set.
  bool callPublicStreamSink(const std::string& stream_id, tavrortc::IVideoFrame* frame);
  std::vector<std::string> publicStreamSinkIds();

  // Timed tasks on the engine's timer thread (timers.cpp), one at a time.
  // every() runs tick(n), n from 0, after firstMs and then every periodMs until
  // tick answers false or cancel(key); a task of the same key is replaced.
  // cancel() returns once the task no longer runs (unless called by it).
  void every(const std::string& key, int periodMs, std::function<bool(int)> tick, int firstMs = -1);
  void after(const std::string& key, int delayMs, std::function<void()> task);
  // A task of its own, never replaced: for reports that must all arrive.
  void soon(int delayMs, std::function<void()> task);
  void cancel(const std::string& key);
  bool scheduled(const std::string& key);
  void runTimers();  // the timer thread's body

  // ---- audio capture, playback and voice
  int setPlaybackVolume(int volume) override;
  int muteAudioPlayback(bool mute) override;
  int startAudioCapture() override;
  int stopAudioCapture() override;
  int setAudioProfile(int profile) override;
  int setVoiceChangerType(int type) override;
  int setVoiceReverbType(int type) override;
  int setRemoteAudioPlaybackVolume(const char* room_id, const char* user_id, int volume) override;
  int setCaptureVolume(int index, int volume) override;
  int enableAudioPropertiesReport(const tavrortc::AudioPropertiesConfig* config) override;
  int setLocalVoicePitch(int pitch) override;
  int enableVocalInstrumentBalance(bool enable) override;
  // The microphone on its capture device: 10 ms frames of the device's tone
  // to onRecordAudioFrame while on, onFirstLocalAudioFrame after the first of
  // each start. With no device it fails; the state is reported when it
  // changes, and on every failed start.
  void startMicrophone();
  // Fills frame with ms of what the microphone captures now: the device's
  // tone at the capture volume and the device's volume, silence while off or
  // muted. Answers the RMS, 0 to 1.
  double captureMicrophone(StandInAudioFrame& frame, int ms, double* phase);
  // The capture device went with none left (device_world.cpp).
  void microphoneLost();
  // Ends the microphone's capture, reporting state and error; nothing when off.
  void stopMicrophone(tavrortc::LocalAudioStreamState state, tavrortc::LocalAudioStreamError error);
  // A new engine's controls: microphone off, full capture volume, logged out.
  void resetControls();
  // ---- end of audio capture, playback and voice

  // ---- network, priority, encryption and runtime settings
  int setBusinessId(const char* business_id) override;
  int setPublishFallbackOption(int option) override;
  int setSubscribeFallbackOption(int option) override;
  int setRemoteUserPriority(const char* room_id, const char* user_id, int priority) override;
  int startNetworkDetection(bool is_test_uplink, int expected_uplink_bitrate, bool is_test_downlink,
                            int expected_downlink_bitrate) override;
  int stopNetworkDetection() override;
  int setRuntimeParameters(const char* json_string) override;
  int setEncryptInfo(int type, const char* key, int key_size) override;
  int feedback(const tavrortc::ProblemFeedbackOption* options, int count,
               const char* problem_desc) override;
  // ---- end of network, priority, encryption and runtime settings

  // ---- messaging outside rooms
  int64_t login(const char* token, const char* uid) override;
  int logout() override;
  int updateLoginToken(const char* token) override;
  int setServerParams(const char* signature, const char* url) override;
  int getPeerOnlineStatus(const char* peer_user_id) override;
  int64_t sendUserMessageOutsideRoom(const char* uid, const char* message,
                                     tavrortc::MessageConfig config) override;
  int64_t sendUserBinaryMessageOutsideRoom(const char* uid, int length, const uint8_t* message,
                                           tavrortc::MessageConfig config) override;
  int64_t sendServerMessage(const char* message) override;
  int64_t sendServerBinaryMessage(int length, const uint8_t* message) override;
  // ---- end of messaging outside rooms

  // ---- video capture and encoder settings
  int startVideoCapture() override;
  int stopVideoCapture() override;
  int setLocalVideoMirrorType(int32_t mirror_type) override;
  int switchCamera(int32_t camera_id) override;
  int setVideoEncoderConfig(const tavrortc::VideoEncoderConfig* configs, int count) override;
  int setScreenVideoEncoderConfig(const tavrortc::VideoEncoderConfig* config) override;
  int setMaxVideoEncoderConfig(const tavrortc::VideoEncoderConfig* config) override;
  int setVideoCaptureConfig(const tavrortc::VideoCaptureConfig* config) override;
  int enableSimulcastMode(bool enabled) override;
  int sendSEIMessage(int32_t stream_index, const uint8_t* message, int length,
                     int repeat_count) override;
  // The camera, screens, windows and effects (video_world.h), started over
  // for each new engine.
  struct VideoWorld;
  void startVideoWorld();
  // The camera went with none left (device_world.cpp).
  void cameraLost();
  // ---- end of video capture and encoder settings

  // ---- screen capture sources, control and screen audio
  tavrortc::IScreenCaptureSourceList* getScreenCaptureSourceList() override;
  tavrortc::IVideoFrame* getThumbnail(int32_t source_type, int64_t source_id, int max_width,
                                      int max_height) override;
  tavrortc::IVideoFrame* getWindowAppIcon(int64_t source_id, int max_width,
                                          int max_height) override;
  int setScreenAudioStreamIndex(int32_t stream_index) override;
  int startScreenAudioCapture() override;
  int startMacScreenAudioCapture(const char* device_id) override;
  int stopScreenAudioCapture() override;
  int startScreenVideoCapture(const tavrortc::ScreenCaptureSourceInfo* source,
                              const tavrortc::ScreenCaptureParameters* params) override;
  int updateScreenCaptureRegion(const tavrortc::RegionRect* region) override;
  int updateScreenCaptureHighlightConfig(const tavrortc::HighlightConfig* config) override;
  int updateScreenCaptureMouseCursor(int32_t capture_mouse_cursor) override;
  int updateScreenCaptureFilterConfig(const tavrortc::FilterConfig* config) override;
  int stopScreenVideoCapture() override;
  // ---- end of screen capture sources, control and screen audio

  // ---- audio mixing
  tavrortc::IAudioMixingManager* getAudioMixingManager() override;  // device_world.cpp
  // ---- end of audio mixing

  // ---- audio and video devices and device tests
  tavrortc::IAudioDeviceManager* getAudioDeviceManager() override;  // device_world.cpp
  tavrortc::IVideoDeviceManager* getVideoDeviceManager() override;
  int startEchoTest(tavrortc::EchoTestConfig config, int delay_time) override;
  int stopEchoTest() override;
  // The devices, device tests and mixing players of this engine
  // (device_world.h); startDeviceWorld() makes them anew for every create,
  // before the simulations start.
  class DeviceWorld* deviceWorld();
  void startDeviceWorld();
  // ---- end of audio and video devices and device tests

  // ---- video effects, background and watermarks
  tavrortc::IVideoEffect* getVideoEffectInterface() override;
  int enableEffectBeauty(bool enabled) override;
  int setBeautyIntensity(int32_t beauty_mode, float intensity) override;
  int setVideoWatermark(int32_t stream_index, const char* image_path,
                        tavrortc::WatermarkConfig config) override;
  int clearVideoWatermark(int32_t stream_index) override;
  // ---- end of video effects, background and watermarks

  // ---- file recording and speech recognition
  // What these operations start runs in the engine's stream world
  // (sim_streams.cpp), made by the first use.
  class StreamWorld;
  StreamWorld& streams();
  int startFileRecording(tavrortc::StreamIndex type, tavrortc::RecordingConfig config,
                         tavrortc::RecordingType recording_type) override;
  int stopFileRecording(tavrortc::StreamIndex type) override;
  int startASR(const tavrortc::ASRConfig* config,
               tavrortc::ISpeechRecognitionEventHandler* handler) override;
  int stopASR() override;
  // ---- end of file recording and speech recognition

  // ---- live transcoding, single-stream push and public streams
  int startLiveTranscoding(const char* task_id, tavrortc::ITranscoderParam* param,
                           tavrortc::ITranscoderObserver* observer) override;
  int updateLiveTranscoding(const char* task_id, tavrortc::ITranscoderParam* param) override;
  int stopLiveTranscoding(const char* task_id) override;
  int startPushSingleStreamToCDN(const char* task_id, tavrortc::PushSingleStreamParam* param,
                                 tavrortc::ISingleStreamPushObserver* observer) override;
  int stopPushStreamToCDN(const char* task_id) override;
  int startPushPublicStream(const char* public_stream_id,
                            tavrortc::IPublicStreamParam* param) override;
  int updatePublicStreamParam(const char* public_stream_id,
                              tavrortc::IPublicStreamParam* param) override;
  int stopPushPublicStream(const char* public_stream_id) override;
  int startPlayPublicStream(const char* public_stream_id) override;
  int stopPlayPublicStream(const char* public_stream_id) override;
  // ---- end of live transcoding, single-stream push and public streams

  void setHandler(tavrortc::IRTCVideoEventHandler* handler);
  Listeners listeners();
  const json& params() const { return m_params; }

  // Runs body on a thread of the engine's own, joined by shutdown().
  void spawn(std::function<void()> body);
  // Sleeps up to ms; false once the engine is shutting down.
  bool sleepFor(int ms);
  bool stopping() const { return m_stopping.load(); }
  void runDuringShutdown(Task task);
  // Runs the tasks queued for shutdown, stops and joins every thread and
  // forgets the sinks. The object stays valid and inert until reopen().
  void shutdown();
  // Starts over as a new engine after shutdown().
  void reopen(tavrortc::IRTCVideoEventHandler* handler, json params);

 private:
  std::mutex m_mutex;
  std::condition_variable m_wake;
  Listeners m_listeners;
  json m_params;
  std::atomic<bool> m_stopping{false};
  std::vector<std::thread> m_threads;
  std::vector<Task> m_shutdownTasks;
  // Public-stream sinks (frames.cpp); a sink is busy while a call to it runs.
  std::mutex m_sinkMutex;
  std::condition_variable m_sinkIdle;
  std::map<std::string, tavrortc::IVideoSink*> m_sinks;
  std::map<tavrortc::IVideoSink*, int> m_sinkCalls;
  // Timed tasks (timers.cpp).
  struct Timer {
    std::chrono::steady_clock::time_point due;
    int periodMs = 0;
    int n = 0;
    std::function<bool(int)> tick;
    uint64_t serial = 0;
  };
  std::mutex m_timerMutex;
  std::condition_variable m_timerWake;
  std::map<std::string, Timer> m_timers;
  std::string m_timerRunning;  // key of the task running now
  uint64_t m_timerSerial = 0;
  uint64_t m_soonSerial = 0;
  std::thread::id m_timerThread;

  // ---- audio, network and messaging state
  std::mutex m_audioMutex;
  bool m_microphoneOn = false;
  int m_captureVolume = 100;  // percent, of the main stream
  double m_micRms = 0;        // of the last 10 ms captured, 0 to 1
  std::atomic<bool> m_loggedIn{false};
  // ---- end of audio, network and messaging state

  // ---- video capture and screen state
  std::shared_ptr<VideoWorld> m_videoWorld;
  // ---- end of video capture and screen state

  // ---- devices and mixing state
  std::shared_ptr<DeviceWorld> m_pDeviceWorld;
  // ---- end of devices and mixing state

  // ---- recording, speech, transcoding and public stream state
  std::shared_ptr<StreamWorld> m_streams;
  // ---- end of recording, speech, transcoding and public stream state
};

// The live engine, or null. Only the main thread creates and destroys it.
PELMORA_RTC_API StandInVideo* currentEngine();

// What every call of a room whose engine was destroyed answers (a send answers
// it as its message id).
constexpr int kErrorEngineDestroyed = -5;

// Rooms (room.cpp) outlive their engine: its shutdown stops their threads and
// leaves them inert until their own destroy().
PELMORA_RTC_API void roomsEngineShutdown(StandInVideo* engine);
// Room id and user id of every remote user present in a joined room of engine.
PELMORA_RTC_API std::vector<std::pair<std::string, std::string>> presentRemoteUsers(
    StandInVideo* engine);
// The playback volume (percent) of a remote user's audio in the rooms named
// roomId of engine.
PELMORA_RTC_API void roomsSetRemoteVolume(StandInVideo* engine, const std::string& roomId,
                                          const std::string& userId, int volume);
// A driver move of a remote user in every live room named roomId: action
// "join" (args: a remote user as in "remote_users"), "publish" / "unpublish"
// ({uid, type, screen}) or "leave" ({uid, reason}). Answers the number of
// rooms reached, -1 for an unknown action.
PELMORA_RTC_API int roomRemoteUser(const std::string& roomId, const std::string& action,
                                   const json& args);
// Runs task with the listeners of every live room named roomId, on `threads`
// fresh threads, `repeat` times each; answers the number of rooms it called.
PELMORA_RTC_API int roomFire(const std::string& roomId, const Task& task, int threads, int repeat);

// Runs task on `threads` fresh stand-in threads, `repeat` times each, and
// returns when all are done. False when there is no engine.
PELMORA_RTC_API bool driverFire(const Task& task, int threads, int repeat);
// Queues task to run on a stand-in thread while destroyRTCVideo() runs.
PELMORA_RTC_API bool driverFireDuringDestroy(Task task);
// Runs task on the engine's timer thread delayMs from now, after every timed
// task due before it. False when there is no engine.
PELMORA_RTC_API bool driverFireLater(Task task, int delayMs);

}  // namespace standin
