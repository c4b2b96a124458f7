// The simulated camera, screen capture and screen audio, switched by the
// capture operations and run on engine threads:
//   camera: startVideoCapture / stopVideoCapture (or "local_video" in the
//       parameter text, on from the start) — test pattern frames to
//       onLocalVideoFrame at the size and rate of setVideoCaptureConfig,
//       mirrored for mirror types 1 and 3;
//   screen: startScreenVideoCapture / stopScreenVideoCapture — frames of the
//       source (or of its region asked) to onLocalScreenFrame at the screen
//       encoder's frame rate;
//   screen audio: start(Mac)ScreenAudioCapture / stopScreenAudioCapture — 10 ms
//       frames of a 660 Hz tone to onRecordScreenAudioFrame.
// Camera and screen report onLocalVideoStateChanged (1 capturing, 0 stopped,
// 2 failed with its error) when it changes, onFirstLocalVideoFrameCaptured and
// onLocalVideoSizeChanged on their stream. The camera captures on the current
// video capture device, in its tint; with none it fails.
#include <algorithm>
#include <chrono>
#include <cstring>

#include "device_world.h"
#include "video_world.h"

namespace standin {
namespace {

using namespace tavrortc;
using World = StandInVideo::VideoWorld;
using Clock = std::chrono::steady_clock;

// A stage that is off looks for new switches this often, so a start takes effect within about 10
// ms.
constexpr int kIdleMs = 10;

// Cuts at the top only, so callers must rule out zero and negative sides themselves.
int clampSide(int v) { return std::min(v, kMaxFrameSide); }

// One capture of a video stream: its state reports and the size it last sent.
class VideoStage {
 public:
  VideoStage(World& world, StreamIndex index) : m_world(world), m_index(index) {}

  // Runs on the stage's own thread. An on switch arms m_first, so the next frame delivered counts
  // as the first of this capture. An off switch with a nonzero error is reported as failed, and
  // with error 0 as stopped.
  void switched(const Activity::Switch& s) {
    m_first = s.on;
    LocalVideoStreamState state = s.on      ? kLocalVideoStreamStateCapturing
                                  : s.error ? kLocalVideoStreamStateFailed
                                            : kLocalVideoStreamStateStopped;
    if (auto* h = m_world.m_engine.listeners().handler) {
      h->onLocalVideoStateChanged(m_index, state, static_cast<LocalVideoStreamError>(s.error));
    }
  }

  // Hands frame to send (the observer call), reporting its size around it.
  template <class Send>
  void deliver(IVideoFrame* frame, Send send) {
    // The size is copied before send, because the frame is released before the last report and
    // must not be read after that.
    VideoFrameInfo info;
    info.width = frame->width();
    info.height = frame->height();
    auto* h = m_world.m_engine.listeners().handler;
    // A changed size is announced before the frame that has it, so the observer's owner can
    // prepare for it. The first frame of a capture is left out here, as its size goes with
    // onFirstLocalVideoFrameCaptured after the frame. Going from 640x480 to 1280x720 while
    // capturing gives one report, and later frames of that size give none.
    if (!m_first && h && (info.width != m_sent.width || info.height != m_sent.height)) {
      h->onLocalVideoSizeChanged(m_index, info);
    }
    send(frame);
    frame->release();
    if (m_first && h) h->onFirstLocalVideoFrameCaptured(m_index, info);
    m_first = false;
    m_sent = info;
  }

 protected:
  World& m_world;
  StreamIndex m_index;
  bool m_first = false;
  VideoFrameInfo m_sent;
  // Steps of the moving picture so far. The stage lives as long as its thread, so a stop and
  // restart goes on counting from here.
  int m_n = 0;
};

class CameraStage : public VideoStage {
 public:
  explicit CameraStage(World& world) : VideoStage(world, kStreamIndexMain) {}

