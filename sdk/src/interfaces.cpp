// Out-of-line destructors: the interfaces' type information lives in this library.
#include "PelmoraRTC/PelmoraRTC.h"

namespace tavrortc {
IVideoFrame::~IVideoFrame() = default;
IAudioFrame::~IAudioFrame() = default;
IDataFrame::~IDataFrame() = default;
IVideoSink::~IVideoSink() = default;
IRTCVideoEventHandler::~IRTCVideoEventHandler() = default;
ISpeechRecognitionEventHandler::~ISpeechRecognitionEventHandler() = default;
IVideoFrameObserver::~IVideoFrameObserver() = default;
ITranscoderObserver::~ITranscoderObserver() = default;
IAudioFrameObserver::~IAudioFrameObserver() = default;
ISingleStreamPushObserver::~ISingleStreamPushObserver() = default;
IRTCVideo::~IRTCVideo() = default;
IRTCVideoAudio::~IRTCVideoAudio() = default;
IRTCVideoCapture::~IRTCVideoCapture() = default;
IRTCVideoDevices::~IRTCVideoDevices() = default;
IRTCVideoMixing::~IRTCVideoMixing() = default;
IRTCVideoScreen::~IRTCVideoScreen() = default;
IRTCVideoEffects::~IRTCVideoEffects() = default;
IRTCVideoNetwork::~IRTCVideoNetwork() = default;
IRTCVideoMessaging::~IRTCVideoMessaging() = default;
IRTCVideoRecording::~IRTCVideoRecording() = default;
IRTCVideoStreaming::~IRTCVideoStreaming() = default;
IRTCRoomEventHandler::~IRTCRoomEventHandler() = default;
IRangeAudioObserver::~IRangeAudioObserver() = default;
IRangeAudio::~IRangeAudio() = default;
ISpatialAudio::~ISpatialAudio() = default;
IRTCRoom::~IRTCRoom() = default;
}  // namespace tavrortc
