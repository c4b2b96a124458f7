// Network, priority, encryption and runtime settings, and feedback.
#include <vector>

#include "control_shape.h"

using namespace methodarg;
using tavrortc::IRTCVideo;
using tavrortc::ProblemFeedbackOption;

// Settings, network detection and problem feedback are passed to the SDK's IRTCVideo through
// control, whose argument kinds must line up with each lambda's parameters. Some lambdas return
// the SDK's own answer, others a fixed 0 that says only that the call was made. Feedback differs
// from the rest: FeedbackOptions first turns a script array of small numbers into SDK option bits,
// and the lambda then refuses a list marked too long before anything is sent.
ENGINE_METHOD(setBusinessId) {
  return control<Text>(
      self, info, METHOD_SITE, METHOD_LINE("%s(%d), Param is invalid"),
      [](IRTCVideo* video, const std::string& id) {
        video->setBusinessId(id.c_str());
        return 0;
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ENGINE_METHOD(setPublishFallbackOption) {
  return control<Int32>(
      self, info, METHOD_SITE, METHOD_LINE("%s(%d), Param Invalid"),
      [](IRTCVideo* video, int32_t option) { return video->setPublishFallbackOption(option); },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ENGINE_METHOD(setSubscribeFallbackOption) {
  return control<Int32>(
      self, info, METHOD_SITE, METHOD_LINE("%s(%d), Param Invalid"),
      [](IRTCVideo* video, int32_t option) { return video->setSubscribeFallbackOption(option); },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ENGINE_METHOD(setRemoteUserPriority) {
  // Room id and user id are both Text, so swapping them would still compile; the room comes first.
  return control<Text, Text, Int32>(
      self, info, METHOD_SITE, METHOD_LINE("%s(%d), Param is invalid"),
      [](IRTCVideo* video, const std::string& roomId, const std::string& userId, int32_t priority) {
        return video->setRemoteUserPriority(roomId.c_str(), userId.c_str(), priority);
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ENGINE_METHOD(startNetworkDetection) {
  // Each direction is a switch followed by its bitrate, uplink first. Bool and int convert into
  // each other silently, so a changed order would not be caught by the compiler.
  return control<Bool, Int32, Bool, Int32>(
      self, info, METHOD_SITE, METHOD_LINE_AT(OMLOG_ERROR, "Param Invalid: %s(%d)\n"),
      [](IRTCVideo* video, bool uplink, int32_t uplinkBitrate, bool downlink,
         int32_t downlinkBitrate) {
        return video->startNetworkDetection(uplink, uplinkBitrate, downlink, downlinkBitrate);
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ENGINE_METHOD(stopNetworkDetection) {
  return control<>(
      self, info, METHOD_SITE, [] {},
      [](IRTCVideo* video) {
        video->stopNetworkDetection();
        return 0;
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ENGINE_METHOD(setRuntimeParameters) {
  return control<Text>(
      self, info, METHOD_SITE, METHOD_LINE("%s(%d), Param is invalid"),
      [](IRTCVideo* video, const std::string& json) {
        // The whole string is written to the log before the call, so anything put into these
        // parameters can be read there.
        OM_LOGI("json string: %s", json.c_str());
        video->setRuntimeParameters(json.c_str());
        return 0;
      },
      METHOD_EXIT("+%s(%d) ret: %d", ret));
}

// The key is passed with its byte count and never logged.
ENGINE_METHOD(setEncryptInfo) {
  return control<Int32, Text>(
      self, info, METHOD_SITE, METHOD_LINE("%s(%d), Param is invalid"),
      [](IRTCVideo* video, int32_t type, const std::string& key) {
        // size() counts bytes, not characters, and leaves out the terminator: "clé" in UTF-8 gives
        // 4, an empty key 0.
        video->setEncryptInfo(type, key.c_str(), static_cast<int>(key.size()));
        return 0;
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

namespace {

// Entry 0 is 0, entries 1 to 12 the bit 1 << (entry - 1); other entries give
// no option. An element that is not a number counts as 0 (with a pending
// exception).
struct FeedbackOptions {
  using Type = List<ProblemFeedbackOption>;
  // Only the array itself is tested; its elements are dealt with one at a time in Get.
  static bool Test(const Napi::Value& v) { return v.IsArray(); }
  static Type Get(const Napi::Value& v) {
    List<int32_t> entries = readList<int32_t>(v.As<Napi::Array>(), [](const Napi::Value& e) {
      // An element that could not be read comes back as an empty value, which must not be
      // converted, so it counts as 0.
      return e.IsEmpty() ? 0 : e.As<Napi::Number>().Int32Value();
    });
    Type options;
    // Carried over by hand because a new list is built; without it feedback could not tell that
    // the input was too long.
    options.tooLong = entries.tooLong;
    for (int32_t k : entries.items) {
      if (k == 0) options.items.push_back(tavrortc::kProblemFeedbackOptionNone);
      if (k >= 1 && k <= 12) {
        // Entry 3 gives 1 << 2 = 4 and entry 12 gives 2048. Options stay separate and are not
        // combined or deduplicated: [0, 3, 3, 13] becomes none, 4, 4.
        options.items.push_back(static_cast<ProblemFeedbackOption>(1 << (k - 1)));
      }
    }
    return options;
  }
};

}  // namespace

ENGINE_METHOD(feedback) {
  return control<FeedbackOptions, Untested<Text>>(
      self, info, METHOD_SITE, METHOD_LINE_AT(OMLOG_ERROR, "Param Invalid: %s(%d)"),
      [refuse = METHOD_DETAIL_AT(OMLOG_ERROR, "Param Invalid: %s(%d)"),
       detail = METHOD_DETAIL("%s(%d), feedback: %s, size: %d")](
          IRTCVideo* video, const List<ProblemFeedbackOption>& options, const std::string& text) {
        // Checked before the detail line and the SDK call, so a list that is too long is refused
        // as a whole rather than sent in part.
        if (options.tooLong) {
          refuse();
          return -1;
        }
        // Counts the options kept, not the entries given, so [13] has a count of 0.
        const int count = static_cast<int>(options.items.size());
        detail(text.c_str(), count);
        // An empty list is still an array.
        static const ProblemFeedbackOption kNone{};
        // data() of an empty vector may be null, so a count of 0 goes with the address of kNone
        // instead. Being static, kNone outlives the call.
        return video->feedback(count > 0 ? options.items.data() : &kNone, count, text.c_str());
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}
