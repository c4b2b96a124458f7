// The module's method order of both classes, for tests: the one list they read.
#include "../../proj/TavroRTCRoom/room_method_order.h"
#include "../../proj/TavroRTCVideo/video_method_order.h"
#include "driver_args.h"

namespace {

// List positions become array indices, so the order is kept; count must not exceed the entries in
// list.
Napi::Array names(Napi::Env env, const char* const* list, size_t count) {
  Napi::Array out = Napi::Array::New(env, count);
  for (size_t i = 0; i < count; ++i) out.Set(static_cast<uint32_t>(i), list[i]);
  return out;
}

Napi::Value MethodOrder(const Napi::CallbackInfo& info) {
  Napi::Object out = Napi::Object::New(info.Env());
  out.Set("video", names(info.Env(), kVideoMethodOrder, kVideoMethodOrderCount));
  out.Set("room", names(info.Env(), kRoomMethodOrder, kRoomMethodOrderCount));
  return out;
}

// Constructed when the module's statics are, this queues the function that Init later calls with
// the exports object. The lambda must stay captureless to convert to ExportsInit.
driver::AddExports exports([](Napi::Env env, Napi::Object target) {
  target.Set("methodOrder", Napi::Function::New(env, MethodOrder));
});

}  // namespace
