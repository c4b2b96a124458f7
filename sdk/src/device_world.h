// The stand-in's simulated devices, device tests and audio mixing players.
// Their events come from the engine's timer thread, one at a time, so they
// keep the order in which the calls made them.
#pragma once

#include <array>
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
#include "use_counters.h"

namespace standin {

enum class DeviceKind { kAudioPlayback = 0, kAudioCapture = 1, kVideoCapture = 2 };
// "audio_playback", "audio_capture", "video_capture"; false for any other name.
PELMORA_RTC_API bool deviceKindByName(const std::string& name, DeviceKind* kind);

struct SimDevice {
  std::string name;
  std::string id;
};

// The device a capture runs on: its id ("" when there is none), its volume
// (0 to 255, 100 leaves the signal as it is) and mute.
struct CaptureDevice {
  std::string id;
  unsigned int volume = 100;
  bool mute = false;
};

// What tells the devices apart in what they capture: k, the sum of the id's
// bytes mod 8, gives a microphone's tone of 220 + 44k Hz and a camera's tint
// of 16k.
PELMORA_RTC_API double deviceToneHz(const std::string& id);
PELMORA_RTC_API int deviceTint(const std::string& id);

// Collections handed out and given back, over the process; a use after
// release is getCount() or getDevice() after release().
using CollectionCounts = UseCounts;
PELMORA_RTC_API CollectionCounts collectionCounts();
PELMORA_RTC_API void resetCollectionCounts();

class AudioDevices;
class SoundFile;
class VideoDevices;
class MixingPlayers;

class PELMORA_RTC_API DeviceWorld : public std::enable_shared_from_this<DeviceWorld> {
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
  // The current device of kind, as capture uses it.
  CaptureDevice captureDevice(DeviceKind kind);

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

  StandInVideo& engine() { return m_engine; }
  // Runs task on the timer thread after the tasks already due.
  void post(std::function<void()> task);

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
  bool playbackTestTick();

  StandInVideo& m_engine;
  std::mutex m_mutex;
  std::array<Kind, 3> m_kinds;
  // Playback device test: its file, report interval and run number.
  std::unique_ptr<SoundFile> m_pTestSound;
  int m_testIntervalMs = 0;
  int64_t m_testAtMs = 0;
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
