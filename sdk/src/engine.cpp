// The stand-in engine: one per process, its own threads, a simulated world.
#include <map>

#include "standin.h"

namespace standin {
namespace {

// Guards g_engine and g_storage. It is not recursive, so code that runs while it is held must not
// call currentEngine or the driver functions on the same thread.
std::mutex g_engineMutex;
// The live engine, or null.
StandInVideo* g_engine = nullptr;
// The one engine object of the process. A destroyed engine stays valid and
// inert (callers may still hold its pointer) until the next create reopens it.
StandInVideo* g_storage = nullptr;

// A static inside the function, so a registration made during static initialisation finds a
// constructed list even before this file's own globals are set up. Its order is the order in which
// createRTCVideo starts the simulations.
std::vector<std::pair<std::string, SimStart>>& sims() {
  static std::vector<std::pair<std::string, SimStart>> list;
  return list;
}

}  // namespace

SimRegistration::SimRegistration(const char* name, SimStart start) {
  sims().emplace_back(name, start);
}

StandInVideo::StandInVideo(tavrortc::IRTCVideoEventHandler* handler, json params)
    : m_params(std::move(params)) {
  m_listeners.handler = handler;
}

StandInVideo::~StandInVideo() { shutdown(); }

int StandInVideo::registerVideoFrameObserver(tavrortc::IVideoFrameObserver* observer) {
  journalRecord("registerVideoFrameObserver", {{"observer", observer != nullptr}});
  std::lock_guard<std::mutex> lock(m_mutex);
  m_listeners.video = observer;
  return scriptInt("registerVideoFrameObserver", 0);
}

int StandInVideo::registerAudioFrameObserver(tavrortc::IAudioFrameObserver* observer) {
  journalRecord("registerAudioFrameObserver", {{"observer", observer != nullptr}});
  std::lock_guard<std::mutex> lock(m_mutex);
  m_listeners.audio = observer;
  return scriptInt("registerAudioFrameObserver", 0);
}

void StandInVideo::setHandler(tavrortc::IRTCVideoEventHandler* handler) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_listeners.handler = handler;
}

// Answers a copy, so callers reach the listeners without holding m_mutex and a listener may itself
// register or replace observers. A change made after the copy shows only in the next copy.
Listeners StandInVideo::listeners() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_listeners;
}

// The check and the append share one lock with the swap in shutdown: a thread is either in the
// list that gets joined or is never started. Once stopping, body is dropped silently.
void StandInVideo::spawn(std::function<void()> body) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_stopping) return;
  m_threads.emplace_back(std::move(body));
}

// A sleep that shutdown can cut short. It answers false once the engine is stopping, so a thread's
// loop can use the result as its condition.
bool StandInVideo::sleepFor(int ms) {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopping.load(); });
  return !m_stopping;
}

void StandInVideo::runDuringShutdown(Task task) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_shutdownTasks.push_back(std::move(task));
}

// Runs the queued tasks first, then stops and joins the threads, then clears rooms and sinks. The
// destructor comes here too; a repeated call finds the task and thread lists already empty.
void StandInVideo::shutdown() {
  std::vector<Task> tasks;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    tasks.swap(m_shutdownTasks);
  }
  if (!tasks.empty()) {
    Listeners l = listeners();
    // The tasks get a thread of their own while m_stopping is still false, so they overlap with
    // the engine's running threads. No lock is held, so a task may use the engine.
    std::thread([&] {
      for (auto& t : tasks) t(l);
    }).join();
  }
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Set under m_mutex, so a thread in sleepFor cannot test the flag, miss the notification and
    // then sleep its full time.
    m_stopping = true;
    m_wake.notify_all();
    // Swapped out so that the joins below run without m_mutex; the threads still need it to leave
    // sleepFor or to read listeners().
    threads.swap(m_threads);
  }
  {
    std::lock_guard<std::mutex> lock(m_timerMutex);
    m_timerWake.notify_all();
  }
  // Threads spawned while joining are refused (m_stopping), so this empties.
  for (auto& t : threads) t.join();
  roomsEngineShutdown(this);
  std::lock_guard<std::mutex> lock(m_sinkMutex);
  m_sinks.clear();
  m_sinkCalls.clear();
}

// Observers registered before the last destroy are forgotten; only the new handler is set.
// Clearing m_stopping lets spawn accept threads again, so this must come after shutdown has joined
// the old ones.
void StandInVideo::reopen(tavrortc::IRTCVideoEventHandler* handler, json params) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_listeners = Listeners();
  m_listeners.handler = handler;
  m_params = std::move(params);
  m_stopping = false;
  resetControls();
}

