// The stand-in's engine operations: audio capture, playback and voice.
#pragma once

#include "PelmoraRTC/PelmoraRTC.h"

namespace standin {

class StandInAudio : public virtual tavrortc::IRTCVideoAudio {
 public:
};

}  // namespace standin
