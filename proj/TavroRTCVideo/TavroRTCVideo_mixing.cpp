// Audio mixing: every method names its mixing by the mix id, its first
// argument, and works through the mixing manager.
#include "control_shape.h"

using namespace methodarg;
using tavrortc::IAudioMixingManager;

namespace {

// Audio mixing calls are passed to the SDK's mixing manager through one shared template, mixing.
// It puts an Int32 for the mix id in front of a method's own argument kinds, runs the method's
// lambda with the manager and the converted values, and keeps the id for the exit line. MIXING
// chooses when the manager is looked up relative to the arguments. Methods that change something
// answer 0, while the duration, position and track count queries answer with the manager's own
// value. Only startAudioMixing takes a configuration object, read key by key by
// MixingConfigReader.
#define MIXING(when) \
  SUB_STEP(when, getAudioMixingManager, OMLOG_INFO, "%s(%d), pManager is nullptr")
// The family's exit lines: the answer and the mix id, -1 on a refused path.
#define MIX_EXIT(fmt)                                          \
  [name_ = __func__, line_ = __LINE__](auto ret, int32_t id) { \
    OM_LOGI(fmt, name_, line_, ret, id);                       \
  }
// Takes the same arguments as MIX_EXIT but prints only the answer, so its format has three
// conversions where MIX_EXIT needs a fourth for the id. In both, __func__ is read in the capture,
// where it still names the engine method; inside the lambda's body it would name operator().
#define MIX_EXIT_ANSWER(fmt) \
  [name_ = __func__, line_ = __LINE__](auto ret, int32_t) { OM_LOGI(fmt, name_, line_, ret); }

// The mixing family: the mix id (Int32) and then Kinds, refused with the
// family's warning; call(manager, id, converted...) answers.
template <class... Kinds, class Step, class Call, class Exit>
Napi::Value mixing(TavroRTCVideo& self, const Napi::CallbackInfo& info,
                   const methodshape::Site& site, const Step& step, Call call, Exit exit) {
  // Shared by reference between the two lambdas below: the call stores the id, the exit prints it.
  // If the call is not reached, the exit line shows -1. Both lambdas refer to locals of this
  // function, so they must not be kept after it returns.
  int32_t mixId = -1;
  // Int32 stands first so that the mix id is the first converted value. The refusal line uses the
  // site's name and line, which identify the engine method instead of this template.
  return controlOn<Int32, Kinds...>(
      self, info, site, step, [&] { OM_LOGW("%s(%d), Params Invalid", site.name, site.line); },
      [&](IAudioMixingManager* manager, int32_t id, auto&... args) {
        mixId = id;
        return call(manager, id, args...);
      },
      [&](auto ret, auto&...) { exit(ret, mixId); });
}

// setAudioMixingDualMonoMode's mode: 2, 3 and 4 become 1, 2 and 3, any other 0.
int32_t dualMonoMode(int32_t mode) { return mode >= 2 && mode <= 4 ? mode - 1 : 0; }

// The mixing configuration's keys, in their order.
struct MixingConfigReader {
  // A property read can run script when the property is a getter, so the order of these reads is
  // visible to the caller and should be kept.
  static tavrortc::AudioMixingConfig Read(const Napi::Object& o) {
    tavrortc::AudioMixingConfig config;
    config.type = static_cast<tavrortc::AudioMixingType>(readInt32(o, "type"));
    config.play_count = readInt32(o, "play_count");
    config.position = readInt32(o, "position");
    // Read with 64 bits, unlike the interval of setAudioMixingProgressInterval, which passes
    // through 32.
    config.callback_on_progress_interval = readInt64(o, "callback_on_progress_interval");
    return config;
  }
};

}  // namespace

// The manager is asked for once the arguments passed, so none of the
// configuration's keys is read without one, and again after the reads.
ENGINE_METHOD(startAudioMixing) {
  return mixing<Text, Record<MixingConfigReader>>(
      self, info, METHOD_SITE, MIXING(AROUND_READS),
      [](IAudioMixingManager* m, int32_t id, const std::string& path,
         const tavrortc::AudioMixingConfig& config) {
        // The path and the configuration are handed over as pointers into the converted arguments,
        // so they are good only as long as those live.
        m->startAudioMixing(id, path.c_str(), &config);
        return 0;
      },
      MIX_EXIT_ANSWER("-%s(%d), ret: %d"));
}

ENGINE_METHOD(stopAudioMixing) {
  // AFTER_ARGS here and in pause and resume, BEFORE_ARGS from setAudioMixingVolume on. The choice
  // decides which refusal comes first when the arguments are bad and the manager is missing too.
  return mixing<>(
      self, info, METHOD_SITE, MIXING(AFTER_ARGS),
      [](IAudioMixingManager* m, int32_t id) {
        m->stopAudioMixing(id);
        return 0;
      },
      MIX_EXIT("-%s(%d), ret: %d id =%d"));
}

ENGINE_METHOD(pauseAudioMixing) {
  return mixing<>(
      self, info, METHOD_SITE, MIXING(AFTER_ARGS),
      [](IAudioMixingManager* m, int32_t id) {
        m->pauseAudioMixing(id);
        return 0;
      },
      MIX_EXIT("-%s(%d), ret: %d id = %d"));
}

ENGINE_METHOD(resumeAudioMixing) {
  return mixing<>(
      self, info, METHOD_SITE, MIXING(AFTER_ARGS),
      [](IAudioMixingManager* m, int32_t id) {
        m->resumeAudioMixing(id);
        return 0;
      },
      MIX_EXIT("-%s(%d), ret: %d id = %d"));
}

