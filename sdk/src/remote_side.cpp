// The remote side of a call: remote users join and publish, subscriptions
// bring first-frame and state events, then frames and statistics; every way
// out stops what was started and reports it.
#include "remote_side.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "frames.h"

namespace standin {
namespace {

using namespace tavrortc;
using Clock = std::chrono::steady_clock;

// The wait between one step of the event sequence and the next: it sets the local join report,
// each configured user's join and a user's first publish apart.
constexpr int kEventGapMs = 20;
// The length of one audio frame. The audio clock's period, the frames' render times and the amount
// of tone filled in all come from it, so they stay in step.
constexpr int kAudioFrameMs = 10;
constexpr int kMaxSide = 4096;
constexpr int kMaxRate = 60;

// true, false or an object of settings; absent: fallback.
bool wanted(const json& obj, const char* key, bool fallback) {
  // A key that is there but holds neither an object nor true counts as not wanted: null, a number
  // or a text gives false, not the fallback. An empty object gives true.
  auto it = obj.find(key);
  if (it == obj.end()) return fallback;
  return it->is_object() || (it->is_boolean() && it->get<bool>());
}

// d is both the source of defaults and the shape of the result: a caller passes the spec's present
// video and assigns what comes back, so a missing key leaves that setting as it was.
RemoteUserSpec::Video videoOf(const json& v, RemoteUserSpec::Video d) {
  return {boundedKey(v, "width", d.width, 1, kMaxSide),
          boundedKey(v, "height", d.height, 1, kMaxSide), boundedKey(v, "fps", d.fps, 1, kMaxRate)};
}

StreamIndex indexOf(bool screen) { return screen ? kStreamIndexScreen : kStreamIndexMain; }

// The colour of a user's frames and the pitch of their voice.
uint8_t chromaU(int seed) { return static_cast<uint8_t>(16 + (seed * 56) % 224); }
// Seeds 0, 1, 2 and 3 give 240, 152, 64 and 200. U repeats after 4 seeds and V after 28, so the
// pair of colours tells 28 users apart before it starts over.
uint8_t chromaV(int seed) { return static_cast<uint8_t>(240 - (seed * 88) % 224); }
// Seed 0 gives 300 Hz and seed 29 gives 3200 Hz; seed 30 starts again at 300.
double toneHz(int seed) { return 300 + 100 * (seed % 30); }

// Whole microseconds, rounded down: 15 fps gives 66666. A rate of zero or less is taken as 1,
// which avoids a division by zero.
int64_t periodUs(int fps) { return 1000000 / (fps > 0 ? fps : 1); }

}  // namespace

// out is written on success alone; after false the caller's spec is as it was.
bool parseRemoteUser(const json& j, RemoteUserSpec* out) {
  RemoteUserSpec s;
  // A bare text names the user and leaves every other setting at the spec's defaults: audio and
  // video published, no screen.
  if (j.is_string()) {
    s.uid = j.get<std::string>();
  } else if (j.is_object() && j.value("uid", json()).is_string()) {
    s.uid = j["uid"].get<std::string>();
    // Audio and video are on unless turned off, the screen is off unless asked for. An object of
    // settings also counts as asking, so a screen size alone is enough to publish a screen.
    s.streams = (wanted(j, "audio", true) ? kMediaStreamTypeAudio : 0) |
                (wanted(j, "video", true) ? kMediaStreamTypeVideo : 0);
    s.screen = wanted(j, "screen", false);
    const json none = json::object();
    s.video = videoOf(j.value("video", none), s.video);
    s.screenVideo = videoOf(j.value("screen", none), s.screenVideo);
    // value() returns a copy; binding it to a const reference keeps that copy alive to the end of
    // the block.
    const json& a = j.value("audio", none);
    s.sampleRate = boundedKey(a, "sample_rate", s.sampleRate, 8000, 192000);
    s.channels = boundedKey(a, "channels", s.channels, 1, 8);
  } else {
    return false;
  }
  *out = std::move(s);
  return true;
}

// Entries that do not parse are left out and the rest kept, in the order given. Nobody joins yet;
// joinNext works through this list after the local user has joined.
RemoteSide::RemoteSide(CallHost& host, const json& params) : m_host(host) {
  auto users = params.find("remote_users");
  if (users == params.end() || !users->is_array()) return;
  for (const json& u : *users) {
    RemoteUserSpec spec;
    if (parseRemoteUser(u, &spec)) m_configured.push_back(std::move(spec));
  }
}

// Time since the local user joined, capped at INT32_MAX, which is reached after about 24.8 days.
int RemoteSide::elapsedMs() const {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_joinedAt);
  return static_cast<int>(std::min<int64_t>(ms.count(), INT32_MAX));
}

