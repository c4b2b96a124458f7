// The engine interface and the free functions that create and destroy it.
#pragma once

#include "IRTCVideoEventHandler.h"
#include "IVideoFrame.h"
#include "rtc_defines.h"

namespace tavrortc {

class IRTCRoom;

class PELMORA_RTC_API IRTCVideo {
 public:
  virtual int registerVideoFrameObserver(IVideoFrameObserver* observer) = 0;
  virtual int registerAudioFrameObserver(IAudioFrameObserver* observer) = 0;
  // A new room of this engine, or null; released by its own destroy().
  virtual IRTCRoom* createRTCRoom(const char* room_id) = 0;
  // Hands the frames of a public stream to sink; null stops the calls before it
  // returns.
  virtual int setPublicStreamVideoSink(const char* stream_id, IVideoSink* sink,
                                       VideoPixelFormat format) = 0;

  // ---- audio capture, playback and voice
  // ---- end of audio capture, playback and voice

  // ---- network, priority, encryption and runtime settings
  // ---- end of network, priority, encryption and runtime settings

  // ---- messaging outside rooms
  // ---- end of messaging outside rooms

  // ---- video capture and encoder settings
  // ---- end of video capture and encoder settings

  // ---- screen capture sources, control and screen audio
  // ---- end of screen capture sources, control and screen audio

  // ---- audio mixing
  // ---- end of audio mixing

  // ---- audio and video devices and device tests
  // ---- end of audio and video devices and device tests

  // ---- video effects, background and watermarks
  // ---- end of video effects, background and watermarks

  // ---- file recording and speech recognition
  // ---- end of file recording and speech recognition

  // ---- live transcoding, single-stream push and public streams
  // ---- end of live transcoding, single-stream push and public streams

 protected:
  virtual ~IRTCVideo();
};

// Answers the engine, or null on failure (an empty app id fails).
PELMORA_RTC_API IRTCVideo* createRTCVideo(const char* app_id, IRTCVideoEventHandler* handler,
                                          const char* parameters);
// Destroys the engine; no listener is called once it returns.
PELMORA_RTC_API void destroyRTCVideo();
PELMORA_RTC_API const char* getSDKVersion();
PELMORA_RTC_API const char* getErrorDescription(int code);

}  // namespace tavrortc
