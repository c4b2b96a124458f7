// Live transcoding, single-stream push and public streams. The SDK copies what
// it needs of a parameter object during the start or update call; the object
// is released once that call has returned, on every path.
#include <array>
#include <cstring>

#include "control_shape.h"

using namespace methodarg;
using tavrortc::IRTCVideo;

namespace {

// Texts of a region read in the first pass, before any record points to one.
template <size_t N>
using RegionTexts = std::array<std::string, N>;

// layout_regions as an array, or an empty one after a failed read (a
// non-array leaves its pending exception).
Napi::Array regionArray(const Napi::Object& params) {
  Napi::Value v = readValue(params, "layout_regions");
  return v.IsEmpty() ? Napi::Array() : v.As<Napi::Array>();
}

// Tolerates an empty array handle and a failed read by returning an empty object, so the second
// pass over the regions needs no checks of its own. As casts without converting the element.
Napi::Object element(const Napi::Array& array, uint32_t i) {
  Napi::Value v = array.IsEmpty() ? Napi::Value() : array.Get(i);
  return v.IsEmpty() ? Napi::Object() : v.As<Napi::Object>();
}

// A region text taken only when it is a string, else "", without an exception.
std::string textIfString(const Napi::Object& o, const char* key) {
  // Differs from readText in testing the type first. It serves the public stream's region texts,
  // where a key that is missing or is not a string counts as "".
  Napi::Value v = readValue(o, key);
  return !v.IsEmpty() && v.IsString() ? v.As<Napi::String>().Utf8Value() : std::string();
}

// A layout region's position, size and alpha, in the order both layouts read them.
template <class Region>
void readPlacement(const Napi::Object& e, Region& r) {
  // Works for both SDK region types because they share these five field names. Each line is a
  // JavaScript read, so reordering them changes the order in which getters run.
  r.x = readFloat(e, "x");
  r.y = readFloat(e, "y");
  r.width = readFloat(e, "width");
  r.height = readFloat(e, "height");
  r.alpha = readFloat(e, "alpha");
}

// For log lines only: passing a null pointer to %s is undefined.
const char* orEmpty(const char* s) { return s ? s : ""; }

// The single-stream push record's keys, in the order they are read.
struct PushKeys {
  // Owned texts, because PushSingleStreamParam in startPushSingleStreamToCDN only borrows their
  // pointers.
  std::string room_id;
  std::string uri;
  std::string user_id;
  bool is_screen_stream = false;

  // All four keys are copied before the SDK parameter is built, so no JavaScript runs while that
  // parameter holds pointers.
  static PushKeys Read(const Napi::Object& o) {
    PushKeys k;
    k.room_id = readText(o, "room_id");
    k.uri = readText(o, "uri");
    k.user_id = readText(o, "user_id");
    k.is_screen_stream = readBool(o, "is_screen_stream");
    return k;
  }
};

// Refuses a non-string task id with its line, else a non-object with paramsLine.
#define TASK_AND_PARAMS_REFUSAL(paramsLine)                          \
  [&, name_ = __func__] {                                            \
    if (!info[0].IsString()) {                                       \
      OM_LOGI("%s(%d), Param is invalid, task_id", name_, __LINE__); \
    } else {                                                         \
      OM_LOGI(paramsLine, name_, __LINE__);                          \
    }                                                                \
  }

}  // namespace

