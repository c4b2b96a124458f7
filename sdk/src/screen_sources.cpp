// The simulated desktop: its screens and windows, the source lists that
// describe them, and picture frames of them (thumbnails) and of their
// applications (icons).
//
// Pictures are B, G, R, A (format 6) and packed unless the script of
// getThumbnail / getWindowAppIcon is an object {format, width, height, stride,
// null_plane}; format 5 is R, G, B, A. A thumbnail is what a capture of the
// source shows (without the cursor), scaled to the picture's size; the pixel
// (x, y) of an icon of an application with pid p is B = 8x + p, G = 8y + 3p,
// R = 4(x + y), A = 255 (each mod 256); row padding is 0x5A.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "libyuv/convert_argb.h"
#include "libyuv/scale.h"
#include "video_world.h"

namespace standin {
namespace {

using namespace tavrortc;

std::atomic<int64_t> g_picturesMade{0};
std::atomic<int64_t> g_picturesReleased{0};
std::atomic<int64_t> g_picturesOverReleased{0};
std::atomic<int64_t> g_listsMade{0};
std::atomic<int64_t> g_listsReleased{0};
std::atomic<int64_t> g_listsOverReleased{0};

// Released objects stay readable for a while, so that a second release is
// counted instead of touching freed memory. Never destroyed.
template <class T>
void bury(T* released) {
  static std::mutex* mutex = new std::mutex;
  static std::deque<T*>* kept = new std::deque<T*>;
  T* old = nullptr;
  {
    std::lock_guard<std::mutex> lock(*mutex);
    kept->push_back(released);
    if (kept->size() > 256) {
      old = kept->front();
      kept->pop_front();
    }
  }
  delete old;
}

class StandInPicture final : public IVideoFrame {
 public:
  StandInPicture(int format, int width, int height, int stride, bool nullPlane,
                 std::vector<uint8_t> bytes)
      : m_format(format),
        m_width(width),
        m_height(height),
        m_stride(stride),
        m_nullPlane(nullPlane),
        m_bytes(std::move(bytes)) {
    g_picturesMade++;
  }
  ~StandInPicture() override = default;

  VideoFrameType frameType() const override { return kVideoFrameTypeRawMemory; }
  VideoPixelFormat pixelFormat() const override { return static_cast<VideoPixelFormat>(m_format); }
  int64_t timestamp() const override { return 0; }
  int width() const override { return m_width; }
  int height() const override { return m_height; }
  int rotation() const override { return 0; }
  int numberOfPlanes() const override { return 1; }
  // Exactly the plane's bytes, freed on release: reading past them or after
  // the release is caught by the sanitizers.
  uint8_t* planeData(int plane) override {
    return plane == 0 && !m_nullPlane && !m_bytes.empty() ? m_bytes.data() : nullptr;
  }
  int planeStride(int plane) override { return plane == 0 ? m_stride : 0; }
  IVideoFrame* copyReference() override { return nullptr; }
  void release() override {
    if (m_released.exchange(true)) {
      g_picturesOverReleased++;
      return;
    }
    g_picturesReleased++;
    std::vector<uint8_t>().swap(m_bytes);
    bury(this);
  }

