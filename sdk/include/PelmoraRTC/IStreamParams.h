// Records and parameter objects of file recording, speech recognition, live
// transcoding, single-stream push and public streams.
#pragma once

#include <cstdint>

#include "rtc_defines.h"

namespace tavrortc {

enum RecordingFileType : int32_t { kRecordingFileTypeWAV = 0, kRecordingFileTypeMP4 = 1 };
enum RecordingType : int32_t {
  kRecordingTypeVideoOnly = 0,
  kRecordingTypeAudioOnly = 1,
  kRecordingTypeVideoAndAudio = 2
};

struct RecordingConfig {
  const char* dir_path = nullptr;
  RecordingFileType file_type = kRecordingFileTypeWAV;
};

enum ASRAuthorizationType : int32_t {
  kASRAuthorizationTypeToken = 0,
  kASRAuthorizationTypeSignature = 1
};

struct ASRConfig {
  const char* app_id = nullptr;
  const char* user_id = nullptr;
  ASRAuthorizationType authorization_type = kASRAuthorizationTypeToken;
  const char* access_token = nullptr;
  const char* secret_key = nullptr;
  const char* cluster = nullptr;
};

struct TranscoderAudioParam {
  int32_t sample_rate = 0;
  int32_t channel_num = 0;
  int32_t bitrate_kbps = 0;
  int32_t audio_codec_profile = 0;
};

struct TranscoderVideoParam {
  int32_t width = 0;
  int32_t height = 0;
  int32_t fps = 0;
  int32_t gop = 0;
  int32_t bitrate_kbps = 0;
  int32_t video_codec_profile = 0;
  bool lowLatency = false;
};

// One user's place in a mixed picture; x, y, width and height are fractions of
// the picture.
struct TranscoderLayoutRegion {
  const char* region_id = nullptr;
  const char* room_id = nullptr;
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  float alpha = 0;
  int32_t z_order = 0;
  bool local_user = false;
  bool screen_stream = false;
  int32_t content_control = 0;
  int32_t render_mode = 0;
  // Image regions only.
  int32_t type = 0;
  const uint8_t* data = nullptr;
  int32_t data_length = 0;
};

struct PushSingleStreamParam {
  const char* room_id = nullptr;
  const char* user_id = nullptr;
  const char* uri = nullptr;
  bool is_screen_stream = false;
};

// The parameters of one live transcoding task. The engine copies what it needs
// during the start or update call; the caller releases the object once after
// that call has returned.
class PELMORA_RTC_API ITranscoderParam {
 public:
  virtual void setRoomId(const char* room_id) = 0;
  virtual void setUserId(const char* user_id) = 0;
  virtual void setUri(const char* uri) = 0;
  virtual void setAudioParam(const TranscoderAudioParam* param) = 0;
  virtual void setVideoParam(const TranscoderVideoParam* param) = 0;
  virtual void setLayout(const TranscoderLayoutRegion* regions, int count,
                         const char* background_color, const char* app_data) = 0;
  virtual void release() = 0;

 protected:
  virtual ~ITranscoderParam();
};

struct PublicStreamAudioParam {
  int32_t sample_rate = 0;
  int32_t channel_num = 0;
  int32_t bitrate_kbps = 0;
};

struct PublicStreamVideoParam {
  int32_t width = 0;
  int32_t height = 0;
  int32_t fps = 0;
  int32_t bitrate_kbps = 0;
};

// The part of the source picture a region shows, as fractions of it.
struct SourceCrop {
  float LocationX = 0;
  float LocationY = 0;
  float WidthProportion = 0;
  float HeightProportion = 0;
};

struct PublicStreamLayoutRegion {
  const char* user_id = "";
  const char* room_id = "";
  const char* alternate_image_uri = "";
  float x;
  float y;
  float width;
  float height;
  float alpha;
  int32_t z_order;
  int32_t stream_type = 0;
  int32_t media_type;
  int32_t render_mode;
  SourceCrop source_crop;
};

// The parameters of one public stream; released like ITranscoderParam.
class PELMORA_RTC_API IPublicStreamParam {
 public:
  // Back to the defaults: no room, no image, no layout.
  virtual void reset() = 0;
  virtual void setRoomId(const char* room_id) = 0;
  virtual void setBackgroundImageUri(const char* uri) = 0;
  virtual void setMode(int mode) = 0;
  virtual void setAudioParam(const PublicStreamAudioParam* param) = 0;
  virtual void setVideoParam(const PublicStreamVideoParam* param) = 0;
  virtual void setLayout(const PublicStreamLayoutRegion* regions, int count,
                         const char* background_color, int interpolation_mode) = 0;
  // Region index of the layout set, texts owned by this object; a region with
  // empty texts where there is none.
  virtual PublicStreamLayoutRegion getLayoutRegion(int index) = 0;
  virtual void release() = 0;

 protected:
  virtual ~IPublicStreamParam();
};

// New parameter objects, or null.
PELMORA_RTC_API ITranscoderParam* createTranscoderParam();
PELMORA_RTC_API IPublicStreamParam* createPublicStreamParam();

}  // namespace tavrortc
