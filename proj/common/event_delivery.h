// Event delivery, shared by the engine and the rooms: copies of the SDK's
// arguments, queued event closures with their main-thread lines, the
// thread-safe function that carries them to the main thread, and the post with
// its SDK-thread lines.
#pragma once

#include <napi.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "OMLog.h"
#include "payload.h"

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

// Copies count records with copy(record); none when records is null or the
// count below 1.
template <class R, class Copy>
auto ownRecords(const R* records, int count, Copy copy) {
  std::vector<decltype(copy(*records))> out;
  if (records != nullptr && count > 0) {
    out.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) out.push_back(copy(records[i]));
  }
  return out;
}

// One SDK record with its text field owned; the copy's own pointer is cleared,
// so nothing of the SDK's memory is read after the callback.
template <class R>
struct OwnedRecord {
  R record;
  std::string text;
};

// The copier of ownRecords for records with one text field.
template <class R>
auto ownTextField(const char* R::*field) {
  return [field](const R& r) {
    OwnedRecord<R> copy{r, ownText(r.*field)};
    copy.record.*field = nullptr;
    return copy;
  };
}

// Main-thread lines of an event: formats whose one %s is the event's Type;
// null writes no line.
struct CallbackLines {
  OMLogLevel level;
  const char* open;
  const char* close;
};

inline constexpr CallbackLines kCallbackLines{OMLOG_INFO, "%s, +callback", "%s, -callback"};
inline constexpr CallbackLines kBracketedCloseLines{OMLOG_INFO, "%s, +callback", "[%s], -callback"};
inline constexpr CallbackLines kBracketedLines{OMLOG_INFO, "[%s], +callback", "[%s], -callback"};
inline constexpr CallbackLines kDebugLines{OMLOG_DEBUG, "%s, +callback", "[%s], -callback"};
inline constexpr CallbackLines kNoLines{OMLOG_INFO, nullptr, nullptr};

// The closure of an ordinary event: opening line, {Type, Object} with the keys
// fill sets (fill(Payload&), owning copies only), the callback, closing line.
// type must outlive the closure: a literal or __func__.
template <class Fill>
std::unique_ptr<EventClosure> eventClosure(const char* type, CallbackLines lines, Fill&& fill) {
  return makeClosure(
      [type, lines, fill = std::forward<Fill>(fill)](Napi::Env env, Napi::Function callback) {
        if (lines.open) OMLog::Printf(lines.level, lines.open, type);
        EventObject event(env, type);
        fill(event.payload());
        event.Call(callback);
        if (lines.close) OMLog::Printf(lines.level, lines.close, type);
      });
}

// {Type} alone, between the lines.
std::unique_ptr<EventClosure> bareEventClosure(const char* type, CallbackLines lines);

// {key: value} after the info line "<Type>, +callback"; the info closing line
// closeLine carries the value.
std::unique_ptr<EventClosure> valueEventClosure(const char* type, const char* key, int32_t value,
                                                bool asUnsigned, const char* closeLine);

// While destroying is set, the warning naming func and line.
void warnIfDestroying(const std::atomic<bool>& destroying, const char* func, int line);

// The post of the listener operation func: the destroying warning where the
// listener has a mark and it is set, then the post. Answers its status.
napi_status postEvent(const EventChannel& channel, const char* func,
                      std::unique_ptr<EventClosure> closure,
                      const std::atomic<bool>* destroying = nullptr);

// SDK-thread lines, named after the calling operation.
#define WARN_IF_DESTROYING(mark) warnIfDestroying(mark, __func__, __LINE__)
// "-name(line)" after a post, whatever its result.
#define LOG_EXIT() OM_LOGI("-%s(%d)", __func__, __LINE__)
// "-name(line), status: N" after a post.
#define LOG_STATUS(status) OM_LOGI("-%s(%d), status: %d", __func__, __LINE__, (int)(status))
// The entry line, the post, then the status line with the post's status.
#define POST_WITH_STATUS(post)             \
  do {                                     \
    LOG_ENTRY();                           \
    const napi_status postStatus = (post); \
    LOG_STATUS(postStatus);                \
  } while (0)
