// The room interface, its event handler and the positional audio interfaces.
#pragma once

#include <cstdint>

#include "rtc_room_defines.h"

namespace tavrortc {

// Room events. Every operation has an empty default body.
class PELMORA_RTC_API IRTCRoomEventHandler {
 public:
  // Public, so a handler may be deleted through this type. It has no body here, so its definition
  // must come from the linked library.
  virtual ~IRTCRoomEventHandler();
  // The casts to void only silence unused-parameter warnings. An override has to repeat the
  // signature exactly, or it becomes a separate function and this empty body runs instead; marking
  // it override lets the compiler catch that.
  virtual void onRoomStateChanged(const char* room_id, const char* uid, int state,
                                  const char* extra_info) {
    (void)room_id, (void)uid, (void)state, (void)extra_info;
  }
  virtual void onStreamStateChanged(const char* room_id, const char* uid, int state,
                                    const char* extra_info) {
    (void)room_id, (void)uid, (void)state, (void)extra_info;
  }
  // The record belongs to the caller, and nothing here promises that it outlives the call, so a
  // handler should copy what it needs later.
  virtual void onLeaveRoom(const RtcRoomStats& stats) { (void)stats; }
  virtual void onRoomWarning(int warn) { (void)warn; }
  virtual void onRoomError(int err) { (void)err; }
  virtual void onTokenWillExpire() {}
  virtual void onRoomStats(const RtcRoomStats& stats) { (void)stats; }
  virtual void onLocalStreamStats(const LocalStreamStats& stats) { (void)stats; }
  virtual void onRemoteStreamStats(const RemoteStreamStats& stats) { (void)stats; }
  virtual void onUserJoined(const UserInfo& user_info, int elapsed) {
    (void)user_info, (void)elapsed;
  }
  virtual void onUserLeave(const char* uid, UserOfflineReason reason) { (void)uid, (void)reason; }
  virtual void onMuteAllRemoteAudio(const char* uid, MuteState mute_state) {
    (void)uid, (void)mute_state;
  }
  virtual void onMuteAllRemoteVideo(const char* uid, MuteState mute_state) {
    (void)uid, (void)mute_state;
  }
  virtual void onStreamRemove(const MediaStreamInfo& stream, StreamRemoveReason reason) {
    (void)stream, (void)reason;
  }
  virtual void onStreamAdd(const MediaStreamInfo& stream) { (void)stream; }
  virtual void onUserPublishStream(const char* uid, MediaStreamType type) { (void)uid, (void)type; }
  virtual void onUserUnpublishStream(const char* uid, MediaStreamType type,
                                     StreamRemoveReason reason) {
    (void)uid, (void)type, (void)reason;
  }
  virtual void onUserPublishScreen(const char* uid, MediaStreamType type) { (void)uid, (void)type; }
  virtual void onUserUnpublishScreen(const char* uid, MediaStreamType type,
                                     StreamRemoveReason reason) {
    (void)uid, (void)type, (void)reason;
  }
  // The state comes first here and the user id second, unlike the events above that lead with an
  // id.
  virtual void onStreamSubscribed(SubscribeState state_code, const char* user_id,
                                  const SubscribeConfig& info) {
    (void)state_code, (void)user_id, (void)info;
  }
  virtual void onStreamPublishSuccess(const char* user_id, bool is_screen) {
    (void)user_id, (void)is_screen;
  }
  virtual void onRoomMessageReceived(const char* uid, const char* message) {
    (void)uid, (void)message;
  }
  // message holds size bytes that may include zeros and need no terminating one, so use size and
  // not strlen. The size stands before the pointer.
  virtual void onRoomBinaryMessageReceived(const char* uid, int size, const uint8_t* message) {
    (void)uid, (void)size, (void)message;
  }
  virtual void onUserMessageReceived(const char* uid, const char* message) {
    (void)uid, (void)message;
  }
  virtual void onUserBinaryMessageReceived(const char* uid, int size, const uint8_t* message) {
    (void)uid, (void)size, (void)message;
  }
  // msgid is the value the send call returned, which lets a caller with several messages under way
  // match each result to its message. User and room messages report through separate events.
  virtual void onUserMessageSendResult(int64_t msgid, int error) { (void)msgid, (void)error; }
  virtual void onRoomMessageSendResult(int64_t msgid, int error) { (void)msgid, (void)error; }
  virtual void onRoomModeChanged(RtcRoomMode mode) { (void)mode; }
  virtual void onSubscribe(const char* user_id, bool is_reconnect) {
    (void)user_id, (void)is_reconnect;
  }
  virtual void onUnSubscribe(const char* user_id, bool is_reconnect) {
    (void)user_id, (void)is_reconnect;
  }
  virtual void onMaximumScreenShareFpsUpdated(int fps) { (void)fps; }
  virtual void onMaximumScreenSharePixelsUpdated(int screen_pixels) { (void)screen_pixels; }
  virtual void onNeedAvatar(const char* user_id) { (void)user_id; }
  virtual void onVideoStreamBanned(const char* uid, bool banned) { (void)uid, (void)banned; }
  virtual void onAVSyncStateChange(AVSyncState state) { (void)state; }
  virtual void onAudioStreamBanned(const char* uid, bool banned) { (void)uid, (void)banned; }
  // infos points to info_count records, not to a single one. The pointer is not const, unlike the
  // arrays of onNetworkQuality and onRangeAudioInfo.
  virtual void onForwardStreamStateChanged(ForwardStreamStateInfo* infos, int info_count) {
    (void)infos, (void)info_count;
  }
  virtual void onForwardStreamEvent(ForwardStreamEventInfo* infos, int info_count) {
    (void)infos, (void)info_count;
  }
  // The local side is one record and the remote users are an array. With remote_quality_num 2,
  // elements 0 and 1 may be read; with 0, none may.
  virtual void onNetworkQuality(const NetworkQualityStats& local_quality,
                                const NetworkQualityStats* remote_qualities,
                                int remote_quality_num) {
    (void)local_quality, (void)remote_qualities, (void)remote_quality_num;
  }
};

// Range audio factors, once registered with IRangeAudio.
class PELMORA_RTC_API IRangeAudioObserver {
 public:
  // len counts records, not bytes.
  virtual void onRangeAudioInfo(const RangeAudioInfo* range_audio_info, int len) {
    (void)range_audio_info, (void)len;
  }
  virtual ~IRangeAudioObserver();
};

// Reached through IRTCRoom::getRangeAudio() and owned by the room, so a pointer to it must not be
// used after the room's destroy().
class PELMORA_RTC_API IRangeAudio {
 public:
  virtual void enableRangeAudio(bool enable) = 0;
  virtual int updateReceiveRange(const ReceiveRangeBounds* range) = 0;
  virtual int updateRangePosition(const SpatialPoint* pos) = 0;
  virtual int setAttenuationModel(AttenuationType type, float coefficient) = 0;
  // The observer is called until the room is destroyed; null stops it.
  virtual void registerRangeAudioObserver(IRangeAudioObserver* observer) = 0;