// Seeds are numbered from 0 in the order users first appear. They are not removed when a user or
// the local user leaves, so the size of the map is the next free number and a returning user keeps
// the same tone and colours.
int RemoteSide::seedOf(const std::string& uid) {
  auto it = m_seeds.find(uid);
  if (it != m_seeds.end()) return it->second;
  int seed = static_cast<int>(m_seeds.size());
  m_seeds[uid] = seed;
  return seed;
}

// The pointer stays good while other users come and go, since a std::map does not move its
// elements; it ends when this user is erased.
RemoteSide::Peer* RemoteSide::peer(const std::string& uid) {
  auto it = m_peers.find(uid);
  return it == m_peers.end() ? nullptr : &it->second;
}

// Hands out a copy, so the caller can walk the list without the lock while the worker changes it.
std::vector<std::string> RemoteSide::present() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_present;
}

// The volume is kept by user id whether or not that user is present, and audioTick looks it up for
// each frame, so a change is heard from the next frame on. Values outside 0 to 400 are pulled to
// the nearer end.
void RemoteSide::setVolume(const std::string& uid, int volume) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_volumes[uid] = std::clamp(volume, 0, 400);
}

// ---- the local user

void RemoteSide::join(const std::string& localUid, const RoomJoinConfig* config) {
  // Joining while already joined counts as a rejoin: the start time stays, so elapsed times run
  // on, and join_type is reported as 1.
  bool rejoin = m_joined;
  if (!rejoin) m_joinedAt = Clock::now();
  m_joined = true;
  m_localUid = localUid;
  // Without a config the settings of an earlier join stay in force.
  if (config) {
    m_wantedAll = config->remote_video_config;
    if (config->is_auto_publish) m_localStreams = kMediaStreamTypeBoth;
  }
  m_host.then(kEventGapMs, [this, rejoin] {
    std::string extra = json{{"elapsed", elapsedMs()}, {"join_type", rejoin ? 1 : 0}}.dump();
    m_host.toRoom([&](IRTCRoomEventHandler& h) {
      h.onRoomStateChanged(m_host.roomId().c_str(), m_localUid.c_str(), 0, extra.c_str());
    });
    // The configured users start only after the local user's own state has been reported, so a
    // handler hears of its own join first.
    joinNext(0);
  });
}

// The configured users from i on join and publish, kEventGapMs apart.
void RemoteSide::joinNext(size_t i) {
  while (i < m_configured.size() && m_peers.count(m_configured[i].uid)) ++i;
  // Users already present are passed over, as after a rejoin or when an id is listed twice; past
  // the end of the list the chain stops.
  if (i >= m_configured.size()) return;
  // One step is queued at a time, and each queues the next. With three new users the joins come
  // about 20, 40 and 60 ms after the local join was reported.
  m_host.then(kEventGapMs, [this, i] {
    // The local user may have left during the gap; returning here also ends the chain, as the next
    // step is not queued.
    if (!m_joined) return;
    userJoin(m_configured[i]);
    joinNext(i + 1);
  });
}

