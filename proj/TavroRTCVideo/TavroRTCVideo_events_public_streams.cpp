// Engine events: active speaker, mixing progress, public streams and
// single-stream push.
#include "OMLog.h"
#include "TavroRTCVideo.h"
#include "event_delivery.h"
#include "payload.h"

// Forwards speaker, mixing, public stream and push callbacks from the engine to JavaScript. Text
// and byte arguments are copied in the lambdas' init-captures, which run when the closure is
// built, so the engine's pointers are read before the handler returns and the closure can run
// afterwards. Handlers that need just a fixed pair of log lines use eventClosure and fill the
// Payload; the play and push result handlers use makeClosure and create the EventObject, call the
// callback and log by themselves.
void TavroRTCVideo::onActiveSpeaker(const char* room_id, const char* uid) {
  postEvent(__func__, eventClosure(__func__, kCallbackLines,
                                   [room = ownText(room_id), user = ownText(uid)](Payload& p) {
                                     p.Str("uid", user).Str("room_id", room);
                                   }));
  LOG_EXIT();
}

void TavroRTCVideo::onAudioMixingPlayingProgress(int mix_id, int64_t progress) {
  postEvent(__func__, eventClosure(__func__, kCallbackLines, [mix_id, progress](Payload& p) {
              // progress is an int64_t and needs the 64-bit writer; 3000000000, for example, does
              // not fit a signed 32-bit value.
              p.Int64("progress", progress).Signed("mix_id", mix_id);
            }));
  LOG_EXIT();
}

void TavroRTCVideo::onPlayPublicStreamResult(const char* public_stream_id, int error_code) {
  LOG_ENTRY();
  postEvent(__func__, makeClosure([id = ownText(public_stream_id), error_code](
                                      Napi::Env env, Napi::Function callback) {
              // The opening line carries the id and the error code, which the fixed line pairs
              // have no place for, so the event is built by hand here.
              OM_LOGI("onPlayPublicStreamResult, +callback, public_stream_id: %s, errorCode: %d",
                      id.c_str(), error_code);
              // The name is spelled out because __func__ inside a lambda names its operator(), not
              // the handler.
              EventObject event(env, "onPlayPublicStreamResult");
              event.payload().Str("public_stream_id", id).Signed("error_code", error_code);
              event.Call(callback);
              OM_LOGI("onPlayPublicStreamResult, -callback");
            }));
  LOG_EXIT();
}

void TavroRTCVideo::onPublicStreamSEIMessageReceived(const char* public_stream_id,
                                                     const uint8_t* message, int message_length) {
  LOG_ENTRY();
  postEvent(__func__, eventClosure(__func__, kCallbackLines,
                                   [id = ownText(public_stream_id),
                                    bytes = ownBytes(message, message_length)](Payload& p) {
                                     // bytes carries its own length, so a zero byte does not end
                                     // the message. An empty message still produces an event.
                                     p.Str("public_stream_id", id).Bytes("message", bytes);
                                   }));
  LOG_EXIT();
}

void TavroRTCVideo::onFirstPublicStreamVideoFrameDecoded(const char* public_stream_id,
                                                         const tavrortc::VideoFrameInfo& info) {
  LOG_ENTRY();
  // Capturing the reference parameter info by name copies the struct it refers to, so the closure
  // does not depend on the engine's object.
  postEvent(__func__, eventClosure(__func__, kCallbackLines,
                                   [id = ownText(public_stream_id), info](Payload& p) {
                                     p.Str("public_stream_id", id);
                                     setFrameInfo(p, "video_frame_info", info, false, false);
                                   }));
  LOG_EXIT();
}

void TavroRTCVideo::onPushPublicStreamResult(const char* room_id, const char* public_stream_id,
                                             int error_code) {
  LOG_ENTRY();
  postEvent(__func__, makeClosure([room = ownText(room_id), id = ownText(public_stream_id),
                                   error_code](Napi::Env env, Napi::Function callback) {
              OM_LOGI("onPushPublicStreamResult, +callback,publicStreamId: %s, error_code: %d",
                      id.c_str(), error_code);
              // Has to be kept equal to the handler's name by hand. The payload must be complete
              // before Call, which hands the event to the callback.
              EventObject event(env, "onPushPublicStreamResult");
              event.payload()
                  .Str("room_id", room)
                  .Str("public_stream_id", id)
                  .Signed("error_code", error_code);
              event.Call(callback);
              OM_LOGI("onPushPublicStreamResult, -callback");
            }));
  LOG_EXIT();
}

void TavroRTCVideo::onFirstPublicStreamAudioFrame(const char* public_stream_id) {
  LOG_ENTRY();
  postEvent(__func__,
            eventClosure(__func__, kCallbackLines, [id = ownText(public_stream_id)](Payload& p) {
              p.Str("public_stream_id", id);
            }));
  LOG_EXIT();
}

void TavroRTCVideo::onStreamPushEvent(tavrortc::SingleStreamPushEvent event, const char* task_id,
                                      int error) {
  postEvent(__func__, eventClosure(__func__, kDebugLines,
                                   [event, task = ownText(task_id), error](Payload& p) {
                                     // event is an enum sent unsigned, error a plain int sent
                                     // signed, so a negative error keeps its sign.
                                     p.Unsigned("event", static_cast<uint32_t>(event))
                                         .Str("task_id", task)
                                         .Signed("error", error);
                                   }));
}
