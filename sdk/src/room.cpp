// The stand-in room: journal of every call, a serial worker that plays the
// simulated room (state, remote users, send results and, when the parameter
// text sets "room_stats_interval_ms" or "network_quality_interval_ms", periodic
// reports while joined), and the handler gate that destroy() closes. Rooms
// outlive their engine: its shutdown leaves them inert, answering
// kErrorEngineDestroyed to every call.
#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>

#include "standin.h"

namespace standin {
namespace {

using namespace tavrortc;
using Clock = std::chrono::steady_clock;

// Pause between the simulated events of one action.
constexpr int kEventGapMs = 20;

json userInfoJson(const UserInfo* u) {
  if (!u) return nullptr;
  return {{"uid", text(u->uid)}, {"extra_info", text(u->extra_info)}};
}

json videoSettingsJson(const RemoteVideoSettings& v) {
  return {{"framerate", v.framerate},
          {"resolution_height", v.resolution_height},
          {"resolution_width", v.resolution_width}};
}

json joinConfigJson(const RoomJoinConfig* c) {
  if (!c) return nullptr;
  return {{"room_profile_type", c->room_profile_type},
          {"is_auto_publish", c->is_auto_publish},
          {"is_auto_subscribe_audio", c->is_auto_subscribe_audio},
          {"is_auto_subscribe_video", c->is_auto_subscribe_video},
          {"remote_video_config", videoSettingsJson(c->remote_video_config)}};
}

// Each destination as its fields in memory order: [token, room_id].
json destinationsJson(const ForwardDestinationList* list) {
  if (!list) return nullptr;
  json dests = json::array();
  for (int i = 0; list->dests && i < list->count; ++i) {
    dests.push_back(json::array({text(list->dests[i].token), text(list->dests[i].room_id)}));
  }
  return {{"dests", dests}, {"count", list->count}};
}

json pointJson(const SpatialPoint* p) {
  if (!p) return nullptr;
  return {{"x", p->x}, {"y", p->y}, {"z", p->z}};
}

json vectorJson(const OrientationVector& v) { return {{"x", v.x}, {"y", v.y}, {"z", v.z}}; }

std::atomic<int64_t> g_nextMessageId{1};

class StandInRoom;
std::mutex g_roomsMutex;
std::vector<StandInRoom*> g_rooms;
// Signalled when rooms held outside the lock are let go (letGo).
std::condition_variable g_roomsLetGo;

class StandInRoom final : public IRTCRoom {
 public:
  StandInRoom(StandInVideo* engine, std::string id, json params)
      : m_engine(engine),
        m_id(std::move(id)),
        m_params(std::move(params)),
        m_statsMs(intervalMs(m_params, "room_stats_interval_ms")),
        m_qualityMs(intervalMs(m_params, "network_quality_interval_ms")) {}

  const std::string& id() const { return m_id; }
  StandInVideo* engine() const { return m_engine; }
  void detach() { m_engine = nullptr; }
  // Users holding the room outside g_roomsMutex, which guards the count.
  int& holds() { return m_holds; }
  bool live() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_closed;
  }

