// Counts of the stand-in's transcoding and public-stream parameter objects.
#include "driver_args.h"
#include "stream_params.h"

namespace driver {
namespace {

// paramCounts(): {transcoder, publicStream}, each {made, released,
// outstanding, overReleased, usedAfterRelease}.
Napi::Value ParamCounts(const Napi::CallbackInfo& info) {
  Napi::Object out = Napi::Object::New(info.Env());
  out.Set("transcoder",
          countsObject(info.Env(), standin::paramCounts(standin::ParamKind::kTranscoder)));
  out.Set("publicStream",
          countsObject(info.Env(), standin::paramCounts(standin::ParamKind::kPublicStream)));
  return out;
}

Napi::Value ResetParamCounts(const Napi::CallbackInfo& info) {
  standin::resetParamCounts();
  return info.Env().Undefined();
}

}  // namespace

static void InitStreams(Napi::Env env, Napi::Object exports) {
  exports.Set("paramCounts", Napi::Function::New(env, ParamCounts));
  exports.Set("resetParamCounts", Napi::Function::New(env, ResetParamCounts));
}

static AddExports streamsExports(&InitStreams);

}  // namespace driver
