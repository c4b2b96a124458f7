// The screens and windows that can be captured, as a list the caller releases.
#pragma once

#include "rtc_video_defines.h"

namespace tavrortc {

class PELMORA_RTC_API IScreenCaptureSourceList {
 public:
  virtual int32_t getCount() = 0;
  // The record's texts stay valid until release().
  virtual ScreenCaptureSourceInfo getSourceInfo(int32_t index) = 0;
  virtual void release() = 0;

 protected:
  virtual ~IScreenCaptureSourceList();
};

}  // namespace tavrortc
