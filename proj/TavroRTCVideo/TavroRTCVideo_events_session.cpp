// Engine events: login and messaging outside rooms, speech recognition, network
// detection, devices, audio properties, public streams, stream push, recording.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "OMLog.h"
#include "TavroRTCVideo.h"
#include "payload.h"

// "-name(line)" after a post, whatever its result.
#define LOG_EXIT() OM_LOGI("-%s(%d)", __func__, __LINE__)

namespace {

// Main-thread line pairs; the event's Type fills the %s.
constexpr CallbackLines kNamed{OMLOG_INFO, "%s, +callback", "%s, -callback"};
// The same pair at debug level, with the name bracketed in the closing line: onStreamPushEvent
// gives "onStreamPushEvent, +callback" and then "[onStreamPushEvent], -callback". Each text must
// keep exactly one %s, since the event type is the value that fills it.
constexpr CallbackLines kDebugNamed{OMLOG_DEBUG, "%s, +callback", "[%s], -callback"};

// {Type} alone, between info "name, +callback" and "name, -callback".
std::unique_ptr<EventClosure> bareEvent(const char* type) {
  // Captures the pointer, not the text. That holds because callers pass a literal or __func__,
  // both of which live as long as the program; a temporary string's c_str() would dangle by the
  // time the closure runs.
  return makeClosure([type](Napi::Env env, Napi::Function callback) {
    OM_LOGI("%s, +callback", type);
    EventObject event(env, type, false);
    event.Call(callback);
    OM_LOGI("%s, -callback", type);
  });
}

// {key: value}, the info closing line closeLine carrying the value.
std::unique_ptr<EventClosure> valueEvent(const char* type, const char* key, int32_t value,
                                         bool asUnsigned, const char* closeLine) {
  // [=] copies value and asUnsigned but just the pointers of type, key and closeLine, so all three
  // texts must have static storage.
  return makeClosure([=](Napi::Env env, Napi::Function callback) {
    OM_LOGI("%s, +callback", type);
    EventObject event(env, type);
    if (asUnsigned) {
      // The cast changes how a negative value arrives: -1 becomes 4294967295 here and stays -1 in
      // the other branch. The closing line prints the signed value in both cases.
      event.payload().Unsigned(key, static_cast<uint32_t>(value));
    } else {
      event.payload().Signed(key, value);
    }
    event.Call(callback);
    // closeLine is used as a format string and gets one int32_t, so it must hold exactly one %d
    // and no other conversion. With "onEchoTestResult: result %d, -callback" and the value 2 it
    // logs "onEchoTestResult: result 2, -callback".
    OMLog::Printf(OMLOG_INFO, closeLine, value);
  });
}

// Video and audio device state changes share one payload; the device type
// enumeration differs.
std::unique_ptr<EventClosure> deviceStateEvent(const char* type, const char* device_id,
                                               int32_t device_type,
                                               tavrortc::MediaDeviceState device_state,
                                               tavrortc::MediaDeviceError device_error) {
  // Both device type enumerations convert to int32_t at the call, which lets the two handlers
  // share this function. device_id is copied as the closure is built, before the engine's callback
  // returns.
  return eventClosure(
      type, kDebugNamed,
      [id = ownText(device_id), device_type, device_state, device_error](Payload& p) {
        p.Str("device_id", id)
            .Signed("device_type", device_type)
            .Unsigned("device_state", static_cast<uint32_t>(device_state))
            .Unsigned("device_error", static_cast<uint32_t>(device_error));
      });
}

// One remote audio properties record, its key texts owned.
struct RemoteAudioCopy {
  StreamKeyCopy key;
  // Must keep this name: setAudioPropertiesInfos reads records[i].audio_properties_info from both
  // this type and the engine's local record type.
  tavrortc::AudioPropertiesInfo audio_properties_info;
};

// The element count is worked out from the array's size in bytes, so it follows the engine's
// header: 32 bytes of 4-byte floats would give 8. If the element type became double, the divisor
// would have to change with it, or loops over the spectrum would run past its end.
constexpr int kSpectrumSize = sizeof(tavrortc::AudioPropertiesInfo::spectrum) / sizeof(float);

// Copies count records; none when the array is null or the count below 1.
template <class R, class Copy>
auto copyRecords(const R* records, int count, Copy copy) {
  // The element type is whatever copy returns. The operand of decltype is not evaluated, so a null
  // records is not dereferenced here.
  std::vector<decltype(copy(*records))> out;
  // The count test also protects reserve, which takes an unsigned size: -1 would turn into a huge
  // request and throw.
  if (records && count > 0) {
    out.reserve(count);
    // copy runs now, inside the engine's callback, while the array can still be read.
    for (int i = 0; i < count; ++i) out.push_back(copy(records[i]));
  }
  return out;
}

void setAudioPropertiesInfo(Payload& element, const tavrortc::AudioPropertiesInfo& info) {
  // Object hands back the nested object, so the writes through o land in audio_properties_info and
  // not in element itself.
  Payload o = element.Object("audio_properties_info");
  o.Signed("linear_volume", info.linear_volume)
      .Signed("nonlinear_volume", info.nonlinear_volume)
      .Signed("vad", info.vad);
  Napi::Env env = o.Env();
  Napi::Array spectrum = Napi::Array::New(env, kSpectrumSize);
  for (int j = 0; j < kSpectrumSize; ++j) {
    // A JavaScript number is a double, and a float converts to double without rounding: 0.1f
    // arrives as 0.10000000149011612, the value the float really held.
    spectrum.Set(static_cast<uint32_t>(j),
                 Napi::Number::New(env, static_cast<double>(info.spectrum[j])));
  }
  o.Value("spectrum", spectrum);
}

// audio_properties_infos: one element per record, head(element, record) first,
// then its audio_properties_info; then the count unchanged.
template <class R, class Head>
void setAudioPropertiesInfos(Payload& p, const std::vector<R>& records, int count, Head head) {
  Napi::Env env = p.Env();
  // Sized from the copied records rather than from count, so the array has no holes when count is
  // larger than what was copied.
  Napi::Array infos = Napi::Array::New(env, records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    Payload element(env, Napi::Object::New(env));
    // Runs before the audio fields so that the identifying fields come first when the element's
    // properties are listed in insertion order.
    head(element, records[i]);
    setAudioPropertiesInfo(element, records[i].audio_properties_info);
    infos.Set(static_cast<uint32_t>(i), element.Obj());
  }
  // The reported number can differ from the array's length: a null array with count 3 gives an
  // empty audio_properties_infos and the number 3. Code that loops must go by the array's length.
  p.Value("audio_properties_infos", infos).Signed("audio_properties_info_number", count);
}

// The recording's file information, its path owned.
struct RecordingInfoCopy {
  std::string file_path;
  uint32_t video_codec_type;
  int32_t width;
  int32_t height;
  // From and set work as a pair: From runs in the engine's callback and copies the path, set runs
  // later in the closure and reads that copy.
  static RecordingInfoCopy From(const tavrortc::RecordingInfo& info) {
    // Values are matched to fields by position; width and height share a type, so an exchange
    // would compile.
    return {ownText(info.file_path), static_cast<uint32_t>(info.video_codec_type), info.width,
            info.height};
  }
  void set(Payload& p) const {
    p.Object("info")
        .Str("file_path", file_path)
        .Unsigned("video_codec_type", video_codec_type)
        .Signed("width", width)
        .Signed("height", height);
  }
};

}  // namespace

