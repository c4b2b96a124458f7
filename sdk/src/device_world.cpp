// Simulated devices, the device tests and the echo test. The parameter text
// may name the devices of each kind ("audio_playback_devices",
// "audio_capture_devices", "video_capture_devices": [{"name", "id"}], the first
// being the system default); by default there are two or three of each.
#include "device_world.h"

#include <algorithm>
#include <atomic>

#include "graveyard.h"
#include "sound_file.h"

namespace standin {

using tavrortc::IAudioDeviceCollection;
using tavrortc::IVideoDeviceCollection;

namespace {

// Keeps an engine's simulated devices in a DeviceWorld: a list for each DeviceKind with its
// current device, volume, mute and follow flag, guarded by one mutex. Manager calls are journaled,
// and unless a scripted answer replaces them they read or change that state; the driver's plug and
// unplug change the same lists. Events are raised with the mutex released, from engine tasks that
// hold only a weak pointer to the world and do nothing once it is gone. Enumerating hands out a
// snapshot that the caller gives back with release(). The managers exist only after
// startDeviceWorld.
constexpr const char* kPlaybackTestKey = "devices.playback-test";
constexpr const char* kEchoTestKey = "devices.echo-test";
// One hour. The ceiling also keeps the narrowing to int in clampInterval within range.
constexpr int kMaxIntervalMs = 3600000;
constexpr unsigned int kMaxVolume = 255;

UseCounters g_counts;

}  // namespace

// ---- collections

bool scriptedCall(const char* op, json args, int* answer) {
  // Journaled before the script is looked up, so the call is on record whether or not a scripted
  // answer replaces it.
  journalRecord(op, std::move(args));
  json v;
  // A script entry that is not a number counts as none here: *answer stays untouched and the
  // caller runs the real operation.
  if (!scriptGet(op, &v) || !v.is_number()) return false;
  *answer = intOf(v);
  return true;
}

namespace {

// A snapshot of the devices of one kind, for either collection interface.
class DeviceCollection final : public IAudioDeviceCollection, public IVideoDeviceCollection {
 public:
  // Owns its copy of the list, so a later plug or unplug changes neither the count nor the order
  // that the caller is walking through.
  DeviceCollection(const char* iface, std::vector<SimDevice> devices)
      : m_iface(iface), m_devices(std::move(devices)) {
    g_counts.made++;
  }
  ~DeviceCollection() override = default;

  int getCount() override {
    std::string op = m_iface + "::getCount";
    journalRecord(op, json::object());
    // After release the answer is 0 and the script is not asked. Before it, a script may give a
    // count other than the number held, while getDevice checks its index against the real list.
    if (m_released) {
      g_counts.usedAfterRelease++;
      return 0;
    }
    return scriptInt(op, static_cast<int>(m_devices.size()));
  }

  int getDevice(int index, char device_name[tavrortc::kMaxDeviceIdLength],
                char device_id[tavrortc::kMaxDeviceIdLength]) override {
    return scriptedOr((m_iface + "::getDevice").c_str(), {{"index", index}}, [&] {
      if (m_released) {
        g_counts.usedAfterRelease++;
        return -3;
      }
      // Valid indexes run from 0 to size - 1. Both buffers are needed, and nothing is written when
      // either is null.
      if (index < 0 || index >= static_cast<int>(m_devices.size()) || !device_name || !device_id) {
        return -2;
      }
      writeDeviceText(device_name, m_devices[index].name);
      writeDeviceText(device_id, m_devices[index].id);
      return 0;
    });
  }

  void release() override {
    journalRecord(m_iface + "::release", json::object());
    // The exchange lets exactly one caller through, even when two threads release at once. Each
    // later release is only counted.
    if (m_released.exchange(true)) {
      g_counts.overReleased++;
      return;
    }
    g_counts.released++;
    // Buried, not deleted on the spot: getCount and getDevice read m_released after a release,
    // which needs the object to be there still.
    Graveyard<DeviceCollection, 1024>::instance().bury(this);
  }

