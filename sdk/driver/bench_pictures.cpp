// Benchmark support for bench/pictures.js: the SDK calls of the picture, source
// list and device list methods alone, and a picture encoded with libpng's
// default settings (the baselines the module's methods are measured against).
#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "PelmoraRTC/IAudioDeviceManager.h"
#include "PelmoraRTC/IScreenCaptureSourceList.h"
#include "PelmoraRTC/IVideoDeviceManager.h"
#include "driver_args.h"
#include "sdktool.h"

namespace {

using tavrortc::IRTCVideo;
using tavrortc::IVideoFrame;

IRTCVideo* engine() { return standin::currentEngine(); }

// The frame of getThumbnail(type, id, maxWidth, maxHeight), read as the module
// reads it; with encode, its PNG text at libpng's defaults. Answers the
// picture object, or {} for no frame.
Napi::Value picture(const Napi::CallbackInfo& info, bool encode) {
  Napi::Env env = info.Env();
  Napi::Object answer = Napi::Object::New(env);
  IRTCVideo* video = engine();
  if (video == nullptr) return answer;
  auto arg = [&](int i) { return info[i].As<Napi::Number>().Int32Value(); };
  IVideoFrame* frame = video->getThumbnail(arg(0), arg(1), arg(2), arg(3));
  if (frame == nullptr) return answer;
  const int format = frame->pixelFormat();
  const int width = frame->width();
  const int height = frame->height();
  const int stride = frame->planeStride(0);
  const unsigned char* data = frame->planeData(0);
  std::string text;
  if (encode && stride > 0) {
    text = pixelsToPngText(data, width, height, static_cast<size_t>(stride), format == 6,
                           PngSettings::kLibraryDefaults);
  }
  frame->release();
  answer.Set("data", text);
  answer.Set("width", static_cast<double>(width));
  answer.Set("height", static_cast<double>(height));
  return answer;
}

// benchPictureSdk(type, id, maxWidth, maxHeight): the SDK calls alone.
Napi::Value PictureSdk(const Napi::CallbackInfo& info) { return picture(info, false); }

// benchPictureDefaults(type, id, maxWidth, maxHeight): encoded at libpng's defaults.
Napi::Value PictureDefaults(const Napi::CallbackInfo& info) { return picture(info, true); }

// benchSourcesSdk(maxWidth, maxHeight): the source list, then a thumbnail of
// every source, SDK calls alone. Answers the number of sources.
Napi::Value SourcesSdk(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  IRTCVideo* video = engine();
  if (video == nullptr) return Napi::Number::New(env, -1);
  std::vector<std::pair<int32_t, int64_t>> ids;
  if (tavrortc::IScreenCaptureSourceList* list = video->getScreenCaptureSourceList()) {
    for (int32_t i = 0, n = list->getCount(); i < n; ++i) {
      tavrortc::ScreenCaptureSourceInfo s = list->getSourceInfo(i);
      ids.emplace_back(static_cast<int32_t>(s.type), s.source_id);
    }
    list->release();
  }
  const int maxWidth = info[0].As<Napi::Number>().Int32Value();
  const int maxHeight = info[1].As<Napi::Number>().Int32Value();
  for (const auto& [type, id] : ids) {
    if (IVideoFrame* frame = video->getThumbnail(type, id, maxWidth, maxHeight)) {
      (void)frame->pixelFormat();
      (void)frame->width();
      (void)frame->height();
      (void)frame->planeStride(0);
      (void)frame->planeData(0);
      frame->release();
    }
  }
  return Napi::Number::New(env, static_cast<double>(ids.size()));
}

// Every device of a collection read into two zero-filled buffers.
template <class Collection>
int readDevices(Collection* devices) {
  if (devices == nullptr) return -1;
  char name[tavrortc::kMaxDeviceIdLength] = {};
  char id[tavrortc::kMaxDeviceIdLength] = {};
  const int count = devices->getCount();
  for (int i = 0; i < count; ++i) {
    devices->getDevice(i, name, id);
    std::fill(std::begin(name), std::end(name), '\0');
    std::fill(std::begin(id), std::end(id), '\0');
  }
  devices->release();
  return count;
}

// benchDevicesSdk(kind): the SDK calls of one device list, kind "video",
// "playback" or "capture". Answers the number of devices.
Napi::Value DevicesSdk(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  IRTCVideo* video = engine();
  const std::string kind = info[0].IsString() ? info[0].As<Napi::String>().Utf8Value() : "";
  int count = -1;
  if (video != nullptr && kind == "video") {
    if (tavrortc::IVideoDeviceManager* m = video->getVideoDeviceManager()) {
      count = readDevices(m->enumerateVideoCaptureDevices());
    }
  } else if (video != nullptr) {
    if (tavrortc::IAudioDeviceManager* m = video->getAudioDeviceManager()) {
      count = readDevices(kind == "playback" ? m->enumerateAudioPlaybackDevices()
                                             : m->enumerateAudioCaptureDevices());
    }
  }
  return Napi::Number::New(env, count);
}

driver::AddExports exports([](Napi::Env env, Napi::Object target) {
  target.Set("benchPictureSdk", Napi::Function::New(env, PictureSdk));
  target.Set("benchPictureDefaults", Napi::Function::New(env, PictureDefaults));
  target.Set("benchSourcesSdk", Napi::Function::New(env, SourcesSdk));
  target.Set("benchDevicesSdk", Napi::Function::New(env, DevicesSdk));
});

}  // namespace
