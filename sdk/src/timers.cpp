// The engine's timer thread: the periodic and delayed tasks of the simulated
// world (reports, probes, microphone frames), one at a time, until shutdown.
#include "standin.h"

namespace standin {

using Clock = std::chrono::steady_clock;

void StandInVideo::every(const std::string& key, int periodMs, std::function<bool(int)> tick,
                         int firstMs) {
  std::lock_guard<std::mutex> lock(m_timerMutex);
  Timer& t = m_timers[key];
  t.periodMs = periodMs < 1 ? 1 : periodMs;
  t.due = Clock::now() + std::chrono::milliseconds(firstMs < 0 ? t.periodMs : firstMs);
  t.n = 0;
  t.tick = std::move(tick);
  t.serial = ++m_timerSerial;
  m_timerWake.notify_all();
}

void StandInVideo::after(const std::string& key, int delayMs, std::function<void()> task) {
  every(
      key, 1,
      [task = std::move(task)](int) {
        task();
        return false;
      },
      delayMs);
}

void StandInVideo::soon(int delayMs, std::function<void()> task) {
  uint64_t n;
  {
    std::lock_guard<std::mutex> lock(m_timerMutex);
    n = ++m_soonSerial;
  }
  after("soon " + std::to_string(n), delayMs, std::move(task));
}

void StandInVideo::cancel(const std::string& key) {
  std::unique_lock<std::mutex> lock(m_timerMutex);
  m_timers.erase(key);
  if (std::this_thread::get_id() == m_timerThread) return;
  m_timerWake.wait(lock, [&] { return m_timerRunning != key; });
}

bool StandInVideo::scheduled(const std::string& key) {
  std::lock_guard<std::mutex> lock(m_timerMutex);
  return m_timers.count(key) > 0;
}

void StandInVideo::runTimers() {
  std::unique_lock<std::mutex> lock(m_timerMutex);
  m_timerThread = std::this_thread::get_id();
  while (!stopping()) {
    auto next = m_timers.end();
    for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
      if (next == m_timers.end() || it->second.due < next->second.due) next = it;
    }
    if (next == m_timers.end()) {
      m_timerWake.wait_for(lock, std::chrono::milliseconds(50));
      continue;
    }
    if (next->second.due > Clock::now()) {
      // A copy: the task may go while this waits.
      const Clock::time_point due = next->second.due;
      m_timerWake.wait_until(lock, due);
      continue;
    }
    std::string key = next->first;
    Timer& t = next->second;
    uint64_t serial = t.serial;
    int n = t.n++;
    std::function<bool(int)> tick = t.tick;
    // Keeps the pace: a late tick does not shift the ones after it, and the
    // ticks missed while late are skipped.
    t.due = nextDue(t.due, std::chrono::milliseconds(t.periodMs), Clock::now());
    m_timerRunning = key;
    lock.unlock();
    bool again = tick(n);
    lock.lock();
    m_timerRunning.clear();
    m_timerWake.notify_all();
    auto it = m_timers.find(key);
    if (!again && it != m_timers.end() && it->second.serial == serial) m_timers.erase(it);
  }
  m_timers.clear();
  m_timerThread = std::thread::id();
}

namespace {

void start(StandInVideo& engine) {
  engine.spawn([&engine] { engine.runTimers(); });
}

SimRegistration registration("timers", &start);

}  // namespace
}  // namespace standin
