// Engine events: login, logout, server parameters, peer status and messages
// outside rooms.
#include "OMLog.h"
#include "TavroRTCVideo.h"
#include "event_delivery.h"
#include "payload.h"

// Copies the user id first, since both the log line and the closure need it, and then posts the
// result.
void TavroRTCVideo::onLoginResult(const char* uid, int error_code, int elapsed) {
  std::string user = ownText(uid);
  OM_LOGI("+%s(%d) uid:%s error_code=%d lapsed = %d", __func__, __LINE__, user.c_str(), error_code,
          elapsed);
  // user is captured by copy rather than moved; the local string stays intact after the post.
  postEvent(__func__,
            eventClosure(__func__, kCallbackLines, [user, error_code, elapsed](Payload& p) {
              p.Str("uid", user).Signed("error_code", error_code).Signed("elapsed", elapsed);
            }));
  LOG_EXIT();
}

// Has no data to pass on, so it uses the bare closure, which takes just a type and the log lines.
void TavroRTCVideo::onLogout() {
  postEvent(__func__, bareEventClosure(__func__, kCallbackLines));
  LOG_EXIT();
}

// The error is a plain int, written under the key error; the format's single %d belongs to it.
void TavroRTCVideo::onServerParamsSetResult(int error) {
  postEvent(__func__, valueEventClosure(__func__, "error", error, false,
                                        "onServerParamsSetResult: error %d, -callback"));
  LOG_EXIT();
}

void TavroRTCVideo::onGetPeerOnlineStatus(const char* peer_user_id, int status) {
  // These texts hold no %s and write "online" in lower case, while the event type is __func__ with
  // a capital O. A case-sensitive log search for the event name will not match them.
  constexpr CallbackLines lines{OMLOG_INFO, "onGetPeeronlineStatus, +callback",
                                "onGetPeeronlineStatus, -callback"};
  postEvent(__func__,
            eventClosure(__func__, lines, [peer = ownText(peer_user_id), status](Payload& p) {
              p.Str("peer_user_id", peer).Signed("status", status);
            }));
  LOG_EXIT();
}

// Both pointers are turned into owned text in the capture list, that is, before the event is
// posted.
void TavroRTCVideo::onUserMessageReceivedOutsideRoom(const char* uid, const char* message) {
  postEvent(__func__, eventClosure(__func__, kCallbackLines,
                                   [user = ownText(uid), text = ownText(message)](Payload& p) {
                                     p.Str("uid", user).Str("message", text);
                                   }));
  LOG_EXIT();
}

void TavroRTCVideo::onUserBinaryMessageReceivedOutsideRoom(const char* uid, int size,
                                                           const uint8_t* message) {
  // Every byte of the message, zero bytes included.
  postEvent(__func__,
            eventClosure(__func__, kCallbackLines,
                         [user = ownText(uid), bytes = ownBytes(message, size)](Payload& p) {
                           // Bytes takes the message as raw data and Str takes the user id as
                           // text. Writing the message through Str would treat binary data as
                           // text.
                           p.Str("uid", user).Bytes("message", bytes);
                         }));
  LOG_EXIT();
}

void TavroRTCVideo::onUserMessageSendResultOutsideRoom(int64_t msgid, int error) {
  // msgid keeps its 64 bits through Int64; Signed is used for the plain int error.
  postEvent(__func__, eventClosure(__func__, kCallbackLines, [msgid, error](Payload& p) {
              p.Int64("msgid", msgid).Signed("error", error);
            }));
  LOG_EXIT();
}

// Of msg, just the ACKMsg text is taken over, so the closure does not depend on the struct after
// the callback returns.
void TavroRTCVideo::onServerMessageSendResult(int64_t msgid, int error,
                                              const tavrortc::ServerACKMsg& msg) {
  postEvent(
      __func__,
      eventClosure(__func__, kCallbackLines, [msgid, error, ack = ownText(msg.ACKMsg)](Payload& p) {
        // The acknowledgement text goes out under the key message, not under its field name
        // ACKMsg.
        p.Int64("msgid", msgid).Signed("error", error).Str("message", ack);
      }));
  LOG_EXIT();
}
