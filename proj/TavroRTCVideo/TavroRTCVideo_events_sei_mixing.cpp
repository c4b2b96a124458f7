// Engine events: SEI messages, audio mixing state, network type, performance
// alarms, stream mixing.
#include "OMLog.h"
#include "TavroRTCVideo.h"
#include "event_delivery.h"
#include "payload.h"

// Delivers SEI messages, mixing states and events, network type changes and performance alarms
// from the engine to the JavaScript callback. Text, keys and bytes are copied into owned objects
// first, then a closure that writes them into the payload is posted; enums and small structs are
// captured by value. The SEI handler builds and calls its event itself, and its closing log line
// prints the message, while the others leave that work to eventClosure. The owned copies are moved
// into the closures, so a handler must not read them after that.
void TavroRTCVideo::onSEIMessageReceived(tavrortc::RemoteStreamKey stream_key,
                                         const uint8_t* message, int length) {
  StreamKeyCopy key = StreamKeyCopy::From(stream_key);
  // Exactly length bytes; none for a null pointer or a length below 1.
  std::string bytes = ownBytes(message, length);
  postEvent(__func__, makeClosure([key = std::move(key), bytes = std::move(bytes)](
                                      Napi::Env env, Napi::Function callback) {
              OM_LOGD("onSEIMessageReceived, +callback");
              EventObject event(env, "onSEIMessageReceived");
              setStreamKey(event.payload(), KeyLayout::StreamKeyRoomIndexUser, key, false);
              // Bytes goes by the string's length, not by a terminator: 0x41 0x00 0x42 is
              // delivered as three bytes, while the closing log line shows just A.
              event.payload().Bytes("message", bytes);
              event.Call(callback);
              // The owned copy ends in a zero byte: %s stops there at the latest.
              OM_LOGD("[onSEIMessageReceived], onCustomMessage, -callback msg: %s", bytes.c_str());
            }));
}

void TavroRTCVideo::onAudioMixingStateChanged(int mix_id, tavrortc::AudioMixingState state,
                                              tavrortc::AudioMixingError error) {
  OM_LOGI("TavroRTCVideo::onAudioMixingStateChanged mix_id=%d state=%d error = %d", mix_id,
          (int)state, (int)error);
  postEvent(__func__,
            eventClosure(__func__, kBracketedCloseLines, [mix_id, state, error](Payload& p) {
              // state and error go out unsigned, mix_id signed, so a negative mix_id stays as it
              // is.
              p.Signed("mix_id", mix_id)
                  .Unsigned("state", static_cast<uint32_t>(state))
                  .Unsigned("error", static_cast<uint32_t>(error));
            }));
}

void TavroRTCVideo::onNetworkTypeChanged(tavrortc::NetworkType type) {
  OM_LOGI("TavroRTCVideo::onNetworkTypeChanged type=%d", (int)type);
  postEvent(__func__, eventClosure(__func__, kBracketedCloseLines,
                                   [type](Payload& p) { p.Signed("type", type); }));
}

void TavroRTCVideo::onPerformanceAlarms(tavrortc::PerformanceAlarmMode mode, const char* room_id,
                                        tavrortc::PerformanceAlarmReason reason,
                                        const tavrortc::SourceWantedData& data) {
  std::string room = ownText(room_id);
  postEvent(__func__,
            eventClosure(__func__, kBracketedCloseLines,
                         [mode, room = std::move(room), reason, data](Payload& p) {
                           p.Signed("mode", mode).Str("room_id", room).Signed("reason", reason);
                           // data was captured as a copy of the struct, so these reads do not
                           // touch the engine's object. They write to the nested data object, not
                           // to the event's top level.
                           p.Object("data")
                               .Signed("width", data.width)
                               .Signed("height", data.height)
                               .Signed("frame_rate", data.frame_rate);
                         }));
}

void TavroRTCVideo::onStreamMixingEvent(tavrortc::StreamMixingEvent event, const char* task_id,
                                        tavrortc::StreamMixingErrorCode error,
                                        tavrortc::StreamMixingType mix_type) {
  std::string task = ownText(task_id);
  postEvent(__func__, eventClosure(__func__, kDebugLines,
                                   [event, task = std::move(task), error, mix_type](Payload& p) {
                                     // The three enums are cast because they go out unsigned; a
                                     // value of -1 would arrive as 4294967295.
                                     p.Unsigned("event", static_cast<uint32_t>(event))
                                         .Str("task_id", task)
                                         .Unsigned("error", static_cast<uint32_t>(error))
                                         .Unsigned("mix_type", static_cast<uint32_t>(mix_type));
                                   }));
}