// Order matters here: subscriptions stop while the peers still exist, then the users' streams and
// presence are reported as ended, then the state is cleared, and last the local user's own leaving
// is reported.
void RemoteSide::leave() {
  if (!m_joined) return;
  // stopSub erases from m_subs, so the keys are copied first instead of walking the map while it
  // shrinks.
  std::vector<SubKey> keys;
  for (auto& s : m_subs) keys.push_back(s.first);
  for (const SubKey& k : keys)
    stopSub(k, kMediaStreamTypeBoth, kRemoteAudioStateChangeReasonLocalMuted);
  std::vector<std::string> users = present();
  for (const std::string& uid : users) {
    // Finds an existing entry: userJoin adds a user to m_peers and m_present together, and
    // userLeave removes it from both.
    Peer& p = m_peers[uid];
    m_host.toRoom([&](IRTCRoomEventHandler& h) {
      if (p.screen)
        h.onUserUnpublishScreen(uid.c_str(), kMediaStreamTypeVideo, kStreamRemoveReasonUnpublish);
      if (p.published) {
        h.onUserUnpublishStream(uid.c_str(), static_cast<MediaStreamType>(p.published),
                                kStreamRemoveReasonUnpublish);
      }
      h.onUserLeave(uid.c_str(), kUserOfflineReasonQuit);
    });
  }
  // The totals are taken before the users are cleared. The one added is the local user, and the
  // duration is whole seconds, 65400 ms giving 65.
  RtcRoomStats stats;
  stats.duration = static_cast<uint32_t>(elapsedMs() / 1000);
  stats.user_count = static_cast<uint32_t>(users.size() + 1);
  std::string extra = json{{"elapsed", elapsedMs()}, {"leave", true}}.dump();
  // Emptying m_peers also disarms publish steps still queued by userJoin, which look the user up
  // again and find nothing. Seeds, volumes and wanted video settings stay for a later join.
  m_peers.clear();
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_present.clear();
  }
  m_joined = false;
  m_localStreams = 0;
  m_localScreen = false;
  m_host.toRoom([&](IRTCRoomEventHandler& h) {
    h.onRoomStateChanged(m_host.roomId().c_str(), m_localUid.c_str(), 0, extra.c_str());
    h.onLeaveRoom(stats);
  });
}

// A screen is simply on or off, whatever types says. For the main stream types is a set of bits:
// turning bit 1 off while the set is 3 gives 3 & ~1 & 3 = 2. The masks with 3 keep other bits out.
// What is kept here decides which local reports reportStats sends.
void RemoteSide::publishLocal(int types, bool screen, bool on) {
  if (screen) {
    m_localScreen = on;
  } else {
    m_localStreams = on ? (m_localStreams | (types & 3)) : (m_localStreams & ~types & 3);
  }
}

void RemoteSide::setWanted(const std::string& uid, const RemoteVideoSettings& settings) {
  // Stored even when nothing is subscribed; a later subscribe picks it up through delivered().
  m_wanted[uid] = settings;
  for (auto& s : m_subs) {
    // Screens are left alone, as delivered() does not apply these settings to them.
    if (s.first.first != uid || s.first.second || !(s.second.types & kMediaStreamTypeVideo))
      continue;
    RemoteUserSpec::Video v = delivered(uid, false);
    Sub& sub = s.second;
    bool resized = v.width != sub.video.width || v.height != sub.video.height;
    bool paced = v.fps != sub.video.fps;
    sub.video = v;
    // The clock's period is fixed when it starts, so a new frame rate needs a new clock.
    // startVideo replaces the running one, counts from 0 again and takes a new start time, which
    // keeps the frame times in line with the new rate.
    if (paced) startVideo(s.first);
    // Before the first frame there is no earlier size to differ from; the first-frame event will
    // carry the new one.
    if (resized && !sub.firstVideo) {
      RemoteStreamKey key = streamKey(s.first);
      VideoFrameInfo fi;
      fi.width = v.width;
      fi.height = v.height;
      if (auto* h = m_host.listeners().handler) h->onRemoteVideoSizeChanged(key, fi);
    }
  }
}

// ---- subscriptions

