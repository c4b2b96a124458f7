// One sink per played public stream: hands every frame to the engine's raw
// video frame path.
#pragma once

#include <string>

#include "PelmoraRTC/PelmoraRTC.h"

class TavroRTCVideo;

class TavroRTCVideoSink : public tavrortc::IVideoSink {
 public:
  TavroRTCVideoSink(const char* streamId, TavroRTCVideo* owner);
  ~TavroRTCVideoSink() override;

  bool onFrame(tavrortc::IVideoFrame* frame) override;
  int getRenderElapse() override;
  void release() override;

  const std::string& streamId() const { return m_streamId; }

 private:
  std::string m_streamId;
  TavroRTCVideo* m_pOwner;
};
