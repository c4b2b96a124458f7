// Engine object lifecycle and the module's free functions.
#include "TavroRTCVideo.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "OMLog.h"
#include "TavroRTCVideoSink.h"
#include "sdktool.h"
#include "video_method_order.h"

thread_local TavroRTCVideo* TavroRTCVideo::single = nullptr;
std::atomic<uint64_t> TavroRTCVideo::s_engineGeneration{0};

static TavroRTCVideo::Methods::Add lifecycleMethods{
    {"test1", &TavroRTCVideo::test1},
    {"createRTCVideo", &TavroRTCVideo::createRTCVideo},
    {"destroyRTCVideo", &TavroRTCVideo::destroyRTCVideo},
};

Napi::Function TavroRTCVideo::DefineClass(Napi::Env env) {
  return ObjectWrap<TavroRTCVideo>::DefineClass(
      env, "TavroRTCVideo", Methods::Descriptors(env, kVideoMethodOrder, kVideoMethodOrderCount));
}

TavroRTCVideo* TavroRTCVideo::getInstance(const Napi::CallbackInfo&) { return single; }

TavroRTCVideo::TavroRTCVideo(const Napi::CallbackInfo& info) : ObjectWrap<TavroRTCVideo>(info) {
  single = this;
  OM_LOGI("创建Video，给single赋值自己");
}

// This environment's engine objects handed to the SDK as listeners since its
// engine was last destroyed. The SDK engine is process-wide, so any destroy
// releases them all: here at once, in other environments when they next use
// the engine (TavroRTCVideo::engine).
static thread_local std::vector<TavroRTCVideo*> s_heldListeners;
// The object whose listeners the SDK engine calls now: the last one to create
// it, of any environment.
static std::atomic<TavroRTCVideo*> s_pListening{nullptr};

TavroRTCVideo::~TavroRTCVideo() {
  printf("TavroRTCVideo destructure\n");
  fflush(stdout);
  if (single == this) single = nullptr;
  // Only an environment going away deletes the object the SDK engine still
  // calls: stop the engine first, so no listener call reaches freed memory.
  if (s_pListening == this) {
    OM_LOGW("%s(%d), deleted with a live engine, destroying it", __func__, __LINE__);
    m_bDestroying = true;
    tavrortc::destroyRTCVideo();
    ++s_engineGeneration;
    forgetEngine(__func__);
  }
  // Listed sinks are registered with the engine, which another object keeps
  // alive: let the engine drop them before they go (a destroyed engine
  // already has).
  const bool live = m_pRtcVideo != nullptr && m_engineGeneration == s_engineGeneration.load();
  for (TavroRTCVideoSink* sink : m_videoSinks) {
    if (sink != nullptr && live) {
      m_pRtcVideo->setPublicStreamVideoSink(sink->streamId().c_str(), nullptr,
                                            tavrortc::kVideoPixelFormatI420);
    }
    delete sink;
  }
  // A held object is deleted only when its environment goes away: forget it,
  // so that a later destroy does not release a deleted object.
  if (m_bSelfHeld) {
    s_heldListeners.erase(std::find(s_heldListeners.begin(), s_heldListeners.end(), this));
  }
}

void TavroRTCVideo::deleteSinks(const char* func) {
  size_t count = m_videoSinks.size();
  for (size_t i = 0; i < count; ++i) {
    TavroRTCVideoSink* sink = m_videoSinks[i];
    OM_LOGI("+%s(%d) address: %p", func, __LINE__, (void*)sink);
    delete sink;
  }
  m_videoSinks.clear();
}

tavrortc::IRTCVideo* TavroRTCVideo::engine() {
  if (m_pRtcVideo != nullptr && m_engineGeneration != s_engineGeneration.load()) {
    OM_LOGW("%s(%d), the engine was destroyed through another object", __func__, __LINE__);
    deleteSinks(__func__);
    m_pRtcVideo = nullptr;
    holdSelf(false);
  }
  return m_pRtcVideo;
}

void TavroRTCVideo::forgetEngine(const char* func) {
  // The SDK engine is process-wide: it is gone for every object it was given
  // to, and with it every sink they registered.
  for (TavroRTCVideo* held : s_heldListeners) {
    held->deleteSinks(func);
    held->m_pRtcVideo = nullptr;
  }
  s_pListening = nullptr;
}

void TavroRTCVideo::holdSelf(bool hold) {
  if (hold == m_bSelfHeld) return;
  if (hold) {
    Ref();
    s_heldListeners.push_back(this);
  } else {
    Unref();
    s_heldListeners.erase(std::find(s_heldListeners.begin(), s_heldListeners.end(), this));
  }
  m_bSelfHeld = hold;
}

