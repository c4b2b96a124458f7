// Mixing audio files into the local audio, each mixing named by a mix id.
#pragma once

#include <cstdint>

#include "rtc_defines.h"

namespace tavrortc {

enum AudioMixingType : int32_t {
  kAudioMixingTypePlayout = 0,
  kAudioMixingTypePublish = 1,
  kAudioMixingTypePlayoutAndPublish = 2,
};

struct AudioMixingConfig {
  AudioMixingType type = kAudioMixingTypePlayoutAndPublish;
  // Times the file is played; 0 or less plays it until stopped.
  int play_count = 1;
  // Where the first play starts, in ms.
  int position = 0;
  // Period of onAudioMixingPlayingProgress in ms; 0 or less reports none.
  int64_t callback_on_progress_interval = 0;
};

class PELMORA_RTC_API IAudioMixingManager {
 public:
  virtual int startAudioMixing(int mix_id, const char* file_path,
                               const AudioMixingConfig* config) = 0;
  virtual int stopAudioMixing(int mix_id) = 0;
  virtual int pauseAudioMixing(int mix_id) = 0;
  virtual int resumeAudioMixing(int mix_id) = 0;
  virtual int preloadAudioMixing(int mix_id, const char* file_path) = 0;
  virtual int unloadAudioMixing(int mix_id) = 0;
  virtual int setAudioMixingVolume(int mix_id, int volume, int type) = 0;
  // Duration and position in ms, or a negative error code.
  virtual int getAudioMixingDuration(int mix_id) = 0;
  virtual int getAudioMixingCurrentPosition(int mix_id) = 0;
  virtual int setAudioMixingPosition(int mix_id, int position) = 0;
  virtual int setAudioMixingDualMonoMode(int mix_id, int mode) = 0;
  virtual int setAudioMixingPitch(int mix_id, int pitch) = 0;
  virtual int setAudioMixingPlaybackSpeed(int mix_id, int speed) = 0;
  virtual int setAudioMixingLoudness(int mix_id, float loudness) = 0;
  virtual int setAudioMixingProgressInterval(int mix_id, int64_t interval) = 0;
  virtual int getAudioTrackCount(int mix_id) = 0;
  virtual int selectAudioTrack(int mix_id, int audio_track_index) = 0;

 protected:
  virtual ~IAudioMixingManager();
};

}  // namespace tavrortc
