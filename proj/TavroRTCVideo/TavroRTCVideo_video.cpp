// Camera capture and configuration, encoder profiles, simulcast and SEI.
#include <climits>

#include "control_shape.h"

using namespace methodarg;
using tavrortc::IRTCVideo;
using tavrortc::VideoCaptureConfig;
using tavrortc::VideoEncoderConfig;

namespace {

// Keys of an encoder profile in the list's order.
VideoEncoderConfig readProfile(const Napi::Object& o) {
  // A key that cannot be read or converted gives 0 and leaves an exception pending, after which
  // the remaining reads give 0 too. If height throws, for instance, width keeps its value while
  // the four later fields are 0.
  VideoEncoderConfig c;
  c.width = readInt32(o, "width");
  c.height = readInt32(o, "height");
  c.frameRate = readInt32(o, "frameRate");
  c.maxBitrate = readInt32(o, "maxBitrate");
  c.encoderPreference = readInt32(o, "encoderPreference");
  return c;
}

// Keys of a single profile (screen and maximum), in their own order.
struct SingleProfile {
  // Starts with encoderPreference and ends with width, unlike readProfile. Getters and Proxy traps
  // run during the reads, so JavaScript can observe this order, and sharing one reader between the
  // two would change it.
  static VideoEncoderConfig Read(const Napi::Object& o) {
    VideoEncoderConfig c;
    c.encoderPreference = readInt32(o, "encoderPreference");
    c.frameRate = readInt32(o, "frameRate");
    c.height = readInt32(o, "height");
    c.maxBitrate = readInt32(o, "maxBitrate");
    c.width = readInt32(o, "width");
    return c;
  }
};

// Reader for Record, which takes its argument type from what Read returns; that is how the handler
// below receives a VideoCaptureConfig.
struct CaptureConfig {
  static VideoCaptureConfig Read(const Napi::Object& o) {
    VideoCaptureConfig c;
    c.capturePreference = readInt32(o, "capturePreference");
    c.frameRate = readInt32(o, "frameRate");
    c.height = readInt32(o, "height");
    c.width = readInt32(o, "width");
    return c;
  }
};

// The profiles of setVideoEncoderConfig. The array's length taken as a signed
// number must be above 0; a longer list than the shape's limit is refused
// before any element is read.
struct EncoderProfiles {
  // An empty list and an overlong one both leave items empty, so two separate flags tell the
  // handler which message to write.
  struct Type {
    bool none = true;
    List<VideoEncoderConfig> list;
  };
  // Only the array itself is tested here; its elements are first looked at during the conversion.
  static bool Test(const Napi::Value& v) { return v.IsArray(); }
  static Type Get(const Napi::Value& v) {
    Type profiles;
    Napi::Array array = v.As<Napi::Array>();
    // A length of 2147483648 turns negative and counts as none, while 10001 stays positive and
    // comes back from readList as tooLong.
    profiles.none = static_cast<int32_t>(array.Length()) <= 0;
    if (!profiles.none) {
      profiles.list = readList<VideoEncoderConfig>(array, [](const Napi::Value& e) {
        // An element whose read failed arrives empty. An empty object makes every key read give 0,
        // so the list still gets one profile per index.
        return readProfile(e.IsEmpty() ? Napi::Object() : e.As<Napi::Object>());
      });
    }
    return profiles;
  }
};

}  // namespace