// Login and messaging outside rooms.
void TavroRTCVideo::onLoginResult(const char* uid, int error_code, int elapsed) {
  // Copied first because both the log line and the closure read it; the closure then takes its own
  // copy of user.
  std::string user = ownText(uid);
  OM_LOGI("+%s(%d) uid:%s error_code=%d lapsed = %d", __func__, __LINE__, user.c_str(), error_code,
          elapsed);
  postEvent(__func__, eventClosure(__func__, kNamed, [user, error_code, elapsed](Payload& p) {
              p.Str("uid", user).Signed("error_code", error_code).Signed("elapsed", elapsed);
            }));
  LOG_EXIT();
}

void TavroRTCVideo::onLogout() {
  postEvent(__func__, bareEvent(__func__));
  LOG_EXIT();
}

void TavroRTCVideo::onServerParamsSetResult(int error) {
  postEvent(__func__, valueEvent(__func__, "error", error, false,
                                 "onServerParamsSetResult: error %d, -callback"));
  LOG_EXIT();
}

void TavroRTCVideo::onGetPeerOnlineStatus(const char* peer_user_id, int status) {
  // These texts are fixed, with no %s, and spell the name with a small o in online. The event type
  // still comes from __func__ as onGetPeerOnlineStatus, so a log search and a listener need
  // different spellings.
  constexpr CallbackLines lines{OMLOG_INFO, "onGetPeeronlineStatus, +callback",
                                "onGetPeeronlineStatus, -callback"};
  postEvent(__func__,
            eventClosure(__func__, lines, [peer = ownText(peer_user_id), status](Payload& p) {
              p.Str("peer_user_id", peer).Signed("status", status);
            }));
  LOG_EXIT();
}

