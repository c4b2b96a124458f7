// The stand-in room: journal of every call, a serial worker that plays the
// simulated call (remote_side.h: state, remote users, subscriptions, frames,
// and, when the parameter text sets "room_stats_interval_ms" or
// "network_quality_interval_ms", periodic reports while joined) and send
// results, and the handler gate that destroy() closes. Rooms outlive their
// engine: its shutdown leaves them inert, answering kErrorEngineDestroyed to
// every call.
#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>

#include "remote_side.h"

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
  // The loop condition also tests dests, so a null array with count 3 gives an empty dests beside
  // the count 3 the caller passed, and a negative count runs no iteration.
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

// One counter serves all rooms, so ids handed out from it differ between rooms too. sent() takes a
// number even when the script supplies the id, because the default is evaluated before the script
// is asked.
std::atomic<int64_t> g_nextMessageId{1};

class StandInRoom;
// Guards g_rooms and the hold count in each room. Match functions call live() under it, which
// locks the room's m_mutex, so the order is this mutex first: code that holds an m_mutex must not
// take it.
std::mutex g_roomsMutex;
std::vector<StandInRoom*> g_rooms;
// Signalled when rooms held outside the lock are let go (letGo).
std::condition_variable g_roomsLetGo;

class StandInRoom final : public IRTCRoom, CallHost {
 public:
  // Members are built in the order they are declared, so m_params is filled before the two
  // intervals are read from it. m_side is declared last and receives *this when the mutex, the
  // queue and the clocks already exist.
  StandInRoom(StandInVideo* engine, std::string id, json params)
      : m_engine(engine),
        m_id(std::move(id)),
        m_params(std::move(params)),
        m_statsMs(intervalMs(m_params, "room_stats_interval_ms")),
        m_qualityMs(intervalMs(m_params, "network_quality_interval_ms")),
        m_side(*this, m_params) {}

