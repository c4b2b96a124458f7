// Audio and video devices: lists, current devices, volumes and mute states,
// the device tests and the echo test.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "control_shape.h"

using namespace methodarg;
using tavrortc::IAudioDeviceManager;
using tavrortc::IRTCVideo;
using tavrortc::IVideoDeviceManager;

namespace {

#define AUDIO_DEVICES(when, level) \
  SUB_STEP(when, getAudioDeviceManager, level, "%s(%d), audioDeviceManager is nullptr")
#define VIDEO_DEVICES(when) \
  SUB_STEP(when, getVideoDeviceManager, OMLOG_WARNING, "%s(%d), videoDeviceManager is nullptr")
#define NOT_VALID METHOD_LINE_AT(OMLOG_WARNING, "%s(%d), param is not valid")

// A device text buffer as the SDK fills it. Its text ends at the first zero
// byte or at the end of the buffer, which the SDK may fill without one.
class DeviceText {
 public:
  DeviceText() { clear(); }
  char* buffer() { return m_buffer; }
  std::string text() const { return std::string(m_buffer, strnlen(m_buffer, sizeof m_buffer)); }
  void clear() { std::memset(m_buffer, 0, sizeof m_buffer); }

 private:
  char m_buffer[tavrortc::kMaxDeviceIdLength];
};

// The devices of collection as [{device_name, device_id}], in its order;
// detail(name, id) logs each. The collection is released once, whatever its
// count; a count below 1 reads no device. The answer is built only after the
// release: setting its keys could run JavaScript (a setter on a prototype).
template <class Collection, class Detail>
Napi::Array readDevices(Napi::Env env, Collection* collection, Detail detail) {
  std::vector<std::pair<std::string, std::string>> read;
  int count = collection->getCount();
  DeviceText name;
  DeviceText id;
  for (int i = 0; i < count; ++i) {
    collection->getDevice(i, name.buffer(), id.buffer());
    read.emplace_back(name.text(), id.text());
    detail(read.back().first.c_str(), read.back().second.c_str());
    name.clear();
    id.clear();
  }
  collection->release();
  Napi::Array devices = Napi::Array::New(env);
  for (size_t i = 0; i < read.size(); ++i) {
    Napi::Object device = Napi::Object::New(env);
    device.Set("device_name", read[i].first);
    device.Set("device_id", read[i].second);
    devices.Set(static_cast<uint32_t>(i), device);
  }
  return devices;
}

// The list methods: list(manager) answers the collection or null, in which
// case missing() writes its line; the exit line prints 0, or -1 when refused.
template <class Step, class List, class Missing, class Detail, class Exit>
Napi::Value deviceList(TavroRTCVideo& self, const Napi::CallbackInfo& info,
                       const methodshape::Site& site, const Step& step, List list, Missing missing,
                       Detail detail, Exit exit) {
  int result = -1;
  auto empty = [](Napi::Env env) { return Napi::Array::New(env); };
  return controlOn<>(
      self, info, site, step, [] {},
      [&](auto* manager) {
        auto* collection = list(manager);
        if (collection == nullptr) {
          missing();
          return empty(info.Env());
        }
        result = 0;
        return readDevices(info.Env(), collection, detail);
      },
      [&](const Napi::Array&) { exit(result); }, methodshape::failMake(empty));
}

#define NO_DEVICE_LINE [](const char*, const char*) {}

// The keys of the echo test object, texts owned until the call returns.
struct EchoTestKeys {
  int32_t interval = 0;
  std::string uid;
  std::string roomId;
  std::string token;
};
struct EchoTestReader {
  static EchoTestKeys Read(const Napi::Object& o) {
    EchoTestKeys keys;
    keys.interval = readInt32(o, "audioPropertiesReportInterval");
    keys.uid = readText(o, "uid");
    keys.roomId = readText(o, "roomId");
    keys.token = readText(o, "token");
    return keys;
  }
};

}  // namespace

