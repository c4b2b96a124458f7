// Engine events: connection, warnings, errors, video sizes and first video
// frames, system statistics, log reports.
#include "OMLog.h"
#include "TavroRTCVideo.h"
#include "event_delivery.h"
#include "payload.h"

namespace {

// {code}, with the event's own line just before the callback.
std::unique_ptr<EventClosure> codeEvent(const char* type, const char* codeLine, int code) {
  // codeLine is captured as a bare pointer, so it must outlive the closure. The callers pass
  // string literals, which last for the whole program.
  return eventClosure(type, kCallbackLines, [codeLine, code](Payload& p) {
    p.Signed("code", code);
    // codeLine is used as the format and must hold exactly one %d. With code 5, the line for
    // onWarning reads "onWarning, callback, warn: 5".
    OMLog::Printf(OMLOG_INFO, codeLine, code);
  });
}

// {index, info} of a local video stream.
std::unique_ptr<EventClosure> localFrameEvent(const char* type, tavrortc::StreamIndex index,
                                              const tavrortc::VideoFrameInfo& info) {
  // index and info are captured by value, so the caller's reference to info need not stay valid
  // after the event is posted.
  return eventClosure(type, kCallbackLines, [index, info](Payload& p) {
    p.Unsigned("index", static_cast<uint32_t>(index));
    // The arguments match those in remoteFrameEvent, so info is written the same way for local and
    // remote streams.
    setFrameInfo(p, "info", info, false, true);
  });
}

// {key, info} of a remote video stream.
std::unique_ptr<EventClosure> remoteFrameEvent(const char* type,
                                               const tavrortc::RemoteStreamKey& key,
                                               const tavrortc::VideoFrameInfo& info) {
  // From runs while the lambda is being created, before the event is posted. The engine's key is
  // therefore read during the callback and not when the payload is built.
  return eventClosure(type, kCallbackLines, [key = StreamKeyCopy::From(key), info](Payload& p) {
    setStreamKey(p, KeyLayout::UserRoomIndex, key, true);
    setFrameInfo(p, "info", info, false, true);
  });
}

}  // namespace

// The post is written inside the macro's argument. Its commas sit within postEvent's own
// parentheses, so the preprocessor still sees a single argument.
void TavroRTCVideo::onWarning(int warn) {
  POST_WITH_STATUS(postEvent(__func__, codeEvent(__func__, "onWarning, callback, warn: %d", warn)));
}

// This is the engine error with a code alone; its type stays onError, while the overload with a
// message text posts onASRError.
void TavroRTCVideo::onError(int err) {
  POST_WITH_STATUS(postEvent(__func__, codeEvent(__func__, "onError, callback, err: %d", err)));
}

// The state has no helper of its own: the builder writes the number under one key, cast to
// uint32_t.
void TavroRTCVideo::onConnectionStateChanged(tavrortc::ConnectionState state) {
  POST_WITH_STATUS(postEvent(__func__, eventClosure(__func__, kCallbackLines, [state](Payload& p) {
                               p.Unsigned("state", static_cast<uint32_t>(state));
                             })));
}

// info arrives by value here and by reference in onLocalVideoSizeChanged. Both end as a copy
// inside the closure, so the two events differ in type and not in content.
void TavroRTCVideo::onFirstLocalVideoFrameCaptured(tavrortc::StreamIndex index,
                                                   tavrortc::VideoFrameInfo info) {
  POST_WITH_STATUS(postEvent(__func__, localFrameEvent(__func__, index, info)));
}

void TavroRTCVideo::onLocalVideoSizeChanged(tavrortc::StreamIndex index,
                                            const tavrortc::VideoFrameInfo& info) {
  POST_WITH_STATUS(postEvent(__func__, localFrameEvent(__func__, index, info)));
}

// key is this call's own copy of the struct, yet the closure still takes a StreamKeyCopy of it,
// since the parameter ends with the call.
void TavroRTCVideo::onRemoteVideoSizeChanged(tavrortc::RemoteStreamKey key,
                                             const tavrortc::VideoFrameInfo& info) {
  POST_WITH_STATUS(postEvent(__func__, remoteFrameEvent(__func__, key, info)));
}

void TavroRTCVideo::onFirstRemoteVideoFrameRendered(tavrortc::RemoteStreamKey key,
                                                    const tavrortc::VideoFrameInfo& info) {
  POST_WITH_STATUS(postEvent(__func__, remoteFrameEvent(__func__, key, info)));
}

// Keeps the status in a variable because its closing line is written out here, unlike the
// neighbouring events that use POST_WITH_STATUS.
void TavroRTCVideo::onFirstRemoteVideoFrameDecoded(tavrortc::RemoteStreamKey key,
                                                   const tavrortc::VideoFrameInfo& info) {
  LOG_ENTRY();
  napi_status status = postEvent(__func__, remoteFrameEvent(__func__, key, info));
  // The status is that of posting, not of the listener's callback; 0 is napi_ok.
  OM_LOGI("-%s(%d) status: %d", __func__, __LINE__, (int)status);
}

// stats is copied whole into the closure, so the builder reads the figures as they were when the
// engine reported them.
void TavroRTCVideo::onSysStats(const tavrortc::SysStats& stats) {
  // The memory totals go through Uint64, so a value such as 5000000000, too big for 32 bits, is
  // not narrowed here. The usages and ratios are doubles.
  postEvent(__func__, eventClosure(__func__, kNoLines, [stats](Payload& p) {
              p.Unsigned("cpu_cores", stats.cpu_cores)
                  .Double("cpu_app_usage", stats.cpu_app_usage)
                  .Double("cpu_total_usage", stats.cpu_total_usage)
                  .Double("memory_usage", stats.memory_usage)
                  .Uint64("full_memory", stats.full_memory)
                  .Uint64("total_memory_usage", stats.total_memory_usage)
                  .Uint64("free_memory", stats.free_memory)
                  .Double("memory_ratio", stats.memory_ratio)
                  .Double("total_memory_ratio", stats.total_memory_ratio);
            }));
}

void TavroRTCVideo::onLogReport(const char* log_type, const char* log_content) {
  // Both texts are taken over before the closure exists and then moved into it, which spares a
  // second copy of what may be a long log text.
  std::string type = ownText(log_type);
  std::string content = ownText(log_content);
  postEvent(__func__,
            eventClosure(__func__, kNoLines,
                         [type = std::move(type), content = std::move(content)](Payload& p) {
                           p.Str("log_type", type).Str("log_content", content);
                         }));
}