// Fills one parameter object from params, then starts or updates according to mode. The answer is
// -1 when the region list is too long or the engine has changed during the reads, and 0 after the
// SDK call. refuse writes the caller's own refusal line, and site lets the missing-engine lines
// name the calling method.
int TavroRTCVideo::buildLiveTranscodeParam(const std::string& task_id, const Napi::Object& params,
                                           const char* mode, const methodshape::Site& site,
                                           const std::function<void()>& refuse) {
  OM_LOGI("+%s(%d)", __func__, __LINE__);
  tavrortc::ITranscoderParam* param = tavrortc::createTranscoderParam();
  if (param == nullptr) {
    OM_LOGI("-%s(%d)", __func__, __LINE__);
    return 0;
  }
  const methodshape::EngineHolder holder{*this};
  // Taken before the first property read, because any read may run a getter that destroys the
  // engine. Taken later, it would miss a change made in between.
  const uint64_t generation = holder.snapshot();
  int ret = 0;

  // These strings are locals of the whole function, not temporaries, so their pointers stay good
  // through the setters, the SDK call and the release at the end.
  std::string roomId = readText(params, "room_id");
  std::string userId = readText(params, "user_id");
  std::string uri = readText(params, "uri");
  param->setRoomId(roomId.c_str());
  param->setUserId(userId.c_str());
  param->setUri(uri.c_str());

  Napi::Object a = readObject(params, "audio_param");
  // A stack record filled completely before its address is passed. The nested object is fetched
  // once and then read key by key.
  tavrortc::TranscoderAudioParam audio;
  audio.sample_rate = readInt32(a, "i32_sample_rate");
  audio.channel_num = readInt32(a, "i32_channel_num");
  audio.bitrate_kbps = readInt32(a, "i32_bitrate_kbps");
  audio.audio_codec_profile = readInt32(a, "audio_codec_profile");
  param->setAudioParam(&audio);

  Napi::Object v = readObject(params, "video_param");
  // Same pattern as the audio part: read every key, then hand over the finished record in one
  // call.
  tavrortc::TranscoderVideoParam video;
  video.width = readInt32(v, "i32_width");
  video.height = readInt32(v, "i32_height");
  video.fps = readInt32(v, "i32_fps");
  video.gop = readInt32(v, "i32_gop");
  video.bitrate_kbps = readInt32(v, "i32_bitrate_kbps");
  video.video_codec_profile = readInt32(v, "video_codec_profile");
  video.lowLatency = readBool(v, "lowLatency");
  param->setVideoParam(&video);

  // Read here but used only by setLayout, after the regions. Moving the reads would change the
  // order that getters on params observe.
  std::string appData = readText(params, "app_data");
  std::string background = readText(params, "background_color");

  Napi::Array array = regionArray(params);
  // First pass: only the texts, copied into a list that is complete before any c_str() is taken.
  // Taking pointers while the list still grew could leave them dangling, since a moved short
  // string may carry its characters with it.
  List<RegionTexts<2>> texts = readList<RegionTexts<2>>(array, [](const Napi::Value& e) {
    Napi::Object region = e.IsEmpty() ? Napi::Object() : e.As<Napi::Object>();
    return RegionTexts<2>{readText(region, "region_id"), readText(region, "room_id")};
  });
  // Skips the layout and the SDK call but still falls through to the release below, so do not turn
  // this into an early return.
  if (texts.tooLong) {
    refuse();
    ret = -1;
  } else {
    const uint32_t n = static_cast<uint32_t>(texts.items.size());
    // Sized once to the number of text records. With no regions n is 0, the loop is skipped and
    // setLayout gets a count of 0.
    std::vector<tavrortc::TranscoderLayoutRegion> regions(n);
    for (uint32_t i = 0; i < n; ++i) {
      // Second pass: the element is fetched again, so script could shorten the array or swap an
      // element between the passes. The bound n comes from the copied texts, so both indexes stay
      // in range whatever the array's length is by now.
      Napi::Object e = element(array, i);
      tavrortc::TranscoderLayoutRegion& r = regions[i];
      // Both pointers lead into texts, which is not changed after the first pass and outlives
      // regions.
      r.region_id = texts.items[i][0].c_str();
      r.room_id = texts.items[i][1].c_str();
      readPlacement(e, r);
      r.z_order = readInt32(e, "i32_z_order");
      r.screen_stream = readBool(e, "screen_stream");
      r.local_user = readBool(e, "local_user");
      r.content_control = readInt32(e, "content_control");
      r.render_mode = readInt32(e, "render_mode");
    }
    // regions ends with this block, so the start or update call has to stay inside it as well.
    param->setLayout(regions.data(), static_cast<int>(n), background.c_str(), appData.c_str());
    OM_LOGI("region bg: %s", background.c_str());

    // mode is compared by its characters, so it must match one of the two literals exactly. With
    // any other text the object is built and released, no SDK call is made and the answer is 0.
    const bool start = std::strcmp(mode, "StartLiveTranscoding") == 0;
    if (start || std::strcmp(mode, "UpdateLiveTranscoding") == 0) {
      // The reads may have run JavaScript that destroyed the SDK engine.
      if (!holder.still(generation)) {
        // Reached when the snapshot no longer holds. The parameter object is complete by then, but
        // it is only released, not passed on.
        holder.missing(site);
        ret = -1;
      } else if (start) {
        // The engine is fetched from the holder after the check, not taken from a pointer obtained
        // before the reads. This object is registered as the observer for the task.
        holder.get()->startLiveTranscoding(task_id.c_str(), param,
                                           static_cast<tavrortc::ITranscoderObserver*>(this));
      } else {
        holder.get()->updateLiveTranscoding(task_id.c_str(), param);
      }
    }
  }
  // Single exit for every path after the creation, refusals included. The texts and the snapshot
  // holder are still alive here.
  param->release();
  OM_LOGI("-%s(%d)", __func__, __LINE__);
  return ret;
}