RemoteUserSpec::Video RemoteSide::delivered(const std::string& uid, bool screen) const {
  // The size and rate of the frames this user's subscription gets. subscribe and setWanted store
  // the result in the Sub, and videoTick reads it from there.
  auto p = m_peers.find(uid);
  if (p == m_peers.end()) return {0, 0, 0};
  RemoteUserSpec::Video v = screen ? p->second.spec.screenVideo : p->second.spec.video;
  if (screen) return v;
  auto w = m_wanted.find(uid);
  // Settings made for this user replace the general ones from join as a whole; they are not mixed
  // field by field.
  const RemoteVideoSettings& s = w != m_wanted.end() ? w->second : m_wantedAll;
  // What the local user asks for lowers, never raises, what the user sends.
  if (s.resolution_width > 0) v.width = std::min(v.width, s.resolution_width);
  // Each value is limited by itself, and zero or less means no limit. A user sending 640x360 at 15
  // fps, asked for 320x180 at 30, delivers 320x180 at 15.
  if (s.resolution_height > 0) v.height = std::min(v.height, s.resolution_height);
  if (s.framerate > 0) v.fps = std::min(v.fps, s.framerate);
  return v;
}

// Describes the subscription as it stands in m_subs, so callers change types first and then ask.
SubscribeConfig RemoteSide::info(const SubKey& key) const {
  SubscribeConfig c;
  c.is_screen = key.second;
  auto it = m_subs.find(key);
  if (it == m_subs.end()) return c;
  const Sub& s = it->second;
  c.sub_audio = (s.types & kMediaStreamTypeAudio) != 0;
  c.sub_video = (s.types & kMediaStreamTypeVideo) != 0;
  // Size and rate are given only with video, since s.video means nothing for an audio-only
  // subscription.
  if (c.sub_video) {
    c.framerate = s.video.fps;
    c.sub_width = s.video.width;
    c.sub_height = s.video.height;
  }
  return c;
}

// Takes what is both asked for and published. Asking for audio and video from a user who publishes
// only audio succeeds with audio alone; failure is reported when nothing matches. The video is not
// added by itself if it is published later.
void RemoteSide::subscribe(const std::string& uid, int types, bool screen) {
  SubKey key{uid, screen};
  auto report = [&](SubscribeState state, const SubscribeConfig& c) {
    m_host.toRoom([&](IRTCRoomEventHandler& h) { h.onStreamSubscribed(state, uid.c_str(), c); });
  };
  SubscribeConfig none;
  none.is_screen = screen;
  if (!m_joined) return report(kSubscribeStateFailedNotInRoom, none);
  Peer* p = peer(uid);
  int offered = !p ? 0 : screen ? (p->screen ? kMediaStreamTypeVideo : 0) : p->published;
  int add = types & offered;
  if (add == 0) return report(kSubscribeStateFailedStreamNotFound, none);
  Sub& s = m_subs[key];
  // Remembers what was already running: subscribing again to a type reports success but does not
  // restart its clock or its first-frame events.
  int before = s.types;
  s.types |= add;
  // Must come before the report, which includes size and rate, and before startVideo, which takes
  // the clock's period from it.
  if (add & kMediaStreamTypeVideo) s.video = delivered(uid, screen);
  report(kSubscribeStateSuccess, info(key));
  if ((add & kMediaStreamTypeAudio) && !(before & kMediaStreamTypeAudio)) startAudio(key);
  if ((add & kMediaStreamTypeVideo) && !(before & kMediaStreamTypeVideo)) startVideo(key);
}

void RemoteSide::unsubscribe(const std::string& uid, int types, bool screen) {
  SubKey key{uid, screen};
  auto it = m_subs.find(key);
  int removed = it == m_subs.end() ? 0 : it->second.types & types;
  SubscribeConfig c;
  c.is_screen = screen;
  if (removed == 0) {
    m_host.toRoom([&](IRTCRoomEventHandler& h) {
      h.onStreamSubscribed(kSubscribeStateFailedStreamNotFound, uid.c_str(), c);
    });
    return;
  }
  // The types are taken out for a moment so that info() describes what will be left, then put
  // back, because stopSub acts only on types the subscription still holds and would otherwise
  // leave the clocks running.
  it->second.types &= ~removed;
  c = info(key);
  m_host.toRoom([&](IRTCRoomEventHandler& h) {
    h.onStreamSubscribed(kSubscribeStateSuccess, uid.c_str(), c);
  });
  it->second.types |= removed;
  stopSub(key, removed, kRemoteAudioStateChangeReasonLocalMuted);
}

