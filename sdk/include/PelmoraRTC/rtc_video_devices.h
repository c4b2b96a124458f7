// Engine operations: audio and video devices and device tests.
#pragma once

#include "rtc_defines.h"

namespace tavrortc {

class PELMORA_RTC_API IRTCVideoDevices {
 public:

 protected:
  virtual ~IRTCVideoDevices();
};

}  // namespace tavrortc
