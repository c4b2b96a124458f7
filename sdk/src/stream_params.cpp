// Parameter objects of live transcoding and public streams.
#include "stream_params.h"

#include <mutex>

#include "graveyard.h"

namespace standin {
namespace {

using namespace tavrortc;

// Indexed by the ParamKind value, 0 for kTranscoder and 1 for kPublicStream, so a further kind
// needs a further slot here.
UseCounters g_counts[2];
// Both kinds draw from this one sequence, so a journal entry's "param" number identifies an object
// without its kind: a transcoder object made first gets 1, a public-stream object made next gets
// 2.
std::atomic<int> g_nextId{1};

UseCounters& counts(ParamKind kind) { return g_counts[static_cast<int>(kind)]; }

// What every parameter object shares: its serial number, the release rule and
// the journal entries of its calls.
class ParamBase {
 public:
  explicit ParamBase(ParamKind kind) : m_kind(kind), m_id(g_nextId++) { counts(kind).made++; }
  virtual ~ParamBase() = default;
  int id() const { return m_id; }

  // False, counted, once the object was released.
  bool usable() const {
    // The check has a side effect: on a released object, asking twice counts two uses. Ask once
    // per operation.
    if (!m_released) return true;
    counts(m_kind).usedAfterRelease++;
    return false;
  }

 protected:
  // Journals op with the object's number; false when the object was released.
  bool record(const char* op, json args) {
    // args must be a JSON object, since the number is added as a key. The entry is written before
    // the release check, so a call on a released object still shows in the journal, and callers
    // must test the result before changing kept state.
    args["param"] = m_id;
    journalRecord(op, std::move(args));
    return usable();
  }
  void releaseOnce(const char* op);

  // Guards m_values and, in the public-stream object, the layout. It is not recursive; the setters
  // journal first and take it afterwards.
  std::mutex m_mutex;

 private:
  ParamKind m_kind;
  int m_id;
  // Atomic because usable() reads it without the mutex.
  std::atomic<bool> m_released{false};
};

// Journals directly instead of through record(), so a second release counts as overReleased and
// not also as a use after release. The exchange lets one caller through even when two threads
// release together, so the object is buried once. It is not deleted here because later calls still
// read its number and released flag.
void ParamBase::releaseOnce(const char* op) {
  journalRecord(op, {{"param", m_id}});
  if (m_released.exchange(true)) {
    counts(m_kind).overReleased++;
    return;
  }
  counts(m_kind).released++;
  Graveyard<ParamBase, 1 << 12>::instance().bury(this);
}

json recordJson(const TranscoderAudioParam& p) {
  return {{"sample_rate", p.sample_rate},
          {"channel_num", p.channel_num},
          {"bitrate_kbps", p.bitrate_kbps},
          {"audio_codec_profile", p.audio_codec_profile}};
}

json recordJson(const TranscoderVideoParam& p) {
  return {{"width", p.width},
          {"height", p.height},
          {"fps", p.fps},
          {"gop", p.gop},
          {"bitrate_kbps", p.bitrate_kbps},
          {"video_codec_profile", p.video_codec_profile},
          {"lowLatency", p.lowLatency}};
}

json recordJson(const PublicStreamAudioParam& p) {
  return {{"sample_rate", p.sample_rate},
          {"channel_num", p.channel_num},
          {"bitrate_kbps", p.bitrate_kbps}};
}

json recordJson(const PublicStreamVideoParam& p) {
  return {
      {"width", p.width}, {"height", p.height}, {"fps", p.fps}, {"bitrate_kbps", p.bitrate_kbps}};
}

// The recordJson overloads must stay above this template: their argument types live in tavrortc,
// so argument-dependent lookup would not find overloads declared further down in this namespace.
template <class R>
json orNull(const R* p) {
  return p ? recordJson(*p) : json(nullptr);
}

// A parameter object keeping the values an engine copies out of it.
template <class Values>
class ParamWith : public ParamBase {
 public:
  using ParamBase::ParamBase;
  // Returns a copy taken under the lock, so an engine keeps a consistent set while setters go on
  // running. The number is stamped on the copy because the id inside m_values stays 0.
  Values values() {
    std::lock_guard<std::mutex> lock(m_mutex);
    Values v = m_values;
    v.id = id();
    return v;
  }

 protected:
  // Journals op with the room id and keeps it.
  void setRoomIdOf(const char* op, const char* room_id) {
    // After release the kept room id stays as it was. A null room id is kept as an empty string,
    // since std::string cannot be assigned from null.
    if (!record(op, {{"room_id", text(room_id)}})) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_values.room_id = room_id ? room_id : "";
  }
  // Journals op with the video record and keeps a copy of it.
  template <class Video>
  void setVideoOf(const char* op, const Video* p) {
    // record() stands first so that a null record is journaled too; null then leaves the earlier
    // video values in place.
    if (!record(op, {{"video", orNull(p)}}) || !p) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_values.video = *p;
  }

