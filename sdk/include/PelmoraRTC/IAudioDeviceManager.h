// Audio devices: their lists, the current playback and capture devices, their
// volumes and mute states, and the device tests.
#pragma once

#include "rtc_defines.h"

namespace tavrortc {

// Size of the buffers that device names and ids are written into, terminating
// zero included. A text of this size or longer fills the buffer without one.
constexpr int kMaxDeviceIdLength = 512;

// A snapshot of audio devices; released once by whoever asked for it.
class PELMORA_RTC_API IAudioDeviceCollection {
 public:
  virtual int getCount() = 0;
  // Writes the name and id of the device at index; nonzero when there is none.
  virtual int getDevice(int index, char device_name[kMaxDeviceIdLength],
                        char device_id[kMaxDeviceIdLength]) = 0;
  virtual void release() = 0;

 protected:
  virtual ~IAudioDeviceCollection();
};

class PELMORA_RTC_API IAudioDeviceManager {
 public:
  virtual IAudioDeviceCollection* enumerateAudioPlaybackDevices() = 0;
  virtual IAudioDeviceCollection* enumerateAudioCaptureDevices() = 0;
  // Makes the current device follow the system's default device.
  virtual void followSystemPlaybackDevice(bool follow) = 0;
  virtual void followSystemCaptureDevice(bool follow) = 0;
  virtual int setAudioPlaybackDevice(const char* device_id) = 0;
  virtual int setAudioCaptureDevice(const char* device_id) = 0;
  virtual int getAudioPlaybackDevice(char device_id[kMaxDeviceIdLength]) = 0;
  virtual int getAudioCaptureDevice(char device_id[kMaxDeviceIdLength]) = 0;
  virtual int setAudioPlaybackDeviceVolume(unsigned int volume) = 0;
  virtual int setAudioCaptureDeviceVolume(unsigned int volume) = 0;
  virtual int getAudioPlaybackDeviceVolume(unsigned int* volume) = 0;
  virtual int getAudioCaptureDeviceVolume(unsigned int* volume) = 0;
  virtual int setAudioPlaybackDeviceMute(bool mute) = 0;
  virtual int setAudioCaptureDeviceMute(bool mute) = 0;
  virtual int getAudioPlaybackDeviceMute(bool* mute) = 0;
  virtual int getAudioCaptureDeviceMute(bool* mute) = 0;
  virtual int initAudioPlaybackDeviceForTest(const char* device_id) = 0;
  virtual int initAudioCaptureDeviceForTest(const char* device_id) = 0;
  // Plays the file on the playback device, reporting its volume every
  // interval ms (onAudioPlaybackDeviceTestVolume) until stopped.
  virtual int startAudioPlaybackDeviceTest(const char* test_audio_file_path,
                                           unsigned int interval) = 0;
  virtual int stopAudioPlaybackDeviceTest() = 0;

 protected:
  virtual ~IAudioDeviceManager();
};

// The echo test: what is captured is played back after a delay.
struct EchoTestConfig {
  void* view = nullptr;
  bool enable_audio = true;
  bool enable_video = false;
  int audio_properties_report_interval = 0;
  const char* uid = nullptr;
  const char* room_id = nullptr;
  const char* token = nullptr;
};

}  // namespace tavrortc
