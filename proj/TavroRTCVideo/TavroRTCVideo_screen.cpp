// Screen capture sources, thumbnails and icons; screen capture control and
// screen audio.
#include "control_shape.h"
#include "sdktool.h"

using namespace methodarg;
using methodshape::Site;
using tavrortc::HighlightConfig;
using tavrortc::IRTCVideo;
using tavrortc::IVideoFrame;
using tavrortc::RegionRect;

namespace {

// ---- sources, thumbnails and icons

// A source record with its texts owned, copied while the list is alive.
struct SourceCopy {
  // The field order matters: getScreenCaptureSourceList fills this record by position in a braced
  // list, so a field moved or inserted here must be moved or inserted there too.
  uint32_t type;
  // Kept at 64 bits here. JavaScript receives it as a double, which is exact for whole numbers up
  // to 2^53, and the log lines show only its low 32 bits.
  int64_t id;
  std::string name;
  std::string application;
  bool primary;
  RegionRect region;
  int32_t pid;
};

// Used twice for each source: once on the source object itself and once on its nested region_rect,
// so both carry the same four numbers.
void setRegion(Napi::Object& o, const RegionRect& r) {
  o.Set("x", static_cast<double>(r.x));
  o.Set("y", static_cast<double>(r.y));
  o.Set("width", static_cast<double>(r.width));
  o.Set("height", static_cast<double>(r.height));
}

}  // namespace

// The list is read whole and released before any JavaScript object is made.
ENGINE_METHOD(getScreenCaptureSourceList) {
  OM_LOGI("+%s(%d)", __func__, __LINE__);
  Napi::Env env = info.Env();
  Napi::Array sources = Napi::Array::New(env);
  IRTCVideo* video = self.engine();
  // Without an engine the caller gets an empty array, not null or an exception. The -1 goes to the
  // log only.
  if (video == nullptr) {
    OM_LOGI("%s(%d), m_pRtcVideo is nullptr", __func__, __LINE__);
    OM_LOGI("-%s(%d), ret: %d", __func__, __LINE__, -1);
    return sources;
  }
  std::vector<SourceCopy> copies;
  // A null list is treated like an empty one: copies stays empty, the method returns an empty
  // array and the log ends with 0.
  if (tavrortc::IScreenCaptureSourceList* list = video->getScreenCaptureSourceList()) {
    const int32_t count = list->getCount();
    for (int32_t i = 0; i < count; ++i) {
      tavrortc::ScreenCaptureSourceInfo s = list->getSourceInfo(i);
      // Building a std::string from a null pointer is undefined, so a null name or application
      // becomes the empty text first.
      copies.push_back({static_cast<uint32_t>(s.type), s.source_id,
                        s.source_name ? s.source_name : "", s.application ? s.application : "",
                        s.primaryMonitor, s.region_rect, s.pid});
    }
    // From here on only copies may be used. The name pointers read above belonged to the list's
    // records, which is why their texts were copied in the loop.
    list->release();
  }
  for (uint32_t i = 0; i < copies.size(); ++i) {
    const SourceCopy& s = copies[i];
    Napi::Object o = Napi::Object::New(env);
    OM_LOGI("%s(%d), type: %d, sourceId: %d, application: %s", __func__, __LINE__, s.type,
            static_cast<int32_t>(s.id), s.application.c_str());
    o.Set("type", static_cast<double>(s.type));
    o.Set("source_id", static_cast<double>(s.id));
    o.Set("source_name", s.name);
    o.Set("application", s.application);
    o.Set("primaryMonitor", s.primary);
    // The region appears flat, as x, y, width and height beside the other keys, and again below as
    // region_rect. Script may read either form, so dropping one changes what callers see.
    setRegion(o, s.region);
    o.Set("pid", static_cast<double>(s.pid));
    Napi::Object region = Napi::Object::New(env);
    setRegion(region, s.region);
    o.Set("region_rect", region);
    OM_LOGI("%s(%d), type: %d, source_id: %d, source_name: %s", __func__, __LINE__, s.type,
            static_cast<int32_t>(s.id), s.name.c_str());
    sources.Set(i, o);
  }
  OM_LOGI("-%s(%d), ret: %d", __func__, __LINE__, 0);
  return sources;
}

