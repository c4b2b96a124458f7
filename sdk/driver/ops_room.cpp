// Room handler and range audio observer operations, fired at one room.
#include "driver_args.h"

namespace driver {

using namespace tavrortc;

// Each of these ten lines has to declare an Arg specialization with a record v and a constructor
// from a JavaScript value, because the constructors below are defined without template<>. A new
// record type needs both a line here and a constructor below; with the line alone, a row of
// roomOps() that uses the type would not link.
DRIVER_RECORD(UserInfo);
DRIVER_RECORD(MediaStreamInfo);
DRIVER_RECORD(SubscribeConfig);
DRIVER_RECORD(RtcRoomStats);
DRIVER_RECORD(LocalStreamStats);
DRIVER_RECORD(RemoteStreamStats);
DRIVER_RECORD(NetworkQualityStats);
DRIVER_RECORD(ForwardStreamStateInfo);
DRIVER_RECORD(ForwardStreamEventInfo);
DRIVER_RECORD(RangeAudioInfo);

// Arrays the SDK passes without const: the same as const ones.
template <class R>
struct Arg<R*, std::enable_if_t<std::is_class_v<R> && !std::is_const_v<R>>> : Arg<const R*> {
  using Arg<const R*>::Arg;
  // Hides the base's get() and only drops const, so the handler receives the very pointer the base
  // hands out. onForwardStreamStateChanged and onForwardStreamEvent take their infos this way. The
  // condition on R keeps out const types, for which the struct would inherit from itself, and
  // non-class types such as char.
  R* get() const { return const_cast<R*>(Arg<const R*>::get()); }
};

// Property names equal the field names, here and in the record constructors below. The constructor
// checks nothing itself; what an absent property turns into is decided by text, flag and num.
Arg<UserInfo>::Arg(const Napi::Value& js) {
  v.uid = text(js, "uid");
  v.extra_info = text(js, "extra_info");
}

// Serves onStreamAdd and onStreamRemove. The reason of a removal is a separate argument of the
// handler and is not read from this object.
Arg<MediaStreamInfo>::Arg(const Napi::Value& js) {
  v.user_id = text(js, "user_id");
  v.room_id = text(js, "room_id");
  v.is_screen = flag(js, "is_screen");
  v.has_video = flag(js, "has_video");
  v.has_audio = flag(js, "has_audio");
}

Arg<SubscribeConfig>::Arg(const Napi::Value& js) {
  v.is_screen = flag(js, "is_screen");
  v.sub_video = flag(js, "sub_video");
  v.sub_audio = flag(js, "sub_audio");
  v.video_index = num<int32_t>(js, "video_index");
  v.priority = num<int32_t>(js, "priority");
  v.svc_layer = num<int32_t>(js, "svc_layer");
  v.framerate = num<int32_t>(js, "framerate");
  v.sub_width = num<int32_t>(js, "sub_width");
  v.sub_height = num<int32_t>(js, "sub_height");
  v.sub_video_index = num<int32_t>(js, "sub_video_index");
}

// Serves onLeaveRoom and onRoomStats. The type given to num bounds what a script can pass:
// kbitrates are uint16_t and end at 65535, byte counters are uint32_t and end at 4294967295. So
// 70000 fits in tx_bytes but not in tx_kbitrate.
Arg<RtcRoomStats>::Arg(const Napi::Value& js) {
  // The two loss rates are spelt in camel case, unlike the keys after them, and JavaScript
  // property names are case-sensitive.
  v.txLostrate = num<float>(js, "txLostrate");
  v.rxLostrate = num<float>(js, "rxLostrate");
  v.rtt = num<int32_t>(js, "rtt");
  v.duration = num<uint32_t>(js, "duration");
  v.tx_bytes = num<uint32_t>(js, "tx_bytes");
  v.rx_bytes = num<uint32_t>(js, "rx_bytes");
  v.tx_kbitrate = num<uint16_t>(js, "tx_kbitrate");
  v.rx_kbitrate = num<uint16_t>(js, "rx_kbitrate");
  v.rx_audio_kbitrate = num<uint16_t>(js, "rx_audio_kbitrate");
  v.tx_audio_kbitrate = num<uint16_t>(js, "tx_audio_kbitrate");
  v.rx_video_kbitrate = num<uint16_t>(js, "rx_video_kbitrate");
  v.tx_video_kbitrate = num<uint16_t>(js, "tx_video_kbitrate");
  v.rx_screen_kbitrate = num<uint16_t>(js, "rx_screen_kbitrate");
  v.tx_screen_kbitrate = num<uint16_t>(js, "tx_screen_kbitrate");
  v.user_count = num<uint32_t>(js, "user_count");
  v.cpu_app_usage = num<double>(js, "cpu_app_usage");
  v.cpu_total_usage = num<double>(js, "cpu_total_usage");
  v.tx_jitter = num<int32_t>(js, "tx_jitter");
  v.rx_jitter = num<int32_t>(js, "rx_jitter");
  v.tx_cellular_kbitrate = num<uint16_t>(js, "tx_cellular_kbitrate");
  v.rx_cellular_kbitrate = num<uint16_t>(js, "rx_cellular_kbitrate");
}

// The record is nested: audio and video values come from the sub-objects audio_stats and
// video_stats, the rest from js itself. Keys such as rtt, jitter and stats_interval occur in both
// sub-objects, so reading from a where w is meant would compile and quietly mix them up.
Arg<LocalStreamStats>::Arg(const Napi::Value& js) {
  Napi::Value a = field(js, "audio_stats");
  // Has to be a reference: the assignments below must land in v, and a copy would be dropped at
  // the end of the constructor.
  LocalAudioStats& au = v.audio_stats;
  au.audio_loss_rate = num<float>(a, "audio_loss_rate");
  au.send_kbitrate = num<int32_t>(a, "send_kbitrate");
  au.record_sample_rate = num<int32_t>(a, "record_sample_rate");
  au.stats_interval = num<int32_t>(a, "stats_interval");
  au.rtt = num<int32_t>(a, "rtt");
  au.num_channels = num<int32_t>(a, "num_channels");
  au.sent_sample_rate = num<int32_t>(a, "sent_sample_rate");
  au.jitter = num<int32_t>(a, "jitter");
  Napi::Value w = field(js, "video_stats");
  LocalVideoStats& vi = v.video_stats;
  vi.sent_kbitrate = num<int32_t>(w, "sent_kbitrate");
  vi.input_frame_rate = num<int32_t>(w, "input_frame_rate");
  vi.sent_frame_rate = num<int32_t>(w, "sent_frame_rate");
  vi.encoder_output_frame_rate = num<int32_t>(w, "encoder_output_frame_rate");
  vi.renderer_output_frame_rate = num<int32_t>(w, "renderer_output_frame_rate");
  vi.stats_interval = num<int32_t>(w, "stats_interval");
  vi.video_loss_rate = num<float>(w, "video_loss_rate");
  vi.rtt = num<int32_t>(w, "rtt");
  vi.encoded_bitrate = num<int32_t>(w, "encoded_bitrate");
  vi.encoded_frame_width = num<int32_t>(w, "encoded_frame_width");
  vi.encoded_frame_height = num<int32_t>(w, "encoded_frame_height");
  vi.encoded_frame_count = num<int32_t>(w, "encoded_frame_count");
  // The enum is named as the type because C++ does not convert an integer to an enum implicitly.
  vi.codec_type = num<VideoCodecType>(w, "codec_type");
  vi.is_screen = flag(w, "is_screen");
  vi.jitter = num<int32_t>(w, "jitter");
  v.local_tx_quality = num<NetworkQuality>(js, "local_tx_quality");
  v.local_rx_quality = num<NetworkQuality>(js, "local_rx_quality");
  // Independent of the flag inside video_stats: {is_screen: true, video_stats: {is_screen: false}}
  // sets v.is_screen to true and vi.is_screen to false.
  v.is_screen = flag(js, "is_screen");
}

// Built like the local record, with a uid to tell whose stream it is. The field sets differ, so a
// key accepted there, such as sent_kbitrate, is not read here; the counterpart is
// received_kbitrate.
Arg<RemoteStreamStats>::Arg(const Napi::Value& js) {
  v.uid = text(js, "uid");
  Napi::Value a = field(js, "audio_stats");
  RemoteAudioStats& au = v.audio_stats;
  au.audio_loss_rate = num<float>(a, "audio_loss_rate");
  au.received_kbitrate = num<int32_t>(a, "received_kbitrate");
  au.stall_count = num<int32_t>(a, "stall_count");
  au.stall_duration = num<int32_t>(a, "stall_duration");
  // Delays are read as int64_t, unlike the int32_t values around them. A JavaScript number holds
  // integers exactly only up to 2^53, which limits what a script can express here.
  au.e2e_delay = num<int64_t>(a, "e2e_delay");
  au.playout_sample_rate = num<int32_t>(a, "playout_sample_rate");
  au.stats_interval = num<int32_t>(a, "stats_interval");
  au.rtt = num<int32_t>(a, "rtt");
  au.total_rtt = num<int32_t>(a, "total_rtt");
  au.quality = num<int32_t>(a, "quality");
  au.jitter_buffer_delay = num<int32_t>(a, "jitter_buffer_delay");
  au.num_channels = num<int32_t>(a, "num_channels");
  au.received_sample_rate = num<int32_t>(a, "received_sample_rate");
  au.frozen_rate = num<int32_t>(a, "frozen_rate");
  au.concealed_samples = num<int32_t>(a, "concealed_samples");
  au.concealment_event = num<int32_t>(a, "concealment_event");
  au.dec_sample_rate = num<int32_t>(a, "dec_sample_rate");
  au.dec_duration = num<int32_t>(a, "dec_duration");
  au.jitter = num<int32_t>(a, "jitter");
  Napi::Value w = field(js, "video_stats");
  RemoteVideoStats& vi = v.video_stats;
  vi.width = num<int32_t>(w, "width");
  vi.height = num<int32_t>(w, "height");
  vi.video_loss_rate = num<float>(w, "video_loss_rate");
  vi.received_kbitrate = num<int32_t>(w, "received_kbitrate");
  vi.decoder_output_frame_rate = num<int32_t>(w, "decoder_output_frame_rate");
  vi.renderer_output_frame_rate = num<int32_t>(w, "renderer_output_frame_rate");
  vi.stall_count = num<int32_t>(w, "stall_count");
  vi.stall_duration = num<int32_t>(w, "stall_duration");
  vi.e2e_delay = num<int64_t>(w, "e2e_delay");
  vi.is_screen = flag(w, "is_screen");
  vi.stats_interval = num<int32_t>(w, "stats_interval");
  vi.rtt = num<int32_t>(w, "rtt");
  vi.frozen_rate = num<int32_t>(w, "frozen_rate");
  // Read as a plain int32_t, while the local video record uses VideoCodecType.
  vi.codec_type = num<int32_t>(w, "codec_type");
  vi.video_index = num<int32_t>(w, "video_index");
  vi.jitter = num<int32_t>(w, "jitter");
  v.remote_tx_quality = num<NetworkQuality>(js, "remote_tx_quality");
  v.remote_rx_quality = num<NetworkQuality>(js, "remote_rx_quality");
  v.is_screen = flag(js, "is_screen");
}

// onNetworkQuality uses this record in two ways: one by reference for the local side and an array
// of them for the remote users. The qualities are plain integers here, not NetworkQuality as in
// the stream statistics.
Arg<NetworkQualityStats>::Arg(const Napi::Value& js) {
  v.uid = text(js, "uid");
  v.fraction_lost = num<double>(js, "fraction_lost");
  v.rtt = num<int32_t>(js, "rtt");
  v.total_bandwidth = num<int32_t>(js, "total_bandwidth");
  v.tx_quality = num<int32_t>(js, "tx_quality");
  v.rx_quality = num<int32_t>(js, "rx_quality");
}

// One array element for onForwardStreamStateChanged; room_id tells which target room the state and
// error belong to.
Arg<ForwardStreamStateInfo>::Arg(const Napi::Value& js) {
  v.room_id = text(js, "room_id");
  v.state = num<int>(js, "state");
  v.error = num<int>(js, "error");
}

Arg<ForwardStreamEventInfo>::Arg(const Napi::Value& js) {
  v.room_id = text(js, "room_id");
  v.event = num<ForwardStreamEvent>(js, "event");
}

// One array element for onRangeAudioInfo. factor is an int, so a fraction such as 0.5 cannot be
// kept.
Arg<RangeAudioInfo>::Arg(const Napi::Value& js) {
  v.user_id = text(js, "user_id");
  v.factor = num<int>(js, "factor");
}

namespace {

// Built once, on the first call, and returned by reference, so iterators from separate calls
// belong to the same map. FireRoom depends on this when it compares find() from one call with
// end() from another; returning a copy would break it. A method added to a handler interface can
// be fired only after it gets a row here.
const std::map<std::string, Binder>& roomOps() {
  static const std::map<std::string, Binder> table{
      OP(IRTCRoomEventHandler, onRoomStateChanged),
      OP(IRTCRoomEventHandler, onStreamStateChanged),
      OP(IRTCRoomEventHandler, onLeaveRoom),
      OP(IRTCRoomEventHandler, onRoomWarning),
      OP(IRTCRoomEventHandler, onRoomError),
      OP(IRTCRoomEventHandler, onTokenWillExpire),
      OP(IRTCRoomEventHandler, onRoomStats),
      OP(IRTCRoomEventHandler, onLocalStreamStats),
      OP(IRTCRoomEventHandler, onRemoteStreamStats),
      OP(IRTCRoomEventHandler, onUserJoined),
      OP(IRTCRoomEventHandler, onUserLeave),
      OP(IRTCRoomEventHandler, onMuteAllRemoteAudio),
      OP(IRTCRoomEventHandler, onMuteAllRemoteVideo),
      OP(IRTCRoomEventHandler, onStreamRemove),
      OP(IRTCRoomEventHandler, onStreamAdd),
      OP(IRTCRoomEventHandler, onUserPublishStream),
      OP(IRTCRoomEventHandler, onUserUnpublishStream),
      OP(IRTCRoomEventHandler, onUserPublishScreen),
      OP(IRTCRoomEventHandler, onUserUnpublishScreen),
      OP(IRTCRoomEventHandler, onStreamSubscribed),
      OP(IRTCRoomEventHandler, onStreamPublishSuccess),
      OP(IRTCRoomEventHandler, onRoomMessageReceived),
      OP(IRTCRoomEventHandler, onRoomBinaryMessageReceived),
      OP(IRTCRoomEventHandler, onUserMessageReceived),
      OP(IRTCRoomEventHandler, onUserBinaryMessageReceived),
      OP(IRTCRoomEventHandler, onUserMessageSendResult),
      OP(IRTCRoomEventHandler, onRoomMessageSendResult),
      OP(IRTCRoomEventHandler, onRoomModeChanged),
      OP(IRTCRoomEventHandler, onSubscribe),
      OP(IRTCRoomEventHandler, onUnSubscribe),
      OP(IRTCRoomEventHandler, onMaximumScreenShareFpsUpdated),
      OP(IRTCRoomEventHandler, onMaximumScreenSharePixelsUpdated),
      OP(IRTCRoomEventHandler, onNeedAvatar),
      OP(IRTCRoomEventHandler, onVideoStreamBanned),
      OP(IRTCRoomEventHandler, onAVSyncStateChange),
      OP(IRTCRoomEventHandler, onAudioStreamBanned),
      OP(IRTCRoomEventHandler, onForwardStreamStateChanged),
      OP(IRTCRoomEventHandler, onForwardStreamEvent),
      OP(IRTCRoomEventHandler, onNetworkQuality),
      OP(IRangeAudioObserver, onRangeAudioInfo),
  };
  return table;
}

// fireRoom(roomId, op, args, {threads, repeat}): runs op at every live room
// named roomId on stand-in threads; answers how many rooms it reached.
Napi::Value FireRoom(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  // A non-string op takes the end() branch, so the check below handles a wrong type and an unknown
  // name alike.
  auto it =
      info[1].IsString() ? roomOps().find(info[1].As<Napi::String>().Utf8Value()) : roomOps().end();
  // An argument that was not passed reads as undefined, so it fails the string test too.
  if (!info[0].IsString() || it == roomOps().end()) {
    // This only marks the exception as pending in JavaScript; C++ carries on, so the return below
    // is needed to keep it->second from being reached with an end iterator.
    Napi::Error::New(env, "fireRoom(roomId, op, args, options)").ThrowAsJavaScriptException();
    return env.Undefined();
  }
  // The binder gets the arguments here, on the JavaScript thread, because Napi values must not be
  // touched from other threads.
  standin::Task task = it->second(info[2]);
  auto option = [&](const char* key) {
    Napi::Value v = field(info[3], key);
    // Anything but a number, such as the string "3", gives 1. A fraction is cut, so 2.7 gives 2;
    // zero and negative numbers are passed on unchanged.
    return v.IsNumber() ? v.As<Napi::Number>().Int32Value() : 1;
  };
  int rooms = standin::roomFire(info[0].As<Napi::String>().Utf8Value(), task, option("threads"),
                                option("repeat"));
  return Napi::Number::New(env, rooms);
}

// remoteUser(roomId, action, argsJsonText): a remote user joins, publishes,
// unpublishes or leaves in every live room named roomId; answers how many
// rooms it reached (-1: unknown action).
Napi::Value RemoteUser(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  // The third argument is required for every action, so one without details still needs a JSON
  // text such as "{}".
  if (!info[0].IsString() || !info[1].IsString() || !info[2].IsString()) {
    Napi::Error::New(env, "remoteUser(roomId, action, argsJson)").ThrowAsJavaScriptException();
    return env.Undefined();
  }
  // With the last argument false, malformed text does not throw but gives a discarded value, which
  // is passed on like any other.
  standin::json args = standin::json::parse(info[2].As<Napi::String>().Utf8Value(), nullptr, false);
  return Napi::Number::New(env,
                           standin::roomRemoteUser(info[0].As<Napi::String>().Utf8Value(),
                                                   info[1].As<Napi::String>().Utf8Value(), args));
}

Napi::Value RoomOperations(const Napi::CallbackInfo& info) {
  Napi::Array names = Napi::Array::New(info.Env());
  uint32_t i = 0;
  // The map iterates in ascending key order, so the names come out sorted and not in the order of
  // the table. They are the strings FireRoom accepts as op.
  for (auto& row : roomOps()) names.Set(i++, row.first);
  return names;
}

}  // namespace

static void InitRoom(Napi::Env env, Napi::Object exports) {
  exports.Set("fireRoom", Napi::Function::New(env, FireRoom));
  exports.Set("roomOperations", Napi::Function::New(env, RoomOperations));
  exports.Set("remoteUser", Napi::Function::New(env, RemoteUser));
}

// Construction during static initialization hands InitRoom over; nothing else here refers to it.
static AddExports roomExports(&InitRoom);

}  // namespace driver
