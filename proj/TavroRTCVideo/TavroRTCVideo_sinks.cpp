// Public-stream video sinks: one per stream id, owned by the engine object.
#include "OMLog.h"
#include "TavroRTCVideo.h"
#include "TavroRTCVideoSink.h"
#include "control_shape.h"

// A static object, so its constructor runs when the module is loaded. The names are what the table
// pairs with the two members; a method added below needs its own entry here.
static TavroRTCVideo::Methods::Add sinkMethods{
    {"setPublicStreamVideoSink", &TavroRTCVideo::setPublicStreamVideoSink},
    {"unsetPublicStreamVideoSink", &TavroRTCVideo::unsetPublicStreamVideoSink},
};

// Position of the first listed sink for id, or -1; logs each sink passed.
static int findSink(const std::vector<TavroRTCVideoSink*>& sinks, const std::string& id,
                    const char* func) {
  // A linear search in insertion order, comparing the id each sink was created with.
  for (size_t i = 0; i < sinks.size(); ++i) {
    OM_LOGI("+%s(%d) address: %p", func, __LINE__, (void*)sinks[i]);
    if (sinks[i]->streamId() == id) return static_cast<int>(i);
  }
  return -1;
}

Napi::Value TavroRTCVideo::setPublicStreamVideoSink(const Napi::CallbackInfo& info) {
  return control<methodarg::Text>(
      *this, info, METHOD_SITE, METHOD_LINE("%s(%d), Param is invalid"),
      [this, name = __func__](tavrortc::IRTCVideo* video, const std::string& id) {
        // Setting an id twice creates nothing and makes no second SDK call; the method still
        // answers 0.
        if (findSink(m_videoSinks, id, name) < 0) {
          // The vector holds raw owning pointers: the sink made here is deleted in
          // unsetPublicStreamVideoSink, not by the vector.
          auto* sink = new TavroRTCVideoSink(id.c_str(), this);
          m_videoSinks.push_back(sink);
          video->setPublicStreamVideoSink(id.c_str(), sink, tavrortc::kVideoPixelFormatI420);
        }
        OM_LOGI("+%s(%d) size: %d", name, __LINE__, (int)m_videoSinks.size());
        return 0;
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

Napi::Value TavroRTCVideo::unsetPublicStreamVideoSink(const Napi::CallbackInfo& info) {
  return control<methodarg::Text>(
      *this, info, METHOD_SITE, METHOD_LINE("%s(%d), Param is invalid"),
      [this, name = __func__](tavrortc::IRTCVideo* video, const std::string& id) {
        int pos = findSink(m_videoSinks, id, name);
        if (pos >= 0) {
          // The pointer is saved first because erase drops the slot without deleting the object.
          TavroRTCVideoSink* sink = m_videoSinks[pos];
          m_videoSinks.erase(m_videoSinks.begin() + pos);
          OM_LOGI("+%s(%d) size: %d", name, __LINE__, (int)m_videoSinks.size());
          // The SDK lets go of the sink before it is deleted.
          video->setPublicStreamVideoSink(id.c_str(), nullptr, tavrortc::kVideoPixelFormatI420);
          delete sink;
        }
        // pos is the index before the removal. For an id with no sink it is -1, nothing is
        // released, and the answer is still 0.
        OM_LOGI("完成清除内存 pos: %d, streamId: %s", pos, id.c_str());
        return 0;
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}