  // Makes and delivers one frame, and answers the ms until the next one is due. The settings are
  // copied under the lock and the frame is built without it, so the capture operations can change
  // them at any time and the next frame shows the change.
  int tick() {
    CameraState c;
    {
      std::lock_guard<std::mutex> lock(m_world.m_mutex);
      c = m_world.m_cameraState;
    }
    DeviceWorld* devices = m_world.m_engine.deviceWorld();
    // Looked up for every frame, so a change of the capture device shows at once without a
    // restart.
    int tint = devices ? deviceTint(devices->captureDevice(DeviceKind::kVideoCapture).id) : 0;
    auto px = testPattern(c.width, c.height, m_n++, nowMs(), tint);
    // Mirrors the pixels in place by reversing each row of all three planes. The chroma planes
    // have half the width and height, rounded up: a frame 5 wide has chroma rows of 3. Reversing
    // the visible columns rather than the whole stride keeps any row padding at the end.
    if (c.mirror == kMirrorTypeRender || c.mirror == kMirrorTypeRenderAndEncoder) {
      for (int p = 0; p < 3; ++p) {
        int cols = p == 0 ? c.width : (c.width + 1) / 2;
        int rows = p == 0 ? c.height : (c.height + 1) / 2;
        for (int r = 0; r < rows; ++r) {
          uint8_t* row = px->plane[p].data() + static_cast<size_t>(r) * px->stride[p];
          std::reverse(row, row + cols);
        }
      }
    }
    deliver(newVideoFrame(px), [&](IVideoFrame* f) {
      if (auto* o = m_world.m_engine.listeners().video) o->onLocalVideoFrame(f);
    });
    // Whole ms, so 30 fps gives 33. A rate of 0 would divide by zero, which is why the settings
    // accept positive rates alone.
    return 1000 / c.fps;
  }
};

class ScreenStage : public VideoStage {
 public:
  explicit ScreenStage(World& world) : VideoStage(world, kStreamIndexScreen) {}

  int tick() {
    ScreenCaptureState s;
    std::vector<ScreenSource> windows;
    int fps;
    {
      // The lock also covers windowsShown, which reads m_sources and copies the windows out.
      // Drawing then needs no lock.
      std::lock_guard<std::mutex> lock(m_world.m_mutex);
      s = m_world.m_screenState;
      fps = m_world.m_screenFps;
      windows = windowsShown(s, m_world.m_sources);
    }
    // The count stands still while the cursor is hidden, so a cursor shown again goes on from
    // where it was.
    int cursorStep = s.cursor == kMouseCursorCaptureStateOn ? m_n++ : 0;
    deliver(newVideoFrame(screenPixels(s, windows, cursorStep)), [&](IVideoFrame* f) {
      if (auto* o = m_world.m_engine.listeners().video) o->onLocalScreenFrame(f);
    });
    return 1000 / fps;
  }
};

// Has the same switched and tick as the video stages, which is all runStage asks of a stage. Its
// switches cause no state report.
class ScreenAudioStage {
 public:
  explicit ScreenAudioStage(World& world) : m_world(world) {}
  void switched(const Activity::Switch&) {}
  int tick() {
    StandInAudioFrame frame;
    frame.m_renderTimeMs = nowMs();
    // 10 ms of 660 Hz is 6.6 cycles, so a frame ends in the middle of a cycle. The phase is kept
    // between ticks for the next frame to join on without a jump.
    fillTone(frame, 10, 660, &m_phase);
    if (auto* o = m_world.m_engine.listeners().audio) o->onRecordScreenAudioFrame(frame);
    frame.scribble();
    return 10;
  }

