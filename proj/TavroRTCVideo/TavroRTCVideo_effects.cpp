// Video effects, beauty, background stickers and watermarks.
#include "control_shape.h"

using namespace methodarg;
using tavrortc::IRTCVideo;
using tavrortc::IVideoEffect;

namespace {

// The effect interface, asked before the arguments are looked at.
#define ON_VIDEO_EFFECT                                      \
  SUB_STEP(BEFORE_ARGS, getVideoEffectInterface, OMLOG_INFO, \
           "%s(%d), videoEffectInterface is nullptr")

// Effect node names: each element through JavaScript's string conversion.
struct NodeNames {
  using Type = List<std::string>;
  static bool Test(const Napi::Value& v) { return v.IsArray(); }
  static Type Get(const Napi::Value& v) {
    return readList<std::string>(v.As<Napi::Array>(), [](const Napi::Value& e) {
      Napi::String s = e.IsEmpty() ? Napi::String() : e.ToString();
      return s.IsEmpty() ? std::string() : s.Utf8Value();
    });
  }
};

struct Sticker {
  struct Type {
    int32_t type = 0;
    std::string path;
    int32_t color = 0;
  };
  static Type Read(const Napi::Object& o) {
    Type s;
    s.type = readInt32(o, "source_type");
    s.path = readText(o, "source_path");
    s.color = readInt32(o, "source_color");
    return s;
  }
};

tavrortc::WatermarkPosition readPosition(const Napi::Object& o) {
  tavrortc::WatermarkPosition p;
  p.x = readFloat(o, "x");
  p.y = readFloat(o, "y");
  p.width = readFloat(o, "width");
  p.height = readFloat(o, "height");
  return p;
}

struct Watermark {
  static tavrortc::WatermarkConfig Read(const Napi::Object& o) {
    tavrortc::WatermarkConfig c;
    c.visibleInPreview = readBool(o, "visibleInPreview");
    c.positionInLandscapeMode = readPosition(readObject(o, "positionInLandscapeMode"));
    c.positionInPortraitMode = readPosition(readObject(o, "positionInPortraitMode"));
    return c;
  }
};

}  // namespace

// Calls nothing in the SDK.
ENGINE_METHOD(disableBackground) {
  return control<>(
      self, info, METHOD_SITE, [] {}, [](IRTCVideo*) { return 0; },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ENGINE_METHOD(setBackgroundSticker) {
  return controlOn<Untested<Text>, Untested<Record<Sticker>>>(
      self, info, METHOD_SITE, ON_VIDEO_EFFECT, [] {},
      [](IVideoEffect* effect, const std::string& modelPath, const Sticker::Type& sticker) {
        tavrortc::BackgroundStickerSource source;
        source.source_type = sticker.type;
        source.source_color = sticker.color;
        source.source_path = sticker.path.c_str();
        return effect->setBackgroundSticker(modelPath.c_str(), &source);
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ENGINE_METHOD(setVideoWatermark) {
  return control<Int32, Text, Record<Watermark>>(
      self, info, METHOD_SITE, METHOD_LINE_AT(OMLOG_ERROR, "Param Invalid: %s(%d)"),
      [](IRTCVideo* video, int32_t index, const std::string& path,
         const tavrortc::WatermarkConfig& config) {
        video->setVideoWatermark(index, path.c_str(), config);
        return 0;
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ENGINE_METHOD(clearVideoWatermark) {
  return control<Int32>(
      self, info, METHOD_SITE, METHOD_LINE_AT(OMLOG_ERROR, "Param Invalid: %s(%d)"),
      [](IRTCVideo* video, int32_t index) {
        video->clearVideoWatermark(index);
        return 0;
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ENGINE_METHOD(enableEffect) {
  return controlOn<Bool>(
      self, info, METHOD_SITE, ON_VIDEO_EFFECT,
      METHOD_LINE_AT(OMLOG_ERROR, "Param Invalid: %s(%d)"),
      [](IVideoEffect* effect, bool enabled) { return effect->enableEffect(enabled); },
      METHOD_EXIT("-%s(%d), ret:%d ", ret));
}

ENGINE_METHOD(enableEffectBeauty) {
  return control<Bool>(
      self, info, METHOD_SITE, METHOD_LINE_AT(OMLOG_ERROR, "Param Invalid: %s(%d)"),
      [](IRTCVideo* video, bool enabled) { return video->enableEffectBeauty(enabled); },
      METHOD_EXIT("-%s(%d), ret:%d ", ret));
}

ENGINE_METHOD(setBeautyIntensity) {
  return control<Int32, Float>(
      self, info, METHOD_SITE, METHOD_LINE_AT(OMLOG_ERROR, "Param Invalid: %s(%d)"),
      [](IRTCVideo* video, int32_t mode, float intensity) {
        return video->setBeautyIntensity(mode, intensity);
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ENGINE_METHOD(setAlgoModelPath) {
  return controlOn<Text>(
      self, info, METHOD_SITE, ON_VIDEO_EFFECT,
      METHOD_LINE_AT(OMLOG_ERROR, "Param Invalid: %s(%d)"),
      [](IVideoEffect* effect, const std::string& path) {
        effect->setAlgoModelPath(path.c_str());
        return 0;
      },
      METHOD_EXIT("-%s(%d), ret:%d ", ret));
}

ENGINE_METHOD(setEffectNodes) {
  return controlOn<NodeNames>(
      self, info, METHOD_SITE, ON_VIDEO_EFFECT,
      METHOD_LINE_AT(OMLOG_ERROR, "Param Invalid: %s(%d)"),
      [refuse = METHOD_DETAIL_AT(OMLOG_ERROR, "Param Invalid: %s(%d)")](
          IVideoEffect* effect, const List<std::string>& names) {
        if (names.tooLong) {
          refuse();
          return -1;
        }
        std::vector<const char*> nodes;
        nodes.reserve(names.items.size());
        for (const std::string& n : names.items) nodes.push_back(n.c_str());
        effect->setEffectNodes(nodes.data(), static_cast<int>(nodes.size()));
        return 0;
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ENGINE_METHOD(updateNode) {
  return controlOn<Text, Text, Float>(
      self, info, METHOD_SITE, ON_VIDEO_EFFECT,
      METHOD_LINE_AT(OMLOG_ERROR, "Param Invalid: %s(%d)"),
      [](IVideoEffect* effect, const std::string& path, const std::string& key, float value) {
        return effect->updateNode(path.c_str(), key.c_str(), value);
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ENGINE_METHOD(setColorFilter) {
  return controlOn<Text>(
      self, info, METHOD_SITE, ON_VIDEO_EFFECT,
      METHOD_LINE_AT(OMLOG_ERROR, "Param Invalid: %s(%d)"),
      [](IVideoEffect* effect, const std::string& resource) {
        return effect->setColorFilter(resource.c_str());
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ENGINE_METHOD(setColorFilterIntensity) {
  return controlOn<Float>(
      self, info, METHOD_SITE, ON_VIDEO_EFFECT,
      METHOD_LINE_AT(OMLOG_ERROR, "Param Invalid: %s(%d)"),
      [](IVideoEffect* effect, float value) { return effect->setColorFilterIntensity(value); },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}
