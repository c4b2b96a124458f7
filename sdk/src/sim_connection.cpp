// A running engine's own reports: its connection state just after creation and,
// when the parameter text sets "sys_stats_interval_ms", system figures that often.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "standin.h"

namespace standin {
namespace {

// The pause before each connection state report.
constexpr int kConnectStepMs = 20;

void reportConnection(StandInVideo& engine) {
  for (auto state : {tavrortc::kConnectionStateConnecting, tavrortc::kConnectionStateConnected}) {
    if (!engine.sleepFor(kConnectStepMs)) return;
    if (auto* handler = engine.listeners().handler) handler->onConnectionStateChanged(state);
  }
}

// The value of one "Key:  N kB" line of /proc/meminfo, in bytes; 0 when missing.
unsigned long long meminfoBytes(const std::string& text, const char* key) {
  size_t at = text.find(std::string("\n") + key + ":");
  if (at == std::string::npos) return 0;
  std::istringstream in(text.substr(at + 1 + std::char_traits<char>::length(key) + 1));
  unsigned long long kb = 0;
  in >> kb;
  return kb * 1024;
}

// Busy and total jiffies of all CPUs, from the first line of /proc/stat.
void cpuJiffies(unsigned long long* busy, unsigned long long* total) {
  std::ifstream in("/proc/stat");
  std::string cpu;
  unsigned long long v[8] = {};
  in >> cpu;
  for (auto& x : v) in >> x;
  *total = 0;
  for (auto x : v) *total += x;
  *busy = *total - v[3] - v[4];  // less idle and iowait
}

double processCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

unsigned long long residentBytes() {
  std::ifstream in("/proc/self/statm");
  unsigned long long size = 0, resident = 0;
  in >> size >> resident;
  return resident * static_cast<unsigned long long>(sysconf(_SC_PAGESIZE));
}

// Figures of this machine and process: usages and ratios as fractions of 1,
// memory_usage in MB, the 64-bit memory figures in bytes.
class SysSampler {
 public:
  SysSampler() { sample(&m_busy, &m_total, &m_cpu, &m_when); }

  tavrortc::SysStats next() {
    unsigned long long busy, total;
    double cpu;
    std::chrono::steady_clock::time_point when;
    sample(&busy, &total, &cpu, &when);
    tavrortc::SysStats s;
    s.cpu_cores = std::thread::hardware_concurrency();
    double wall = std::chrono::duration<double>(when - m_when).count();
    if (wall > 0 && s.cpu_cores > 0) s.cpu_app_usage = (cpu - m_cpu) / (wall * s.cpu_cores);
    if (total > m_total) s.cpu_total_usage = double(busy - m_busy) / double(total - m_total);
    std::ifstream in("/proc/meminfo");
    std::string text = "\n" + std::string(std::istreambuf_iterator<char>(in), {});
    unsigned long long rss = residentBytes();
    s.full_memory = meminfoBytes(text, "MemTotal");
    s.free_memory = meminfoBytes(text, "MemAvailable");
    s.total_memory_usage = s.full_memory > s.free_memory ? s.full_memory - s.free_memory : 0;
    s.memory_usage = rss / (1024.0 * 1024.0);
    if (s.full_memory > 0) {
      s.memory_ratio = double(rss) / double(s.full_memory);
      s.total_memory_ratio = double(s.total_memory_usage) / double(s.full_memory);
    }
    m_busy = busy, m_total = total, m_cpu = cpu, m_when = when;
    return s;
  }

 private:
  static void sample(unsigned long long* busy, unsigned long long* total, double* cpu,
                     std::chrono::steady_clock::time_point* when) {
    cpuJiffies(busy, total);
    *cpu = processCpuSeconds();
    *when = std::chrono::steady_clock::now();
  }
  unsigned long long m_busy = 0, m_total = 0;
  double m_cpu = 0;
  std::chrono::steady_clock::time_point m_when;
};

void reportSysStats(StandInVideo& engine, int intervalMs) {
  SysSampler sampler;
  while (engine.sleepFor(intervalMs)) {
    tavrortc::SysStats stats = sampler.next();
    if (auto* handler = engine.listeners().handler) handler->onSysStats(stats);
  }
}

void start(StandInVideo& engine) {
  engine.spawn([&engine] { reportConnection(engine); });
  if (int ms = intervalMs(engine.params(), "sys_stats_interval_ms")) {
    engine.spawn([&engine, ms] { reportSysStats(engine, ms); });
  }
}

SimRegistration registration("connection", &start);

}  // namespace
}  // namespace standin
