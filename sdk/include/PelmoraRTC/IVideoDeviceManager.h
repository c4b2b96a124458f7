// Video capture devices: their list and the current one.
#pragma once

#include "IAudioDeviceManager.h"

namespace tavrortc {

// A snapshot of video devices; released once by whoever asked for it.
class PELMORA_RTC_API IVideoDeviceCollection {
 public:
  virtual int getCount() = 0;
  // Writes the name and id of the device at index; nonzero when there is none.
  virtual int getDevice(int index, char device_name[kMaxDeviceIdLength],
                        char device_id[kMaxDeviceIdLength]) = 0;
  virtual void release() = 0;

 protected:
  virtual ~IVideoDeviceCollection();
};

class PELMORA_RTC_API IVideoDeviceManager {
 public:
  virtual IVideoDeviceCollection* enumerateVideoCaptureDevices() = 0;
  virtual int setVideoCaptureDevice(const char* device_id) = 0;
  virtual int getVideoCaptureDevice(char device_id[kMaxDeviceIdLength]) = 0;

 protected:
  virtual ~IVideoDeviceManager();
};

}  // namespace tavrortc
