// The stand-in's engine operations: live transcoding, single-stream push and public streams.
#pragma once

#include "PelmoraRTC/PelmoraRTC.h"

namespace standin {

class StandInStreaming : public virtual tavrortc::IRTCVideoStreaming {
 public:
};

}  // namespace standin