 private:
  std::string m_iface;
  std::vector<SimDevice> m_devices;
  std::atomic<bool> m_released{false};
};

// A list operation: null when scripted so.
DeviceCollection* enumerate(const char* op, const char* iface, std::vector<SimDevice> devices) {
  journalRecord(op, json::object());
  // A scripted null returns before a collection is built, so the count of those made does not
  // rise.
  if (scriptNull(op)) return nullptr;
  return new DeviceCollection(iface, std::move(devices));
}

}  // namespace

CollectionCounts collectionCounts() { return g_counts.load(); }

void resetCollectionCounts() { g_counts.reset(); }

// ---- managers

constexpr DeviceKind kPlayback = DeviceKind::kAudioPlayback;
constexpr DeviceKind kCapture = DeviceKind::kAudioCapture;
constexpr DeviceKind kCamera = DeviceKind::kVideoCapture;

// Turns each playback or capture call into a DeviceWorld call with the matching DeviceKind. The
// world owns this object, so the reference stays valid for the object's whole life. A new method
// should go through scriptedOr as these do, or it would be neither journaled nor open to a script.
class AudioDevices final : public tavrortc::IAudioDeviceManager {
 public:
  explicit AudioDevices(DeviceWorld& world) : m_world(world) {}

  IAudioDeviceCollection* enumerateAudioPlaybackDevices() override {
    return enumerate("enumerateAudioPlaybackDevices", "IAudioDeviceCollection",
                     m_world.list(kPlayback));
  }
  IAudioDeviceCollection* enumerateAudioCaptureDevices() override {
    return enumerate("enumerateAudioCaptureDevices", "IAudioDeviceCollection",
                     m_world.list(kCapture));
  }
  void followSystemPlaybackDevice(bool follow) override {
    // The operation returns nothing, but it still passes through scriptedOr: the call is
    // journaled, and a scripted number keeps the follow flag as it was. The int answer is dropped.
    scriptedOr("followSystemPlaybackDevice", {{"follow", follow}}, [&] {
      m_world.follow(kPlayback, follow);
      return 0;
    });
  }
  void followSystemCaptureDevice(bool follow) override {
    scriptedOr("followSystemCaptureDevice", {{"follow", follow}}, [&] {
      m_world.follow(kCapture, follow);
      return 0;
    });
  }
  int setAudioPlaybackDevice(const char* id) override {
    // text(id) serves the journal only. choose() gets the raw pointer, so that it can answer -2
    // for null.
    return scriptedOr("setAudioPlaybackDevice", {{"device_id", text(id)}},
                      [&] { return m_world.choose(kPlayback, id); });
  }
  int setAudioCaptureDevice(const char* id) override {
    return scriptedOr("setAudioCaptureDevice", {{"device_id", text(id)}},
                      [&] { return m_world.choose(kCapture, id); });
  }
  int getAudioPlaybackDevice(char id[tavrortc::kMaxDeviceIdLength]) override {
    return scriptedOr("getAudioPlaybackDevice", json::object(),
                      [&] { return m_world.current(kPlayback, id); });
  }
  int getAudioCaptureDevice(char id[tavrortc::kMaxDeviceIdLength]) override {
    return scriptedOr("getAudioCaptureDevice", json::object(),
                      [&] { return m_world.current(kCapture, id); });
  }
  int setAudioPlaybackDeviceVolume(unsigned int volume) override {
    return scriptedOr("setAudioPlaybackDeviceVolume", {{"volume", volume}},
                      [&] { return m_world.setVolume(kPlayback, volume); });
  }
  int setAudioCaptureDeviceVolume(unsigned int volume) override {
    return scriptedOr("setAudioCaptureDeviceVolume", {{"volume", volume}},
                      [&] { return m_world.setVolume(kCapture, volume); });
  }
  int getAudioPlaybackDeviceVolume(unsigned int* volume) override {
    return scriptedOr("getAudioPlaybackDeviceVolume", json::object(),
                      [&] { return m_world.volume(kPlayback, volume); });
  }
  int getAudioCaptureDeviceVolume(unsigned int* volume) override {
    return scriptedOr("getAudioCaptureDeviceVolume", json::object(),
                      [&] { return m_world.volume(kCapture, volume); });
  }
  int setAudioPlaybackDeviceMute(bool mute) override {
    return scriptedOr("setAudioPlaybackDeviceMute", {{"mute", mute}},
                      [&] { return m_world.setMute(kPlayback, mute); });
  }
  int setAudioCaptureDeviceMute(bool mute) override {
    return scriptedOr("setAudioCaptureDeviceMute", {{"mute", mute}},
                      [&] { return m_world.setMute(kCapture, mute); });
  }
  int getAudioPlaybackDeviceMute(bool* mute) override {
    return scriptedOr("getAudioPlaybackDeviceMute", json::object(),
                      [&] { return m_world.mute(kPlayback, mute); });
  }
  int getAudioCaptureDeviceMute(bool* mute) override {
    return scriptedOr("getAudioCaptureDeviceMute", json::object(),
                      [&] { return m_world.mute(kCapture, mute); });
  }
  int initAudioPlaybackDeviceForTest(const char* id) override {
    return scriptedOr("initAudioPlaybackDeviceForTest", {{"device_id", text(id)}},
                      [&] { return m_world.initForTest(kPlayback, id); });
  }
  int initAudioCaptureDeviceForTest(const char* id) override {
    return scriptedOr("initAudioCaptureDeviceForTest", {{"device_id", text(id)}},
                      [&] { return m_world.initForTest(kCapture, id); });
  }
  int startAudioPlaybackDeviceTest(const char* path, unsigned int interval) override {
    return scriptedOr("startAudioPlaybackDeviceTest",
                      {{"test_audio_file_path", text(path)}, {"interval", interval}},
                      [&] { return m_world.startPlaybackTest(path, interval); });
  }
  int stopAudioPlaybackDeviceTest() override {
    return scriptedOr("stopAudioPlaybackDeviceTest", json::object(),
                      [&] { return m_world.stopPlaybackTest(); });
  }