  Values m_values;
};

json transcoderRegionJson(const TranscoderLayoutRegion& r) {
  return {{"region_id", text(r.region_id)},
          {"room_id", text(r.room_id)},
          {"x", r.x},
          {"y", r.y},
          {"width", r.width},
          {"height", r.height},
          {"alpha", r.alpha},
          {"z_order", r.z_order},
          {"local_user", r.local_user},
          {"screen_stream", r.screen_stream},
          {"content_control", r.content_control},
          {"render_mode", r.render_mode},
          {"type", r.type},
          {"data", bytes(r.data, r.data_length)},
          {"data_length", r.data_length}};
}

json publicRegionJson(const PublicStreamLayoutRegion& r) {
  const SourceCrop& c = r.source_crop;
  return {{"user_id", text(r.user_id)},
          {"room_id", text(r.room_id)},
          {"alternate_image_uri", text(r.alternate_image_uri)},
          {"x", r.x},
          {"y", r.y},
          {"width", r.width},
          {"height", r.height},
          {"alpha", r.alpha},
          {"z_order", r.z_order},
          {"stream_type", r.stream_type},
          {"media_type", r.media_type},
          {"render_mode", r.render_mode},
          {"source_crop",
           {{"LocationX", c.LocationX},
            {"LocationY", c.LocationY},
            {"WidthProportion", c.WidthProportion},
            {"HeightProportion", c.HeightProportion}}}};
}

// Null regions or a count of zero or less give an empty array. setLayout journals count
// separately, so null with a count of 3 shows as [] beside 3.
template <class Region, class ToJson>
json regionsJson(const Region* regions, int count, ToJson toJson) {
  json a = json::array();
  for (int i = 0; regions && i < count; ++i) a.push_back(toJson(regions[i]));
  return a;
}

std::string owned(const char* s) { return s ? s : ""; }

// Keeps the room id and video record for transcoderValues(); user id, uri, audio and layout go to
// the journal alone. Those setters ignore the result of record(), which still counts a use after
// release.
class StandInTranscoderParam final : public ITranscoderParam, public ParamWith<TranscoderValues> {
 public:
  StandInTranscoderParam() : ParamWith(ParamKind::kTranscoder) {}

