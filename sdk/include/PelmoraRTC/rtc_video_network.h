// Engine operations: network, priority, encryption and runtime settings.
#pragma once

#include "rtc_defines.h"

namespace tavrortc {

class PELMORA_RTC_API IRTCVideoNetwork {
 public:

 protected:
  virtual ~IRTCVideoNetwork();
};

}  // namespace tavrortc