  // Runs fn with the room's listeners; false, without running it, when the
  // gate is closed or no handler is set yet.
  bool call(const Task& fn) {
    Listeners l;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_closed || m_handler == nullptr) return false;
      l.room = m_handler;
      l.range = m_rangeObserver;
      ++m_calls;
    }
    fn(l);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (--m_calls == 0) m_wake.notify_all();
    return true;
  }

  // Closes the gate, waits for running handler calls and joins the worker: no
  // handler call afterwards. The room itself stays valid.
  void stop() {
    std::thread worker;
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_closed = true;
      m_actions.clear();
      m_wake.notify_all();
      m_wake.wait(lock, [this] { return m_calls == 0; });
      worker.swap(m_worker);
    }
    if (worker.joinable()) worker.join();
  }

  void destroy() override {
    record("destroy", json::object());
    stop();
    {
      std::unique_lock<std::mutex> lock(g_roomsMutex);
      g_rooms.erase(std::remove(g_rooms.begin(), g_rooms.end(), this), g_rooms.end());
      // Whoever took this room before it left the list still uses it.
      g_roomsLetGo.wait(lock, [this] { return m_holds == 0; });
    }
    delete this;
  }

  int setRTCRoomEventHandler(IRTCRoomEventHandler* handler) override {
    record("setRTCRoomEventHandler", {{"handler", handler != nullptr}});
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_handler = handler;
    }
    return answer("setRTCRoomEventHandler");
  }

  int joinRoom(const char* token, const UserInfo* user_info,
               const RoomJoinConfig* config) override {
    record("joinRoom", {{"token", text(token)},
                        {"user_info", userInfoJson(user_info)},
                        {"config", joinConfigJson(config)}});
    int ret = answer("joinRoom");
    if (ret != 0) return ret;
    std::string uid = user_info && user_info->uid ? user_info->uid : "";
    post([this, uid] { simulateJoin(uid); });
    return ret;
  }

  int leaveRoom() override {
    record("leaveRoom", json::object());
    post([this] { simulateLeave(); });
    return answer("leaveRoom");
  }

  int setUserVisibility(bool enable) override {
    return recorded("setUserVisibility", {{"enable", enable}});
  }

  int setMultiDeviceAVSync(const char* audio_user_id) override {
    return recorded("setMultiDeviceAVSync", {{"audio_user_id", text(audio_user_id)}});
  }

  int updateToken(const char* token) override {
    return recorded("updateToken", {{"token", text(token)}});
  }

  int setRemoteVideoConfig(const char* user_id, const RemoteVideoSettings* settings) override {
    return recorded("setRemoteVideoConfig",
                    {{"user_id", text(user_id)},
                     {"config", settings ? videoSettingsJson(*settings) : json(nullptr)}});
  }
  int publishStream(MediaStreamType type) override { return typed("publishStream", type); }
  int unpublishStream(MediaStreamType type) override { return typed("unpublishStream", type); }
  int publishScreen(MediaStreamType type) override { return typed("publishScreen", type); }
  int unpublishScreen(MediaStreamType type) override { return typed("unpublishScreen", type); }
  int subscribeStream(const char* user_id, MediaStreamType type) override {
    return recorded("subscribeStream", {{"user_id", text(user_id)}, {"type", type}});
  }
  int unsubscribeStream(const char* user_id, MediaStreamType type) override {
    return recorded("unsubscribeStream", {{"user_id", text(user_id)}, {"type", type}});
  }
  int subscribeScreen(const char* user_id, MediaStreamType type) override {
    return recorded("subscribeScreen", {{"user_id", text(user_id)}, {"type", type}});
  }
  int unsubscribeScreen(const char* user_id, MediaStreamType type) override {
    return recorded("unsubscribeScreen", {{"user_id", text(user_id)}, {"type", type}});
  }
  int pauseAllSubscribedStream(MediaStreamType type) override {
    return typed("pauseAllSubscribedStream", type);
  }
  int resumeAllSubscribedStream(MediaStreamType type) override {
    return typed("resumeAllSubscribedStream", type);
  }

  int64_t sendUserMessage(const char* uid, const char* message, MessageConfig config) override {
    return sent("sendUserMessage",
                {{"uid", text(uid)}, {"message", text(message)}, {"config", config}}, false);
  }
  int64_t sendUserBinaryMessage(const char* uid, int length, const uint8_t* message,
                                MessageConfig config) override {
    return sent("sendUserBinaryMessage",
                {{"uid", text(uid)},
                 {"length", length},
                 {"message", bytes(message, length)},
                 {"config", config}},
                false);
  }
  int64_t sendRoomMessage(const char* message) override {
    return sent("sendRoomMessage", {{"message", text(message)}}, true);
  }
  int64_t sendRoomBinaryMessage(int size, const uint8_t* message) override {
    return sent("sendRoomBinaryMessage", {{"size", size}, {"message", bytes(message, size)}}, true);
  }

  int startForwardStreamToRooms(const ForwardDestinationList* list) override {
    return recorded("startForwardStreamToRooms", destinationsJson(list));
  }
  int updateForwardStreamToRooms(const ForwardDestinationList* list) override {
    return recorded("updateForwardStreamToRooms", destinationsJson(list));
  }
  void stopForwardStreamToRooms() override { record("stopForwardStreamToRooms", json::object()); }
  void pauseForwardStreamToAllRooms() override {
    record("pauseForwardStreamToAllRooms", json::object());
  }
  void resumeForwardStreamToAllRooms() override {
    record("resumeForwardStreamToAllRooms", json::object());
  }

  IRangeAudio* getRangeAudio() override {
    record("getRangeAudio", json::object());
    return scriptNull("getRangeAudio") ? nullptr : &m_rangeAudio;
  }
  ISpatialAudio* getSpatialAudio() override {
    record("getSpatialAudio", json::object());
    return scriptNull("getSpatialAudio") ? nullptr : &m_spatialAudio;
  }

 private:
  class RangeAudio final : public IRangeAudio {
   public:
    explicit RangeAudio(StandInRoom& room) : m_room(room) {}
    void enableRangeAudio(bool enable) override {
      m_room.record("enableRangeAudio", {{"enable", enable}});
    }
    int updateReceiveRange(const ReceiveRangeBounds* r) override {
      return m_room.recorded("updateReceiveRange",
                             r ? json{{"min", r->min}, {"max", r->max}} : json(nullptr));
    }
    int updateRangePosition(const SpatialPoint* pos) override {
      return m_room.recorded("updateRangePosition", pointJson(pos));
    }
    int setAttenuationModel(AttenuationType type, float coefficient) override {
      return m_room.recorded("setAttenuationModel", {{"type", type}, {"coefficient", coefficient}});
    }
    void registerRangeAudioObserver(IRangeAudioObserver* observer) override {
      m_room.record("registerRangeAudioObserver", {{"observer", observer != nullptr}});
      std::lock_guard<std::mutex> lock(m_room.m_mutex);
      m_room.m_rangeObserver = observer;
    }

   private:
    StandInRoom& m_room;
  };

  class SpatialAudio final : public ISpatialAudio {
   public:
    explicit SpatialAudio(StandInRoom& room) : m_room(room) {}
    void enableSpatialAudio(bool enable) override {
      m_room.record("enableSpatialAudio", {{"enable", enable}});
    }
    int updateSpatialPosition(const SpatialPoint* pos) override {
      return m_room.recorded("updateSpatialPosition", pointJson(pos));
    }
    int updateSelfOrientation(const SelfOrientationVectors* o) override {
      return m_room.recorded("updateSelfOrientation", o ? json{{"forward", vectorJson(o->forward)},
                                                               {"right", vectorJson(o->right)},
                                                               {"up", vectorJson(o->up)}}
                                                        : json(nullptr));
    }
    void disableRemoteOrientation() override {
      m_room.record("disableRemoteOrientation", json::object());
    }

   private:
    StandInRoom& m_room;
  };

  ~StandInRoom() override = default;

  // Journal entries name the room they came from.
  void record(const char* op, json args) {
    if (args.is_null()) args = json::object();
    args["room"] = m_id;
    journalRecord(op, std::move(args));
  }
  // A room of a destroyed engine refuses; otherwise the scripted answer or 0.
  int answer(const char* op) const { return m_engine ? scriptInt(op, 0) : kErrorEngineDestroyed; }
  int recorded(const char* op, json args) {
    record(op, std::move(args));
    return answer(op);
  }
  int typed(const char* op, MediaStreamType type) { return recorded(op, {{"type", type}}); }
  // A send answers its message id and reports its result shortly after.
  int64_t sent(const char* op, json args, bool toRoom) {
    record(op, std::move(args));
    if (!m_engine) return kErrorEngineDestroyed;
    int64_t id = scriptInt64(op, g_nextMessageId++);
    post([this, id, toRoom] {
      if (!pause(kEventGapMs)) return;
      call([&](const Listeners& l) {
        if (!l.room) return;
        if (toRoom) {
          l.room->onRoomMessageSendResult(id, 0);
        } else {
          l.room->onUserMessageSendResult(id, 0);
        }
      });
    });
    return id;
  }

  // Queues a simulated action on the room's worker, in order.
  void post(std::function<void()> action) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closed) return;
    m_actions.push_back(std::move(action));
    if (!m_worker.joinable()) m_worker = std::thread([this] { work(); });
    m_wake.notify_all();
  }

  // Runs the queued actions in order and, while joined, the periodic reports
  // when they are due.
  void work() {
    for (;;) {
      std::function<void()> action;
      {
        std::unique_lock<std::mutex> lock(m_mutex);
        auto ready = [this] { return m_closed || !m_actions.empty(); };
        if (reporting()) {
          m_wake.wait_until(lock, std::min(m_nextStats, m_nextQuality), ready);
        } else {
          m_wake.wait(lock, ready);
        }
        if (m_closed) return;
        if (!m_actions.empty()) {
          action = std::move(m_actions.front());
          m_actions.pop_front();
        }
      }
      if (action) {
        action();
      } else {
        reportDue();
      }
    }
  }

  // Worker only: periodic reports are on while joined.
  bool reporting() const { return m_joined && (m_statsMs > 0 || m_qualityMs > 0); }

  void scheduleReports() {
    Clock::time_point now = Clock::now();
    m_nextStats =
        m_statsMs > 0 ? now + std::chrono::milliseconds(m_statsMs) : Clock::time_point::max();
    m_nextQuality =
        m_qualityMs > 0 ? now + std::chrono::milliseconds(m_qualityMs) : Clock::time_point::max();
  }

  // Worker only: the room's statistics and the network quality of everyone in
  // it, each when its interval has passed.
  void reportDue() {
    Clock::time_point now = Clock::now();
    if (now >= m_nextStats) {
      m_nextStats = now + std::chrono::milliseconds(m_statsMs);
      RtcRoomStats stats;
      stats.rtt = 40;
      stats.duration = static_cast<uint32_t>(elapsedMs() / 1000);
      stats.user_count = static_cast<uint32_t>(m_present.size() + 1);
      stats.tx_kbitrate = stats.tx_audio_kbitrate = 48;
      stats.rx_kbitrate = stats.rx_audio_kbitrate = static_cast<uint16_t>(48 * m_present.size());
      call([&](const Listeners& l) {
        if (l.room) l.room->onRoomStats(stats);
      });
    }
    if (now >= m_nextQuality) {
      m_nextQuality = now + std::chrono::milliseconds(m_qualityMs);
      auto quality = [](const std::string& uid) {
        NetworkQualityStats q;
        q.uid = uid.c_str();
        q.rtt = 40;
        q.total_bandwidth = 2000;
        q.tx_quality = q.rx_quality = 1;  // excellent
        return q;
      };
      std::vector<NetworkQualityStats> remotes;
      for (const std::string& remote : m_present) remotes.push_back(quality(remote));
      NetworkQualityStats local = quality(m_localUid);
      call([&](const Listeners& l) {
        if (l.room) {
          l.room->onNetworkQuality(local, remotes.data(), static_cast<int>(remotes.size()));
        }
      });
    }
  }

  // Waits ms on the worker; false once the room stops.
  bool pause(int ms) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_closed; });
    return !m_closed;
  }

  int elapsedMs() const {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_joinedAt).count());
  }

  // Worker only: changes who is present; other threads read it under the lock.
 public:
  std::vector<std::string> present() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_present;
  }

 private:
  template <class Change>
  void setPresent(Change change) {
    std::lock_guard<std::mutex> lock(m_mutex);
    change();
  }

  // Worker only: the local user is in the room, then the configured remote
  // users join and publish.
  void simulateJoin(const std::string& uid) {
    bool rejoin = m_joined;
    if (!rejoin) {
      m_joinedAt = Clock::now();
      scheduleReports();
    }
    m_joined = true;
    m_localUid = uid;
    if (!pause(kEventGapMs)) return;
    std::string extra = json{{"elapsed", elapsedMs()}, {"join_type", rejoin ? 1 : 0}}.dump();
    call([&](const Listeners& l) {
      if (l.room) l.room->onRoomStateChanged(m_id.c_str(), uid.c_str(), 0, extra.c_str());
    });
    auto users = m_params.find("remote_users");
    if (users == m_params.end() || !users->is_array()) return;
    for (const json& u : *users) {
      if (!u.is_string()) continue;
      std::string remote = u.get<std::string>();
      if (std::find(m_present.begin(), m_present.end(), remote) != m_present.end()) continue;
      if (!pause(kEventGapMs)) return;
      setPresent([&] { m_present.push_back(remote); });
      UserInfo info;
      info.uid = remote.c_str();
      info.extra_info = "";
      call([&](const Listeners& l) {
        if (l.room) l.room->onUserJoined(info, elapsedMs());
      });
      if (!pause(kEventGapMs)) return;
      call([&](const Listeners& l) {
        if (l.room) l.room->onUserPublishStream(remote.c_str(), kMediaStreamTypeBoth);
      });
    }
  }

  // Worker only: the remote users stop publishing and leave, then the local
  // user's stay ends.
  void simulateLeave() {
    if (!m_joined) return;
    for (const std::string& remote : m_present) {
      if (!pause(kEventGapMs)) return;
      call([&](const Listeners& l) {
        if (!l.room) return;
        l.room->onUserUnpublishStream(remote.c_str(), kMediaStreamTypeBoth,
                                      kStreamRemoveReasonUnpublish);
        l.room->onUserLeave(remote.c_str(), kUserOfflineReasonQuit);
      });
    }
    RtcRoomStats stats;
    stats.duration = static_cast<uint32_t>(elapsedMs() / 1000);
    stats.user_count = static_cast<uint32_t>(m_present.size() + 1);
    setPresent([&] { m_present.clear(); });
    m_joined = false;
    call([&](const Listeners& l) {
      if (l.room) l.room->onLeaveRoom(stats);
    });
  }

  std::atomic<StandInVideo*> m_engine;  // null once the engine shut down
  const std::string m_id;
  const json m_params;
  const int m_statsMs;    // 0: no periodic room statistics
  const int m_qualityMs;  // 0: no periodic network quality
  RangeAudio m_rangeAudio{*this};
  SpatialAudio m_spatialAudio{*this};

  std::mutex m_mutex;
  std::condition_variable m_wake;
  IRTCRoomEventHandler* m_handler = nullptr;
  IRangeAudioObserver* m_rangeObserver = nullptr;
  int m_calls = 0;        // handler calls running
  int m_holds = 0;        // under g_roomsMutex: see holds()
  bool m_closed = false;  // no handler call can start, the worker ends
  std::deque<std::function<void()>> m_actions;
  std::thread m_worker;

  // The simulated room, touched by the worker only (m_present written under
  // the lock).
  bool m_joined = false;
  Clock::time_point m_joinedAt;
  std::string m_localUid;
  Clock::time_point m_nextStats = Clock::time_point::max();
  Clock::time_point m_nextQuality = Clock::time_point::max();
  std::vector<std::string> m_present;
};

