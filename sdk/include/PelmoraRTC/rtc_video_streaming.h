// Engine operations: live transcoding, single-stream push and public streams.
#pragma once

#include "rtc_defines.h"

namespace tavrortc {

class PELMORA_RTC_API IRTCVideoStreaming {
 public:

 protected:
  virtual ~IRTCVideoStreaming();
};

}  // namespace tavrortc
