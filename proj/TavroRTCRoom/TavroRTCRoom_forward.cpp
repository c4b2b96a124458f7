// Relaying the local user's streams into other rooms.
#include <string>
#include <vector>

#include "TavroRTCRoom.h"

using namespace methodarg;
using tavrortc::ForwardDestination;
using tavrortc::ForwardDestinationList;
using tavrortc::IRTCRoom;

namespace {

// {forward_stream_dests: [{room_id, token}, ...]} read in that order, each
// text owned. Nothing read is logged.
struct Destinations {
  struct Dest {
    std::string roomId;
    std::string token;
  };
  using Type = List<Dest>;
  static bool Test(const Napi::Value& v) { return v.IsObject(); }
  static Type Get(const Napi::Value& v) {
    Napi::Value dests = readValue(v.As<Napi::Object>(), "forward_stream_dests");
    // Not an array: the length read fails, leaves its exception and gives 0.
    return readList<Dest>(
        dests.IsEmpty() ? Napi::Array() : dests.As<Napi::Array>(), [](const Napi::Value& element) {
          Napi::Object dest = element.IsEmpty() ? Napi::Object() : element.As<Napi::Object>();
          Dest d;
          d.roomId = readText(dest, "room_id");
          d.token = readText(dest, "token");
          return d;
        });
  }
};

// Hands the destinations to op as a list; one longer than the limit is refused.
template <class Refuse>
auto destinationsCall(int (IRTCRoom::*op)(const ForwardDestinationList*), Refuse refuse) {
  return [op, refuse](IRTCRoom* room, const Destinations::Type& dests) {
    if (dests.tooLong) {
      refuse();
      return -1;
    }
    std::vector<ForwardDestination> records(dests.items.size());
    for (size_t i = 0; i < records.size(); ++i) {
      records[i].token = dests.items[i].token.c_str();
      records[i].room_id = dests.items[i].roomId.c_str();
    }
    ForwardDestinationList list;
    list.dests = records.data();
    list.count = static_cast<int32_t>(records.size());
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

ROOM_METHOD(startForwardStreamToRooms) {
  return self.shaped<Destinations>(info, METHOD_SITE, METHOD_LINE("%s(%d) param is not valid"),
                                   destinationsCall(&IRTCRoom::startForwardStreamToRooms,
                                                    METHOD_DETAIL("%s(%d) param is not valid")),
                                   METHOD_EXIT("-%s(%d), ret: %d  ", ret));
}

ROOM_METHOD(updateForwardStreamToRooms) {
  return self.shaped<Destinations>(info, METHOD_SITE, METHOD_LINE("%s(%d) param is not valid"),
                                   destinationsCall(&IRTCRoom::updateForwardStreamToRooms,
                                                    METHOD_DETAIL("%s(%d) param is not valid")),
                                   METHOD_EXIT("-%s(%d), ret: %d ", ret));
}

ROOM_METHOD(stopForwardStreamToRooms) {
  return self.shaped<>(
      info, METHOD_SITE, [] {}, plainCall(&IRTCRoom::stopForwardStreamToRooms),
      METHOD_EXIT("-%s(%d), ret: %d  ", ret));
}

ROOM_METHOD(pauseForwardStreamToAllRooms) {
  return self.shaped<>(
      info, METHOD_SITE, [] {}, plainCall(&IRTCRoom::pauseForwardStreamToAllRooms),
      METHOD_EXIT("-%s(%d), ret: %d  ", ret));
}

ROOM_METHOD(resumeForwardStreamToAllRooms) {
  return self.shaped<>(
      info, METHOD_SITE, [] {}, plainCall(&IRTCRoom::resumeForwardStreamToAllRooms),
      METHOD_EXIT("-%s(%d), ret: %d  ", ret));
}
