// Audio controls: the microphone (10 ms frames of its device's tone while
// capturing, scaled by the capture volume and the device's volume and mute)
// and the audio properties reports, computed from what the microphone
// captured and, for each remote user present in a joined room, from a
// simulated voice.
#include <cmath>

#include "device_world.h"
#include "frames.h"

namespace standin {
namespace {

using namespace tavrortc;

// Simulates the microphone and the audio level reports, and journals the remaining audio settings.
// Capture runs as a repeating task that makes a tone, hands it to the audio listener and leaves
// its level in m_micRms, where the separate properties task picks it up. m_audioMutex guards the
// capture flag, volume and level. Listeners are called without that lock, so a callback can call
// back into the engine.
constexpr int kFrameMs = 10;

int recorded(const char* op, json args) {
  journalRecord(op, std::move(args));
  return scriptInt(op, 0);
}

// Levels of a signal whose RMS is rms (0 to 1): linear 0 to 255, and 0 to 255
// over -127 to 0 dBFS; the spectrum in dB per bin with the tone's bin raised.
AudioPropertiesInfo levels(double rms, bool spectrum, bool vad, int toneBin) {
  // For an RMS of 0.05 the linear volume is 12.75, rounded to 13. The level is about -26 dB, so
  // the other volume is (127 - 26) / 127 * 255, about 203.
  AudioPropertiesInfo info;
  info.linear_volume = static_cast<int>(std::lround(std::min(1.0, rms) * 255));
  // Silence is handled apart because the logarithm of 0 is minus infinity. Anything quieter than
  // -127 dB is raised to that floor.
  double db = rms > 0 ? std::max(-127.0, 20 * std::log10(rms)) : -127.0;
  info.nonlinear_volume = static_cast<int>(std::lround((db + 127) / 127 * 255));
  if (spectrum) {
    // A toneBin outside 0 to 256 matches no bin and leaves the whole spectrum at the floor.
    for (int i = 0; i < 257; ++i) info.spectrum[i] = static_cast<float>(i == toneBin ? db : -127);
  }
  info.vad = vad ? (rms > 0.01 ? 1 : 0) : -1;
  return info;
}

}  // namespace

int StandInVideo::setPlaybackVolume(int volume) {
  return recorded("setPlaybackVolume", {{"volume", volume}});
}
int StandInVideo::muteAudioPlayback(bool mute) {
  return recorded("muteAudioPlayback", {{"mute", mute}});
}
int StandInVideo::setAudioProfile(int profile) {
  return recorded("setAudioProfile", {{"profile", profile}});
}
int StandInVideo::setVoiceChangerType(int type) {
  return recorded("setVoiceChangerType", {{"type", type}});
}
int StandInVideo::setVoiceReverbType(int type) {
  return recorded("setVoiceReverbType", {{"type", type}});
}
int StandInVideo::setRemoteAudioPlaybackVolume(const char* room_id, const char* user_id,
                                               int volume) {
  int ret = recorded("setRemoteAudioPlaybackVolume",
                     {{"room_id", text(room_id)}, {"user_id", text(user_id)}, {"volume", volume}});
  // A scripted failure leaves the simulated rooms as they were. Null ids become empty strings,
  // since a std::string cannot be built from null.
  if (ret == 0) roomsSetRemoteVolume(this, room_id ? room_id : "", user_id ? user_id : "", volume);
  return ret;
}
int StandInVideo::setLocalVoicePitch(int pitch) {
  return recorded("setLocalVoicePitch", {{"pitch", pitch}});
}
int StandInVideo::enableVocalInstrumentBalance(bool enable) {
  return recorded("enableVocalInstrumentBalance", {{"enable", enable}});
}

int StandInVideo::setCaptureVolume(int index, int volume) {
  int ret = recorded("setCaptureVolume", {{"index", index}, {"volume", volume}});
  // Other stream indexes are journaled but change nothing. The volume is stored whatever value is
  // returned.
  if (index == kStreamIndexMain) {
    std::lock_guard<std::mutex> lock(m_audioMutex);
    // Percent, so 400 is four times the original amplitude; 500 is stored as 400 and -5 as 0.
    m_captureVolume = std::max(0, std::min(400, volume));
  }
  return ret;
}

double StandInVideo::captureMicrophone(StandInAudioFrame& frame, int ms, double* phase) {
  CaptureDevice device;
  if (DeviceWorld* world = deviceWorld()) device = world->captureDevice(DeviceKind::kAudioCapture);
  int volume;
  bool on;
  {
    std::lock_guard<std::mutex> lock(m_audioMutex);
    // Both values are copied so that the tone is made without holding the lock.
    volume = m_captureVolume;
    on = m_microphoneOn;
  }
  fillTone(frame, ms, deviceToneHz(device.id), phase);
  // The capture volume (percent) and the device's volume (100: as it is).
  double gain =
      on && !device.mute && !device.id.empty() ? volume / 100.0 * device.volume / 100.0 : 0;
  // A capture volume of 200 and a device volume of 50 give 2 * 0.5 = 1. A muted or absent device
  // gives 0, so silent frames are still produced.
  return scaleSamples(frame, gain);
}

namespace {

void reportAudioState(StandInVideo& engine, LocalAudioStreamState state,
                      LocalAudioStreamError error) {
  // Queued and not called directly, because the callers hold m_audioMutex and a handler that
  // called back into the engine would deadlock. The engine is captured by reference and must
  // outlive the task.
  engine.soon(0, [&engine, state, error] {
    if (auto* handler = engine.listeners().handler) handler->onLocalAudioStateChanged(state, error);
  });
}

}  // namespace

void StandInVideo::startMicrophone() {
  const json& a = params().value("local_audio", json());
  int rate = positiveInt(a, "sample_rate", 48000);
  int channels = positiveInt(a, "channels", 2);
  DeviceWorld* world = deviceWorld();
  bool device = world && !world->captureDevice(DeviceKind::kAudioCapture).id.empty();
  // State changes and their reports in one order.
  std::lock_guard<std::mutex> lock(m_audioMutex);
  // A second start neither reports again nor adds a second task.
  if (m_microphoneOn) return;
  if (!device) {
    reportAudioState(*this, kLocalAudioStreamStateFailed, kLocalAudioStreamErrorNoDevice);
    return;
  }
  m_microphoneOn = true;
  reportAudioState(*this, kLocalAudioStreamStateCapturing, kLocalAudioStreamErrorOk);
  auto phase = std::make_shared<double>(0);
  // At 48000 Hz each 10 ms tick covers 480 samples per channel. The shared phase lets the tone run
  // on from one frame to the next.
  every(
      "microphone", kFrameMs,
      [this, rate, channels, phase](int n) {
        {
          // Reports run on this thread too: no frame follows the stop's.
          std::lock_guard<std::mutex> lock(m_audioMutex);
          if (!m_microphoneOn) return false;
        }
        StandInAudioFrame frame;
        frame.m_sampleRate = rate;
        frame.m_channels = channels;
        frame.m_renderTimeMs = nowMs();
        double rms = captureMicrophone(frame, kFrameMs, phase.get());
        {
          std::lock_guard<std::mutex> lock(m_audioMutex);
          m_micRms = rms;
        }
        Listeners l = listeners();
        if (l.audio) l.audio->onRecordAudioFrame(frame);
        // The frame is local to this tick, so a listener has to copy the samples it wants to keep.
        frame.scribble();
        // Only the first tick reports this, after the frame itself has been delivered.
        if (n == 0 && l.handler) l.handler->onFirstLocalAudioFrame(kStreamIndexMain);
        return true;
      },
      0);
}

void StandInVideo::stopMicrophone(LocalAudioStreamState state, LocalAudioStreamError error) {
  {
    std::lock_guard<std::mutex> lock(m_audioMutex);
    // Without a running capture there is nothing to report, so stopping twice gives one report.
    if (!m_microphoneOn) return;
    m_microphoneOn = false;
    m_micRms = 0;
    reportAudioState(*this, state, error);
  }
  // Called after the lock is released, since the task takes the same lock. The cleared flag
  // already makes a later tick end itself.
  cancel("microphone");
}

void StandInVideo::microphoneLost() {
  stopMicrophone(kLocalAudioStreamStateFailed, kLocalAudioStreamErrorDeviceRemoved);
}

int StandInVideo::startAudioCapture() {
  int ret = recorded("startAudioCapture", json::object());
  startMicrophone();
  return ret;
}

int StandInVideo::stopAudioCapture() {
  int ret = recorded("stopAudioCapture", json::object());
  stopMicrophone(kLocalAudioStreamStateStopped, kLocalAudioStreamErrorOk);
  return ret;
}

int StandInVideo::enableAudioPropertiesReport(const AudioPropertiesConfig* config) {
  json args = config ? json{{"interval", config->interval},
                            {"enable_spectrum", config->enable_spectrum},
                            {"enable_vad", config->enable_vad}}
                     : json(nullptr);
  int ret = recorded("enableAudioPropertiesReport", {{"config", args}});
  // A null configuration or an interval of 0 or less switches the reports off.
  if (config == nullptr || config->interval <= 0) {
    cancel("audio-properties");
    return ret;
  }
  // Copied because the caller's configuration may be gone when the task runs.
  AudioPropertiesConfig c = *config;
  every("audio-properties", std::max(10, c.interval), [this, c](int) {
    double rms;
    {
      std::lock_guard<std::mutex> lock(m_audioMutex);
      // The flag is checked as well because a frame in progress during a stop can still write its
      // level after the stop cleared it.
      rms = m_microphoneOn ? m_micRms : 0;
    }
    // The tone's bin among 257 over half the 48 kHz sample rate.
    DeviceWorld* world = deviceWorld();
    double hz = deviceToneHz(world ? world->captureDevice(DeviceKind::kAudioCapture).id : "");
    // A bin is 24000 / 256 = 93.75 Hz wide, so a 440 Hz tone falls at 4.69 and goes to bin 5.
    const int toneBin = static_cast<int>(std::lround(hz / (24000.0 / 256)));
    LocalAudioPropertiesInfo local;
    local.stream_index = kStreamIndexMain;
    local.audio_properties_info = levels(rms, c.enable_spectrum, c.enable_vad, toneBin);
    auto* handler = listeners().handler;
    if (handler) handler->onLocalAudioPropertiesReport(&local, 1);
    // Remote users speak at a level of their own, varying by tick.
    std::vector<std::pair<std::string, std::string>> users = presentRemoteUsers(this);
    if (users.empty() || handler == nullptr) return true;
    std::vector<RemoteAudioPropertiesInfo> infos(users.size());
    int total = 0;
    for (size_t i = 0; i < users.size(); ++i) {
      // These pointers refer to strings in users and end with this tick, so the handler must copy
      // ids it keeps.
      infos[i].stream_key.room_id = users[i].first.c_str();
      infos[i].stream_key.user_id = users[i].second.c_str();
      infos[i].stream_key.stream_index = kStreamIndexMain;
      // The level depends only on the user's position: 0.05 for the first up to 0.13 for the
      // fifth, then it repeats.
      infos[i].audio_properties_info =
          levels(0.05 + 0.02 * static_cast<double>(i % 5), c.enable_spectrum, c.enable_vad, 3);
      // The total is the loudest user and not a sum: volumes 13 and 18 give 18.
      total = std::max(total, infos[i].audio_properties_info.linear_volume);
    }
    handler->onRemoteAudioPropertiesReport(infos.data(), static_cast<int>(infos.size()), total);
    return true;
  });
  return ret;
}

void StandInVideo::resetControls() {
  std::lock_guard<std::mutex> lock(m_audioMutex);
  // No stop is reported here. A microphone task that is still scheduled sees the cleared flag and
  // ends itself.
  m_microphoneOn = false;
  m_captureVolume = 100;
  m_micRms = 0;
  m_loggedIn = false;
}

}  // namespace standin
