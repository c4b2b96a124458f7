#include "OMLog.h"

#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <ctime>

int OMLog::_Level = OMLOG_VERBOSE;
FILE* OMLog::_File = nullptr;
char OMLog::_Filter[20] = {};

namespace {

// One line, its newline and a terminating zero.
constexpr size_t kLineBufLen = OMLog::_FORMAT_TEXT_LEN + 1;
// The tag of a filter holds at most this many characters; longer tags are cut.
constexpr int kMaxTagLen = 16;

const char* const kLevelTags[] = {"[E] ", "[W] ", "[I] ", "[D] ", "[V] "};

const char kFormatFailed[] = "Osp: vsnprintf() failed in OspPrintf().";
const char kTooLong[] = "Osp: msg's length is over MAX_LOG_MSG_LEN in OspPrintf().";

bool LevelPasses(OMLogLevel level) {
  return OMLog::_Level != -1 && static_cast<int>(level) <= OMLog::_Level;
}

// Formats the message at line + prefixLen and appends the newline. Answers the
// whole line's length, or -1 after telling standard output why it was dropped.
// An empty message counts as a failure only when emptyFails is set.
int FormatMessage(char* line, int prefixLen, bool emptyFails, const char* format, va_list args) {
  int n = -1;
  if (prefixLen >= 0 && static_cast<size_t>(prefixLen) < kLineBufLen) {
    n = vsnprintf(line + prefixLen, kLineBufLen - prefixLen, format, args);
  }
  if (n < 0 || (emptyFails && n == 0)) {
    printf("%s\n", kFormatFailed);
    return -1;
  }
  const long long total = static_cast<long long>(prefixLen) + n + 1;
  if (total > OMLog::_FORMAT_TEXT_LEN) {
    printf("%s\n", kTooLong);
    return -1;
  }
  line[total - 1] = '\n';
  return static_cast<int>(total);
}

// Builds a levelled line (prefix, message, newline) into line, which holds
// kLineBufLen bytes (every byte written is formatted first). Answers its length or -1.
int BuildLine(char* line, OMLogLevel level, const char* format, va_list args) {
  char tag[8] = {};
  const int prefixLen = OMLog::FormatFilter(level, line, tag);
  return FormatMessage(line, prefixLen, false, format, args);
}

// Caller holds the lock.
void WriteLocked(const char* line, int len) {
  if (OMLog::_File == nullptr || len <= 0) {
    return;
  }
  fwrite(line, 1, static_cast<size_t>(len), OMLog::_File);
  fflush(OMLog::_File);
}

// Builds and writes a levelled line while the caller holds the lock, so that it
// lands right next to the open or close the caller does under that lock.
__attribute__((format(printf, 2, 3))) void LogLocked(OMLogLevel level, const char* format, ...) {
  if (!LevelPasses(level)) {
    return;
  }
  char line[kLineBufLen];
  va_list args;
  va_start(args, format);
  const int len = BuildLine(line, level, format, args);
  va_end(args);
  WriteLocked(line, len);
}

// Caller holds the lock. Answers the filter's length; an empty tag keeps it.
int SetFilterLocked(const char* tag) {
  if (tag == nullptr || tag[0] == '\0') {
    return 0;
  }
  const int n = snprintf(OMLog::_Filter, sizeof(OMLog::_Filter), "[%.*s] ", kMaxTagLen, tag);
  return n < 0 ? 0 : n;
}

// The kernel's id of the calling thread, asked once per thread.
unsigned int CurrentThreadId() {
  thread_local const unsigned int id = static_cast<uint32_t>(syscall(SYS_gettid));
  return id;
}

}  // namespace

std::mutex& OMLog::Lock() {
  static std::mutex lock;
  return lock;
}

void OMLog::Printf(OMLogLevel level, const char* format, ...) {
  if (!LevelPasses(level)) {
    return;
  }
  char line[kLineBufLen];
  va_list args;
  va_start(args, format);
  const int len = BuildLine(line, level, format, args);
  va_end(args);
  if (len < 0) {
    return;
  }
  std::lock_guard<std::mutex> guard(Lock());
  WriteLocked(line, len);
}

