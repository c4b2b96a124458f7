// Out-of-line destructors: the interfaces' type information lives in this library.
#include "PelmoraRTC/PelmoraRTC.h"

namespace tavrortc {
// With the Itanium C++ ABI, as on Linux and macOS, a class's vtable and type information are
// emitted where its first virtual function that is neither inline nor pure is defined. Keeping the
// destructors here gives one copy for dynamic_cast to compare. A new interface that only declares
// its destructor in the header needs a line here, or linking fails.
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
IRTCRoomEventHandler::~IRTCRoomEventHandler() = default;
IRangeAudioObserver::~IRangeAudioObserver() = default;
IRangeAudio::~IRangeAudio() = default;
ISpatialAudio::~ISpatialAudio() = default;
IRTCRoom::~IRTCRoom() = default;
IAudioDeviceCollection::~IAudioDeviceCollection() = default;
IAudioDeviceManager::~IAudioDeviceManager() = default;
IVideoDeviceCollection::~IVideoDeviceCollection() = default;
IVideoDeviceManager::~IVideoDeviceManager() = default;
IAudioMixingManager::~IAudioMixingManager() = default;
}  // namespace tavrortc
