// Engine operations: audio mixing.
#pragma once

#include "rtc_defines.h"

namespace tavrortc {

class PELMORA_RTC_API IRTCVideoMixing {
 public:

 protected:
  virtual ~IRTCVideoMixing();
};

}  // namespace tavrortc
