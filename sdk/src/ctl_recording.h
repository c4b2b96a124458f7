// The stand-in's engine operations: file recording and speech recognition.
#pragma once

#include "PelmoraRTC/PelmoraRTC.h"

namespace standin {

class StandInRecording : public virtual tavrortc::IRTCVideoRecording {
 public:
};

}  // namespace standin
