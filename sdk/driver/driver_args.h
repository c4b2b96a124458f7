// Turning JavaScript values into listener arguments, and binding a listener
// operation to them. An Arg<T> owns whatever T points to until the call ends.
#pragma once

#include <napi.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "standin.h"

namespace driver {

// Numbers: a JavaScript number or BigInt, wrapped into T's width.
template <class T>
T toNumber(const Napi::Value& v) {
  if (v.IsBigInt()) {
    bool lossless = false;
    if constexpr (std::is_unsigned_v<T>) {
      return static_cast<T>(v.As<Napi::BigInt>().Uint64Value(&lossless));
    } else {
      return static_cast<T>(v.As<Napi::BigInt>().Int64Value(&lossless));
    }
  }
  if (v.IsBoolean()) return static_cast<T>(v.As<Napi::Boolean>().Value());
  if (!v.IsNumber()) return T{};
  double d = v.As<Napi::Number>().DoubleValue();
  if constexpr (std::is_floating_point_v<T>) {
    return static_cast<T>(d);
  } else if constexpr (std::is_enum_v<T>) {
    return static_cast<T>(static_cast<std::underlying_type_t<T>>(static_cast<int64_t>(d)));
  } else if constexpr (sizeof(T) == 8 && std::is_unsigned_v<T>) {
    return static_cast<T>(d);
  } else {
    return static_cast<T>(static_cast<int64_t>(d));
  }
}

inline Napi::Value field(const Napi::Value& obj, const char* key) {
  if (!obj.IsObject()) return obj.Env().Undefined();
  return obj.As<Napi::Object>().Get(key);
}

template <class T, class Enable = void>
struct Arg {
  static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>, "no Arg for this type");
  T v;
  explicit Arg(const Napi::Value& js) : v(toNumber<T>(js)) {}
  T get() const { return v; }
};

template <>
struct Arg<bool> {
  bool v;
  explicit Arg(const Napi::Value& js) : v(js.ToBoolean().Value()) {}
  bool get() const { return v; }
};

// A text: a string, or null/undefined for a null pointer.
template <>
struct Arg<const char*> {
  std::optional<std::string> s;
  explicit Arg(const Napi::Value& js) {
    if (js.IsString()) s = js.As<Napi::String>().Utf8Value();
  }
  const char* get() const { return s ? s->c_str() : nullptr; }
};

// Bytes: a Buffer or typed array, an array of numbers or a string (its UTF-8
// bytes); null/undefined for a null pointer.
template <>
struct Arg<const uint8_t*> {
  std::optional<std::vector<uint8_t>> b;
  explicit Arg(const Napi::Value& js);
  const uint8_t* get() const { return b ? b->data() : nullptr; }
};

// Builds record R from a JavaScript object, keeping its texts alive.
template <class R>
struct RecordArg {
  R v{};
  std::vector<std::unique_ptr<Arg<const char*>>> texts;
  const char* text(const Napi::Value& obj, const char* key) {
    texts.push_back(std::make_unique<Arg<const char*>>(field(obj, key)));
    return texts.back()->get();
  }
  template <class T>
  T num(const Napi::Value& obj, const char* key) {
    return toNumber<T>(field(obj, key));
  }
  bool flag(const Napi::Value& obj, const char* key) { return field(obj, key).ToBoolean(); }
  const R& get() const { return v; }
};

#define DRIVER_RECORD(Type)              \
  template <>                            \
  struct Arg<Type> : RecordArg<Type> {   \
    explicit Arg(const Napi::Value& js); \
  }

DRIVER_RECORD(tavrortc::RemoteStreamKey);
DRIVER_RECORD(tavrortc::VideoFrameInfo);
DRIVER_RECORD(tavrortc::RtcUser);
DRIVER_RECORD(tavrortc::SysStats);
DRIVER_RECORD(tavrortc::RemoteStreamSwitch);
DRIVER_RECORD(tavrortc::SourceWantedData);
DRIVER_RECORD(tavrortc::ServerACKMsg);
DRIVER_RECORD(tavrortc::RecordingInfo);
DRIVER_RECORD(tavrortc::RecordingProgress);
DRIVER_RECORD(tavrortc::AudioPropertiesInfo);
DRIVER_RECORD(tavrortc::LocalAudioPropertiesInfo);
DRIVER_RECORD(tavrortc::RemoteAudioPropertiesInfo);

