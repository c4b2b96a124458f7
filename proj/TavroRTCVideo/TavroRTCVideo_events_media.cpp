// Engine events: connection, warnings, media state, first frames, SEI and mixing.
#include "OMLog.h"
#include "TavroRTCVideo.h"
#include "payload.h"

namespace {

// Main-thread line pairs; the event's Type fills the %s.
constexpr CallbackLines kNamed{OMLOG_INFO, "%s, +callback", "%s, -callback"};
// The opening text has the plain name and the closing one has it in brackets, so a log search for
// "[name]" finds just the end of such an event.
constexpr CallbackLines kNamedBracketClose{OMLOG_INFO, "%s, +callback", "[%s], -callback"};
// Both texts have the name in brackets.
constexpr CallbackLines kBracketed{OMLOG_INFO, "[%s], +callback", "[%s], -callback"};
// Has no text in either slot. It is used for the system statistics and log report events.
constexpr CallbackLines kSilent{OMLOG_INFO, nullptr, nullptr};

// {code}, with the event's own line just before the callback.
std::unique_ptr<EventClosure> codeEvent(const char* type, const char* codeLine, int code) {
  // The closure keeps codeLine as a pointer, so callers must pass text that outlives it, as string
  // literals do.
  return eventClosure(type, kNamed, [codeLine, code](Payload& p) {
    p.Signed("code", code);
    // Runs inside the builder, after the code has been written to the payload. The same text
    // serves as the format, so it needs one %d and no other placeholders.
    OMLog::Printf(OMLOG_INFO, codeLine, code);
  });
}

// {index, info} of a local video stream.
std::unique_ptr<EventClosure> localFrameEvent(const char* type, tavrortc::StreamIndex index,
                                              const tavrortc::VideoFrameInfo& info) {
  // Shared by the captured and size-changed events of local video. Both values are copied, so the
  // builder needs nothing from the engine callback.
  return eventClosure(type, kNamed, [index, info](Payload& p) {
    p.Unsigned("index", static_cast<uint32_t>(index));
    setFrameInfo(p, "info", info, false, true);
  });
}

// {key, info} of a remote video stream.
std::unique_ptr<EventClosure> remoteFrameEvent(const char* type,
                                               const tavrortc::RemoteStreamKey& key,
                                               const tavrortc::VideoFrameInfo& info) {
  // The key copy is made while the lambda is created, still within the engine callback; info is
  // copied beside it.
  return eventClosure(type, kNamed, [key = StreamKeyCopy::From(key), info](Payload& p) {
    // The layout fixes how the key is laid out in the payload. Listeners depend on it, so a change
    // here affects the size, rendered and decoded events of remote video together.
    setStreamKey(p, KeyLayout::UserRoomIndex, key, true);
    setFrameInfo(p, "info", info, false, true);
  });
}

}  // namespace

// The single exit for the event methods here. It takes ownership of the closure, so the caller's
// pointer is empty afterwards, and it hands the status back for callers that log it.
napi_status TavroRTCVideo::postEvent(const char* func,
                                     std::unique_ptr<EventClosure> closure) const {
  // __LINE__ is this line whatever the event, so func is what tells the callers apart. No result
  // is checked, so the closure is posted after the check in either case.
  warnIfDestroying(func, __LINE__);
  return m_tsfn.Post(std::move(closure));
}

// Connection, warnings, video size, system, log.
void TavroRTCVideo::onWarning(int warn) {
  // The entry line comes before the post and the status line after it, so the pair brackets the
  // posting and not the later callback.
  LOG_ENTRY();
  napi_status status =
      postEvent(__func__, codeEvent(__func__, "onWarning, callback, warn: %d", warn));
  LOG_STATUS(status);
}

// Posts a code under the type onError. The error method with an additional text is a separate
// overload and posts onASRError.
void TavroRTCVideo::onError(int err) {
  LOG_ENTRY();
  napi_status status = postEvent(__func__, codeEvent(__func__, "onError, callback, err: %d", err));
  LOG_STATUS(status);
}

