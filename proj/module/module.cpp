// Module registration and InitAll.
#include <napi.h>

#include "TavroRTCRoom.h"
#include "TavroRTCVideo.h"

static Napi::Object InitAll(Napi::Env env, Napi::Object exports) {
  Napi::HandleScope scope(env);
  Napi::Function video = TavroRTCVideo::DefineClass(env);
  Napi::Function room = TavroRTCRoom::DefineClass(env);
  exports.Set("pmRTCVideo", video);
  exports.Set("pmRTCRoom", room);
  exports.Set("stTest1", Napi::Function::New(env, TavroRTCVideo::stTest1, ""));
  exports.Set("getSDKVersion", Napi::Function::New(env, TavroRTCVideo::getSDKVersion, ""));
  exports.Set("getCurrentProcessId",
              Napi::Function::New(env, TavroRTCVideo::getCurrentProcessId, ""));
  exports.Set("getErrorDescription",
              Napi::Function::New(env, TavroRTCVideo::getErrorDescription, ""));
  return exports;
}

// Registered by a module initialiser when the host maps the library.
static napi_value RegisterModule(napi_env env, napi_value exports) {
  return Napi::RegisterModule(env, exports, InitAll);
}

static napi_module s_module = {
    1, 0, __FILE__, RegisterModule, "pelmora_meeting_sdk", nullptr, {nullptr},
};

__attribute__((constructor)) static void RegisterOnLoad() { napi_module_register(&s_module); }

// The library stays mapped after the environment that loaded it has ended, so
// the initialiser does not run again: later environments find this entry point.
NAPI_MODULE_INIT() { return RegisterModule(env, exports); }