namespace {

// The picture methods: N number arguments (Int32 each) handed to fetch, which
// asks the SDK for the frame. The frame is read, encoded at its stride and
// released before the answer is built; a picture without plane or pixels, or
// whose plane 0 rows are shorter than width * 4, gets the empty text.
template <size_t N, class Fetch>
Napi::Value picture(TavroRTCVideo& self, const Napi::CallbackInfo& info, const Site& site,
                    Fetch fetch) {
  OM_LOGI("+%s(%d)", site.name, site.line);
  Napi::Env env = info.Env();
  Napi::Object answer = Napi::Object::New(env);
  // The early exits return the answer object with no keys at all. A caller can tell this from a
  // frame that was fetched but not encoded, since that one still has data, width and height.
  auto fail = [&] {
    OM_LOGI("-%s(%d), ret: %d", site.name, __LINE__, -1);
    return answer;
  };
  IRTCVideo* video = self.engine();
  if (video == nullptr) {
    OM_LOGI("%s(%d), m_pRtcVideo is nullptr", site.name, site.line);
    return fail();
  }
  int32_t args[N];
  // All N arguments are tested before the first is converted, so one bad argument refuses the call
  // before fetch runs. A missing argument reads as undefined and is refused in the same way.
  for (size_t i = 0; i < N; ++i) {
    if (!info[i].IsNumber()) {
      OM_LOGI("%s(%d), Param Invalid", site.name, __LINE__);
      return fail();
    }
  }
  // Numbers convert without running JavaScript: the engine is still the one tested.
  for (size_t i = 0; i < N; ++i) args[i] = info[i].As<Napi::Number>().Int32Value();
  // fetch may index args only from 0 to N - 1. The frame it returns has to be released on every
  // path below this point.
  IVideoFrame* frame = fetch(video, args);
  if (frame == nullptr) {
    OM_LOGI("%s(%d), frame is null", site.name, __LINE__);
    return fail();
  }
  const int format = frame->pixelFormat();
  const int width = frame->width();
  const int height = frame->height();
  // This stays as the text "null" for a pixel format other than 5 or 6, and the answer still
  // carries the size. The empty text is kept for a supported format with nothing to encode.
  std::string text = "null";
  if (format == 5 || format == 6) {
    const int stride = frame->planeStride(0);
    const unsigned char* data = frame->planeData(0);
    text.clear();  // no plane or no pixels: the encoders' empty text
    if (data != nullptr && width > 0 && height > 0) {
      // Dividing the stride avoids the overflow that width * 4 could have. With width 100, a
      // stride of 400 gives 100 and is encoded, while 396 gives 99 and is not. A negative stride
      // also ends here, because width is above 0, so the conversion to size_t below sees no
      // negative value.
      if (stride / 4 < width) {
        // Rows shorter than the picture's: not read, answered like no pixels.
        OM_LOGI("%s(%d), frame is invalid, width: %d, height: %d, stride: %d", site.name, __LINE__,
                width, height, stride);
      } else {
        // The stride is widened before the multiplication, so the product is not formed in int.
        // Padding counts too: a stride of 448 and a height of 100 give 44800 bytes even when width
        // is 100.
        const size_t size = static_cast<size_t>(stride) * height;
        text = format == 5 ? rgba2Image(data, size, width, height, stride)
                           : argb2Image(data, size, width, height, stride);
      }
    }
  } else {
    OM_LOGI("%s(%d), pixformat = %d not support!", site.name, __LINE__, format);
  }
  // data points into the frame, so the release has to follow the encoding. text, width and height
  // are local copies and remain usable afterwards.
  frame->release();
  answer.Set("data", text);
  answer.Set("width", static_cast<double>(width));
  answer.Set("height", static_cast<double>(height));
  OM_LOGI("-%s(%d), ret: %d", site.name, __LINE__, 0);
  return answer;
}

}  // namespace