  const std::string& id() const { return m_id; }
  RemoteSide& side() { return m_side; }
  StandInVideo* engine() const { return m_engine; }
  void detach() { m_engine = nullptr; }
  // Users holding the room outside g_roomsMutex, which guards the count.
  int& holds() { return m_holds; }
  // A snapshot only: the room may close right after it returns. Callers rely on post() dropping
  // actions and call() answering false in that case.
  bool live() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_closed;
  }

  // Runs fn with the room's listeners; false, without running it, when the
  // gate is closed or no handler is set yet.
  bool call(const Task& fn) {
    // The pointers are copied under the lock and fn runs without it, so a handler may call back
    // into room methods that lock m_mutex.
    Listeners l;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_closed || m_handler == nullptr) return false;
      l.room = m_handler;
      l.range = m_rangeObserver;
      // Counted under the same lock as the test of m_closed. Otherwise stop() could see zero calls
      // and return between the test and the handler call.
      ++m_calls;
    }
    fn(l);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (--m_calls == 0) m_wake.notify_all();
    return true;
  }

  // Closes the gate, waits for running handler calls and joins the worker: no
  // handler call afterwards. What the call started stops, reported to the
  // engine while it is there. The room itself stays valid.
  void stop() {
    std::thread worker;
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      // Set before the wait, so that m_calls can only fall from here on. It also keeps
      // m_side.end() from reaching the room handler; what end() reports can go only through
      // listeners().
      m_closed = true;
      m_actions.clear();
      m_wake.notify_all();
      // The wait gives up m_mutex, which running calls need to lower the count. A handler call
      // that itself ran stop() would wait for its own end, so stop() must come from outside those
      // calls.
      m_wake.wait(lock, [this] { return m_calls == 0; });
      worker.swap(m_worker);
    }
    // The swap leaves m_worker empty, so a second stop(), such as destroy() after an engine
    // shutdown, returns here and end() runs once. A room that never queued an action has no worker
    // either.
    if (!worker.joinable()) return;
    // Joined without m_mutex, because work() must lock it to see m_closed. An action already
    // running finishes first; the queued ones were cleared.
    worker.join();
    // Reports go out on a stand-in thread, as all of them do.
    std::thread([this] { m_side.end(); }).join();
  }

  // ---- CallHost
  const std::string& roomId() const override { return m_id; }
  void toRoom(const std::function<void(IRTCRoomEventHandler&)>& fn) override {
    call([&](const Listeners& l) {
      if (l.room) fn(*l.room);
    });
  }
  Listeners listeners() override {
    // Read once into a local: detach() may clear m_engine on another thread between the test and
    // the use.
    StandInVideo* e = m_engine;
    return e ? e->listeners() : Listeners();
  }
  void then(int gapMs, std::function<void()> step) override {
    // Steps go to the front of the queue, after those the running action has already inserted.
    // With P waiting, then(20, A) and then(20, B) give A, B, P, with A due 20 ms from now and B 40
    // ms from now, since each gap counts from the step before. P waits for both, as the worker
    // looks only at the front.
    std::lock_guard<std::mutex> lock(m_mutex);
    Clock::time_point from = m_inserted ? m_lastInserted : Clock::now();
    m_lastInserted = from + std::chrono::milliseconds(gapMs);
    // stop() may clear the queue while the action is still running. With two steps inserted and
    // the queue now empty, min() gives index 0 instead of a position past the end.
    m_actions.insert(
        m_actions.begin() + static_cast<std::ptrdiff_t>(std::min(m_inserted, m_actions.size())),
        Step{m_lastInserted, std::move(step)});
    ++m_inserted;
  }
  void clock(const std::string& key, int64_t periodUs, int64_t firstUs,
             std::function<void(int64_t)> tick) override {
    Beat& b = m_clocks[key];
    // At least 1, because runClock() divides by the period.
    b.periodUs = std::max<int64_t>(periodUs, 1);
    b.due = Clock::now() + std::chrono::microseconds(firstUs);
    b.n = 0;
    b.tick = std::move(tick);
  }
  void stopClock(const std::string& key) override { m_clocks.erase(key); }

  // The order matters: stop() ends the worker and the handler calls, leaving the list prevents new
  // holds, and the wait lets existing holders finish before the memory goes. The wait releases
  // g_roomsMutex, so letGo() can lower the count.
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
      // A call that copied the previous pointer still finishes with it; this does not wait for
      // such calls. Only stop() does.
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
    // The worker runs the action after this method has returned, so the caller's structs are
    // copied now. The flag given keeps a null config apart from a default one, and m_side.join()
    // still receives null when the caller passed null.
    std::string uid = user_info && user_info->uid ? user_info->uid : "";
    bool given = config != nullptr;
    RoomJoinConfig c = given ? *config : RoomJoinConfig();
    post([this, uid, given, c] {
      // Only a room that is not yet joined starts its clocks, so a repeated join does not shift
      // the times of running reports. No tick can fall between this and join(), as both run in one
      // action on the worker.
      if (!m_side.joined()) startReports();
      m_side.join(uid, given ? &c : nullptr);
    });
    return ret;
  }

  int leaveRoom() override {
    record("leaveRoom", json::object());
    int ret = answer("leaveRoom");
    if (ret == 0) {
      post([this] {
        // The clocks go in the same action as leave(), so no periodic report can follow it.
        // Stopping a clock that was never started does nothing.
        stopClock("room-stats");
        stopClock("network-quality");
        m_side.leave();
      });
    }
    return ret;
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
    int ret = recorded("setRemoteVideoConfig",
                       {{"user_id", text(user_id)},
                        {"config", settings ? videoSettingsJson(*settings) : json(nullptr)}});
    // Null settings are journalled and answered, but leave what m_side wants unchanged.
    if (ret != 0 || !settings) return ret;
    std::string uid = user_id ? user_id : "";
    RemoteVideoSettings v = *settings;
    post([this, uid, v] { m_side.setWanted(uid, v); });
    return ret;
  }
  int publishStream(MediaStreamType type) override {
    // The last two arguments are screen and on: unpublishScreen, for instance, passes true and
    // false.
    return published("publishStream", type, false, true);
  }
  int unpublishStream(MediaStreamType type) override {
    return published("unpublishStream", type, false, false);
  }
  int publishScreen(MediaStreamType type) override {
    return published("publishScreen", type, true, true);
  }
  int unpublishScreen(MediaStreamType type) override {
    return published("unpublishScreen", type, true, false);
  }
  int subscribeStream(const char* user_id, MediaStreamType type) override {
    return subscribed("subscribeStream", user_id, type, false, true);
  }
  int unsubscribeStream(const char* user_id, MediaStreamType type) override {
    return subscribed("unsubscribeStream", user_id, type, false, false);
  }
  int subscribeScreen(const char* user_id, MediaStreamType type) override {
    return subscribed("subscribeScreen", user_id, type, true, true);
  }
  int unsubscribeScreen(const char* user_id, MediaStreamType type) override {
    return subscribed("unsubscribeScreen", user_id, type, true, false);
  }

  // Runs a driver move of a remote user on the worker.
  void remoteMove(std::function<void(RemoteSide&)> move) {
    // Each room gets its own copy of move, since the caller's function object may be gone when the
    // worker runs it.
    post([this, move] { move(m_side); });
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
    // A null list gives JSON null, which record() turns into an object holding just the room id.
    // An empty list still shows its dests and count.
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
    // The object is a member of the room: repeated calls return the same pointer, the caller must
    // not delete it, and it ends with destroy().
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
      // Stored under m_mutex because call() copies it together with the handler. Null removes the
      // observer. While no room handler is set, call() runs nothing, so the observer is not
      // reached either.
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

  // Private, so code outside the class cannot delete a room and skip the steps of destroy().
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
    // Journalled before the answer is chosen, so calls refused after an engine shutdown still
    // appear in the journal.
    record(op, std::move(args));
    return answer(op);
  }
  int typed(const char* op, MediaStreamType type) { return recorded(op, {{"type", type}}); }
  int published(const char* op, MediaStreamType type, bool screen, bool on) {
    int ret = typed(op, type);
    // Only an answer of 0 changes the simulated state; a scripted error is returned and m_side
    // stays as it was.
    if (ret == 0) post([this, type, screen, on] { m_side.publishLocal(type, screen, on); });
    return ret;
  }
  int subscribed(const char* op, const char* user_id, MediaStreamType type, bool screen, bool on) {
    int ret = recorded(op, {{"user_id", text(user_id)}, {"type", type}});
    if (ret != 0) return ret;
    std::string uid = user_id ? user_id : "";
    post([this, uid, type, screen, on] {
      if (on) {
        m_side.subscribe(uid, type, screen);
      } else {
        m_side.unsubscribe(uid, type, screen);
      }
    });
    return ret;
  }
  // A send answers its message id and reports its result shortly after.
  int64_t sent(const char* op, json args, bool toRoom) {
    record(op, std::move(args));
    if (!m_engine) return kErrorEngineDestroyed;
    int64_t id = scriptInt64(op, g_nextMessageId++);
    // The action waits its turn in the queue and then inserts the result at the front, so the
    // result goes out before anything posted later is run. Two quick sends therefore report in the
    // order they were made.
    post([this, id, toRoom] {
      then(kEventGapMs, [this, id, toRoom] {
        // The parameter toRoom hides the method of that name, hence this->. Capturing by reference
        // works because the method runs the function before it returns.
        this->toRoom([&](IRTCRoomEventHandler& h) {
          if (toRoom) {
            h.onRoomMessageSendResult(id, 0);
          } else {
            h.onUserMessageSendResult(id, 0);
          }
        });
      });
    });
    return id;
  }

  // Queues a simulated action on the room's worker, in order.
  void post(std::function<void()> action) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Besides dropping the action, this keeps a new worker from starting after stop() has taken
    // the old one away.
    if (m_closed) return;
    m_actions.push_back(Step{Clock::now(), std::move(action)});
    // The thread starts with the first action, so a room that is only journalled has none.
    if (!m_worker.joinable()) m_worker = std::thread([this] { work(); });
    m_wake.notify_all();
  }

  // Runs the queued steps in order, each when due, and the clocks between
  // them, whichever is due first.
  void work() {
    for (;;) {
      std::function<void()> action;
      std::string due;
      {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
          if (m_closed) return;
          Clock::time_point now = Clock::now();
          Clock::time_point stepAt =
              m_actions.empty() ? Clock::time_point::max() : m_actions.front().due;
          auto beat = std::min_element(m_clocks.begin(), m_clocks.end(), [](auto& x, auto& y) {
            return x.second.due < y.second.due;
          });
          Clock::time_point beatAt =
              beat == m_clocks.end() ? Clock::time_point::max() : beat->second.due;
          // On a tie the step goes before the clock. At time 50, a step due at 40 and a clock due
          // at 30 run clock first, then step; had both been due at 40, the step would go first.
          if (stepAt <= now && stepAt <= beatAt) {
            action = std::move(m_actions.front().fn);
            m_actions.pop_front();
            break;
          }
          if (beatAt <= now) {
            due = beat->first;
            break;
          }
          Clock::time_point until = std::min(stepAt, beatAt);
          // With neither a step nor a clock there is no deadline, so the worker sleeps until
          // post() or stop() notifies. After either wait the loop works out everything again,
          // which also covers spurious wakeups.
          if (until == Clock::time_point::max()) {
            m_wake.wait(lock);
          } else {
            m_wake.wait_until(lock, until);
          }
        }
        // Reset before each action or tick, so its first then() inserts at the very front. A step
        // that calls then() itself thus puts its follow-ups ahead of steps inserted earlier.
        m_inserted = 0;
      }
      if (action) {
        // Run without m_mutex, which then(), post() and call() lock themselves.
        action();
      } else {
        runClock(due);
      }
    }
  }

  // Worker only: one tick of a clock; intervals it missed are skipped, not
  // caught up.
  void runClock(const std::string& key) {
    Beat& b = m_clocks[key];
    int64_t n = b.n;
    std::function<void(int64_t)> tick = b.tick;  // the tick may replace its clock
    const auto period = std::chrono::microseconds(b.periodUs);
    Clock::time_point was = b.due;
    b.due = nextDue(was, period, Clock::now());
    // The tick number moves by the periods the due time moved: with a period of 1000 µs and a due
    // time going from 5000 to 8000, n rises by 3. Numbers thus keep pace with time even when ticks
    // are skipped.
    b.n += (b.due - was) / period;
    // Must stay last: a tick may stop its own clock, which erases the entry b refers to.
    tick(n);
  }

  // Worker only: the periodic reports of a joined room.
  void startReports() {
    if (m_statsMs > 0) {
      // Widened before multiplying: 3,000,000 ms is 3,000,000,000 µs, more than a 32-bit int
      // holds. The first report comes one full interval after the join.
      clock("room-stats", int64_t{m_statsMs} * 1000, int64_t{m_statsMs} * 1000,
            [this](int64_t) { m_side.reportStats(m_statsMs); });
    }
    if (m_qualityMs > 0) {
      clock("network-quality", int64_t{m_qualityMs} * 1000, int64_t{m_qualityMs} * 1000,
            [this](int64_t) { m_side.reportQuality(); });
    }
  }

 public:
  std::vector<std::string> present() { return m_side.present(); }

 private:
  std::atomic<StandInVideo*> m_engine;  // null once the engine shut down
  const std::string m_id;
  const json m_params;
  const int m_statsMs;    // 0: no periodic room statistics
  const int m_qualityMs;  // 0: no periodic network quality
  RangeAudio m_rangeAudio{*this};
  SpatialAudio m_spatialAudio{*this};

  struct Step {
    // The earliest time the step may run. A step further back waits for those ahead of it, even
    // when its own time has passed.
    Clock::time_point due;
    std::function<void()> fn;
  };
  struct Beat {
    Clock::time_point due;
    int64_t periodUs = 1;
    int64_t n = 0;
    std::function<void(int64_t)> tick;
  };

  std::mutex m_mutex;
  std::condition_variable m_wake;
  IRTCRoomEventHandler* m_handler = nullptr;
  IRangeAudioObserver* m_rangeObserver = nullptr;
  int m_calls = 0;        // handler calls running
  int m_holds = 0;        // under g_roomsMutex: see holds()
  bool m_closed = false;  // no handler call can start, the worker ends
  std::deque<Step> m_actions;
  size_t m_inserted = 0;  // steps the running action inserted (then())
  // Has meaning only while m_inserted is above 0; then() otherwise counts from the current time.
  Clock::time_point m_lastInserted;
  std::thread m_worker;
  // Worker only (and stop() once the worker has ended).
  std::map<std::string, Beat> m_clocks;
  RemoteSide m_side;
};

