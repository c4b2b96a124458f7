#include "event_delivery.h"

namespace {

// While the host tears the environment down it may still hand over queued
// closures although JavaScript can no longer run (a property read then fails).
bool canRunJavaScript(napi_env env) {
  napi_value probe = nullptr;
  napi_value value = nullptr;
  return napi_create_object(env, &probe) == napi_ok &&
         napi_get_named_property(env, probe, "x", &value) == napi_ok;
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
