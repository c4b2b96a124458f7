// Range audio and spatial audio, through the room's sub-interfaces.
#include "TavroRTCRoom.h"
#include "TavroRTCRoomEventHandler.h"

using namespace methodarg;
using tavrortc::IRangeAudio;
using tavrortc::IRTCRoom;
using tavrortc::ISpatialAudio;

namespace {

// The sub-interfaces, asked afresh on every call once the room test passed.
auto rangeAudio(IRTCRoom*& room, const char* name) {
  // room refers to the member itself, so the pointer is read when the lambda runs and not when it
  // is built. The name is passed in because __func__ inside the lambda would name its operator(),
  // not the room method.
  return [&room, name]() -> IRangeAudio* {
    IRangeAudio* range = room->getRangeAudio();
    // A null interface is logged here and still returned, so the caller must test the result
    // before using it.
    if (range == nullptr) OM_LOGW("%s(%d), iRangeAudioPtr is nullptr", name, __LINE__);
    return range;
  };
}

auto spatialAudio(IRTCRoom*& room, const char* name) {
  return [&room, name]() -> ISpatialAudio* {
    ISpatialAudio* spatial = room->getSpatialAudio();
    if (spatial == nullptr) OM_LOGW("%s(%d), iSpatialAudio is nullptr", name, __LINE__);
    return spatial;
  };
}

// {x, y, z}, read in that order.
tavrortc::SpatialPoint readPoint(const Napi::Object& position) {
  // readInt32 drops fractions toward zero: {x: 1.9, y: -2.7, z: 3} gives 1, -2 and 3. If x cannot
  // be converted, y and z read as 0 too.
  tavrortc::SpatialPoint point;
  point.x = readInt32(position, "x");
  point.y = readInt32(position, "y");
  point.z = readInt32(position, "z");
  return point;
}

tavrortc::OrientationVector readVector(const Napi::Object& vector) {
  // Components are narrowed from double to float and not scaled to unit length: {x: 0, y: 0, z: 2}
  // stays 0, 0, 2.
  tavrortc::OrientationVector v;
  v.x = static_cast<float>(readDouble(vector, "x"));
  v.y = static_cast<float>(readDouble(vector, "y"));
  v.z = static_cast<float>(readDouble(vector, "z"));
  return v;
}

}  // namespace

ROOM_METHOD(enableRangeAudio) {
  bool enabled = false;
  return self.shapedOn<Bool>(
      info, METHOD_SITE, rangeAudio(self.m_pRtcRoom, __func__),
      METHOD_LINE("%s(%d) param is not valid"),
      [&](IRangeAudio* range, bool enable) {
        // Kept in a local of the method for the exit line, which shows enable 0 if the call never
        // got this far.
        enabled = enable;
        range->enableRangeAudio(enable);
        return 0;
      },
      METHOD_EXIT("%s(%d)  enable: %d ret: %d", enabled, ret));
}

ROOM_METHOD(updateReceiveRange) {
  return self.shapedOn<Object>(
      info, METHOD_SITE, rangeAudio(self.m_pRtcRoom, __func__),
      METHOD_LINE("%s(%d) param is not valid"),
      [detail = METHOD_DETAIL("%s(%d) param is not valid min: %d max: %d"),
       gone = self.roomGone(__func__)](IRangeAudio* range, Napi::Object bounds) {
        tavrortc::ReceiveRangeBounds receive;
        // max is read before min, so bounds without a max leave both at 0: undefined fails to
        // convert, and the pending exception stops the read of min.
        receive.max = readInt32(bounds, "max");
        receive.min = readInt32(bounds, "min");
        detail(receive.min, receive.max);
        // range was obtained before the keys were read. A getter among them can run script that
        // destroys the room, so the pointer may be used only after this test.
        if (gone()) return -1;
        // Unlike in enableRangeAudio, the SDK's own result becomes the answer.
        return range->updateReceiveRange(&receive);
      },
      METHOD_EXIT("%s(%d)   ret: %d", ret));
}

ROOM_METHOD(updateRangePosition) {
  return self.shapedOn<Object>(
      info, METHOD_SITE, rangeAudio(self.m_pRtcRoom, __func__),
      METHOD_LINE("%s(%d) param is not valid"),
      [detail = METHOD_DETAIL("%s(%d) param is not valid x: %d y: %d z: %d"),
       gone = self.roomGone(__func__)](IRangeAudio* range, Napi::Object position) {
        tavrortc::SpatialPoint point = readPoint(position);
        detail(point.x, point.y, point.z);
        if (gone()) return -1;
        return range->updateRangePosition(&point);
      },
      METHOD_EXIT("%s(%d)  ret: %d", ret));
}

