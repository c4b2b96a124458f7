// The stand-in's simulated devices, device tests and audio mixing players.
// Their events come from one timeline thread per engine, so they keep the
// order in which the calls made them.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "standin.h"

namespace standin {

// Timed tasks run in order on one engine thread.
class Timeline {
 public:
  using Clock = std::chrono::steady_clock;

  // Runs the tasks on a thread of engine until it shuts down.
  void start(StandInVideo& engine);
  // Runs task at when, replacing a task of the same key that still waits.
  void at(const std::string& key, Clock::time_point when, std::function<void()> task);
  void cancel(const std::string& key);
  // Runs task after the tasks already due.
  void post(std::function<void()> task);
  size_t waiting();

 private:
  using Slot = std::pair<Clock::time_point, uint64_t>;
  struct Entry {
    std::string key;
    std::function<void()> task;
  };
  void run(StandInVideo& engine);
  void add(const std::string& key, Clock::time_point when, std::function<void()> task);

  std::mutex m_mutex;
  std::condition_variable m_wake;
  uint64_t m_seq = 0;
  std::map<Slot, Entry> m_queue;
  std::map<std::string, Slot> m_keyed;
};

enum class DeviceKind { kAudioPlayback = 0, kAudioCapture = 1, kVideoCapture = 2 };
// "audio_playback", "audio_capture", "video_capture"; false for any other name.
PELMORA_RTC_API bool deviceKindByName(const std::string& name, DeviceKind* kind);

struct SimDevice {
  std::string name;
  std::string id;
};

// Collections handed out and given back, over the process.
struct CollectionCounts {
  int64_t made = 0;
  int64_t released = 0;
  int64_t overReleased = 0;      // release() of a collection already released
  int64_t usedAfterRelease = 0;  // getCount() or getDevice() after release()
};
PELMORA_RTC_API CollectionCounts collectionCounts();
PELMORA_RTC_API void resetCollectionCounts();

class AudioDevices;
class SoundFile;
class VideoDevices;
class MixingPlayers;

class PELMORA_RTC_API DeviceWorld {
 public:
  DeviceWorld(StandInVideo& engine, const json& params);
  ~DeviceWorld();

  tavrortc::IAudioDeviceManager* audioManager();
  tavrortc::IVideoDeviceManager* videoManager();
  tavrortc::IAudioMixingManager* mixingManager();
  int startEchoTest(const tavrortc::EchoTestConfig& config, int delay);
  int stopEchoTest();

  // Driver: a device plugged in (first in the list when asDefault) or
  // unplugged, reported by the device state event; false when the id is
  // already there, or not there.
  bool plug(DeviceKind kind, SimDevice device, bool asDefault);
  bool unplug(DeviceKind kind, const std::string& id);
  json state(DeviceKind kind);

  // For the managers (device_world.cpp).
  std::vector<SimDevice> list(DeviceKind kind);
  int choose(DeviceKind kind, const char* id);
  int current(DeviceKind kind, char* buffer);
  void follow(DeviceKind kind, bool on);
  int setVolume(DeviceKind kind, unsigned int volume);
  int volume(DeviceKind kind, unsigned int* volume);
  int setMute(DeviceKind kind, bool mute);
  int mute(DeviceKind kind, bool* mute);
  int initForTest(DeviceKind kind, const char* id);
  int startPlaybackTest(const char* path, unsigned int interval);
  int stopPlaybackTest();

  Timeline& timeline() { return m_timeline; }
  StandInVideo& engine() { return m_engine; }

 private:
  struct Kind {
    std::vector<SimDevice> devices;  // the first is the system default
    std::string current;
    bool follow = false;
    unsigned int volume = 100;
    bool mute = false;
    std::string testDevice;
  };
  bool has(const Kind& k, const std::string& id) const;
  void reportState(DeviceKind kind, const std::string& id, tavrortc::MediaDeviceState state);
  void playbackTestTick(uint64_t run, Timeline::Clock::time_point due);

  StandInVideo& m_engine;
  Timeline m_timeline;
  std::mutex m_mutex;
  std::array<Kind, 3> m_kinds;
  // Playback device test: its file, report interval and run number.
  std::unique_ptr<SoundFile> m_pTestSound;
  int m_testIntervalMs = 0;
  int64_t m_testAtMs = 0;
  uint64_t m_testRun = 0;
  bool m_echoRunning = false;
  uint64_t m_echoRun = 0;
  std::unique_ptr<AudioDevices> m_pAudio;
  std::unique_ptr<VideoDevices> m_pVideo;
  std::shared_ptr<MixingPlayers> m_pMixing;
};

// The mixing players of one engine (mixing_players.cpp).
std::shared_ptr<MixingPlayers> makeMixingPlayers(DeviceWorld& world);
tavrortc::IAudioMixingManager* mixingManagerOf(MixingPlayers& players);

// Writes text into a device buffer as the SDK does: up to its size, with a
// terminating zero only when there is room for one.
inline void writeDeviceText(char* buffer, const std::string& text) {
  size_t n = text.size() < size_t(tavrortc::kMaxDeviceIdLength) ? text.size()
                                                                : tavrortc::kMaxDeviceIdLength;
  std::memcpy(buffer, text.data(), n);
  if (n < size_t(tavrortc::kMaxDeviceIdLength)) buffer[n] = '\0';
}

// Journals op with args; a scripted int answer stands in for the operation
// (it changes nothing and writes nothing) and is stored in *answer.
PELMORA_RTC_API bool scriptedCall(const char* op, json args, int* answer);

// Journals op with args and answers its script, or else body().
template <class Body>
int scriptedOr(const char* op, json args, Body body) {
  int answer = 0;
  return scriptedCall(op, std::move(args), &answer) ? answer : body();
}

}  // namespace standin