 private:
  DeviceWorld& m_world;
};

// The camera counterpart of AudioDevices, limited to listing, choosing and reading the current
// device. The camera kind also has volume and mute fields, but no method here sets them.
class VideoDevices final : public tavrortc::IVideoDeviceManager {
 public:
  explicit VideoDevices(DeviceWorld& world) : m_world(world) {}

  IVideoDeviceCollection* enumerateVideoCaptureDevices() override {
    return enumerate("enumerateVideoCaptureDevices", "IVideoDeviceCollection",
                     m_world.list(kCamera));
  }
  int setVideoCaptureDevice(const char* id) override {
    return scriptedOr("setVideoCaptureDevice", {{"device_id", text(id)}},
                      [&] { return m_world.choose(kCamera, id); });
  }
  int getVideoCaptureDevice(char id[tavrortc::kMaxDeviceIdLength]) override {
    return scriptedOr("getVideoCaptureDevice", json::object(),
                      [&] { return m_world.current(kCamera, id); });
  }

 private:
  DeviceWorld& m_world;
};

// ---- the world

bool deviceKindByName(const std::string& name, DeviceKind* kind) {
  static const std::map<std::string, DeviceKind> names = {
      {"audio_playback", kPlayback}, {"audio_capture", kCapture}, {"video_capture", kCamera}};
  auto it = names.find(name);
  // Names must match exactly, including case. An unknown one leaves *kind as it was.
  if (it == names.end()) return false;
  *kind = it->second;
  return true;
}

namespace {

// The order must follow the values of DeviceKind: the constructor uses one index for this table,
// for defaultDevices and for m_kinds.
const char* const kParamKeys[3] = {"audio_playback_devices", "audio_capture_devices",
                                   "video_capture_devices"};

// The index must be 0 to 2 and is not checked. The first entry of each list becomes the current
// device at the start, so reordering a list changes the default.
const std::vector<SimDevice>& defaultDevices(int kind) {
  static const std::vector<SimDevice> lists[3] = {
      {{"Built-in Speakers", "speaker-builtin"},
       {"USB Headset", "speaker-usb-headset"},
       {"HDMI Display Audio", "speaker-hdmi"}},
      {{"Built-in Microphone", "mic-builtin"}, {"USB Headset Microphone", "mic-usb-headset"}},
      {{"Integrated Camera", "camera-integrated"}, {"USB Camera", "camera-usb"}},
  };
  return lists[kind];
}

// Entries {"name", "id"} with a text id, each id once.
std::vector<SimDevice> readDevices(const json& list) {
  std::vector<SimDevice> out;
  for (const json& d : list) {
    // The tests run in this order because a const json may only be indexed by a key that it holds.
    if (!d.is_object() || !d.contains("id") || !d["id"].is_string()) continue;
    SimDevice device{d.value("name", std::string()), d["id"].get<std::string>()};
    bool seen = false;
    // The first entry with an id wins: ids a, b, a give a, b. An empty id is dropped, since an
    // empty current id stands for "no device".
    for (const SimDevice& o : out) seen = seen || o.id == device.id;
    if (!seen && !device.id.empty()) out.push_back(std::move(device));
  }
  return out;
}

// Takes 64 bits so that a large unsigned interval arrives without turning negative: 3000000000
// becomes 3600000, and -5 becomes 0.
int clampInterval(int64_t ms) {
  if (ms <= 0) return 0;
  return ms > kMaxIntervalMs ? kMaxIntervalMs : static_cast<int>(ms);
}

}  // namespace

DeviceWorld::DeviceWorld(StandInVideo& engine, const json& params) : m_engine(engine) {
  for (int k = 0; k < 3; ++k) {
    const json& list = params.is_object() ? params.value(kParamKeys[k], json()) : json();
    // Only a missing or non-array entry brings the default devices. An empty array is taken at its
    // word: that kind starts with no device and an empty current id.
    m_kinds[k].devices = list.is_array() ? readDevices(list) : defaultDevices(k);
    if (!m_kinds[k].devices.empty()) m_kinds[k].current = m_kinds[k].devices.front().id;
  }
  // weak_from_this() is still empty while the constructor runs, so a task given to post() from
  // here would be dropped. Set state directly instead.
  m_pAudio = std::make_unique<AudioDevices>(*this);
  m_pVideo = std::make_unique<VideoDevices>(*this);
  m_pMixing = makeMixingPlayers(*this);
}

// Defined here, where AudioDevices, VideoDevices and SoundFile can be complete types: the
// unique_ptr members cannot delete the forward declarations in the header.
DeviceWorld::~DeviceWorld() = default;

tavrortc::IAudioDeviceManager* DeviceWorld::audioManager() { return m_pAudio.get(); }
tavrortc::IVideoDeviceManager* DeviceWorld::videoManager() { return m_pVideo.get(); }
tavrortc::IAudioMixingManager* DeviceWorld::mixingManager() { return mixingManagerOf(*m_pMixing); }

// Call with m_mutex held. It does not lock by itself, because the mutex is not recursive and the
// callers already own it.
bool DeviceWorld::has(const Kind& k, const std::string& id) const {
  for (const SimDevice& d : k.devices) {
    if (d.id == id) return true;
  }
  return false;
}

std::vector<SimDevice> DeviceWorld::list(DeviceKind kind) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_kinds[int(kind)].devices;
}