 private:
  World& m_world;
  double m_phase = 0;
};

// Reports each switch of a, and ticks the stage on time while a is on, until
// the engine stops.
template <class Stage>
void runStage(World& world, Activity& a, Stage stage) {
  // The time the next frame is due. Counting from it rather than from the end of a tick keeps the
  // time spent in tick out of the period.
  auto next = Clock::now();
  for (;;) {
    std::deque<Activity::Switch> switches;
    bool on;
    {
      std::lock_guard<std::mutex> lock(world.m_mutex);
      // Takes all waiting switches at once and reports them after the lock is let go, so a handler
      // can call the capture operations, which take the same mutex. A quick stop and start gives
      // two reports in order, while the last switch alone decides whether frames follow.
      switches.swap(a.switches);
      if (!switches.empty()) a.on = switches.back().on;
      on = a.on;
    }
    for (const Activity::Switch& s : switches) stage.switched(s);
    int waitMs = kIdleMs;
    if (on) {
      // Restarts the clock at a switch. Without this, a stage that had been off for a second would
      // find its due time long past and send its first two frames back to back.
      if (!switches.empty()) next = Clock::now();
      next += std::chrono::milliseconds(stage.tick());
      auto now = Clock::now();
      // Time lost is dropped, not caught up: when a tick with a 33 ms period takes 50 ms, the next
      // frame comes at once and the period counts from there, with no burst.
      if (next < now) next = now;
      waitMs = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count());
    }
    // The one way out of the loop. Switching a stage off leaves its thread idling here, ready for
    // the next start.
    if (!world.m_engine.sleepFor(waitMs)) return;
  }
}

// Queues the switch for the stage's thread and spawns that thread when set() asks for one. The
// thread holds references to world and a, so both must stay in place until shutdown() has joined
// it.
template <class Stage>
void switchActivity(World& world, Activity& a, bool on, int error = 0) {
  bool spawn;
  {
    std::lock_guard<std::mutex> lock(world.m_mutex);
    spawn = a.set(on, error);
  }
  if (spawn) world.m_engine.spawn([&world, &a] { runStage(world, a, Stage(world)); });
}

// Reads a number of 1 or more, cut to a whole number and to limit: 29.97 gives 29, while 0.5, text
// or a missing key gives fallback. The cut to limit is made on the double, since casting a double
// beyond the range of int is undefined.
int positiveKey(const json& obj, const char* key, int fallback, int limit) {
  if (!obj.is_object() || !obj.contains(key) || !obj[key].is_number()) return fallback;
  double v = obj[key].get<double>();
  return v >= 1 ? static_cast<int>(std::min<double>(v, limit)) : fallback;
}

void startWorld(StandInVideo& engine) { engine.startVideoWorld(); }
SimRegistration registration("video", &startWorld);

}  // namespace

namespace {

// A luma level per window, so that each one shows on its screen.
uint8_t windowLuma(int64_t id) { return static_cast<uint8_t>(40 + (id % 180) * 37 % 180); }

// The captured rectangle in desktop coordinates: the region asked (relative
// to the source) within the source, else the whole source.
RegionRect captured(const ScreenCaptureState& s) {
  const RegionRect& src = s.source.region;
  RegionRect r = src;
  // Both sides must be positive for the region to count, so an empty region means the whole
  // source.
  if (s.region.width > 0 && s.region.height > 0) {
    // In 64 bits: caller values at the ends of int do not overflow.
    int64_t w = std::max(src.width, 0), h = std::max(src.height, 0);
    int64_t x0 = std::clamp<int64_t>(s.region.x, 0, w);
    int64_t y0 = std::clamp<int64_t>(s.region.y, 0, h);
    // The size is cut to the source before it is added to the offset, and the sum is cut again. In
    // a source 800 wide at x 100, a region at x 700 and 300 wide gives x0 700 and x1 800: a
    // capture at x 800, 100 wide.
    int64_t x1 =
        std::clamp<int64_t>(int64_t{s.region.x} + std::min<int64_t>(s.region.width, w), x0, w);
    int64_t y1 =
        std::clamp<int64_t>(int64_t{s.region.y} + std::min<int64_t>(s.region.height, h), y0, h);
    r = {clampToInt(src.x + x0), clampToInt(src.y + y0), static_cast<int>(x1 - x0),
         static_cast<int>(y1 - y0)};
  }
  // A region wholly outside the source comes out with size 0. Raising it to 2 keeps a frame to
  // draw and a nonzero divisor for the cursor's position.
  r.width = clampSide(std::max(r.width, 2));
  r.height = clampSide(std::max(r.height, 2));
  return r;
}

}  // namespace

