// File recording and speech recognition. Nothing of the recognition
// configuration is logged, least of all its token and secret key.
#include "control_shape.h"

using namespace methodarg;
using tavrortc::IRTCVideo;

namespace {

// The recording configuration's keys, in the order they are read.
struct RecordingKeys {
  // Owned copies, because the SDK config built in startFileRecording only borrows dir_path through
  // c_str(). The record has to outlive that SDK call.
  std::string dir_path;
  int32_t file_type = 0;

  // Each read is a JavaScript property read and can run a getter, so the order of these lines can
  // be seen by the caller. Keep it when adding a key.
  static RecordingKeys Read(const Napi::Object& o) {
    RecordingKeys k;
    k.dir_path = readText(o, "dir_path");
    k.file_type = readInt32(o, "file_type");
    return k;
  }
};

// The recognition configuration: each text a copy of its own.
struct AsrKeys {
  // startASR points the SDK config straight into these strings, so they must stay unchanged until
  // the SDK call has returned.
  std::string app_id;
  std::string user_id;
  int32_t authorization_type = 0;
  std::string access_token;
  std::string secret_key;
  std::string cluster;

  static AsrKeys Read(const Napi::Object& o) {
    AsrKeys k;
    k.app_id = readText(o, "app_id");
    k.user_id = readText(o, "user_id");
    k.authorization_type = readInt32(o, "authorization_type");
    k.access_token = readText(o, "access_token");
    k.secret_key = readText(o, "secret_key");
    k.cluster = readText(o, "cluster");
    return k;
  }
};

}  // namespace

// The three argument tests are logged before they decide; a failure writes
// the general lines, then the line of the first failed test.
ENGINE_METHOD(startFileRecording) {
  // An argument the caller left out reads as undefined and simply fails its test, so no length
  // check is needed.
  const bool p1 = info[0].IsNumber();
  const bool p2 = info[1].IsObject();
  const bool p3 = info[2].IsNumber();
  // The name is captured here because __func__ inside a lambda would name the lambda's own call
  // operator, not the method.
  auto tests = [&, name = __func__] {
    OM_LOGI("%s(%d)  %d %d %d ", name, __LINE__, p1 ? 1 : 0, p2 ? 1 : 0, p3 ? 1 : 0);
    return self.engine();
  };
  return controlOn<Int32, Record<RecordingKeys>, Int32>(
      self, info, METHOD_SITE, methodshape::TargetStep<decltype(tests)>{tests},
      [&, name = __func__] {
        // These four lines are written whichever test failed. Only the chain below tells the cases
        // apart: with a good index, a bad config and a bad type, it logs the config line alone.
        OM_LOGI("%s(%d),  info3 is invalid ", name, __LINE__);
        OM_LOGI("%s(%d),  !p1,!p2,!p3 is invalid ", name, __LINE__);
        OM_LOGI("%s(%d), (info3)==true is invalid ", name, __LINE__);
        OM_LOGI("%s(%d), ( !p1,!p2,!p3)==true is invalid ", name, __LINE__);
        if (!p1) {
          OM_LOGI("%s(%d),  Param is invalid streamIndex", name, __LINE__);
        } else if (!p2) {
          OM_LOGI("%s(%d), Param is invalid, reocdingConfig", name, __LINE__);
        } else {
          OM_LOGI("%s(%d), recordingType", name, __LINE__);
        }
      },
      [](IRTCVideo* video, int32_t index, const RecordingKeys& keys, int32_t type) {
        OM_LOGI("startFileRecording: dir= %s  recodingType= %d fileType= %d", keys.dir_path.c_str(),
                type, keys.file_type);
        // config holds a raw pointer into keys, so it is good only within this callback. The SDK's
        // own result becomes ret, unlike stopFileRecording, which reports 0 once its call is made.
        tavrortc::RecordingConfig config;
        config.dir_path = keys.dir_path.c_str();
        config.file_type = static_cast<tavrortc::RecordingFileType>(keys.file_type);
        return video->startFileRecording(static_cast<tavrortc::StreamIndex>(index), config,
                                         static_cast<tavrortc::RecordingType>(type));
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ENGINE_METHOD(stopFileRecording) {
  return control<Int32>(
      self, info, METHOD_SITE, METHOD_LINE("%s(%d), Param is invalid"),
      [](IRTCVideo* video, int32_t index) {
        // The SDK call's outcome is not passed on; ret is the constant 0.
        video->stopFileRecording(static_cast<tavrortc::StreamIndex>(index));
        return 0;
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ENGINE_METHOD(startASR) {
  return control<Record<AsrKeys>>(
      self, info, METHOD_SITE, METHOD_LINE("%s(%d), Param is invalid"),
      [&self](IRTCVideo* video, const AsrKeys& keys) {
        // The five text fields borrow from keys, and config itself lives on the stack, so neither
        // may be kept past this callback.
        tavrortc::ASRConfig config;
        config.app_id = keys.app_id.c_str();
        config.user_id = keys.user_id.c_str();
        config.authorization_type =
            static_cast<tavrortc::ASRAuthorizationType>(keys.authorization_type);
        config.access_token = keys.access_token.c_str();
        config.secret_key = keys.secret_key.c_str();
        config.cluster = keys.cluster.c_str();
        // The engine object itself is the event handler; the cast selects its
        // ISpeechRecognitionEventHandler base.
        video->startASR(&config, static_cast<tavrortc::ISpeechRecognitionEventHandler*>(&self));
        return 0;
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}

ENGINE_METHOD(stopASR) {
  // There are no arguments to test, so the refusal step is an empty lambda.
  return control<>(
      self, info, METHOD_SITE, [] {},
      [](IRTCVideo* video) {
        video->stopASR();
        return 0;
      },
      METHOD_EXIT("-%s(%d), ret: %d", ret));
}
