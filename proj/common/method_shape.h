// What the JavaScript methods share: argument kinds (type test and
// conversion), readers of object keys, the log lines a method states as
// literals, and the shape most methods follow.
#pragma once

#include <napi.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <utility>

#include "OMLog.h"

// Argument kinds: Test is the JavaScript type test, Get the conversion.
namespace methodarg {

struct Text {
  using Type = std::string;
  static bool Test(const Napi::Value& v) { return v.IsString(); }
  static Type Get(const Napi::Value& v) { return v.As<Napi::String>().Utf8Value(); }
};

struct Int32 {
  using Type = int32_t;
  static bool Test(const Napi::Value& v) { return v.IsNumber(); }
  static Type Get(const Napi::Value& v) { return v.As<Napi::Number>().Int32Value(); }
};

struct Number {
  using Type = double;
  static bool Test(const Napi::Value& v) { return v.IsNumber(); }
  static Type Get(const Napi::Value& v) { return v.As<Napi::Number>().DoubleValue(); }
};

struct Bool {
  using Type = bool;
  static bool Test(const Napi::Value& v) { return v.IsBoolean(); }
  static Type Get(const Napi::Value& v) { return v.As<Napi::Boolean>().Value(); }
};

// Any object or function; null fails.
struct Object {
  using Type = Napi::Object;
  static bool Test(const Napi::Value& v) { return v.IsObject(); }
  static Type Get(const Napi::Value& v) { return v.As<Napi::Object>(); }
};

struct Bytes {
  using Type = Napi::TypedArray;
  static bool Test(const Napi::Value& v) { return v.IsTypedArray(); }
  static Type Get(const Napi::Value& v) { return v.As<Napi::TypedArray>(); }
};

}  // namespace methodarg

// Keys of object arguments, read without a test. A key that cannot be read or
// converted leaves a pending exception and gives 0, false or ""; while it is
// pending every later read gives the same (an empty value, never converted).
inline Napi::Value readValue(const Napi::Object& o, const char* key) {
  return o.IsEmpty() ? Napi::Value() : o.Get(key);
}
inline Napi::Object readObject(const Napi::Object& o, const char* key) {
  Napi::Value v = readValue(o, key);
  return v.IsEmpty() ? Napi::Object() : v.As<Napi::Object>();
}
inline int32_t readInt32(const Napi::Object& o, const char* key) {
  Napi::Value v = readValue(o, key);
  return v.IsEmpty() ? 0 : v.As<Napi::Number>().Int32Value();
}
inline double readDouble(const Napi::Object& o, const char* key) {
  Napi::Value v = readValue(o, key);
  return v.IsEmpty() ? 0 : v.As<Napi::Number>().DoubleValue();
}
inline bool readBool(const Napi::Object& o, const char* key) {
  Napi::Value v = readValue(o, key);
  return v.IsEmpty() ? false : v.As<Napi::Boolean>().Value();
}
inline std::string readText(const Napi::Object& o, const char* key) {
  Napi::Value v = readValue(o, key);
  return v.IsEmpty() ? std::string() : v.As<Napi::String>().Utf8Value();
}

// A log line of the calling method: its name, this source line, then the
// values. For refuse() and detail lines.
#define METHOD_LINE(fmt, ...) \
  [&, name_ = __func__]() { OM_LOGI(fmt, name_, __LINE__, ##__VA_ARGS__); }
// The exit line of the calling method; its values may name the answer `ret`.
#define METHOD_EXIT(fmt, ...)                     \
  [&, name_ = __func__](auto ret) {               \
    (void)ret;                                    \
    OM_LOGI(fmt, name_, __LINE__, ##__VA_ARGS__); \
  }
// A line of the calling method written later, when called with its values:
// for detail lines inside a row's SDK call.
#define METHOD_DETAIL(fmt) [name_ = __func__](auto... v) { OM_LOGI(fmt, name_, __LINE__, v...); }

namespace methodshape {

template <class... Kinds, size_t... I>
bool testArgs(const Napi::CallbackInfo& info, std::index_sequence<I...>) {
  (void)info;
  return (Kinds::Test(info[I]) && ...);
}

// Converted left to right (braced initialisation keeps the order).
template <class... Kinds, size_t... I>
std::tuple<typename Kinds::Type...> readArgs(const Napi::CallbackInfo& info,
                                             std::index_sequence<I...>) {
  (void)info;
  std::tuple<typename Kinds::Type...> args{Kinds::Get(info[I])...};
  return args;
}

}  // namespace methodshape

// The shape most methods share: the entry line; the SDK object test, logging
// "<objectName> is nullptr"; target(), which answers the object call gets or
// null after writing its own line; the argument tests in order, refuse()
// writing the method's own message; the conversions in order;
// call(target, converted...) answering the method's answer; then exit(answer).
// A refused call answers -1 without calling the SDK.
template <class... Kinds, class Target, class Refuse, class Call, class Exit>
Napi::Value shapedCall(const Napi::CallbackInfo& info, const char* name, const void* object,
                       const char* objectName, Target target, Refuse refuse, Call call, Exit exit) {
  using On = decltype(target());
  using Answer = decltype(call(std::declval<On>(), std::declval<typename Kinds::Type&>()...));
  OM_LOGI("+%s(%d)", name, __LINE__);
  Answer ret = -1;
  On on = nullptr;
  if (object == nullptr) {
    OM_LOGI("%s(%d), %s is nullptr", name, __LINE__, objectName);
  } else if ((on = target()) == nullptr) {
    // target() has written its line.
  } else if (!methodshape::testArgs<Kinds...>(info, std::index_sequence_for<Kinds...>{})) {
    refuse();
  } else {
    auto args = methodshape::readArgs<Kinds...>(info, std::index_sequence_for<Kinds...>{});
    ret = std::apply([&](auto&... a) { return call(on, a...); }, args);
  }
  exit(ret);
  return Napi::Number::New(info.Env(), static_cast<double>(ret));
}
