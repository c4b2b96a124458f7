// Umbrella header of the engine SDK.
#pragma once

#include "IAudioDeviceManager.h"
#include "IAudioMixingManager.h"
#include "IRTCRoom.h"
#include "IRTCVideo.h"
#include "IRTCVideoEventHandler.h"
#include "IScreenCaptureSourceList.h"
#include "IVideoEffect.h"
#include "IVideoDeviceManager.h"
#include "IVideoFrame.h"
#include "rtc_defines.h"
#include "rtc_video_defines.h"
#include "IStreamParams.h"
