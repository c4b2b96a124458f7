// Raw video and audio frames: referenced or copied on the SDK thread, turned
// into Node buffers on the main thread.
#include <cstring>
#include <memory>

#include "OMLog.h"
#include "TavroRTCVideo.h"
#include "payload.h"

namespace {

// Gives a frame reference back exactly once: after delivery, or when the
// closure holding it is destroyed unrun (failed post, teardown).
struct ReleaseFrame {
  void operator()(tavrortc::IVideoFrame* frame) const { frame->release(); }
};
using FrameRef = std::unique_ptr<tavrortc::IVideoFrame, ReleaseFrame>;

// The frame as the main thread reads it: three I420 planes.
struct FrameLayout {
  int width = 0;
  int height = 0;
  int planes = 0;
  int rotation = 0;
  int64_t timestamp = 0;
  int stride[3] = {0, 0, 0};
  const uint8_t* data[3] = {nullptr, nullptr, nullptr};

  explicit FrameLayout(tavrortc::IVideoFrame* frame)
      : width(frame->width()),
        height(frame->height()),
        planes(frame->numberOfPlanes()),
        rotation(frame->rotation()),
        timestamp(frame->timestamp()) {
    for (int p = 0; p < 3; ++p) {
      stride[p] = frame->planeStride(p);
      data[p] = frame->planeData(p);
    }
  }

  int chromaRows() const { return (height + 1) / 2; }
  int rows(int plane) const { return plane == 0 ? height : chromaRows(); }

  // Every plane present, a positive size, and no row shorter than its plane.
  bool Readable() const {
    if (width <= 0 || height <= 0) return false;
    int chromaWidth = (width + 1) / 2;
    for (int p = 0; p < 3; ++p) {
      if (data[p] == nullptr || stride[p] < (p == 0 ? width : chromaWidth)) return false;
    }
    return true;
  }
};

// The planes as delivered: Node buffers owning their bytes, with row sizes.
struct Planes {
  Napi::Buffer<uint8_t> buffer[3];
  int rowSize[3] = {0, 0, 0};
  int width = 0;