 private:
  int m_format;
  int m_width;
  int m_height;
  int m_stride;
  bool m_nullPlane;
  std::vector<uint8_t> m_bytes;
  std::atomic<bool> m_released{false};
};

// How a picture is laid out: the stand-in's own size and format unless the
// operation's script says otherwise.
struct PictureSpec {
  int format = 6;
  int width = 0;
  int height = 0;
  int stride = 0;  // 0: width × 4
  bool nullPlane = false;
};

// Applies the script of op; false when it asks for no frame.
bool scripted(const char* op, PictureSpec* spec) {
  json v;
  if (!scriptGet(op, &v)) return true;
  if (v.is_null()) return false;
  if (!v.is_object()) return true;
  auto num = [&](const char* key, int* out) {
    if (v.contains(key) && v[key].is_number()) *out = intOf(v[key]);
  };
  num("format", &spec->format);
  num("width", &spec->width);
  num("height", &spec->height);
  num("stride", &spec->stride);
  spec->nullPlane = v.value("null_plane", false);
  return true;
}

// A picture of pixel(x, y, bgra), laid out as spec says.
template <class Pixel>
IVideoFrame* newPicture(PictureSpec spec, Pixel pixel) {
  if (spec.stride == 0) spec.stride = spec.width * 4;
  size_t rows = spec.height > 0 ? static_cast<size_t>(spec.height) : 0;
  size_t stride = spec.stride > 0 ? static_cast<size_t>(spec.stride) : 0;
  std::vector<uint8_t> bytes(rows * stride, 0x5A);
  bool rgba = spec.format == 5;
  for (size_t y = 0; y < rows; ++y) {
    uint8_t* row = bytes.data() + y * stride;
    for (int x = 0; x < spec.width && static_cast<size_t>(x + 1) * 4 <= stride; ++x) {
      uint8_t bgra[4];
      pixel(x, static_cast<int>(y), bgra);
      row[x * 4 + 0] = rgba ? bgra[2] : bgra[0];
      row[x * 4 + 1] = bgra[1];
      row[x * 4 + 2] = rgba ? bgra[0] : bgra[2];
      row[x * 4 + 3] = bgra[3];
    }
  }
  return new StandInPicture(spec.format, spec.width, spec.height, spec.stride, spec.nullPlane,
                            std::move(bytes));
}

// width x height scaled to fit within the bounds, keeping its shape.
void fit(int width, int height, int maxWidth, int maxHeight, PictureSpec* spec) {
  double scale = std::min(static_cast<double>(maxWidth) / std::max(width, 1),
                          static_cast<double>(maxHeight) / std::max(height, 1));
  spec->width = std::clamp(static_cast<int>(std::lround(width * scale)), 1, maxWidth);
  spec->height = std::clamp(static_cast<int>(std::lround(height * scale)), 1, maxHeight);
}

// The I420 picture scaled to width x height (1 to kMaxFrameSide each), as B,
// G, R, A rows of width × 4 bytes.
std::vector<uint8_t> scaledBgra(const VideoPixels& px, int width, int height) {
  VideoFrameSpec spec;
  spec.width = width;
  spec.height = height;
  spec.fill = 0;
  auto scaled = makePixels(spec);
  libyuv::I420Scale(px.plane[0].data(), px.stride[0], px.plane[1].data(), px.stride[1],
                    px.plane[2].data(), px.stride[2], px.width, px.height, scaled->plane[0].data(),
                    scaled->stride[0], scaled->plane[1].data(), scaled->stride[1],
                    scaled->plane[2].data(), scaled->stride[2], width, height, libyuv::kFilterBox);
  std::vector<uint8_t> bgra(static_cast<size_t>(width) * height * 4);
  libyuv::I420ToARGB(scaled->plane[0].data(), scaled->stride[0], scaled->plane[1].data(),
                     scaled->stride[1], scaled->plane[2].data(), scaled->stride[2], bgra.data(),
                     width * 4, width, height);
  return bgra;
}

class StandInSourceList final : public IScreenCaptureSourceList {
 public:
  explicit StandInSourceList(std::vector<ScreenSource> sources)
      : m_sources(std::move(sources)), m_serial(++g_listsMade) {}
  ~StandInSourceList() override = default;

  int32_t getCount() override {
    journalRecord("IScreenCaptureSourceList::getCount", {{"list", m_serial}});
    return scriptInt("IScreenCaptureSourceList::getCount", static_cast<int>(m_sources.size()));
  }

  ScreenCaptureSourceInfo getSourceInfo(int32_t index) override {
    journalRecord("IScreenCaptureSourceList::getSourceInfo",
                  {{"list", m_serial}, {"index", index}});
    ScreenCaptureSourceInfo info;
    if (index < 0 || static_cast<size_t>(index) >= m_sources.size() || m_released) return info;
    const ScreenSource& s = m_sources[index];
    info.type = s.type;
    info.source_id = s.id;
    info.source_name = s.name ? s.name->c_str() : nullptr;
    info.application = s.application ? s.application->c_str() : nullptr;
    info.pid = s.pid;
    info.primaryMonitor = s.primary;
    info.region_rect = s.region;
    return info;
  }

  // The texts handed out are overwritten: they were valid until now.
  void release() override {
    journalRecord("IScreenCaptureSourceList::release", {{"list", m_serial}});
    if (m_released.exchange(true)) {
      g_listsOverReleased++;
      return;
    }
    g_listsReleased++;
    for (ScreenSource& s : m_sources) {
      for (auto* t : {&s.name, &s.application}) {
        if (*t) std::fill(t->value().begin(), t->value().end(), '#');
      }
    }
    bury(this);
  }

