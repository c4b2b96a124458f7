// Stand-in media frames: reference-counted video frames over shared pixels, and
// audio frames the engine reuses once the observer call has returned.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "standin.h"

namespace standin {

// The pixels of one frame, shared by all of its references.
struct VideoPixels {
  int width = 0;
  int height = 0;
  int rotation = 0;
  int64_t timestamp = 0;
  tavrortc::VideoPixelFormat format = tavrortc::kVideoPixelFormatI420;
  int stride[3] = {0, 0, 0};
  bool present[3] = {true, true, true};  // false: planeData answers null
  std::vector<uint8_t> plane[3];
};

// How to build a frame. Planes hold `rows × stride` bytes (Y: height rows,
// U and V: (height + 1) / 2 rows), filled with patternByte, a constant, or
// given bytes.
struct VideoFrameSpec {
  int width = 0;
  int height = 0;
  int rotation = 0;
  int64_t timestamp = 0;
  int format = tavrortc::kVideoPixelFormatI420;
  int stride[3] = {0, 0, 0};
  bool strideGiven[3] = {false, false, false};  // else packed: width, (width + 1) / 2
  bool present[3] = {true, true, true};
  bool bytesGiven[3] = {false, false, false};
  std::vector<uint8_t> bytes[3];
  int fill = -1;  // -1: patternByte, else this byte everywhere
  int seed = 0;
};

// The fill pattern: every byte of every plane, padding included, tells where it is.
inline uint8_t patternByte(int plane, int row, int col, int seed) {
  return static_cast<uint8_t>(plane * 97 + row * 13 + col * 7 + seed);
}

PELMORA_RTC_API std::shared_ptr<VideoPixels> makePixels(const VideoFrameSpec& spec);
// A new frame (its first reference) over pixels; its copyReference answers
// null when nullCopies is set.
PELMORA_RTC_API tavrortc::IVideoFrame* newVideoFrame(std::shared_ptr<VideoPixels> pixels,
                                                     bool nullCopies = false);

// The camera's test pattern: diagonal stripes drifting with the frame number n,
// the chroma planes summing to twice the tint (mod 256).
PELMORA_RTC_API std::shared_ptr<VideoPixels> testPattern(int width, int height, int n,
                                                         int64_t timestamp, int tint = 0);
// Wall-clock time in ms, the frames' timestamps.
PELMORA_RTC_API int64_t nowMs();

// References handed out by copyReference and given back, over the process.
struct FrameCounts {
  int64_t frames = 0;        // frames made (first references)
  int64_t copies = 0;        // references copyReference handed out
  int64_t released = 0;      // of those, released
  int64_t overReleased = 0;  // release() on a reference already released
};
PELMORA_RTC_API FrameCounts frameCounts();
PELMORA_RTC_API void resetFrameCounts();

// An audio frame valid during one observer call; scribble() overwrites its
// samples afterwards, as an engine reusing its memory would.
class PELMORA_RTC_API StandInAudioFrame final : public tavrortc::IAudioFrame {
 public:
  int64_t renderTimeMs() const override { return m_renderTimeMs; }
  int sampleRate() const override { return m_sampleRate; }
  int channels() const override { return m_channels; }
  tavrortc::AudioFrameType frameType() const override { return m_frameType; }
  int bufferSize() const override { return m_size; }
  uint8_t* buffer() const override;
  bool mute() const override { return m_mute; }
  void release() override {}
  void scribble();

  int64_t m_renderTimeMs = 0;
  int m_sampleRate = 48000;
  int m_channels = 2;
  tavrortc::AudioFrameType m_frameType = tavrortc::kFrameTypePCM16;
  int m_size = 0;
  bool m_mute = false;
  bool m_nullBuffer = false;
  std::vector<uint8_t> m_samples;  // at least m_size bytes unless m_nullBuffer
};

// Sample rates and channel counts cut to what a device could have (1 Hz to
// 384 kHz, 1 to 32 channels), so that sizes made from them fit an int.
int clampSampleRate(int rate);
int clampChannels(int channels);

// 16-bit samples of a sine tone, `ms` long, continuing from *phase.
PELMORA_RTC_API void fillTone(StandInAudioFrame& frame, int ms, double hz, double* phase);
// The frame's samples times gain, cut to 16 bits; answers their RMS, 0 to 1.
PELMORA_RTC_API double scaleSamples(StandInAudioFrame& frame, double gain);

}  // namespace standin
