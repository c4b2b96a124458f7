// Benchmark support: the baseline of bench/controls.js (a bare Node-API
// function that makes the same SDK call as setPlaybackVolume), the module's log
// level set from outside (the module exports no way to turn its logging off),
// and the native heap in use for bench/leaks.js.
#include <dlfcn.h>
#include <malloc.h>

#include <atomic>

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

driver::AddExports exports([](Napi::Env env, Napi::Object target) {
  target.Set("benchBareSetPlaybackVolume", Napi::Function::New(env, BareSetPlaybackVolume));
  target.Set("setModuleLogLevel", Napi::Function::New(env, SetModuleLogLevel));
  target.Set("nativeHeapBytes", Napi::Function::New(env, NativeHeapBytes));
});

}  // namespace
