// Engine events: recording state and progress.
#include <string>

#include "OMLog.h"
#include "TavroRTCVideo.h"
#include "event_delivery.h"
#include "payload.h"

namespace {

// The recording's file information, its path owned.
struct RecordingInfoCopy {
  // Owned because the closure reads the path after the handler may have returned; the other fields
  // are plain numbers.
  std::string file_path;
  uint32_t video_codec_type;
  int32_t width;
  int32_t height;
  static RecordingInfoCopy From(const tavrortc::RecordingInfo& info) {
    // The braces fill the fields in declaration order. width and height have the same type, so
    // reordering the fields without this list would swap them unnoticed.
    return {ownText(info.file_path), static_cast<uint32_t>(info.video_codec_type), info.width,
            info.height};
  }
  // Must stay const: the closures are not mutable, so the copy they hold is const when set is
  // called.
  void set(Payload& p) const {
    p.Object("info")
        .Str("file_path", file_path)
        .Unsigned("video_codec_type", video_codec_type)
        .Signed("width", width)
        .Signed("height", height);
  }
};

}  // namespace

void TavroRTCVideo::onRecordingStateUpdate(tavrortc::StreamIndex type,
                                           tavrortc::RecordingState state,
                                           tavrortc::RecordingErrorCode error_code,
                                           tavrortc::RecordingInfo info) {
  RecordingInfoCopy file = RecordingInfoCopy::From(info);
  postEvent(
      __func__,
      eventClosure(__func__, kDebugLines,
                   [type, state, error_code, file = std::move(file)](Payload& p) {
                     // type goes out signed here but unsigned in onRecordingProgressUpdate; the
                     // two agree for values of 0 and up.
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
      eventClosure(__func__, kDebugLines, [type, process, file = std::move(file)](Payload& p) {
        p.Unsigned("type", static_cast<uint32_t>(type));
        // Object returns the nested object, so duration and file_size land inside process, while
        // the later file.set(p) adds info beside it.
        p.Object("process")
            .Uint64("duration", process.duration)
            .Uint64("file_size", process.file_size);
        OM_LOGD("onRecordingProgressUpdate, +callback %s", file.file_path.c_str());
        file.set(p);
      }));
}
