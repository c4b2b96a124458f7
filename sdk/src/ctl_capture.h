// The stand-in's engine operations: video capture and encoder settings.
#pragma once

#include "PelmoraRTC/PelmoraRTC.h"

namespace standin {

class StandInCapture : public virtual tavrortc::IRTCVideoCapture {
 public:
};

}  // namespace standin
