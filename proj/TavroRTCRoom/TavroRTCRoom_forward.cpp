// Relaying the local user's streams into other rooms.
#include <string>
#include <vector>

#include "TavroRTCRoom.h"

using namespace methodarg;
using tavrortc::ForwardDestination;
using tavrortc::ForwardDestinationList;
using tavrortc::IRTCRoom;

static TavroRTCRoom::Methods::Add forwardMethods{
    {"startForwardStreamToRooms", &TavroRTCRoom::startForwardStreamToRooms},
    {"updateForwardStreamToRooms", &TavroRTCRoom::updateForwardStreamToRooms},
    {"stopForwardStreamToRooms", &TavroRTCRoom::stopForwardStreamToRooms},
    {"pauseForwardStreamToAllRooms", &TavroRTCRoom::pauseForwardStreamToAllRooms},
    {"resumeForwardStreamToAllRooms", &TavroRTCRoom::resumeForwardStreamToAllRooms},
};

namespace {

// {forward_stream_dests: [{room_id, token}, ...]} read in that order, handed to
// op as a list. Every text is read before any pointer into one is taken, so the
// pointers stay valid and unmoved for the whole call. Nothing read is logged.
template <class Gone>
auto destinationsCall(int (IRTCRoom::*op)(const ForwardDestinationList*), Gone gone) {
  return [op, gone](IRTCRoom* room, Napi::Object config) {
    Napi::Value dests = readValue(config, "forward_stream_dests");
    // Not an array: the length read fails, leaves its exception and gives 0.
    uint32_t count = dests.IsEmpty() ? 0 : dests.As<Napi::Array>().Length();
    std::vector<std::string> roomIds;
    std::vector<std::string> tokens;
    for (uint32_t i = 0; i < count; ++i) {
      Napi::Value element = dests.As<Napi::Object>().Get(i);
      Napi::Object dest = element.IsEmpty() ? Napi::Object() : element.As<Napi::Object>();
      roomIds.push_back(readText(dest, "room_id"));
      tokens.push_back(readText(dest, "token"));
    }
    std::vector<ForwardDestination> records(count);
    for (uint32_t i = 0; i < count; ++i) {
      records[i].token = tokens[i].c_str();
      records[i].room_id = roomIds[i].c_str();
    }
    ForwardDestinationList list;
    list.dests = records.data();
    list.count = static_cast<int32_t>(count);
    if (gone()) return -1;
    return (room->*op)(&list);
  };
}

// Operations without arguments whose result is not read: the answer is 0.
auto plainCall(void (IRTCRoom::*op)()) {
  return [op](IRTCRoom* room) {
    (room->*op)();
    return 0;
  };
}

}  // namespace

Napi::Value TavroRTCRoom::startForwardStreamToRooms(const Napi::CallbackInfo& info) {
  return shaped<Object>(info, METHOD_SITE, METHOD_LINE("%s(%d) param is not valid"),
                        destinationsCall(&IRTCRoom::startForwardStreamToRooms, roomGone(__func__)),
                        METHOD_EXIT("-%s(%d), ret: %d  ", ret));
}

Napi::Value TavroRTCRoom::updateForwardStreamToRooms(const Napi::CallbackInfo& info) {
  return shaped<Object>(info, METHOD_SITE, METHOD_LINE("%s(%d) param is not valid"),
                        destinationsCall(&IRTCRoom::updateForwardStreamToRooms, roomGone(__func__)),
                        METHOD_EXIT("-%s(%d), ret: %d ", ret));
}

Napi::Value TavroRTCRoom::stopForwardStreamToRooms(const Napi::CallbackInfo& info) {
  return shaped<>(
      info, METHOD_SITE, [] {}, plainCall(&IRTCRoom::stopForwardStreamToRooms),
      METHOD_EXIT("-%s(%d), ret: %d  ", ret));
}

Napi::Value TavroRTCRoom::pauseForwardStreamToAllRooms(const Napi::CallbackInfo& info) {
  return shaped<>(
      info, METHOD_SITE, [] {}, plainCall(&IRTCRoom::pauseForwardStreamToAllRooms),
      METHOD_EXIT("-%s(%d), ret: %d  ", ret));
}

Napi::Value TavroRTCRoom::resumeForwardStreamToAllRooms(const Napi::CallbackInfo& info) {
  return shaped<>(
      info, METHOD_SITE, [] {}, plainCall(&IRTCRoom::resumeForwardStreamToAllRooms),
      METHOD_EXIT("-%s(%d), ret: %d  ", ret));
}
