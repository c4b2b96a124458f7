// Room messages, statistics, network quality, forwarding and range audio events.
#include <string>
#include <vector>

#include "TavroRTCRoomEventHandler.h"
#include "payload.h"

using namespace tavrortc;

namespace {

// onRoomStats and onLeaveRoom: the 21 keys directly in Object.
void setRoomStats(Payload& p, const RtcRoomStats& s) {
  // Both callers get the same keys in the same order from this one place, so a change here alters
  // both events. The setter follows the kind of number: a count of 3000000000 read as a signed
  // 32-bit value would come out as -1294967296, which is why the byte counts go through Unsigned.
  p.Float("txLostrate", s.txLostrate)
      .Float("rxLostrate", s.rxLostrate)
      .Signed("rtt", s.rtt)
      .Unsigned("duration", s.duration)
      .Unsigned("tx_bytes", s.tx_bytes)
      .Unsigned("rx_bytes", s.rx_bytes)
      .Unsigned("tx_kbitrate", s.tx_kbitrate)
      .Unsigned("rx_kbitrate", s.rx_kbitrate)
      .Unsigned("rx_audio_kbitrate", s.rx_audio_kbitrate)
      .Unsigned("tx_audio_kbitrate", s.tx_audio_kbitrate)
      .Unsigned("rx_video_kbitrate", s.rx_video_kbitrate)
      .Unsigned("tx_video_kbitrate", s.tx_video_kbitrate)
      .Unsigned("rx_screen_kbitrate", s.rx_screen_kbitrate)
      .Unsigned("tx_screen_kbitrate", s.tx_screen_kbitrate)
      .Unsigned("user_count", s.user_count)
      .Double("cpu_app_usage", s.cpu_app_usage)
      .Double("cpu_total_usage", s.cpu_total_usage)
      .Signed("tx_jitter", s.tx_jitter)
      .Signed("rx_jitter", s.rx_jitter)
      .Unsigned("tx_cellular_kbitrate", s.tx_cellular_kbitrate)
      .Unsigned("rx_cellular_kbitrate", s.rx_cellular_kbitrate);
}

// One network quality record: its own key order, not the record's.
void setQuality(Payload& p, const NetworkQualityStats& q, const std::string& uid) {
  // The uid comes in as a separate owned string; q.uid must not be read here, since the local
  // record's pointer has been set to null and a remote record's text is kept beside it.
  p.Str("uid", uid)
      .Double("fraction_lost", q.fraction_lost)
      .Signed("rtt", q.rtt)
      .Signed("rx_quality", q.rx_quality)
      .Signed("total_bandwidth", q.total_bandwidth)
      .Signed("tx_quality", q.tx_quality);
}

}  // namespace

void TavroRTCRoomEventHandler::onLeaveRoom(const RtcRoomStats& stats) {
  // stats is captured by value, because the SDK's reference need not outlive this callback while
  // the closure runs later.
  ROOM_EVENT([stats](Payload& p) { setRoomStats(p, stats); });
}

void TavroRTCRoomEventHandler::onRoomStats(const RtcRoomStats& stats) {
  // Written with ROOM_POST because the log lines say OnRtcStats, which kCallbackLines would not
  // produce. The event name is still onRoomStats.
  ROOM_POST(eventClosure(__func__, {OMLOG_INFO, "OnRtcStats, +callback", "OnRtcStats, -callback"},
                         [stats](Payload& p) { setRoomStats(p, stats); }));
}

void TavroRTCRoomEventHandler::onLocalStreamStats(const LocalStreamStats& stats) {
  ROOM_EVENT([stats](Payload& p) {
    // Refers into the closure's own copy of stats, so it is valid when the fill runs on the
    // JavaScript thread.
    const LocalAudioStats& a = stats.audio_stats;
    p.Object("audio_stats")
        .Float("audio_loss_rate", a.audio_loss_rate)
        .Signed("send_kbitrate", a.send_kbitrate)
        .Signed("record_sample_rate", a.record_sample_rate)
        .Signed("stats_interval", a.stats_interval)
        .Signed("rtt", a.rtt)
        .Signed("num_channels", a.num_channels)
        .Signed("sent_sample_rate", a.sent_sample_rate)
        .Signed("jitter", a.jitter);
    const LocalVideoStats& v = stats.video_stats;
    // Audio and video share key names such as rtt, jitter and stats_interval; the nested objects
    // keep them from overwriting one another.
    p.Object("video_stats")
        .Signed("sent_kbitrate", v.sent_kbitrate)
        .Signed("input_frame_rate", v.input_frame_rate)
        .Signed("sent_frame_rate", v.sent_frame_rate)
        .Signed("encoder_output_frame_rate", v.encoder_output_frame_rate)
        .Signed("renderer_output_frame_rate", v.renderer_output_frame_rate)
        .Signed("stats_interval", v.stats_interval)
        .Float("video_loss_rate", v.video_loss_rate)
        .Signed("rtt", v.rtt)
        .Signed("encoded_bitrate", v.encoded_bitrate)
        .Signed("encoded_frame_width", v.encoded_frame_width)
        .Signed("encoded_frame_height", v.encoded_frame_height)
        .Signed("encoded_frame_count", v.encoded_frame_count)
        .Signed("codec_type", v.codec_type)
        .Bool("is_screen", v.is_screen)
        .Signed("jitter", v.jitter);
    // Starts again from p, so these keys sit at the top level. is_screen appears twice in the
    // event: once inside video_stats and once here, each from its own field.
    p.Signed("local_tx_quality", stats.local_tx_quality)
        .Signed("local_rx_quality", stats.local_rx_quality)
        .Bool("is_screen", stats.is_screen);
  });
}