int DeviceWorld::choose(DeviceKind kind, const char* id) {
  if (!id) return -2;
  std::lock_guard<std::mutex> lock(m_mutex);
  Kind& k = m_kinds[int(kind)];
  // Checked before anything changes, so an unknown id leaves both the current device and the
  // follow flag alone.
  if (!has(k, id)) return -2;
  // A device chosen by name no longer follows the system's default.
  k.current = id;
  k.follow = false;
  return 0;
}

int DeviceWorld::current(DeviceKind kind, char* buffer) {
  if (!buffer) return -2;
  std::lock_guard<std::mutex> lock(m_mutex);
  const Kind& k = m_kinds[int(kind)];
  // -3 means that there is no device of this kind, as opposed to -2 for a null buffer. The buffer
  // is left unwritten in both cases.
  if (k.current.empty()) return -3;
  writeDeviceText(buffer, k.current);
  return 0;
}

void DeviceWorld::follow(DeviceKind kind, bool on) {
  std::lock_guard<std::mutex> lock(m_mutex);
  Kind& k = m_kinds[int(kind)];
  k.follow = on;
  // Turning following on moves to the first device at once. Turning it off keeps the current
  // device, which then stays when a new default is plugged in.
  if (on && !k.devices.empty()) k.current = k.devices.front().id;
}