ENGINE_METHOD(startVideoCapture) {
  // With no argument kinds the argument test passes whatever JavaScript sends, so the empty
  // refusal never runs. Only a missing engine refuses the call, which then answers -1.
  return control<>(
      self, info, METHOD_SITE, [] {},
      [](IRTCVideo* video) {
        video->startVideoCapture();
        // Says only that the SDK was called; nothing it may report is read.
        return 0;
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ENGINE_METHOD(stopVideoCapture) {
  return control<>(
      self, info, METHOD_SITE, [] {},
      [](IRTCVideo* video) {
        video->stopVideoCapture();
        return 0;
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ENGINE_METHOD(setVideoEncoderConfig) {
  return control<EncoderProfiles>(
      self, info, METHOD_SITE, METHOD_LINE_AT(OMLOG_ERROR, "Param Invalid: %s(%d)\n"),
      [zero = METHOD_DETAIL_AT(OMLOG_WARNING, "%s(%d), ProfileCount is zero"),
       refuse = METHOD_DETAIL_AT(OMLOG_ERROR, "Param Invalid: %s(%d)\n")](
          IRTCVideo* video, const EncoderProfiles::Type& profiles) {
        // Must come before the SDK call: an empty list has tooLong false and would otherwise be
        // passed on with a count of 0.
        if (profiles.none) {
          zero();
          return -1;
        }
        // The refused list holds no items, so its size alone would not show that it was too long.
        if (profiles.list.tooLong) {
          refuse();
          return -1;
        }
        const std::vector<VideoEncoderConfig>& items = profiles.list.items;
        // The profiles go out in array order. Their storage belongs to the converted arguments,
        // which live until the exit line has been written, and the length limit keeps the count
        // within int.
        return video->setVideoEncoderConfig(items.data(), static_cast<int>(items.size()));
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ENGINE_METHOD(switchCamera) {
  return control<Int32>(
      self, info, METHOD_SITE, METHOD_LINE("%s(%d) param is not valid"),
      [detail = METHOD_DETAIL("%s(%d), switch camera: %d")](IRTCVideo* video, int32_t camera) {
        detail(camera);
        // Inverts the argument: 0 passes 1, and any other number, such as 1, 2 or -1, passes 0.
        // The detail line above shows the value before this step.
        video->switchCamera(camera == 0 ? 1 : 0);
        return 0;
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

// Mirror types other than 0, 1 and 3 are not passed on.
ENGINE_METHOD(setLocalVideoMirrorType) {
  return control<Int32>(
      self, info, METHOD_SITE, METHOD_LINE("%s(%d), Param is invalid"),
      [detail = METHOD_DETAIL("%s(%d), enable: %d")](IRTCVideo* video, int32_t type) {
        detail(type);
        // A type such as 2 is still logged and still answers 0, just like one that was passed on.
        if (type == 0 || type == 1 || type == 3) video->setLocalVideoMirrorType(type);
        return 0;
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

// The bytes are passed in place; an array of more bytes than a count can
// state is refused.
ENGINE_METHOD(sendSEIMessage) {
  return control<Int32, Bytes, Int32>(
      self, info, METHOD_SITE, METHOD_LINE("%s(%d) param is not valid"),
      [refuse = METHOD_DETAIL("%s(%d) param is not valid")](
          IRTCVideo* video, int32_t index, Napi::TypedArray array, int32_t repeat) {
        // Counts bytes, not elements: a Uint16Array of 4 elements gives 8. The view owns nothing
        // and relies on the array argument to keep the memory alive. An empty array gives a null
        // pointer and size 0.
        ByteView bytes(array);
        // Compared before narrowing to int: 2147483647 bytes pass, while one more would become a
        // negative count.
        if (bytes.size > static_cast<size_t>(INT_MAX)) {
          refuse();
          return -1;
        }
        return video->sendSEIMessage(index, bytes.data, static_cast<int>(bytes.size), repeat);
      },
      METHOD_EXIT("-%s(%d), ret: %d ", ret));
}

ENGINE_METHOD(setScreenVideoEncoderConfig) {
  return control<Record<SingleProfile>>(
      self, info, METHOD_SITE, METHOD_LINE("%s(%d) param is not valid"),
      [](IRTCVideo* video, const VideoEncoderConfig& config) {
        // The record lives in the converted arguments, so the address holds until this method
        // returns; the SDK's result becomes the answer unchanged.
        return video->setScreenVideoEncoderConfig(&config);
      },
      METHOD_EXIT("-%s(%d) ret: %d", ret));
}

ENGINE_METHOD(setMaxVideoEncoderConfig) {
  return control<Record<SingleProfile>>(
      self, info, METHOD_SITE, METHOD_LINE("%s(%d) param is not valid"),
      [](IRTCVideo* video, const VideoEncoderConfig& config) {
        return video->setMaxVideoEncoderConfig(&config);
      },
      METHOD_EXIT("-%s(%d) ret: %d", ret));
}

ENGINE_METHOD(setVideoCaptureConfig) {
  return control<Record<CaptureConfig>>(
      self, info, METHOD_SITE, METHOD_LINE("%s(%d) param is not valid"),
      [](IRTCVideo* video, const VideoCaptureConfig& config) {
        return video->setVideoCaptureConfig(&config);
      },
      METHOD_EXIT("-%s(%d) ret: %d", ret));
}

ENGINE_METHOD(enableSimulcastMode) {
  // Only a real boolean passes the test; 1 or "true" is refused and answers -1.
  return control<Bool>(
      self, info, METHOD_SITE, METHOD_LINE_AT(OMLOG_ERROR, "Param Invalid: %s(%d)"),
      [](IRTCVideo* video, bool enabled) {
        video->enableSimulcastMode(enabled);
        return 0;
      },
      METHOD_EXIT("-%s(%d), ret:%d ", ret));
}