void TavroRTCVideo::onConnectionStateChanged(tavrortc::ConnectionState state) {
  LOG_ENTRY();
  // The lambda captures the enum itself and casts it to uint32_t when the payload is built.
  napi_status status = postEvent(__func__, eventClosure(__func__, kNamed, [state](Payload& p) {
                                   p.Unsigned("state", static_cast<uint32_t>(state));
                                 }));
  LOG_STATUS(status);
}

void TavroRTCVideo::onFirstLocalVideoFrameCaptured(tavrortc::StreamIndex index,
                                                   tavrortc::VideoFrameInfo info) {
  LOG_ENTRY();
  // __func__ is taken here, outside the helper, so the type is the name of this event. Inside
  // localFrameEvent it would be the helper's name.
  napi_status status = postEvent(__func__, localFrameEvent(__func__, index, info));
  LOG_STATUS(status);
}

void TavroRTCVideo::onLocalVideoSizeChanged(tavrortc::StreamIndex index,
                                            const tavrortc::VideoFrameInfo& info) {
  LOG_ENTRY();
  // Same payload as the first captured frame, so a listener tells the two events apart by type.
  napi_status status = postEvent(__func__, localFrameEvent(__func__, index, info));
  LOG_STATUS(status);
}

void TavroRTCVideo::onRemoteVideoSizeChanged(tavrortc::RemoteStreamKey key,
                                             const tavrortc::VideoFrameInfo& info) {
  LOG_ENTRY();
  // The helper copies the key before postEvent is entered, because arguments are evaluated before
  // the call.
  napi_status status = postEvent(__func__, remoteFrameEvent(__func__, key, info));
  LOG_STATUS(status);
}

void TavroRTCVideo::onFirstRemoteVideoFrameRendered(tavrortc::RemoteStreamKey key,
                                                    const tavrortc::VideoFrameInfo& info) {
  LOG_ENTRY();
  // The rendered event has the same payload as the decoded one below; just the type differs.
  napi_status status = postEvent(__func__, remoteFrameEvent(__func__, key, info));
  LOG_STATUS(status);
}

void TavroRTCVideo::onFirstRemoteVideoFrameDecoded(tavrortc::RemoteStreamKey key,
                                                   const tavrortc::VideoFrameInfo& info) {
  LOG_ENTRY();
  napi_status status = postEvent(__func__, remoteFrameEvent(__func__, key, info));
  // Writes the status in its own format at info level rather than through LOG_STATUS. A value of 0
  // is napi_ok: the post was accepted, which says nothing about the callback's outcome.
  OM_LOGI("-%s(%d) status: %d", __func__, __LINE__, (int)status);
}

void TavroRTCVideo::onSysStats(const tavrortc::SysStats& stats) {
  // The whole struct is captured by value, giving one consistent set of figures. The keys equal
  // the field names, so renaming a key here changes what listeners read.
  postEvent(__func__, eventClosure(__func__, kSilent, [stats](Payload& p) {
              p.Unsigned("cpu_cores", stats.cpu_cores)
                  .Double("cpu_app_usage", stats.cpu_app_usage)
                  .Double("cpu_total_usage", stats.cpu_total_usage)
                  .Double("memory_usage", stats.memory_usage)
                  .Uint64("full_memory", stats.full_memory)
                  .Uint64("total_memory_usage", stats.total_memory_usage)
                  .Uint64("free_memory", stats.free_memory)
                  .Double("memory_ratio", stats.memory_ratio)
                  .Double("total_memory_ratio", stats.total_memory_ratio);
            }));
}

void TavroRTCVideo::onLogReport(const char* log_type, const char* log_content) {
  // Owned copies are made before the closure, since log_type and log_content are the engine's
  // pointers. They are then moved into the captures.
  std::string type = ownText(log_type);
  std::string content = ownText(log_content);
  postEvent(__func__,
            eventClosure(__func__, kSilent,
                         [type = std::move(type), content = std::move(content)](Payload& p) {
                           p.Str("log_type", type).Str("log_content", content);
                         }));
}

