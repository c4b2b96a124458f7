// The room object behind pmRTCRoom.
#pragma once

#include <napi.h>

#include <string>

#include "PelmoraRTC/PelmoraRTC.h"
#include "method_table.h"

class TavroRTCRoom : public Napi::ObjectWrap<TavroRTCRoom> {
 public:
  using Methods = MethodTable<TavroRTCRoom>;

  static Napi::Function DefineClass(Napi::Env env);
  explicit TavroRTCRoom(const Napi::CallbackInfo& info);
  ~TavroRTCRoom() override;
};
