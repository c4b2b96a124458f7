// Room object lifecycle, joining and leaving.
#include "TavroRTCRoom.h"

#include <cstdio>

#include "TavroRTCRoomEventHandler.h"
#include "TavroRTCVideo.h"
#include "room_method_order.h"

using tavrortc::IRTCRoom;

// The names in kRoomMethodOrder go in with the table, since rows registered by ROOM_METHOD sit in
// several source files and C++ fixes no initialisation order between them.
Napi::Function TavroRTCRoom::DefineClass(Napi::Env env) {
  return ObjectWrap<TavroRTCRoom>::DefineClass(
      env, "TavroRTCRoom", Methods::Descriptors(env, kRoomMethodOrder, kRoomMethodOrderCount));
}

// Failures here do not throw by themselves: each early return leaves m_pRtcRoom null on an object
// that still exists. On such an object getRoomId answers an empty string and destroy answers -1.
TavroRTCRoom::TavroRTCRoom(const Napi::CallbackInfo& info) : ObjectWrap<TavroRTCRoom>(info) {
  Napi::Env env = info.Env();
  OM_LOGI("+%s(%d", __func__, __LINE__);
  if (!info[0].IsString() || !info[1].IsFunction()) {
    LOG_HERE("Param Invalid");
    OM_LOGI("%s(%d),  ret: %d", __func__, __LINE__, -1);
    return;
  }
  m_roomId = info[0].As<Napi::String>().Utf8Value();
  TavroRTCVideo* video = TavroRTCVideo::getInstance(info);
  // The room is made through the video object's m_pRtcVideo, so a TavroRTCVideo with an engine has
  // to exist before a room can be constructed.
  if (video == nullptr || video->engine() == nullptr) {
    OM_LOGI("TavroRTCRoom, 错误: 还没有创建Video, IVIideo指针为空");
    OM_LOGI("%s(%d),  ret: %d", __func__, __LINE__, -1);
    return;
  }
  m_pRtcRoom = video->m_pRtcVideo->createRTCRoom(m_roomId.c_str());
  if (m_pRtcRoom == nullptr) {
    // No SDK room to install a handler on: the methods find no room.
    OM_LOGI("%s(%d),  ret: %d", __func__, __LINE__, -1);
    return;
  }
  rtcroomhandle = new TavroRTCRoomEventHandler();
  // The channel gets its function before the handler is installed below; an event posted through a
  // channel without one would be dropped.
  rtcroomhandle->m_tsfn.Create(env, info[1], "TavroRTCRoomCallback");
  // Catches both an exception raised on the way and a channel left without its function. The
  // handler is not yet installed on the SDK room, so nothing there refers to it when it is
  // deleted.
  if (env.IsExceptionPending() || !rtcroomhandle->m_tsfn.HasFunction()) {
    // Leave nothing half-made: the wrapper deletes this object and throws.
    m_pRtcRoom->destroy();
    m_pRtcRoom = nullptr;
    delete rtcroomhandle;
    rtcroomhandle = nullptr;
    OM_LOGI("%s(%d),  ret: %d", __func__, __LINE__, -1);
    return;
  }
  // Comes last because the SDK may call the handler from its own threads from here on.
  m_pRtcRoom->setRTCRoomEventHandler(rtcroomhandle);
  OM_LOGI("%s(%d),  ret: %d", __func__, __LINE__, 0);
}

// A collected room keeps its SDK room and handler: its events go on arriving.
TavroRTCRoom::~TavroRTCRoom() {
  printf("TavroRTCRoom destructure\n");
  fflush(stdout);
}

ROOM_METHOD(getRoomId) {
  OM_LOGI("+%s(%d", __func__, __LINE__);
  int ret = 0;
  std::string id;
  // After destroy or a failed construction the answer is an empty string, not an error; the -1
  // goes to the log line alone.
  if (self.m_pRtcRoom == nullptr) {
    LOG_HERE("m_pRtcRoom is nullptr");
    ret = -1;
  } else {
    id = self.m_roomId;
  }
  OM_LOGI("-%s(%d), ret: %d room_id=%s", __func__, __LINE__, ret, id.c_str());
  return Napi::String::New(info.Env(), id);
}

