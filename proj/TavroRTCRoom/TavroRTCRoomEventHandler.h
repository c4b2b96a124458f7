// The room's listener: copies each room event into a closure and queues it on
// the room's own thread-safe function.
#pragma once

#include "OMLog.h"
#include "PelmoraRTC/PelmoraRTC.h"
#include "event_delivery.h"
#include "payload.h"

using tavrortc::IRangeAudioObserver;

class TavroRTCRoomEventHandler : public tavrortc::IRTCRoomEventHandler, public IRangeAudioObserver {
 public:
  TavroRTCRoomEventHandler() = default;
  ~TavroRTCRoomEventHandler() override = default;

  // Room state, users and streams.
  void onRoomStateChanged(const char* room_id, const char* uid, int state,
                          const char* extra_info) override;
  void onStreamStateChanged(const char* room_id, const char* uid, int state,
                            const char* extra_info) override;
  void onTokenWillExpire() override;
  void onUserJoined(const tavrortc::UserInfo& user_info, int elapsed) override;
  void onUserLeave(const char* uid, tavrortc::UserOfflineReason reason) override;
  void onUserPublishStream(const char* uid, tavrortc::MediaStreamType type) override;
  void onUserUnpublishStream(const char* uid, tavrortc::MediaStreamType type,
                             tavrortc::StreamRemoveReason reason) override;
  void onUserPublishScreen(const char* uid, tavrortc::MediaStreamType type) override;
  void onUserUnpublishScreen(const char* uid, tavrortc::MediaStreamType type,
                             tavrortc::StreamRemoveReason reason) override;
  void onStreamSubscribed(tavrortc::SubscribeState state_code, const char* user_id,
                          const tavrortc::SubscribeConfig& info) override;
  void onVideoStreamBanned(const char* uid, bool banned) override;
  void onAVSyncStateChange(tavrortc::AVSyncState state) override;
  void onAudioStreamBanned(const char* uid, bool banned) override;

  // Statistics and network quality.
  void onLeaveRoom(const tavrortc::RtcRoomStats& stats) override;
  void onRoomStats(const tavrortc::RtcRoomStats& stats) override;
  void onLocalStreamStats(const tavrortc::LocalStreamStats& stats) override;
  void onRemoteStreamStats(const tavrortc::RemoteStreamStats& stats) override;
  void onNetworkQuality(const tavrortc::NetworkQualityStats& local_quality,
                        const tavrortc::NetworkQualityStats* remote_qualities,
                        int remote_quality_num) override;

  // Messages.
  void onRoomMessageReceived(const char* uid, const char* message) override;
  void onRoomBinaryMessageReceived(const char* uid, int size, const uint8_t* message) override;
  void onUserMessageReceived(const char* uid, const char* message) override;
  void onUserBinaryMessageReceived(const char* uid, int size, const uint8_t* message) override;
  void onUserMessageSendResult(int64_t msgid, int error) override;
  void onRoomMessageSendResult(int64_t msgid, int error) override;

  // Forwarding to other rooms.
  void onForwardStreamStateChanged(tavrortc::ForwardStreamStateInfo* infos,
                                   int info_count) override;
  void onForwardStreamEvent(tavrortc::ForwardStreamEventInfo* infos, int info_count) override;

  // Range audio.
  void onRangeAudioInfo(const tavrortc::RangeAudioInfo* range_audio_info, int len) override;

  // The room's thread-safe function; set once by the room before the handler
  // is installed. Without a function every event is dropped (napi_invalid_arg).
  EventChannel m_tsfn;
};

// The SDK-thread lines every room event shares around its post: the entry
// line, then, after queueing closure, the status line with the post's status.
// A room has no destroying mark.
#define ROOM_POST(closure) POST_WITH_STATUS(postEvent(m_tsfn, __func__, closure))

// An ordinary room event named after the calling operation, with its keys set
// by fill; most room events write "<Type>, +callback" and "<Type>, -callback".
#define ROOM_EVENT(...) ROOM_POST(eventClosure(__func__, kCallbackLines, __VA_ARGS__))
