// Engine operations: video capture and encoder settings.
#pragma once

#include "rtc_defines.h"

namespace tavrortc {

class PELMORA_RTC_API IRTCVideoCapture {
 public:

 protected:
  virtual ~IRTCVideoCapture();
};

}  // namespace tavrortc