// Local and remote media state.
void TavroRTCVideo::onSimulcastSubscribeFallback(const tavrortc::RemoteStreamSwitch& event) {
  // uid is the field that needs owned text. The log line reads it before the capture list moves it
  // away.
  std::string uid = ownText(event.uid);
  OM_LOGI("TavroRTCVideo::onSimulcastSubscribeFallback  uid = %s", uid.c_str());
  // The fields are captured one by one rather than as the whole struct: a copy of event would
  // still hold the engine's uid pointer.
  postEvent(
      __func__,
      eventClosure(__func__, kBracketed,
                   [uid = std::move(uid), is_screen = event.is_screen,
                    before_index = event.before_video_index, after_index = event.after_video_index,
                    before_enable = event.before_enable, after_enable = event.after_enable,
                    reason = event.reason](Payload& p) {
                     // The captures have shorter names than the keys: before_index goes out as
                     // before_video_index and after_index as after_video_index.
                     p.Str("uid", uid)
                         .Bool("is_screen", is_screen)
                         .Signed("before_video_index", before_index)
                         .Signed("after_video_index", after_index)
                         .Bool("before_enable", before_enable)
                         .Bool("after_enable", after_enable)
                         .Signed("reason", reason);
                   }));
}

// Logs the two numbers at once in the engine's callback, then posts them; the closure's own lines
// follow when it runs.
void TavroRTCVideo::onLocalAudioStateChanged(tavrortc::LocalAudioStreamState state,
                                             tavrortc::LocalAudioStreamError error) {
  OM_LOGI("TavroRTCVideo::onLocalAudioStateChanged state=%d error=%d", (int)state, (int)error);
  postEvent(__func__, eventClosure(__func__, kNamedBracketClose, [state, error](Payload& p) {
              p.Unsigned("state", static_cast<uint32_t>(state))
                  .Unsigned("error", static_cast<uint32_t>(error));
            }));
}

// Takes the stream index in addition to state and error, so a listener can tell which local video
// stream changed.
void TavroRTCVideo::onLocalVideoStateChanged(tavrortc::StreamIndex index,
                                             tavrortc::LocalVideoStreamState state,
                                             tavrortc::LocalVideoStreamError error) {
  OM_LOGI("TavroRTCVideo::onLocalVideoStateChanged StreamIndex=%d state = %d, error = %d",
          (int)index, (int)state, (int)error);
  postEvent(__func__, eventClosure(__func__, kBracketed, [index, state, error](Payload& p) {
              // The key is streamIndex here, whereas localFrameEvent uses index and the local
              // audio report uses stream_index. Listeners have to match the spelling of the event
              // they handle.
              p.Signed("streamIndex", index)
                  .Unsigned("state", static_cast<uint32_t>(state))
                  .Unsigned("error", static_cast<uint32_t>(error));
            }));
}

// The audio enums convert implicitly to the helper's uint32_t parameters, as the video ones do
// below.
void TavroRTCVideo::onRemoteAudioStateChanged(const tavrortc::RemoteStreamKey& key,
                                              tavrortc::RemoteAudioState state,
                                              tavrortc::RemoteAudioStateChangeReason reason) {
  postRemoteState(__func__, key, state, reason);
}

// key comes by value here and by reference in the audio event; the helper takes a const reference
// and so serves both.
void TavroRTCVideo::onRemoteVideoStateChanged(tavrortc::RemoteStreamKey key,
                                              tavrortc::RemoteVideoState state,
                                              tavrortc::RemoteVideoStateChangeReason reason) {
  postRemoteState(__func__, key, state, reason);
}

// Common path of the remote audio and video state events. state and reason have the same type
// here, so the compiler would not notice if a caller swapped them. The numbers belong to different
// enums for audio and video, and func tells which applies.
void TavroRTCVideo::postRemoteState(const char* func, const tavrortc::RemoteStreamKey& key,
                                    uint32_t state, uint32_t reason) const {
  StreamKeyCopy copy = StreamKeyCopy::From(key);
  // Reads the copied texts, so it must stay ahead of the capture below that moves copy into the
  // closure.
  OM_LOGI("TavroRTCVideo::%s StreamIndex=%d roomId = %s, uid = %s", func, copy.stream_index,
          copy.room_id.c_str(), copy.user_id.c_str());
  postEvent(func,
            eventClosure(func, kBracketed, [copy = std::move(copy), state, reason](Payload& p) {
              // The key is written before state and reason, with the layout RoomIndexUser; the
              // remote frame events use UserRoomIndex instead.
              setStreamKey(p, KeyLayout::RoomIndexUser, copy, false);
              p.Unsigned("state", state).Unsigned("reason", reason);
            }));
}

