// Engine operations: messaging outside rooms.
#pragma once

#include "rtc_defines.h"

namespace tavrortc {

class PELMORA_RTC_API IRTCVideoMessaging {
 public:

 protected:
  virtual ~IRTCVideoMessaging();
};

}  // namespace tavrortc