void TavroRTCVideo::onUserMessageReceivedOutsideRoom(const char* uid, const char* message) {
  postEvent(__func__, eventClosure(__func__, kNamed,
                                   [user = ownText(uid), text = ownText(message)](Payload& p) {
                                     p.Str("uid", user).Str("message", text);
                                   }));
  LOG_EXIT();
}

void TavroRTCVideo::onUserBinaryMessageReceivedOutsideRoom(const char* uid, int size,
                                                           const uint8_t* message) {
  // Every byte of the message, zero bytes included.
  postEvent(__func__,
            eventClosure(__func__, kNamed,
                         [user = ownText(uid), bytes = ownBytes(message, size)](Payload& p) {
                           // The size is not sent as a separate property: it is the length of the
                           // bytes. An empty message is still posted as an event.
                           p.Str("uid", user).Bytes("message", bytes);
                         }));
  LOG_EXIT();
}

void TavroRTCVideo::onUserMessageSendResultOutsideRoom(int64_t msgid, int error) {
  postEvent(__func__, eventClosure(__func__, kNamed, [msgid, error](Payload& p) {
              p.Int64("msgid", msgid).Signed("error", error);
            }));
  LOG_EXIT();
}

void TavroRTCVideo::onServerMessageSendResult(int64_t msgid, int error,
                                              const tavrortc::ServerACKMsg& msg) {
  // Just the ACKMsg text is taken out of msg, and it is copied as the closure is built. It is sent
  // under the key message.
  postEvent(__func__,
            eventClosure(__func__, kNamed, [msgid, error, ack = ownText(msg.ACKMsg)](Payload& p) {
              p.Int64("msgid", msgid).Signed("error", error).Str("message", ack);
            }));
  LOG_EXIT();
}

// Speech recognition, network detection, devices, echo test.
void TavroRTCVideo::onSuccess() {
  // The event type is onASRSuccess, while postEvent is given the handler's own name, onSuccess.
  // Listeners see the first of the two.
  postEvent(__func__, bareEvent("onASRSuccess"));
  LOG_EXIT();
}

void TavroRTCVideo::onMessage(const char* message) {
  // Here the type is the plain handler name, onMessage, without the ASR prefix that onSuccess and
  // onError put into theirs.
  postEvent(__func__, eventClosure(__func__, kNamed, [text = ownText(message)](Payload& p) {
              p.Str("message", text);
            }));
  LOG_EXIT();
}

void TavroRTCVideo::onError(int error_code, const char* error_message) {
  // As with onSuccess, the type is set by hand: onASRError names the event and fills the log
  // lines, onError goes to postEvent.
  postEvent(__func__, eventClosure("onASRError", kNamed,
                                   [error_code, text = ownText(error_message)](Payload& p) {
                                     p.Signed("error_code", error_code).Str("error_message", text);
                                   }));
  LOG_EXIT();
}

void TavroRTCVideo::onNetworkDetectionResult(tavrortc::NetworkDetectionLinkType type,
                                             tavrortc::NetworkQuality quality, int rtt,
                                             double lost_rate, int bitrate, int jitter) {
  postEvent(__func__, eventClosure(__func__, kDebugNamed,
                                   [type, quality, rtt, lost_rate, bitrate, jitter](Payload& p) {
                                     // lost_rate is a double and keeps its fraction: 0.05 would
                                     // become 0 if converted to an integer. The key bit_rate
                                     // differs from the parameter name bitrate.
                                     p.Unsigned("type", static_cast<uint32_t>(type))
                                         .Unsigned("quality", static_cast<uint32_t>(quality))
                                         .Signed("rtt", rtt)
                                         .Double("lost_rate", lost_rate)
                                         .Signed("bit_rate", bitrate)
                                         .Signed("jitter", jitter);
                                   }));
}

