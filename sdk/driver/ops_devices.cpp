// Simulated devices plugged in and unplugged, their state, and the device
// collections handed out.
#include "device_world.h"
#include "driver_args.h"

namespace driver {
namespace {

using standin::DeviceKind;

standin::DeviceWorld* world() {
  standin::StandInVideo* engine = standin::currentEngine();
  return engine ? engine->deviceWorld() : nullptr;
}

bool kindOf(const Napi::Value& v, DeviceKind* kind) {
  return v.IsString() && standin::deviceKindByName(v.As<Napi::String>().Utf8Value(), kind);
}

Napi::Value Throw(Napi::Env env, const char* usage) {
  Napi::Error::New(env, usage).ThrowAsJavaScriptException();
  return env.Undefined();
}

// plugDevice(kind, {name, id, default}): the device joins the list (first, as
// the new system default, with default: true). False without an engine or
// when the id is listed already.
Napi::Value PlugDevice(const Napi::CallbackInfo& info) {
  DeviceKind kind;
  Napi::Value id = field(info[1], "id");
  if (!kindOf(info[0], &kind) || !id.IsString()) {
    return Throw(info.Env(), "plugDevice(kind, {name, id, default})");
  }
  Napi::Value name = field(info[1], "name");
  standin::SimDevice device{name.IsString() ? name.As<Napi::String>().Utf8Value() : "",
                            id.As<Napi::String>().Utf8Value()};
  standin::DeviceWorld* w = world();
  bool ok = w && w->plug(kind, device, field(info[1], "default").ToBoolean());
  return Napi::Boolean::New(info.Env(), ok);
}

// unplugDevice(kind, id): false without an engine or when the id is not listed.
Napi::Value UnplugDevice(const Napi::CallbackInfo& info) {
  DeviceKind kind;
  if (!kindOf(info[0], &kind) || !info[1].IsString()) {
    return Throw(info.Env(), "unplugDevice(kind, id)");
  }
  standin::DeviceWorld* w = world();
  bool ok = w && w->unplug(kind, info[1].As<Napi::String>().Utf8Value());
  return Napi::Boolean::New(info.Env(), ok);
}

// deviceStateText(kind): JSON {devices: [{name, id}], current, follow, volume,
// mute, test_device}, or "null" without an engine.
Napi::Value DeviceStateText(const Napi::CallbackInfo& info) {
  DeviceKind kind;
  if (!kindOf(info[0], &kind)) return Throw(info.Env(), "deviceStateText(kind)");
  standin::DeviceWorld* w = world();
  return Napi::String::New(info.Env(), w ? w->state(kind).dump() : "null");
}

Napi::Value CollectionCounts(const Napi::CallbackInfo& info) {
  return countsObject(info.Env(), standin::collectionCounts());
}

Napi::Value ResetCollectionCounts(const Napi::CallbackInfo& info) {
  standin::resetCollectionCounts();
  return info.Env().Undefined();
}

}  // namespace

static void InitDevices(Napi::Env env, Napi::Object exports) {
  exports.Set("plugDevice", Napi::Function::New(env, PlugDevice));
  exports.Set("unplugDevice", Napi::Function::New(env, UnplugDevice));
  exports.Set("deviceStateText", Napi::Function::New(env, DeviceStateText));
  exports.Set("collectionCounts", Napi::Function::New(env, CollectionCounts));
  exports.Set("resetCollectionCounts", Napi::Function::New(env, ResetCollectionCounts));
}

static AddExports devicesExports(&InitDevices);

}  // namespace driver
