#include "OMLog.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <mutex>
#include <shared_mutex>

#include "log_format.h"

std::atomic<int> OMLog::_Level{OMLOG_VERBOSE};
static_assert(std::atomic<int>::is_always_lock_free && sizeof(std::atomic<int>) == sizeof(int),
              "tools reach the level through its exported symbol");
FILE* OMLog::_File = nullptr;
char OMLog::_Filter[20] = {};

namespace {

// One line, its newline and a terminating zero.
constexpr size_t kLineBufLen = OMLog::_FORMAT_TEXT_LEN + 1;
// Lines are built in a buffer of this size first, which stays in a few cache
// lines; one that does not fit is built again in a buffer of the limit.
constexpr size_t kShortLineLen = 512;
// What building a line answers when its buffer was too short for it.
constexpr int kNoRoom = -2;
// The tag of a filter holds at most this many characters; longer tags are cut.
constexpr int kMaxTagLen = 16;

const char* const kLevelTags[] = {"[E] ", "[W] ", "[I] ", "[D] ", "[V] "};

const char kFormatFailed[] = "Osp: vsnprintf() failed in OspPrintf().";
const char kTooLong[] = "Osp: msg's length is over MAX_LOG_MSG_LEN in OspPrintf().";

// Writers of lines share it; opening and closing the file and setting the
// filter take it alone. It prefers those taking it alone, so a stream of lines
// cannot starve a close; a waiting thread sleeps. Constant-initialised and never
// destroyed: threads may log before main and while the process exits.
class FileLock {
 public:
  constexpr FileLock() = default;
  void lock() { pthread_rwlock_wrlock(&m_lock); }
  void unlock() { pthread_rwlock_unlock(&m_lock); }
  void lock_shared() { pthread_rwlock_rdlock(&m_lock); }
  void unlock_shared() { pthread_rwlock_unlock(&m_lock); }

