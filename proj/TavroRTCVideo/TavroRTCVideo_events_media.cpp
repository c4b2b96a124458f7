// Engine events: connection, warnings, media state, first frames, SEI and mixing.
#include "OMLog.h"
#include "TavroRTCVideo.h"
#include "payload.h"

//
void TavroRTCVideo::onWarning(int warn) {
  LOG_ENTRY();
  WARN_IF_DESTROYING();
  napi_status status = m_tsfn.PostFn([warn](Napi::Env env, Napi::Function callback) {
    OM_LOGI("onWarning, +callback");
    EventObject event(env, "onWarning");
    event.payload().Signed("code", warn);
    OM_LOGI("onWarning, callback, warn: %d", warn);
    event.Call(callback);
    OM_LOGI("onWarning, -callback");
  });
  LOG_STATUS(status);
}
void TavroRTCVideo::onError(int) {}
void TavroRTCVideo::onConnectionStateChanged(tavrortc::ConnectionState state) {
  LOG_ENTRY();
  WARN_IF_DESTROYING();
  napi_status status = m_tsfn.PostFn([state](Napi::Env env, Napi::Function callback) {
    OM_LOGI("onConnectionStateChanged, +callback");
    EventObject event(env, "onConnectionStateChanged");
    event.payload().Unsigned("state", static_cast<uint32_t>(state));
    event.Call(callback);
    OM_LOGI("onConnectionStateChanged, -callback");
  });
  LOG_STATUS(status);
}
void TavroRTCVideo::onFirstLocalVideoFrameCaptured(tavrortc::StreamIndex,
                                                   tavrortc::VideoFrameInfo) {}
void TavroRTCVideo::onLocalVideoSizeChanged(tavrortc::StreamIndex,
                                            const tavrortc::VideoFrameInfo&) {}
void TavroRTCVideo::onRemoteVideoSizeChanged(tavrortc::RemoteStreamKey,
                                             const tavrortc::VideoFrameInfo&) {}
void TavroRTCVideo::onFirstRemoteVideoFrameRendered(tavrortc::RemoteStreamKey,
                                                    const tavrortc::VideoFrameInfo&) {}
void TavroRTCVideo::onFirstRemoteVideoFrameDecoded(tavrortc::RemoteStreamKey,
                                                   const tavrortc::VideoFrameInfo&) {}
void TavroRTCVideo::onSysStats(const tavrortc::SysStats&) {}
void TavroRTCVideo::onLogReport(const char*, const char*) {}

// Local and remote media state.
void TavroRTCVideo::onSimulcastSubscribeFallback(const tavrortc::RemoteStreamSwitch&) {}
void TavroRTCVideo::onLocalAudioStateChanged(tavrortc::LocalAudioStreamState,
                                             tavrortc::LocalAudioStreamError) {}
void TavroRTCVideo::onUserStartAudioCapture(const char*, const char*) {}
void TavroRTCVideo::onUserStopAudioCapture(const char*, const char*) {}
void TavroRTCVideo::onFirstRemoteAudioFrame(const tavrortc::RemoteStreamKey&) {}
void TavroRTCVideo::onRemoteAudioStateChanged(const tavrortc::RemoteStreamKey&,
                                              tavrortc::RemoteAudioState,
                                              tavrortc::RemoteAudioStateChangeReason) {}
void TavroRTCVideo::onLocalVideoStateChanged(tavrortc::StreamIndex, tavrortc::LocalVideoStreamState,
                                             tavrortc::LocalVideoStreamError) {}
void TavroRTCVideo::onRemoteVideoStateChanged(tavrortc::RemoteStreamKey, tavrortc::RemoteVideoState,
                                              tavrortc::RemoteVideoStateChangeReason) {}
void TavroRTCVideo::onUserStartVideoCapture(const char*, const char*) {}
void TavroRTCVideo::onUserStopVideoCapture(const char*, const char*) {}
void TavroRTCVideo::onFirstLocalAudioFrame(tavrortc::StreamIndex) {}

// First-frame send and play state.
void TavroRTCVideo::onAudioFrameSendStateChanged(const char*, const tavrortc::RtcUser&,
                                                 tavrortc::FirstFrameSendState) {}
void TavroRTCVideo::onVideoFrameSendStateChanged(const char*, const tavrortc::RtcUser&,
                                                 tavrortc::FirstFrameSendState) {}
void TavroRTCVideo::onScreenVideoFrameSendStateChanged(const char*, const tavrortc::RtcUser&,
                                                       tavrortc::FirstFrameSendState) {}
void TavroRTCVideo::onAudioFramePlayStateChanged(const char*, const tavrortc::RtcUser&,
                                                 tavrortc::FirstFramePlayState) {}
void TavroRTCVideo::onVideoFramePlayStateChanged(const char*, const tavrortc::RtcUser&,
                                                 tavrortc::FirstFramePlayState) {}
void TavroRTCVideo::onScreenVideoFramePlayStateChanged(const char*, const tavrortc::RtcUser&,
                                                       tavrortc::FirstFramePlayState) {}

// SEI, audio mixing, network type, performance alarms, stream mixing.
void TavroRTCVideo::onSEIMessageReceived(tavrortc::RemoteStreamKey, const uint8_t*, int) {}
void TavroRTCVideo::onAudioMixingStateChanged(int, tavrortc::AudioMixingState,
                                              tavrortc::AudioMixingError) {}
void TavroRTCVideo::onNetworkTypeChanged(tavrortc::NetworkType) {}
void TavroRTCVideo::onPerformanceAlarms(tavrortc::PerformanceAlarmMode, const char*,
                                        tavrortc::PerformanceAlarmReason,
                                        const tavrortc::SourceWantedData&) {}
void TavroRTCVideo::onStreamMixingEvent(tavrortc::StreamMixingEvent, const char*,
                                        tavrortc::StreamMixingErrorCode,
                                        tavrortc::StreamMixingType) {}