// Same plan as buildLiveTranscodeParam, with a different rule for the answer: ret starts at -1 and
// changes only when the SDK is called, and then it is the SDK's own result. A list that is too
// long, an engine that has gone and an unknown mode therefore all give -1.
int TavroRTCVideo::buildPublicStream(const std::string& public_stream_id,
                                     const Napi::Object& params, const char* mode,
                                     const methodshape::Site& site,
                                     const std::function<void()>& refuse) {
  tavrortc::IPublicStreamParam* param = tavrortc::createPublicStreamParam();
  if (param == nullptr) return -1;
  const methodshape::EngineHolder holder{*this};
  // As in the live builder, this precedes every read, so that a getter that destroys the engine is
  // noticed before the SDK call.
  const uint64_t generation = holder.snapshot();
  int ret = -1;

  std::string imageUri = readText(params, "background_image_uri");
  int32_t streamMode = readInt32(params, "mode");
  std::string roomId = readText(params, "room_id");
  // Kept ahead of the first setter, so that the values set below are the ones the object holds at
  // the call.
  param->reset();
  param->setRoomId(roomId.c_str());
  param->setBackgroundImageUri(imageUri.c_str());
  param->setMode(streamMode);

  Napi::Object a = readObject(params, "audio_param");
  // Filled from audio_param and passed by address. The key names differ from the live builder's,
  // which carry an i32_ prefix, so the two blocks cannot share a reader as they stand.
  tavrortc::PublicStreamAudioParam audio;
  audio.sample_rate = readInt32(a, "sample_rate");
  audio.channel_num = readInt32(a, "channel_num");
  audio.bitrate_kbps = readInt32(a, "bitrate_kbps");
  param->setAudioParam(&audio);

  Napi::Object v = readObject(params, "video_param");
  tavrortc::PublicStreamVideoParam video;
  video.width = readInt32(v, "width");
  video.height = readInt32(v, "height");
  video.fps = readInt32(v, "fps");
  video.bitrate_kbps = readInt32(v, "bitrate_kpbs");
  param->setVideoParam(&video);

  Napi::Array array = regionArray(params);
  // First pass, with three texts for each region. textIfString is used here, so a region without
  // an alternate_image_uri gives "" and is not an error. The order in the array is user, room,
  // image, and the second pass relies on those positions.
  List<RegionTexts<3>> texts = readList<RegionTexts<3>>(array, [](const Napi::Value& e) {
    Napi::Object region = e.IsEmpty() ? Napi::Object() : e.As<Napi::Object>();
    return RegionTexts<3>{textIfString(region, "user_id"), textIfString(region, "room_id"),
                          textIfString(region, "alternate_image_uri")};
  });
  if (texts.tooLong) {
    // ret is still -1 here, so nothing more is needed than the caller's refusal line.
    refuse();
  } else {
    const uint32_t n = static_cast<uint32_t>(texts.items.size());
    std::vector<tavrortc::PublicStreamLayoutRegion> regions(n);
    // Always the first record's ids; empty texts when there is none.
    auto regionLine = [&regions] {
      // Room and user may still be null in a record that has not been filled, hence orEmpty. The
      // lambda reads regions by reference, so each call shows the state at that moment.
      const char* room = regions.empty() ? "" : orEmpty(regions[0].room_id);
      const char* user = regions.empty() ? "" : orEmpty(regions[0].user_id);
      OM_LOGI("layout_regions：%p, roomId: %s  uesrId: %s", (void*)regions.data(), room, user);
    };
    for (uint32_t i = 0; i < n; ++i) {
      Napi::Object e = element(array, i);
      tavrortc::PublicStreamLayoutRegion& r = regions[i];
      // Indexes 0, 1 and 2 follow the order in which the first pass stored the texts. The pointers
      // stay good because texts is no longer changed.
      r.user_id = texts.items[i][0].c_str();
      r.room_id = texts.items[i][1].c_str();
      r.alternate_image_uri = texts.items[i][2].c_str();
      regionLine();
      readPlacement(e, r);
      r.z_order = readInt32(e, "z_order");
      r.stream_type = readInt32(e, "stream_type");
      r.media_type = readInt32(e, "media_type");
      r.render_mode = readInt32(e, "render_mode");
      // The crop is a nested object with its own four keys, read last for each region.
      Napi::Object crop = readObject(e, "source_crop");
      r.source_crop.LocationX = readFloat(crop, "LocationX");
      r.source_crop.LocationY = readFloat(crop, "LocationY");
      r.source_crop.WidthProportion = readFloat(crop, "WidthProportion");
      r.source_crop.HeightProportion = readFloat(crop, "HeightProportion");
    }
    // The background is fixed here, not read from params as it is in the live builder. It is
    // static, so its pointer remains good after this function returns.
    static const char kBackground[] = "0x000000";
    regionLine();
    param->setLayout(regions.data(), static_cast<int>(n), kBackground, 2);
    regionLine();
    OM_LOGI("region bg: %s", kBackground);

    // The two accepted modes are the literals passed by PUBLIC_STREAM_BUILD at the end of the
    // file; the texts must be kept equal in both places.
    const bool push = std::strcmp(mode, "startPushPublicStream") == 0;
    if (push || std::strcmp(mode, "updatePublicStreamParam") == 0) {
      // The reads may have run JavaScript that destroyed the SDK engine.
      if (!holder.still(generation)) {
        // Logs under the calling method's name and leaves ret at -1.
        holder.missing(site);
      } else if (push) {
        // Read back from the parameter object, so the line shows what the SDK object holds and not
        // what the local vector holds. It serves only the log; the ids may be null, hence orEmpty.
        tavrortc::PublicStreamLayoutRegion first = param->getLayoutRegion(0);
        OM_LOGI("+%s(%d) roomId: %s  uesrId: %s", __func__, __LINE__, orEmpty(first.room_id),
                orEmpty(first.user_id));
        // The engine comes from the holder after the check, and its result goes straight to the
        // caller.
        ret = holder.get()->startPushPublicStream(public_stream_id.c_str(), param);
      } else {
        ret = holder.get()->updatePublicStreamParam(public_stream_id.c_str(), param);
      }
    }
  }
  // Runs on every path after the creation. An added early return above would leak the parameter
  // object.
  param->release();
  return ret;
}