void TavroRTCRoomEventHandler::onRemoteStreamStats(const RemoteStreamStats& remote) {
  // The argument is const, so the pointer is cleared in a local copy, which the closure then
  // captures.
  RemoteStreamStats stats = remote;
  stats.uid = nullptr;  // uid comes from the owned copy
  // ownText must read remote.uid, as stats.uid is already null at this point. With the pointer
  // cleared, the closure carries no address into the SDK's memory.
  ROOM_EVENT([uid = ownText(remote.uid), stats](Payload& p) {
    p.Str("uid", uid);
    const RemoteAudioStats& a = stats.audio_stats;
    // e2e_delay goes through Int64, unlike its neighbours, both here and in video_stats; passing
    // it through Signed could cut off a large value.
    p.Object("audio_stats")
        .Float("audio_loss_rate", a.audio_loss_rate)
        .Signed("received_kbitrate", a.received_kbitrate)
        .Signed("stall_count", a.stall_count)
        .Signed("stall_duration", a.stall_duration)
        .Int64("e2e_delay", a.e2e_delay)
        .Signed("playout_sample_rate", a.playout_sample_rate)
        .Signed("stats_interval", a.stats_interval)
        .Signed("rtt", a.rtt)
        .Signed("total_rtt", a.total_rtt)
        .Signed("quality", a.quality)
        .Signed("jitter_buffer_delay", a.jitter_buffer_delay)
        .Signed("num_channels", a.num_channels)
        .Signed("received_sample_rate", a.received_sample_rate)
        .Signed("frozen_rate", a.frozen_rate)
        .Signed("concealed_samples", a.concealed_samples)
        .Signed("concealment_event", a.concealment_event)
        .Signed("dec_sample_rate", a.dec_sample_rate)
        .Signed("dec_duration", a.dec_duration)
        .Signed("jitter", a.jitter);
    // codec_type, between frozen_rate and video_index, is not delivered.
    const RemoteVideoStats& v = stats.video_stats;
    p.Object("video_stats")
        .Signed("width", v.width)
        .Signed("height", v.height)
        .Float("video_loss_rate", v.video_loss_rate)
        .Signed("received_kbitrate", v.received_kbitrate)
        .Signed("decoder_output_frame_rate", v.decoder_output_frame_rate)
        .Signed("renderer_output_frame_rate", v.renderer_output_frame_rate)
        .Signed("stall_count", v.stall_count)
        .Signed("stall_duration", v.stall_duration)
        .Int64("e2e_delay", v.e2e_delay)
        .Bool("is_screen", v.is_screen)
        .Signed("stats_interval", v.stats_interval)
        .Signed("rtt", v.rtt)
        .Signed("frozen_rate", v.frozen_rate)
        .Signed("video_index", v.video_index)
        .Signed("jitter", v.jitter);
    // Top-level again: the two qualities and is_screen describe the stream as a whole, beside the
    // nested audio and video records.
    p.Signed("remote_tx_quality", stats.remote_tx_quality)
        .Signed("remote_rx_quality", stats.remote_rx_quality)
        .Bool("is_screen", stats.is_screen);
  });
}

// Carries one record for the local user and an array for the remote ones. The post is written out
// here, with the entry line before it and the status line after it.
void TavroRTCRoomEventHandler::onNetworkQuality(const NetworkQualityStats& local_quality,
                                                const NetworkQualityStats* remote_qualities,
                                                int remote_quality_num) {
  LOG_ENTRY();
  // The copy loses its uid pointer for the same reason as in onRemoteStreamStats; the text travels
  // in localUid, taken from the untouched argument.
  NetworkQualityStats local = local_quality;
  local.uid = nullptr;
  // The status tells whether the closure was queued, not whether the JavaScript callback has run.
  // A channel without a function gives napi_invalid_arg and the event is dropped.
  const napi_status status = postEvent(
      m_tsfn, __func__,
      eventClosure(__func__, kCallbackLines,
                   [local, localUid = ownText(local_quality.uid),
                    remotes = ownRecords(remote_qualities, remote_quality_num,
                                         ownTextField(&NetworkQualityStats::uid))](Payload& p) {
                     // Named because setQuality takes a non-const reference, to which the
                     // temporary returned by Object could not bind.
                     Payload localObject = p.Object("localQuality");
                     setQuality(localObject, local, localUid);
                     // Each element pairs a copied record with its owned uid text, so q.text is
                     // passed and the pointer inside q.record is left alone. Two remote users give
                     // an array of two objects with the same keys as localQuality.
                     setArray(p, "remoteQualities", remotes,
                              [](Payload& e, const auto& q) { setQuality(e, q.record, q.text); });
                   }));
  // Logged on the calling thread, so this line may appear before or after the callback's own
  // lines.
  OM_LOGI("-%s(%d) status:%d", __func__, __LINE__, (int)status);
}

