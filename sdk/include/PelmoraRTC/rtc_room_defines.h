// Records and enumerations of rooms: joining, users, streams, statistics,
// forwarding and positional audio.
#pragma once

#include <cstdint>

#include "rtc_defines.h"

namespace tavrortc {

// Describes what a room exchanges with its listeners: join settings, users, published streams,
// periodic statistics, forwarding to other rooms and positions for spatial audio. The records are
// plain data with zero or null defaults, apart from the automatic publish and subscribe switches,
// which start on. Text and list pointers are borrowed, so the side that fills a record keeps their
// targets alive while it is read. In the enumeration here the values combine as bits: audio 1 and
// video 2 make both 3.
enum MediaStreamType : int32_t {
  kMediaStreamTypeAudio = 1,
  kMediaStreamTypeVideo = 2,
  kMediaStreamTypeBoth = 3,
};
enum UserOfflineReason : int32_t {
  kUserOfflineReasonQuit = 0,
  kUserOfflineReasonDropped = 1,
  kUserOfflineReasonSwitchToInvisible = 2,
  kUserOfflineReasonKickedByAdmin = 3,
};
// Zero means an ordinary unpublish, so a reason left unset reads as a normal removal.
enum StreamRemoveReason : int32_t {
  kStreamRemoveReasonUnpublish = 0,
  kStreamRemoveReasonPublishFailed = 1,
  kStreamRemoveReasonKeepLiveFailed = 2,
  kStreamRemoveReasonClientDisconnected = 3,
  kStreamRemoveReasonRepublish = 4,
  kStreamRemoveReasonOther = 5,
};
// Only zero is success. Any other value, named or not, should be handled as a failure.
enum SubscribeState : int32_t {
  kSubscribeStateSuccess = 0,
  kSubscribeStateFailedNotInRoom = 1,
  kSubscribeStateFailedStreamNotFound = 2,
  kSubscribeStateFailedOverLimit = 3,
};
// The spelling of kAVSyncStateVdieoStreamRemove is part of the interface, and code that uses it
// has to repeat it.
enum AVSyncState : int32_t {
  kAVSyncStateAVStreamSyncBegin = 0,
  kAVSyncStateAudioStreamRemove = 1,
  kAVSyncStateVdieoStreamRemove = 2,
  kAVSyncStateSetAVSyncStreamId = 3,
};
enum RtcRoomMode : int32_t { kRtcRoomModeNormal = 0, kRtcRoomModeAudioSelection = 1 };
enum RoomProfileType : int32_t { kRoomProfileTypeCommunication = 0 };
// Zero is the strictest delivery. The messages outside rooms in ctl_messaging.cpp journal this
// value and are delivered alike for all three.
enum MessageConfig : int32_t {
  kMessageConfigReliableOrdered = 0,
  kMessageConfigUnreliableOrdered = 1,
  kMessageConfigUnreliableUnordered = 2,
};
enum ForwardStreamEvent : int32_t {
  kForwardStreamEventDisconnected = 0,
  kForwardStreamEventConnected = 1,
  kForwardStreamEventInterrupt = 2,
  kForwardStreamEventDstRoomUpdated = 3,
  kForwardStreamEventUnExpectAPICall = 4,
};
enum AttenuationType : int32_t {
  kAttenuationTypeNone = 0,
  kAttenuationTypeLinear = 1,
  kAttenuationTypeExponential = 2,
};

struct UserInfo {
  const char* uid = nullptr;
  const char* extra_info = nullptr;
};

// The height comes before the width.
struct RemoteVideoSettings {
  // With this order, 1280 by 720 at 15 frames is written {15, 720, 1280}. A swapped width and
  // height still compiles, since all three have the same type.
  int32_t framerate = 0;
  int32_t resolution_height = 0;
  int32_t resolution_width = 0;
};

// A default configuration publishes and subscribes to both audio and video, so a caller who wants
// manual control has to clear the flags.
struct RoomJoinConfig {
  // A plain integer that carries a RoomProfileType value. Reading it back as the enumeration needs
  // a cast.
  int32_t room_profile_type = 0;
  bool is_auto_publish = true;
  bool is_auto_subscribe_audio = true;
  bool is_auto_subscribe_video = true;
  RemoteVideoSettings remote_video_config;
};

struct MediaStreamInfo {
  const char* user_id = nullptr;
  const char* room_id = nullptr;
  bool is_screen = false;
  bool has_video = false;
  bool has_audio = false;
};

struct SubscribeConfig {
  bool is_screen = false;
  bool sub_video = false;
  bool sub_audio = false;
  int32_t video_index = 0;
  int32_t priority = 0;
  int32_t svc_layer = 0;
  int32_t framerate = 0;
  int32_t sub_width = 0;
  int32_t sub_height = 0;
  int32_t sub_video_index = 0;
};

// Totals for the whole room connection. The order of tx and rx changes between pairs, so fill the
// fields by name and not by position.
struct RtcRoomStats {
  float txLostrate = 0;
  float rxLostrate = 0;
  int32_t rtt = 0;
  uint32_t duration = 0;
  // A 32-bit count holds at most 4294967295 bytes, just under 4 GiB.
  uint32_t tx_bytes = 0;
  uint32_t rx_bytes = 0;
  // 16 bits hold at most 65535, so a larger rate has to be limited before it is stored.
  uint16_t tx_kbitrate = 0;
  uint16_t rx_kbitrate = 0;
  uint16_t rx_audio_kbitrate = 0;
  uint16_t tx_audio_kbitrate = 0;
  uint16_t rx_video_kbitrate = 0;
  uint16_t tx_video_kbitrate = 0;
  uint16_t rx_screen_kbitrate = 0;
  uint16_t tx_screen_kbitrate = 0;
  uint32_t user_count = 0;
  double cpu_app_usage = 0;
  double cpu_total_usage = 0;
  int32_t tx_jitter = 0;
  int32_t rx_jitter = 0;
  uint16_t tx_cellular_kbitrate = 0;
  uint16_t rx_cellular_kbitrate = 0;
};

struct LocalAudioStats {
  float audio_loss_rate = 0;
  int32_t send_kbitrate = 0;
  int32_t record_sample_rate = 0;
  int32_t stats_interval = 0;
  int32_t rtt = 0;
  int32_t num_channels = 0;
  int32_t sent_sample_rate = 0;
  int32_t jitter = 0;
};

struct LocalVideoStats {
  int32_t sent_kbitrate = 0;
  int32_t input_frame_rate = 0;
  int32_t sent_frame_rate = 0;
  int32_t encoder_output_frame_rate = 0;
  int32_t renderer_output_frame_rate = 0;
  int32_t stats_interval = 0;
  float video_loss_rate = 0;
  int32_t rtt = 0;
  int32_t encoded_bitrate = 0;
  int32_t encoded_frame_width = 0;
  int32_t encoded_frame_height = 0;
  int32_t encoded_frame_count = 0;
  VideoCodecType codec_type = kVideoCodecTypeUnknown;
  bool is_screen = false;
  int32_t jitter = 0;
};

// Joins the audio and video figures of one local stream. is_screen also exists inside video_stats,
// so a producer has to set both alike.
struct LocalStreamStats {
  LocalAudioStats audio_stats;
  LocalVideoStats video_stats;
  NetworkQuality local_tx_quality = kNetworkQualityUnknown;
  NetworkQuality local_rx_quality = kNetworkQualityUnknown;
  bool is_screen = false;
};

struct RemoteAudioStats {
  float audio_loss_rate = 0;
  int32_t received_kbitrate = 0;
  int32_t stall_count = 0;
  int32_t stall_duration = 0;
  int64_t e2e_delay = 0;
  int32_t playout_sample_rate = 0;
  int32_t stats_interval = 0;
  int32_t rtt = 0;
  int32_t total_rtt = 0;
  int32_t quality = 0;
  int32_t jitter_buffer_delay = 0;
  int32_t num_channels = 0;
  int32_t received_sample_rate = 0;
  int32_t frozen_rate = 0;
  int32_t concealed_samples = 0;
  int32_t concealment_event = 0;
  int32_t dec_sample_rate = 0;
  int32_t dec_duration = 0;
  int32_t jitter = 0;
};

struct RemoteVideoStats {
  int32_t width = 0;
  int32_t height = 0;
  float video_loss_rate = 0;
  int32_t received_kbitrate = 0;
  int32_t decoder_output_frame_rate = 0;
  int32_t renderer_output_frame_rate = 0;
  int32_t stall_count = 0;
  int32_t stall_duration = 0;
  // The eight 4-byte fields before it end at offset 32, so this 64-bit value needs no padding in
  // front.
  int64_t e2e_delay = 0;
  bool is_screen = false;
  int32_t stats_interval = 0;
  int32_t rtt = 0;
  int32_t frozen_rate = 0;
  // Held as an integer, whereas LocalVideoStats uses VideoCodecType for the same kind of value.
  int32_t codec_type = 0;
  int32_t video_index = 0;
  int32_t jitter = 0;
};

struct RemoteStreamStats {
  const char* uid = nullptr;
  RemoteAudioStats audio_stats;
  RemoteVideoStats video_stats;
  NetworkQuality remote_tx_quality = kNetworkQualityUnknown;
  NetworkQuality remote_rx_quality = kNetworkQualityUnknown;
  bool is_screen = false;
};

struct NetworkQualityStats {
  const char* uid = nullptr;
  double fraction_lost = 0;
  int32_t rtt = 0;
  int32_t total_bandwidth = 0;
  // Both qualities are integers here but NetworkQuality in the stream statistics, so comparing
  // them relies on the enumeration's numeric values.
  int32_t tx_quality = 0;
  int32_t rx_quality = 0;
};

// The token comes before the room id.
struct ForwardDestination {
  const char* token = nullptr;
  const char* room_id = nullptr;
};

// dests points to count consecutive entries that the list does not own. The default is an empty
// list with a null pointer, so check count before reading.
struct ForwardDestinationList {
  ForwardDestination* dests = nullptr;
  int32_t count = 0;
};

struct ForwardStreamStateInfo {
  const char* room_id = nullptr;
  int state = 0;
  int error = 0;
};

struct ForwardStreamEventInfo {
  const char* room_id = nullptr;
  ForwardStreamEvent event = kForwardStreamEventDisconnected;
};

// Both bounds default to 0, and nothing in the type keeps min at or below max.
struct ReceiveRangeBounds {
  int32_t min = 0;
  int32_t max = 0;
};

struct SpatialPoint {
  int32_t x = 0;
  int32_t y = 0;
  int32_t z = 0;
};

struct OrientationVector {
  float x = 0;
  float y = 0;
  float z = 0;
};

// Three direction vectors that all start at zero, which is no direction at all. A caller has to
// fill all three to describe an orientation.
struct SelfOrientationVectors {
  OrientationVector forward;
  OrientationVector right;
  OrientationVector up;
};

struct RangeAudioInfo {
  const char* user_id = nullptr;
  int factor = 0;
};

}  // namespace tavrortc