 private:
  std::vector<ScreenSource> m_sources;
  int64_t m_serial;
  std::atomic<bool> m_released{false};
};

ScreenSource source(ScreenCaptureSourceType type, int64_t id, const char* name,
                    const char* application, int pid, bool primary, RegionRect region) {
  ScreenSource s;
  s.type = type;
  s.id = id;
  if (name) s.name = name;
  if (application) s.application = application;
  s.pid = pid;
  s.primary = primary;
  s.region = region;
  return s;
}

std::optional<std::string> optionalText(const json& obj, const char* key, const char* fallback) {
  if (!obj.contains(key)) return std::string(fallback);
  if (obj[key].is_string()) return obj[key].get<std::string>();
  return std::nullopt;
}

int intKey(const json& obj, const char* key, int fallback) {
  return obj.contains(key) && obj[key].is_number() ? intOf(obj[key]) : fallback;
}

}  // namespace

std::vector<ScreenSource> screenSources(const json& params) {
  const json& list = params.value("screen_sources", json());
  if (!list.is_array()) {
    const auto screen = kScreenCaptureSourceTypeScreen;
    const auto window = kScreenCaptureSourceTypeWindow;
    return {
        source(screen, 1, "Built-in Display", "", 0, true, {0, 0, 1920, 1080}),
        source(screen, 2, "Display 2", "", 0, false, {1920, 0, 1280, 720}),
        source(window, 101, "Inbox", "Mail", 4101, false, {100, 80, 1000, 700}),
        source(window, 102, "notes.txt", "Editor", 4102, false, {600, 300, 800, 600}),
        source(window, 103, "Build", "Terminal", 4103, false, {2000, 100, 900, 500}),
    };
  }
  std::vector<ScreenSource> sources;
  for (const json& e : list) {
    if (!e.is_object()) continue;
    ScreenSource s;
    s.type = static_cast<ScreenCaptureSourceType>(intKey(e, "type", s.type));
    s.id =
        e.contains("source_id") && e["source_id"].is_number() ? e["source_id"].get<int64_t>() : 0;
    s.name = optionalText(e, "source_name", "");
    s.application = optionalText(e, "application", "");
    s.pid = intKey(e, "pid", 0);
    s.primary = e.value("primaryMonitor", false);
    s.region = {intKey(e, "x", 0), intKey(e, "y", 0), intKey(e, "width", 1280),
                intKey(e, "height", 720)};
    sources.push_back(std::move(s));
  }
  return sources;
}

IScreenCaptureSourceList* StandInVideo::getScreenCaptureSourceList() {
  journalRecord("getScreenCaptureSourceList", json::object());
  if (scriptNull("getScreenCaptureSourceList")) return nullptr;
  return new StandInSourceList(m_videoWorld->m_sources);
}

IVideoFrame* StandInVideo::getThumbnail(int32_t source_type, int64_t source_id, int max_width,
                                        int max_height) {
  journalRecord("getThumbnail", {{"source_type", source_type},
                                 {"source_id", source_id},
                                 {"max_width", max_width},
                                 {"max_height", max_height}});
  const ScreenSource* s = m_videoWorld->findSource(source_type, source_id);
  if (!s || max_width <= 0 || max_height <= 0) return nullptr;
  ScreenCaptureState view;
  view.source = *s;
  view.cursor = kMouseCursorCaptureStateOff;
  auto shown = screenPixels(view, windowsShown(view, m_videoWorld->m_sources), 0);
  PictureSpec spec;
  fit(shown->width, shown->height, std::min(max_width, kMaxFrameSide),
      std::min(max_height, kMaxFrameSide), &spec);
  if (!scripted("getThumbnail", &spec)) return nullptr;
  // A scripted size is drawn at most kMaxFrameSide a side, its edge repeated.
  const int width = std::clamp(spec.width, 1, kMaxFrameSide);
  const int height = std::clamp(spec.height, 1, kMaxFrameSide);
  const std::vector<uint8_t> bgra = scaledBgra(*shown, width, height);
  return newPicture(spec, [&](int x, int y, uint8_t* p) {
    const size_t at =
        (static_cast<size_t>(std::min(y, height - 1)) * width + std::min(x, width - 1)) * 4;
    std::memcpy(p, &bgra[at], 4);
  });
}

IVideoFrame* StandInVideo::getWindowAppIcon(int64_t source_id, int max_width, int max_height) {
  journalRecord("getWindowAppIcon",
                {{"source_id", source_id}, {"max_width", max_width}, {"max_height", max_height}});
  const ScreenSource* s = m_videoWorld->findSource(kScreenCaptureSourceTypeWindow, source_id);
  if (!s || max_width <= 0 || max_height <= 0) {
    return nullptr;
  }
  PictureSpec spec;
  fit(256, 256, std::min(max_width, 256), std::min(max_height, 256), &spec);
  if (!scripted("getWindowAppIcon", &spec)) return nullptr;
  const int pid = s->pid;
  return newPicture(spec, [pid](int x, int y, uint8_t* p) {
    p[0] = static_cast<uint8_t>(8 * x + pid);
    p[1] = static_cast<uint8_t>(8 * y + 3 * pid);
    p[2] = static_cast<uint8_t>(4 * (x + y));
    p[3] = 255;
  });
}

ReleaseCounts pictureCounts() {
  return {g_picturesMade.load(), g_picturesReleased.load(), g_picturesOverReleased.load()};
}

ReleaseCounts sourceListCounts() {
  return {g_listsMade.load(), g_listsReleased.load(), g_listsOverReleased.load()};
}

void resetReleaseCounts() {
  for (auto* c : {&g_picturesMade, &g_picturesReleased, &g_picturesOverReleased, &g_listsMade,
                  &g_listsReleased, &g_listsOverReleased}) {
    *c = 0;
  }
}

}  // namespace standin
