// The stand-in's engine operations: messaging outside rooms.
#pragma once

#include "PelmoraRTC/PelmoraRTC.h"

namespace standin {

class StandInMessaging : public virtual tavrortc::IRTCVideoMessaging {
 public:
};

}  // namespace standin
