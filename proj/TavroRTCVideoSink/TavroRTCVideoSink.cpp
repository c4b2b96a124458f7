/*
 * Passes each frame, together with the stream id, straight to the owner during the SDK's callback.
 * The owner is a plain pointer that must outlive the last frame; a null id becomes empty text.
 */
#include "TavroRTCVideoSink.h"

#include <cstdio>

#include "OMLog.h"
#include "TavroRTCVideo.h"

TavroRTCVideoSink::TavroRTCVideoSink(const char* streamId, TavroRTCVideo* owner)
    : m_streamId(streamId ? streamId : ""), m_pOwner(owner) {
  OM_LOGI("create VideoSink");
}

TavroRTCVideoSink::~TavroRTCVideoSink() {
  printf("TavroRTCVideoSink destructure\n");
  fflush(stdout);
}

bool TavroRTCVideoSink::onFrame(tavrortc::IVideoFrame* frame) {
  m_pOwner->onPublicStreamVideoFrame(m_streamId.c_str(), frame);
  return false;
}

int TavroRTCVideoSink::getRenderElapse() {
  LOG_ENTRY();
  return 0;
}

void TavroRTCVideoSink::release() { LOG_ENTRY(); }
