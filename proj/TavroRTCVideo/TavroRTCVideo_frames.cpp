// Placeholder bodies: filled in by the events that follow.
#include "TavroRTCVideo.h"

// Raw video frames.
bool TavroRTCVideo::onLocalScreenFrame(tavrortc::IVideoFrame*) { return false; }
bool TavroRTCVideo::onLocalVideoFrame(tavrortc::IVideoFrame*) { return false; }
bool TavroRTCVideo::onRemoteScreenFrame(const char*, const char*, tavrortc::IVideoFrame*) {
  return false;
}
bool TavroRTCVideo::onRemoteVideoFrame(const char*, const char*, tavrortc::IVideoFrame*) {
  return false;
}
void TavroRTCVideo::onStreamMixingVideoFrame(const char*, tavrortc::IVideoFrame*) {}
void TavroRTCVideo::onStreamMixingAudioFrame(const char*, tavrortc::IAudioFrame*) {}
void TavroRTCVideo::onStreamMixingDataFrame(const char*, tavrortc::IDataFrame*) {}
bool TavroRTCVideo::onPublicStreamVideoFrame(const char*, tavrortc::IVideoFrame*) { return false; }
void TavroRTCVideo::processVideoFrame(tavrortc::IVideoFrame*, const char*, const char*,
                                      const char*) {}

// Raw audio frames.
void TavroRTCVideo::onRecordAudioFrame(const tavrortc::IAudioFrame&) {}
void TavroRTCVideo::onPlaybackAudioFrame(const tavrortc::IAudioFrame&) {}
void TavroRTCVideo::onRemoteUserAudioFrame(const tavrortc::RemoteStreamKey&,
                                           const tavrortc::IAudioFrame&) {}
void TavroRTCVideo::onMixedAudioFrame(const tavrortc::IAudioFrame&) {}
void TavroRTCVideo::onRecordScreenAudioFrame(const tavrortc::IAudioFrame&) {}
void TavroRTCVideo::processAudioFrame(const tavrortc::IAudioFrame&, const char*) {}
