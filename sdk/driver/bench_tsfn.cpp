// Baseline of bench/events.js: items posted from one native thread through a
// plain thread-safe function, each built on the main thread into the same event
// object as onRemoteVideoSizeChanged, with no logging.
#include <napi.h>

#include <memory>
#include <string>
#include <thread>

namespace driver {
namespace {

struct BenchItem {
  std::string user_id;
  std::string room_id;
  int32_t stream_index;
  int32_t width;
  int32_t height;
  int32_t rotation;
};

void CallBench(napi_env rawEnv, napi_value jsCallback, void*, void* data) {
  std::unique_ptr<BenchItem> item(static_cast<BenchItem*>(data));
  if (rawEnv == nullptr) return;
  Napi::Env env(rawEnv);
  Napi::Object event = Napi::Object::New(env);
  event.Set("Type", Napi::String::New(env, "onRemoteVideoSizeChanged"));
  Napi::Object payload = Napi::Object::New(env);
  event.Set("Object", payload);
  Napi::Object key = Napi::Object::New(env);
  payload.Set("key", key);
  key.Set("user_id", Napi::String::New(env, item->user_id.c_str()));
  key.Set("room_id", Napi::String::New(env, item->room_id.c_str()));
  key.Set("stream_index", Napi::Number::New(env, static_cast<uint32_t>(item->stream_index)));
  Napi::Object frame = Napi::Object::New(env);
  payload.Set("info", frame);
  frame.Set("width", Napi::Number::New(env, item->width));
  frame.Set("height", Napi::Number::New(env, item->height));
  frame.Set("rotation", Napi::Number::New(env, static_cast<uint32_t>(item->rotation)));
  Napi::Function(env, jsCallback).Call(env.Undefined(), {event});
}

}  // namespace

// benchBareTsfn(callback, count, userId, roomId): posts count items from a
// native thread and returns once all are queued; the callback gets them later.
Napi::Value BenchBareTsfn(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (!info[0].IsFunction() || !info[1].IsNumber() || !info[2].IsString() || !info[3].IsString()) {
    Napi::TypeError::New(env, "benchBareTsfn(callback, count, userId, roomId)")
        .ThrowAsJavaScriptException();
    return env.Undefined();
  }
  napi_threadsafe_function tsfn = nullptr;
  napi_status status = napi_create_threadsafe_function(
      env, info[0], nullptr, Napi::String::New(env, "benchBareTsfn"), 0, 1, nullptr, nullptr,
      nullptr, CallBench, &tsfn);
  if (status != napi_ok) {
    Napi::Error::New(env, "napi_create_threadsafe_function failed").ThrowAsJavaScriptException();
    return env.Undefined();
  }
  int64_t count = info[1].As<Napi::Number>().Int64Value();
  std::string userId = info[2].As<Napi::String>().Utf8Value();
  std::string roomId = info[3].As<Napi::String>().Utf8Value();
  std::thread([=] {
    for (int64_t i = 0; i < count; ++i) {
      auto* item = new BenchItem{userId, roomId, 0, 1280, 720, 0};
      if (napi_call_threadsafe_function(tsfn, item, napi_tsfn_blocking) != napi_ok) delete item;
    }
    napi_release_threadsafe_function(tsfn, napi_tsfn_release);
  }).join();
  return env.Undefined();
}

}  // namespace driver
