// Encoder settings, SEI, simulcast, beauty, watermarks and the video effect
// interface: recorded and answered (scripted, else 0). The screen encoder's
// frame rate is the screen capture's.
#include <algorithm>

#include "video_world.h"

namespace tavrortc {
// Both destructors are declared in the interfaces without a body, and a derived class's destructor
// calls its base's, so each needs this one definition to link.
IVideoEffect::~IVideoEffect() = default;
IScreenCaptureSourceList::~IScreenCaptureSourceList() = default;
}  // namespace tavrortc

namespace standin {
namespace {

using namespace tavrortc;

// The keys follow the field names. Lists and single configurations both pass through here, so
// journal entries of the three encoder calls share one shape.
json encoderJson(const VideoEncoderConfig& c) {
  return {{"width", c.width},
          {"height", c.height},
          {"frameRate", c.frameRate},
          {"maxBitrate", c.maxBitrate},
          {"encoderPreference", c.encoderPreference}};
}

json positionJson(const WatermarkPosition& p) {
  return {{"x", p.x}, {"y", p.y}, {"width", p.width}, {"height", p.height}};
}

// The op string names the journal entry and also keys the scripted answer, so the two must stay
// the same word. The entry is made first, which means a call scripted to fail is still in the
// journal.
int recorded(const char* op, json args) {
  journalRecord(op, std::move(args));
  return scriptInt(op, 0);
}

}  // namespace

int StandInVideo::setVideoEncoderConfig(const VideoEncoderConfig* configs, int count) {
  // A null configs stays null in the journal, while a pointer with count 0 gives an empty array,
  // so the two calls can be told apart.
  json list = nullptr;
  if (configs) {
    list = json::array();
    for (int i = 0; i < count; ++i) list.push_back(encoderJson(configs[i]));
  }
  return recorded("setVideoEncoderConfig", {{"configs", list}, {"count", count}});
}

int StandInVideo::setScreenVideoEncoderConfig(const VideoEncoderConfig* config) {
  // A null config or a rate of 0 or less leaves the previous rate in place, 15 at the start.
  // Higher rates are capped: 90 is stored as 60. The lock ends with this block, before the journal
  // is called.
  if (config && config->frameRate > 0) {
    std::lock_guard<std::mutex> lock(m_videoWorld->m_mutex);
    m_videoWorld->m_screenFps = std::min(config->frameRate, kMaxFps);
  }
  // The journal gets the rate as the caller passed it, so 90 is recorded as 90 though 60 was
  // stored. The rate has changed by now even when the script answers with an error.
  return recorded("setScreenVideoEncoderConfig",
                  {{"config", config ? encoderJson(*config) : json(nullptr)}});
}

int StandInVideo::setMaxVideoEncoderConfig(const VideoEncoderConfig* config) {
  // Unlike the screen configuration, this one is only recorded and leaves m_screenFps alone.
  return recorded("setMaxVideoEncoderConfig",
                  {{"config", config ? encoderJson(*config) : json(nullptr)}});
}

int StandInVideo::enableSimulcastMode(bool enabled) {
  return recorded("enableSimulcastMode", {{"enabled", enabled}});
}

int StandInVideo::sendSEIMessage(int32_t stream_index, const uint8_t* message, int length,
                                 int repeat_count) {
  // A null message is recorded as null whatever length says; length is kept beside it as given.
  return recorded("sendSEIMessage", {{"stream_index", stream_index},
                                     {"message", message ? bytes(message, length) : json(nullptr)},
                                     {"length", length},
                                     {"repeat_count", repeat_count}});
}

IVideoEffect* StandInVideo::getVideoEffectInterface() {
  journalRecord("getVideoEffectInterface", json::object());
  // The effect object is a member of the video world, so the caller gets the same pointer on each
  // call and must not delete it. The script can ask for null here instead of an integer answer.
  return scriptNull("getVideoEffectInterface") ? nullptr : &m_videoWorld->m_effect;
}

int StandInVideo::enableEffectBeauty(bool enabled) {
  return recorded("enableEffectBeauty", {{"enabled", enabled}});
}

int StandInVideo::setBeautyIntensity(int32_t beauty_mode, float intensity) {
  return recorded("setBeautyIntensity", {{"beauty_mode", beauty_mode}, {"intensity", intensity}});
}

int StandInVideo::setVideoWatermark(int32_t stream_index, const char* image_path,
                                    WatermarkConfig config) {
  return recorded("setVideoWatermark",
                  {{"stream_index", stream_index},
                   {"image_path", text(image_path)},
                   {"config",
                    {{"visibleInPreview", config.visibleInPreview},
                     {"positionInLandscapeMode", positionJson(config.positionInLandscapeMode)},
                     {"positionInPortraitMode", positionJson(config.positionInPortraitMode)}}}});
}

int StandInVideo::clearVideoWatermark(int32_t stream_index) {
  return recorded("clearVideoWatermark", {{"stream_index", stream_index}});
}

int StandInVideoEffect::enableEffect(bool enabled) {
  return recorded("enableEffect", {{"enabled", enabled}});
}

int StandInVideoEffect::setAlgoModelPath(const char* model_path) {
  return recorded("setAlgoModelPath", {{"model_path", text(model_path)}});
}

int StandInVideoEffect::setEffectNodes(const char** nodes, int count) {
  // Same convention as the encoder list: null for a null pointer, an empty array for no nodes.
  json list = nullptr;
  if (nodes) {
    list = json::array();
    for (int i = 0; i < count; ++i) list.push_back(text(nodes[i]));
  }
  return recorded("setEffectNodes", {{"nodes", list}, {"count", count}});
}

int StandInVideoEffect::updateNode(const char* node_path, const char* node_key, float value) {
  return recorded("updateNode",
                  {{"node_path", text(node_path)}, {"node_key", text(node_key)}, {"value", value}});
}

int StandInVideoEffect::setColorFilter(const char* resource) {
  return recorded("setColorFilter", {{"resource", text(resource)}});
}

int StandInVideoEffect::setColorFilterIntensity(float intensity) {
  return recorded("setColorFilterIntensity", {{"intensity", intensity}});
}

int StandInVideoEffect::setBackgroundSticker(const char* model_path,
                                             const BackgroundStickerSource* source) {
  // All three fields are recorded whatever source_type is, and a null source is recorded as null.
  json s = nullptr;
  if (source) {
    s = {{"source_type", source->source_type},
         {"source_color", source->source_color},
         {"source_path", text(source->source_path)}};
  }
  return recorded("setBackgroundSticker", {{"model_path", text(model_path)}, {"source", s}});
}

}  // namespace standin
