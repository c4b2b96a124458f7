// Login and messages outside rooms. Tokens and user ids are never logged.
#include "control_shape.h"

using namespace methodarg;
using tavrortc::IRTCVideo;
using tavrortc::MessageConfig;

// Login and out-of-room messaging calls are passed to the SDK's IRTCVideo through control. The
// argument kinds in angle brackets and the lambda's parameters after `video` must match in number
// and order: Text arrives as a string, Int32 as an int32_t, Bytes as a typed array. A lambda
// answers either with the SDK's result put through low32, or with a plain 0 where there is no
// result to pass on. The two binary sends also check the byte count themselves and answer -1
// without calling the SDK.
ENGINE_METHOD(login) {
  return control<Text, Text>(
      self, info, METHOD_SITE, METHOD_LINE("%s(%d), Param is invalid"),
      [](IRTCVideo* video, const std::string& token, const std::string& uid) {
        return low32(video->login(token.c_str(), uid.c_str()));
      },
      METHOD_EXIT("-%s(%d)"));
}

ENGINE_METHOD(logout) {
  // With no kinds there is nothing to refuse, so the refusal step is an empty lambda.
  return control<>(
      self, info, METHOD_SITE, [] {},
      [](IRTCVideo* video) {
        video->logout();
        return 0;
      },
      METHOD_EXIT("-%s(%d)"));
}

ENGINE_METHOD(updateLoginToken) {
  return control<Text>(
      self, info, METHOD_SITE, METHOD_LINE("%s(%d), Param is invalid"),
      [](IRTCVideo* video, const std::string& token) {
        video->updateLoginToken(token.c_str());
        // A constant: it says that the call was made, not that the SDK accepted the token.
        return 0;
      },
      NO_EXIT);
}

ENGINE_METHOD(setServerParams) {
  return control<Text, Text>(
      self, info, METHOD_SITE, METHOD_LINE("%s(%d), Param is invalid"),
      [](IRTCVideo* video, const std::string& signature, const std::string& url) {
        video->setServerParams(signature.c_str(), url.c_str());
        return 0;
      },
      NO_EXIT);
}

ENGINE_METHOD(getPeerOnlineStatus) {
  return control<Text>(
      self, info, METHOD_SITE, METHOD_LINE("%s(%d), Param is invalid"),
      [](IRTCVideo* video, const std::string& peer) {
        video->getPeerOnlineStatus(peer.c_str());
        return 0;
      },
      NO_EXIT);
}

ENGINE_METHOD(sendUserMessageOutsideRoom) {
  return control<Text, Text, Int32>(
      self, info, METHOD_SITE, METHOD_LINE("%s(%d), Param is invalid"),
      [detail = METHOD_DETAIL("%s(%d), message: %s")](IRTCVideo* video, const std::string& uid,
                                                      const std::string& message, int32_t config) {
        // Only the message goes into this line; the user id is left out on purpose of the file's
        // logging rule.
        detail(message.c_str());
        return low32(video->sendUserMessageOutsideRoom(uid.c_str(), message.c_str(),
                                                       static_cast<MessageConfig>(config)));
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

// A byte count outside the array is refused: the SDK never reads past it.
ENGINE_METHOD(sendUserBinaryMessageOutsideRoom) {
  return control<Text, Int32, Bytes, Int32>(
      self, info, METHOD_SITE, METHOD_LINE("%s(%d), Param is invalid"),
      [refuse = METHOD_DETAIL("%s(%d), Param is invalid"),
       detail = METHOD_DETAIL("%s(%d), message: %s")](IRTCVideo* video, const std::string& uid,
                                                      int32_t length, Napi::TypedArray array,
                                                      int32_t config) {
        ByteView bytes(array);
        // For a 4-byte array, a length of 10 is refused here, before the bytes are logged or
        // handed over.
        if (!bytes.Holds(length)) {
          refuse();
          // The lambda's return type is deduced, so this int and the low32 result below must have
          // the same type.
          return -1;
        }
        // Text() is not given `length`, so the logged text does not show how many bytes are sent.
        detail(bytes.Text().c_str());
        return low32(video->sendUserBinaryMessageOutsideRoom(uid.c_str(), length, bytes.data,
                                                             static_cast<MessageConfig>(config)));
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ENGINE_METHOD(sendServerMessage) {
  return control<Text>(
      self, info, METHOD_SITE, METHOD_LINE("%s(%d), Param is invalid"),
      [](IRTCVideo* video, const std::string& message) {
        return low32(video->sendServerMessage(message.c_str()));
      },
      NO_EXIT);
}

ENGINE_METHOD(sendServerBinaryMessage) {
  return control<Int32, Bytes>(
      self, info, METHOD_SITE, METHOD_LINE("%s(%d), Param is invalid"),
      [refuse = METHOD_DETAIL("%s(%d), Param is invalid")](IRTCVideo* video, int32_t length,
                                                           Napi::TypedArray array) {
        ByteView bytes(array);
        // Same check as in sendUserBinaryMessageOutsideRoom. It has to come before the send, which
        // takes a bare pointer and trusts the count.
        if (!bytes.Holds(length)) {
          refuse();
          return -1;
        }
        return low32(video->sendServerBinaryMessage(length, bytes.data));
      },
      NO_EXIT);
}
