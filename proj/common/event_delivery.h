// Queued event closures and the thread-safe function that carries them to the
// main thread.
#pragma once

#include <napi.h>

#include <memory>
#include <mutex>
#include <utility>

// Owns copies of one event's data; run once on the main thread, or destroyed
// unrun when the post fails or the environment goes away first.
class EventClosure {
 public:
  virtual ~EventClosure() = default;
  virtual void Run(Napi::Env env, Napi::Function callback) = 0;
};

template <class F>
class LambdaClosure final : public EventClosure {
 public:
  explicit LambdaClosure(F&& f) : m_f(std::move(f)) {}
  void Run(Napi::Env env, Napi::Function callback) override { m_f(env, callback); }

 private:
  F m_f;
};

template <class F>
std::unique_ptr<EventClosure> makeClosure(F&& f) {
  return std::make_unique<LambdaClosure<std::decay_t<F>>>(std::forward<F>(f));
}

// One thread-safe function over an application callback. Replacing it, or
// deleting the channel, releases the old one: closures already queued there
// still arrive, then its callback is let go. When the environment goes away the
// host frees the function; from then on posts answer napi_closing.
class EventChannel {
 public:
  EventChannel() = default;
  EventChannel(const EventChannel&) = delete;
  EventChannel& operator=(const EventChannel&) = delete;
  // Only once nothing posts any more.
  ~EventChannel();

  // Creates the thread-safe function named resourceName over callback. On failure
  // a JavaScript error is pending and the channel has no function.
  void Create(Napi::Env env, Napi::Value callback, const char* resourceName);
  bool HasFunction() const;

  // Queues the closure in blocking mode on the unbounded queue. A failed post, no
  // function at all (napi_invalid_arg) or a freed one (napi_closing) destroys the
  // closure at once.
  napi_status Post(std::unique_ptr<EventClosure> closure) const;

  template <class F>
  napi_status PostFn(F&& f) const {
    return Post(makeClosure(std::forward<F>(f)));
  }

 private:
  // Shared with the function's finalizer, which may run after the channel is gone.
  struct State {
    std::mutex mutex;
    napi_threadsafe_function handle = nullptr;
    bool closed = false;
  };
  struct Finalizer;
  static void Finalize(Napi::Env, Finalizer* finalizer, std::nullptr_t*);

  std::shared_ptr<State> m_pState = std::make_shared<State>();
};
