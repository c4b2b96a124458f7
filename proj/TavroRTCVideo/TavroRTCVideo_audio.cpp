// Audio capture, playback and voice controls.
#include "control_shape.h"

using namespace methodarg;
using tavrortc::IRTCVideo;

namespace {

// The audio device manager is only tested: the operation is the engine's own.
#define NEEDS_AUDIO_DEVICE_MANAGER                             \
  REQUIRE_STEP(BEFORE_ARGS, getAudioDeviceManager, OMLOG_INFO, \
               "%s(%d), audioDeviceManager is nullptr")

}  // namespace

ENGINE_METHOD(setPlaybackVolume) {
  return control<Int32>(
      self, info, METHOD_SITE, METHOD_LINE("%s(%d), Param Invalid"),
      [](IRTCVideo* video, int32_t volume) {
        video->setPlaybackVolume(volume);
        return 0;
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ENGINE_METHOD(muteAudioPlayback) {
  return control<Int32>(
      self, info, METHOD_SITE, METHOD_LINE("%s(%d) param is not valid"),
      [detail = METHOD_DETAIL("%s(%d), mute: %d")](IRTCVideo* video, int32_t mute) {
        detail(mute);
        video->muteAudioPlayback(mute != 0);
        return 0;
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ENGINE_METHOD(startAudioCapture) {
  return control<>(
      self, info, METHOD_SITE, [] {},
      [](IRTCVideo* video) {
        video->startAudioCapture();
        return 0;
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ENGINE_METHOD(stopAudioCapture) {
  return control<>(
      self, info, METHOD_SITE, [] {},
      [](IRTCVideo* video) {
        video->stopAudioCapture();
        return 0;
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ENGINE_METHOD(setAudioProfile) {
  return control<Int32>(
      self, info, METHOD_SITE, METHOD_LINE("%s(%d), Param Invalid"),
      [](IRTCVideo* video, int32_t profile) {
        video->setAudioProfile(profile);
        return 0;
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ENGINE_METHOD(setVoiceChangerType) {
  return control<Int32>(
      self, info, METHOD_SITE, METHOD_LINE("%s(%d), Param Invalid"),
      [detail = METHOD_DETAIL("+%s(%d) voiceChanger: %d")](IRTCVideo* video, int32_t type) {
        detail(type);
        return video->setVoiceChangerType(type);
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ENGINE_METHOD(setVoiceReverbType) {
  return control<Int32>(
      self, info, METHOD_SITE, METHOD_LINE("%s(%d), Param Invalid"),
      [detail = METHOD_DETAIL("+%s(%d) voiceReverb: %d")](IRTCVideo* video, int32_t type) {
        detail(type);
        video->setVoiceReverbType(type);
        return 0;
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ENGINE_METHOD(setRemoteAudioPlaybackVolume) {
  return control<Text, Text, Int32>(
      self, info, METHOD_SITE, METHOD_LINE_AT(OMLOG_ERROR, "Param Invalid: %s(%d)\n"),
      [](IRTCVideo* video, const std::string& roomId, const std::string& userId, int32_t volume) {
        video->setRemoteAudioPlaybackVolume(roomId.c_str(), userId.c_str(), volume);
        return 0;
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ENGINE_METHOD(setCaptureVolume) {
  return control<Int32, Int32>(
      self, info, METHOD_SITE, METHOD_LINE("%s(%d), Param Invalid"),
      [](IRTCVideo* video, int32_t index, int32_t volume) {
        video->setCaptureVolume(index, volume);
        return 0;
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ENGINE_METHOD(enableAudioPropertiesReport) {
  return controlOn<Int32, Bool, Bool>(
      self, info, METHOD_SITE, NEEDS_AUDIO_DEVICE_MANAGER,
      METHOD_LINE_AT(OMLOG_ERROR, "Param Invalid: %s(%d)"),
      [detail = METHOD_DETAIL("%s(%d), file_path:")](IRTCVideo* video, int32_t interval, bool first,
                                                     bool second) {
        tavrortc::AudioPropertiesConfig config;
        config.interval = interval;
        config.enable_spectrum = first;
        config.enable_vad = second;
        detail();
        video->enableAudioPropertiesReport(&config);
        return 0;
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ENGINE_METHOD(setLocalVoicePitch) {
  return control<Int32>(
      self, info, METHOD_SITE, METHOD_LINE_AT(OMLOG_ERROR, "Param Invalid: %s(%d)"),
      [detail = METHOD_DETAIL("%s(%d), pitch:")](IRTCVideo* video, int32_t pitch) {
        detail();
        video->setLocalVoicePitch(pitch);
        return 0;
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ENGINE_METHOD(enableVocalInstrumentBalance) {
  return controlOn<Bool>(
      self, info, METHOD_SITE, NEEDS_AUDIO_DEVICE_MANAGER,
      METHOD_LINE_AT(OMLOG_ERROR, "Param Invalid: %s(%d)"),
      [](IRTCVideo* video, bool enable) {
        video->enableVocalInstrumentBalance(enable);
        return 0;
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}