ENGINE_METHOD(setAudioMixingVolume) {
  // Volume and type are both Int32, so the compiler would not notice if they were swapped; script
  // passes the id, then the volume, then the type.
  return mixing<Int32, Int32>(
      self, info, METHOD_SITE, MIXING(BEFORE_ARGS),
      [](IAudioMixingManager* m, int32_t id, int32_t volume, int32_t type) {
        m->setAudioMixingVolume(id, volume, type);
        return 0;
      },
      MIX_EXIT_ANSWER("-%s(%d), ret: %d"));
}

ENGINE_METHOD(getAudioMixingDuration) {
  return mixing<>(
      self, info, METHOD_SITE, MIXING(BEFORE_ARGS),
      [](IAudioMixingManager* m, int32_t id) { return m->getAudioMixingDuration(id); },
      MIX_EXIT("-%s(%d), ret: %d ,id = %d"));
}

ENGINE_METHOD(getAudioMixingCurrentPosition) {
  return mixing<>(
      self, info, METHOD_SITE, MIXING(BEFORE_ARGS),
      [](IAudioMixingManager* m, int32_t id) { return m->getAudioMixingCurrentPosition(id); },
      MIX_EXIT("-%s(%d), ret: %d ,id = %d"));
}

ENGINE_METHOD(setAudioMixingPosition) {
  return mixing<Int32>(
      self, info, METHOD_SITE, MIXING(BEFORE_ARGS),
      [](IAudioMixingManager* m, int32_t id, int32_t position) {
        m->setAudioMixingPosition(id, position);
        return 0;
      },
      MIX_EXIT("-%s(%d), ret: %d id = %d"));
}

ENGINE_METHOD(preloadAudioMixing) {
  return mixing<Text>(
      self, info, METHOD_SITE, MIXING(BEFORE_ARGS),
      [](IAudioMixingManager* m, int32_t id, const std::string& path) {
        // The 0 below reports only that the request was passed on; it carries no result of the
        // preload.
        m->preloadAudioMixing(id, path.c_str());
        return 0;
      },
      MIX_EXIT("-%s(%d), ret: %d id = %d"));
}

ENGINE_METHOD(unloadAudioMixing) {
  return mixing<>(
      self, info, METHOD_SITE, MIXING(BEFORE_ARGS),
      [](IAudioMixingManager* m, int32_t id) {
        m->unloadAudioMixing(id);
        return 0;
      },
      MIX_EXIT("-%s(%d), ret: %d id = %d"));
}

ENGINE_METHOD(setAudioMixingDualMonoMode) {
  return mixing<Int32>(
      self, info, METHOD_SITE, MIXING(BEFORE_ARGS),
      [](IAudioMixingManager* m, int32_t id, int32_t mode) {
        // A mode of 3 reaches the manager as 2, while 1, 5 or a negative number is not refused but
        // becomes 0.
        m->setAudioMixingDualMonoMode(id, dualMonoMode(mode));
        return 0;
      },
      MIX_EXIT("-%s(%d), ret: %d id = %d"));
}

ENGINE_METHOD(setAudioMixingPitch) {
  return mixing<Int32>(
      self, info, METHOD_SITE, MIXING(BEFORE_ARGS),
      [](IAudioMixingManager* m, int32_t id, int32_t pitch) {
        m->setAudioMixingPitch(id, pitch);
        return 0;
      },
      MIX_EXIT("-%s(%d), ret: %d id = %d"));
}

ENGINE_METHOD(setAudioMixingPlaybackSpeed) {
  // The speed is an integer all the way to the manager, so a fraction given by script cannot reach
  // it.
  return mixing<Int32>(
      self, info, METHOD_SITE, MIXING(BEFORE_ARGS),
      [](IAudioMixingManager* m, int32_t id, int32_t speed) {
        m->setAudioMixingPlaybackSpeed(id, speed);
        return 0;
      },
      MIX_EXIT("-%s(%d), ret: %d id = %d"));
}

ENGINE_METHOD(setAudioMixingLoudness) {
  // Script numbers are doubles, so a loudness such as 0.1 is rounded to the nearest float on the
  // way.
  return mixing<Float>(
      self, info, METHOD_SITE, MIXING(BEFORE_ARGS),
      [](IAudioMixingManager* m, int32_t id, float loudness) {
        m->setAudioMixingLoudness(id, loudness);
        return 0;
      },
      MIX_EXIT("-%s(%d), ret: %d id = %d"));
}

// Int32, then sign-extended: numbers beyond 32 bits wrap first.
ENGINE_METHOD(setAudioMixingProgressInterval) {
  return mixing<Int32>(
      self, info, METHOD_SITE, MIXING(BEFORE_ARGS),
      [](IAudioMixingManager* m, int32_t id, int32_t interval) {
        // 4294967297 (2^32 + 1) arrives as 1, and 2147483648 (2^31) as -2147483648, which the
        // widening keeps negative.
        m->setAudioMixingProgressInterval(id, static_cast<int64_t>(interval));
        return 0;
      },
      MIX_EXIT("-%s(%d), ret: %d id = %d"));
}

ENGINE_METHOD(getAudioTrackCount) {
  return mixing<>(
      self, info, METHOD_SITE, MIXING(BEFORE_ARGS),
      [](IAudioMixingManager* m, int32_t id) { return m->getAudioTrackCount(id); },
      MIX_EXIT("-%s(%d), ret: %d id = %d"));
}

ENGINE_METHOD(selectAudioTrack) {
  // The index goes to the manager as given, with no range check against getAudioTrackCount here.
  return mixing<Int32>(
      self, info, METHOD_SITE, MIXING(BEFORE_ARGS),
      [](IAudioMixingManager* m, int32_t id, int32_t index) {
        m->selectAudioTrack(id, index);
        return 0;
      },
      MIX_EXIT("-%s(%d), ret: %d id = %d"));
}