// The four capture events differ in name alone: who started or stopped, and in which room, goes
// through postUserCapture.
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

// Both ids are plain text pointers, so a swapped pair would compile. Callers pass the room first,
// although the payload below starts with the user.
void TavroRTCVideo::postUserCapture(const char* func, const char* room_id,
                                    const char* user_id) const {
  std::string room = ownText(room_id);
  std::string user = ownText(user_id);
  // Logs the user id but not the room. It has to run before user is moved into the closure.
  OM_LOGI("TavroRTCVideo::%s user_id=%s", func, user.c_str());
  postEvent(func, eventClosure(func, kNamedBracketClose,
                               [room = std::move(room), user = std::move(user)](Payload& p) {
                                 p.Str("user_id", user).Str("room_id", room);
                               }));
}

void TavroRTCVideo::onFirstLocalAudioFrame(tavrortc::StreamIndex index) {
  OM_LOGI("TavroRTCVideo::onFirstLocalAudioFrame StreamIndex=%d", (int)index);
  // The index is written signed here; the local video frame events cast it to uint32_t. For values
  // of 0 and above the number is the same.
  postEvent(__func__, eventClosure(__func__, kNamedBracketClose,
                                   [index](Payload& p) { p.Signed("index", index); }));
}

void TavroRTCVideo::onFirstRemoteAudioFrame(const tavrortc::RemoteStreamKey& key) {
  // One copy serves the log line and the closure. It is moved at the end, so the texts are not
  // copied a second time.
  StreamKeyCopy copy = StreamKeyCopy::From(key);
  OM_LOGI("TavroRTCVideo::onFirstRemoteAudioFrame StreamIndex=%d roomId = %s, uid = %s",
          copy.stream_index, copy.room_id.c_str(), copy.user_id.c_str());
  postEvent(__func__, eventClosure(__func__, kBracketed, [copy = std::move(copy)](Payload& p) {
              // Uses a layout value of its own, not the RoomIndexUser of postRemoteState, so code
              // that reads the key should not be shared blindly between these events.
              setStreamKey(p, KeyLayout::InlineRoomIndexUser, copy, false);
            }));
}

