// Released objects of the stand-in stay readable for a while, so that a second
// release or a late read is counted instead of touching freed memory.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>

namespace standin {

template <class T, size_t kKept>
class Graveyard {
 public:
  // Never destroyed: engine threads may still release objects while the
  // process exits.
  static Graveyard& instance() {
    static Graveyard* g = new Graveyard;
    return *g;
  }

  // Keeps object; deletes the oldest one kept beyond kKept.
  void bury(T* object) {
    T* oldest = nullptr;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_objects.push_back(object);
      if (m_objects.size() > kKept) {
        oldest = m_objects.front();
        m_objects.pop_front();
      }
    }
    delete oldest;
  }

 private:
  std::mutex m_mutex;
  std::deque<T*> m_objects;
};

}  // namespace standin