ENGINE_METHOD(enumerateVideoCaptureDevices) {
  return deviceList(
      self, info, METHOD_SITE, VIDEO_DEVICES(BEFORE_ARGS),
      [](IVideoDeviceManager* m) { return m->enumerateVideoCaptureDevices(); },
      METHOD_LINE_AT(OMLOG_WARNING, "%s(%d), videoDeviceCollection is nullptr"),
      METHOD_DETAIL("%s(%d), deviceName: %s, deviceId: %s"), METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ENGINE_METHOD(setVideoCaptureDevice) {
  return controlOn<Text>(
      self, info, METHOD_SITE, VIDEO_DEVICES(BEFORE_ARGS), NOT_VALID,
      [detail = METHOD_DETAIL("%s(%d), deviceId: %s")](IVideoDeviceManager* m,
                                                       const std::string& id) {
        detail(id.c_str());
        return m->setVideoCaptureDevice(id.c_str());
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

// The current device: the SDK's result is logged, the text answered.
template <class Step, class Get, class Detail, class Exit>
static Napi::Value currentDevice(TavroRTCVideo& self, const Napi::CallbackInfo& info,
                                 const methodshape::Site& site, const Step& step, Get get,
                                 Detail detail, Exit exit) {
  int result = -1;
  return controlOn<>(
      self, info, site, step, [] {},
      [&](auto* manager) {
        DeviceText id;
        result = get(manager, id.buffer());
        std::string text = id.text();
        detail(text.c_str());
        return text;
      },
      [&](const std::string&) { exit(result); });
}

ENGINE_METHOD(getVideoCaptureDevice) {
  return currentDevice(
      self, info, METHOD_SITE, VIDEO_DEVICES(BEFORE_ARGS),
      [](IVideoDeviceManager* m, char* id) { return m->getVideoCaptureDevice(id); },
      METHOD_DETAIL("%s(%d), deviceId: %s"), METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ENGINE_METHOD(enumerateAudioPlaybackDevices) {
  return deviceList(
      self, info, METHOD_SITE, AUDIO_DEVICES(BEFORE_ARGS, OMLOG_INFO),
      [](IAudioDeviceManager* m) { return m->enumerateAudioPlaybackDevices(); },
      METHOD_LINE_AT(OMLOG_WARNING, "%s(%d), audioDeviceCollection is nullptr"),
      METHOD_DETAIL("%s(%d), deviceName:%s, deviceId: %s"), METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ENGINE_METHOD(enumerateAudioCaptureDevices) {
  return deviceList(
      self, info, METHOD_SITE, AUDIO_DEVICES(BEFORE_ARGS, OMLOG_INFO),
      [](IAudioDeviceManager* m) { return m->enumerateAudioCaptureDevices(); },
      [] { OM_LOGW("getAudioRecordingDevices, audioDeviceCollection is nullptr"); }, NO_DEVICE_LINE,
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ENGINE_METHOD(setAudioPlaybackDevice) {
  return controlOn<Text>(
      self, info, METHOD_SITE, AUDIO_DEVICES(BEFORE_ARGS, OMLOG_INFO), NOT_VALID,
      [detail = METHOD_DETAIL("%s(%d), deviceId: %s")](IAudioDeviceManager* m,
                                                       const std::string& id) {
        detail(id.c_str());
        return m->setAudioPlaybackDevice(id.c_str());
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ENGINE_METHOD(setAudioCaptureDevice) {
  return controlOn<Text>(
      self, info, METHOD_SITE, AUDIO_DEVICES(BEFORE_ARGS, OMLOG_INFO), NOT_VALID,
      [detail = METHOD_DETAIL("%s(%d), deviceId: %s")](IAudioDeviceManager* m,
                                                       const std::string& id) {
        detail(id.c_str());
        return m->setAudioCaptureDevice(id.c_str());
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ENGINE_METHOD(getAudioPlaybackDevice) {
  return currentDevice(
      self, info, METHOD_SITE, AUDIO_DEVICES(BEFORE_ARGS, OMLOG_INFO),
      [](IAudioDeviceManager* m, char* id) { return m->getAudioPlaybackDevice(id); },
      METHOD_DETAIL("%s(%d), deviceId: %s"), METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ENGINE_METHOD(getAudioCaptureDevice) {
  return currentDevice(
      self, info, METHOD_SITE, AUDIO_DEVICES(BEFORE_ARGS, OMLOG_INFO),
      [](IAudioDeviceManager* m, char* id) { return m->getAudioCaptureDevice(id); },
      METHOD_DETAIL("%s(%d), deviceId: %s"), METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ENGINE_METHOD(setAudioPlaybackDeviceVolume) {
  return controlOn<Uint32>(
      self, info, METHOD_SITE, AUDIO_DEVICES(BEFORE_ARGS, OMLOG_INFO), NOT_VALID,
      [detail = METHOD_DETAIL("%s(%d), volume: %d")](IAudioDeviceManager* m, uint32_t volume) {
        detail(static_cast<int>(volume));
        return m->setAudioPlaybackDeviceVolume(volume);
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

// An out-value query: the value is answered whatever the SDK's result, which
// only the log shows (-1 when refused).
template <class T, class Step, class Get, class Exit>
static Napi::Value outValue(TavroRTCVideo& self, const Napi::CallbackInfo& info,
                            const methodshape::Site& site, const Step& step, Get get, Exit exit) {
  T value{};
  int result = -1;
  return controlOn<>(
      self, info, site, step, [] {},
      [&](IAudioDeviceManager* m) {
        result = get(m, &value);
        return value;
      },
      [&](T) { exit(value, result); }, methodshape::failWith(T{}));
}

ENGINE_METHOD(getAudioPlaybackDeviceVolume) {
  return outValue<unsigned int>(
      self, info, METHOD_SITE, AUDIO_DEVICES(BEFORE_ARGS, OMLOG_INFO),
      [](IAudioDeviceManager* m, unsigned int* v) { return m->getAudioPlaybackDeviceVolume(v); },
      [exit = METHOD_DETAIL("-%s(%d), volume: %d, ret: %d")](unsigned int volume, int result) {
        exit(static_cast<int>(volume), result);
      });
}

ENGINE_METHOD(setAudioCaptureDeviceVolume) {
  return controlOn<Uint32>(
      self, info, METHOD_SITE, AUDIO_DEVICES(AFTER_ARGS, OMLOG_INFO), NOT_VALID,
      [detail = METHOD_DETAIL("%s(%d), volume: %d")](IAudioDeviceManager* m, uint32_t volume) {
        detail(static_cast<int>(volume));
        return m->setAudioCaptureDeviceVolume(volume);
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ENGINE_METHOD(getAudioCaptureDeviceVolume) {
  return outValue<unsigned int>(
      self, info, METHOD_SITE, AUDIO_DEVICES(BEFORE_ARGS, OMLOG_INFO),
      [](IAudioDeviceManager* m, unsigned int* v) { return m->getAudioCaptureDeviceVolume(v); },
      [exit = METHOD_DETAIL("-%s(%d), volume: %d, ret: %d")](unsigned int volume, int result) {
        exit(static_cast<int>(volume), result);
      });
}

ENGINE_METHOD(startEchoTest) {
  return control<Record<EchoTestReader>, Int32>(
      self, info, METHOD_SITE, METHOD_LINE("%s(%d), Param Invalid"),
      [detail = METHOD_DETAIL("%s(%d), play_delay_time: %d")](
          IRTCVideo* video, const EchoTestKeys& keys, int32_t delay) {
        detail(delay);
        tavrortc::EchoTestConfig config;
        config.view = nullptr;
        config.enable_audio = true;
        config.enable_video = false;
        config.audio_properties_report_interval = keys.interval;
        config.uid = keys.uid.c_str();
        config.room_id = keys.roomId.c_str();
        config.token = keys.token.c_str();
        return video->startEchoTest(config, delay);
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ENGINE_METHOD(stopEchoTest) {
  return control<>(
      self, info, METHOD_SITE, [] {},
      [](IRTCVideo* video) {
        video->stopEchoTest();
        return 0;
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ENGINE_METHOD(initAudioPlaybackDeviceForTest) {
  return controlOn<Text>(
      self, info, METHOD_SITE, AUDIO_DEVICES(BEFORE_ARGS, OMLOG_WARNING),
      METHOD_LINE("%s(%d), Param Invalid"),
      [](IAudioDeviceManager* m, const std::string& id) {
        return m->initAudioPlaybackDeviceForTest(id.c_str());
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ENGINE_METHOD(initAudioCaptureDeviceForTest) {
  return controlOn<Text>(
      self, info, METHOD_SITE, AUDIO_DEVICES(BEFORE_ARGS, OMLOG_WARNING),
      METHOD_LINE("%s(%d), Param Invalid"),
      [](IAudioDeviceManager* m, const std::string& id) {
        return m->initAudioCaptureDeviceForTest(id.c_str());
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ENGINE_METHOD(setAudioPlaybackDeviceMute) {
  return controlOn<Bool>(
      self, info, METHOD_SITE, AUDIO_DEVICES(BEFORE_ARGS, OMLOG_INFO),
      METHOD_LINE_AT(OMLOG_ERROR, "Param Invalid: %s(%d)"),
      [detail = METHOD_DETAIL("%s(%d), mute: %d")](IAudioDeviceManager* m, bool mute) {
        detail(mute ? 1 : 0);
        return m->setAudioPlaybackDeviceMute(mute);
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ENGINE_METHOD(getAudioPlaybackDeviceMute) {
  return outValue<bool>(
      self, info, METHOD_SITE, AUDIO_DEVICES(BEFORE_ARGS, OMLOG_INFO),
      [detail = METHOD_DETAIL("%s(%d), mute: %d")](IAudioDeviceManager* m, bool* mute) {
        int result = m->getAudioPlaybackDeviceMute(mute);
        detail(*mute ? 1 : 0);
        return result;
      },
      [exit = METHOD_DETAIL("-%s(%d), ret: %d")](bool, int result) { exit(result); });
}

ENGINE_METHOD(setAudioCaptureDeviceMute) {
  return controlOn<Bool>(
      self, info, METHOD_SITE, AUDIO_DEVICES(BEFORE_ARGS, OMLOG_INFO),
      METHOD_LINE_AT(OMLOG_ERROR, "Param Invalid: %s(%d)"),
      [detail = METHOD_DETAIL("%s(%d), mute: %d")](IAudioDeviceManager* m, bool mute) {
        detail(mute ? 1 : 0);
        return m->setAudioCaptureDeviceMute(mute);
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ENGINE_METHOD(getAudioCaptureDeviceMute) {
  return outValue<bool>(
      self, info, METHOD_SITE, AUDIO_DEVICES(BEFORE_ARGS, OMLOG_INFO),
      [detail = METHOD_DETAIL("%s(%d), mute: %d")](IAudioDeviceManager* m, bool* mute) {
        int result = m->getAudioCaptureDeviceMute(mute);
        detail(*mute ? 1 : 0);
        return result;
      },
      [exit = METHOD_DETAIL("-%s(%d), ret: %d")](bool, int result) { exit(result); });
}

// The interval is converted without a test: absent or not a number, it is 0
// with a pending exception, and the SDK is still called.
ENGINE_METHOD(startAudioPlaybackDeviceTest) {
  return controlOn<Text, Untested<Uint32>>(
      self, info, METHOD_SITE, AUDIO_DEVICES(BEFORE_ARGS, OMLOG_INFO),
      METHOD_LINE_AT(OMLOG_ERROR, "Param Invalid: %s(%d)"),
      [detail = METHOD_DETAIL("%s(%d), file_path: %s")](
          IAudioDeviceManager* m, const std::string& path, uint32_t interval) {
        detail(path.c_str());
        return m->startAudioPlaybackDeviceTest(path.c_str(), interval);
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ENGINE_METHOD(stopAudioPlaybackDeviceTest) {
  return controlOn<>(
      self, info, METHOD_SITE, AUDIO_DEVICES(BEFORE_ARGS, OMLOG_INFO), [] {},
      [](IAudioDeviceManager* m) { return m->stopAudioPlaybackDeviceTest(); },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ENGINE_METHOD(followSystemCaptureDevice) {
  return controlOn<Bool>(
      self, info, METHOD_SITE, AUDIO_DEVICES(BEFORE_ARGS, OMLOG_INFO), NOT_VALID,
      [](IAudioDeviceManager* m, bool follow) {
        m->followSystemCaptureDevice(follow);
        return 0;
      },
      METHOD_EXIT("+%s(%d) ret: %d", ret));
}

ENGINE_METHOD(followSystemPlaybackDevice) {
  return controlOn<Bool>(
      self, info, METHOD_SITE, AUDIO_DEVICES(BEFORE_ARGS, OMLOG_INFO), NOT_VALID,
      [](IAudioDeviceManager* m, bool follow) {
        m->followSystemPlaybackDevice(follow);
        return 0;
      },
      METHOD_EXIT("+%s(%d) ret: %d", ret));
}