// An array of records: a JavaScript array, or null for a null pointer.
template <class R>
struct Arg<const R*, std::enable_if_t<std::is_class_v<R>>> {
  std::optional<std::vector<std::unique_ptr<Arg<R>>>> items;
  std::vector<R> records;
  explicit Arg(const Napi::Value& js) {
    if (!js.IsArray()) return;
    Napi::Array a = js.As<Napi::Array>();
    items.emplace();
    for (uint32_t i = 0; i < a.Length(); ++i) {
      items->push_back(std::make_unique<Arg<R>>(a.Get(i)));
      records.push_back(items->back()->get());
    }
  }
  const R* get() const { return items ? records.data() : nullptr; }
};

// The listener a bound operation targets.
template <class Iface>
Iface* resolve(const standin::Listeners& l) {
  if constexpr (std::is_same_v<Iface, tavrortc::IRTCVideoEventHandler>) {
    return l.handler;
  } else if constexpr (std::is_same_v<Iface, tavrortc::IVideoFrameObserver>) {
    return l.video;
  } else if constexpr (std::is_same_v<Iface, tavrortc::IAudioFrameObserver>) {
    return l.audio;
  } else if constexpr (std::is_same_v<Iface, tavrortc::IRTCRoomEventHandler>) {
    return l.room;
  } else if constexpr (std::is_same_v<Iface, tavrortc::IRangeAudioObserver>) {
    return l.range;
  } else {
    // Listeners handed over by controls: the engine object implements them too.
    return dynamic_cast<Iface*>(l.handler);
  }
}

// Reads the arguments of one call from JavaScript and answers the task.
using Binder = std::function<standin::Task(const Napi::Value& args)>;

template <class Iface, class R, class... A, size_t... I>
standin::Task bindTask(R (Iface::*op)(A...), const Napi::Value& args, std::index_sequence<I...>) {
  Napi::Array a = args.IsArray() ? args.As<Napi::Array>() : Napi::Array::New(args.Env());
  auto held = std::make_shared<std::tuple<Arg<std::decay_t<A>>...>>(
      Arg<std::decay_t<A>>(a.Get(static_cast<uint32_t>(I)))...);
  return [op, held](const standin::Listeners& l) {
    if (Iface* target = resolve<Iface>(l)) {
      std::apply([&](auto&... arg) { (target->*op)(arg.get()...); }, *held);
    }
  };
}

template <class Iface, class R, class... A>
Binder bindOp(R (Iface::*op)(A...)) {
  return
      [op](const Napi::Value& args) { return bindTask(op, args, std::index_sequence_for<A...>{}); };
}

// Operations by name; a static OpRows in a source file adds its own.
std::map<std::string, Binder>& ops();
struct OpRows {
  OpRows(std::initializer_list<std::pair<const char*, Binder>> rows) {
    for (auto& r : rows) ops()[r.first] = r.second;
  }
};

// A row named after the operation itself.
#define OP(Iface, name) \
  { #name, driver::bindOp(&Iface::name) }

// Counts that keep usedAfterRelease beside made, released and overReleased.
template <class Counts, class = void>
struct KeepsUseAfterRelease : std::false_type {};
template <class Counts>
struct KeepsUseAfterRelease<Counts, std::void_t<decltype(Counts::usedAfterRelease)>>
    : std::true_type {};

// A stand-in's counts of objects made and given back: {made, released,
// outstanding, overReleased}, and usedAfterRelease where the counts keep it.
template <class Counts>
Napi::Object countsObject(Napi::Env env, const Counts& c) {
  Napi::Object out = Napi::Object::New(env);
  out.Set("made", static_cast<double>(c.made));
  out.Set("released", static_cast<double>(c.released));
  out.Set("outstanding", static_cast<double>(c.made - c.released));
  out.Set("overReleased", static_cast<double>(c.overReleased));
  if constexpr (KeepsUseAfterRelease<Counts>::value) {
    out.Set("usedAfterRelease", static_cast<double>(c.usedAfterRelease));
  }
  return out;
}

// A source file's own driver exports, added by a static AddExports there.
using ExportsInit = void (*)(Napi::Env env, Napi::Object exports);
struct AddExports {
  explicit AddExports(ExportsInit init);
};

}  // namespace driver
