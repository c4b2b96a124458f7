// Records and enumerations of camera, encoder, screen capture and video
// effect operations.
#pragma once

#include <cstdint>

#include "rtc_defines.h"

namespace tavrortc {

// Records for cameras, encoding, screen capture, backgrounds and watermarks. They are plain values
// with borrowed pointers: names, paths and window lists stay with the caller. The mirror values
// skip 2, so they cannot be used as consecutive indexes.
enum MirrorType : int32_t {
  kMirrorTypeNone = 0,
  kMirrorTypeRender = 1,
  kMirrorTypeRenderAndEncoder = 3,
};

enum ScreenCaptureSourceType : int32_t {
  kScreenCaptureSourceTypeUnknown = 0,
  kScreenCaptureSourceTypeScreen = 1,
  kScreenCaptureSourceTypeWindow = 2,
};

// On is 0, so converting the value to bool gives the opposite of whether the cursor is captured.
enum MouseCursorCaptureState : int32_t {
  kMouseCursorCaptureStateOn = 0,
  kMouseCursorCaptureStateOff = 1,
};

struct VideoEncoderConfig {
  int32_t width = 0;
  int32_t height = 0;
  int32_t frameRate = 0;
  int32_t maxBitrate = 0;
  int32_t encoderPreference = 0;
};

// The preference comes first here but last in VideoEncoderConfig, so the same positional
// initialiser does not fit both.
struct VideoCaptureConfig {
  int32_t capturePreference = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t frameRate = 0;
};

struct RegionRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

struct ScreenCaptureSourceInfo {
  ScreenCaptureSourceType type = kScreenCaptureSourceTypeUnknown;
  int64_t source_id = 0;
  const char* source_name = nullptr;
  const char* application = nullptr;
  int32_t pid = 0;
  bool primaryMonitor = false;
  RegionRect region_rect;
};

struct HighlightConfig {
  bool enable_highlight = false;
  uint32_t border_color = 0;
  int32_t border_width = 0;
};

// excluded_window_list must hold excluded_window_num entries. The default of null and 0 excludes
// nothing.
struct FilterConfig {
  int64_t* excluded_window_list = nullptr;
  int32_t excluded_window_num = 0;
};

struct ScreenCaptureParameters {
  int32_t content_hint = 0;
  RegionRect region_rect;
  MouseCursorCaptureState capture_mouse_cursor = kMouseCursorCaptureStateOn;
  FilterConfig filter_config;
  HighlightConfig highlight_config;
};

struct BackgroundStickerSource {
  int32_t source_type = 0;
  int32_t source_color = 0;
  const char* source_path = nullptr;
};

struct WatermarkPosition {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
};

// Holds a rectangle for each orientation, so both need filling if the picture can rotate.
struct WatermarkConfig {
  bool visibleInPreview = false;
  WatermarkPosition positionInLandscapeMode;
  WatermarkPosition positionInPortraitMode;
};

}  // namespace tavrortc
