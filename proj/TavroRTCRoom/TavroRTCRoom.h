// The room object behind pmRTCRoom: owns its event handler, calls the SDK room.
#pragma once

#include <napi.h>

#include <string>

#include "OMLog.h"
#include "PelmoraRTC/PelmoraRTC.h"
#include "method_shape.h"
#include "method_table.h"

class TavroRTCRoomEventHandler;

class TavroRTCRoom : public Napi::ObjectWrap<TavroRTCRoom> {
 public:
  using Methods = MethodTable<TavroRTCRoom>;

  static Napi::Function DefineClass(Napi::Env env);
  explicit TavroRTCRoom(const Napi::CallbackInfo& info);
  ~TavroRTCRoom() override;

  // Lifecycle, joining and leaving.
  Napi::Value getRoomId(const Napi::CallbackInfo& info);
  Napi::Value destroy(const Napi::CallbackInfo& info);
  Napi::Value joinRoom(const Napi::CallbackInfo& info);
  Napi::Value leaveRoom(const Napi::CallbackInfo& info);
  Napi::Value setUserVisibility(const Napi::CallbackInfo& info);
  Napi::Value setMultiDeviceAVSync(const Napi::CallbackInfo& info);
  Napi::Value updateToken(const Napi::CallbackInfo& info);

  // Publishing, subscribing and remote video settings.
  Napi::Value setRemoteVideoConfig(const Napi::CallbackInfo& info);
  Napi::Value publishStream(const Napi::CallbackInfo& info);
  Napi::Value unpublishStream(const Napi::CallbackInfo& info);
  Napi::Value publishScreen(const Napi::CallbackInfo& info);
  Napi::Value unpublishScreen(const Napi::CallbackInfo& info);
  Napi::Value subscribeStream(const Napi::CallbackInfo& info);
  Napi::Value unsubscribeStream(const Napi::CallbackInfo& info);
  Napi::Value subscribeScreen(const Napi::CallbackInfo& info);
  Napi::Value unsubscribeScreen(const Napi::CallbackInfo& info);
  Napi::Value pauseAllSubscribedStream(const Napi::CallbackInfo& info);
  Napi::Value resumeAllSubscribedStream(const Napi::CallbackInfo& info);

  // Messages.
  Napi::Value sendUserMessage(const Napi::CallbackInfo& info);
  Napi::Value sendUserBinaryMessage(const Napi::CallbackInfo& info);
  Napi::Value sendRoomMessage(const Napi::CallbackInfo& info);
  Napi::Value sendRoomBinaryMessage(const Napi::CallbackInfo& info);

  // Forwarding to other rooms.
  Napi::Value startForwardStreamToRooms(const Napi::CallbackInfo& info);
  Napi::Value updateForwardStreamToRooms(const Napi::CallbackInfo& info);
  Napi::Value stopForwardStreamToRooms(const Napi::CallbackInfo& info);
  Napi::Value pauseForwardStreamToAllRooms(const Napi::CallbackInfo& info);
  Napi::Value resumeForwardStreamToAllRooms(const Napi::CallbackInfo& info);

  // Range audio and spatial audio.
  Napi::Value enableRangeAudio(const Napi::CallbackInfo& info);
  Napi::Value updateReceiveRange(const Napi::CallbackInfo& info);
  Napi::Value updateRangePosition(const Napi::CallbackInfo& info);
  Napi::Value registerRangeAudioObserver(const Napi::CallbackInfo& info);
  Napi::Value setAttenuationModel(const Napi::CallbackInfo& info);
  Napi::Value enableSpatialAudio(const Napi::CallbackInfo& info);
  Napi::Value updateSpatialPosition(const Napi::CallbackInfo& info);
  Napi::Value updateSelfOrientation(const Napi::CallbackInfo& info);
  Napi::Value disableRemoteOrientation(const Napi::CallbackInfo& info);

  tavrortc::IRTCRoom* m_pRtcRoom = nullptr;
  std::string m_roomId;
  TavroRTCRoomEventHandler* rtcroomhandle = nullptr;

 private:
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