// First-frame send and play state.
void TavroRTCVideo::onAudioFrameSendStateChanged(const char* room_id, const tavrortc::RtcUser& user,
                                                 tavrortc::FirstFrameSendState state) {
  // Passes the send state on as a number; __func__ keeps audio, video and screen apart.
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

void TavroRTCVideo::onAudioFramePlayStateChanged(const char* room_id, const tavrortc::RtcUser& user,
                                                 tavrortc::FirstFramePlayState state) {
  // The play state takes the same path as the send state, though its numbers come from another
  // enum.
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

// Builds one payload for six events. func is the caller's __func__, a static array, so it remains
// valid after the caller has returned.
void TavroRTCVideo::postFirstFrameState(const char* func, const char* room_id,
                                        const tavrortc::RtcUser& user, uint32_t state) const {
  std::string room = ownText(room_id);
  std::string userId = ownText(user.user_id);
  std::string meta = ownText(user.meta_data);
  // Comes before the moves below, which leave userId and meta without dependable content.
  OM_LOGI("TavroRTCVideo::%s userId=%s meta_data = %s, state = %d", func, userId.c_str(),
          meta.c_str(), (int)state);
  postEvent(func, eventClosure(func, kBracketed,
                               [userId = std::move(userId), meta = std::move(meta), state,
                                room = std::move(room)](Payload& p) {
                                 // The chain after Object writes into the nested user object. The
                                 // next statement starts from p again, so state and room_id land
                                 // beside user and not inside it.
                                 p.Object("user").Str("user_id", userId).Str("meta_data", meta);
                                 p.Unsigned("state", state).Str("room_id", room);
                               }));
}

// SEI, audio mixing, network type, performance alarms, stream mixing.
void TavroRTCVideo::onSEIMessageReceived(tavrortc::RemoteStreamKey stream_key,
                                         const uint8_t* message, int length) {
  // Key and message are both copied up front, because the closure may run after the engine has
  // reused its buffer.
  StreamKeyCopy key = StreamKeyCopy::From(stream_key);
  // Exactly length bytes; none for a null pointer or a length below 1.
  std::string bytes = ownBytes(message, length);
  // Written with makeClosure because a line that needs the message follows the callback. An
  // eventClosure builder gets just the payload and has no access to the callback.
  postEvent(__func__, makeClosure([key = std::move(key), bytes = std::move(bytes)](
                                      Napi::Env env, Napi::Function callback) {
              OM_LOGD("onSEIMessageReceived, +callback");
              // The name is spelled out because __func__ inside a lambda names its call operator,
              // not the enclosing method.
              EventObject event(env, "onSEIMessageReceived");
              setStreamKey(event.payload(), KeyLayout::StreamKeyRoomIndexUser, key, false);
              // bytes is passed on but not moved: the debug line after the callback still reads
              // it. The lambda is not mutable, so its captures are const.
              event.payload().Bytes("message", bytes);
              // The payload must be complete by this point; the key and the message are therefore
              // written first.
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
            eventClosure(__func__, kNamedBracketClose, [mix_id, state, error](Payload& p) {
              // The mix id is written signed and unchanged, so a listener running several mixes
              // can tell which one the state and error belong to.
              p.Signed("mix_id", mix_id)
                  .Unsigned("state", static_cast<uint32_t>(state))
                  .Unsigned("error", static_cast<uint32_t>(error));
            }));
}

// The type appears twice by design of the path: in the log line as the engine calls, and in the
// payload when the closure runs.
void TavroRTCVideo::onNetworkTypeChanged(tavrortc::NetworkType type) {
  OM_LOGI("TavroRTCVideo::onNetworkTypeChanged type=%d", (int)type);
  postEvent(__func__, eventClosure(__func__, kNamedBracketClose,
                                   [type](Payload& p) { p.Signed("type", type); }));
}

void TavroRTCVideo::onPerformanceAlarms(tavrortc::PerformanceAlarmMode mode, const char* room_id,
                                        tavrortc::PerformanceAlarmReason reason,
                                        const tavrortc::SourceWantedData& data) {
  // room_id is the one pointer among the parameters used here and needs an owned copy; mode,
  // reason and data are captured by value.
  std::string room = ownText(room_id);
  postEvent(__func__,
            eventClosure(__func__, kNamedBracketClose,
                         [mode, room = std::move(room), reason, data](Payload& p) {
                           p.Signed("mode", mode).Str("room_id", room).Signed("reason", reason);
                           // Opens a nested object, so the sizes do not mix with the alarm's own
                           // keys. A wanted 640 by 360 at 15 goes out as data: {width: 640,
                           // height: 360, frame_rate: 15}.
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
  // The same two texts as kNamedBracketClose but at debug level, so these lines depend on debug
  // logging while the other mixing event logs at info level.
  constexpr CallbackLines lines{OMLOG_DEBUG, "%s, +callback", "[%s], -callback"};
  postEvent(__func__, eventClosure(__func__, lines,
                                   [event, task = std::move(task), error, mix_type](Payload& p) {
                                     // The three enums are cast to uint32_t explicitly. The
                                     // parameter named event is a plain number here, unrelated to
                                     // the EventObject of the SEI event.
                                     p.Unsigned("event", static_cast<uint32_t>(event))
                                         .Str("task_id", task)
                                         .Unsigned("error", static_cast<uint32_t>(error))
                                         .Unsigned("mix_type", static_cast<uint32_t>(mix_type));
                                   }));
}