  bool Allocate(Napi::Env env, int plane, int rowSize, int rows) {
    this->rowSize[plane] = rowSize;
    buffer[plane] = Napi::Buffer<uint8_t>::New(env, static_cast<size_t>(rowSize) * rows);
    return !buffer[plane].IsEmpty();
  }
  size_t Bytes(int plane) const { return buffer[plane].IsEmpty() ? 0 : buffer[plane].Length(); }
};

// Width a multiple of 8: the SDK's rows with their padding.
bool packStrides(Napi::Env env, const FrameLayout& f, Planes* out) {
  out->width = f.width;
  for (int p = 0; p < 3; ++p) {
    if (out->Allocate(env, p, f.stride[p], f.rows(p)) && out->Bytes(p) > 0) {
      std::memcpy(out->buffer[p].Data(), f.data[p], out->Bytes(p));
    }
  }
  return true;
}

// The first `bytes` bytes of `rows` rows, `stride` apart, packed into dst.
void copyRows(uint8_t* dst, const uint8_t* src, int stride, int bytes, int rows) {
  for (int r = 0; r < rows; ++r, dst += bytes, src += stride) std::memcpy(dst, src, bytes);
}

// Otherwise: the left width-rounded-down-to-8 columns, packed straight into
// the Node buffers (the packing of an I420 copy at width w8). False when a
// buffer could not be made.
bool packCropped(Napi::Env env, const FrameLayout& f, Planes* out) {
  int w8 = f.width / 8 * 8;
  int cw = w8 / 2;
  out->width = w8;
  bool allocated = out->Allocate(env, 0, w8, f.height);
  allocated = out->Allocate(env, 1, cw, f.chromaRows()) && allocated;
  allocated = out->Allocate(env, 2, cw, f.chromaRows()) && allocated;
  if (w8 == 0) return true;  // narrower than 8 pixels: nothing to copy
  if (!allocated) return false;
  for (int p = 0; p < 3; ++p) {
    copyRows(out->buffer[p].Data(), f.data[p], f.stride[p], out->rowSize[p], f.rows(p));
  }
  return true;
}

// Builds and delivers one video frame event; a frame that cannot be read whole
// is not delivered.
void deliverVideoFrame(Napi::Env env, Napi::Function callback, tavrortc::IVideoFrame* frame,
                       const std::string& type, const std::string& channelId,
                       const std::string& userId, const std::string& streamId) {
  FrameLayout f(frame);
  if (!f.Readable()) {
    OM_LOGW(
        "%s(%d), %s not delivered, width: %d, height: %d, planes: [%p, %p, %p], "
        "strides: [%d, %d, %d]",
        __func__, __LINE__, type.c_str(), f.width, f.height, (const void*)f.data[0],
        (const void*)f.data[1], (const void*)f.data[2], f.stride[0], f.stride[1], f.stride[2]);
    return;
  }
  Planes planes;
  bool packed = f.width % 8 == 0 ? packStrides(env, f, &planes) : packCropped(env, f, &planes);
  if (!packed) {
    OM_LOGW("%s(%d), %s not delivered, the cropped copy failed", __func__, __LINE__, type.c_str());
    return;
  }
  if (type == "onLocalScreenFrame") {
    OM_LOGD(
        "onLocalScreenFrame, width: %d, height: %d,                     numberOfPlanes: %d, "
        "format: %d, rotation: %d,                     yuv: [%d, %d, %d], line size: [%d, %d, "
        "%d], %lld",
        planes.width, f.height, f.planes, 1, f.rotation, (int)planes.Bytes(0), (int)planes.Bytes(1),
        (int)planes.Bytes(2), planes.rowSize[0], planes.rowSize[1], planes.rowSize[2],
        (long long)f.timestamp);
  }
  EventObject event(env, type);
  event.payload()
      .Str("channel_id", channelId)
      .Str("user_id", userId)
      .Str("public_stream_id", streamId)
      .Value("plane_y", planes.buffer[0])
      .Value("plane_u", planes.buffer[1])
      .Value("plane_v", planes.buffer[2])
      .Signed("width", planes.width)
      .Signed("height", f.height)
      .Signed("plane_size_y", planes.rowSize[0])
      .Signed("plane_size_u", planes.rowSize[1])
      .Signed("plane_size_v", planes.rowSize[2])
      .Signed("format", 1)
      .Signed("rotation", f.rotation);
  event.Call(callback);
}

// What an audio frame event carries, copied on the SDK thread.
struct AudioFrameCopy {
  int64_t renderTimeMs;
  int sampleRate;
  int channels;
  uint32_t frameType;
  std::string samples;
  bool mute;
};

}  // namespace

// Raw video frames.
bool TavroRTCVideo::onLocalScreenFrame(tavrortc::IVideoFrame* video_frame) {
  processVideoFrame(video_frame, __func__, nullptr, nullptr);
  return false;
}

bool TavroRTCVideo::onLocalVideoFrame(tavrortc::IVideoFrame* video_frame) {
  processVideoFrame(video_frame, __func__, nullptr, nullptr);
  return false;
}

bool TavroRTCVideo::onRemoteScreenFrame(const char* roomid, const char* uid,
                                        tavrortc::IVideoFrame* video_frame) {
  processVideoFrame(video_frame, __func__, roomid, uid);
  return false;
}

bool TavroRTCVideo::onRemoteVideoFrame(const char* roomid, const char* uid,
                                       tavrortc::IVideoFrame* video_frame) {
  processVideoFrame(video_frame, __func__, roomid, uid);
  return false;
}

void TavroRTCVideo::onStreamMixingVideoFrame(const char*, tavrortc::IVideoFrame* video_frame) {
  processVideoFrame(video_frame, __func__, nullptr, nullptr);
}

// Mixed audio and data frames are not delivered.
void TavroRTCVideo::onStreamMixingAudioFrame(const char*, tavrortc::IAudioFrame*) {}
void TavroRTCVideo::onStreamMixingDataFrame(const char*, tavrortc::IDataFrame*) {}