// Names a clock so that a user's three streams do not replace one another: "audio ann", "video
// ann" and "screen ann" can run side by side. Audio ignores the screen flag, since a screen
// carries video only.
std::string clockKey(const std::string& uid, bool screen, bool audio) {
  return std::string(audio ? "audio " : screen ? "screen " : "video ") + uid;
}

void RemoteSide::startAudio(const SubKey& key) {
  Sub& s = m_subs[key];
  // Audio that starts again after a stop goes through its first-frame events anew.
  s.firstAudio = true;
  s.phase = 0;
  RemoteStreamKey k = streamKey(key);
  if (auto* h = m_host.listeners().handler) {
    h->onRemoteAudioStateChanged(k, kRemoteAudioStateStarting,
                                 kRemoteAudioStateChangeReasonInternal);
  }
  // The media time of tick 0, which the clock fires without delay.
  s.audioStartMs = nowMs();
  m_host.clock(clockKey(key.first, key.second, true), kAudioFrameMs * 1000, 0,
               [this, key](int64_t n) { tick(key, n, true); });
}

void RemoteSide::startVideo(const SubKey& key) {
  Sub& s = m_subs[key];
  RemoteStreamKey k = streamKey(key);
  // A restart for a new frame rate after the first frame keeps quiet here; the stream is already
  // playing and has not gone back to starting.
  if (s.firstVideo) {
    if (auto* h = m_host.listeners().handler) {
      h->onRemoteVideoStateChanged(k, kRemoteVideoStateStarting,
                                   kRemoteVideoStateChangeReasonInternal);
    }
  }
  s.videoStartMs = nowMs();
  m_host.clock(clockKey(key.first, key.second, false), periodUs(s.video.fps), 0,
               [this, key](int64_t n) { tick(key, n, false); });
}

// The result holds pointers into the room id and into key, not copies, so key must outlive every
// use of it.
RemoteStreamKey RemoteSide::streamKey(const SubKey& key) const {
  return {m_host.roomId().c_str(), key.first.c_str(), indexOf(key.second)};
}

void RemoteSide::tick(const SubKey& key, int64_t n, bool audio) {
  auto it = m_subs.find(key);
  Peer* p = peer(key.first);
  // A tick can find its subscription or user already gone; it then does nothing.
  if (it == m_subs.end() || !p) return;
  // Sub and Peer are references into the maps, so changes such as clearing firstAudio or moving
  // the phase last until the next tick.
  Tick t{it->second, *p, m_host.listeners(), streamKey(key)};
  if (audio) {
    audioTick(key, t, n);
  } else {
    videoTick(key, t, n);
  }
}

void RemoteSide::audioTick(const SubKey& key, const Tick& t, int64_t n) {
  Sub& s = t.sub;
  Peer* p = &t.peer;
  const Listeners& l = t.l;
  const RemoteStreamKey& k = t.key;
  // The first-frame and decoding events go out before the frame itself, once per start of the
  // audio.
  if (s.firstAudio) {
    s.firstAudio = false;
    RtcUser user;
    user.user_id = key.first.c_str();
    user.meta_data = "";
    if (l.handler) {
      l.handler->onFirstRemoteAudioFrame(k);
      l.handler->onRemoteAudioStateChanged(k, kRemoteAudioStateDecoding,
                                           kRemoteAudioStateChangeReasonInternal);
      l.handler->onAudioFramePlayStateChanged(m_host.roomId().c_str(), user,
                                              kFirstFramePlayStatePlaying);
    }
  }
  // The lock covers just the lookup, since setVolume may come from another thread; it is not held
  // during the listener's callback. A user with no volume set plays at 100.
  int volume;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto v = m_volumes.find(key.first);
    volume = v == m_volumes.end() ? 100 : v->second;
  }
  StandInAudioFrame frame;
  frame.m_sampleRate = p->spec.sampleRate;
  frame.m_channels = p->spec.channels;
  // Times follow the tick number, not the moment of the call: with a start of 5000, tick 3 is
  // stamped 5030. Skipped ticks are counted in n, so a stall leaves a gap in the times and does
  // not shift later frames.
  frame.m_renderTimeMs = s.audioStartMs + n * kAudioFrameMs;
  // The phase is kept in the subscription between frames, so the tone can carry on from one frame
  // to the next.
  fillTone(frame, kAudioFrameMs, toneHz(p->seed), &s.phase);
  // Percent to factor: 100 leaves the samples at 1.0, 0 silences them and 400 makes them four
  // times as large.
  scaleSamples(frame, volume / 100.0);
  if (l.audio) l.audio->onRemoteUserAudioFrame(k, frame);
  frame.scribble();
}