std::string getCurrentTime() {
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  char text[32] = {0};
  strftime(text, sizeof(text), "%Y-%m-%d-%H-%M-%S", &local);
  return text;
}

Napi::Value TavroRTCVideo::test1(const Napi::CallbackInfo& info) {
  OM_LOGI("test1");
  return info.Env().Undefined();
}

Napi::Value TavroRTCVideo::createRTCVideo(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  OM_LOGI("%s(%d", __func__, __LINE__);
  int ret = -1;
  if (!info[0].IsString() || !info[1].IsString()) {
    LOG_HERE("Param is invalid");
  } else {
    std::string appId = info[0].As<Napi::String>().Utf8Value();
    std::string logDir = info[1].As<Napi::String>().Utf8Value();
    m_tsfn.Create(env, info[2], "TavroRTCVideoCallback");
    std::string params = info[3].As<Napi::String>().Utf8Value();
    m_pRtcVideo = tavrortc::createRTCVideo(appId.c_str(), this, params.c_str());
    m_engineGeneration = s_engineGeneration.load();
    if (m_pRtcVideo == nullptr) {
      // Kept held: an SDK engine that took this object earlier may still call it.
      LOG_HERE("CreateTavroRTCVideo failed");
    } else {
      // The SDK now calls this object's listeners: keep it from collection.
      holdSelf(true);
      s_pListening = this;
      m_bDestroying = false;
      m_pRtcVideo->registerVideoFrameObserver(this);
      m_pRtcVideo->registerAudioFrameObserver(this);
      std::string timeText = getCurrentTime();
      m_logDir = logDir.empty() ? getDocPath() : logDir;
      std::string path = m_logDir + "/" + timeText + "-node" + ".log";
      OM_LOGI("%s(%d), logFilePath: %s", __func__, __LINE__, path.c_str());
      OM_LOGI(" params: %s", params.c_str());
      OMLog::CreateDstFile(path.c_str());
      ret = 0;
    }
  }
  OM_LOGI("-%s(%d), ret: %d,RTCVideo Version is: %s", __func__, __LINE__, ret,
          tavrortc::getSDKVersion());
  OM_LOGI("+%s(%d) getCurrentProcessId=%d", __func__, __LINE__, (int)getpid());
  return Napi::Number::New(env, ret);
}

Napi::Value TavroRTCVideo::destroyRTCVideo(const Napi::CallbackInfo& info) {
  LOG_ENTRY();
  int ret = -1;
  if (engine() == nullptr) {
    LOG_HERE("m_pRtcVideo is nullptr");
  } else {
    m_bDestroying = true;
    tavrortc::destroyRTCVideo();
    ++s_engineGeneration;
    deleteSinks(__func__);
    m_bDestroying = false;
    LOG_HERE("before CloseDstFile");
    m_pRtcVideo = nullptr;
    OMLog::CloseDstFile();
    LOG_HERE("after CloseDstFile");
    forgetEngine(__func__);
    while (!s_heldListeners.empty()) s_heldListeners.back()->holdSelf(false);
    ret = 0;
  }
  LOG_EXIT_RET(ret);
  return Napi::Number::New(info.Env(), ret);
}

Napi::Value TavroRTCVideo::stTest1(const Napi::CallbackInfo& info) {
  LOG_ENTRY();
  LOG_EXIT_RET(0);
  return Napi::Number::New(info.Env(), 0);
}

Napi::Value TavroRTCVideo::getSDKVersion(const Napi::CallbackInfo& info) {
  LOG_ENTRY();
  const char* version = tavrortc::getSDKVersion();
  OM_LOGI("-%s(%d), version: %s ret: %d", __func__, __LINE__, version ? version : "", 0);
  return Napi::String::New(info.Env(), version ? version : "");
}

Napi::Value TavroRTCVideo::getCurrentProcessId(const Napi::CallbackInfo& info) {
  LOG_ENTRY();
  int id = (int)getpid();
  OM_LOGI("-%s(%d), id: %d ret: %d", __func__, __LINE__, id, 0);
  return Napi::String::New(info.Env(), std::to_string(id));
}

Napi::Value TavroRTCVideo::getErrorDescription(const Napi::CallbackInfo& info) {
  LOG_ENTRY();
  Napi::Env env = info.Env();
  if (!info[0].IsNumber()) {
    LOG_HERE("Param is invalid");
    return Napi::String::New(env, "");
  }
  int code = static_cast<int>(info[0].As<Napi::Number>().Uint32Value());
  const char* text = tavrortc::getErrorDescription(code);
  return Napi::String::New(env, text ? text : "");
}
