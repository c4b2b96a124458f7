#include "TavroRTCRoom.h"

#include "OMLog.h"
#include "room_method_order.h"

Napi::Function TavroRTCRoom::DefineClass(Napi::Env env) {
  return ObjectWrap<TavroRTCRoom>::DefineClass(
      env, "TavroRTCRoom", Methods::Descriptors(kRoomMethodOrder, kRoomMethodOrderCount));
}

TavroRTCRoom::TavroRTCRoom(const Napi::CallbackInfo& info) : ObjectWrap<TavroRTCRoom>(info) {}

TavroRTCRoom::~TavroRTCRoom() = default;