std::vector<ScreenSource> windowsShown(const ScreenCaptureState& s,
                                       const std::vector<ScreenSource>& sources) {
  std::vector<ScreenSource> windows;
  // A captured window shows just itself, so other windows are listed for a screen source alone.
  if (s.source.type != kScreenCaptureSourceTypeScreen) return windows;
  for (const ScreenSource& w : sources) {
    if (w.type == kScreenCaptureSourceTypeWindow &&
        std::find(s.excluded.begin(), s.excluded.end(), w.id) == s.excluded.end()) {
      windows.push_back(w);
    }
  }
  return windows;
}

std::shared_ptr<VideoPixels> screenPixels(const ScreenCaptureState& s,
                                          const std::vector<ScreenSource>& windows,
                                          int cursorStep) {
  // Paints luma alone: the source's background first, then the windows, then the cursor, each over
  // what came before.
  RegionRect r = captured(s);
  VideoFrameSpec spec;
  spec.width = r.width;
  spec.height = r.height;
  spec.timestamp = nowMs();
  // 128 is neutral chroma, so the picture is grey.
  spec.fill = 128;
  auto px = makePixels(spec);
  uint8_t* y = px->plane[0].data();
  int stride = px->stride[0];
  uint8_t base = windowLuma(s.source.id);
  // The background grows one level brighter every 8 rows, and the mask wraps it past 255: from a
  // base of 40, row 1727 has 255 and row 1728 has 0.
  for (int row = 0; row < r.height; ++row) {
    std::memset(y + static_cast<size_t>(row) * stride, (base + row / 8) & 0xff, r.width);
  }
  // Windows on a screen, drawn where they lie, clipped to the capture.
  auto fill = [&](RegionRect a, uint8_t luma) {
    // Turns desktop coordinates into capture coordinates and clips them. With a capture at x 100,
    // 400 wide, a window at x 50, 200 wide, fills columns 0 to 149.
    int64_t x0 = std::max<int64_t>(a.x, r.x) - r.x;
    int64_t y0 = std::max<int64_t>(a.y, r.y) - r.y;
    int64_t x1 = std::min<int64_t>(int64_t{a.x} + a.width, int64_t{r.x} + r.width) - r.x;
    int64_t y1 = std::min<int64_t>(int64_t{a.y} + a.height, int64_t{r.y} + r.height) - r.y;
    for (int64_t row = y0; row < y1; ++row) {
      // Without overlap x1 is not above x0, and the negative length would become a huge size for
      // memset.
      if (x1 > x0) std::memset(y + static_cast<size_t>(row) * stride + x0, luma, x1 - x0);
    }
  };
  for (const ScreenSource& w : windows) fill(w.region, windowLuma(w.id));
  if (s.cursor == kMouseCursorCaptureStateOn) {
    int64_t n = cursorStep;
    // A white 8x8 square that moves 8 right and 4 down each step and wraps on each axis. In a
    // 640x480 capture, step 100 puts it at 800 % 640 = 160 and 400 % 480 = 400.
    fill({clampToInt(r.x + n * 8 % r.width), clampToInt(r.y + n * 4 % r.height), 8, 8}, 255);
  }
  return px;
}