void OMLog::Printf(const char* tag, const char* format, ...) {
  char line[kLineBufLen] = {};
  int prefixLen = 0;
  {
    std::lock_guard<std::mutex> guard(Lock());
    prefixLen = SetFilterLocked(tag);
    memcpy(line, _Filter, static_cast<size_t>(prefixLen));
  }
  va_list args;
  va_start(args, format);
  const int len = FormatMessage(line, prefixLen, true, format, args);
  va_end(args);
  if (len < 0) {
    return;
  }
  std::lock_guard<std::mutex> guard(Lock());
  WriteLocked(line, len);
}

void OMLog::CreateDstFile(const char* path) {
  std::unique_lock<std::mutex> guard(Lock());
  if (path == nullptr || _File != nullptr) {
    guard.unlock();
    OM_LOGI("[%s] internal, open file failed", "CreateDstFile");
    return;
  }
  _File = fopen(path, "w+");
  LogLocked(OMLOG_INFO, "[%s] internal, opened file: %s", "CreateDstFile", path);
}

void OMLog::CloseDstFile() {
  {
    std::lock_guard<std::mutex> guard(Lock());
    LogLocked(OMLOG_INFO, "+%s", "CloseDstFile");
    if (_File != nullptr) {
      fflush(_File);
      fclose(_File);
      _File = nullptr;
    }
  }
  OM_LOGI("-%s", "CloseDstFile");
}

int OMLog::FormatFilter(const char* tag) {
  std::lock_guard<std::mutex> guard(Lock());
  return SetFilterLocked(tag);
}

// line holds _FORMAT_TEXT_LEN + 1 bytes; tagText, when given, at least 5 and
// receives the level's tag. Answers the prefix length, or -1.
int OMLog::FormatFilter(OMLogLevel level, char* line, char* tagText) {
  const int index = static_cast<int>(level);
  const char* tag = (index >= 0 && index <= OMLOG_VERBOSE) ? kLevelTags[index] : "";
  if (tagText != nullptr) {
    strcpy(tagText, tag);
  }
  return snprintf(line, kLineBufLen, "%s %s[tid: %u] ", GetLocalTimeWithMs().c_str(), tag,
                  CurrentThreadId());
}

void OMLog::PrintHex(const unsigned char* data, int length) {
  // 8 rows of 16 "XX " cells with their newlines, 15 more cells and a zero.
  char dump[8 * (16 * 3 + 1) + 15 * 3 + 1] = {};
  if (data != nullptr && length > 0) {
    const int rows = length >= 144 ? 8 : length / 16;
    const int rest = length % 16;
    char* out = dump;
    for (int r = 0; r < rows; ++r) {
      for (int i = 0; i < 16; ++i) {
        out += snprintf(out, 4, "%02X ", data[r * 16 + i]);
      }
      *out++ = '\n';
    }
    for (int i = 0; i < rest; ++i) {
      out += snprintf(out, 4, "%02X ", data[rows * 16 + i]);
    }
  }
  OM_LOGD("len: %d\r\n%s", length, dump);
}

void OMLog::SetLogLevel(OMLogLevel level) { _Level = level; }

std::string GetLocalTimeWithMs() {
  struct timeval tv = {};
  gettimeofday(&tv, nullptr);
  const int ms = static_cast<int>(tv.tv_usec / 1000);
  // The date and time text changes once a second: each thread keeps its last one.
  thread_local time_t cachedSecond = -1;
  thread_local char date[32] = {};
  if (tv.tv_sec != cachedSecond) {
    struct tm local = {};
    const time_t seconds = tv.tv_sec;
    localtime_r(&seconds, &local);
    strftime(date, sizeof(date), "%Y-%m-%d %H:%M:%S", &local);
    cachedSecond = tv.tv_sec;
  }
  char text[48] = {};
  snprintf(text, sizeof(text), "%s:%03d", date, ms);
  return text;
}

int GetProcessId() { return static_cast<int>(getpid()); }
