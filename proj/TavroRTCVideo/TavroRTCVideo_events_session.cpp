// Placeholder bodies: filled in by the events that follow.
#include "TavroRTCVideo.h"

// Login and messaging outside rooms.
void TavroRTCVideo::onLoginResult(const char*, int, int) {}
void TavroRTCVideo::onLogout() {}
void TavroRTCVideo::onServerParamsSetResult(int) {}
void TavroRTCVideo::onGetPeerOnlineStatus(const char*, int) {}
void TavroRTCVideo::onUserMessageReceivedOutsideRoom(const char*, const char*) {}
void TavroRTCVideo::onUserBinaryMessageReceivedOutsideRoom(const char*, int, const uint8_t*) {}
void TavroRTCVideo::onUserMessageSendResultOutsideRoom(int64_t, int) {}
void TavroRTCVideo::onServerMessageSendResult(int64_t, int, const tavrortc::ServerACKMsg&) {}

// Speech recognition, network detection, devices, echo test.
void TavroRTCVideo::onSuccess() {}
void TavroRTCVideo::onMessage(const char*) {}
void TavroRTCVideo::onError(int, const char*) {}
void TavroRTCVideo::onNetworkDetectionResult(tavrortc::NetworkDetectionLinkType,
                                             tavrortc::NetworkQuality, int, double, int, int) {}
void TavroRTCVideo::onNetworkDetectionStopped(tavrortc::NetworkDetectionStopReason) {}
void TavroRTCVideo::onEchoTestResult(tavrortc::EchoTestResult) {}
void TavroRTCVideo::onVideoDeviceStateChanged(const char*, tavrortc::RTCVideoDeviceType,
                                              tavrortc::MediaDeviceState,
                                              tavrortc::MediaDeviceError) {}
void TavroRTCVideo::onAudioDeviceStateChanged(const char*, tavrortc::RTCAudioDeviceType,
                                              tavrortc::MediaDeviceState,
                                              tavrortc::MediaDeviceError) {}
void TavroRTCVideo::onAudioPlaybackDeviceTestVolume(int) {}

// Audio properties reports.
void TavroRTCVideo::onRemoteAudioPropertiesReport(const tavrortc::RemoteAudioPropertiesInfo*, int,
                                                  int) {}
void TavroRTCVideo::onLocalAudioPropertiesReport(const tavrortc::LocalAudioPropertiesInfo*, int) {}

// Active speaker, mixing progress, public streams, stream push.
void TavroRTCVideo::onActiveSpeaker(const char*, const char*) {}
void TavroRTCVideo::onAudioMixingPlayingProgress(int, int64_t) {}
void TavroRTCVideo::onPlayPublicStreamResult(const char*, int) {}
void TavroRTCVideo::onPublicStreamSEIMessageReceived(const char*, const uint8_t*, int) {}
void TavroRTCVideo::onFirstPublicStreamVideoFrameDecoded(const char*,
                                                         const tavrortc::VideoFrameInfo&) {}
void TavroRTCVideo::onPushPublicStreamResult(const char*, const char*, int) {}
void TavroRTCVideo::onFirstPublicStreamAudioFrame(const char*) {}
void TavroRTCVideo::onStreamPushEvent(tavrortc::SingleStreamPushEvent, const char*, int) {}

// Recording.
void TavroRTCVideo::onRecordingStateUpdate(tavrortc::StreamIndex, tavrortc::RecordingState,
                                           tavrortc::RecordingErrorCode, tavrortc::RecordingInfo) {}
void TavroRTCVideo::onRecordingProgressUpdate(tavrortc::StreamIndex, tavrortc::RecordingProgress,
                                              tavrortc::RecordingInfo) {}
