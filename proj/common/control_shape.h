// The engine's controls on the shared method shape. A control is declared once,
// where it is defined:
//
//   ENGINE_METHOD(setPlaybackVolume) {
//     return control<Int32>(self, info, METHOD_SITE, METHOD_LINE("%s(%d), Param Invalid"),
//                           [](IRTCVideo* video, int32_t volume) {
//                             video->setPlaybackVolume(volume);
//                             return 0;
//                           },
//                           METHOD_EXIT("-%s(%d), ret: %d", ret));
//   }
//
// ENGINE_METHOD registers the row under the method's name; the class's method
// order (video_method_order.h) places it, and a row missing from that order
// fails the module's load. controlOn takes a sub-interface step (SUB_STEP,
// REQUIRE_STEP) before the refusal. The SDK engine is taken after the
// conversions, which may run JavaScript that destroys it.
#pragma once

#include <atomic>
#include <cstdint>

#include "TavroRTCVideo.h"
#include "method_shape.h"

namespace methodshape {

// The SDK engine of an engine object. A conversion may destroy it (and even
// create it again): any destroy counts, so the engine and what was asked of
// it before are never used after one.
struct EngineHolder {
  TavroRTCVideo& self;
  tavrortc::IRTCVideo* get() const { return self.engine(); }
  void missing(const Site& site) const {
    OM_LOGI("%s(%d), m_pRtcVideo is nullptr", site.name, site.line);
  }
  uint64_t snapshot() const { return TavroRTCVideo::s_engineGeneration.load(); }
  bool still(uint64_t before) const {
    return self.engine() != nullptr && TavroRTCVideo::s_engineGeneration.load() == before;
  }
};

}  // namespace methodshape

// The shape on the SDK engine: refuse, call(engine, converted...), exit and an
// optional fail (the refused answer, -1, false or "" by default).
template <class... Kinds, class... Rest>
Napi::Value control(TavroRTCVideo& self, const Napi::CallbackInfo& info,
                    const methodshape::Site& site, Rest&&... rest) {
  return shapedCall<Kinds...>(info, site, methodshape::EngineHolder{self}, methodshape::NoStep{},
                              std::forward<Rest>(rest)...);
}

// The same with a sub-interface step; call gets what the step answers.
template <class... Kinds, class Step, class... Rest>
Napi::Value controlOn(TavroRTCVideo& self, const Napi::CallbackInfo& info,
                      const methodshape::Site& site, const Step& step, Rest&&... rest) {
  return shapedCall<Kinds...>(info, site, methodshape::EngineHolder{self}, step,
                              std::forward<Rest>(rest)...);
}

// Defines the engine method NAME(self, info) and registers its row.
#define ENGINE_METHOD(NAME) CLASS_METHOD(TavroRTCVideo, NAME)