void StandInVideo::VideoWorld::switchCamera(bool on, int error) {
  bool device = false;
  if (DeviceWorld* devices = m_engine.deviceWorld()) {
    device = !devices->captureDevice(DeviceKind::kVideoCapture).id.empty();
  }
  // A start without a device becomes an off switch with an error, which the stage reports as
  // failed.
  if (on && !device) {
    on = false;
    error = kLocalVideoStreamErrorNoDevice;
  }
  switchActivity<CameraStage>(*this, m_camera, on, error);
}

void StandInVideo::VideoWorld::switchScreen(bool on) {
  switchActivity<ScreenStage>(*this, m_screen, on);
}

void StandInVideo::VideoWorld::switchScreenAudio(bool on) {
  switchActivity<ScreenAudioStage>(*this, m_screenAudio, on);
}

// Assigns the members in place because stage threads refer to them, so the threads of the engine
// before must have been joined by now.
void StandInVideo::VideoWorld::reset(const json& params) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_camera = Activity();
  m_cameraState = CameraState();
  m_screen = Activity();
  m_screenState = ScreenCaptureState();
  m_screenFps = 15;
  m_screenAudio = Activity();
  m_sources = screenSources(params);
}

// The pointer is into m_sources and holds until the next reset(). Type and id must both match.
const ScreenSource* StandInVideo::VideoWorld::findSource(int32_t type, int64_t id) const {
  for (const ScreenSource& s : m_sources) {
    if (s.type == type && s.id == id) return &s;
  }
  return nullptr;
}

void StandInVideo::startVideoWorld() {
  // The world object is kept from engine to engine, and reset() gives it its new state.
  if (!m_videoWorld) m_videoWorld = std::make_shared<VideoWorld>(*this);
  m_videoWorld->reset(m_params);
  const json& camera = m_params.value("local_video", json());
  // An object turns the camera on, even an empty one, and so does true. For true, positiveKey
  // finds no keys and the defaults stay.
  if (camera.is_object() || (camera.is_boolean() && camera.get<bool>())) {
    {
      // The lock must end before switchCamera, which takes the same mutex; holding it would
      // deadlock.
      std::lock_guard<std::mutex> lock(m_videoWorld->m_mutex);
      CameraState& c = m_videoWorld->m_cameraState;
      c.width = positiveKey(camera, "width", c.width, kMaxFrameSide);
      c.height = positiveKey(camera, "height", c.height, kMaxFrameSide);
      c.fps = positiveKey(camera, "fps", c.fps, kMaxFps);
    }
    m_videoWorld->switchCamera(true);
  }
}

void StandInVideo::cameraLost() {
  bool on;
  {
    std::lock_guard<std::mutex> lock(m_videoWorld->m_mutex);
    on = m_videoWorld->m_camera.last();
  }
  // A camera that was off has nothing to lose and reports no failure.
  if (on) m_videoWorld->switchCamera(false, kLocalVideoStreamErrorDeviceRemoved);
}

// ---- camera and encoder operations

int StandInVideo::startVideoCapture() {
  journalRecord("startVideoCapture", json::object());
  // A missing device does not show in the return value: it arrives later as a failed state. A
  // scripted answer likewise changes the return value but not the capture.
  m_videoWorld->switchCamera(true);
  return scriptInt("startVideoCapture", 0);
}

int StandInVideo::stopVideoCapture() {
  journalRecord("stopVideoCapture", json::object());
  m_videoWorld->switchCamera(false);
  return scriptInt("stopVideoCapture", 0);
}

int StandInVideo::setLocalVideoMirrorType(int32_t mirror_type) {
  journalRecord("setLocalVideoMirrorType", {{"mirror_type", mirror_type}});
  std::lock_guard<std::mutex> lock(m_videoWorld->m_mutex);
  // Kept as given. A value other than the two mirror types tested in CameraStage::tick leaves
  // frames unmirrored.
  m_videoWorld->m_cameraState.mirror = mirror_type;
  return scriptInt("setLocalVideoMirrorType", 0);
}

