// Stand-in frames and the engine's public-stream sinks.
#include "frames.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graveyard.h"

namespace standin {
namespace {

// Each counter is atomic by itself. frameCounts reads them one after another, so numbers taken
// while frames are in use may not match each other exactly.
std::atomic<int64_t> g_frames{0};
std::atomic<int64_t> g_copies{0};
std::atomic<int64_t> g_released{0};
std::atomic<int64_t> g_overReleased{0};

// One object per reference, all sharing the pixels through a shared_ptr. The pixels go when the
// last reference is released, while the released object itself moves to the graveyard and still
// answers calls.
class StandInVideoFrame final : public tavrortc::IVideoFrame {
 public:
  StandInVideoFrame(std::shared_ptr<VideoPixels> pixels, bool isCopy, bool nullCopies)
      : m_pixels(std::move(pixels)), m_isCopy(isCopy), m_nullCopies(nullCopies) {}
  ~StandInVideoFrame() override = default;

  tavrortc::VideoFrameType frameType() const override { return tavrortc::kVideoFrameTypeRawMemory; }
  tavrortc::VideoPixelFormat pixelFormat() const override { return px().format; }
  int64_t timestamp() const override { return px().timestamp; }
  int width() const override { return px().width; }
  int height() const override { return px().height; }
  int rotation() const override { return px().rotation; }
  int numberOfPlanes() const override { return 3; }
  // Null for a plane number outside 0 to 2, a released reference or a plane marked absent. The
  // memory is shared, so a write through it shows in the other references.
  uint8_t* planeData(int plane) override {
    if (plane < 0 || plane > 2 || !m_pixels || !m_pixels->present[plane]) return nullptr;
    return m_pixels->plane[plane].data();
  }
  int planeStride(int plane) override { return plane < 0 || plane > 2 ? 0 : px().stride[plane]; }

  // The caller owns the new reference and has to release it separately. A reference that was
  // already released gives null.
  tavrortc::IVideoFrame* copyReference() override {
    if (m_nullCopies || !m_pixels) return nullptr;
    g_copies++;
    return new StandInVideoFrame(m_pixels, true, false);
  }

  void release() override {
    // The exchange lets exactly one caller do the release, even when two threads race. Later calls
    // are only counted; the graveyard keeps the last 16384 objects so that this flag can still be
    // read.
    if (m_released.exchange(true)) {
      g_overReleased++;
      return;
    }
    // Only copies are counted, so copies minus released is the number of copies still held. First
    // references do not enter into it.
    if (m_isCopy) g_released++;
    m_pixels.reset();
    Graveyard<StandInVideoFrame, 1 << 14>::instance().bury(this);
  }

 private:
  // A released reference reads as an empty frame.
  const VideoPixels& px() const {
    // Allocated once and never freed, so a late read during process exit still finds it.
    static const VideoPixels* empty = new VideoPixels;
    return m_pixels ? *m_pixels : *empty;
  }