void RemoteSide::videoTick(const SubKey& key, const Tick& t, int64_t n) {
  Sub& s = t.sub;
  Peer* p = &t.peer;
  const Listeners& l = t.l;
  const RemoteStreamKey& k = t.key;
  VideoFrameInfo fi;
  fi.width = s.video.width;
  fi.height = s.video.height;
  // The flag is cleared before the frame goes out but needed again after it, so its old value is
  // kept: decoded is reported before the first frame and rendered after it.
  bool first = s.firstVideo;
  if (first) {
    s.firstVideo = false;
    if (l.handler) {
      l.handler->onFirstRemoteVideoFrameDecoded(k, fi);
      l.handler->onRemoteVideoStateChanged(k, kRemoteVideoStateDecoding,
                                           kRemoteVideoStateChangeReasonInternal);
    }
  }
  // Multiplying before dividing keeps the rounding below 1 ms for any tick instead of adding up:
  // at 15 fps from 1000, tick 4 gives 1000 + 4000 / 15 = 1266.
  int64_t ts = s.videoStartMs + n * 1000 / s.video.fps;
  // The remainder keeps the 64-bit tick number within the range of an int.
  auto px = testPattern(fi.width, fi.height, static_cast<int>(n % 1000000), ts);
  // Planes 1 and 2 are filled with one value each, so the whole picture takes on the user's
  // colour.
  std::memset(px->plane[1].data(), chromaU(p->seed), px->plane[1].size());
  std::memset(px->plane[2].data(), chromaV(p->seed), px->plane[2].size());
  IVideoFrame* frame = newVideoFrame(px);
  if (l.video) {
    const char* room = m_host.roomId().c_str();
    if (key.second) {
      l.video->onRemoteScreenFrame(room, key.first.c_str(), frame);
    } else {
      l.video->onRemoteVideoFrame(room, key.first.c_str(), frame);
    }
  }
  frame->release();
  if (first && l.handler) {
    RtcUser user;
    user.user_id = key.first.c_str();
    user.meta_data = "";
    l.handler->onFirstRemoteVideoFrameRendered(k, fi);
    if (key.second) {
      l.handler->onScreenVideoFramePlayStateChanged(m_host.roomId().c_str(), user,
                                                    kFirstFramePlayStatePlaying);
    } else {
      l.handler->onVideoFramePlayStateChanged(m_host.roomId().c_str(), user,
                                              kFirstFramePlayStatePlaying);
    }
  }
}

// Acts only on types the subscription holds, so a second stop of the same type neither touches a
// clock nor reports again. Each clock is stopped before its stopped state is reported.
void RemoteSide::stopSub(const SubKey& key, int types, int reason) {
  auto it = m_subs.find(key);
  if (it == m_subs.end()) return;
  int removed = it->second.types & types;
  it->second.types &= ~removed;
  RemoteStreamKey k = streamKey(key);
  Listeners l = m_host.listeners();
  if (removed & kMediaStreamTypeAudio) {
    m_host.stopClock(clockKey(key.first, key.second, true));
    if (l.handler) {
      l.handler->onRemoteAudioStateChanged(k, kRemoteAudioStateStopped,
                                           static_cast<RemoteAudioStateChangeReason>(reason));
    }
  }
  if (removed & kMediaStreamTypeVideo) {
    m_host.stopClock(clockKey(key.first, key.second, false));
    if (l.handler) {
      l.handler->onRemoteVideoStateChanged(k, kRemoteVideoStateStopped,
                                           static_cast<RemoteVideoStateChangeReason>(reason));
    }
  }
  // Done last, because the iterator is used up to here. An entry with some type left stays and
  // keeps its other clock running.
  if (it->second.types == 0) m_subs.erase(it);
}

