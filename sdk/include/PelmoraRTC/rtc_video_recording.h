// Engine operations: file recording and speech recognition.
#pragma once

#include "rtc_defines.h"

namespace tavrortc {

class PELMORA_RTC_API IRTCVideoRecording {
 public:

 protected:
  virtual ~IRTCVideoRecording();
};

}  // namespace tavrortc
