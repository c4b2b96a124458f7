// Engine events: first-frame send and play state of audio, video and screen.
#include "OMLog.h"
#include "TavroRTCVideo.h"
#include "event_delivery.h"
#include "payload.h"

// The send state converts implicitly to the helper's uint32_t. That works for an unscoped enum; a
// scoped one would need a cast here.
void TavroRTCVideo::onAudioFrameSendStateChanged(const char* room_id, const tavrortc::RtcUser& user,
                                                 tavrortc::FirstFrameSendState state) {
  postFirstFrameState(__func__, room_id, user, state);
}

void TavroRTCVideo::onVideoFrameSendStateChanged(const char* room_id, const tavrortc::RtcUser& user,
                                                 tavrortc::FirstFrameSendState state) {
  postFirstFrameState(__func__, room_id, user, state);
}

void TavroRTCVideo::onScreenVideoFrameSendStateChanged(const char* room_id,
                                                       const tavrortc::RtcUser& user,
                                                       tavrortc::FirstFrameSendState state) {
  postFirstFrameState(__func__, room_id, user, state);
}

// Send and play states are different enums that share the helper, so a number such as 1 has to be
// read by the event type.
void TavroRTCVideo::onAudioFramePlayStateChanged(const char* room_id, const tavrortc::RtcUser& user,
                                                 tavrortc::FirstFramePlayState state) {
  postFirstFrameState(__func__, room_id, user, state);
}

void TavroRTCVideo::onVideoFramePlayStateChanged(const char* room_id, const tavrortc::RtcUser& user,
                                                 tavrortc::FirstFramePlayState state) {
  postFirstFrameState(__func__, room_id, user, state);
}

void TavroRTCVideo::onScreenVideoFramePlayStateChanged(const char* room_id,
                                                       const tavrortc::RtcUser& user,
                                                       tavrortc::FirstFramePlayState state) {
  postFirstFrameState(__func__, room_id, user, state);
}

// Common path of the six events above. Callers pass their __func__, which serves as log name and
// event type and has static storage, so the pointer stays valid after they return.
void TavroRTCVideo::postFirstFrameState(const char* func, const char* room_id,
                                        const tavrortc::RtcUser& user, uint32_t state) const {
  std::string room = ownText(room_id);
  std::string userId = ownText(user.user_id);
  std::string meta = ownText(user.meta_data);
  // Must come before the closure is built: the captures below move userId and meta away, and these
  // c_str() calls would then no longer show the texts.
  OM_LOGI("TavroRTCVideo::%s userId=%s meta_data = %s, state = %d", func, userId.c_str(),
          meta.c_str(), (int)state);
  postEvent(func, eventClosure(func, kBracketedLines,
                               [userId = std::move(userId), meta = std::move(meta), state,
                                room = std::move(room)](Payload& p) {
                                 // Object returns the nested payload and the chain fills that one,
                                 // while p remains the outer object. The result has the form
                                 // {user: {user_id, meta_data}, state, room_id}.
                                 p.Object("user").Str("user_id", userId).Str("meta_data", meta);
                                 p.Unsigned("state", state).Str("room_id", room);
                               }));
}