ROOM_METHOD(destroy) {
  OM_LOGI("+%s(%d", __func__, __LINE__);
  int ret = -1;
  // A second destroy ends here with -1, because the first one set m_pRtcRoom to null.
  if (self.m_pRtcRoom == nullptr) {
    LOG_HERE("m_pRtcRoom is nullptr");
  } else {
    // The SDK room goes first: no SDK thread can call the handler afterwards.
    self.m_pRtcRoom->destroy();
    // Cleared after the SDK room is gone, since createRTCRoom was given a pointer into this
    // string.
    self.m_roomId.clear();
    delete self.rtcroomhandle;
    self.rtcroomhandle = nullptr;
    // The null pointer is what the other methods test: RoomHolder::still fails and roomGone
    // answers true from now on, even for a method that was already converting its arguments.
    self.m_pRtcRoom = nullptr;
    ret = 0;
  }
  OM_LOGI("-%s(%d), ret: %d ", __func__, __LINE__, ret);
  return Napi::Number::New(info.Env(), ret);
}

ROOM_METHOD(joinRoom) {
  using namespace methodarg;
  // The method's name is captured as name because __func__ inside the lambda would give the
  // lambda's own call operator.
  return self.shaped<Text, Object, Object>(
      info, METHOD_SITE, METHOD_LINE("%s(%d), Param Invalid"),
      [name = __func__, gone = self.roomGone(__func__)](IRTCRoom* room, const std::string& token,
                                                        Napi::Object user, Napi::Object options) {
        // Read in this order: a failed read empties every later one.
        tavrortc::RoomJoinConfig config;
        config.room_profile_type = readInt32(options, "room_profile_type");
        config.is_auto_subscribe_audio = readBool(options, "is_auto_subscribe_audio");
        config.is_auto_subscribe_video = readBool(options, "is_auto_subscribe_video");
        config.is_auto_publish = readBool(options, "is_auto_publish");
        Napi::Object video = readObject(options, "remote_video_config");
        tavrortc::RemoteVideoSettings& settings = config.remote_video_config;
        settings.framerate = readInt32(video, "framerate");
        settings.resolution_width = readInt32(video, "resolution_width");
        settings.resolution_height = readInt32(video, "resolution_height");
        // UserInfo holds bare pointers, so these two strings must stay alive until joinRoom
        // returns.
        std::string uid = readText(user, "uid");
        std::string extraInfo = readText(user, "extra_info");
        tavrortc::UserInfo userInfo;
        userInfo.uid = uid.c_str();
        userInfo.extra_info = extraInfo.c_str();
        OM_LOGI(
            "%s(%d), uid: %s extraInfo: %s room profile =%d is_auto_subscribe_audio = %d "
            "is_auto_subscribe_video=%d is_auto_publish = %d framerate=%d resolution_height=%d "
            "resolution_width=%d",
            name, __LINE__, uid.c_str(), extraInfo.c_str(), config.room_profile_type,
            config.is_auto_subscribe_audio, config.is_auto_subscribe_video, config.is_auto_publish,
            settings.framerate, settings.resolution_height, settings.resolution_width);
        // The key reads above can run JavaScript getters, and one of them may have called destroy,
        // which would leave room dangling. The test therefore stands after the last read and
        // directly before room is used.
        if (gone()) return -1;
        return room->joinRoom(token.c_str(), &userInfo, &config);
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ROOM_METHOD(leaveRoom) {
  // Leaving keeps m_pRtcRoom and the handler in place, so destroy is still needed to release them.
  // The answer is 0 once the call has been made.
  return self.shaped<>(
      info, METHOD_SITE, [] {},
      [](IRTCRoom* room) {
        room->leaveRoom();
        return 0;
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ROOM_METHOD(setUserVisibility) {
  // Declared outside the body so that the exit line can print it; it stays false if the body never
  // runs.
  bool enable = false;
  return self.shaped<methodarg::Bool>(
      info, METHOD_SITE, METHOD_LINE("%s(%d), Param Invalid"),
      [&](IRTCRoom* room, bool on) {
        enable = on;
        room->setUserVisibility(on);
        return 0;
      },
      METHOD_EXIT("-%s(%d), ret: %d bEnable = %d", ret, enable));
}

ROOM_METHOD(setMultiDeviceAVSync) {
  // A copy for the exit line, which runs outside the body where audioUserId is not in scope.
  std::string logged;
  return self.shaped<methodarg::Text>(
      info, METHOD_SITE, METHOD_LINE("%s(%d), Param Invalid"),
      [&](IRTCRoom* room, const std::string& audioUserId) {
        room->setMultiDeviceAVSync(audioUserId.c_str());
        logged = audioUserId;
        return 0;
      },
      METHOD_EXIT("%s(%d), Param is invalid ret=%d audio_user_id=%s", ret, logged.c_str()));
}

ROOM_METHOD(updateToken) {
  return self.shaped<methodarg::Text>(
      info, METHOD_SITE, METHOD_LINE("%s(%d), Param is invalid"),
      [](IRTCRoom* room, const std::string& token) {
        room->updateToken(token.c_str());
        return 0;
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}
