// The stand-in engine's inner state: journal, scripted answers, threads and
// the simulations that run while an engine exists.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "PelmoraRTC/PelmoraRTC.h"

namespace standin {

using json = nlohmann::json;

// A text argument as the journal keeps it: null stays null.
inline json text(const char* s) { return s ? json(std::string(s)) : json(nullptr); }
inline json bytes(const uint8_t* p, int n) {
  json a = json::array();
  for (int i = 0; p && i < n; ++i) a.push_back(p[i]);
  return a;
}

// A report interval of the parameter text in ms (1 to an hour), or 0 when it
// asks for none.
inline int intervalMs(const json& params, const char* key) {
  const json& v = params.value(key, json());
  if (!v.is_number() || v.get<double>() < 1) return 0;
  return v.get<double>() > 3600000 ? 3600000 : static_cast<int>(v.get<double>());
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

  // ---- audio capture, playback and voice
  // ---- end of audio capture, playback and voice

  // ---- network, priority, encryption and runtime settings
  // ---- end of network, priority, encryption and runtime settings

  // ---- messaging outside rooms
  // ---- end of messaging outside rooms

  // ---- video capture and encoder settings
  // ---- end of video capture and encoder settings

  // ---- screen capture sources, control and screen audio
  // ---- end of screen capture sources, control and screen audio

  // ---- audio mixing
  // ---- end of audio mixing

  // ---- audio and video devices and device tests
  // ---- end of audio and video devices and device tests

  // ---- video effects, background and watermarks
  // ---- end of video effects, background and watermarks

  // ---- file recording and speech recognition
  // ---- end of file recording and speech recognition

  // ---- live transcoding, single-stream push and public streams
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

  // ---- audio, network and messaging state
  // ---- end of audio, network and messaging state

  // ---- video capture and screen state
  // ---- end of video capture and screen state

  // ---- devices and mixing state
  // ---- end of devices and mixing state

  // ---- recording, speech, transcoding and public stream state
  // ---- end of recording, speech, transcoding and public stream state
};

// The live engine, or null. Only the main thread creates and destroys it.
PELMORA_RTC_API StandInVideo* currentEngine();

// Rooms (room.cpp) outlive their engine: its shutdown stops their threads and
// leaves them inert until their own destroy().
PELMORA_RTC_API void roomsEngineShutdown(StandInVideo* engine);
// Runs task with the listeners of every live room named roomId, on `threads`
// fresh threads, `repeat` times each; answers the number of such rooms.
PELMORA_RTC_API int roomFire(const std::string& roomId, const Task& task, int threads, int repeat);

// Runs task on `threads` fresh stand-in threads, `repeat` times each, and
// returns when all are done. False when there is no engine.
PELMORA_RTC_API bool driverFire(const Task& task, int threads, int repeat);
// Queues task to run on a stand-in thread while destroyRTCVideo() runs.
PELMORA_RTC_API bool driverFireDuringDestroy(Task task);

}  // namespace standin
