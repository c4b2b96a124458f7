// Counters of objects handed out and given back, bumped from any thread.
#pragma once

#include <atomic>
#include <cstdint>

namespace standin {

// Objects of one kind handed out and given back, over the process.
struct UseCounts {
  int64_t made = 0;
  int64_t released = 0;
  int64_t overReleased = 0;      // release() of an object already released
  int64_t usedAfterRelease = 0;  // any other call on a released object, or use of one
};

struct UseCounters {
  std::atomic<int64_t> made{0}, released{0}, overReleased{0}, usedAfterRelease{0};

  UseCounts load() const {
    return {made.load(), released.load(), overReleased.load(), usedAfterRelease.load()};
  }
  void reset() { made = released = overReleased = usedAfterRelease = 0; }
};

}  // namespace standin
