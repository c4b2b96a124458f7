// Engine operations: audio capture, playback and voice.
#pragma once

#include "rtc_defines.h"

namespace tavrortc {

class PELMORA_RTC_API IRTCVideoAudio {
 public:

 protected:
  virtual ~IRTCVideoAudio();
};

}  // namespace tavrortc
