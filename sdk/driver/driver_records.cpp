// Records built from JavaScript objects with the SDK's field names.
#include "driver_args.h"

namespace driver {

using namespace tavrortc;

// The bytes are copied into b, so the pointer from get() stays valid after the JavaScript value is
// gone. Other kinds of value leave b unset and get() answers null.
Arg<const uint8_t*>::Arg(const Napi::Value& js) {
  if (js.IsTypedArray()) {
    Napi::TypedArray t = js.As<Napi::TypedArray>();
    // A typed array may view only part of its buffer, hence the offset. The length is in bytes,
    // not elements: a Uint16Array of 3 gives 6 bytes.
    const uint8_t* p = static_cast<const uint8_t*>(t.ArrayBuffer().Data()) + t.ByteOffset();
    b.emplace(p, p + t.ByteLength());
  } else if (js.IsArray()) {
    Napi::Array a = js.As<Napi::Array>();
    b.emplace();
    // Values wrap to a byte: 256 becomes 0 and -1 becomes 255.
    for (uint32_t i = 0; i < a.Length(); ++i) b->push_back(toNumber<uint8_t>(a.Get(i)));
  } else if (js.IsString()) {
    std::string s = js.As<Napi::String>().Utf8Value();
    b.emplace(s.begin(), s.end());
  }
}

// The text pointers lead into strings held by this Arg's texts, so a copy of the record is valid
// only while the Arg lives.
Arg<RemoteStreamKey>::Arg(const Napi::Value& js) {
  v.room_id = text(js, "room_id");
  v.user_id = text(js, "user_id");
  v.stream_index = num<StreamIndex>(js, "stream_index");
}

Arg<VideoFrameInfo>::Arg(const Napi::Value& js) {
  v.width = num<int>(js, "width");
  v.height = num<int>(js, "height");
  v.rotation = num<VideoRotation>(js, "rotation");
}

Arg<RtcUser>::Arg(const Napi::Value& js) {
  v.user_id = text(js, "user_id");
  v.meta_data = text(js, "meta_data");
}

Arg<SysStats>::Arg(const Napi::Value& js) {
  v.cpu_cores = num<unsigned int>(js, "cpu_cores");
  v.cpu_app_usage = num<double>(js, "cpu_app_usage");
  v.cpu_total_usage = num<double>(js, "cpu_total_usage");
  v.memory_usage = num<double>(js, "memory_usage");
  // A JavaScript number is exact only up to 2^53; a BigInt carries larger sizes unchanged.
  v.full_memory = num<unsigned long long>(js, "full_memory");
  v.total_memory_usage = num<unsigned long long>(js, "total_memory_usage");
  v.free_memory = num<unsigned long long>(js, "free_memory");
  v.memory_ratio = num<double>(js, "memory_ratio");
  v.total_memory_ratio = num<double>(js, "total_memory_ratio");
}

Arg<RemoteStreamSwitch>::Arg(const Napi::Value& js) {
  v.uid = text(js, "uid");
  v.is_screen = flag(js, "is_screen");
  v.before_video_index = num<int>(js, "before_video_index");
  v.after_video_index = num<int>(js, "after_video_index");
  v.before_enable = flag(js, "before_enable");
  v.after_enable = flag(js, "after_enable");
  v.reason = num<int>(js, "reason");
}

Arg<SourceWantedData>::Arg(const Napi::Value& js) {
  v.width = num<int>(js, "width");
  v.height = num<int>(js, "height");
  v.frame_rate = num<int>(js, "frame_rate");
}

Arg<ServerACKMsg>::Arg(const Napi::Value& js) {
  // Taken as given, not measured from ACKMsg.
  v.length = num<int>(js, "length");
  v.ACKMsg = text(js, "ACKMsg");
}

Arg<RecordingInfo>::Arg(const Napi::Value& js) {
  v.file_path = text(js, "file_path");
  v.video_codec_type = num<VideoCodecType>(js, "video_codec_type");
  v.width = num<int>(js, "width");
  v.height = num<int>(js, "height");
}

Arg<RecordingProgress>::Arg(const Napi::Value& js) {
  v.duration = num<unsigned long long>(js, "duration");
  v.file_size = num<unsigned long long>(js, "file_size");
}

Arg<AudioPropertiesInfo>::Arg(const Napi::Value& js) {
  v.linear_volume = num<int>(js, "linear_volume");
  v.nonlinear_volume = num<int>(js, "nonlinear_volume");
  Napi::Value spectrum = field(js, "spectrum");
  if (spectrum.IsArray()) {
    Napi::Array a = spectrum.As<Napi::Array>();
    // Entries past index 256 are ignored; after a shorter array the remaining ones keep what v{}
    // gave them.
    for (uint32_t i = 0; i < a.Length() && i < 257; ++i) v.spectrum[i] = toNumber<float>(a.Get(i));
  }
  v.vad = num<int>(js, "vad");
}

Arg<LocalAudioPropertiesInfo>::Arg(const Napi::Value& js) {
  v.stream_index = num<StreamIndex>(js, "stream_index");
  // The nested Arg dies at the end of this statement. Copying its record out is enough because
  // that Arg fills in numbers only, no text pointers.
  v.audio_properties_info = Arg<AudioPropertiesInfo>(field(js, "audio_properties_info")).get();
}

Arg<RemoteAudioPropertiesInfo>::Arg(const Napi::Value& js) {
  // The key's texts are read through this Arg rather than a temporary Arg<RemoteStreamKey>, whose
  // strings would die with it and leave the copied pointers dangling. Without a stream_key both
  // ids are null and the index is 0.
  Napi::Value key = field(js, "stream_key");
  v.stream_key.room_id = text(key, "room_id");
  v.stream_key.user_id = text(key, "user_id");
  v.stream_key.stream_index = num<StreamIndex>(key, "stream_index");
  v.audio_properties_info = Arg<AudioPropertiesInfo>(field(js, "audio_properties_info")).get();
}

}  // namespace driver