ENGINE_METHOD(getThumbnail) {
  // The 4 is both the number of arguments tested and the size of the array a, so it must cover the
  // highest index used in the lambda.
  return picture<4>(self, info, METHOD_SITE, [](IRTCVideo* video, const int32_t* a) {
    return video->getThumbnail(a[0], a[1], a[2], a[3]);
  });
}

ENGINE_METHOD(getWindowAppIcon) {
  // Three arguments here, handed to the SDK in the order the caller gave them. The rest of the
  // work, failures included, is the same as for getThumbnail.
  return picture<3>(self, info, METHOD_SITE, [](IRTCVideo* video, const int32_t* a) {
    return video->getWindowAppIcon(a[0], a[1], a[2]);
  });
}

namespace {

// ---- screen capture

// Window ids: each element through JavaScript's number conversion, then
// Int32, widened with its sign. A value that is not an array gives none, with
// a pending exception.
List<int64_t> readWindowIds(const Napi::Value& v) {
  // An empty value, as left by a failed property read, is passed on as an empty array handle
  // instead of being cast.
  return readList<int64_t>(v.IsEmpty() ? Napi::Array() : v.As<Napi::Array>(),
                           [](const Napi::Value& e) -> int64_t {
                             // ToNumber can run JavaScript and can throw; a failed conversion
                             // counts as 0. Int32Value keeps the low 32 bits, so 4294967295
                             // becomes -1 and is then widened to the 64-bit -1.
                             Napi::Number n = e.IsEmpty() ? Napi::Number() : e.ToNumber();
                             return n.IsEmpty() ? 0 : n.Int32Value();
                           });
}

// The argument form of a window id list. Test looks only at whether the value is an array; the
// elements are converted in Get, so an odd element does not refuse the call.
struct WindowIds {
  using Type = List<int64_t>;
  static bool Test(const Napi::Value& v) { return v.IsArray(); }
  static Type Get(const Napi::Value& v) { return readWindowIds(v); }
};

// A filter over ids, logging each; false when the list is too long.
template <class Detail>
bool filterOf(const List<int64_t>& ids, const Detail& detail, tavrortc::FilterConfig* filter) {
  // Refused before any id is logged and before filter is touched, so the caller must not use
  // filter after false.
  if (ids.tooLong) return false;
  for (int64_t id : ids.items) detail(static_cast<int32_t>(id));
  // The filter borrows the list's storage, so ids has to outlive the SDK call that takes the
  // filter. The const_cast is there because the field is a pointer to non-const. An empty list is
  // given as a null pointer with count 0.
  filter->excluded_window_list =
      ids.items.empty() ? nullptr : const_cast<int64_t*>(ids.items.data());
  filter->excluded_window_num = static_cast<int32_t>(ids.items.size());
  return true;
}

// Shared by the region argument of updateScreenCaptureRegion and the region_rect key of the
// capture parameters, so a change here affects both.
RegionRect readRegion(const Napi::Object& o) {
  RegionRect r;
  r.x = readInt32(o, "x");
  r.y = readInt32(o, "y");
  r.width = readInt32(o, "width");
  r.height = readInt32(o, "height");
  return r;
}

// Wraps readRegion in the Read form that Record expects of its type.
struct Region {
  static RegionRect Read(const Napi::Object& o) { return readRegion(o); }
};

// Every key read, none defaulted.
struct Highlight {
  // Used for the update call, where the caller supplies the whole configuration. The start call
  // goes through readHighlightOverDefaults instead, where keys may be left out.
  static HighlightConfig Read(const Napi::Object& o) {
    HighlightConfig h;
    h.enable_highlight = readBool(o, "enable_highlight");
    h.border_color = readUint32(o, "border_color");
    h.border_width = readInt32(o, "border_width");
    return h;
  }
};

struct Source {
  struct Type {
    int32_t type = 0;
    int64_t id = 0;
    // Owned here, because the SDK's source record in startScreenVideoCapture only borrows it.
    std::string name;
  };
  static Type Read(const Napi::Object& o) {
    Type s;
    s.type = readInt32(o, "type");
    s.id = readInt32(o, "source_id");
    s.name = readText(o, "source_name");
    return s;
  }
};

// Keys of the right type replace the defaults; any other value keeps them
// without an exception.
HighlightConfig readHighlightOverDefaults(const Napi::Object& params) {
  HighlightConfig h;
  // The values used for keys that are absent or of another type. For example, a border_width of 2
  // with a border_color of "red" gives width 2, the colour set here, and the highlight enabled.
  h.enable_highlight = true;
  h.border_color = 0xFF29CCA3;
  h.border_width = 4;
  Napi::Object o = readObject(params, "highlight_config");
  Napi::Value v = readValue(o, "enable_highlight");
  // The type is tested before the cast because As does not convert. A string such as "false" is
  // therefore ignored, not taken as a boolean.
  if (!v.IsEmpty() && v.IsBoolean()) h.enable_highlight = v.As<Napi::Boolean>().Value();
  v = readValue(o, "border_color");
  if (!v.IsEmpty() && v.IsNumber()) h.border_color = v.As<Napi::Number>().Uint32Value();
  v = readValue(o, "border_width");
  if (!v.IsEmpty() && v.IsNumber()) h.border_width = v.As<Napi::Number>().Int32Value();
  return h;
}

struct CaptureParameters {
  struct Type {
    RegionRect region;
    int32_t cursor = 0;
    List<int64_t> ids;
    HighlightConfig highlight;
  };
  static Type Read(const Napi::Object& o) {
    Type p;
    // All nested values are copied out here, so the callback works on plain C++ data and reads no
    // JavaScript object while it fills the SDK's structures.
    p.region = readRegion(readObject(o, "region_rect"));
    p.cursor = readInt32(o, "capture_mouse_cursor");
    // This path does not go through WindowIds::Test, so filter_config reaches readWindowIds
    // whatever its type.
    p.ids = readWindowIds(readValue(o, "filter_config"));
    p.highlight = readHighlightOverDefaults(o);
    return p;
  }
};

}  // namespace