  void setRoomId(const char* room_id) override {
    setRoomIdOf("ITranscoderParam::setRoomId", room_id);
  }
  void setUserId(const char* user_id) override {
    record("ITranscoderParam::setUserId", {{"user_id", text(user_id)}});
  }
  void setUri(const char* uri) override {
    record("ITranscoderParam::setUri", {{"uri", text(uri)}});
  }
  void setAudioParam(const TranscoderAudioParam* p) override {
    record("ITranscoderParam::setAudioParam", {{"audio", orNull(p)}});
  }
  void setVideoParam(const TranscoderVideoParam* p) override {
    setVideoOf("ITranscoderParam::setVideoParam", p);
  }
  void setLayout(const TranscoderLayoutRegion* regions, int count, const char* background_color,
                 const char* app_data) override {
    record("ITranscoderParam::setLayout",
           {{"regions", regionsJson(regions, count, transcoderRegionJson)},
            {"count", count},
            {"background_color", text(background_color)},
            {"app_data", text(app_data)}});
  }
  void release() override { releaseOnce("ITranscoderParam::release"); }
};

// A layout region with texts of its own.
struct OwnedRegion {
  // The text pointers copied in here are still the caller's and may dangle once setLayout returns.
  // Read the strings below instead, as getLayoutRegion does.
  PublicStreamLayoutRegion region;
  std::string user_id, room_id, alternate_image_uri;
};

class StandInPublicStreamParam final : public IPublicStreamParam,
                                       public ParamWith<PublicStreamValues> {
 public:
  StandInPublicStreamParam() : ParamWith(ParamKind::kPublicStream) {}

  void reset() override {
    if (!record("IPublicStreamParam::reset", json::object())) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Drops the room id and video back to their defaults. The object's number survives because it
    // is held in ParamBase.
    m_values = PublicStreamValues();
    // This also ends the life of the texts whose addresses getLayoutRegion handed out.
    m_layout.clear();
  }
  void setRoomId(const char* room_id) override {
    setRoomIdOf("IPublicStreamParam::setRoomId", room_id);
  }
  void setBackgroundImageUri(const char* uri) override {
    record("IPublicStreamParam::setBackgroundImageUri", {{"uri", text(uri)}});
  }
  void setMode(int mode) override { record("IPublicStreamParam::setMode", {{"mode", mode}}); }
  void setAudioParam(const PublicStreamAudioParam* p) override {
    record("IPublicStreamParam::setAudioParam", {{"audio", orNull(p)}});
  }
  void setVideoParam(const PublicStreamVideoParam* p) override {
    setVideoOf("IPublicStreamParam::setVideoParam", p);
  }
  void setLayout(const PublicStreamLayoutRegion* regions, int count, const char* background_color,
                 int interpolation_mode) override {
    if (!record("IPublicStreamParam::setLayout",
                {{"regions", regionsJson(regions, count, publicRegionJson)},
                 {"count", count},
                 {"background_color", text(background_color)},
                 {"interpolation_mode", interpolation_mode}})) {
      return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // The new layout replaces the old one whole; null regions or a count of zero or less leave it
    // empty.
    m_layout.clear();
    for (int i = 0; regions && i < count; ++i) {
      OwnedRegion o{regions[i], owned(regions[i].user_id), owned(regions[i].room_id),
                    owned(regions[i].alternate_image_uri)};
      m_layout.push_back(std::move(o));
    }
  }
  PublicStreamLayoutRegion getLayoutRegion(int index) override {
    PublicStreamLayoutRegion r{};
    if (!record("IPublicStreamParam::getLayoutRegion", {{"index", index}})) return r;
    std::lock_guard<std::mutex> lock(m_mutex);
    // With two regions kept, 0 and 1 are valid, while -1 and 2 return the value-initialised
    // region. The size is cast to int so that the comparison is signed.
    if (index < 0 || index >= static_cast<int>(m_layout.size())) return r;
    // Must be a reference: the pointers set below lead into the stored strings, and those of a
    // local copy would dangle on return. They last until the layout is next replaced or cleared,
    // so a caller needing them longer must copy the texts.
    OwnedRegion& o = m_layout[index];
    r = o.region;
    r.user_id = o.user_id.c_str();
    r.room_id = o.room_id.c_str();
    r.alternate_image_uri = o.alternate_image_uri.c_str();
    return r;
  }
  void release() override { releaseOnce("IPublicStreamParam::release"); }

 private:
  // Element addresses are handed out by getLayoutRegion: replaced only by setLayout.
  std::vector<OwnedRegion> m_layout;
};

}  // namespace

ParamCounts paramCounts(ParamKind kind) { return counts(kind).load(); }

// Touches the counters alone; living objects and the serial sequence carry on, so numbers do not
// start again at 1.
void resetParamCounts() {
  for (UseCounters& c : g_counts) c.reset();
}

bool transcoderValues(ITranscoderParam* param, TranscoderValues* out) {
  // The cast is unchecked, so param must come from createTranscoderParam(). Null stays null
  // through it, which lets the test below follow the cast. When false is returned, out is left
  // untouched.
  auto* p = static_cast<StandInTranscoderParam*>(param);
  if (!p || !p->usable()) return false;
  *out = p->values();
  return true;
}

bool publicStreamValues(IPublicStreamParam* param, PublicStreamValues* out) {
  // Likewise unchecked: param must come from createPublicStreamParam().
  auto* p = static_cast<StandInPublicStreamParam*>(param);
  if (!p || !p->usable()) return false;
  *out = p->values();
  return true;
}

// Reads the number without asking usable(), so naming a released object in the journal does not
// count as a use.
json paramId(ITranscoderParam* param) {
  return param ? json(static_cast<StandInTranscoderParam*>(param)->id()) : json(nullptr);
}

json paramId(IPublicStreamParam* param) {
  return param ? json(static_cast<StandInPublicStreamParam*>(param)->id()) : json(nullptr);
}

}  // namespace standin

namespace tavrortc {

ITranscoderParam::~ITranscoderParam() = default;
IPublicStreamParam::~IPublicStreamParam() = default;

ITranscoderParam* createTranscoderParam() {
  standin::journalRecord("createTranscoderParam", standin::json::object());
  // Tested after journaling and before construction: a scripted null still leaves a journal entry,
  // but takes no serial number and does not count as made. Otherwise the caller holds the object
  // until it calls release().
  if (standin::scriptNull("createTranscoderParam")) return nullptr;
  return new standin::StandInTranscoderParam;
}

IPublicStreamParam* createPublicStreamParam() {
  standin::journalRecord("createPublicStreamParam", standin::json::object());
  // Same order as for the transcoder object, so a scripted null leaves no gap in the shared
  // numbering.
  if (standin::scriptNull("createPublicStreamParam")) return nullptr;
  return new standin::StandInPublicStreamParam;
}

}  // namespace tavrortc