StandInVideo* currentEngine() {
  std::lock_guard<std::mutex> lock(g_engineMutex);
  return g_engine;
}

// Runs task repeat times on each thread and returns when all are done: 4 threads with repeat 3
// make 12 calls, and a thread count below 1 counts as 1. The calls share one copy of the
// listeners.
bool driverFire(const Task& task, int threads, int repeat) {
  std::lock_guard<std::mutex> lock(g_engineMutex);
  if (!g_engine) return false;
  Listeners l = g_engine->listeners();
  std::vector<std::thread> pool;
  for (int i = 0; i < (threads < 1 ? 1 : threads); ++i) {
    pool.emplace_back([&] {
      for (int r = 0; r < repeat; ++r) task(l);
    });
  }
  for (auto& t : pool) t.join();
  return true;
}

// True means only that the task is queued; shutdown runs it when the engine is destroyed.
bool driverFireDuringDestroy(Task task) {
  std::lock_guard<std::mutex> lock(g_engineMutex);
  if (!g_engine) return false;
  g_engine->runDuringShutdown(std::move(task));
  return true;
}

bool driverFireLater(Task task, int delayMs) {
  std::lock_guard<std::mutex> lock(g_engineMutex);
  if (!g_engine) return false;
  StandInVideo* engine = g_engine;
  // Listeners are read when the task fires, not now, so a handler replaced in the meantime gets
  // the call. The plain pointer stays valid because g_storage is kept after a destroy.
  engine->soon(delayMs, [engine, task = std::move(task)] { task(engine->listeners()); });
  return true;
}

}  // namespace standin

namespace tavrortc {

using standin::json;

IRTCVideo* createRTCVideo(const char* app_id, IRTCVideoEventHandler* handler,
                          const char* parameters) {
  standin::journalRecord("createRTCVideo", {{"app_id", standin::text(app_id)},
                                            {"handler", handler != nullptr},
                                            {"parameters", standin::text(parameters)}});
  if (!app_id || !*app_id || standin::scriptNull("createRTCVideo")) return nullptr;
  std::lock_guard<std::mutex> lock(standin::g_engineMutex);
  // On this path the new parameters are ignored, and neither the devices nor the simulations are
  // started again.
  if (standin::g_engine) {
    // One engine per process: a second create answers it with the new listener.
    standin::g_engine->setHandler(handler);
    return standin::g_engine;
  }
  // Parsing without exceptions: bad text gives a discarded value, which is not an object. Null, an
  // empty string and [1] all end up as {}.
  json params = json::parse(parameters ? parameters : "", nullptr, false);
  if (!params.is_object()) params = json::object();
  if (standin::g_storage) {
    standin::g_storage->reopen(handler, params);
  } else {
    standin::g_storage = new standin::StandInVideo(handler, params);
  }
  standin::g_engine = standin::g_storage;
  // The devices come first: the simulations capture on them from the start.
  standin::g_engine->startDeviceWorld();
  // The simulations start with g_engineMutex held, so they must use the engine passed to them, not
  // currentEngine.
  for (auto& sim : standin::sims()) sim.second(*standin::g_engine);
  return standin::g_engine;
}

void destroyRTCVideo() {
  standin::journalRecord("destroyRTCVideo", json::object());
  standin::StandInVideo* engine;
  {
    std::lock_guard<std::mutex> lock(standin::g_engineMutex);
    // Only the read is locked. Shutdown waits for threads that may themselves want g_engineMutex,
    // so holding it there could block forever. Until g_engine is cleared at the end, currentEngine
    // still answers this engine.
    engine = standin::g_engine;
  }
  if (!engine) return;
  // Listener calls end here: shutdown joins every stand-in thread.
  engine->shutdown();
  std::lock_guard<std::mutex> lock(standin::g_engineMutex);
  standin::g_engine = nullptr;
}

const char* getSDKVersion() { return "PelmoraRTC stand-in 1.0.0"; }

const char* getErrorDescription(int code) {
  static const std::map<int, const char*> texts = {
      {0, "Success"},
      {-1, "Generic failure"},
      {-2, "Invalid argument"},
      {-3, "Wrong state: the engine or room is not ready"},
      {-4, "Not supported by this engine"},
      {standin::kErrorEngineDestroyed, "Engine destroyed: the room's engine no longer exists"},
      {-1000, "Invalid token"},
      {-1001, "Join room failed"},
      {-1002, "No permission to publish"},
      {-1003, "No permission to subscribe"},
      {-1004, "Duplicate login: the user joined from elsewhere"},
      {-1005, "The peer is not online"},
      {-1006, "Not logged in"},
  };
  auto it = texts.find(code);
  return it != texts.end() ? it->second : "Unknown error";
}

}  // namespace tavrortc
