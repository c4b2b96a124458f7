// Raw media frames and the video sink.
#pragma once

#include <cstdint>

#include "rtc_defines.h"

namespace tavrortc {

// Where a video frame's pixels live.
enum VideoFrameType : int32_t { kVideoFrameTypeRawMemory = 0 };

// A reference-counted video frame, read as I420 planes 0 (Y), 1 (U), 2 (V);
// copyReference() hands out a further reference (or null) that stays valid
// until its release().
class PELMORA_RTC_API IVideoFrame {
 public:
  virtual VideoFrameType frameType() const = 0;
  virtual VideoPixelFormat pixelFormat() const = 0;
  virtual int64_t timestamp() const = 0;
  virtual int width() const = 0;
  virtual int height() const = 0;
  virtual int rotation() const = 0;
  virtual int numberOfPlanes() const = 0;
  virtual uint8_t* planeData(int plane) = 0;
  virtual int planeStride(int plane) = 0;
  virtual IVideoFrame* copyReference() = 0;
  virtual void release() = 0;

 protected:
  virtual ~IVideoFrame();
};

class PELMORA_RTC_API IAudioFrame {
 public:
  virtual int64_t renderTimeMs() const = 0;
  virtual int sampleRate() const = 0;
  virtual int channels() const = 0;
  virtual AudioFrameType frameType() const = 0;
  virtual int bufferSize() const = 0;
  virtual uint8_t* buffer() const = 0;
  virtual bool mute() const = 0;
  virtual void release() = 0;

 protected:
  virtual ~IAudioFrame();
};

class PELMORA_RTC_API IDataFrame {
 public:
  virtual int dataSize() const = 0;
  virtual const uint8_t* data() const = 0;
  virtual void release() = 0;

 protected:
  virtual ~IDataFrame();
};

// Receives the decoded frames of one public stream on the engine's threads.
class PELMORA_RTC_API IVideoSink {
 public:
  virtual bool onFrame(IVideoFrame* frame) = 0;
  virtual int getRenderElapse() = 0;
  virtual void release() = 0;
  virtual ~IVideoSink();
};

}  // namespace tavrortc
