/*
 * Fills JavaScript event objects key by key, so the order of the calls is the order in which a
 * script enumerates the properties. EventObject sets up the outer object, its payload is then
 * filled through helpers such as setStreamKey and setFrameInfo, and Call hands the result to the
 * callback.
 */
#include "payload.h"

Payload& Payload::Bool(const char* key, bool v) { return Put(key, Napi::Boolean::New(m_env, v)); }

Payload& Payload::Bytes(const char* key, const std::string& v) {
  // The explicit size keeps embedded zero bytes: three bytes 'a', 0, 'b' give a string of length
  // 3, where Str would stop after 'a'.
  return Put(key, Napi::String::New(m_env, v.data(), v.size()));
}

EventObject::EventObject(Napi::Env env, const char* type, bool withPayload)
    : m_env(env), m_event(Napi::Object::New(env)), m_payload(env, Napi::Object()) {
  Payload event(env, m_event);
  event.Value("Type", Napi::String::New(env, type));
  // Without a payload, m_payload keeps its empty handle, so nothing may be set through payload()
  // then.
  if (withPayload) m_payload = event.Object("Object");
}

void EventObject::Call(Napi::Function callback) { callback.Call(m_env.Undefined(), {m_event}); }

void setStreamKey(Payload& p, KeyLayout layout, const StreamKeyCopy& key, bool indexUnsigned) {
  auto index = [&](Payload& o) {
    if (indexUnsigned) {
      // The cast wraps negatives: -1 arrives in JavaScript as 4294967295, but as -1 in the signed
      // branch.
      o.Unsigned("stream_index", static_cast<uint32_t>(key.stream_index));
    } else {
      o.Signed("stream_index", key.stream_index);
    }
  };
  switch (layout) {
    case KeyLayout::UserRoomIndex: {
      Payload o = p.Object("key");
      o.Str("user_id", key.user_id).Str("room_id", key.room_id);
      index(o);
      break;
    }
    case KeyLayout::RoomIndexUser:
    case KeyLayout::InlineRoomIndexUser:
    case KeyLayout::StreamKeyRoomIndexUser: {
      // Copying p copies only the handle, so the inline layout still writes into the caller's
      // object.
      Payload o = layout == KeyLayout::InlineRoomIndexUser ? p
                  : layout == KeyLayout::RoomIndexUser     ? p.Object("key")
                                                           : p.Object("stream_key");
      o.Str("room_id", key.room_id);
      index(o);
      o.Str("user_id", key.user_id);
      break;
    }
    case KeyLayout::StreamKeyRoomUserIndex: {
      Payload o = p.Object("stream_key");
      o.Str("room_id", key.room_id).Str("user_id", key.user_id);
      index(o);
      break;
    }
  }
}

void setFrameInfo(Payload& p, const char* key, const tavrortc::VideoFrameInfo& info,
                  bool sizeUnsigned, bool rotationUnsigned) {
  Payload o = p.Object(key);
  if (sizeUnsigned) {
    o.Unsigned("width", static_cast<uint32_t>(info.width))
        .Unsigned("height", static_cast<uint32_t>(info.height));
  } else {
    o.Signed("width", info.width).Signed("height", info.height);
  }
  if (rotationUnsigned) {
    o.Unsigned("rotation", static_cast<uint32_t>(info.rotation));
  } else {
    o.Signed("rotation", static_cast<int32_t>(info.rotation));
  }
}
