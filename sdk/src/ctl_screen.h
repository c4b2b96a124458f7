// The stand-in's engine operations: screen capture sources, capture control and screen audio.
#pragma once

#include "PelmoraRTC/PelmoraRTC.h"

namespace standin {

class StandInScreen : public virtual tavrortc::IRTCVideoScreen {
 public:
};

}  // namespace standin
