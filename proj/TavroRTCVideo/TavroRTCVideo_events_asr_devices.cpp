// Engine events: speech recognition, network detection, echo test, device
// state and playback test volume.
#include "OMLog.h"
#include "TavroRTCVideo.h"
#include "event_delivery.h"
#include "payload.h"

namespace {

// Video and audio device state changes share one payload; the device type
// enumeration differs.
std::unique_ptr<EventClosure> deviceStateEvent(const char* type, const char* device_id,
                                               int32_t device_type,
                                               tavrortc::MediaDeviceState device_state,
                                               tavrortc::MediaDeviceError device_error) {
  // The builder works on its own captures, so it can run after the engine callback has returned.
  // The id becomes owned text while device_id is still valid, and the three numbers are captured
  // by value.
  return eventClosure(
      type, kDebugLines,
      [id = ownText(device_id), device_type, device_state, device_error](Payload& p) {
        // The device type is written signed because it arrives as int32_t, while state and error
        // are cast to uint32_t first. A negative enumerator would change in that cast: -1 would be
        // handed on as 4294967295.
        p.Str("device_id", id)
            .Signed("device_type", device_type)
            .Unsigned("device_state", static_cast<uint32_t>(device_state))
            .Unsigned("device_error", static_cast<uint32_t>(device_error));
      });
}

}  // namespace

// postEvent gets the method name, onSuccess, but the event type is the literal onASRSuccess. The
// two strings are not interchangeable: the first names the caller, the second names the event.
void TavroRTCVideo::onSuccess() {
  postEvent(__func__, bareEventClosure("onASRSuccess", kCallbackLines));
  LOG_EXIT();
}

// Unlike the success and error events of speech recognition, this one uses the bare method name as
// its event type, with no ASR in it.
void TavroRTCVideo::onMessage(const char* message) {
  postEvent(__func__, eventClosure(__func__, kCallbackLines, [text = ownText(message)](Payload& p) {
              p.Str("message", text);
            }));
  LOG_EXIT();
}

// __func__ carries neither class nor parameter types, so this overload and onError(int) both yield
// onError. The literal onASRError is what keeps the two events apart.
void TavroRTCVideo::onError(int error_code, const char* error_message) {
  postEvent(__func__, eventClosure("onASRError", kCallbackLines,
                                   [error_code, text = ownText(error_message)](Payload& p) {
                                     p.Signed("error_code", error_code).Str("error_message", text);
                                   }));
  LOG_EXIT();
}

void TavroRTCVideo::onNetworkDetectionResult(tavrortc::NetworkDetectionLinkType type,
                                             tavrortc::NetworkQuality quality, int rtt,
                                             double lost_rate, int bitrate, int jitter) {
  postEvent(__func__, eventClosure(__func__, kDebugLines,
                                   [type, quality, rtt, lost_rate, bitrate, jitter](Payload& p) {
                                     // The bitrate parameter goes out under the key bit_rate; the
                                     // other keys match their parameter names. lost_rate stays a
                                     // double, so a fraction such as 0.25 is not cut to 0.
                                     p.Unsigned("type", static_cast<uint32_t>(type))
                                         .Unsigned("quality", static_cast<uint32_t>(quality))
                                         .Signed("rtt", rtt)
                                         .Double("lost_rate", lost_rate)
                                         .Signed("bit_rate", bitrate)
                                         .Signed("jitter", jitter);
                                   }));
}

// The format string belongs to the value: it holds one %d, for reason, and would have to change
// together with the value's type.
void TavroRTCVideo::onNetworkDetectionStopped(tavrortc::NetworkDetectionStopReason reason) {
  postEvent(__func__, valueEventClosure(__func__, "reason", reason, true,
                                        "onNetworkDetectionStopped: reason %d, -callback"));
  LOG_EXIT();
}

void TavroRTCVideo::onEchoTestResult(tavrortc::EchoTestResult result) {
  postEvent(__func__, valueEventClosure(__func__, "result", result, false,
                                        "onEchoTestResult: result %d, -callback"));
  LOG_EXIT();
}

// Passing __func__ as the type is what tells video from audio, since the payload has the same four
// keys. device_type converts to int32_t implicitly, which a scoped enum would not do.
void TavroRTCVideo::onVideoDeviceStateChanged(const char* device_id,
                                              tavrortc::RTCVideoDeviceType device_type,
                                              tavrortc::MediaDeviceState device_state,
                                              tavrortc::MediaDeviceError device_error) {
  postEvent(__func__,
            deviceStateEvent(__func__, device_id, device_type, device_state, device_error));
}

// An audio device type and a video device type may share a number, so device_type has to be read
// together with the event type.
void TavroRTCVideo::onAudioDeviceStateChanged(const char* device_id,
                                              tavrortc::RTCAudioDeviceType device_type,
                                              tavrortc::MediaDeviceState device_state,
                                              tavrortc::MediaDeviceError device_error) {
  postEvent(__func__,
            deviceStateEvent(__func__, device_id, device_type, device_state, device_error));
}

void TavroRTCVideo::onAudioPlaybackDeviceTestVolume(int volume) {
  postEvent(__func__, valueEventClosure(__func__, "volume", volume, false,
                                        "onAudioPlaybackDeviceTestVolume: volume %d, -callback"));
  LOG_EXIT();
}