// The listed rooms that match, each held until letGo(): its destroy() waits.
template <class Match>
std::vector<StandInRoom*> holdRooms(Match match) {
  std::vector<StandInRoom*> rooms;
  std::lock_guard<std::mutex> lock(g_roomsMutex);
  for (StandInRoom* room : g_rooms) {
    if (!match(room)) continue;
    // Raised under the lock that guards the list, so destroy() cannot free the room between
    // finding it and holding it. The match function runs under that lock too and must not take it
    // again.
    ++room->holds();
    rooms.push_back(room);
  }
  return rooms;
}

void letGo(const std::vector<StandInRoom*>& rooms) {
  {
    std::lock_guard<std::mutex> lock(g_roomsMutex);
    // After this the caller must not touch the rooms, since a waiting destroy() may delete them.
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
    // Detached while still under the list lock and before stop(), so new calls are refused at
    // once. When stop() then runs m_side.end(), listeners() gives an empty set.
    room->detach();
    return true;
  });
  // Outside g_roomsMutex, because stop() waits for handler calls, and a handler may itself need
  // that mutex, for example to create a room.
  for (StandInRoom* room : rooms) room->stop();
  letGo(rooms);
}

std::vector<std::pair<std::string, std::string>> presentRemoteUsers(StandInVideo* engine) {
  std::vector<std::pair<std::string, std::string>> users;
  // The lock is kept for the whole loop instead of holding rooms, so no listed room can be deleted
  // meanwhile.
  std::lock_guard<std::mutex> lock(g_roomsMutex);
  for (StandInRoom* room : g_rooms) {
    if (room->engine() != engine) continue;
    for (const std::string& uid : room->present()) users.emplace_back(room->id(), uid);
  }
  return users;
}

