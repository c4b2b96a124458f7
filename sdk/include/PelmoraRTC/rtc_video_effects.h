// Engine operations: video effects, background and watermarks.
#pragma once

#include "rtc_defines.h"

namespace tavrortc {

class PELMORA_RTC_API IRTCVideoEffects {
 public:

 protected:
  virtual ~IRTCVideoEffects();
};

}  // namespace tavrortc
