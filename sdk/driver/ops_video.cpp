// Release counts of the stand-in's picture frames and screen source lists.
#include "driver_args.h"
#include "video_world.h"

namespace driver {
namespace {

Napi::Value PictureCounts(const Napi::CallbackInfo& info) {
  return countsObject(info.Env(), standin::pictureCounts());
}

Napi::Value SourceListCounts(const Napi::CallbackInfo& info) {
  return countsObject(info.Env(), standin::sourceListCounts());
}

// Takes no argument to pick a counter, so read the counts a test still needs before calling this.
Napi::Value ResetReleaseCounts(const Napi::CallbackInfo& info) {
  standin::resetReleaseCounts();
  return info.Env().Undefined();
}

}  // namespace

// The functions above have internal linkage, so scripts reach them only under the names set here.
static void InitVideo(Napi::Env env, Napi::Object exports) {
  exports.Set("pictureCounts", Napi::Function::New(env, PictureCounts));
  exports.Set("sourceListCounts", Napi::Function::New(env, SourceListCounts));
  exports.Set("resetReleaseCounts", Napi::Function::New(env, ResetReleaseCounts));
}

// Nothing else here refers to InitVideo.
static AddExports videoExports(&InitVideo);

}  // namespace driver