void TavroRTCVideo::onNetworkDetectionStopped(tavrortc::NetworkDetectionStopReason reason) {
  // true selects the unsigned branch of valueEvent for the payload; the closing line still prints
  // reason with %d as a signed number.
  postEvent(__func__, valueEvent(__func__, "reason", reason, true,
                                 "onNetworkDetectionStopped: reason %d, -callback"));
  LOG_EXIT();
}

void TavroRTCVideo::onEchoTestResult(tavrortc::EchoTestResult result) {
  postEvent(__func__, valueEvent(__func__, "result", result, false,
                                 "onEchoTestResult: result %d, -callback"));
  LOG_EXIT();
}

void TavroRTCVideo::onVideoDeviceStateChanged(const char* device_id,
                                              tavrortc::RTCVideoDeviceType device_type,
                                              tavrortc::MediaDeviceState device_state,
                                              tavrortc::MediaDeviceError device_error) {
  postEvent(__func__,
            deviceStateEvent(__func__, device_id, device_type, device_state, device_error));
}

void TavroRTCVideo::onAudioDeviceStateChanged(const char* device_id,
                                              tavrortc::RTCAudioDeviceType device_type,
                                              tavrortc::MediaDeviceState device_state,
                                              tavrortc::MediaDeviceError device_error) {
  postEvent(__func__,
            deviceStateEvent(__func__, device_id, device_type, device_state, device_error));
}

void TavroRTCVideo::onAudioPlaybackDeviceTestVolume(int volume) {
  postEvent(__func__, valueEvent(__func__, "volume", volume, false,
                                 "onAudioPlaybackDeviceTestVolume: volume %d, -callback"));
  LOG_EXIT();
}

// Audio properties reports.
void TavroRTCVideo::onRemoteAudioPropertiesReport(const tavrortc::RemoteAudioPropertiesInfo* infos,
                                                  int count, int total_remote_volume) {
  // The lambda decides what is kept of each record: an owned key and a by-value copy of the audio
  // data, including the spectrum array.
  auto records = copyRecords(infos, count, [](const tavrortc::RemoteAudioPropertiesInfo& r) {
    return RemoteAudioCopy{StreamKeyCopy::From(r.stream_key), r.audio_properties_info};
  });
  // records is moved so that the spectrum data is not copied again here; count travels separately
  // because the payload reports it as received.
  postEvent(__func__,
            eventClosure(__func__, kNamed,
                         [records = std::move(records), count, total_remote_volume](Payload& p) {
                           setAudioPropertiesInfos(
                               p, records, count, [](Payload& element, const RemoteAudioCopy& r) {
                                 setStreamKey(element, KeyLayout::StreamKeyRoomUserIndex, r.key,
                                              false);
                               });
                           p.Signed("total_remote_volume", total_remote_volume);
                         }));
}

void TavroRTCVideo::onLocalAudioPropertiesReport(const tavrortc::LocalAudioPropertiesInfo* infos,
                                                 int count) {
  // The lambda returns by value, so records becomes a vector of whole LocalAudioPropertiesInfo
  // structs that no longer refers to the infos array.
  auto records =
      copyRecords(infos, count, [](const tavrortc::LocalAudioPropertiesInfo& r) { return r; });
  postEvent(
      __func__, eventClosure(__func__, kNamed, [records = std::move(records), count](Payload& p) {
        setAudioPropertiesInfos(p, records, count,
                                [](Payload& element, const tavrortc::LocalAudioPropertiesInfo& r) {
                                  // Local records are identified by the stream index alone, where
                                  // remote ones carry a full stream key.
                                  element.Signed("stream_index", r.stream_index);
                                });
      }));
}

// Active speaker, mixing progress, public streams, stream push.
void TavroRTCVideo::onActiveSpeaker(const char* room_id, const char* uid) {
  postEvent(__func__, eventClosure(__func__, kNamed,
                                   [room = ownText(room_id), user = ownText(uid)](Payload& p) {
                                     p.Str("uid", user).Str("room_id", room);
                                   }));
  LOG_EXIT();
}

