// Process-wide logger: one file, one line per call and one write(2) per line.
#pragma once

#include <atomic>
#include <cstdio>
#include <string>

enum OMLogLevel {
  OMLOG_ERROR = 0,
  OMLOG_WARNING = 1,
  OMLOG_INFO = 2,
  OMLOG_DEBUG = 3,
  OMLOG_VERBOSE = 4,
};

class OMLog {
 public:
  static constexpr int _FORMAT_TEXT_LEN = 10240;

  static void Printf(OMLogLevel level, const char* format, ...)
      __attribute__((format(printf, 2, 3)));
  // Tag variant: tag prefix, message, newline; no level test and no prefix.
  static void Printf(const char* tag, const char* format, ...)
      __attribute__((format(printf, 2, 3)));
  static void CreateDstFile(const char* path);
  static void CloseDstFile();
  static int FormatFilter(const char* tag);
  static int FormatFilter(OMLogLevel level, char* line, char* tagText);
  static void PrintHex(const unsigned char* data, int length);
  static void SetLogLevel(OMLogLevel level);

  // Exported, so that tools can set it in a loaded module; read and set
  // relaxed, the layout of an int.
  __attribute__((visibility("default"))) static std::atomic<int> _Level;
  // Lines are written straight to its descriptor, never through its buffer.
  static FILE* _File;
  static char _Filter[20];
};

std::string GetLocalTimeWithMs();
int GetProcessId();

// Every log statement names its function and source line through these.
#define OM_LOG(level, fmt, ...) OMLog::Printf(level, fmt, ##__VA_ARGS__)
#define OM_LOGE(fmt, ...) OM_LOG(OMLOG_ERROR, fmt, ##__VA_ARGS__)
#define OM_LOGW(fmt, ...) OM_LOG(OMLOG_WARNING, fmt, ##__VA_ARGS__)
#define OM_LOGI(fmt, ...) OM_LOG(OMLOG_INFO, fmt, ##__VA_ARGS__)
#define OM_LOGD(fmt, ...) OM_LOG(OMLOG_DEBUG, fmt, ##__VA_ARGS__)

// "+name(line)" on entry, "-name(line), ret: N" on exit.
#define LOG_ENTRY() OM_LOGI("+%s(%d)", __func__, __LINE__)
#define LOG_EXIT_RET(ret) OM_LOGI("-%s(%d), ret: %d", __func__, __LINE__, (int)(ret))
#define LOG_HERE(text) OM_LOGI("%s(%d), " text, __func__, __LINE__)