void roomsSetRemoteVolume(StandInVideo* engine, const std::string& roomId,
                          const std::string& userId, int volume) {
  std::vector<StandInRoom*> rooms = holdRooms(
      [&](StandInRoom* room) { return room->engine() == engine && room->id() == roomId; });
  // Applied on the calling thread, not posted, so it does not wait behind the worker's queue.
  for (StandInRoom* room : rooms) room->side().setVolume(userId, volume);
  letGo(rooms);
}

int roomRemoteUser(const std::string& roomId, const std::string& action, const json& args) {
  std::function<void(RemoteSide&)> move;
  std::string uid = args.is_object() && args.value("uid", json()).is_string()
                        ? args["uid"].get<std::string>()
                        : "";
  int type = boundedKey(args, "type", kMediaStreamTypeBoth, INT32_MIN, INT32_MAX);
  bool screen = args.is_object() && args.value("screen", false);
  RemoteUserSpec spec;
  // A join whose arguments do not parse matches none of the later branches either and ends in -1,
  // like an unknown action.
  if (action == "join" && parseRemoteUser(args, &spec)) {
    move = [spec](RemoteSide& side) { side.userJoin(spec); };
  } else if (action == "publish" || action == "unpublish") {
    bool on = action == "publish";
    move = [uid, type, screen, on](RemoteSide& side) { side.userPublish(uid, type, screen, on); };
  } else if (action == "leave") {
    auto reason = static_cast<UserOfflineReason>(
        boundedKey(args, "reason", kUserOfflineReasonQuit, INT32_MIN, INT32_MAX));
    move = [uid, reason](RemoteSide& side) { side.userLeave(uid, reason); };
  } else if (action == "stall") {
    // The worker busy: its clocks miss their ticks meanwhile.
    int ms = boundedKey(args, "ms", 0, 0, 10000);
    move = [ms](RemoteSide&) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  } else {
    return -1;
  }
  std::vector<StandInRoom*> rooms = holdRooms([&](StandInRoom* room) {
    return room->id() == roomId && room->engine() != nullptr && room->live();
  });
  for (StandInRoom* room : rooms) room->remoteMove(move);
  letGo(rooms);
  // The number of rooms picked for the move, 0 when none matched. It does not wait for the move to
  // run.
  return static_cast<int>(rooms.size());
}

