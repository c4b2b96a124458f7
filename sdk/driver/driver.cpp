// Test and demo driver over the stand-in SDK: journal, scripted answers and
// listener operations fired on stand-in threads.
#include "driver_args.h"

namespace driver {

std::map<std::string, Binder>& ops() {
  static std::map<std::string, Binder> table;
  return table;
}

namespace {

Napi::Value Throw(Napi::Env env, const std::string& message) {
  Napi::Error::New(env, message).ThrowAsJavaScriptException();
  return env.Undefined();
}

// Looks up info[0] and binds info[1]'s arguments.
bool taskFor(const Napi::CallbackInfo& info, standin::Task* task) {
  if (!info[0].IsString()) return false;
  auto it = ops().find(info[0].As<Napi::String>().Utf8Value());
  if (it == ops().end()) return false;
  *task = it->second(info[1]);
  return true;
}

int optionInt(const Napi::Value& options, const char* key, int fallback) {
  Napi::Value v = field(options, key);
  return v.IsNumber() ? v.As<Napi::Number>().Int32Value() : fallback;
}

// fire(op, args, {threads, repeat}): runs op on stand-in threads and returns
// once every call has returned. False when no engine exists.
Napi::Value Fire(const Napi::CallbackInfo& info) {
  standin::Task task;
  if (!taskFor(info, &task)) return Throw(info.Env(), "unknown operation");
  bool ok =
      standin::driverFire(task, optionInt(info[2], "threads", 1), optionInt(info[2], "repeat", 1));
  return Napi::Boolean::New(info.Env(), ok);
}

// fireDuringDestroy(op, args): runs op while destroyRTCVideo() runs.
Napi::Value FireDuringDestroy(const Napi::CallbackInfo& info) {
  standin::Task task;
  if (!taskFor(info, &task)) return Throw(info.Env(), "unknown operation");
  return Napi::Boolean::New(info.Env(), standin::driverFireDuringDestroy(std::move(task)));
}

// fireLater(op, args, delayMs): runs op on the engine's timer thread delayMs
// from now, after every timed task due before it. False when no engine exists.
Napi::Value FireLater(const Napi::CallbackInfo& info) {
  standin::Task task;
  if (!taskFor(info, &task) || !info[2].IsNumber())
    return Throw(info.Env(), "fireLater(op, args, ms)");
  int ms = info[2].As<Napi::Number>().Int32Value();
  return Napi::Boolean::New(info.Env(), standin::driverFireLater(std::move(task), ms < 0 ? 0 : ms));
}

Napi::Value Operations(const Napi::CallbackInfo& info) {
  Napi::Array names = Napi::Array::New(info.Env());
  uint32_t i = 0;
  for (auto& row : ops()) names.Set(i++, row.first);
  return names;
}

Napi::Value Journal(const Napi::CallbackInfo& info) {
  return Napi::String::New(info.Env(), standin::journalDump());
}

Napi::Value ClearJournal(const Napi::CallbackInfo& info) {
  standin::journalClear();
  return info.Env().Undefined();
}

// script(op, jsonText): the answer op gives from now on.
Napi::Value Script(const Napi::CallbackInfo& info) {
  if (!info[0].IsString() || !info[1].IsString()) return Throw(info.Env(), "script(op, json)");
  standin::scriptSet(info[0].As<Napi::String>(), info[1].As<Napi::String>());
  return info.Env().Undefined();
}

Napi::Value ClearScripts(const Napi::CallbackInfo& info) {
  standin::scriptClear();
  return info.Env().Undefined();
}

Napi::Value EngineAlive(const Napi::CallbackInfo& info) {
  return Napi::Boolean::New(info.Env(), standin::currentEngine() != nullptr);
}

}  // namespace

static std::vector<ExportsInit>& exportInits() {
  static std::vector<ExportsInit> inits;
  return inits;
}

AddExports::AddExports(ExportsInit init) { exportInits().push_back(init); }

// The bare thread-safe function of bench/events.js (bench_tsfn.cpp).
Napi::Value BenchBareTsfn(const Napi::CallbackInfo& info);

Napi::Object Init(Napi::Env env, Napi::Object exports) {
  exports.Set("fire", Napi::Function::New(env, Fire));
  exports.Set("fireDuringDestroy", Napi::Function::New(env, FireDuringDestroy));
  exports.Set("fireLater", Napi::Function::New(env, FireLater));
  exports.Set("operations", Napi::Function::New(env, Operations));
  exports.Set("journalText", Napi::Function::New(env, Journal));
  exports.Set("clearJournal", Napi::Function::New(env, ClearJournal));
  exports.Set("scriptText", Napi::Function::New(env, Script));
  exports.Set("clearScripts", Napi::Function::New(env, ClearScripts));
  exports.Set("engineAlive", Napi::Function::New(env, EngineAlive));
  exports.Set("benchBareTsfn", Napi::Function::New(env, BenchBareTsfn));
  for (ExportsInit init : exportInits()) init(env, exports);
  return exports;
}

}  // namespace driver

static Napi::Object InitDriver(Napi::Env env, Napi::Object exports) {
  return driver::Init(env, exports);
}

NODE_API_MODULE(pmrtc_driver, InitDriver)