int DeviceWorld::setVolume(DeviceKind kind, unsigned int volume) {
  // Refused, not clamped: 255 is accepted, while 256 answers -2 and keeps the old volume.
  if (volume > kMaxVolume) return -2;
  std::lock_guard<std::mutex> lock(m_mutex);
  m_kinds[int(kind)].volume = volume;
  return 0;
}

int DeviceWorld::volume(DeviceKind kind, unsigned int* volume) {
  if (!volume) return -2;
  std::lock_guard<std::mutex> lock(m_mutex);
  *volume = m_kinds[int(kind)].volume;
  return 0;
}

int DeviceWorld::setMute(DeviceKind kind, bool mute) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Mute is kept apart from the volume, so unmuting brings back the volume set before.
  m_kinds[int(kind)].mute = mute;
  return 0;
}

int DeviceWorld::mute(DeviceKind kind, bool* mute) {
  if (!mute) return -2;
  std::lock_guard<std::mutex> lock(m_mutex);
  *mute = m_kinds[int(kind)].mute;
  return 0;
}

int DeviceWorld::initForTest(DeviceKind kind, const char* id) {
  if (!id) return -2;
  std::lock_guard<std::mutex> lock(m_mutex);
  Kind& k = m_kinds[int(kind)];
  if (!has(k, id)) return -2;
  // Only notes the device under test; the current device and the follow flag stay as they are.
  k.testDevice = id;
  return 0;
}

bool DeviceWorld::plug(DeviceKind kind, SimDevice device, bool asDefault) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    Kind& k = m_kinds[int(kind)];
    if (device.id.empty() || has(k, device.id)) return false;
    // The first device of an empty kind becomes current even when it is not the default. Otherwise
    // the current device moves only while following, and only to a new default.
    if (k.current.empty() || (k.follow && asDefault)) k.current = device.id;
    // Inserted as a copy, since the report below still needs device.id.
    k.devices.insert(asDefault ? k.devices.begin() : k.devices.end(), device);
  }
  reportState(kind, device.id, tavrortc::kMediaDeviceStateAdded);
  return true;
}

bool DeviceWorld::unplug(DeviceKind kind, const std::string& id) {
  bool lost = false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    Kind& k = m_kinds[int(kind)];
    auto it = k.devices.begin();
    while (it != k.devices.end() && it->id != id) ++it;
    if (it == k.devices.end()) return false;
    k.devices.erase(it);
    // The current device gone, or the default changed while following:
    // the system's default takes over.
    if (k.current == id || k.follow) k.current = k.devices.empty() ? "" : k.devices.front().id;
    lost = k.current.empty();
    if (k.testDevice == id) k.testDevice.clear();
  }
  reportState(kind, id, tavrortc::kMediaDeviceStateRemoved);
  // No device left to fall back to: what captured on it stops.
  if (lost && kind == kCapture) m_engine.microphoneLost();
  // Told after the mutex is released, so that the engine can call back into this world, for
  // instance captureDevice(), without a deadlock. Losing the last playback device has no such
  // call.
  if (lost && kind == kCamera) m_engine.cameraLost();
  return true;
}

CaptureDevice DeviceWorld::captureDevice(DeviceKind kind) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const Kind& k = m_kinds[int(kind)];
  // The three values are copied under one lock, so a capture never pairs one device's id with a
  // volume or mute from another moment.
  return {k.current, k.volume, k.mute};
}

namespace {

int idKey(const std::string& id) {
  unsigned sum = 0;
  // Summing as unsigned char keeps bytes above 127 positive. "mic-builtin" sums to 1117, which
  // gives 5. Different ids can share a key, as there are only eight.
  for (unsigned char c : id) sum += c;
  return static_cast<int>(sum % 8);
}

}  // namespace

// "mic-builtin" has key 5 and sounds at 440 Hz; the range is 220 to 528 Hz.
double deviceToneHz(const std::string& id) { return 220 + 44 * idKey(id); }

// "camera-integrated" sums to 1725, key 5, so its tint is 80; "camera-usb" sums to 992, key 0, so
// its tint is 0.
int deviceTint(const std::string& id) { return 16 * idKey(id); }