bool TavroRTCVideo::onPublicStreamVideoFrame(const char* public_stream_id,
                                             tavrortc::IVideoFrame* video_frame) {
  processVideoFrame(video_frame, __func__, public_stream_id, public_stream_id);
  return false;
}

void TavroRTCVideo::processVideoFrame(tavrortc::IVideoFrame* video_frame, const char* type,
                                      const char* first, const char* second) {
  WARN_IF_DESTROYING(m_bDestroying);
  if (video_frame == nullptr) return;
  (void)video_frame->frameType();
  FrameRef ref(video_frame->copyReference());
  if (!ref) return;
  std::string typeText = ownText(type);
  std::string channelId = ownText(first);
  std::string userId = ownText(second);
  std::string streamId = typeText == "onPublicStreamVideoFrame" ? channelId : std::string();
  // A failed post destroys the closure, and with it the reference.
  m_tsfn.PostFn([ref = std::move(ref), typeText, channelId, userId, streamId](
                    Napi::Env env, Napi::Function callback) mutable {
    OM_LOGD("[Node], %s, +callback", typeText.c_str());
    deliverVideoFrame(env, callback, ref.get(), typeText, channelId, userId, streamId);
    OM_LOGI("%s(%d) before release", __func__, __LINE__);
    ref.reset();
    OM_LOGI("%s(%d) after release", __func__, __LINE__);
    OM_LOGD("[Node], %s, -callback", typeText.c_str());
  });
}

// Raw audio frames.
void TavroRTCVideo::onRecordAudioFrame(const tavrortc::IAudioFrame& audio_frame) {
  processAudioFrame(audio_frame, "OnRecordAudioFrame");
}

void TavroRTCVideo::onPlaybackAudioFrame(const tavrortc::IAudioFrame& audio_frame) {
  processAudioFrame(audio_frame, "OnPlaybackAudioFrame");
}

void TavroRTCVideo::onRemoteUserAudioFrame(const tavrortc::RemoteStreamKey&,
                                           const tavrortc::IAudioFrame& audio_frame) {
  processAudioFrame(audio_frame, "onRemoteUserAudioFrame");
}

void TavroRTCVideo::onMixedAudioFrame(const tavrortc::IAudioFrame& audio_frame) {
  processAudioFrame(audio_frame, "OnMixedAudioFrame");
}

void TavroRTCVideo::onRecordScreenAudioFrame(const tavrortc::IAudioFrame& audio_frame) {
  processAudioFrame(audio_frame, "onRecordScreenAudioFrame");
}

void TavroRTCVideo::processAudioFrame(const tavrortc::IAudioFrame& audio_frame, const char* type) {
  WARN_IF_DESTROYING(m_bDestroying);
  AudioFrameCopy copy{audio_frame.renderTimeMs(),
                      audio_frame.sampleRate(),
                      audio_frame.channels(),
                      static_cast<uint32_t>(audio_frame.frameType()),
                      ownBytes(audio_frame.buffer(), audio_frame.bufferSize()),
                      audio_frame.mute()};
  m_tsfn.PostFn([typeText = ownText(type), copy = std::move(copy)](Napi::Env env,
                                                                   Napi::Function callback) {
    Napi::Object frame = Napi::Object::New(env);
    Payload(env, frame)
        .Int64("render_time_ms", copy.renderTimeMs)
        .Signed("sample_rate", copy.sampleRate)
        .Signed("channels", copy.channels)
        .Unsigned("frame_type", copy.frameType)
        .Value("buffer",
               Napi::Buffer<uint8_t>::Copy(
                   env, reinterpret_cast<const uint8_t*>(copy.samples.data()), copy.samples.size()))
        .Bool("mute", copy.mute);
    OM_LOGD("[%s], +callback", typeText.c_str());
    EventObject event(env, typeText);
    event.payload().Value("audio_frame", frame);
    event.Call(callback);
    OM_LOGD("[%s], -callback", typeText.c_str());
  });
}
