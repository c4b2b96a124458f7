// The engine's video effect interface, owned by the engine.
#pragma once

#include "rtc_video_defines.h"

namespace tavrortc {

class PELMORA_RTC_API IVideoEffect {
 public:
  virtual int enableEffect(bool enabled) = 0;
  virtual int setAlgoModelPath(const char* model_path) = 0;
  // nodes: count texts, valid during the call.
  virtual int setEffectNodes(const char** nodes, int count) = 0;
  virtual int updateNode(const char* node_path, const char* node_key, float value) = 0;
  virtual int setColorFilter(const char* resource) = 0;
  virtual int setColorFilterIntensity(float intensity) = 0;
  virtual int setBackgroundSticker(const char* model_path,
                                   const BackgroundStickerSource* source) = 0;

 protected:
  virtual ~IVideoEffect();
};

}  // namespace tavrortc