// Built under one lock, so the list and the current id agree. The devices come in list order, with
// the system default first.
json DeviceWorld::state(DeviceKind kind) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const Kind& k = m_kinds[int(kind)];
  json devices = json::array();
  for (const SimDevice& d : k.devices) devices.push_back({{"name", d.name}, {"id", d.id}});
  return {{"devices", devices}, {"current", k.current}, {"follow", k.follow},
          {"volume", k.volume}, {"mute", k.mute},       {"test_device", k.testDevice}};
}

void DeviceWorld::reportState(DeviceKind kind, const std::string& id,
                              tavrortc::MediaDeviceState state) {
  // The id is captured as a copy, since the task runs after the caller's string may be gone. The
  // handler is looked up when the task runs, not when the device changes.
  post([this, kind, id, state] {
    tavrortc::IRTCVideoEventHandler* handler = m_engine.listeners().handler;
    if (!handler) return;
    if (kind == kCamera) {
      handler->onVideoDeviceStateChanged(id.c_str(), tavrortc::kRTCVideoDeviceTypeCapture, state,
                                         tavrortc::kMediaDeviceErrorOK);
    } else {
      handler->onAudioDeviceStateChanged(id.c_str(),
                                         kind == kPlayback ? tavrortc::kRTCAudioDeviceTypePlayback
                                                           : tavrortc::kRTCAudioDeviceTypeCapture,
                                         state, tavrortc::kMediaDeviceErrorOK);
    }
  });
}

void DeviceWorld::post(std::function<void()> task) {
  // Tasks may capture a bare this: lock() keeps the world alive while the task runs, and a task
  // whose world is gone is skipped.
  std::weak_ptr<DeviceWorld> self = weak_from_this();
  m_engine.soon(0, [self, task = std::move(task)] {
    if (auto world = self.lock()) task();
  });
}

int DeviceWorld::startPlaybackTest(const char* path, unsigned int interval) {
  if (!path) return -2;
  auto sound = std::make_unique<SoundFile>();
  // Opened before the lock is taken, so file access holds up no other device call, and a file that
  // fails to open leaves a running test untouched.
  if (!sound->open(path)) return -2;
  int ms = 0;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pTestSound = std::move(sound);
    // No reports with interval 0; at most one each 10 ms otherwise.
    ms = m_testIntervalMs = interval == 0 ? 0 : std::max(10, clampInterval(interval));
    // Each start plays from the beginning of the file, even when it replaces a running test.
    m_testAtMs = 0;
  }
  if (ms == 0) {
    // An interval of 0 also ends the reports of an earlier test, while the new file stays held
    // until the next start or stop.
    m_engine.cancel(kPlaybackTestKey);
    return 0;
  }
  std::weak_ptr<DeviceWorld> self = weak_from_this();
  // The task holds no strong reference, so a test left running does not keep the world alive. It
  // ends when the world is gone or the tick answers false.
  m_engine.every(kPlaybackTestKey, ms, [self](int) {
    auto world = self.lock();
    return world && world->playbackTestTick();
  });
  return 0;
}

bool DeviceWorld::playbackTestTick() {
  int volume = 0;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A stop or a restart with interval 0 may come between two ticks; answering false then ends
    // the repetition.
    if (!m_pTestSound || m_testIntervalMs == 0) return false;
    // Each tick covers the stretch since the last one: with interval 200 it asks from 0, then 200,
    // then 400 ms.
    volume = m_pTestSound->peakVolume(m_testAtMs, m_testIntervalMs);
    m_testAtMs += m_testIntervalMs;
  }
  // Called without the mutex, so a handler may use the device managers from inside the event.
  if (auto* handler = m_engine.listeners().handler)
    handler->onAudioPlaybackDeviceTestVolume(volume);
  return true;
}

int DeviceWorld::stopPlaybackTest() {
  {
    // The lock must be released before cancel(): that call waits for a tick under way, and the
    // tick takes this same mutex, so cancelling with it held could deadlock.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pTestSound.reset();
    m_testIntervalMs = 0;
  }
  // Returns once a report under way is out: none follows.
  m_engine.cancel(kPlaybackTestKey);
  return 0;
}

