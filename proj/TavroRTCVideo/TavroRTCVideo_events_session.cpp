// Engine events: login and messaging outside rooms, speech recognition, network
// detection, devices, audio properties, public streams, stream push, recording.
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "OMLog.h"
#include "TavroRTCVideo.h"
#include "payload.h"

// "-name(line)" after a post, whatever its result.
#define LOG_EXIT() OM_LOGI("-%s(%d)", __func__, __LINE__)

namespace {

// {Type, Object} filled by fill, then the callback; no Object when fill is null.
template <class Fill>
void emit(Napi::Env env, Napi::Function callback, const char* type, Fill&& fill) {
  if constexpr (std::is_null_pointer_v<std::decay_t<Fill>>) {
    EventObject event(env, type, false);
    event.Call(callback);
  } else {
    EventObject event(env, type);
    fill(event.payload());
    event.Call(callback);
  }
}

// Info "name, +callback", the event, info "name, -callback".
template <class Fill>
void deliver(Napi::Env env, Napi::Function callback, const char* type, Fill&& fill) {
  OM_LOGI("%s, +callback", type);
  emit(env, callback, type, std::forward<Fill>(fill));
  OM_LOGI("%s, -callback", type);
}

// Debug "name, +callback", the event, debug "[name], -callback".
template <class Fill>
void deliverDebug(Napi::Env env, Napi::Function callback, const char* type, Fill&& fill) {
  OM_LOGD("%s, +callback", type);
  emit(env, callback, type, std::forward<Fill>(fill));
  OM_LOGD("[%s], -callback", type);
}

// Video and audio device state changes share one payload.
struct DeviceStateCopy {
  std::string device_id;
  int32_t device_type;
  uint32_t device_state;
  uint32_t device_error;
  void set(Payload& p) const {
    p.Str("device_id", device_id)
        .Signed("device_type", device_type)
        .Unsigned("device_state", device_state)
        .Unsigned("device_error", device_error);
  }
};

// One remote audio properties record, its key texts owned.
struct RemoteAudioCopy {
  StreamKeyCopy key;
  tavrortc::AudioPropertiesInfo audio_properties_info;
};

constexpr int kSpectrumSize = sizeof(tavrortc::AudioPropertiesInfo::spectrum) / sizeof(float);

// Copies count records; none when the array is null or the count below 1.
template <class R, class Copy>
auto copyRecords(const R* records, int count, Copy copy) {
  std::vector<decltype(copy(*records))> out;
  if (records && count > 0) {
    out.reserve(count);
    for (int i = 0; i < count; ++i) out.push_back(copy(records[i]));
  }
  return out;
}

void setAudioPropertiesInfo(Payload& element, const tavrortc::AudioPropertiesInfo& info) {
  Payload o = element.Object("audio_properties_info");
  o.Signed("linear_volume", info.linear_volume)
      .Signed("nonlinear_volume", info.nonlinear_volume)
      .Signed("vad", info.vad);
  Napi::Env env = o.Env();
  Napi::Array spectrum = Napi::Array::New(env, kSpectrumSize);
  for (int j = 0; j < kSpectrumSize; ++j) {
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
  Napi::Array infos = Napi::Array::New(env, records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    Payload element(env, Napi::Object::New(env));
    head(element, records[i]);
    setAudioPropertiesInfo(element, records[i].audio_properties_info);
    infos.Set(static_cast<uint32_t>(i), element.Obj());
  }
  p.Value("audio_properties_infos", infos).Signed("audio_properties_info_number", count);
}

// The recording's file information, its path owned.
struct RecordingInfoCopy {
  std::string file_path;
  uint32_t video_codec_type;
  int32_t width;
  int32_t height;
  static RecordingInfoCopy From(const tavrortc::RecordingInfo& info) {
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
  std::string user = ownText(uid);
  OM_LOGI("+%s(%d) uid:%s error_code=%d lapsed = %d", __func__, __LINE__, user.c_str(), error_code,
          elapsed);
  WARN_IF_DESTROYING();
  m_tsfn.PostFn([user, error_code, elapsed](Napi::Env env, Napi::Function callback) {
    deliver(env, callback, "onLoginResult", [&](Payload& p) {
      p.Str("uid", user).Signed("error_code", error_code).Signed("elapsed", elapsed);
    });
  });
  LOG_EXIT();
}

void TavroRTCVideo::onLogout() {
  WARN_IF_DESTROYING();
  m_tsfn.PostFn(
      [](Napi::Env env, Napi::Function callback) { deliver(env, callback, "onLogout", nullptr); });
  LOG_EXIT();
}

void TavroRTCVideo::onServerParamsSetResult(int error) {
  WARN_IF_DESTROYING();
  m_tsfn.PostFn([error](Napi::Env env, Napi::Function callback) {
    OM_LOGI("onServerParamsSetResult, +callback");
    emit(env, callback, "onServerParamsSetResult", [&](Payload& p) { p.Signed("error", error); });
    OM_LOGI("onServerParamsSetResult: error %d, -callback", error);
  });
  LOG_EXIT();
}

void TavroRTCVideo::onGetPeerOnlineStatus(const char* peer_user_id, int status) {
  WARN_IF_DESTROYING();
  m_tsfn.PostFn([peer = ownText(peer_user_id), status](Napi::Env env, Napi::Function callback) {
    OM_LOGI("onGetPeeronlineStatus, +callback");
    emit(env, callback, "onGetPeerOnlineStatus",
         [&](Payload& p) { p.Str("peer_user_id", peer).Signed("status", status); });
    OM_LOGI("onGetPeeronlineStatus, -callback");
  });
  LOG_EXIT();
}

void TavroRTCVideo::onUserMessageReceivedOutsideRoom(const char* uid, const char* message) {
  WARN_IF_DESTROYING();
  m_tsfn.PostFn(
      [user = ownText(uid), text = ownText(message)](Napi::Env env, Napi::Function callback) {
        deliver(env, callback, "onUserMessageReceivedOutsideRoom",
                [&](Payload& p) { p.Str("uid", user).Str("message", text); });
      });
  LOG_EXIT();
}

void TavroRTCVideo::onUserBinaryMessageReceivedOutsideRoom(const char* uid, int size,
                                                           const uint8_t* message) {
  WARN_IF_DESTROYING();
  // Every byte of the message, zero bytes included.
  m_tsfn.PostFn([user = ownText(uid), bytes = ownBytes(message, size)](Napi::Env env,
                                                                       Napi::Function callback) {
    deliver(env, callback, "onUserBinaryMessageReceivedOutsideRoom",
            [&](Payload& p) { p.Str("uid", user).Bytes("message", bytes); });
  });
  LOG_EXIT();
}

void TavroRTCVideo::onUserMessageSendResultOutsideRoom(int64_t msgid, int error) {
  WARN_IF_DESTROYING();
  m_tsfn.PostFn([msgid, error](Napi::Env env, Napi::Function callback) {
    deliver(env, callback, "onUserMessageSendResultOutsideRoom",
            [&](Payload& p) { p.Int64("msgid", msgid).Signed("error", error); });
  });
  LOG_EXIT();
}

void TavroRTCVideo::onServerMessageSendResult(int64_t msgid, int error,
                                              const tavrortc::ServerACKMsg& msg) {
  WARN_IF_DESTROYING();
  m_tsfn.PostFn([msgid, error, ack = ownText(msg.ACKMsg)](Napi::Env env, Napi::Function callback) {
    deliver(env, callback, "onServerMessageSendResult", [&](Payload& p) {
      p.Int64("msgid", msgid).Signed("error", error).Str("message", ack);
    });
  });
  LOG_EXIT();
}

// Speech recognition, network detection, devices, echo test.
void TavroRTCVideo::onSuccess() {
  WARN_IF_DESTROYING();
  m_tsfn.PostFn([](Napi::Env env, Napi::Function callback) {
    deliver(env, callback, "onASRSuccess", nullptr);
  });
  LOG_EXIT();
}

void TavroRTCVideo::onMessage(const char* message) {
  WARN_IF_DESTROYING();
  m_tsfn.PostFn([text = ownText(message)](Napi::Env env, Napi::Function callback) {
    deliver(env, callback, "onMessage", [&](Payload& p) { p.Str("message", text); });
  });
  LOG_EXIT();
}

void TavroRTCVideo::onError(int error_code, const char* error_message) {
  WARN_IF_DESTROYING();
  m_tsfn.PostFn(
      [error_code, text = ownText(error_message)](Napi::Env env, Napi::Function callback) {
        deliver(env, callback, "onASRError",
                [&](Payload& p) { p.Signed("error_code", error_code).Str("error_message", text); });
      });
  LOG_EXIT();
}

void TavroRTCVideo::onNetworkDetectionResult(tavrortc::NetworkDetectionLinkType type,
                                             tavrortc::NetworkQuality quality, int rtt,
                                             double lost_rate, int bitrate, int jitter) {
  WARN_IF_DESTROYING();
  m_tsfn.PostFn(
      [type, quality, rtt, lost_rate, bitrate, jitter](Napi::Env env, Napi::Function callback) {
        deliverDebug(env, callback, "onNetworkDetectionResult", [&](Payload& p) {
          p.Unsigned("type", static_cast<uint32_t>(type))
              .Unsigned("quality", static_cast<uint32_t>(quality))
              .Signed("rtt", rtt)
              .Double("lost_rate", lost_rate)
              .Signed("bit_rate", bitrate)
              .Signed("jitter", jitter);
        });
      });
}

void TavroRTCVideo::onNetworkDetectionStopped(tavrortc::NetworkDetectionStopReason reason) {
  WARN_IF_DESTROYING();
  m_tsfn.PostFn([reason](Napi::Env env, Napi::Function callback) {
    OM_LOGI("onNetworkDetectionStopped, +callback");
    emit(env, callback, "onNetworkDetectionStopped",
         [&](Payload& p) { p.Unsigned("reason", static_cast<uint32_t>(reason)); });
    OM_LOGI("onNetworkDetectionStopped: reason %d, -callback", static_cast<int>(reason));
  });
  LOG_EXIT();
}

void TavroRTCVideo::onEchoTestResult(tavrortc::EchoTestResult result) {
  WARN_IF_DESTROYING();
  m_tsfn.PostFn([result](Napi::Env env, Napi::Function callback) {
    OM_LOGI("onEchoTestResult, +callback");
    emit(env, callback, "onEchoTestResult", [&](Payload& p) { p.Signed("result", result); });
    OM_LOGI("onEchoTestResult: result %d, -callback", static_cast<int>(result));
  });
  LOG_EXIT();
}

void TavroRTCVideo::onVideoDeviceStateChanged(const char* device_id,
                                              tavrortc::RTCVideoDeviceType device_type,
                                              tavrortc::MediaDeviceState device_state,
                                              tavrortc::MediaDeviceError device_error) {
  WARN_IF_DESTROYING();
  DeviceStateCopy copy{ownText(device_id), device_type, static_cast<uint32_t>(device_state),
                       static_cast<uint32_t>(device_error)};
  m_tsfn.PostFn([copy = std::move(copy)](Napi::Env env, Napi::Function callback) {
    deliverDebug(env, callback, "onVideoDeviceStateChanged", [&](Payload& p) { copy.set(p); });
  });
}

void TavroRTCVideo::onAudioDeviceStateChanged(const char* device_id,
                                              tavrortc::RTCAudioDeviceType device_type,
                                              tavrortc::MediaDeviceState device_state,
                                              tavrortc::MediaDeviceError device_error) {
  WARN_IF_DESTROYING();
  DeviceStateCopy copy{ownText(device_id), device_type, static_cast<uint32_t>(device_state),
                       static_cast<uint32_t>(device_error)};
  m_tsfn.PostFn([copy = std::move(copy)](Napi::Env env, Napi::Function callback) {
    deliverDebug(env, callback, "onAudioDeviceStateChanged", [&](Payload& p) { copy.set(p); });
  });
}

void TavroRTCVideo::onAudioPlaybackDeviceTestVolume(int volume) {
  WARN_IF_DESTROYING();
  m_tsfn.PostFn([volume](Napi::Env env, Napi::Function callback) {
    OM_LOGI("onAudioPlaybackDeviceTestVolume, +callback");
    emit(env, callback, "onAudioPlaybackDeviceTestVolume",
         [&](Payload& p) { p.Signed("volume", volume); });
    OM_LOGI("onAudioPlaybackDeviceTestVolume: volume %d, -callback", volume);
  });
  LOG_EXIT();
}

// Audio properties reports.
void TavroRTCVideo::onRemoteAudioPropertiesReport(const tavrortc::RemoteAudioPropertiesInfo* infos,
                                                  int count, int total_remote_volume) {
  WARN_IF_DESTROYING();
  auto records = copyRecords(infos, count, [](const tavrortc::RemoteAudioPropertiesInfo& r) {
    return RemoteAudioCopy{StreamKeyCopy::From(r.stream_key), r.audio_properties_info};
  });
  m_tsfn.PostFn([records = std::move(records), count, total_remote_volume](
                    Napi::Env env, Napi::Function callback) {
    deliver(env, callback, "onRemoteAudioPropertiesReport", [&](Payload& p) {
      setAudioPropertiesInfos(p, records, count, [](Payload& element, const RemoteAudioCopy& r) {
        setStreamKey(element, KeyLayout::StreamKeyRoomUserIndex, r.key, false);
      });
      p.Signed("total_remote_volume", total_remote_volume);
    });
  });
}

void TavroRTCVideo::onLocalAudioPropertiesReport(const tavrortc::LocalAudioPropertiesInfo* infos,
                                                 int count) {
  auto records =
      copyRecords(infos, count, [](const tavrortc::LocalAudioPropertiesInfo& r) { return r; });
  WARN_IF_DESTROYING();
  m_tsfn.PostFn([records = std::move(records), count](Napi::Env env, Napi::Function callback) {
    deliver(env, callback, "onLocalAudioPropertiesReport", [&](Payload& p) {
      setAudioPropertiesInfos(p, records, count,
                              [](Payload& element, const tavrortc::LocalAudioPropertiesInfo& r) {
                                element.Signed("stream_index", r.stream_index);
                              });
    });
  });
}

// Active speaker, mixing progress, public streams, stream push.
void TavroRTCVideo::onActiveSpeaker(const char* room_id, const char* uid) {
  WARN_IF_DESTROYING();
  m_tsfn.PostFn(
      [room = ownText(room_id), user = ownText(uid)](Napi::Env env, Napi::Function callback) {
        deliver(env, callback, "onActiveSpeaker",
                [&](Payload& p) { p.Str("uid", user).Str("room_id", room); });
      });
  LOG_EXIT();
}

void TavroRTCVideo::onAudioMixingPlayingProgress(int mix_id, int64_t progress) {
  WARN_IF_DESTROYING();
  m_tsfn.PostFn([mix_id, progress](Napi::Env env, Napi::Function callback) {
    deliver(env, callback, "onAudioMixingPlayingProgress",
            [&](Payload& p) { p.Int64("progress", progress).Signed("mix_id", mix_id); });
  });
  LOG_EXIT();
}

void TavroRTCVideo::onPlayPublicStreamResult(const char* public_stream_id, int error_code) {
  LOG_ENTRY();
  WARN_IF_DESTROYING();
  m_tsfn.PostFn(
      [id = ownText(public_stream_id), error_code](Napi::Env env, Napi::Function callback) {
        OM_LOGI("onPlayPublicStreamResult, +callback, public_stream_id: %s, errorCode: %d",
                id.c_str(), error_code);
        emit(env, callback, "onPlayPublicStreamResult",
             [&](Payload& p) { p.Str("public_stream_id", id).Signed("error_code", error_code); });
        OM_LOGI("onPlayPublicStreamResult, -callback");
      });
  LOG_EXIT();
}

void TavroRTCVideo::onPublicStreamSEIMessageReceived(const char* public_stream_id,
                                                     const uint8_t* message, int message_length) {
  LOG_ENTRY();
  WARN_IF_DESTROYING();
  m_tsfn.PostFn([id = ownText(public_stream_id), bytes = ownBytes(message, message_length)](
                    Napi::Env env, Napi::Function callback) {
    deliver(env, callback, "onPublicStreamSEIMessageReceived",
            [&](Payload& p) { p.Str("public_stream_id", id).Bytes("message", bytes); });
  });
  LOG_EXIT();
}

void TavroRTCVideo::onFirstPublicStreamVideoFrameDecoded(const char* public_stream_id,
                                                         const tavrortc::VideoFrameInfo& info) {
  LOG_ENTRY();
  WARN_IF_DESTROYING();
  m_tsfn.PostFn([id = ownText(public_stream_id), info](Napi::Env env, Napi::Function callback) {
    deliver(env, callback, "onFirstPublicStreamVideoFrameDecoded", [&](Payload& p) {
      p.Str("public_stream_id", id);
      setFrameInfo(p, "video_frame_info", info, false, false);
    });
  });
  LOG_EXIT();
}

void TavroRTCVideo::onPushPublicStreamResult(const char* room_id, const char* public_stream_id,
                                             int error_code) {
  LOG_ENTRY();
  WARN_IF_DESTROYING();
  m_tsfn.PostFn([room = ownText(room_id), id = ownText(public_stream_id), error_code](
                    Napi::Env env, Napi::Function callback) {
    OM_LOGI("onPushPublicStreamResult, +callback,publicStreamId: %s, error_code: %d", id.c_str(),
            error_code);
    emit(env, callback, "onPushPublicStreamResult", [&](Payload& p) {
      p.Str("room_id", room).Str("public_stream_id", id).Signed("error_code", error_code);
    });
    OM_LOGI("onPushPublicStreamResult, -callback");
  });
  LOG_EXIT();
}

void TavroRTCVideo::onFirstPublicStreamAudioFrame(const char* public_stream_id) {
  LOG_ENTRY();
  WARN_IF_DESTROYING();
  m_tsfn.PostFn([id = ownText(public_stream_id)](Napi::Env env, Napi::Function callback) {
    deliver(env, callback, "onFirstPublicStreamAudioFrame",
            [&](Payload& p) { p.Str("public_stream_id", id); });
  });
  LOG_EXIT();
}

void TavroRTCVideo::onStreamPushEvent(tavrortc::SingleStreamPushEvent event, const char* task_id,
                                      int error) {
  WARN_IF_DESTROYING();
  m_tsfn.PostFn([event, task = ownText(task_id), error](Napi::Env env, Napi::Function callback) {
    deliverDebug(env, callback, "onStreamPushEvent", [&](Payload& p) {
      p.Unsigned("event", static_cast<uint32_t>(event)).Str("task_id", task).Signed("error", error);
    });
  });
}

// Recording.
void TavroRTCVideo::onRecordingStateUpdate(tavrortc::StreamIndex type,
                                           tavrortc::RecordingState state,
                                           tavrortc::RecordingErrorCode error_code,
                                           tavrortc::RecordingInfo info) {
  RecordingInfoCopy file = RecordingInfoCopy::From(info);
  WARN_IF_DESTROYING();
  m_tsfn.PostFn(
      [type, state, error_code, file = std::move(file)](Napi::Env env, Napi::Function callback) {
        deliverDebug(env, callback, "onRecordingStateUpdate", [&](Payload& p) {
          p.Signed("type", type).Signed("state", state).Signed("error_code", error_code);
          file.set(p);
        });
      });
}

void TavroRTCVideo::onRecordingProgressUpdate(tavrortc::StreamIndex type,
                                              tavrortc::RecordingProgress process,
                                              tavrortc::RecordingInfo info) {
  RecordingInfoCopy file = RecordingInfoCopy::From(info);
  WARN_IF_DESTROYING();
  m_tsfn.PostFn([type, process, file = std::move(file)](Napi::Env env, Napi::Function callback) {
    deliverDebug(env, callback, "onRecordingProgressUpdate", [&](Payload& p) {
      p.Unsigned("type", static_cast<uint32_t>(type));
      p.Object("process")
          .Uint64("duration", process.duration)
          .Uint64("file_size", process.file_size);
      OM_LOGD("onRecordingProgressUpdate, +callback %s", file.file_path.c_str());
      file.set(p);
    });
  });
}