  std::shared_ptr<VideoPixels> m_pixels;
  bool m_isCopy;
  bool m_nullCopies;
  std::atomic<bool> m_released{false};
};

}  // namespace

std::shared_ptr<VideoPixels> makePixels(const VideoFrameSpec& spec) {
  auto px = std::make_shared<VideoPixels>();
  px->width = spec.width;
  px->height = spec.height;
  px->rotation = spec.rotation;
  px->timestamp = spec.timestamp;
  px->format = static_cast<tavrortc::VideoPixelFormat>(spec.format);
  // Halves rounded up, in 64 bits: sides up to the largest int.
  auto half = [](int side) { return static_cast<int>((int64_t{side} + 1) / 2); };
  // A width of 5 gives chroma rows of 3 bytes. A width of zero or less gives 0, which leaves the
  // packed chroma planes without rows to fill.
  int chromaWidth = spec.width > 0 ? half(spec.width) : 0;
  for (int p = 0; p < 3; ++p) {
    px->stride[p] = spec.strideGiven[p] ? spec.stride[p] : (p == 0 ? spec.width : chromaWidth);
    px->present[p] = spec.present[p];
    std::vector<uint8_t>& bytes = px->plane[p];
    // Given bytes keep their own length; they are not fitted to rows × stride.
    if (spec.bytesGiven[p]) {
      bytes = spec.bytes[p];
    } else {
      int rows = p == 0 ? spec.height : half(spec.height);
      int stride = px->stride[p];
      // A negative count would become a huge size in the conversion to size_t, so such planes are
      // not filled.
      if (rows > 0 && stride > 0) {
        // Widened before multiplying: 50000 rows of 50000 bytes make 2500000000, more than an int
        // holds.
        bytes.resize(static_cast<size_t>(rows) * stride);
        // memset uses the low byte only, so a fill of 300 writes 44.
        if (spec.fill >= 0) {
          std::memset(bytes.data(), spec.fill, bytes.size());
        } else {
          for (int r = 0; r < rows; ++r) {
            uint8_t* row = bytes.data() + static_cast<size_t>(r) * stride;
            // Plane 1, row 2, column 3 with seed 0 gives 97 + 26 + 21 = 144. Sums above 255 wrap.
            for (int c = 0; c < stride; ++c) row[c] = patternByte(p, r, c, spec.seed);
          }
        }
      }
    }
    if (bytes.empty()) bytes.resize(1);  // a present plane is never a null address
  }
  return px;
}

tavrortc::IVideoFrame* newVideoFrame(std::shared_ptr<VideoPixels> pixels, bool nullCopies) {
  g_frames++;
  return new StandInVideoFrame(std::move(pixels), false, nullCopies);
}

FrameCounts frameCounts() {
  FrameCounts c;
  c.frames = g_frames.load();
  c.copies = g_copies.load();
  c.released = g_released.load();
  c.overReleased = g_overReleased.load();
  return c;
}

void resetFrameCounts() {
  g_frames = 0;
  g_copies = 0;
  g_released = 0;
  g_overReleased = 0;
}

uint8_t* StandInAudioFrame::buffer() const {
  return m_nullBuffer ? nullptr : const_cast<uint8_t*>(m_samples.data());
}

void StandInAudioFrame::scribble() {
  if (!m_samples.empty()) std::memset(m_samples.data(), 0xEE, m_samples.size());
}

int clampSampleRate(int rate) { return std::clamp(rate, 1, 384000); }
int clampChannels(int channels) { return std::clamp(channels, 1, 32); }

// Sets the frame's size and samples from its rate and channels: 48000 Hz, 2 channels and 10 ms
// make 480 samples per channel and 1920 bytes. *phase carries the wave on into the next frame
// without a click, and is wrapped to one turn at the end so that it keeps its precision.
void fillTone(StandInAudioFrame& frame, int ms, double hz, double* phase) {
  constexpr double kTwoPi = 6.283185307179586;
  // Written back to the frame, so the rate and channels it reports match the samples made here.
  frame.m_sampleRate = clampSampleRate(frame.m_sampleRate);
  frame.m_channels = clampChannels(frame.m_channels);
  // In 64 bits, since 384000 × ms passes the largest int from 5593 ms on. A fraction of a sample
  // is cut off.
  int samples = static_cast<int>(static_cast<int64_t>(frame.m_sampleRate) * ms / 1000);
  int channels = frame.m_channels;
  frame.m_size = samples * channels * 2;
  frame.m_samples.resize(frame.m_size);
  double step = kTwoPi * hz / frame.m_sampleRate;
  for (int i = 0; i < samples; ++i) {
    // A peak of 8000 leaves room for a gain of 4 in scaleSamples before samples are cut.
    auto v = static_cast<int16_t>(std::sin(*phase) * 8000);
    *phase += step;
    for (int ch = 0; ch < channels; ++ch) {
      std::memcpy(&frame.m_samples[(static_cast<size_t>(i) * channels + ch) * 2], &v, 2);
    }
  }
  *phase = std::fmod(*phase, kTwoPi);
}

// The RMS is taken after cutting: samples all at 8000 with gain 2 become 16000 and answer about
// 0.488. m_samples must hold at least m_size bytes. An empty frame answers 0 instead of dividing
// by zero.
double scaleSamples(StandInAudioFrame& frame, double gain) {
  double sum = 0;
  auto* samples = reinterpret_cast<int16_t*>(frame.m_samples.data());
  size_t count = static_cast<size_t>(frame.m_size) / 2;
  for (size_t i = 0; i < count; ++i) {
    // Cut before the cast, because converting a double outside the int16_t range is undefined.
    double v = std::clamp(samples[i] * gain, -32768.0, 32767.0);
    samples[i] = static_cast<int16_t>(v);
    sum += (v / 32768) * (v / 32768);
  }
  return count ? std::sqrt(sum / static_cast<double>(count)) : 0;
}

// Public-stream sinks: a sink is busy while one of its calls runs, and taking
// it away waits for those calls.
int StandInVideo::setPublicStreamVideoSink(const char* stream_id, tavrortc::IVideoSink* sink,
                                           tavrortc::VideoPixelFormat format) {
  journalRecord("setPublicStreamVideoSink", {{"stream_id", text(stream_id)},
                                             {"sink", sink != nullptr},
                                             {"format", static_cast<int>(format)}});
  std::string id = stream_id ? stream_id : "";
  std::unique_lock<std::mutex> lock(m_sinkMutex);
  auto it = m_sinks.find(id);
  // Remembered before the map changes, as the new sink takes its place there.
  tavrortc::IVideoSink* old = it != m_sinks.end() ? it->second : nullptr;
  if (sink) {
    m_sinks[id] = sink;
  } else if (it != m_sinks.end()) {
    m_sinks.erase(it);
  }
  if (old && old != sink) {
    // The map has already changed, so new calls for this id no longer find the old sink. The wait
    // gives up m_sinkMutex, which running calls need to count themselves off. A sink must not
    // replace itself from inside its own onFrame: the wait would be for that very call.
    m_sinkIdle.wait(lock, [&] { return m_sinkCalls[old] == 0; });
    m_sinkCalls.erase(old);
  }
  return scriptInt("setPublicStreamVideoSink", 0);
}

bool StandInVideo::callPublicStreamSink(const std::string& stream_id,
                                        tavrortc::IVideoFrame* frame) {
  tavrortc::IVideoSink* sink;
  {
    std::lock_guard<std::mutex> lock(m_sinkMutex);
    auto it = m_sinks.find(stream_id);
    if (it == m_sinks.end()) return false;
    sink = it->second;
    // Counted under the same lock as the lookup, so a removal either comes first and the sink is
    // not found, or sees the count and waits. onFrame then runs unlocked.
    m_sinkCalls[sink]++;
  }
  sink->onFrame(frame);
  std::lock_guard<std::mutex> lock(m_sinkMutex);
  // Several removals may be waiting, each for a different sink, so all are woken to check their
  // own count.
  if (--m_sinkCalls[sink] == 0) m_sinkIdle.notify_all();
  return true;
}

std::vector<std::string> StandInVideo::publicStreamSinkIds() {
  std::lock_guard<std::mutex> lock(m_sinkMutex);
  std::vector<std::string> ids;
  for (auto& entry : m_sinks) ids.push_back(entry.first);
  return ids;
}

}  // namespace standin