int DeviceWorld::startEchoTest(const tavrortc::EchoTestConfig& config, int delay) {
  (void)config;
  uint64_t run = 0;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The flag stays set after the success event too, so a second start answers -3 until
    // stopEchoTest is called.
    if (m_echoRunning) return -3;
    m_echoRunning = true;
    run = ++m_echoRun;
  }
  // Queued before the success timer is set, so that the started event goes out first, even with a
  // delay of 0.
  post([this] {
    if (auto* handler = m_engine.listeners().handler) {
      handler->onEchoTestResult(tavrortc::kEchoTestStarted);
    }
  });
  // What was captured comes back after the delay.
  std::weak_ptr<DeviceWorld> self = weak_from_this();
  // A negative delay counts as 0, and one above an hour is cut to an hour.
  m_engine.after(kEchoTestKey, clampInterval(delay), [self, run] {
    auto world = self.lock();
    if (!world) return;
    {
      std::lock_guard<std::mutex> lock(world->m_mutex);
      // Drops a result that outlived its test: the first start has run 1, a stop raises the number
      // to 2, and a late task still carrying 1 returns without an event.
      if (run != world->m_echoRun) return;
    }
    if (auto* handler = world->m_engine.listeners().handler) {
      handler->onEchoTestResult(tavrortc::kEchoTestSuccess);
    }
  });
  return 0;
}

int DeviceWorld::stopEchoTest() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Works without a running test as well, and then still answers 0.
    m_echoRunning = false;
    ++m_echoRun;
  }
  m_engine.cancel(kEchoTestKey);
  return 0;
}

// ---- the engine's side

DeviceWorld* StandInVideo::deviceWorld() { return m_pDeviceWorld.get(); }

void StandInVideo::startDeviceWorld() {
  // Has to be a shared_ptr: with any other ownership weak_from_this() would be empty, and no
  // posted event would ever run.
  m_pDeviceWorld = std::make_shared<DeviceWorld>(*this, m_params);
}

namespace {

// Null when scripted so, or before the first create.
template <class Manager>
Manager* manager(const char* op, Manager* m) {
  journalRecord(op, json::object());
  return scriptNull(op) ? nullptr : m;
}

}  // namespace

// The pointer stays the property of the world, here and in the two getters below, so the caller
// must not delete it.
tavrortc::IAudioDeviceManager* StandInVideo::getAudioDeviceManager() {
  return manager("getAudioDeviceManager",
                 m_pDeviceWorld ? m_pDeviceWorld->audioManager() : nullptr);
}

tavrortc::IVideoDeviceManager* StandInVideo::getVideoDeviceManager() {
  return manager("getVideoDeviceManager",
                 m_pDeviceWorld ? m_pDeviceWorld->videoManager() : nullptr);
}

tavrortc::IAudioMixingManager* StandInVideo::getAudioMixingManager() {
  return manager("getAudioMixingManager",
                 m_pDeviceWorld ? m_pDeviceWorld->mixingManager() : nullptr);
}

int StandInVideo::startEchoTest(tavrortc::EchoTestConfig config, int delay_time) {
  // The view is journaled as the number of its address and is not dereferenced here; null stays
  // null.
  json view = config.view ? json(reinterpret_cast<uintptr_t>(config.view)) : json(nullptr);
  json record = {{"view", view},
                 {"enable_audio", config.enable_audio},
                 {"enable_video", config.enable_video},
                 {"audio_properties_report_interval", config.audio_properties_report_interval},
                 {"uid", text(config.uid)},
                 {"room_id", text(config.room_id)},
                 {"token", text(config.token)}};
  return scriptedOr("startEchoTest", {{"config", record}, {"delay_time", delay_time}}, [&] {
    // Without a device world the answer is -3, the same as for a test already running. A scripted
    // answer comes before either.
    return m_pDeviceWorld ? m_pDeviceWorld->startEchoTest(config, delay_time) : -3;
  });
}

int StandInVideo::stopEchoTest() {
  return scriptedOr("stopEchoTest", json::object(),
                    [&] { return m_pDeviceWorld ? m_pDeviceWorld->stopEchoTest() : -3; });
}

}  // namespace standin
