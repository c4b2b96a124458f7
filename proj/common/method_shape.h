// What the JavaScript methods share: argument kinds (type test and
// conversion), readers of object keys and lists, the log lines a method states
// as literals at its own source line, and the shape most methods follow.
#pragma once

#include <napi.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "OMLog.h"

namespace methodshape {

// The method a line belongs to and the source line that states it.
struct Site {
  const char* name;
  int line;
  // False when the method writes an entry line of its own.
  bool entry = true;
  Site noEntry() const { return Site{name, line, false}; }
};

}  // namespace methodshape

// The calling method's site: its name and this source line.
#define METHOD_SITE (methodshape::Site{__func__, __LINE__})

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

struct Uint32 {
  using Type = uint32_t;
  static bool Test(const Napi::Value& v) { return v.IsNumber(); }
  static Type Get(const Napi::Value& v) { return v.As<Napi::Number>().Uint32Value(); }
};

struct Int64 {
  using Type = int64_t;
  static bool Test(const Napi::Value& v) { return v.IsNumber(); }
  static Type Get(const Napi::Value& v) { return v.As<Napi::Number>().Int64Value(); }
};

struct Number {
  using Type = double;
  static bool Test(const Napi::Value& v) { return v.IsNumber(); }
  static Type Get(const Napi::Value& v) { return v.As<Napi::Number>().DoubleValue(); }
};

// A number narrowed to single precision.
struct Float {
  using Type = float;
  static bool Test(const Napi::Value& v) { return v.IsNumber(); }
  static Type Get(const Napi::Value& v) {
    return static_cast<float>(v.As<Napi::Number>().DoubleValue());
  }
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

struct Array {
  using Type = Napi::Array;
  static bool Test(const Napi::Value& v) { return v.IsArray(); }
  static Type Get(const Napi::Value& v) { return v.As<Napi::Array>(); }
};

struct Bytes {
  using Type = Napi::TypedArray;
  static bool Test(const Napi::Value& v) { return v.IsTypedArray(); }
  static Type Get(const Napi::Value& v) { return v.As<Napi::TypedArray>(); }
};

// An object read into an SDK record by Reader::Read(object), which answers a
// value owning every text the record points to.
template <class Reader>
struct Record {
  using Type = decltype(Reader::Read(std::declval<Napi::Object>()));
  static bool Test(const Napi::Value& v) { return v.IsObject(); }
  static Type Get(const Napi::Value& v) { return Reader::Read(v.As<Napi::Object>()); }
};

// A conversion without a type test: a value of the wrong type gives the
// kind's empty value with a pending exception.
template <class Kind>
struct Untested {
  using Type = typename Kind::Type;
  static bool Test(const Napi::Value&) { return true; }
  static Type Get(const Napi::Value& v) { return v.IsEmpty() ? Type{} : Kind::Get(v); }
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
inline uint32_t readUint32(const Napi::Object& o, const char* key) {
  Napi::Value v = readValue(o, key);
  return v.IsEmpty() ? 0 : v.As<Napi::Number>().Uint32Value();
}
inline int64_t readInt64(const Napi::Object& o, const char* key) {
  Napi::Value v = readValue(o, key);
  return v.IsEmpty() ? 0 : v.As<Napi::Number>().Int64Value();
}
inline double readDouble(const Napi::Object& o, const char* key) {
  Napi::Value v = readValue(o, key);
  return v.IsEmpty() ? 0 : v.As<Napi::Number>().DoubleValue();
}
inline float readFloat(const Napi::Object& o, const char* key) {
  return static_cast<float>(readDouble(o, key));
}
inline bool readBool(const Napi::Object& o, const char* key) {
  Napi::Value v = readValue(o, key);
  return v.IsEmpty() ? false : v.As<Napi::Boolean>().Value();
}
inline std::string readText(const Napi::Object& o, const char* key) {
  Napi::Value v = readValue(o, key);
  return v.IsEmpty() ? std::string() : v.As<Napi::String>().Utf8Value();
}

// Lists sized by JavaScript: longer ones are refused before any element is read.
inline constexpr uint32_t kMaxListLength = 10000;

// A list read from JavaScript, refused (tooLong, nothing read) when longer
// than kMaxListLength.
template <class T>
struct List {
  std::vector<T> items;
  bool tooLong = false;
};

// Reads the elements of array in index order into storage that grows as they
// are read; read(element) answers the stored value. A length that cannot be
// read counts as 0.
template <class T, class Read>
List<T> readList(const Napi::Array& array, Read read) {
  List<T> list;
  uint32_t length = array.IsEmpty() ? 0 : array.Length();
  if (length > kMaxListLength) {
    list.tooLong = true;
    return list;
  }
  for (uint32_t i = 0; i < length; ++i) list.items.push_back(read(array.Get(i)));
  return list;
}

// The bytes of a typed array in place, from its byte offset on.
struct ByteView {
  const uint8_t* data = nullptr;
  size_t size = 0;

