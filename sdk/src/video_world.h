// The stand-in's camera, screens, windows, screen capture, screen audio and
// video effects: the state the video operations change and the threads that
// turn it into frames and events.
#pragma once

#include <deque>
#include <optional>

#include "frames.h"

namespace standin {

// A screen or window of the simulated desktop.
struct ScreenSource {
  tavrortc::ScreenCaptureSourceType type = tavrortc::kScreenCaptureSourceTypeScreen;
  int64_t id = 0;
  std::optional<std::string> name;
  std::optional<std::string> application;
  int pid = 0;
  bool primary = false;
  tavrortc::RegionRect region;
};

// Something an engine thread runs while it is switched on. Switches queue up
// so that each one is reported, however quick; a switch only when it changes
// the state, except a failure (off with an error), which is always reported.
struct Activity {
  struct Switch {
    bool on = false;
    int error = 0;
  };
  bool on = false;
  std::deque<Switch> switches;
  bool spawned = false;
  bool last() const { return switches.empty() ? on : switches.back().on; }
  // True when the thread still has to be spawned.
  bool set(bool want, int error = 0) {
    if (last() != want || error != 0) switches.push_back({want, error});
    bool spawn = !spawned && (want || error != 0);
    spawned = spawned || spawn;
    return spawn;
  }
};

class StandInVideoEffect final : public tavrortc::IVideoEffect {
 public:
  int enableEffect(bool enabled) override;
  int setAlgoModelPath(const char* model_path) override;
  int setEffectNodes(const char** nodes, int count) override;
  int updateNode(const char* node_path, const char* node_key, float value) override;
  int setColorFilter(const char* resource) override;
  int setColorFilterIntensity(float intensity) override;
  int setBackgroundSticker(const char* model_path,
                           const tavrortc::BackgroundStickerSource* source) override;
};

struct CameraState {
  int width = 640;
  int height = 360;
  int fps = 15;
  int mirror = tavrortc::kMirrorTypeNone;
};

struct ScreenCaptureState {
  ScreenSource source;
  tavrortc::RegionRect region;
  int cursor = tavrortc::kMouseCursorCaptureStateOn;
  std::vector<int64_t> excluded;
  tavrortc::HighlightConfig highlight;
};

// The windows a capture of s shows: on a screen, every window not excluded.
std::vector<ScreenSource> windowsShown(const ScreenCaptureState& s,
                                       const std::vector<ScreenSource>& sources);
// What a capture of s shows (sim_video.cpp): the source, or the region asked
// within it, with the windows drawn where they lie, and the cursor at step
// cursorStep of its path unless s leaves it out.
std::shared_ptr<VideoPixels> screenPixels(const ScreenCaptureState& s,
                                          const std::vector<ScreenSource>& windows, int cursorStep);

struct StandInVideo::VideoWorld {
  explicit VideoWorld(StandInVideo& engine) : m_engine(engine) {}

  // Starts over for a new engine with its parameter text (sim_video.cpp).
  void reset(const json& params);
  // On fails with error when there is no camera; off with an error reports
  // a failure.
  void switchCamera(bool on, int error = 0);
  void switchScreen(bool on);
  void switchScreenAudio(bool on);
  // The source of this type and id, or null.
  const ScreenSource* findSource(int32_t type, int64_t id) const;

  StandInVideo& m_engine;
  std::mutex m_mutex;
  Activity m_camera;
  CameraState m_cameraState;
  Activity m_screen;
  ScreenCaptureState m_screenState;
  int m_screenFps = 15;
  Activity m_screenAudio;
  std::vector<ScreenSource> m_sources;
  StandInVideoEffect m_effect;
};

// The screens and windows of the parameter text's "screen_sources", or the
// default desktop (screen_sources.cpp).
std::vector<ScreenSource> screenSources(const json& params);

// Sizes the simulation accepts.
constexpr int kMaxFrameSide = 4096;
constexpr int kMaxFps = 60;

// Picture frames (thumbnails, icons) and source lists made and given back over
// the process.
struct ReleaseCounts {
  int64_t made = 0;
  int64_t released = 0;
  int64_t overReleased = 0;
};
PELMORA_RTC_API ReleaseCounts pictureCounts();
PELMORA_RTC_API ReleaseCounts sourceListCounts();
PELMORA_RTC_API void resetReleaseCounts();

}  // namespace standin