// Unlike leave(), this neither reports to the room nor clears the peers.
void RemoteSide::end() {
  std::vector<SubKey> keys;
  for (auto& s : m_subs) keys.push_back(s.first);
  for (const SubKey& k : keys)
    stopSub(k, kMediaStreamTypeBoth, kRemoteAudioStateChangeReasonLocalMuted);
}

// ---- remote users

void RemoteSide::userJoin(const RemoteUserSpec& spec) {
  // A user who is already present is left unchanged, even if the new spec differs.
  if (!m_joined || m_peers.count(spec.uid)) return;
  Peer& p = m_peers[spec.uid];
  p.spec = spec;
  p.seed = seedOf(spec.uid);
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_present.push_back(spec.uid);
  }
  UserInfo u;
  u.uid = spec.uid.c_str();
  u.extra_info = "";
  int elapsed = elapsedMs();
  m_host.toRoom([&](IRTCRoomEventHandler& h) { h.onUserJoined(u, elapsed); });
  // The step runs after this call has returned, when spec may be gone, so it takes its own copy of
  // the id and looks the user up again; a user who left in the meantime publishes nothing.
  std::string uid = spec.uid;
  m_host.then(kEventGapMs, [this, uid] {
    Peer* q = peer(uid);
    if (!q) return;
    userPublish(uid, q->spec.streams, false, true);
    if (q->spec.screen) userPublish(uid, kMediaStreamTypeVideo, true, true);
  });
}

void RemoteSide::userPublish(const std::string& uid, int types, bool screen, bool on, int reason) {
  Peer* p = peer(uid);
  if (!p) return;
  // A screen has video only, so an audio bit asked for with it is dropped here.
  types &= screen ? kMediaStreamTypeVideo : kMediaStreamTypeBoth;
  int now = screen ? (p->screen ? kMediaStreamTypeVideo : 0) : p->published;
  // Only real changes count: publishing audio and video while audio is already out reports video
  // alone, and unpublishing what is not out reports nothing.
  int changed = on ? types & ~now : types & now;
  if (changed == 0) return;
  auto type = static_cast<MediaStreamType>(changed);
  if (screen) {
    p->screen = on;
  } else {
    p->published = on ? now | changed : now & ~changed;
  }
  m_host.toRoom([&](IRTCRoomEventHandler& h) {
    if (on && screen) h.onUserPublishScreen(uid.c_str(), type);
    if (on && !screen) h.onUserPublishStream(uid.c_str(), type);
    if (!on && screen) h.onUserUnpublishScreen(uid.c_str(), type, kStreamRemoveReasonUnpublish);
    if (!on && !screen) h.onUserUnpublishStream(uid.c_str(), type, kStreamRemoveReasonUnpublish);
  });
  // Runs after the unpublish event, so the room hears of the stream's end before the engine's
  // handler hears that the subscription stopped.
  if (!on) stopSub({uid, screen}, changed, reason);
}

void RemoteSide::userLeave(const std::string& uid, UserOfflineReason reason) {
  Peer* p = peer(uid);
  if (!p) return;
  // Both unpublish calls need the peer entry, so they come before the erase. The handler sees the
  // screen end, then the main streams, and the user's leaving last.
  userPublish(uid, kMediaStreamTypeVideo, true, false, kRemoteAudioStateChangeReasonRemoteOffline);
  userPublish(uid, kMediaStreamTypeBoth, false, false, kRemoteAudioStateChangeReasonRemoteOffline);
  m_peers.erase(uid);
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_present.erase(std::remove(m_present.begin(), m_present.end(), uid), m_present.end());
  }
  m_host.toRoom([&](IRTCRoomEventHandler& h) { h.onUserLeave(uid.c_str(), reason); });
}

// ---- reports