// The listed rooms that match, each held until letGo(): its destroy() waits.
template <class Match>
std::vector<StandInRoom*> holdRooms(Match match) {
  std::vector<StandInRoom*> rooms;
  std::lock_guard<std::mutex> lock(g_roomsMutex);
  for (StandInRoom* room : g_rooms) {
    if (!match(room)) continue;
    ++room->holds();
    rooms.push_back(room);
  }
  return rooms;
}

void letGo(const std::vector<StandInRoom*>& rooms) {
  {
    std::lock_guard<std::mutex> lock(g_roomsMutex);
    for (StandInRoom* room : rooms) --room->holds();
  }
  g_roomsLetGo.notify_all();
}

}  // namespace

IRTCRoom* StandInVideo::createRTCRoom(const char* room_id) {
  journalRecord("createRTCRoom", {{"room_id", text(room_id)}});
  // A destroyed engine stays valid but makes no rooms.
  if (scriptNull("createRTCRoom") || stopping()) return nullptr;
  auto* room = new StandInRoom(this, room_id ? room_id : "", params());
  std::lock_guard<std::mutex> lock(g_roomsMutex);
  g_rooms.push_back(room);
  return room;
}

void roomsEngineShutdown(StandInVideo* engine) {
  // Another environment's thread may destroy one of them meanwhile.
  std::vector<StandInRoom*> rooms = holdRooms([engine](StandInRoom* room) {
    if (room->engine() != engine) return false;
    room->detach();
    return true;
  });
  for (StandInRoom* room : rooms) room->stop();
  letGo(rooms);
}