int StandInVideo::switchCamera(int32_t camera_id) {
  // Journaled and answered, with no effect on the camera, whose picture follows the current video
  // capture device.
  journalRecord("switchCamera", {{"camera_id", camera_id}});
  return scriptInt("switchCamera", 0);
}

int StandInVideo::setVideoCaptureConfig(const VideoCaptureConfig* config) {
  if (!config) {
    journalRecord("setVideoCaptureConfig", {{"config", nullptr}});
    return -1;
  }
  journalRecord("setVideoCaptureConfig", {{"config",
                                           {{"capturePreference", config->capturePreference},
                                            {"width", config->width},
                                            {"height", config->height},
                                            {"frameRate", config->frameRate}}}});
  std::lock_guard<std::mutex> lock(m_videoWorld->m_mutex);
  CameraState& c = m_videoWorld->m_cameraState;
  // Each field stands alone, and zero or less keeps the value in force: width 0 with height 720
  // changes just the height. A running camera takes the new values at its next frame.
  if (config->width > 0) c.width = clampSide(config->width);
  if (config->height > 0) c.height = clampSide(config->height);
  if (config->frameRate > 0) c.fps = std::min(config->frameRate, kMaxFps);
  return scriptInt("setVideoCaptureConfig", 0);
}

// ---- screen capture and screen audio

int StandInVideo::setScreenAudioStreamIndex(int32_t stream_index) {
  journalRecord("setScreenAudioStreamIndex", {{"stream_index", stream_index}});
  return scriptInt("setScreenAudioStreamIndex", 0);
}

int StandInVideo::startScreenAudioCapture() {
  journalRecord("startScreenAudioCapture", json::object());
  m_videoWorld->switchScreenAudio(true);
  return scriptInt("startScreenAudioCapture", 0);
}

int StandInVideo::startMacScreenAudioCapture(const char* device_id) {
  journalRecord("startMacScreenAudioCapture", {{"device_id", text(device_id)}});
  // The device id goes to the journal alone. This shares one activity with
  // startScreenAudioCapture, so stopScreenAudioCapture ends either.
  m_videoWorld->switchScreenAudio(true);
  return scriptInt("startMacScreenAudioCapture", 0);
}

int StandInVideo::stopScreenAudioCapture() {
  journalRecord("stopScreenAudioCapture", json::object());
  m_videoWorld->switchScreenAudio(false);
  return scriptInt("stopScreenAudioCapture", 0);
}

namespace {

json regionJson(const RegionRect& r) {
  return {{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}};
}

// Copies the ids, so the caller's array is not needed after the call. A null list or a count of
// zero or less gives an empty list.
std::vector<int64_t> windowIds(const FilterConfig& f) {
  if (!f.excluded_window_list || f.excluded_window_num <= 0) return {};
  return {f.excluded_window_list, f.excluded_window_list + f.excluded_window_num};
}

json filterJson(const FilterConfig& f) {
  // Keeps a null list apart from an empty one in the journal: null against [].
  return {{"excluded_window_list", f.excluded_window_list ? json(windowIds(f)) : json(nullptr)},
          {"excluded_window_num", f.excluded_window_num}};
}

json highlightJson(const HighlightConfig& h) {
  return {{"enable_highlight", h.enable_highlight},
          {"border_color", h.border_color},
          {"border_width", h.border_width}};
}

}  // namespace

