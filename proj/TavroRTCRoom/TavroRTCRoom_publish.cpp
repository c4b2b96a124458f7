// Publishing, subscribing and the video settings wanted from a remote user.
#include "TavroRTCRoom.h"

using namespace methodarg;
using tavrortc::IRTCRoom;
using tavrortc::MediaStreamType;

namespace {

using TypeOp = int (IRTCRoom::*)(MediaStreamType);
using UserTypeOp = int (IRTCRoom::*)(const char*, MediaStreamType);

// No range test happens here: the script's number is cast as it stands. Where only certain values
// may pass, mapped() picks the number before this cast.
MediaStreamType asIs(int32_t type) { return static_cast<MediaStreamType>(type); }
// The screen and subscribe methods: 3 and 2 stay, every other type becomes 1.
MediaStreamType mapped(int32_t type) { return asIs(type == 3 || type == 2 ? type : 1); }

// A type passed as is, its detail line before the call; the answer is 0.
template <class Detail>
auto typeAsIs(TypeOp op, Detail detail) {
  // Both captures are copies because the returned lambda outlives this function's parameters. op
  // is a member pointer, so one body serves publishStream and unpublishStream alike.
  return [op, detail](IRTCRoom* room, int32_t type) {
    detail(type);
    (room->*op)(asIs(type));
    // The int that the room method returns is not read, so 0 means that the call was made, not
    // that the SDK accepted it.
    return 0;
  };
}

// A mapped type, the detail line after the call with the type before mapping.
template <class Detail>
auto typeMapped(TypeOp op, Detail detail) {
  return [op, detail](IRTCRoom* room, int32_t type) {
    (room->*op)(mapped(type));
    // The raw number keeps the script's value visible: for type 7 the SDK gets 1 while this line
    // shows 7; for type 2 both are 2.
    detail(type);
    return 0;
  };
}

// A user id and a mapped type, the detail line before the call.
template <class Detail>
auto userTypeMapped(UserTypeOp op, Detail detail) {
  return [op, detail](IRTCRoom* room, const std::string& userId, int32_t type) {
    detail(userId.c_str(), type);
    (room->*op)(userId.c_str(), mapped(type));
    return 0;
  };
}

// A type passed as is and kept for the exit line, which shows -1 when refused.
auto typeShown(TypeOp op, int32_t& shown) {
  // shown refers to a local of the calling method, so this lambda must not outlive that call. It
  // is set before the SDK call, and the exit line reads the same variable.
  return [op, &shown](IRTCRoom* room, int32_t type) {
    shown = type;
    (room->*op)(asIs(type));
    return 0;
  };
}

}  // namespace

