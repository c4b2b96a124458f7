// Objects their users released, kept readable for a while so that a second
// release (or a late use) is counted instead of touching freed memory.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>

namespace standin {

// Keeps the last `Kept` objects buried and deletes older ones. Made once and
// never destroyed: engine threads may still release objects while the process exits.
template <class T, size_t Kept>
class Graveyard {
 public:
  static Graveyard& instance() {
    static Graveyard* g = new Graveyard;
    return *g;
  }

  void bury(T* object) {
    T* old = nullptr;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_kept.push_back(object);
      if (m_kept.size() > Kept) {
        old = m_kept.front();
        m_kept.pop_front();
      }
    }
    delete old;
  }

 private:
  std::mutex m_mutex;
  std::deque<T*> m_kept;
};

}  // namespace standin