void RemoteSide::reportStats(int intervalMs) {
  std::vector<std::string> users = present();
  RtcRoomStats stats;
  stats.rtt = 40;
  stats.duration = static_cast<uint32_t>(elapsedMs() / 1000);
  stats.user_count = static_cast<uint32_t>(users.size() + 1);
  stats.tx_kbitrate = stats.tx_audio_kbitrate = 48;
  // 48 for each remote user present, subscribed or not: three users give 144. The cap matters from
  // 1366 users on, where the product no longer fits 16 bits.
  stats.rx_kbitrate = stats.rx_audio_kbitrate =
      static_cast<uint16_t>(std::min<size_t>(48 * users.size(), UINT16_MAX));
  m_host.toRoom([&](IRTCRoomEventHandler& h) { h.onRoomStats(stats); });
  auto local = [&](bool screen) {
    LocalStreamStats s;
    s.is_screen = screen;
    s.local_tx_quality = s.local_rx_quality = static_cast<NetworkQuality>(1);
    if (!screen && (m_localStreams & kMediaStreamTypeAudio)) {
      s.audio_stats.send_kbitrate = 48;
      s.audio_stats.record_sample_rate = s.audio_stats.sent_sample_rate = 48000;
      s.audio_stats.num_channels = 2;
      s.audio_stats.rtt = 40;
      s.audio_stats.stats_interval = intervalMs;
    }
    if (screen || (m_localStreams & kMediaStreamTypeVideo)) {
      LocalVideoStats& v = s.video_stats;
      v.sent_kbitrate = v.encoded_bitrate = screen ? 1200 : 800;
      v.input_frame_rate = v.sent_frame_rate = v.encoder_output_frame_rate = 15;
      v.renderer_output_frame_rate = 15;
      v.encoded_frame_width = screen ? 1920 : 640;
      v.encoded_frame_height = screen ? 1080 : 360;
      v.rtt = 40;
      v.is_screen = screen;
      v.stats_interval = intervalMs;
    }
    m_host.toRoom([&](IRTCRoomEventHandler& h) { h.onLocalStreamStats(s); });
  };
  // Main streams and screen are reported separately, and a side that publishes nothing gets no
  // report.
  if (m_localStreams) local(false);
  if (m_localScreen) local(true);
  for (auto& entry : m_subs) {
    Peer* p = peer(entry.first.first);
    if (!p) continue;
    const Sub& sub = entry.second;
    RemoteStreamStats s;
    // Points into the map's key, which stays in place for the length of the callback.
    s.uid = entry.first.first.c_str();
    s.is_screen = entry.first.second;
    s.remote_tx_quality = s.remote_rx_quality = static_cast<NetworkQuality>(1);
    if (sub.types & kMediaStreamTypeAudio) {
      RemoteAudioStats& a = s.audio_stats;
      a.received_kbitrate = 48;
      a.playout_sample_rate = a.received_sample_rate = a.dec_sample_rate = p->spec.sampleRate;
      a.num_channels = p->spec.channels;
      a.rtt = a.total_rtt = 40;
      a.quality = 1;
      a.e2e_delay = 60;
      a.stats_interval = intervalMs;
    }
    if (sub.types & kMediaStreamTypeVideo) {
      RemoteVideoStats& v = s.video_stats;
      v.width = sub.video.width;
      v.height = sub.video.height;
      v.received_kbitrate = s.is_screen ? 1200 : 800;
      v.decoder_output_frame_rate = v.renderer_output_frame_rate = sub.video.fps;
      v.e2e_delay = 80;
      v.is_screen = s.is_screen;
      v.rtt = 40;
      v.stats_interval = intervalMs;
    }
    m_host.toRoom([&](IRTCRoomEventHandler& h) { h.onRemoteStreamStats(s); });
  }
}

void RemoteSide::reportQuality() {
  // The result points to the text of uid, so it must be given strings that outlive the report: the
  // elements of users and m_localUid, not temporaries.
  auto quality = [](const std::string& uid) {
    NetworkQualityStats q;
    q.uid = uid.c_str();
    q.rtt = 40;
    q.total_bandwidth = 2000;
    q.tx_quality = q.rx_quality = 1;  // excellent
    return q;
  };
  std::vector<std::string> users = present();
  std::vector<NetworkQualityStats> remotes;
  for (const std::string& remote : users) remotes.push_back(quality(remote));
  NetworkQualityStats local = quality(m_localUid);
  m_host.toRoom([&](IRTCRoomEventHandler& h) {
    h.onNetworkQuality(local, remotes.data(), static_cast<int>(remotes.size()));
  });
}

}  // namespace standin
