// Placeholder bodies: filled in with the public-stream sinks.
#include "TavroRTCVideo.h"

Napi::Value TavroRTCVideo::setPublicStreamVideoSink(const Napi::CallbackInfo& info) {
  return Napi::Number::New(info.Env(), -1);
}

Napi::Value TavroRTCVideo::unsetPublicStreamVideoSink(const Napi::CallbackInfo& info) {
  return Napi::Number::New(info.Env(), -1);
}
