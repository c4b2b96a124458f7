// Building event objects from owned values: one helper per value conversion,
// the stream key layouts, the frame info object and arrays of records.
#pragma once

#include <napi.h>

#include <cstdint>
#include <string>
#include <vector>

#include "PelmoraRTC/PelmoraRTC.h"

// Owned copy of a text argument: null becomes "".
inline std::string ownText(const char* s) { return s ? std::string(s) : std::string(); }
// Owned copy of a byte payload: null or a length below 1 gives no bytes.
inline std::string ownBytes(const void* p, int length) {
  return (p && length > 0) ? std::string(static_cast<const char*>(p), length) : std::string();
}

// Sets keys on one object, in call order.
class Payload {
 public:
  Payload(Napi::Env env, Napi::Object obj) : m_env(env), m_obj(obj) {}

  Payload& Signed(const char* key, int32_t v) { return Num(key, v); }
  Payload& Unsigned(const char* key, uint32_t v) { return Num(key, v); }
  Payload& Int64(const char* key, int64_t v) { return Num(key, static_cast<double>(v)); }
  Payload& Uint64(const char* key, uint64_t v) { return Num(key, static_cast<double>(v)); }
  Payload& Float(const char* key, float v) { return Num(key, static_cast<double>(v)); }
  Payload& Double(const char* key, double v) { return Num(key, v); }
  Payload& Bool(const char* key, bool v);
  // Text up to its first zero byte.
  Payload& Str(const char* key, const std::string& v);
  // Exactly the copied bytes.
  Payload& Bytes(const char* key, const std::string& v);
  Payload& Value(const char* key, Napi::Value v);
  // A new object attached under key; fill it through the answer.
  Payload Object(const char* key);

  Napi::Env Env() const { return m_env; }
  Napi::Object Obj() const { return m_obj; }

 private:
  Payload& Num(const char* key, double v);
  Payload& Put(const char* key, napi_value v);
  Napi::Env m_env;
  Napi::Object m_obj;
};

// Every event builds its objects through these, so they are inline. Every key
// is set here, with a plain napi_value: a Napi::String handed to Object::Set
// would be read back into UTF-8 and created a second time.
inline Payload& Payload::Put(const char* key, napi_value v) {
  m_obj.Set(key, v);
  return *this;
}

inline Payload& Payload::Num(const char* key, double v) {
  return Put(key, Napi::Number::New(m_env, v));
}

inline Payload& Payload::Str(const char* key, const std::string& v) {
  return Put(key, Napi::String::New(m_env, v.c_str()));
}

inline Payload& Payload::Value(const char* key, Napi::Value v) { return Put(key, v); }

inline Payload Payload::Object(const char* key) {
  Napi::Object child = Napi::Object::New(m_env);
  Put(key, child);
  return Payload(m_env, child);
}

// {Type, Object}: the argument of every application callback.
class EventObject {
 public:
  EventObject(Napi::Env env, const char* type, bool withPayload = true);
  EventObject(Napi::Env env, const std::string& type, bool withPayload = true)
      : EventObject(env, type.c_str(), withPayload) {}
  Payload& payload() { return m_payload; }
  // Calls callback with the event object and an undefined receiver.
  void Call(Napi::Function callback);

 private:
  Napi::Env m_env;
  Napi::Object m_event;
  Payload m_payload;
};

// A remote stream key, owned.
struct StreamKeyCopy {
  std::string room_id;
  std::string user_id;
  int32_t stream_index = 0;
  static StreamKeyCopy From(const tavrortc::RemoteStreamKey& key) {
    // user id first, then room id, as the events copy them
    StreamKeyCopy c;
    c.user_id = ownText(key.user_id);
    c.room_id = ownText(key.room_id);
    c.stream_index = key.stream_index;
    return c;
  }
};

// The five key orders of a stream key object; the enclosing key is per event.
enum class KeyLayout {
  UserRoomIndex = 1,  // key: user_id, room_id, stream_index
  RoomIndexUser = 2,  // key: room_id, stream_index, user_id
  InlineRoomIndexUser = 3,
  StreamKeyRoomIndexUser = 4,
  StreamKeyRoomUserIndex = 5,
};
// Writes the stream key in the layout's order and enclosing key.
void setStreamKey(Payload& p, KeyLayout layout, const StreamKeyCopy& key, bool indexUnsigned);

// {width, height, rotation} under key.
void setFrameInfo(Payload& p, const char* key, const tavrortc::VideoFrameInfo& info,
                  bool sizeUnsigned, bool rotationUnsigned);

// An array under key, one element object per item, filled by fill(Payload&, item).
template <class T, class Fill>
void setArray(Payload& p, const char* key, const std::vector<T>& items, Fill fill) {
  Napi::Env env = p.Env();
  Napi::Array array = Napi::Array::New(env, items.size());
  p.Value(key, array);
  for (size_t i = 0; i < items.size(); ++i) {
    Napi::Object element = Napi::Object::New(env);
    array.Set(static_cast<uint32_t>(i), element);
    Payload e(env, element);
    fill(e, items[i]);
  }
}