  explicit ByteView(const Napi::TypedArray& array) : size(array.ByteLength()) {
    // The data pointer Node-API answers already includes the byte offset.
    void* start = nullptr;
    if (size > 0 && napi_get_typedarray_info(array.Env(), array, nullptr, nullptr, &start, nullptr,
                                             nullptr) == napi_ok) {
      data = static_cast<const uint8_t*>(start);
    }
    if (data == nullptr) size = 0;
  }
  // A length the SDK may read: never more than the array holds.
  bool Holds(int32_t length) const { return length >= 0 && static_cast<size_t>(length) <= size; }
  // The bytes as log text, up to the first zero byte inside the array.
  std::string Text() const {
    const char* p = reinterpret_cast<const char*>(data);
    return p ? std::string(p, strnlen(p, size)) : std::string();
  }
};

// The low 32 bits of a 64-bit SDK result as a signed int.
inline int32_t low32(int64_t value) { return static_cast<int32_t>(static_cast<uint64_t>(value)); }

// A log line of the calling method: its name, this source line, then the
// values. For refuse() and detail lines.
#define METHOD_LINE(fmt, ...) METHOD_LINE_AT(OMLOG_INFO, fmt, ##__VA_ARGS__)
#define METHOD_LINE_AT(level, fmt, ...) \
  [&, name_ = __func__]() { OM_LOG(level, fmt, name_, __LINE__, ##__VA_ARGS__); }
// The exit line of the calling method; its values may name the answer `ret`
// and the converted arguments ARG(0), ARG(1)... (their empty values when the
// call was refused before converting them).
#define METHOD_EXIT(fmt, ...)                       \
  [&, name_ = __func__](auto ret, auto&... args_) { \
    (void)ret;                                      \
    (void)std::tie(args_...);                       \
    OM_LOGI(fmt, name_, __LINE__, ##__VA_ARGS__);   \
  }
#define ARG(i) std::get<i>(std::tie(args_...))
// No exit line.
#define NO_EXIT [](auto, auto&...) {}
// A line of the calling method written later, when called with its values:
// for detail lines inside a row's SDK call.
#define METHOD_DETAIL(fmt) METHOD_DETAIL_AT(OMLOG_INFO, fmt)
#define METHOD_DETAIL_AT(level, fmt) \
  [name_ = __func__](auto... v) { OM_LOG(level, fmt, name_, __LINE__, v...); }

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

// What call(on, converted...) answers.
template <class Call, class On, class Args>
struct AnswerOf;
template <class Call, class On, class... A>
struct AnswerOf<Call, On, std::tuple<A...>> {
  using type = decltype(std::declval<Call&>()(std::declval<On>(), std::declval<A&>()...));
};

// The answer of a refused call, by answer type.
struct DefaultFail {
  template <class Answer>
  Answer get(Napi::Env) const {
    if constexpr (std::is_same_v<Answer, bool>) {
      return false;
    } else if constexpr (std::is_arithmetic_v<Answer>) {
      return static_cast<Answer>(-1);
    } else {
      return Answer();
    }
  }
};
// A refused call answers value.
template <class T>
struct FailWith {
  T value;
  template <class Answer>
  Answer get(Napi::Env) const {
    return static_cast<Answer>(value);
  }
};
template <class T>
FailWith<T> failWith(T value) {
  return FailWith<T>{value};
}
// A refused call answers make(env): for arrays and objects.
template <class Make>
struct FailMake {
  Make make;
  template <class Answer>
  Answer get(Napi::Env env) const {
    return make(env);
  }
};
template <class Make>
FailMake<Make> failMake(Make make) {
  return FailMake<Make>{make};
}

inline Napi::Value toValue(Napi::Env env, const Napi::Value& v) {
  return v.IsEmpty() ? env.Undefined() : v;
}
inline Napi::Value toValue(Napi::Env env, const std::string& v) {
  return Napi::String::New(env, v);
}
inline Napi::Value toValue(Napi::Env env, bool v) { return Napi::Boolean::New(env, v); }
template <class T, class = std::enable_if_t<std::is_arithmetic_v<T>>>
Napi::Value toValue(Napi::Env env, T v) {
  return Napi::Number::New(env, static_cast<double>(v));
}

// Where a sub-interface step asks: before the argument tests, after the
// conversions, or both after the tests and again after the conversions (so
// a missing one refuses the call before any key is read, and what the reads
// ran is never used).
enum class StepAt { BeforeArgs, AfterArgs, AroundReads };

// No sub-interface: the call gets the SDK object itself.
struct NoStep {
  static constexpr bool kBeforeArgs = true;
  static constexpr bool kBeforeReads = false;
  template <class O>
  O* operator()(O* object, const Site&) const {
    return object;
  }
};

// A sub-interface asked of the SDK object afresh on every call, where At
// says: get(object) answers it or null, in which case
// missing(site) writes its line and the call is refused. With Require the call
// still gets the SDK object: the sub-interface is only tested.
template <StepAt At, bool Require, class Get, class Missing>
struct SubStep {
  static constexpr bool kBeforeArgs = At == StepAt::BeforeArgs;
  static constexpr bool kBeforeReads = At == StepAt::AroundReads;
  Get get;
  Missing missing;
  template <class O>
  auto operator()(O* object, const Site& site) const {
    auto* sub = get(object);
    if (sub == nullptr) missing(site);
    if constexpr (Require) {
      return sub == nullptr ? static_cast<O*>(nullptr) : object;
    } else {
      return sub;
    }
  }
};
template <StepAt At, bool Require = false, class Get, class Missing>
SubStep<At, Require, Get, Missing> subStep(Get get, Missing missing) {
  return {get, missing};
}

// A target() lambda run after the object test: answers the sub-interface, or
// null after writing its own line.
template <class Target>
struct TargetStep {
  static constexpr bool kBeforeArgs = true;
  static constexpr bool kBeforeReads = false;
  Target target;
  template <class O>
  auto operator()(O*, const Site&) const {
    return target();
  }
};

}  // namespace methodshape

// A sub-interface step: getter is the SDK object's operation, the line is
// written at level with the method's name and line when it answers null.
#define SUB_STEP(when, getter, level, fmt)   \
  methodshape::subStep<when>(                \
      [](auto* o_) { return o_->getter(); }, \
      [](const methodshape::Site& s_) { OM_LOG(level, fmt, s_.name, s_.line); })
// The same, but only testing the sub-interface: the call gets the SDK object.
#define REQUIRE_STEP(when, getter, level, fmt) \
  methodshape::subStep<when, true>(            \
      [](auto* o_) { return o_->getter(); },   \
      [](const methodshape::Site& s_) { OM_LOG(level, fmt, s_.name, s_.line); })
#define BEFORE_ARGS methodshape::StepAt::BeforeArgs
#define AFTER_ARGS methodshape::StepAt::AfterArgs
#define AROUND_READS methodshape::StepAt::AroundReads

// The shape most methods share, on the SDK object that holder answers:
//  1. the entry line "+name(line)" (unless site.entry is false);
//  2. the object test, holder.missing(site) writing its line;
//  3. a sub-interface step placed before the argument tests;
//  4. the argument tests in order, refuse() writing the method's own message;
//     a step placed around the reads asks here first;
//  5. the conversions in order; they may run JavaScript (getters, Proxies),
//     which may destroy the SDK object, so the object is tested again
//     (holder.still) and is taken only now;
//  6. a sub-interface step placed after the argument tests (or around the
//     reads) asks now;
//  7. call(target, converted...) answering the method's answer;
//  8. exit(answer, converted...).
// A refused call answers fail's value without calling the SDK.
template <class... Kinds, class Holder, class Step, class Refuse, class Call, class Exit,
          class Fail = methodshape::DefaultFail>
Napi::Value shapedCall(const Napi::CallbackInfo& info, const methodshape::Site& site,
                       const Holder& holder, const Step& step, Refuse refuse, Call call, Exit exit,
                       const Fail& fail = Fail()) {
  using Args = std::tuple<typename Kinds::Type...>;
  using On = decltype(step(holder.get(), site));
  using Answer = typename methodshape::AnswerOf<Call, On, Args>::type;
  constexpr auto kArgs = std::index_sequence_for<Kinds...>{};
  Napi::Env env = info.Env();
  if (site.entry) OM_LOGI("+%s(%d)", site.name, site.line);
  Answer ret;
  Args args{};
  On on = nullptr;
  auto object = holder.get();
  if (object == nullptr) {
    holder.missing(site);
    ret = fail.template get<Answer>(env);
  } else if (Step::kBeforeArgs && (on = step(object, site)) == nullptr) {
    ret = fail.template get<Answer>(env);
  } else if (!methodshape::testArgs<Kinds...>(info, kArgs)) {
    refuse();
    ret = fail.template get<Answer>(env);
  } else if (Step::kBeforeReads && step(object, site) == nullptr) {
    ret = fail.template get<Answer>(env);
  } else {
    if constexpr (sizeof...(Kinds) > 0) {
      auto before = holder.snapshot();
      args = methodshape::readArgs<Kinds...>(info, kArgs);
      if (!holder.still(before)) {
        holder.missing(site);
        on = nullptr;
        object = nullptr;
      }
    }
    if (object == nullptr) {
      ret = fail.template get<Answer>(env);
    } else if (!Step::kBeforeArgs && (on = step(object, site)) == nullptr) {
      ret = fail.template get<Answer>(env);
    } else {
      ret = std::apply([&](auto&... a) { return call(on, a...); }, args);
    }
  }
  std::apply([&](auto&... a) { exit(ret, a...); }, args);
  return methodshape::toValue(env, ret);
}
