// The stand-in's engine operations: video effects, background and watermarks.
#pragma once

#include "PelmoraRTC/PelmoraRTC.h"

namespace standin {

class StandInEffects : public virtual tavrortc::IRTCVideoEffects {
 public:
};

}  // namespace standin
