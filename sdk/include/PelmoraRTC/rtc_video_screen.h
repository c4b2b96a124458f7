// Engine operations: screen capture sources, capture control and screen audio.
#pragma once

#include "rtc_defines.h"

namespace tavrortc {

class PELMORA_RTC_API IRTCVideoScreen {
 public:

 protected:
  virtual ~IRTCVideoScreen();
};

}  // namespace tavrortc
