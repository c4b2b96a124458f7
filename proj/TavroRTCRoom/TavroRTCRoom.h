// The room object behind pmRTCRoom: owns its event handler, calls the SDK room.
#pragma once

#include <napi.h>

#include <string>

#include "OMLog.h"
#include "PelmoraRTC/PelmoraRTC.h"
#include "method_shape.h"
#include "method_table.h"

class TavroRTCRoomEventHandler;

class TavroRTCRoom : public Napi::ObjectWrap<TavroRTCRoom>, public MethodRows<TavroRTCRoom> {
 public:
  using Methods = MethodTable<TavroRTCRoom>;

  static Napi::Function DefineClass(Napi::Env env);
  explicit TavroRTCRoom(const Napi::CallbackInfo& info);
  ~TavroRTCRoom() override;

  tavrortc::IRTCRoom* m_pRtcRoom = nullptr;
  std::string m_roomId;
  TavroRTCRoomEventHandler* rtcroomhandle = nullptr;

  // For methods that read object keys after the room test: a getter may have
  // destroyed the room meanwhile. Answers true, after the missing-room line,
  // when it is gone.
  auto roomGone(const char* name) {
    return [this, name] {
      if (m_pRtcRoom != nullptr) return false;
      OM_LOGI("%s(%d), m_pRtcRoom is nullptr", name, __LINE__);
      return true;
    };
  }

  // The SDK room, which a conversion may destroy.
  struct RoomHolder {
    TavroRTCRoom& room;
    tavrortc::IRTCRoom* get() const { return room.m_pRtcRoom; }
    void missing(const methodshape::Site& site) const {
      OM_LOGI("%s(%d), m_pRtcRoom is nullptr", site.name, site.line);
    }
    tavrortc::IRTCRoom* snapshot() const { return room.m_pRtcRoom; }
    bool still(tavrortc::IRTCRoom* before) const {
      return room.m_pRtcRoom != nullptr && room.m_pRtcRoom == before;
    }
  };

  // The method shape on the room; shapedOn takes a target() first, run after
  // the room test, answering the sub-interface or null after its own line.
  template <class... Kinds, class... Rest>
  Napi::Value shaped(const Napi::CallbackInfo& info, const methodshape::Site& site,
                     Rest&&... rest) {
    return shapedCall<Kinds...>(info, site, RoomHolder{*this}, methodshape::NoStep{},
                                std::forward<Rest>(rest)...);
  }
  template <class... Kinds, class Target, class... Rest>
  Napi::Value shapedOn(const Napi::CallbackInfo& info, const methodshape::Site& site, Target target,
                       Rest&&... rest) {
    return shapedCall<Kinds...>(info, site, RoomHolder{*this},
                                methodshape::TargetStep<Target>{target},
                                std::forward<Rest>(rest)...);
  }
};

// Defines the room method NAME(self, info) and registers its row.
#define ROOM_METHOD(NAME) CLASS_METHOD(TavroRTCRoom, NAME)