ENGINE_METHOD(setScreenAudioStreamIndex) {
  return control<Int32>(
      self, info, METHOD_SITE, METHOD_LINE("%s(%d) param is not valid"),
      [detail = METHOD_DETAIL("-%s(%d), stream_index: %d ")](IRTCVideo* video, int32_t index) {
        // Logged before the SDK call, so the line is present even if the call does not return. The
        // result is a constant 0.
        detail(index);
        video->setScreenAudioStreamIndex(index);
        return 0;
      },
      METHOD_EXIT("-%s(%d), ret: %d ", ret));
}

ENGINE_METHOD(startScreenAudioCapture) {
  return control<>(
      self, info, METHOD_SITE, [] {},
      [](IRTCVideo* video) {
        // The SDK call's outcome is not reported; the method answers 0 once the call has been
        // made.
        video->startScreenAudioCapture();
        return 0;
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ENGINE_METHOD(startMacScreenAudioCapture) {
  return control<Text>(
      self, info, METHOD_SITE, METHOD_LINE("%s(%d) param is not valid"),
      [detail = METHOD_DETAIL("+%s(%d) deviceId= %s")](IRTCVideo* video, const std::string& id) {
        // The id is a C++ string that lives through the callback, so its c_str() serves both the
        // log line and the SDK call.
        detail(id.c_str());
        video->startMacScreenAudioCapture(id.c_str());
        return 0;
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ENGINE_METHOD(stopScreenAudioCapture) {
  return control<>(
      self, info, METHOD_SITE, [] {},
      [](IRTCVideo* video) {
        // Counterpart of both start methods above; it takes no arguments and answers 0.
        video->stopScreenAudioCapture();
        return 0;
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ENGINE_METHOD(startScreenVideoCapture) {
  return control<Record<Source>, Record<CaptureParameters>>(
      self, info, METHOD_SITE, METHOD_LINE("%s(%d), Param Invalid"),
      [refuse = METHOD_DETAIL("%s(%d), Param Invalid"),
       detail = METHOD_DETAIL("%s(%d), wndSourceId: %d")](
          IRTCVideo* video, const Source::Type& source, const CaptureParameters::Type& p) {
        tavrortc::ScreenCaptureParameters params;
        // Comes first so that a list that is too long returns -1 before the source is filled in or
        // the SDK is called. On success each id has been logged and the filter points into p.ids.
        if (!filterOf(p.ids, detail, &params.filter_config)) {
          refuse();
          return -1;
        }
        // This local hides the method's own info, so the JavaScript arguments cannot be reached by
        // that name below. It borrows source.name, and params borrows p.ids; both last until the
        // callback returns.
        tavrortc::ScreenCaptureSourceInfo info;
        info.type = static_cast<tavrortc::ScreenCaptureSourceType>(source.type);
        info.source_id = source.id;
        info.source_name = source.name.c_str();
        params.region_rect = p.region;
        params.capture_mouse_cursor = static_cast<tavrortc::MouseCursorCaptureState>(p.cursor);
        params.highlight_config = p.highlight;
        // The SDK's own result becomes ret, so callers can see a failed start. The update and stop
        // methods below answer 0 after their call.
        return video->startScreenVideoCapture(&info, &params);
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ENGINE_METHOD(updateScreenCaptureRegion) {
  return control<Record<Region>>(
      self, info, METHOD_SITE, METHOD_LINE("%s(%d), Param Invalid"),
      [](IRTCVideo* video, const RegionRect& region) {
        // The SDK gets the address of a region that lasts only for this callback.
        video->updateScreenCaptureRegion(&region);
        return 0;
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ENGINE_METHOD(updateScreenCaptureHighlightConfig) {
  return control<Record<Highlight>>(
      self, info, METHOD_SITE, METHOD_LINE("%s(%d), Param Invalid"),
      [](IRTCVideo* video, const HighlightConfig& config) {
        // The record comes from Highlight::Read, so the defaults used at the start of a capture
        // are not applied again here.
        video->updateScreenCaptureHighlightConfig(&config);
        return 0;
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ENGINE_METHOD(updateScreenCaptureMouseCursor) {
  return control<Int32>(
      self, info, METHOD_SITE, METHOD_LINE("%s(%d), Param Invalid"),
      [](IRTCVideo* video, int32_t cursor) {
        // The number is passed on as it came, with no range check in this callback.
        video->updateScreenCaptureMouseCursor(cursor);
        return 0;
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ENGINE_METHOD(updateScreenCaptureFilterConfig) {
  // The ids are the argument itself here, not a key of a record, so a value that is not an array
  // fails WindowIds::Test.
  return control<WindowIds>(
      self, info, METHOD_SITE, METHOD_LINE("%s(%d), Param Invalid"),
      [refuse = METHOD_DETAIL("%s(%d), Param Invalid"),
       detail = METHOD_DETAIL("%s(%d), wndSourceId: %d")](IRTCVideo* video,
                                                          const List<int64_t>& ids) {
        tavrortc::FilterConfig filter;
        // A refused list returns -1 without an SDK call. An empty list does go to the SDK, as a
        // null pointer with count 0.
        if (!filterOf(ids, detail, &filter)) {
          refuse();
          return -1;
        }
        video->updateScreenCaptureFilterConfig(&filter);
        return 0;
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ENGINE_METHOD(stopScreenVideoCapture) {
  return control<>(
      self, info, METHOD_SITE, [] {},
      [](IRTCVideo* video) {
        // Takes no arguments and keeps no state here; the answer is 0 once the call has been made.
        video->stopScreenVideoCapture();
        return 0;
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}