// The stops: the task id, not tested, is converted before the engine test.
#define STOP_BY_TASK_ID(op)                                \
  const std::string taskId = Untested<Text>::Get(info[0]); \
  return control<>(                                        \
      self, info, METHOD_SITE, [] {},                      \
      [&](IRTCVideo* video) {                              \
        video->op(taskId.c_str());                         \
        return 0;                                          \
      },                                                   \
      METHOD_EXIT("-%s(%d), ret: %d", ret))

ENGINE_METHOD(startLiveTranscoding) {
  // Built once in this method, so that the missing-engine lines of control and of the builder
  // carry the same name.
  const methodshape::Site site = METHOD_SITE;
  return control<Text, Object>(
      self, info, site, TASK_AND_PARAMS_REFUSAL("%s(%d), Param is invalid, parmas"),
      [&, refuse = METHOD_LINE("%s(%d), Param is invalid, parmas")](
          IRTCVideo*, const std::string& taskId, const Napi::Object& params) {
        // The engine pointer given to the callback is left unnamed: the builder's reads may run
        // JavaScript, so it asks for the engine again after them. refuse is used for a region list
        // that is too long, while the macro above it handles bad arguments.
        return self.buildLiveTranscodeParam(taskId, params, "StartLiveTranscoding", site, refuse);
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

// taskId is a local of this method, so the callback can capture it by reference and pass its
// pointer to the SDK. The answer is 0 once the call has been made.
ENGINE_METHOD(stopLiveTranscoding) { STOP_BY_TASK_ID(stopLiveTranscoding); }

ENGINE_METHOD(updateLiveTranscoding) {
  const methodshape::Site site = METHOD_SITE;
  // Unlike in startLiveTranscoding, the task id is marked Untested, so only the params argument
  // can refuse the call and a single refusal line is enough.
  return control<Untested<Text>, Object>(
      self, info, site, METHOD_LINE("%s(%d), Param is invalid"),
      [&, refuse = METHOD_LINE("%s(%d), Param is invalid")](IRTCVideo*, const std::string& taskId,
                                                            const Napi::Object& params) {
        return self.buildLiveTranscodeParam(taskId, params, "UpdateLiveTranscoding", site, refuse);
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ENGINE_METHOD(startPushSingleStreamToCDN) {
  // The refusal tests info[0] again to choose its line: a number as task id logs task_id, while a
  // string id with a bad second argument logs params.
  return control<Text, Record<PushKeys>>(
      self, info, METHOD_SITE, TASK_AND_PARAMS_REFUSAL("%s(%d), Param is invalid, params"),
      [&self](IRTCVideo* video, const std::string& taskId, const PushKeys& keys) {
        // The three pointers borrow from keys and param is on the stack, so both are good only
        // until this callback returns. The engine object is passed as the push observer.
        tavrortc::PushSingleStreamParam param;
        param.room_id = keys.room_id.c_str();
        param.user_id = keys.user_id.c_str();
        param.uri = keys.uri.c_str();
        param.is_screen_stream = keys.is_screen_stream;
        video->startPushSingleStreamToCDN(taskId.c_str(), &param,
                                          static_cast<tavrortc::ISingleStreamPushObserver*>(&self));
        return 0;
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

// The same stop path as stopLiveTranscoding; op names the SDK method to call with the converted
// id.
ENGINE_METHOD(stopPushStreamToCDN) { STOP_BY_TASK_ID(stopPushStreamToCDN); }

// startPushPublicStream and updatePublicStreamParam: the builder in the mode
// of the method's own name.
#define PUBLIC_STREAM_BUILD(mode)                                                              \
  const methodshape::Site site = METHOD_SITE;                                                  \
  return control<Text, Object>(                                                                \
      self, info, site, METHOD_LINE("%s(%d), Param is invalid"),                               \
      [&, refuse = METHOD_LINE("%s(%d), Param is invalid")](IRTCVideo*, const std::string& id, \
                                                            const Napi::Object& params) {      \
        return self.buildPublicStream(id, params, mode, site, refuse);                         \
      },                                                                                       \
      METHOD_EXIT("-%s(%d), ret: %d", ret))

// The literal selects the branch in buildPublicStream. A spelling that differs there would build
// and release the object, make no SDK call and answer -1.
ENGINE_METHOD(startPushPublicStream) { PUBLIC_STREAM_BUILD("startPushPublicStream"); }

// Takes the same two arguments and the same region limit as the start; only the SDK call at the
// end differs.
ENGINE_METHOD(updatePublicStreamParam) { PUBLIC_STREAM_BUILD("updatePublicStreamParam"); }

// The three operations on a public stream id alone.
#define PUBLIC_STREAM_OP(op)                                                         \
  return control<Text>(                                                              \
      self, info, METHOD_SITE, METHOD_LINE("%s(%d), Param is invalid"),              \
      [](IRTCVideo* video, const std::string& id) { return video->op(id.c_str()); }, \
      METHOD_EXIT("-%s(%d), ret: %d", ret))

// The SDK's result is returned as ret, unlike the stops by task id, which answer 0. The id is
// tested as text first.
ENGINE_METHOD(stopPushPublicStream) { PUBLIC_STREAM_OP(stopPushPublicStream); }

// Needs only the id: no parameter object is built, so none of the snapshot handling above applies.
ENGINE_METHOD(startPlayPublicStream) { PUBLIC_STREAM_OP(startPlayPublicStream); }

// Counterpart of startPlayPublicStream, with the same argument test and the SDK's own result.
ENGINE_METHOD(stopPlayPublicStream) { PUBLIC_STREAM_OP(stopPlayPublicStream); }
