// Baselines of bench/events.js: items posted from native threads through a
// plain thread-safe function, each built on the main thread into the same event
// object as onRemoteVideoSizeChanged. Without a file nothing is logged; with one,
// each item writes four lines of given lengths with one write(2) each, two on
// the posting thread around the post and two on the main thread around the
// callback, as an event's four log lines are written.
#include <fcntl.h>
#include <napi.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace driver {
namespace {

// The lines every item writes; closed by the function's finalizer.
struct BenchLog {
  int fd = -1;
  std::string line[4];
  void Write(int i) const {
    if (fd >= 0 && write(fd, line[i].data(), line[i].size()) < 0) perror("bench write");
  }
};

struct BenchItem {
  std::string user_id;
  std::string room_id;
  int32_t stream_index;
  int32_t width;
  int32_t height;
  int32_t rotation;
};

void CallBench(napi_env rawEnv, napi_value jsCallback, void* context, void* data) {
  std::unique_ptr<BenchItem> item(static_cast<BenchItem*>(data));
  if (rawEnv == nullptr) return;
  const auto* log = static_cast<const BenchLog*>(context);
  log->Write(2);
  Napi::Env env(rawEnv);
  // Strings are set as plain values: Object::Set would read a Napi::String
  // back into UTF-8 and create it again.
  auto str = [&](const char* s) -> napi_value { return Napi::String::New(env, s); };
  Napi::Object event = Napi::Object::New(env);
  event.Set("Type", str("onRemoteVideoSizeChanged"));
  Napi::Object payload = Napi::Object::New(env);
  event.Set("Object", payload);
  Napi::Object key = Napi::Object::New(env);
  payload.Set("key", key);
  key.Set("user_id", str(item->user_id.c_str()));
  key.Set("room_id", str(item->room_id.c_str()));
  key.Set("stream_index", Napi::Number::New(env, static_cast<uint32_t>(item->stream_index)));
  Napi::Object frame = Napi::Object::New(env);
  payload.Set("info", frame);
  frame.Set("width", Napi::Number::New(env, item->width));
  frame.Set("height", Napi::Number::New(env, item->height));
  frame.Set("rotation", Napi::Number::New(env, static_cast<uint32_t>(item->rotation)));
  Napi::Function(env, jsCallback).Call(env.Undefined(), {event});
  log->Write(3);
}

void FinalizeBench(napi_env, void* data, void*) {
  auto* log = static_cast<BenchLog*>(data);
  if (log->fd >= 0) close(log->fd);
  delete log;
}

// A line of length n (newline included), at least the newline.
std::string lineOf(uint32_t n) {
  std::string s(n > 1 ? n - 1 : 0, 'x');
  s += '\n';
  return s;
}

}  // namespace

// benchBareTsfn(callback, count, userId, roomId, {threads, logPath, lineLengths}):
// posts count items from each of threads native threads at once and returns
// once all are queued; the callback gets them later. With logPath, the file is
// opened for appending and every item writes its four lines of lineLengths.
Napi::Value BenchBareTsfn(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (!info[0].IsFunction() || !info[1].IsNumber() || !info[2].IsString() || !info[3].IsString()) {
    Napi::TypeError::New(env, "benchBareTsfn(callback, count, userId, roomId, options)")
        .ThrowAsJavaScriptException();
    return env.Undefined();
  }
  auto log = std::make_unique<BenchLog>();
  int threads = 1;
  if (info[4].IsObject()) {
    Napi::Object options = info[4].As<Napi::Object>();
    Napi::Value n = options.Get("threads");
    if (n.IsNumber()) threads = std::max(1, n.As<Napi::Number>().Int32Value());
    Napi::Value path = options.Get("logPath");
    Napi::Value lengths = options.Get("lineLengths");
    if (path.IsString() && lengths.IsArray()) {
      std::string p = path.As<Napi::String>().Utf8Value();
      log->fd = open(p.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
      if (log->fd < 0) {
        Napi::Error::New(env, "cannot open " + p).ThrowAsJavaScriptException();
        return env.Undefined();
      }
      for (uint32_t i = 0; i < 4; ++i) {
        log->line[i] = lineOf(lengths.As<Napi::Array>().Get(i).As<Napi::Number>().Uint32Value());
      }
    }
  }
  napi_threadsafe_function tsfn = nullptr;
  BenchLog* context = log.get();
  napi_status status = napi_create_threadsafe_function(
      env, info[0], nullptr, Napi::String::New(env, "benchBareTsfn"), 0, 1, context, FinalizeBench,
      context, CallBench, &tsfn);
  if (status != napi_ok) {
    if (log->fd >= 0) close(log->fd);
    Napi::Error::New(env, "napi_create_threadsafe_function failed").ThrowAsJavaScriptException();
    return env.Undefined();
  }
  log.release();  // the finalizer owns it now
  int64_t count = info[1].As<Napi::Number>().Int64Value();
  std::string userId = info[2].As<Napi::String>().Utf8Value();
  std::string roomId = info[3].As<Napi::String>().Utf8Value();
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([=] {
      for (int64_t i = 0; i < count; ++i) {
        context->Write(0);
        auto* item = new BenchItem{userId, roomId, 0, 1280, 720, 0};
        if (napi_call_threadsafe_function(tsfn, item, napi_tsfn_blocking) != napi_ok) delete item;
        context->Write(1);
      }
    });
  }
  for (auto& th : pool) th.join();
  napi_release_threadsafe_function(tsfn, napi_tsfn_release);
  return env.Undefined();
}

}  // namespace driver
