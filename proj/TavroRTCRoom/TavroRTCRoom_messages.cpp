// Text and binary messages to one user or to the whole room.
#include "TavroRTCRoom.h"

using namespace methodarg;
using tavrortc::IRTCRoom;
using tavrortc::MessageConfig;

ROOM_METHOD(sendUserMessage) {
  // The conversions follow the order of the JavaScript arguments: uid, message, config. Changing
  // this list also means changing the body's parameters.
  return self.shaped<Text, Text, Int32>(
      info, METHOD_SITE, METHOD_LINE("%s(%d) param is not valid"),
      [detail = METHOD_DETAIL("+%s(%d) uid=%s messgae=%s config=%d"),
       result = METHOD_DETAIL("-%s(%d), res: %lld ")](IRTCRoom* room, const std::string& uid,
                                                      const std::string& message, int32_t config) {
        detail(uid.c_str(), message.c_str(), config);
        int64_t id =
            room->sendUserMessage(uid.c_str(), message.c_str(), static_cast<MessageConfig>(config));
        result(static_cast<long long>(id));
        // The SDK's message id goes to the log alone and the caller gets 0, unlike the other three
        // send methods, which answer with the SDK's result.
        return 0;
      },
      METHOD_EXIT("-%s(%d),  ret: %d ", ret));
}

ROOM_METHOD(sendUserBinaryMessage) {
  // The body names int64_t as its return type because the plain -1 and the 64-bit id would
  // otherwise deduce to different types.
  return self.shaped<Text, Int32, Bytes, Int32>(
      info, METHOD_SITE, METHOD_LINE("%s(%d) param is not valid"),
      [refuse = METHOD_DETAIL("%s(%d) param is not valid"),
       detail = METHOD_DETAIL("+%s(%d) uid=%s length=%d message=%s config=%d")](
          IRTCRoom* room, const std::string& uid, int32_t length, Napi::TypedArray array,
          int32_t config) -> int64_t {
        ByteView bytes(array);
        // length and array arrive as separate arguments, so they may disagree. The test has to
        // precede the send, which hands the SDK a bare pointer with this length.
        if (!bytes.Holds(length)) {
          refuse();
          return -1;
        }
        detail(uid.c_str(), length, bytes.Text().c_str(), config);
        return room->sendUserBinaryMessage(uid.c_str(), length, bytes.data,
                                           static_cast<MessageConfig>(config));
      },
      METHOD_EXIT("-%s(%d) res: %lld", static_cast<long long>(ret)));
}

ROOM_METHOD(sendRoomMessage) {
  return self.shaped<Text>(
      info, METHOD_SITE, METHOD_LINE("%s(%d) param is not valid"),
      [detail = METHOD_DETAIL("+%s(%d) message=%s ")](IRTCRoom* room, const std::string& message) {
        detail(message.c_str());
        // The SDK's result is returned directly and becomes the method's answer; the cast in the
        // exit line only matches its %lld.
        return room->sendRoomMessage(message.c_str());
      },
      METHOD_EXIT("-%s(%d) res: %lld", static_cast<long long>(ret)));
}

ROOM_METHOD(sendRoomBinaryMessage) {
  return self.shaped<Int32, Bytes>(
      info, METHOD_SITE, METHOD_LINE("%s(%d) param is not valid"),
      [refuse = METHOD_DETAIL("%s(%d) param is not valid"),
       detail = METHOD_DETAIL("+%s(%d) size=%d message=%s ")](IRTCRoom* room, int32_t size,
                                                              Napi::TypedArray array) -> int64_t {
        ByteView bytes(array);
        // As in sendUserBinaryMessage, a size the array does not hold ends with -1 before the
        // message is logged or sent.
        if (!bytes.Holds(size)) {
          refuse();
          return -1;
        }
        detail(size, bytes.Text().c_str());
        return room->sendRoomBinaryMessage(size, bytes.data);
      },
      METHOD_EXIT("-%s(%d),  res: %lld", static_cast<long long>(ret)));
}