ROOM_METHOD(registerRangeAudioObserver) {
  auto range = rangeAudio(self.m_pRtcRoom, __func__);
  return self.shapedOn<>(
      info, METHOD_SITE,
      [&, name = __func__]() -> IRangeAudio* {
        IRangeAudio* on = range();
        // The handler is tested only when the interface exists, so one call writes at most one of
        // the two warnings. A missing handler is answered with null, which looks to the caller
        // just like a missing interface.
        if (on != nullptr && self.rtcroomhandle == nullptr) {
          OM_LOGW("%s(%d), rtcroomhandle is nullptr", name, __LINE__);
          return nullptr;
        }
        return on;
      },
      [] {},
      [&self](IRangeAudio* on) {
        on->registerRangeAudioObserver(self.rtcroomhandle);
        return 0;
      },
      METHOD_EXIT("%s(%d)  ret: %d", ret));
}

ROOM_METHOD(setAttenuationModel) {
  return self.shapedOn<Int32, Number>(
      info, METHOD_SITE, rangeAudio(self.m_pRtcRoom, __func__),
      METHOD_LINE("%s(%d) param is not valid"),
      [detail = METHOD_DETAIL("%s(%d) param is not valid enable: %d type: %d cofficient: %f")](
          IRangeAudio* range, int32_t type, double coefficient) {
        // Narrowed once, so that the detail line shows the value the SDK gets: 16777217 becomes
        // 16777216 in both.
        const float narrowed = static_cast<float>(coefficient);
        // Both integer fields show the type.
        detail(type, type, static_cast<double>(narrowed));
        // There is no gone() test because both arguments arrive as plain numbers: no key is read
        // here, so no getter can run between finding range and this call.
        return range->setAttenuationModel(static_cast<tavrortc::AttenuationType>(type), narrowed);
      },
      METHOD_EXIT("%s(%d)  ret: %d", ret));
}

ROOM_METHOD(enableSpatialAudio) {
  bool enabled = false;
  return self.shapedOn<Bool>(
      info, METHOD_SITE, spatialAudio(self.m_pRtcRoom, __func__),
      METHOD_LINE("%s(%d) param is not valid"),
      [&](ISpatialAudio* spatial, bool enable) {
        enabled = enable;
        spatial->enableSpatialAudio(enable);
        return 0;
      },
      METHOD_EXIT("%s(%d)  enable: %d ret: %d", enabled, ret));
}

ROOM_METHOD(updateSpatialPosition) {
  return self.shapedOn<Object>(
      info, METHOD_SITE, spatialAudio(self.m_pRtcRoom, __func__),
      METHOD_LINE("%s(%d) param is not valid"),
      [detail = METHOD_DETAIL("%s(%d) param is not valid x: %d y: %d z: %d"),
       gone = self.roomGone(__func__)](ISpatialAudio* spatial, Napi::Object position) {
        tavrortc::SpatialPoint point = readPoint(position);
        detail(point.x, point.y, point.z);
        if (gone()) return -1;
        return spatial->updateSpatialPosition(&point);
      },
      METHOD_EXIT("%s(%d)  %d", ret));
}

ROOM_METHOD(updateSelfOrientation) {
  return self.shapedOn<Object>(
      info, METHOD_SITE, spatialAudio(self.m_pRtcRoom, __func__),
      METHOD_LINE("%s(%d) param is not valid"),
      [forwardLine = METHOD_DETAIL("%s(%d) forward-x: %f forward-y: %f forward-z: %f"),
       rightLine = METHOD_DETAIL("%s(%d)  right-x: %f right-y: %f right-z: %f"),
       gone = self.roomGone(__func__)](ISpatialAudio* spatial, Napi::Object orientation) {
        // The three objects first, then their coordinates.
        Napi::Object forward = readObject(orientation, "forward");
        Napi::Object right = readObject(orientation, "right");
        Napi::Object up = readObject(orientation, "up");
        tavrortc::SelfOrientationVectors vectors;
        // Coordinates are read vector by vector, and a failure zeroes all that follow. Without a
        // "right" key, forward keeps its values while right and up become 0 throughout.
        vectors.forward = readVector(forward);
        vectors.right = readVector(right);
        vectors.up = readVector(up);
        const tavrortc::OrientationVector& f = vectors.forward;
        const tavrortc::OrientationVector& r = vectors.right;
        // Only forward and right are logged; up goes to the SDK without a line.
        forwardLine(static_cast<double>(f.x), static_cast<double>(f.y), static_cast<double>(f.z));
        rightLine(static_cast<double>(r.x), static_cast<double>(r.y), static_cast<double>(r.z));
        if (gone()) return -1;
        return spatial->updateSelfOrientation(&vectors);
      },
      METHOD_EXIT("%s(%d)  ret: %d", ret));
}

ROOM_METHOD(disableRemoteOrientation) {
  // There are no arguments to test, so the list of kinds is empty and the refusal writes nothing.
  return self.shapedOn<>(
      info, METHOD_SITE, spatialAudio(self.m_pRtcRoom, __func__), [] {},
      [](ISpatialAudio* spatial) {
        spatial->disableRemoteOrientation();
        return 0;
      },
      METHOD_EXIT("%s(%d)  ret: %d", ret));
}