int StandInVideo::startScreenVideoCapture(const ScreenCaptureSourceInfo* source,
                                          const ScreenCaptureParameters* params) {
  // A null argument stays null in the journal, and the call is recorded before its arguments are
  // checked, so refused calls show there too.
  json s = nullptr;
  json p = nullptr;
  if (source) {
    s = {{"type", static_cast<int>(source->type)},
         {"source_id", source->source_id},
         {"source_name", text(source->source_name)},
         {"application", text(source->application)},
         {"pid", source->pid},
         {"primaryMonitor", source->primaryMonitor},
         {"region_rect", regionJson(source->region_rect)}};
  }
  if (params) {
    p = {{"content_hint", params->content_hint},
         {"region_rect", regionJson(params->region_rect)},
         {"capture_mouse_cursor", static_cast<int>(params->capture_mouse_cursor)},
         {"filter_config", filterJson(params->filter_config)},
         {"highlight_config", highlightJson(params->highlight_config)}};
  }
  journalRecord("startScreenVideoCapture", {{"source", s}, {"params", p}});
  // Type and id pick the source from the world's own list. Its region there is what gets captured,
  // not the region_rect the caller put in source.
  const ScreenSource* found =
      source ? m_videoWorld->findSource(source->type, source->source_id) : nullptr;
  // A refused start leaves the settings and any running capture as they were.
  if (!found || !params) return scriptInt("startScreenVideoCapture", -1);
  {
    std::lock_guard<std::mutex> lock(m_videoWorld->m_mutex);
    ScreenCaptureState& st = m_videoWorld->m_screenState;
    // The settings are stored before the switch, so the first frame already has them, and a start
    // during a capture changes the running one at its next frame.
    st.source = *found;
    st.region = params->region_rect;
    st.cursor = params->capture_mouse_cursor;
    st.excluded = windowIds(params->filter_config);
    st.highlight = params->highlight_config;
  }
  m_videoWorld->switchScreen(true);
  return scriptInt("startScreenVideoCapture", 0);
}

int StandInVideo::updateScreenCaptureRegion(const RegionRect* region) {
  journalRecord("updateScreenCaptureRegion",
                {{"region", region ? regionJson(*region) : json(nullptr)}});
  if (!region) return -1;
  std::lock_guard<std::mutex> lock(m_videoWorld->m_mutex);
  // A region without a positive width and height goes back to the whole source. When the size
  // changes during a capture, the next frame brings onLocalVideoSizeChanged.
  m_videoWorld->m_screenState.region = *region;
  return scriptInt("updateScreenCaptureRegion", 0);
}

int StandInVideo::updateScreenCaptureHighlightConfig(const HighlightConfig* config) {
  journalRecord("updateScreenCaptureHighlightConfig",
                {{"config", config ? highlightJson(*config) : json(nullptr)}});
  if (!config) return -1;
  std::lock_guard<std::mutex> lock(m_videoWorld->m_mutex);
  // Kept in the state; screenPixels draws no border from it.
  m_videoWorld->m_screenState.highlight = *config;
  return scriptInt("updateScreenCaptureHighlightConfig", 0);
}

int StandInVideo::updateScreenCaptureMouseCursor(int32_t capture_mouse_cursor) {
  journalRecord("updateScreenCaptureMouseCursor", {{"capture_mouse_cursor", capture_mouse_cursor}});
  std::lock_guard<std::mutex> lock(m_videoWorld->m_mutex);
  m_videoWorld->m_screenState.cursor = capture_mouse_cursor;
  return scriptInt("updateScreenCaptureMouseCursor", 0);
}

int StandInVideo::updateScreenCaptureFilterConfig(const FilterConfig* config) {
  journalRecord("updateScreenCaptureFilterConfig",
                {{"config", config ? filterJson(*config) : json(nullptr)}});
  if (!config) return -1;
  std::lock_guard<std::mutex> lock(m_videoWorld->m_mutex);
  // Replaces the list rather than adding to it, so an empty list shows every window again.
  m_videoWorld->m_screenState.excluded = windowIds(*config);
  return scriptInt("updateScreenCaptureFilterConfig", 0);
}

int StandInVideo::stopScreenVideoCapture() {
  journalRecord("stopScreenVideoCapture", json::object());
  // The settings stay, but the next start overwrites them all, so updates made while stopped do
  // not reach it.
  m_videoWorld->switchScreen(false);
  return scriptInt("stopScreenVideoCapture", 0);
}

}  // namespace standin
