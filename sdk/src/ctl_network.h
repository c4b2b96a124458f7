// The stand-in's engine operations: network, priority, encryption and runtime settings.
#pragma once

#include "PelmoraRTC/PelmoraRTC.h"

namespace standin {

class StandInNetwork : public virtual tavrortc::IRTCVideoNetwork {
 public:
};

}  // namespace standin
