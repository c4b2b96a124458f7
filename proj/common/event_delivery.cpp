#include "event_delivery.h"

namespace {

void CallEventClosure(Napi::Env env, Napi::Function callback, std::nullptr_t*,
                      EventClosure* closure) {
  std::unique_ptr<EventClosure> owned(closure);
  if (env == nullptr || !owned) return;  // teardown: destroy without running
  owned->Run(env, callback);
  // An exception the callback left pending is the host's uncaught exception;
  // left to the host it would only be a deprecation warning on this version.
  if (env.IsExceptionPending()) {
    napi_fatal_exception(env, env.GetAndClearPendingException().Value());
  }
}

using EventTsfn = Napi::TypedThreadSafeFunction<std::nullptr_t, EventClosure, CallEventClosure>;

}  // namespace

void EventChannel::Create(Napi::Env env, Napi::Value callback, const char* resourceName) {
  EventTsfn tsfn = EventTsfn::New(env, callback.As<Napi::Function>(), Napi::Object::New(env),
                                  resourceName, 0, 1);
  m_handle.store(static_cast<napi_threadsafe_function>(tsfn));
}

napi_status EventChannel::Post(std::unique_ptr<EventClosure> closure) const {
  napi_threadsafe_function handle = m_handle.load();
  if (handle == nullptr) return napi_invalid_arg;
  napi_status status = napi_call_threadsafe_function(handle, closure.get(), napi_tsfn_blocking);
  if (status == napi_ok) closure.release();  // the queue owns it now
  return status;
}
