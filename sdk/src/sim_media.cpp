// Simulated media, when the parameter text asks for it:
//   "local_audio": {"sample_rate", "channels"} (or true: 48000 Hz stereo) —
//       the microphone on from the start (ctl_audio.cpp);
//   "public_stream_video": {"width", "height", "fps"} (or true: 640x360 at 15) —
//       frames to every public-stream sink that is set.
// The camera ("local_video") is the video world's (sim_video.cpp).
#include <algorithm>
#include <chrono>
#include <cstring>

#include "frames.h"
#include "video_world.h"

namespace standin {
namespace {

struct VideoConfig {
  int width = 640;
  int height = 360;
  int fps = 15;
};

bool wanted(const json& params, const char* key) {
  if (!params.contains(key)) return false;
  const json& v = params[key];
  return v.is_object() || (v.is_boolean() && v.get<bool>());
}

VideoConfig videoConfig(const json& v) {
  VideoConfig c;
  // Sides as a frame may have them, at most a frame a millisecond.
  c.width = std::min(positiveInt(v, "width", c.width), kMaxFrameSide);
  c.height = std::min(positiveInt(v, "height", c.height), kMaxFrameSide);
  c.fps = std::min(positiveInt(v, "fps", c.fps), 1000);
  return c;
}

// Calls tick every periodMs, on time, until the engine stops.
template <class Tick>
void everyMs(StandInVideo& engine, double periodMs, Tick tick) {
  using clock = std::chrono::steady_clock;
  auto next = clock::now();
  for (int n = 0;; ++n) {
    tick(n);
    next = nextDue(next, std::chrono::microseconds(static_cast<int64_t>(periodMs * 1000)),
                   clock::now());
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - clock::now());
    if (!engine.sleepFor(wait.count() > 0 ? static_cast<int>(wait.count()) : 0)) return;
  }
}

void start(StandInVideo& engine) {
  const json& params = engine.params();
  // Capturing from the start, as startAudioCapture does.
  if (wanted(params, "local_audio")) engine.startMicrophone();
  if (wanted(params, "public_stream_video")) {
    VideoConfig c = videoConfig(params["public_stream_video"]);
    engine.spawn([&engine, c] {
      everyMs(engine, 1000.0 / c.fps, [&](int n) {
        for (const std::string& id : engine.publicStreamSinkIds()) {
          tavrortc::IVideoFrame* frame = newVideoFrame(testPattern(c.width, c.height, n, nowMs()));
          engine.callPublicStreamSink(id, frame);
          frame->release();
        }
      });
    });
  }
}

SimRegistration registration("media", &start);

}  // namespace

// Diagonal stripes drifting with the frame number, chroma shifting slowly;
// U + V is twice the tint (mod 256) in every frame.
std::shared_ptr<VideoPixels> testPattern(int width, int height, int n, int64_t timestamp,
                                         int tint) {
  VideoFrameSpec spec;
  spec.width = width;
  spec.height = height;
  spec.timestamp = timestamp;
  spec.fill = 0;
  auto px = makePixels(spec);
  // Only n mod 256 shows: a long run does not overflow.
  const unsigned step = static_cast<unsigned>(n) & 0xff;
  for (int r = 0; r < height; ++r) {
    uint8_t* row = px->plane[0].data() + static_cast<size_t>(r) * px->stride[0];
    for (int x = 0; x < width; ++x) row[x] = static_cast<uint8_t>((x + r + step * 4) * 2);
  }
  std::memset(px->plane[1].data(), (64 + step + tint) & 0xff, px->plane[1].size());
  std::memset(px->plane[2].data(), (192 - step + tint) & 0xff, px->plane[2].size());
  return px;
}

int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace standin