void TavroRTCVideo::onAudioMixingPlayingProgress(int mix_id, int64_t progress) {
  postEvent(__func__, eventClosure(__func__, kNamed, [mix_id, progress](Payload& p) {
              p.Int64("progress", progress).Signed("mix_id", mix_id);
            }));
  LOG_EXIT();
}

void TavroRTCVideo::onPlayPublicStreamResult(const char* public_stream_id, int error_code) {
  LOG_ENTRY();
  postEvent(__func__, makeClosure([id = ownText(public_stream_id), error_code](
                                      Napi::Env env, Napi::Function callback) {
              OM_LOGI("onPlayPublicStreamResult, +callback, public_stream_id: %s, errorCode: %d",
                      id.c_str(), error_code);
              // Written out by hand because __func__ in the lambda would give operator(); keep it
              // equal to the handler's name, also in the two log lines.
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
  postEvent(__func__, eventClosure(__func__, kNamed,
                                   [id = ownText(public_stream_id),
                                    bytes = ownBytes(message, message_length)](Payload& p) {
                                     p.Str("public_stream_id", id).Bytes("message", bytes);
                                   }));
  LOG_EXIT();
}

void TavroRTCVideo::onFirstPublicStreamVideoFrameDecoded(const char* public_stream_id,
                                                         const tavrortc::VideoFrameInfo& info) {
  LOG_ENTRY();
  // info is a reference parameter, but capturing it by name copies the struct, so the fields are
  // still there when the closure runs.
  postEvent(__func__,
            eventClosure(__func__, kNamed, [id = ownText(public_stream_id), info](Payload& p) {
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
              EventObject event(env, "onPushPublicStreamResult");
              event.payload()
                  .Str("room_id", room)
                  .Str("public_stream_id", id)
                  .Signed("error_code", error_code);
              // Call comes after the last payload write, so the callback sees all three fields;
              // the closing line is logged once it has returned.
              event.Call(callback);
              OM_LOGI("onPushPublicStreamResult, -callback");
            }));
  LOG_EXIT();
}

void TavroRTCVideo::onFirstPublicStreamAudioFrame(const char* public_stream_id) {
  LOG_ENTRY();
  postEvent(__func__, eventClosure(__func__, kNamed, [id = ownText(public_stream_id)](Payload& p) {
              p.Str("public_stream_id", id);
            }));
  LOG_EXIT();
}

void TavroRTCVideo::onStreamPushEvent(tavrortc::SingleStreamPushEvent event, const char* task_id,
                                      int error) {
  postEvent(__func__, eventClosure(__func__, kDebugNamed,
                                   [event, task = ownText(task_id), error](Payload& p) {
                                     p.Unsigned("event", static_cast<uint32_t>(event))
                                         .Str("task_id", task)
                                         .Signed("error", error);
                                   }));
}

// Recording.
void TavroRTCVideo::onRecordingStateUpdate(tavrortc::StreamIndex type,
                                           tavrortc::RecordingState state,
                                           tavrortc::RecordingErrorCode error_code,
                                           tavrortc::RecordingInfo info) {
  RecordingInfoCopy file = RecordingInfoCopy::From(info);
  postEvent(
      __func__,
      eventClosure(__func__, kDebugNamed,
                   [type, state, error_code, file = std::move(file)](Payload& p) {
                     p.Signed("type", type).Signed("state", state).Signed("error_code", error_code);
                     file.set(p);
                   }));
}

void TavroRTCVideo::onRecordingProgressUpdate(tavrortc::StreamIndex type,
                                              tavrortc::RecordingProgress process,
                                              tavrortc::RecordingInfo info) {
  RecordingInfoCopy file = RecordingInfoCopy::From(info);
  postEvent(
      __func__,
      eventClosure(__func__, kDebugNamed, [type, process, file = std::move(file)](Payload& p) {
        p.Unsigned("type", static_cast<uint32_t>(type));
        // The 64-bit values go into the nested process object. p itself still refers to the top
        // level, which is where info is added below.
        p.Object("process")
            .Uint64("duration", process.duration)
            .Uint64("file_size", process.file_size);
        OM_LOGD("onRecordingProgressUpdate, +callback %s", file.file_path.c_str());
        file.set(p);
      }));
}