void TavroRTCRoomEventHandler::onRoomMessageReceived(const char* uid, const char* message) {
  // Here message is set before uid, while onUserMessageReceived sets uid first. JavaScript keeps
  // insertion order for such keys, so the order shows in Object.keys and JSON.stringify.
  ROOM_EVENT([uid = ownText(uid), message = ownText(message)](Payload& p) {
    p.Str("message", message).Str("uid", uid);
  });
}

void TavroRTCRoomEventHandler::onRoomBinaryMessageReceived(const char* uid, int size,
                                                           const uint8_t* message) {
  // The bytes are copied with the SDK's size, so a zero byte in the middle does not end the
  // message as it would in a text. No size key is set; the length has to come from the delivered
  // bytes.
  ROOM_EVENT([uid = ownText(uid), message = ownBytes(message, size)](Payload& p) {
    p.Bytes("message", message).Str("uid", uid);
  });
}

void TavroRTCRoomEventHandler::onUserMessageReceived(const char* uid, const char* message) {
  ROOM_EVENT([uid = ownText(uid), message = ownText(message)](Payload& p) {
    p.Str("uid", uid).Str("message", message);
  });
}

void TavroRTCRoomEventHandler::onUserBinaryMessageReceived(const char* uid, int size,
                                                           const uint8_t* message) {
  // Same keys and order as the room's binary message; the event name tells a listener which kind
  // arrived.
  ROOM_EVENT([uid = ownText(uid), message = ownBytes(message, size)](Payload& p) {
    p.Bytes("message", message).Str("uid", uid);
  });
}

void TavroRTCRoomEventHandler::onUserMessageSendResult(int64_t msgid, int error) {
  // Both values are plain numbers, so the captures need no owned copies. msgid is 64 bits wide and
  // goes through Int64; error is an int.
  ROOM_EVENT([msgid, error](Payload& p) { p.Int64("msgid", msgid).Signed("error", error); });
}

void TavroRTCRoomEventHandler::onRoomMessageSendResult(int64_t msgid, int error) {
  ROOM_EVENT([msgid, error](Payload& p) { p.Int64("msgid", msgid).Signed("error", error); });
}

void TavroRTCRoomEventHandler::onForwardStreamStateChanged(ForwardStreamStateInfo* infos,
                                                           int info_count) {
  // ownRecords copies the array and the room_id text of its records, since infos belongs to the
  // SDK. info_count is captured separately because the event also reports it as a key.
  ROOM_EVENT([infos = ownRecords(infos, info_count, ownTextField(&ForwardStreamStateInfo::room_id)),
              info_count](Payload& p) {
    // Written while the payload is filled, not when the SDK calls, and it counts the copied
    // records rather than info_count.
    OM_LOGI("onForwardStreamStateChanged: roomCount: %d", static_cast<int>(infos.size()));
    setArray(p, "infos", infos, [](Payload& e, const auto& info) {
      e.Signed("state", info.record.state)
          .Signed("error", info.record.error)
          .Str("room_id", info.text);
    });
    // This is the number the SDK passed in, not the array's length; a listener walking infos
    // should go by the array itself.
    p.Signed("info_count", info_count);
  });
}

void TavroRTCRoomEventHandler::onForwardStreamEvent(ForwardStreamEventInfo* infos, int info_count) {
  ROOM_EVENT([infos = ownRecords(infos, info_count, ownTextField(&ForwardStreamEventInfo::room_id)),
              info_count](Payload& p) {
    // room_id is taken from info.text, the owned copy, and not from the pointer in info.record.
    setArray(p, "infos", infos, [](Payload& e, const auto& info) {
      e.Str("room_id", info.text).Signed("event", info.record.event);
    });
    p.Signed("info_count", info_count);
  });
}

void TavroRTCRoomEventHandler::onRangeAudioInfo(const RangeAudioInfo* range_audio_info, int len) {
  // The owned text here is user_id, so the member pointer given to ownTextField differs from the
  // forwarding events. The factor travels in the copied record.
  ROOM_EVENT([infos = ownRecords(range_audio_info, len, ownTextField(&RangeAudioInfo::user_id)),
              len](Payload& p) {
    setArray(p, "range_audio_info", infos, [](Payload& e, const auto& info) {
      e.Signed("factor", info.record.factor).Str("user_id", info.text);
    });
    // As with info_count, len is the SDK's own argument passed on unchanged.
    p.Signed("len", len);
  });
}