 protected:
  // Protected, so deleting through this type does not compile; the room ends the object's life.
  virtual ~IRangeAudio();
};

// The position and orientation updates return a code, while the other two operations return
// nothing and so cannot report a failure directly. This interface has no call that reverses
// disableRemoteOrientation().
class PELMORA_RTC_API ISpatialAudio {
 public:
  virtual void enableSpatialAudio(bool enable) = 0;
  virtual int updateSpatialPosition(const SpatialPoint* pos) = 0;
  virtual int updateSelfOrientation(const SelfOrientationVectors* orientation) = 0;
  virtual void disableRemoteOrientation() = 0;

 protected:
  virtual ~ISpatialAudio();
};

// A room of the engine; released only by destroy(), which returns once no
// handler call is running or can start.
class PELMORA_RTC_API IRTCRoom {
 public:
  // Free the handler and the range audio observer only after this returns, since calls into them
  // may run until then. Do not call it from inside a handler: it waits for running handler calls
  // to end, and that one could not end first.
  virtual void destroy() = 0;
  // Takes a plain pointer, so the caller keeps the handler alive for as long as the room may call
  // it.
  virtual int setRTCRoomEventHandler(IRTCRoomEventHandler* handler) = 0;
  virtual int joinRoom(const char* token, const UserInfo* user_info,
                       const RoomJoinConfig* config) = 0;
  virtual int leaveRoom() = 0;
  virtual int setUserVisibility(bool enable) = 0;
  virtual int setMultiDeviceAVSync(const char* audio_user_id) = 0;
  virtual int updateToken(const char* token) = 0;

  virtual int setRemoteVideoConfig(const char* user_id,
                                   const RemoteVideoSettings* remote_video_config) = 0;
  // Streams and screens have separate calls, each publish with an unpublish that takes the same
  // kind of type. A screen published with publishScreen is therefore withdrawn with
  // unpublishScreen.
  virtual int publishStream(MediaStreamType type) = 0;
  virtual int unpublishStream(MediaStreamType type) = 0;
  virtual int publishScreen(MediaStreamType type) = 0;
  virtual int unpublishScreen(MediaStreamType type) = 0;
  virtual int subscribeStream(const char* user_id, MediaStreamType type) = 0;
  virtual int unsubscribeStream(const char* user_id, MediaStreamType type) = 0;
  virtual int subscribeScreen(const char* user_id, MediaStreamType type) = 0;
  virtual int unsubscribeScreen(const char* user_id, MediaStreamType type) = 0;
  // Takes no user id: it covers the subscribed streams of all users at once, narrowed only by
  // type.
  virtual int pauseAllSubscribedStream(MediaStreamType type) = 0;
  virtual int resumeAllSubscribedStream(MediaStreamType type) = 0;

  // Sends answer the message id their send-result event carries.
  virtual int64_t sendUserMessage(const char* uid, const char* message, MessageConfig config) = 0;
  // length is the number of bytes at message and stands before it, as in the matching receive
  // event.
  virtual int64_t sendUserBinaryMessage(const char* uid, int length, const uint8_t* message,
                                        MessageConfig config) = 0;
  // Room messages take no MessageConfig, unlike messages to one user.
  virtual int64_t sendRoomMessage(const char* message) = 0;
  virtual int64_t sendRoomBinaryMessage(int size, const uint8_t* message) = 0;

  // Start and update take a list of destinations and return a code. Stop, pause and resume take no
  // list and return nothing, so they act on the forwarding as a whole; the state of each target
  // room arrives in onForwardStreamStateChanged.
  virtual int startForwardStreamToRooms(const ForwardDestinationList* list) = 0;
  virtual int updateForwardStreamToRooms(const ForwardDestinationList* list) = 0;
  virtual void stopForwardStreamToRooms() = 0;
  virtual void pauseForwardStreamToAllRooms() = 0;
  virtual void resumeForwardStreamToAllRooms() = 0;

  // Owned by the room; null when the feature is unavailable.
  virtual IRangeAudio* getRangeAudio() = 0;
  // Check for null before use, and do not keep the pointer beyond the room's destroy().
  virtual ISpatialAudio* getSpatialAudio() = 0;

 protected:
  // Protected so that code outside cannot delete a room and bypass destroy(), which waits for the
  // handler calls.
  virtual ~IRTCRoom();
};

}  // namespace tavrortc
