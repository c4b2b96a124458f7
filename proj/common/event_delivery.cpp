#include "event_delivery.h"

namespace {

// While the host tears the environment down it may still hand over queued
// closures although JavaScript can no longer run. A comparison of undefined
// with itself fails then, like every call that may run JavaScript, while it
// allocates nothing and runs no application code.
bool canRunJavaScript(napi_env env) {
  napi_value undefined = nullptr;
  bool equal = false;
  return napi_get_undefined(env, &undefined) == napi_ok &&
         napi_strict_equals(env, undefined, undefined, &equal) == napi_ok;
}

void CallEventClosure(Napi::Env env, Napi::Function callback, std::nullptr_t*,
                      EventClosure* closure) {
  std::unique_ptr<EventClosure> owned(closure);
  // teardown: destroy without running
  if (env == nullptr || !owned || !canRunJavaScript(env)) return;
  owned->Run(env, callback);
  // An exception the callback left pending is the host's uncaught exception;
  // left to the host it would only be a deprecation warning on this version.
  if (env.IsExceptionPending()) {
    napi_fatal_exception(env, env.GetAndClearPendingException().Value());
  }
}

using EventTsfn = Napi::TypedThreadSafeFunction<std::nullptr_t, EventClosure, CallEventClosure>;

}  // namespace

struct EventChannel::Finalizer {
  std::shared_ptr<State> state;
  napi_threadsafe_function handle = nullptr;
};

void EventChannel::Finalize(Napi::Env, Finalizer* finalizer, std::nullptr_t*) {
  std::unique_ptr<Finalizer> owned(finalizer);
  std::lock_guard<std::mutex> lock(owned->state->mutex);
  // A function replaced earlier no longer takes posts.
  if (owned->state->handle == owned->handle) {
    owned->state->handle = nullptr;
    owned->state->closed = true;
  }
}

void EventChannel::Create(Napi::Env env, Napi::Value callback, const char* resourceName) {
  auto* finalizer = new Finalizer{m_pState};
  EventTsfn tsfn = EventTsfn::New(env, callback.As<Napi::Function>(), Napi::Object::New(env),
                                  resourceName, 0, 1, nullptr, &EventChannel::Finalize, finalizer);
  auto handle = static_cast<napi_threadsafe_function>(tsfn);
  if (handle == nullptr) {
    delete finalizer;
  } else {
    // The finalizer runs on this thread, never before this returns.
    finalizer->handle = handle;
  }
  napi_threadsafe_function replaced = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_pState->mutex);
    replaced = m_pState->handle;
    m_pState->handle = handle;
    m_pState->closed = false;
  }
  // No post reaches the replaced function any more; released, it still runs
  // what is queued there and then lets go of its callback.
  if (replaced != nullptr) napi_release_threadsafe_function(replaced, napi_tsfn_release);
}

EventChannel::~EventChannel() {
  napi_threadsafe_function handle = nullptr;
  {
    std::lock_guard<std::mutex> lock(m_pState->mutex);
    handle = m_pState->handle;  // null once the host has freed it
    m_pState->handle = nullptr;
    m_pState->closed = true;
  }
  if (handle != nullptr) napi_release_threadsafe_function(handle, napi_tsfn_release);
}

bool EventChannel::HasFunction() const {
  std::lock_guard<std::mutex> lock(m_pState->mutex);
  return m_pState->handle != nullptr;
}

napi_status EventChannel::Post(std::unique_ptr<EventClosure> closure) const {
  // Held through the call, so the host cannot free the function meanwhile.
  std::lock_guard<std::mutex> lock(m_pState->mutex);
  napi_threadsafe_function handle = m_pState->handle;
  if (handle == nullptr) return m_pState->closed ? napi_closing : napi_invalid_arg;
  napi_status status = napi_call_threadsafe_function(handle, closure.get(), napi_tsfn_blocking);
  if (status == napi_ok) closure.release();  // the queue owns it now
  return status;
}

std::unique_ptr<EventClosure> bareEventClosure(const char* type, CallbackLines lines) {
  return makeClosure([type, lines](Napi::Env env, Napi::Function callback) {
    if (lines.open) OMLog::Printf(lines.level, lines.open, type);
    EventObject event(env, type, false);
    event.Call(callback);
    if (lines.close) OMLog::Printf(lines.level, lines.close, type);
  });
}

std::unique_ptr<EventClosure> valueEventClosure(const char* type, const char* key, int32_t value,
                                                bool asUnsigned, const char* closeLine) {
  return makeClosure([=](Napi::Env env, Napi::Function callback) {
    OM_LOGI("%s, +callback", type);
    EventObject event(env, type);
    if (asUnsigned) {
      event.payload().Unsigned(key, static_cast<uint32_t>(value));
    } else {
      event.payload().Signed(key, value);
    }
    event.Call(callback);
    OMLog::Printf(OMLOG_INFO, closeLine, value);
  });
}

void warnIfDestroying(const std::atomic<bool>& destroying, const char* func, int line) {
  if (destroying.load()) {
    OM_LOGW("%s(%d), callback while destroying eninge", func, line);
  }
}

napi_status postEvent(const EventChannel& channel, const char* func,
                      std::unique_ptr<EventClosure> closure, const std::atomic<bool>* destroying) {
  if (destroying != nullptr) warnIfDestroying(*destroying, func, __LINE__);
  return channel.Post(std::move(closure));
}