int roomFire(const std::string& roomId, const Task& task, int threads, int repeat) {
  std::vector<StandInRoom*> rooms =
      holdRooms([&roomId](StandInRoom* room) { return room->id() == roomId && room->live(); });
  // A room closed meanwhile takes no call: only rooms called count.
  std::unique_ptr<std::atomic<bool>[]> called(new std::atomic<bool>[rooms.size()]);
  std::vector<std::thread> pool;
  for (size_t k = 0; k < rooms.size(); ++k) {
    // Set before this room's threads start, as new[] alone need not give the flags a value.
    called[k] = false;
    for (int i = 0; i < (threads < 1 ? 1 : threads); ++i) {
      pool.emplace_back([&task, &called, room = rooms[k], k, repeat] {
        // Each thread stops at its first refused call. A repeat of 0 makes no call, so the room is
        // not counted.
        for (int r = 0; r < repeat && room->call(task); ++r) called[k] = true;
      });
    }
  }
  for (auto& t : pool) t.join();
  // Only after the joins, as the threads use the rooms until then.
  letGo(rooms);
  int reached = 0;
  // Counts rooms, not calls: 2 open rooms with handlers, 4 threads and a repeat of 10 make up to
  // 80 calls and return 2.
  for (size_t k = 0; k < rooms.size(); ++k) reached += called[k] ? 1 : 0;
  return reached;
}

}  // namespace standin
