// Benchmark support: the baseline of bench/controls.js (a bare Node-API
// function that makes the same SDK call as setPlaybackVolume), the module's log
// level set from outside (the module exports no way to turn its logging off),
// the native heap in use for bench/leaks.js, and the crop baseline of
// bench/frames.js.
#include <dlfcn.h>
#include <malloc.h>

#include <atomic>
#include <cstring>

#include "driver_args.h"

namespace {

Napi::Value BareSetPlaybackVolume(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  standin::StandInVideo* engine = standin::currentEngine();
  if (engine == nullptr || !info[0].IsNumber()) return Napi::Number::New(env, -1);
  engine->setPlaybackVolume(info[0].As<Napi::Number>().Int32Value());
  return Napi::Number::New(env, 0);
}

// setModuleLogLevel(modulePath, level): the loaded module's OMLog::_Level.
Napi::Value SetModuleLogLevel(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (!info[0].IsString() || !info[1].IsNumber()) return Napi::Boolean::New(env, false);
  std::string path = info[0].As<Napi::String>().Utf8Value();
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (module == nullptr) return Napi::Boolean::New(env, false);
  auto* level = static_cast<std::atomic<int>*>(dlsym(module, "_ZN5OMLog6_LevelE"));
  if (level != nullptr) level->store(info[1].As<Napi::Number>().Int32Value());
  dlclose(module);
  return Napi::Boolean::New(env, level != nullptr);
}

Napi::Value NativeHeapBytes(const Napi::CallbackInfo& info) {
  struct mallinfo2 m = mallinfo2();
  return Napi::Number::New(info.Env(), static_cast<double>(m.uordblks + m.hblkhd));
}

// Rows of `bytes` bytes, `stride` apart, packed into a fresh Node buffer.
Napi::Buffer<uint8_t> packRows(Napi::Env env, const Napi::Value& source, int stride, int bytes,
                               int rows) {
  Napi::Buffer<uint8_t> out = Napi::Buffer<uint8_t>::New(env, static_cast<size_t>(bytes) * rows);
  const uint8_t* src = source.As<Napi::Buffer<uint8_t>>().Data();
  for (int r = 0; r < rows; ++r) {
    std::memcpy(out.Data() + static_cast<size_t>(r) * bytes, src + static_cast<size_t>(r) * stride,
                bytes);
  }
  return out;
}

// benchCropFrame(callback, y, u, v, width, height, strideY, strideUV): the crop
// path's own work without the module: the left width-rounded-down-to-8
// columns of three planes copied row by row into fresh Node buffers, the
// frame event object with the same keys, and one call of callback with it.
Napi::Value BenchCropFrame(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  auto num = [&](int i) { return info[i].As<Napi::Number>().Int32Value(); };
  const int width = num(4) / 8 * 8;
  const int height = num(5);
  const int chromaRows = (height + 1) / 2;
  Napi::Object payload = Napi::Object::New(env);
  payload.Set("channel_id", "");
  payload.Set("user_id", "");
  payload.Set("public_stream_id", "");
  payload.Set("plane_y", packRows(env, info[1], num(6), width, height));
  payload.Set("plane_u", packRows(env, info[2], num(7), width / 2, chromaRows));
  payload.Set("plane_v", packRows(env, info[3], num(7), width / 2, chromaRows));
  payload.Set("width", static_cast<double>(width));
  payload.Set("height", static_cast<double>(height));
  payload.Set("plane_size_y", static_cast<double>(width));
  payload.Set("plane_size_u", static_cast<double>(width / 2));
  payload.Set("plane_size_v", static_cast<double>(width / 2));
  payload.Set("format", 1.0);
  payload.Set("rotation", 0.0);
  Napi::Object event = Napi::Object::New(env);
  event.Set("Type", "onLocalVideoFrame");
  event.Set("Object", payload);
  info[0].As<Napi::Function>().Call({event});
  return env.Undefined();
}

driver::AddExports exports([](Napi::Env env, Napi::Object target) {
  target.Set("benchBareSetPlaybackVolume", Napi::Function::New(env, BareSetPlaybackVolume));
  target.Set("setModuleLogLevel", Napi::Function::New(env, SetModuleLogLevel));
  target.Set("nativeHeapBytes", Napi::Function::New(env, NativeHeapBytes));
  target.Set("benchCropFrame", Napi::Function::New(env, BenchCropFrame));
});

}  // namespace