 private:
  pthread_rwlock_t m_lock = PTHREAD_RWLOCK_WRITER_NONRECURSIVE_INITIALIZER_NP;
};
FileLock s_fileLock;

// The descriptor of OMLog::_File, or -1; changed only under the lock alone.
int s_fd = -1;

bool LevelPasses(OMLogLevel level) {
  const int highest = OMLog::_Level.load(std::memory_order_relaxed);
  return highest != -1 && static_cast<int>(level) <= highest;
}

// What every line of a thread starts with, kept per thread: the date and time
// text up to its milliseconds, refreshed when the second changes, and for each
// level the text after them, "<tag>[tid: <id>] ". Each is copied whole into a
// line, of which its length counts; a line's buffer always has that room.
constexpr size_t kDateRoom = 32;
constexpr size_t kTailRoom = 32;
constexpr int kUntagged = OMLOG_VERBOSE + 1;  // the tail of a level outside 0 to 4

struct PrefixCache {
  time_t second = -1;
  size_t dateLen = 0;
  char date[kDateRoom] = {};  // "%Y-%m-%d %H:%M:%S:"
  uint32_t tid = 0;           // the kernel's id of the thread, its low 32 bits
  size_t tailLen[kUntagged + 1] = {};
  char tail[kUntagged + 1][kTailRoom] = {};
};

thread_local PrefixCache t_prefix;

// The cache for now; ms receives the milliseconds.
PrefixCache& CurrentPrefix(int* ms) {
  struct timeval tv = {};
  gettimeofday(&tv, nullptr);
  *ms = static_cast<int>(tv.tv_usec / 1000);
  PrefixCache& c = t_prefix;
  if (tv.tv_sec != c.second) {
    struct tm local = {};
    const time_t seconds = tv.tv_sec;
    localtime_r(&seconds, &local);
    c.dateLen = strftime(c.date, sizeof(c.date) - 1, "%Y-%m-%d %H:%M:%S", &local);
    c.date[c.dateLen++] = ':';
    c.second = tv.tv_sec;
  }
  return c;
}

// "%03d" of 0 to 999.
char* WriteMilliseconds(char* out, int ms) {
  out[0] = static_cast<char>('0' + ms / 100);
  out[1] = static_cast<char>('0' + ms / 10 % 10);
  out[2] = static_cast<char>('0' + ms % 10);
  return out + 3;
}

const char* LevelTag(OMLogLevel level) {
  const int index = static_cast<int>(level);
  return (index >= 0 && index <= OMLOG_VERBOSE) ? kLevelTags[index] : "";
}

// The tail of level's lines in c, built at the thread's first line of it.
size_t Tail(PrefixCache& c, OMLogLevel level, const char** tail) {
  const int index = static_cast<int>(level);
  const int slot = (index >= 0 && index <= OMLOG_VERBOSE) ? index : kUntagged;
  if (c.tailLen[slot] == 0) {
    if (c.tid == 0) c.tid = static_cast<uint32_t>(syscall(SYS_gettid));
    const int n = snprintf(c.tail[slot], kTailRoom, "%s[tid: %u] ", LevelTag(level), c.tid);
    c.tailLen[slot] = n > 0 ? static_cast<size_t>(n) : 0;
  }
  *tail = c.tail[slot];
  return c.tailLen[slot];
}

// The prefix "<date> <time>:<ms> <tag>[tid: <id>] " at line, zero-terminated;
// a level outside 0 to 4 has no tag. Answers its length.
int WritePrefix(char* line, OMLogLevel level) {
  int ms = 0;
  PrefixCache& c = CurrentPrefix(&ms);
  const char* tail = nullptr;
  const size_t tailLen = Tail(c, level, &tail);
  char* out = line;
  memcpy(out, c.date, kDateRoom);
  out = WriteMilliseconds(out + c.dateLen, ms);
  *out++ = ' ';
  memcpy(out, tail, kTailRoom);
  out += tailLen;
  *out = '\0';
  return static_cast<int>(out - line);
}

// The bit of a control character in a set of them.
uint64_t ControlBit(unsigned char c) { return uint64_t{1} << (c == 0x7f ? 32 : c); }

// Control characters of the message that its format does not hold itself came
// from a text argument (a user id, a message, a device name): they are written
// escaped ("\n" as a backslash and n), so that no text can forge a line. The
// message of n bytes at msg, in a buffer of room bytes, is escaped in place;
// answers its new length, room when it no longer fits (the line is then too
// long).
// Out of line: its buffer of the limit's size stays out of its callers' frames.
__attribute__((noinline)) int EscapeControls(char* msg, int n, size_t room, const char* format) {
  uint64_t own = 0;  // the control characters of the format, as bits
  for (const char* f = format; *f != '\0'; ++f) {
    const unsigned char c = static_cast<unsigned char>(*f);
    if (IsLogControl(c)) own |= ControlBit(c);
  }
  char escaped[kLineBufLen];
  size_t len = 0;
  for (int k = 0; k < n; ++k) {
    const unsigned char c = static_cast<unsigned char>(msg[k]);
    const bool keep = !IsLogControl(c) || (own & ControlBit(c)) != 0;
    char text[5] = {static_cast<char>(c)};
    int add = 1;
    if (!keep) {
      switch (c) {
        case '\n':
          add = snprintf(text, sizeof(text), "\\n");
          break;
        case '\r':
          add = snprintf(text, sizeof(text), "\\r");
          break;
        case '\t':
          add = snprintf(text, sizeof(text), "\\t");
          break;
        default:
          add = snprintf(text, sizeof(text), "\\x%02x", c);
      }
    }
    // Too long once escaped: the caller drops the line.
    if (len + add >= room) return static_cast<int>(room);
    memcpy(escaped + len, text, add);
    len += add;
  }
  memcpy(msg, escaped, len);
  msg[len] = '\0';
  return static_cast<int>(len);
}

int EscapeArgumentControls(char* msg, int n, size_t room, const char* format) {
  if (n <= 0 || static_cast<size_t>(n) >= room || !HasLogControl(msg, static_cast<size_t>(n)))
    return n;
  return EscapeControls(msg, n, room, format);
}

// Formats the message at line + prefixLen, in a buffer of size bytes, and
// appends the newline. Answers the whole line's length, or -1 after telling
// standard output why it was dropped; an empty message counts as a failure only
// when emptyFails is set. A buffer shorter than the limit says nothing and
// answers kNoRoom for any line it does not hold whole.
int FormatMessage(char* line, size_t size, int prefixLen, bool emptyFails, const char* format,
                  va_list args) {
  int n = -1;
  size_t room = 0;
  if (prefixLen >= 0 && static_cast<size_t>(prefixLen) < size) {
    room = size - prefixLen;
    n = FormatPlainText(line + prefixLen, room, format, args);
    if (n < 0) {
      n = vsnprintf(line + prefixLen, room, format, args);
      n = EscapeArgumentControls(line + prefixLen, n, room, format);
    }
  }
  if (size < kLineBufLen && (n < 0 || static_cast<size_t>(n) >= room || (emptyFails && n == 0))) {
    return kNoRoom;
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

// Builds a levelled line (prefix, message, newline) into line of size bytes.
// Answers its length, -1 or kNoRoom as FormatMessage does.
int BuildLine(char* line, size_t size, OMLogLevel level, const char* format, va_list args) {
  return FormatMessage(line, size, WritePrefix(line, level), false, format, args);
}

// Caller holds the lock, shared or alone. One write(2) on the descriptor opened
// for appending, so concurrent lines land whole; a short write writes the rest.
void WriteLocked(const char* line, int len) {
  if (s_fd < 0 || len <= 0) {
    return;
  }
  size_t left = static_cast<size_t>(len);
  while (left > 0) {
    const ssize_t n = write(s_fd, line, left);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return;
    }
    line += n;
    left -= static_cast<size_t>(n);
  }
}

void WriteShared(const char* line, int len) {
  std::shared_lock<FileLock> guard(s_fileLock);
  WriteLocked(line, len);
}

// Builds and writes a levelled line while the caller holds the lock alone, so
// that it lands right next to the open or close the caller does under it.
__attribute__((format(printf, 2, 3))) void LogLocked(OMLogLevel level, const char* format, ...) {
  if (!LevelPasses(level)) {
    return;
  }
  char line[kLineBufLen];
  va_list args;
  va_start(args, format);
  const int len = BuildLine(line, sizeof(line), level, format, args);
  va_end(args);
  WriteLocked(line, len);
}

// A levelled line that did not fit the short buffer, built in one of the limit.
__attribute__((noinline)) void WriteLongLine(OMLogLevel level, const char* format, va_list args) {
  char line[kLineBufLen];
  const int len = BuildLine(line, sizeof(line), level, format, args);
  if (len >= 0) {
    WriteShared(line, len);
  }
}

// Caller holds the lock alone. Answers the filter's length; an empty tag keeps it.
int SetFilterLocked(const char* tag) {
  if (tag == nullptr || tag[0] == '\0') {
    return 0;
  }
  const int n = snprintf(OMLog::_Filter, sizeof(OMLog::_Filter), "[%.*s] ", kMaxTagLen, tag);
  return n < 0 ? 0 : n;
}

}  // namespace

void OMLog::Printf(OMLogLevel level, const char* format, ...) {
  if (!LevelPasses(level)) {
    return;
  }
  char line[kShortLineLen];
  va_list args;
  va_start(args, format);
  const int len = BuildLine(line, sizeof(line), level, format, args);
  va_end(args);
  if (len == kNoRoom) {
    va_start(args, format);
    WriteLongLine(level, format, args);
    va_end(args);
  } else if (len >= 0) {
    WriteShared(line, len);
  }
}

void OMLog::Printf(const char* tag, const char* format, ...) {
  char line[kLineBufLen];
  int prefixLen = 0;
  {
    std::lock_guard<FileLock> guard(s_fileLock);
    prefixLen = SetFilterLocked(tag);
    memcpy(line, _Filter, static_cast<size_t>(prefixLen));
  }
  va_list args;
  va_start(args, format);
  const int len = FormatMessage(line, sizeof(line), prefixLen, true, format, args);
  va_end(args);
  if (len >= 0) {
    WriteShared(line, len);
  }
}

void OMLog::CreateDstFile(const char* path) {
  std::unique_lock<FileLock> guard(s_fileLock);
  if (path == nullptr || _File != nullptr) {
    guard.unlock();
    OM_LOGI("[%s] internal, open file failed", "CreateDstFile");
    return;
  }
  // As fopen's "w+", and for appending: every write lands at the end.
  const int fd = open(path, O_RDWR | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0666);
  if (fd >= 0) {
    _File = fdopen(fd, "a+");
    if (_File == nullptr) {
      close(fd);
    } else {
      s_fd = fd;
    }
  }
  LogLocked(OMLOG_INFO, "[%s] internal, opened file: %s", "CreateDstFile", path);
}

void OMLog::CloseDstFile() {
  {
    std::lock_guard<FileLock> guard(s_fileLock);
    LogLocked(OMLOG_INFO, "+%s", "CloseDstFile");
    if (_File != nullptr) {
      fclose(_File);
      _File = nullptr;
      s_fd = -1;
    }
  }
  OM_LOGI("-%s", "CloseDstFile");
}

int OMLog::FormatFilter(const char* tag) {
  std::lock_guard<FileLock> guard(s_fileLock);
  return SetFilterLocked(tag);
}

// line holds _FORMAT_TEXT_LEN + 1 bytes; tagText, when given, at least 5 and
// receives the level's tag. Answers the prefix length.
int OMLog::FormatFilter(OMLogLevel level, char* line, char* tagText) {
  if (tagText != nullptr) {
    strcpy(tagText, LevelTag(level));
  }
  return WritePrefix(line, level);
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

void OMLog::SetLogLevel(OMLogLevel level) { _Level.store(level, std::memory_order_relaxed); }

std::string GetLocalTimeWithMs() {
  int ms = 0;
  const PrefixCache& c = CurrentPrefix(&ms);
  char text[sizeof(c.date) + 3];
  memcpy(text, c.date, c.dateLen);
  WriteMilliseconds(text + c.dateLen, ms);
  return std::string(text, c.dateLen + 3);
}

int GetProcessId() { return static_cast<int>(getpid()); }