// Key reads can run script, since a property may be a getter, and that script can destroy the
// room. So the settings are read in full first, then gone() is asked, and only then is the room
// pointer used.
ROOM_METHOD(setRemoteVideoConfig) {
  return self.shaped<Text, Object>(
      info, METHOD_SITE, METHOD_LINE("%s(%d), Param is invalid"),
      [detail = METHOD_DETAIL("%s(%d), user_id: %s framerate=%d resolution_height=%d "
                              "resolution_width=%d"),
       gone = self.roomGone(__func__)](IRTCRoom* room, const std::string& userId,
                                       Napi::Object config) {
        tavrortc::RemoteVideoSettings settings;
        // A failed read zeroes the later ones too: with framerate 15, resolution_width "640" as a
        // string and resolution_height 360, the settings become 15, 0 and 0.
        settings.framerate = readInt32(config, "framerate");
        settings.resolution_width = readInt32(config, "resolution_width");
        settings.resolution_height = readInt32(config, "resolution_height");
        // Height goes before width here, matching the format text and not the order of the reads
        // above.
        detail(userId.c_str(), settings.framerate, settings.resolution_height,
               settings.resolution_width);
        if (gone()) return -1;
        room->setRemoteVideoConfig(userId.c_str(), &settings);
        return 0;
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ROOM_METHOD(publishStream) {
  return self.shaped<Int32>(
      info, METHOD_SITE, METHOD_LINE("%s(%d), Param is invalid"),
      typeAsIs(&IRTCRoom::publishStream, METHOD_DETAIL("+%s(%d) mediatype: %d")),
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ROOM_METHOD(unpublishStream) {
  return self.shaped<Int32>(
      info, METHOD_SITE, METHOD_LINE("%s(%d), Param is invalid"),
      typeAsIs(&IRTCRoom::unpublishStream, METHOD_DETAIL("+%s(%d) mediatype: %d")),
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ROOM_METHOD(publishScreen) {
  return self.shaped<Int32>(
      info, METHOD_SITE, METHOD_LINE("%s(%d), Param is invalid"),
      typeMapped(&IRTCRoom::publishScreen, METHOD_DETAIL("+%s(%d) mediatype: %d")),
      METHOD_EXIT("-%s(%d) ret: %d", ret));
}

// The mapping must stay the same as in publishScreen, so that both calls name the same type to the
// SDK: 5 becomes 1 in each.
ROOM_METHOD(unpublishScreen) {
  return self.shaped<Int32>(
      info, METHOD_SITE, METHOD_LINE("%s(%d), Param is invalid"),
      typeMapped(&IRTCRoom::unpublishScreen, METHOD_DETAIL("+%s(%d) mediatype: %d")),
      METHOD_EXIT("-%s(%d) ret: %d", ret));
}

ROOM_METHOD(subscribeStream) {
  return self.shaped<Text, Int32>(
      info, METHOD_SITE, METHOD_LINE("%s(%d), Param is invalid"),
      userTypeMapped(&IRTCRoom::subscribeStream,
                     METHOD_DETAIL("+%s(%d) user_id: %s mediatype: %d")),
      METHOD_EXIT("-%s(%d) ret: %d", ret));
}

ROOM_METHOD(unsubscribeStream) {
  return self.shaped<Text, Int32>(
      info, METHOD_SITE, METHOD_LINE("%s(%d), Param is invalid"),
      userTypeMapped(&IRTCRoom::unsubscribeStream,
                     METHOD_DETAIL("+%s(%d) user_id: %s mediatype: %d")),
      METHOD_EXIT("-%s(%d) ret: %d", ret));
}

ROOM_METHOD(subscribeScreen) {
  return self.shaped<Text, Int32>(
      info, METHOD_SITE, METHOD_LINE("%s(%d), Param is invalid"),
      userTypeMapped(&IRTCRoom::subscribeScreen,
                     METHOD_DETAIL("+%s(%d) user_id: %s mediatype: %d")),
      METHOD_EXIT("-%s(%d) ret: %d", ret));
}

ROOM_METHOD(unsubscribeScreen) {
  return self.shaped<Text, Int32>(
      info, METHOD_SITE, METHOD_LINE("%s(%d), Param is invalid"),
      userTypeMapped(&IRTCRoom::unsubscribeScreen,
                     METHOD_DETAIL("+%s(%d) user_id: %s mediatype: %d")),
      METHOD_EXIT("-%s(%d) ret: %d", ret));
}

// controlType is declared outside the shaped() call because two of its arguments share it:
// typeShown writes it and the exit line prints it. The type is not mapped as in the subscribe
// methods, so 0 reaches the SDK as 0.
ROOM_METHOD(pauseAllSubscribedStream) {
  int32_t controlType = -1;
  return self.shaped<Int32>(info, METHOD_SITE, METHOD_LINE("%s(%d) param is not valid"),
                            typeShown(&IRTCRoom::pauseAllSubscribedStream, controlType),
                            METHOD_EXIT("-%s(%d), ret: %d controlType = %d", ret, controlType));
}

ROOM_METHOD(resumeAllSubscribedStream) {
  int32_t controlType = -1;
  return self.shaped<Int32>(info, METHOD_SITE, METHOD_LINE("%s(%d) param is not valid"),
                            typeShown(&IRTCRoom::resumeAllSubscribedStream, controlType),
                            METHOD_EXIT("-%s(%d), ret: %d controlType = %d", ret, controlType));
}
