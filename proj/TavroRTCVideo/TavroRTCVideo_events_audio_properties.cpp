// Engine events: local and remote audio properties reports.
#include <vector>

#include "OMLog.h"
#include "TavroRTCVideo.h"
#include "event_delivery.h"
#include "payload.h"

namespace {

// One remote audio properties record, its key texts owned.
struct RemoteAudioCopy {
  // Built with StreamKeyCopy::From while the report is being handled, so the record does not lean
  // on the engine's key after the callback returns.
  StreamKeyCopy key;
  // Copied by value; the spectrum is an array inside the struct, so its samples are copied along
  // with the volumes.
  tavrortc::AudioPropertiesInfo audio_properties_info;
};

// sizeof takes the whole member array without needing an object, so the count follows the declared
// length: 8 floats of 4 bytes would give 32 / 4 = 8. This holds while spectrum is an array of
// float; a pointer would yield the pointer's size instead.
constexpr int kSpectrumSize = sizeof(tavrortc::AudioPropertiesInfo::spectrum) / sizeof(float);

// Adds one nested object to the element and fills it in place: three signed numbers, then the
// spectrum as an array.
void setAudioPropertiesInfo(Payload& element, const tavrortc::AudioPropertiesInfo& info) {
  Payload o = element.Object("audio_properties_info");
  o.Signed("linear_volume", info.linear_volume)
      .Signed("nonlinear_volume", info.nonlinear_volume)
      .Signed("vad", info.vad);
  Napi::Env env = o.Env();
  // The array is created at its final length and the loop sets each index from 0 to kSpectrumSize
  // - 1, so no holes remain.
  Napi::Array spectrum = Napi::Array::New(env, kSpectrumSize);
  for (int j = 0; j < kSpectrumSize; ++j) {
    // Widening float to double is exact but shows the float's rounding: 0.1f becomes about
    // 0.10000000149.
    spectrum.Set(static_cast<uint32_t>(j),
                 Napi::Number::New(env, static_cast<double>(info.spectrum[j])));
  }
  o.Value("spectrum", spectrum);
}

// audio_properties_infos: one element per record, head(element, record) first,
// then its audio_properties_info; then the count unchanged.
template <class R, class Head>
void setAudioPropertiesInfos(Payload& p, const std::vector<R>& records, int count, Head head) {
  // head is captured by reference and lives only for this call, so setArray must run the builder
  // before it returns.
  setArray(p, "audio_properties_infos", records, [&head](Payload& element, const R& record) {
    head(element, record);
    setAudioPropertiesInfo(element, record.audio_properties_info);
  });
  // This is the number the engine reported, not records.size(), so the two are independent values
  // in the payload.
  p.Signed("audio_properties_info_number", count);
}

}  // namespace

void TavroRTCVideo::onRemoteAudioPropertiesReport(const tavrortc::RemoteAudioPropertiesInfo* infos,
                                                  int count, int total_remote_volume) {
  // The conversion runs here, inside the engine callback, while infos can still be read. The
  // closure then owns the resulting vector.
  auto records = ownRecords(infos, count, [](const tavrortc::RemoteAudioPropertiesInfo& r) {
    return RemoteAudioCopy{StreamKeyCopy::From(r.stream_key), r.audio_properties_info};
  });
  postEvent(__func__,
            eventClosure(__func__, kCallbackLines,
                         [records = std::move(records), count, total_remote_volume](Payload& p) {
                           setAudioPropertiesInfos(
                               p, records, count, [](Payload& element, const RemoteAudioCopy& r) {
                                 // The key goes in ahead of the audio properties, because
                                 // setAudioPropertiesInfos calls this head first.
                                 setStreamKey(element, KeyLayout::StreamKeyRoomUserIndex, r.key,
                                              false);
                               });
                           p.Signed("total_remote_volume", total_remote_volume);
                         }));
}

void TavroRTCVideo::onLocalAudioPropertiesReport(const tavrortc::LocalAudioPropertiesInfo* infos,
                                                 int count) {
  // A local record is copied as it is, with no separate struct: what the payload uses from it is
  // an index and the audio properties, not key texts.
  auto records =
      ownRecords(infos, count, [](const tavrortc::LocalAudioPropertiesInfo& r) { return r; });
  postEvent(
      __func__,
      eventClosure(__func__, kCallbackLines, [records = std::move(records), count](Payload& p) {
        setAudioPropertiesInfos(p, records, count,
                                [](Payload& element, const tavrortc::LocalAudioPropertiesInfo& r) {
                                  // The stream index is what identifies a local record; there is
                                  // no room or user in this element.
                                  element.Signed("stream_index", r.stream_index);
                                });
      }));
}
