// Engine events: local and remote audio and video state, capture start and
// stop, first audio frames, subscription fallback.
#include "OMLog.h"
#include "TavroRTCVideo.h"
#include "event_delivery.h"
#include "payload.h"

// Turns the engine's media state callbacks into events for JavaScript. Each handler copies what it
// needs while the call is running, logs, wraps the copies in a closure that fills a Payload, and
// hands that closure to postEvent. The closure may run after the handler has returned, so it must
// own its strings and cannot refer to the handler's arguments. Remote state handlers share
// postRemoteState and capture handlers share postUserCapture; they pass their own __func__ down,
// because that name becomes the event type. Strings are logged before they are moved into the
// closure, as a moved-from string may be empty.
void TavroRTCVideo::onSimulcastSubscribeFallback(const tavrortc::RemoteStreamSwitch& event) {
  std::string uid = ownText(event.uid);
  OM_LOGI("TavroRTCVideo::onSimulcastSubscribeFallback  uid = %s", uid.c_str());
  postEvent(
      __func__,
      eventClosure(__func__, kBracketedLines,
                   [uid = std::move(uid), is_screen = event.is_screen,
                    before_index = event.before_video_index, after_index = event.after_video_index,
                    before_enable = event.before_enable, after_enable = event.after_enable,
                    reason = event.reason](Payload& p) {
                     // The property names are what listeners read, so renaming one breaks them
                     // even though this still compiles.
                     p.Str("uid", uid)
                         .Bool("is_screen", is_screen)
                         .Signed("before_video_index", before_index)
                         .Signed("after_video_index", after_index)
                         .Bool("before_enable", before_enable)
                         .Bool("after_enable", after_enable)
                         .Signed("reason", reason);
                   }));
}

void TavroRTCVideo::onLocalAudioStateChanged(tavrortc::LocalAudioStreamState state,
                                             tavrortc::LocalAudioStreamError error) {
  OM_LOGI("TavroRTCVideo::onLocalAudioStateChanged state=%d error=%d", (int)state, (int)error);
  // Two enum values are all the closure needs, so no text has to be copied. Both are sent
  // unsigned: a value of -1 would arrive as 4294967295, while the log line above prints it as -1.
  postEvent(__func__, eventClosure(__func__, kBracketedCloseLines, [state, error](Payload& p) {
              p.Unsigned("state", static_cast<uint32_t>(state))
                  .Unsigned("error", static_cast<uint32_t>(error));
            }));
}

void TavroRTCVideo::onLocalVideoStateChanged(tavrortc::StreamIndex index,
                                             tavrortc::LocalVideoStreamState state,
                                             tavrortc::LocalVideoStreamError error) {
  OM_LOGI("TavroRTCVideo::onLocalVideoStateChanged StreamIndex=%d state = %d, error = %d",
          (int)index, (int)state, (int)error);
  postEvent(__func__, eventClosure(__func__, kBracketedLines, [index, state, error](Payload& p) {
              // The key here is streamIndex, where onFirstLocalAudioFrame sends index for the same
              // type. The signed writer keeps a negative index negative.
              p.Signed("streamIndex", index)
                  .Unsigned("state", static_cast<uint32_t>(state))
                  .Unsigned("error", static_cast<uint32_t>(error));
            }));
}

void TavroRTCVideo::onRemoteAudioStateChanged(const tavrortc::RemoteStreamKey& key,
                                              tavrortc::RemoteAudioState state,
                                              tavrortc::RemoteAudioStateChangeReason reason) {
  postRemoteState(__func__, key, state, reason);
}

void TavroRTCVideo::onRemoteVideoStateChanged(tavrortc::RemoteStreamKey key,
                                              tavrortc::RemoteVideoState state,
                                              tavrortc::RemoteVideoStateChangeReason reason) {
  // The key comes by value here and by reference in the audio handler; either way postRemoteState
  // copies it before returning.
  postRemoteState(__func__, key, state, reason);
}

void TavroRTCVideo::postRemoteState(const char* func, const tavrortc::RemoteStreamKey& key,
                                    uint32_t state, uint32_t reason) const {
  // Take the copy first: both the log and the closure read from it, and the caller's key need not
  // outlive this call.
  StreamKeyCopy copy = StreamKeyCopy::From(key);
  OM_LOGI("TavroRTCVideo::%s StreamIndex=%d roomId = %s, uid = %s", func, copy.stream_index,
          copy.room_id.c_str(), copy.user_id.c_str());
  postEvent(func, eventClosure(func, kBracketedLines,
                               [copy = std::move(copy), state, reason](Payload& p) {
                                 setStreamKey(p, KeyLayout::RoomIndexUser, copy, false);
                                 // The handlers' enums were already converted to uint32_t by the
                                 // parameter types, so no cast is needed here.
                                 p.Unsigned("state", state).Unsigned("reason", reason);
                               }));
}

// Passes the ids on in the order it got them. Both are const char*, so swapped arguments would
// compile and silently exchange room and user.
void TavroRTCVideo::onUserStartAudioCapture(const char* room_id, const char* user_id) {
  postUserCapture(__func__, room_id, user_id);
}

void TavroRTCVideo::onUserStopAudioCapture(const char* room_id, const char* user_id) {
  postUserCapture(__func__, room_id, user_id);
}

void TavroRTCVideo::onUserStartVideoCapture(const char* room_id, const char* user_id) {
  postUserCapture(__func__, room_id, user_id);
}

void TavroRTCVideo::onUserStopVideoCapture(const char* room_id, const char* user_id) {
  postUserCapture(__func__, room_id, user_id);
}

void TavroRTCVideo::postUserCapture(const char* func, const char* room_id,
                                    const char* user_id) const {
  std::string room = ownText(room_id);
  std::string user = ownText(user_id);
  OM_LOGI("TavroRTCVideo::%s user_id=%s", func, user.c_str());
  postEvent(func, eventClosure(func, kBracketedCloseLines,
                               [room = std::move(room), user = std::move(user)](Payload& p) {
                                 p.Str("user_id", user).Str("room_id", room);
                               }));
}

void TavroRTCVideo::onFirstLocalAudioFrame(tavrortc::StreamIndex index) {
  OM_LOGI("TavroRTCVideo::onFirstLocalAudioFrame StreamIndex=%d", (int)index);
  postEvent(__func__, eventClosure(__func__, kBracketedCloseLines,
                                   [index](Payload& p) { p.Signed("index", index); }));
}

void TavroRTCVideo::onFirstRemoteAudioFrame(const tavrortc::RemoteStreamKey& key) {
  StreamKeyCopy copy = StreamKeyCopy::From(key);
  OM_LOGI("TavroRTCVideo::onFirstRemoteAudioFrame StreamIndex=%d roomId = %s, uid = %s",
          copy.stream_index, copy.room_id.c_str(), copy.user_id.c_str());
  postEvent(__func__, eventClosure(__func__, kBracketedLines, [copy = std::move(copy)](Payload& p) {
              // Uses the InlineRoomIndexUser layout where postRemoteState uses RoomIndexUser, so
              // the two calls are not interchangeable.
              setStreamKey(p, KeyLayout::InlineRoomIndexUser, copy, false);
            }));
}
