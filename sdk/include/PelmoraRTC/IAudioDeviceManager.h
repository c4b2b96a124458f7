// The engine's audio device manager.
#pragma once

#include "rtc_defines.h"

namespace tavrortc {

class PELMORA_RTC_API IAudioDeviceManager {
 protected:
  virtual ~IAudioDeviceManager();
};

}  // namespace tavrortc
