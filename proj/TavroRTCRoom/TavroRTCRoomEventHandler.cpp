// Room state, user and stream events.
#include "TavroRTCRoomEventHandler.h"

#include "OMLog.h"
#include "payload.h"

// Runs on the SDK's side and returns without touching JavaScript: the arguments are copied into a
// closure, which is queued and later sets the keys on the JavaScript thread. The other events here
// follow the same two stages, so anything a closure reads must be owned by it.
void TavroRTCRoomEventHandler::onRoomStateChanged(const char* room_id, const char* uid, int state,
                                                  const char* extra_info) {
  // Each name on the left of a capture is the owned copy and the one on the right is the SDK's
  // pointer. The body sees the copy, so it does not depend on the SDK's buffer after this method
  // returns.
  ROOM_EVENT([room_id = ownText(room_id), uid = ownText(uid), state,
              extra_info = ownText(extra_info)](Payload& p) {
    p.Str("room_id", room_id).Str("uid", uid).Signed("state", state).Str("extra_info", extra_info);
  });
}

void TavroRTCRoomEventHandler::onStreamStateChanged(const char* room_id, const char* uid, int state,
                                                    const char* extra_info) {
  // The keys equal those of onRoomStateChanged; a listener tells the two apart by the event name,
  // which comes from __func__.
  ROOM_EVENT([room_id = ownText(room_id), uid = ownText(uid), state,
              extra_info = ownText(extra_info)](Payload& p) {
    p.Str("room_id", room_id).Str("uid", uid).Signed("state", state).Str("extra_info", extra_info);
  });
}

void TavroRTCRoomEventHandler::onTokenWillExpire() {
  // The empty fill delivers an event without keys of its own.
  ROOM_EVENT([](Payload&) {});
}

void TavroRTCRoomEventHandler::onUserJoined(const tavrortc::UserInfo& user_info, int elapsed) {
  // Its closing line names the user, so it has a closure of its own.
  ROOM_POST(makeClosure([uid = ownText(user_info.uid), extra_info = ownText(user_info.extra_info),
                         elapsed](Napi::Env env, Napi::Function callback) {
    OM_LOGI("OnUserJoined, +callback");
    // The name is spelled out because __func__ in this lambda would not give the method's name.
    EventObject event(env, "onUserJoined");
    // Object returns the nested payload, so the chain writes uid and extra_info inside user_info.
    // The elapsed key has to start again from event.payload() to land beside it.
    event.payload().Object("user_info").Str("uid", uid).Str("extra_info", extra_info);
    event.payload().Signed("elapsed", elapsed);
    event.Call(callback);
    OM_LOGI("OnUserJoined, -callback, userId: %s", uid.c_str());
  }));
}

void TavroRTCRoomEventHandler::onUserLeave(const char* uid, tavrortc::UserOfflineReason reason) {
  // ROOM_POST takes one macro argument: the parentheses of eventClosure protect the commas in the
  // braces and in the capture list. The log lines have their own spelling, while the event keeps
  // the name from __func__.
  ROOM_POST(eventClosure(
      __func__, {OMLOG_INFO, "OnUserLeave, +callback", "OnUserLeave, -callback"},
      [uid = ownText(uid), reason](Payload& p) { p.Str("uid", uid).Signed("reason", reason); }));
}

void TavroRTCRoomEventHandler::onUserPublishStream(const char* uid,
                                                   tavrortc::MediaStreamType type) {
  // The enum is delivered as its number, so listeners depend on the SDK's numeric values.
  ROOM_EVENT([uid = ownText(uid), type](Payload& p) { p.Str("uid", uid).Signed("type", type); });
}

void TavroRTCRoomEventHandler::onUserUnpublishStream(const char* uid,
                                                     tavrortc::MediaStreamType type,
                                                     tavrortc::StreamRemoveReason reason) {
  ROOM_EVENT([uid = ownText(uid), type, reason](Payload& p) {
    p.Str("uid", uid).Signed("type", type).Signed("reason", reason);
  });
}

void TavroRTCRoomEventHandler::onUserPublishScreen(const char* uid,
                                                   tavrortc::MediaStreamType type) {
  // Same keys as onUserPublishStream, so the event name alone marks this as the screen.
  ROOM_EVENT([uid = ownText(uid), type](Payload& p) { p.Str("uid", uid).Signed("type", type); });
}

void TavroRTCRoomEventHandler::onUserUnpublishScreen(const char* uid,
                                                     tavrortc::MediaStreamType type,
                                                     tavrortc::StreamRemoveReason reason) {
  ROOM_EVENT([uid = ownText(uid), type, reason](Payload& p) {
    p.Str("uid", uid).Signed("type", type).Signed("reason", reason);
  });
}

void TavroRTCRoomEventHandler::onStreamSubscribed(tavrortc::SubscribeState state_code,
                                                  const char* user_id,
                                                  const tavrortc::SubscribeConfig& info) {
  // info is copied whole, which is enough because the fields read below are flags and numbers. A
  // text field would need an ownText capture of its own, as user_id has.
  ROOM_EVENT([state_code, user_id = ownText(user_id), info](Payload& p) {
    p.Signed("state_code", state_code).Str("user_id", user_id);
    // From here the chain writes into the nested info object, beside state_code and user_id.
    p.Object("info")
        .Bool("is_screen", info.is_screen)
        .Bool("sub_video", info.sub_video)
        .Bool("sub_audio", info.sub_audio)
        .Signed("video_index\u00a0", info.video_index)  // ends in a no-break space
        .Signed("priority", info.priority)
        .Signed("svc_layer", info.svc_layer)
        .Signed("framerate", info.framerate)
        .Signed("sub_width", info.sub_width)
        .Signed("sub_height", info.sub_height)
        .Signed("sub_video_index", info.sub_video_index);
  });
}

void TavroRTCRoomEventHandler::onVideoStreamBanned(const char* uid, bool banned) {
  // The flag carries both directions: the same event reports a ban with true and its end with
  // false.
  ROOM_EVENT(
      [uid = ownText(uid), banned](Payload& p) { p.Str("uid", uid).Bool("banned", banned); });
}

void TavroRTCRoomEventHandler::onAVSyncStateChange(tavrortc::AVSyncState state) {
  ROOM_EVENT([state](Payload& p) { p.Signed("state", state); });
}

void TavroRTCRoomEventHandler::onAudioStreamBanned(const char* uid, bool banned) {
  ROOM_EVENT(
      [uid = ownText(uid), banned](Payload& p) { p.Str("uid", uid).Bool("banned", banned); });
}