std::vector<std::pair<std::string, std::string>> presentRemoteUsers(StandInVideo* engine) {
  std::vector<std::pair<std::string, std::string>> users;
  std::lock_guard<std::mutex> lock(g_roomsMutex);
  for (StandInRoom* room : g_rooms) {
    if (room->engine() != engine) continue;
    for (const std::string& uid : room->present()) users.emplace_back(room->id(), uid);
  }
  return users;
}

int roomFire(const std::string& roomId, const Task& task, int threads, int repeat) {
  std::vector<StandInRoom*> rooms =
      holdRooms([&roomId](StandInRoom* room) { return room->id() == roomId && room->live(); });
  // A room closed meanwhile takes no call: only rooms called count.
  std::unique_ptr<std::atomic<bool>[]> called(new std::atomic<bool>[rooms.size()]);
  std::vector<std::thread> pool;
  for (size_t k = 0; k < rooms.size(); ++k) {
    called[k] = false;
    for (int i = 0; i < (threads < 1 ? 1 : threads); ++i) {
      pool.emplace_back([&task, &called, room = rooms[k], k, repeat] {
        for (int r = 0; r < repeat && room->call(task); ++r) called[k] = true;
      });
    }
  }
  for (auto& t : pool) t.join();
  letGo(rooms);
  int reached = 0;
  for (size_t k = 0; k < rooms.size(); ++k) reached += called[k] ? 1 : 0;
  return reached;
}

}  // namespace standin
