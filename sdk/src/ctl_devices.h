// The stand-in's engine operations: audio and video devices and device tests.
#pragma once

#include "PelmoraRTC/PelmoraRTC.h"

namespace standin {

class StandInDevices : public virtual tavrortc::IRTCVideoDevices {
 public:
};

}  // namespace standin
