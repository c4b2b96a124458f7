// Video and audio frames the driver pushes to the frame observers, the
// transcoder observer and the public-stream sinks, and the frame counts.
//
// A video frame is described by {width, height, strides: [y, u, v] (default
// packed), rotation, timestamp, format, planes: [bytes | null | undefined]
// (null: no plane, undefined: filled), fill (a byte; default the pattern),
// seed, nullReference (copyReference answers null), shared (one set of pixels
// for every call of this push)}.
// An audio frame by {sample_rate, channels, frame_type, render_time_ms, mute,
// samples (bytes, null for a null pointer; default a 10 ms tone), size
// (default the byte count)}; its samples are overwritten after the call.
#include "driver_args.h"
#include "frames.h"

namespace driver {
namespace {

using standin::Listeners;
using tavrortc::IVideoFrame;

std::shared_ptr<standin::VideoPixels> pixelsFrom(const Napi::Value& js) {
  standin::VideoFrameSpec spec;
  spec.width = toNumber<int>(field(js, "width"));
  spec.height = toNumber<int>(field(js, "height"));
  spec.rotation = toNumber<int>(field(js, "rotation"));
  spec.timestamp = toNumber<int64_t>(field(js, "timestamp"));
  Napi::Value format = field(js, "format");
  if (!format.IsUndefined()) spec.format = toNumber<int>(format);
  Napi::Value fill = field(js, "fill");
  if (fill.IsNumber()) spec.fill = toNumber<uint8_t>(fill);
  spec.seed = toNumber<int>(field(js, "seed"));
  Napi::Value strides = field(js, "strides");
  Napi::Value planes = field(js, "planes");
  for (uint32_t p = 0; p < 3; ++p) {
    if (strides.IsArray() && !strides.As<Napi::Array>().Get(p).IsUndefined()) {
      spec.strideGiven[p] = true;
      spec.stride[p] = toNumber<int>(strides.As<Napi::Array>().Get(p));
    }
    Napi::Value plane = planes.IsArray() ? planes.As<Napi::Array>().Get(p) : js.Env().Undefined();
    if (plane.IsNull()) {
      spec.present[p] = false;
    } else if (!plane.IsUndefined()) {
      Arg<const uint8_t*> bytes(plane);
      spec.bytesGiven[p] = true;
      if (bytes.b) spec.bytes[p] = *bytes.b;
    }
  }
  return standin::makePixels(spec);
}

using Texts = std::vector<Arg<const char*>>;

// Makes a frame on each call, with pixels of its own or shared by every call
// of this push, hands it to push with the texts before the frame description, then gives
// the maker's reference back.
template <class Push>
Binder videoPush(size_t specAt, Push push) {
  return [specAt, push](const Napi::Value& args) -> standin::Task {
    Napi::Array a = args.IsArray() ? args.As<Napi::Array>() : Napi::Array::New(args.Env());
    Napi::Value spec = a.Get(static_cast<uint32_t>(specAt));
    bool nullCopies = field(spec, "nullReference").ToBoolean();
    bool shared = field(spec, "shared").ToBoolean();
    std::shared_ptr<standin::VideoPixels> pixels = pixelsFrom(spec);
    auto texts = std::make_shared<Texts>();
    for (size_t i = 0; i < specAt; ++i) texts->emplace_back(a.Get(static_cast<uint32_t>(i)));
    return [pixels, shared, nullCopies, texts, push](const Listeners& l) {
      auto px = shared ? pixels : std::make_shared<standin::VideoPixels>(*pixels);
      IVideoFrame* frame = standin::newVideoFrame(px, nullCopies);
      push(l, *texts, frame);
      frame->release();
    };
  };
}

const char* t(const Texts& texts, size_t i) { return texts[i].get(); }

// Public-stream frames go through the sink the engine holds for the id.
Binder publicStreamPush() {
  return [](const Napi::Value& args) -> standin::Task {
    standin::StandInVideo* engine = standin::currentEngine();
    return videoPush(1, [engine](const Listeners&, const Texts& texts, IVideoFrame* frame) {
      if (engine) engine->callPublicStreamSink(t(texts, 0) ? t(texts, 0) : "", frame);
    })(args);
  };
}

using Keys = std::vector<std::unique_ptr<Arg<tavrortc::RemoteStreamKey>>>;

// Makes an audio frame on each call, with the stream keys before the frame description.
template <class Push>
Binder audioPush(size_t specAt, Push push) {
  return [specAt, push](const Napi::Value& args) -> standin::Task {
    Napi::Array a = args.IsArray() ? args.As<Napi::Array>() : Napi::Array::New(args.Env());
    Napi::Value js = a.Get(static_cast<uint32_t>(specAt));
    standin::StandInAudioFrame proto;
    Napi::Value rate = field(js, "sample_rate");
    Napi::Value channels = field(js, "channels");
    if (!rate.IsUndefined()) proto.m_sampleRate = toNumber<int>(rate);
    if (!channels.IsUndefined()) proto.m_channels = toNumber<int>(channels);
    proto.m_frameType = toNumber<tavrortc::AudioFrameType>(field(js, "frame_type"));
    proto.m_renderTimeMs = toNumber<int64_t>(field(js, "render_time_ms"));
    proto.m_mute = field(js, "mute").ToBoolean();
    Napi::Value samples = field(js, "samples");
    if (samples.IsUndefined()) {
      double phase = 0;
      standin::fillTone(proto, 10, 440, &phase);
    } else {
      Arg<const uint8_t*> bytes(samples);
      proto.m_nullBuffer = !bytes.b;
      if (bytes.b) proto.m_samples = *bytes.b;
      proto.m_size = static_cast<int>(proto.m_samples.size());
    }
    Napi::Value size = field(js, "size");
    if (!size.IsUndefined()) proto.m_size = toNumber<int>(size);
    // A size beyond the given bytes reads zeros, never past the samples.
    if (!proto.m_nullBuffer && proto.m_size > static_cast<int>(proto.m_samples.size())) {
      proto.m_samples.resize(proto.m_size);
    }
    auto held = std::make_shared<Keys>();
    for (size_t i = 0; i < specAt; ++i) {
      held->push_back(
          std::make_unique<Arg<tavrortc::RemoteStreamKey>>(a.Get(static_cast<uint32_t>(i))));
    }
    return [proto, held, push](const Listeners& l) {
      standin::StandInAudioFrame frame = proto;
      push(l, *held, frame);
      frame.scribble();
    };
  };
}

using standin::StandInAudioFrame;
using tavrortc::IAudioFrameObserver;
using tavrortc::ITranscoderObserver;
using tavrortc::IVideoFrameObserver;

// Rows pushing to a frame observer operation.
Binder toVideoObserver(bool (IVideoFrameObserver::*op)(IVideoFrame*)) {
  return videoPush(0, [op](const Listeners& l, const Texts&, IVideoFrame* f) {
    if (auto* o = resolve<IVideoFrameObserver>(l)) (o->*op)(f);
  });
}

Binder toVideoObserver(bool (IVideoFrameObserver::*op)(const char*, const char*, IVideoFrame*)) {
  return videoPush(2, [op](const Listeners& l, const Texts& s, IVideoFrame* f) {
    if (auto* o = resolve<IVideoFrameObserver>(l)) (o->*op)(t(s, 0), t(s, 1), f);
  });
}

Binder toAudioObserver(void (IAudioFrameObserver::*op)(const tavrortc::IAudioFrame&)) {
  return audioPush(0, [op](const Listeners& l, const Keys&, StandInAudioFrame& f) {
    if (auto* o = resolve<IAudioFrameObserver>(l)) (o->*op)(f);
  });
}

OpRows frameOps{
    {"onLocalScreenFrame", toVideoObserver(&IVideoFrameObserver::onLocalScreenFrame)},
    {"onLocalVideoFrame", toVideoObserver(&IVideoFrameObserver::onLocalVideoFrame)},
    {"onRemoteScreenFrame", toVideoObserver(&IVideoFrameObserver::onRemoteScreenFrame)},
    {"onRemoteVideoFrame", toVideoObserver(&IVideoFrameObserver::onRemoteVideoFrame)},
    {"onMergeFrame", toVideoObserver(&IVideoFrameObserver::onMergeFrame)},
    {"onStreamMixingVideoFrame", videoPush(1,
                                           [](const Listeners& l, const Texts& s, IVideoFrame* f) {
                                             if (auto* o = resolve<ITranscoderObserver>(l))
                                               o->onStreamMixingVideoFrame(t(s, 0), f);
                                           })},
    {"publicStreamFrame", publicStreamPush()},
    {"onRecordAudioFrame", toAudioObserver(&IAudioFrameObserver::onRecordAudioFrame)},
    {"onPlaybackAudioFrame", toAudioObserver(&IAudioFrameObserver::onPlaybackAudioFrame)},
    {"onMixedAudioFrame", toAudioObserver(&IAudioFrameObserver::onMixedAudioFrame)},
    {"onRecordScreenAudioFrame", toAudioObserver(&IAudioFrameObserver::onRecordScreenAudioFrame)},
    {"onRemoteUserAudioFrame",
     audioPush(1,
               [](const Listeners& l, const Keys& k, StandInAudioFrame& f) {
                 if (auto* o = resolve<IAudioFrameObserver>(l))
                   o->onRemoteUserAudioFrame(k[0]->get(), f);
               })},
    {"onStreamMixingAudioFrame",
     audioPush(0,
               [](const Listeners& l, const Keys&, StandInAudioFrame& f) {
                 if (auto* o = resolve<ITranscoderObserver>(l)) o->onStreamMixingAudioFrame("", &f);
               })},
};

Napi::Value FrameCounts(const Napi::CallbackInfo& info) {
  standin::FrameCounts c = standin::frameCounts();
  Napi::Object out = Napi::Object::New(info.Env());
  out.Set("frames", static_cast<double>(c.frames));
  out.Set("copies", static_cast<double>(c.copies));
  out.Set("released", static_cast<double>(c.released));
  out.Set("outstanding", static_cast<double>(c.copies - c.released));
  out.Set("overReleased", static_cast<double>(c.overReleased));
  return out;
}

Napi::Value ResetFrameCounts(const Napi::CallbackInfo& info) {
  standin::resetFrameCounts();
  return info.Env().Undefined();
}

}  // namespace

static void InitFrames(Napi::Env env, Napi::Object exports) {
  exports.Set("frameCounts", Napi::Function::New(env, FrameCounts));
  exports.Set("resetFrameCounts", Napi::Function::New(env, ResetFrameCounts));
}

static AddExports framesExports(&InitFrames);

}  // namespace driver
