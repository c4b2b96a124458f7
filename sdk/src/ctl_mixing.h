// The stand-in's engine operations: audio mixing.
#pragma once

#include "PelmoraRTC/PelmoraRTC.h"

namespace standin {

class StandInMixing : public virtual tavrortc::IRTCVideoMixing {
 public:
};

}  // namespace standin
