// What the room methods share: argument kinds (type test and conversion),
// readers of object keys, and the log lines a row states as literals.
#pragma once

#include <napi.h>

#include <cstdint>
#include <string>

#include "OMLog.h"

// Argument kinds: Test is the JavaScript type test, Get the conversion.
namespace roomarg {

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

}  // namespace roomarg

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
#define ROOM_LINE(fmt, ...) \
  [&, name_ = __func__]() { OM_LOGI(fmt, name_, __LINE__, ##__VA_ARGS__); }
// The exit line of the calling method; its values may name the answer `ret`.
#define ROOM_EXIT(fmt, ...)                       \
  [&, name_ = __func__](auto ret) {               \
    (void)ret;                                    \
    OM_LOGI(fmt, name_, __LINE__, ##__VA_ARGS__); \
  }
// A line of the calling method written later, when called with its values:
// for detail lines inside a row's SDK call.
#define ROOM_DETAIL(fmt) [name_ = __func__](auto... v) { OM_LOGI(fmt, name_, __LINE__, v...); }
