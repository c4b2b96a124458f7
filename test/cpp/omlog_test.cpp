#include "OMLog.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const char kTooLong[] = "Osp: msg's length is over MAX_LOG_MSG_LEN in OspPrintf().\n";
const char kFormatFailed[] = "Osp: vsnprintf() failed in OspPrintf().\n";
const char kTimeShape[] = "9999-99-99 99:99:99:999";  // 9: any digit

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

bool MatchesShape(const std::string& text, const char* shape) {
  const size_t n = strlen(shape);
  if (text.size() < n) {
    return false;
  }
  for (size_t i = 0; i < n; ++i) {
    const bool ok =
        shape[i] == '9' ? isdigit(static_cast<unsigned char>(text[i])) != 0 : text[i] == shape[i];
    if (!ok) {
      return false;
    }
  }
  return true;
}

// A levelled line "<time> <tag>[tid: <id>] <message>" taken apart.
struct LogLine {
  bool ok = false;
  std::string tag;
  std::string tid;
  std::string message;
};

LogLine Parse(const std::string& line) {
  LogLine out;
  if (!MatchesShape(line, kTimeShape) || line.compare(strlen(kTimeShape), 1, " ") != 0) {
    return out;
  }
  size_t pos = strlen(kTimeShape) + 1;
  for (const char* tag : {"[E] ", "[W] ", "[I] ", "[D] ", "[V] "}) {
    if (line.compare(pos, 4, tag) == 0) {
      out.tag = tag;
      pos += 4;
    }
  }
  if (line.compare(pos, 6, "[tid: ") != 0) {
    return out;
  }
  pos += 6;
  const size_t end = line.find("] ", pos);
  if (end == std::string::npos || end == pos || line.find_first_not_of("0123456789", pos) != end) {
    return out;
  }
  out.tid = line.substr(pos, end - pos);
  out.message = line.substr(end + 2);
  out.ok = true;
  return out;
}

// The message part of a levelled line.
std::string Message(const std::string& line) {
  const LogLine parsed = Parse(line);
  return parsed.ok ? parsed.message : "<no prefix: " + line.substr(0, 64) + ">";
}

class OMLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/omlog_test_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    m_dir = dir;
    m_path = m_dir + "/test.log";
  }
  void TearDown() override {
    OMLog::SetLogLevel(OMLOG_VERBOSE);
    OMLog::CloseDstFile();
    std::system(("rm -rf " + m_dir).c_str());
  }
  void Open() {
    OMLog::CreateDstFile(m_path.c_str());
    ASSERT_NE(OMLog::_File, nullptr);
  }
  std::vector<std::string> Lines() const { return SplitLines(ReadFile(m_path)); }
  // Messages after the opening line.
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    const auto lines = Lines();
    for (size_t i = 1; i < lines.size(); ++i) {
      out.push_back(Message(lines[i]));
    }
    return out;
  }

  std::string m_dir;
  std::string m_path;
};

TEST_F(OMLogTest, FileOpensRefusesSecondAndClosesLast) {
  OM_LOGI("before open");
  OMLog::CreateDstFile(nullptr);  // refused with no file: dropped
  Open();
  OM_LOGI("one");
  const std::string other = m_dir + "/other.log";
  OMLog::CreateDstFile(other.c_str());
  OMLog::CreateDstFile(nullptr);
  OM_LOGI("two");
  OMLog::CloseDstFile();
  EXPECT_EQ(OMLog::_File, nullptr);
  OM_LOGI("after close");

  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(Message(lines[0]), "[CreateDstFile] internal, opened file: " + m_path);
  EXPECT_EQ(Messages(), (std::vector<std::string>{
                            "one", "[CreateDstFile] internal, open file failed",
                            "[CreateDstFile] internal, open file failed", "two", "+CloseDstFile"}));
  EXPECT_NE(access(other.c_str(), F_OK), 0) << "refused path was created";
}

TEST_F(OMLogTest, ReopenEmptiesFileAndMissingFolderOpensNothing) {
  Open();
  OM_LOGI("old content");
  OMLog::CloseDstFile();
  Open();
  OMLog::CloseDstFile();
  EXPECT_EQ(Messages(), std::vector<std::string>{"+CloseDstFile"});

  const std::string missing = m_dir + "/no/such/dir/x.log";
  OMLog::CreateDstFile(missing.c_str());
  EXPECT_EQ(OMLog::_File, nullptr);
  OM_LOGI("dropped");
  OMLog::CloseDstFile();
}

TEST_F(OMLogTest, LinePrefixCarriesTimeTagAndKernelThreadId) {
  Open();
  OM_LOGE("e %d", 1);
  OM_LOGW("w %s", "x");
  OM_LOGI("i");
  OM_LOGD("d");
  OMLog::Printf(OMLOG_VERBOSE, "v");
  OMLog::Printf(static_cast<OMLogLevel>(-3), "untagged");
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 7u);
  const std::string tid = std::to_string(static_cast<uint32_t>(syscall(SYS_gettid)));
  struct Expected {
    const char* tag;
    const char* message;
  } expected[] = {{"[E] ", "e 1"}, {"[W] ", "w x"}, {"[I] ", "i"},
                  {"[D] ", "d"},   {"[V] ", "v"},   {"", "untagged"}};
  for (size_t i = 0; i < 6; ++i) {
    const LogLine line = Parse(lines[i + 1]);
    EXPECT_TRUE(line.ok) << lines[i + 1];
    EXPECT_EQ(line.tag, expected[i].tag);
    EXPECT_EQ(line.tid, tid);
    EXPECT_EQ(line.message, expected[i].message);
  }
}

TEST_F(OMLogTest, LineLimitIsTenKilobytesWithNewline) {
  Open();
  const std::string tid = std::to_string(static_cast<uint32_t>(syscall(SYS_gettid)));
  // "YYYY-MM-DD HH:MM:SS:mmm " + "[I] " + "[tid: N] "
  const size_t prefixLen = 24 + 4 + 6 + tid.size() + 2;
  const size_t fits = OMLog::_FORMAT_TEXT_LEN - prefixLen - 1;
  // Lines of 511 to 513 bytes sit at the edge of the buffer lines are built in
  // first; they are written whole like any other.
  const size_t shortEdge = 512 - prefixLen - 1;
  struct Case {
    size_t length;
    bool written;
  } cases[] = {{fits, true},          {fits + 1, false}, {20000, false},
               {shortEdge - 1, true}, {shortEdge, true}, {shortEdge + 1, true}};
  for (const Case& c : cases) {
    const std::string before = ReadFile(m_path);
    const std::string msg(c.length, 'm');
    testing::internal::CaptureStdout();
    OM_LOGI("%s", msg.c_str());
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string added = ReadFile(m_path).substr(before.size());
    if (c.written) {
      EXPECT_EQ(out, "");
      EXPECT_EQ(added.size(), prefixLen + c.length + 1);
      EXPECT_EQ(Message(added), msg + "\n");
    } else {
      EXPECT_EQ(out, kTooLong) << c.length;
      EXPECT_EQ(added, "") << c.length;
    }
  }
}

// Control characters from arguments are escaped; those of the format stay.
TEST_F(OMLogTest, ArgumentControlCharactersAreEscaped) {
  Open();
  struct Case {
    const char* format;
    const char* arg;
    const char* written;
  } cases[] = {
      {"uid: %s", "a\nb", "uid: a\\nb\n"},
      {"%s", "\r\t\x1b\x7f", "\\r\\t\\x1b\\x7f\n"},
      {"Param Invalid: %s\n", "f", "Param Invalid: f\n\n"},
      {"own\n%s", "x\ny", "own\nx\ny\n"},
      {"plain %s", "ünï 中", "plain ünï 中\n"},
  };
  for (const Case& c : cases) {
    const std::string before = ReadFile(m_path);
    OM_LOGI(c.format, c.arg);
    EXPECT_EQ(Message(ReadFile(m_path).substr(before.size())), c.written) << c.format;
  }
  // Found wherever it sits in a word of the scan or in its tail; the bytes
  // next to 0x20 and 0x7f, and those above, are no control characters.
  const std::string plain = std::string("\x20\x7e\x80\xff ok ") + "\xc3\xa9\xe4\xb8\xad tail";
  for (size_t pos = 0; pos < plain.size(); ++pos) {
    for (const char* c : {"\x01", "\x1f", "\x7f"}) {
      std::string arg = plain;
      arg[pos] = c[0];
      char code[8];
      snprintf(code, sizeof(code), "\\x%02x", static_cast<unsigned char>(c[0]));
      const std::string before = ReadFile(m_path);
      OM_LOGI("%s", arg.c_str());
      EXPECT_EQ(Message(ReadFile(m_path).substr(before.size())),
                plain.substr(0, pos) + code + plain.substr(pos + 1) + "\n")
          << pos;
    }
  }
  {
    const std::string before = ReadFile(m_path);
    OM_LOGI("%s", plain.c_str());
    EXPECT_EQ(Message(ReadFile(m_path).substr(before.size())), plain + "\n");
  }
  // A line that grows past the limit once escaped is dropped like any other.
  const std::string before = ReadFile(m_path);
  const std::string feeds(6000, '\n');
  testing::internal::CaptureStdout();
  OM_LOGI("%s", feeds.c_str());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), kTooLong);
  EXPECT_EQ(ReadFile(m_path), before);
}

TEST_F(OMLogTest, FormattingFailureIsReportedOnStdout) {
  Open();
  testing::internal::CaptureStdout();
  OM_LOGI("%lc", static_cast<wint_t>(0xE9));  // not encodable in the C locale
  EXPECT_EQ(testing::internal::GetCapturedStdout(), kFormatFailed);
  EXPECT_EQ(Lines().size(), 1u);
}

TEST_F(OMLogTest, PrintHexDumpsRowsAndRemainder) {
  std::vector<unsigned char> data(200);
  for (size_t i = 0; i < data.size(); ++i) {
    data[i] = static_cast<unsigned char>(i + 0xA0);
  }
  auto row = [&](size_t from, size_t count) {
    char cell[4];
    std::string out;
    for (size_t i = from; i < from + count; ++i) {
      snprintf(cell, sizeof(cell), "%02X ", data[i]);
      out += cell;
    }
    return out;
  };
  std::string eight;
  for (size_t r = 0; r < 8; ++r) {
    eight += row(r * 16, 16) + "\n";
  }
  struct Case {
    int length;
    std::string dump;
  } cases[] = {{20, row(0, 16) + "\n" + row(16, 4)},
               {16, row(0, 16) + "\n"},
               {3, row(0, 3)},
               {144, eight},
               {200, eight + row(128, 8)},
               {0, ""},
               {-5, ""}};
  Open();
  for (const Case& c : cases) {
    const std::string before = ReadFile(m_path);
    OMLog::PrintHex(data.data(), c.length);
    const std::string added = ReadFile(m_path).substr(before.size());
    EXPECT_EQ(Parse(added).tag, "[D] ");
    EXPECT_EQ(Message(added), "len: " + std::to_string(c.length) + "\r\n" + c.dump + "\n");
  }
}

TEST_F(OMLogTest, LogLevelFiltersLines) {
  struct Case {
    int level;
    std::vector<std::string> written;
  } cases[] = {{1, {"e", "w"}}, {-1, {}}, {0, {"e"}}, {3, {"e", "w", "i", "d"}}};
  for (const Case& c : cases) {
    Open();
    OMLog::SetLogLevel(static_cast<OMLogLevel>(c.level));
    OM_LOGE("e");
    OM_LOGW("w");
    OM_LOGI("i");
    OM_LOGD("d");
    OMLog::Printf(OMLOG_VERBOSE, "v");
    OMLog::SetLogLevel(OMLOG_VERBOSE);
    OMLog::CloseDstFile();
    auto messages = Messages();
    ASSERT_FALSE(messages.empty());
    messages.pop_back();  // +CloseDstFile
    EXPECT_EQ(messages, c.written) << "level " << c.level;
  }
}

TEST_F(OMLogTest, TagVariantWritesTagAndMessageOnly) {
  Open();
  OMLog::SetLogLevel(static_cast<OMLogLevel>(-1));  // no level test here
  OMLog::Printf("net", "x=%d", 5);
  OMLog::Printf("", "bare");
  OMLog::Printf("abcdefghijklmnopqrstuvwxyz", "long");
  testing::internal::CaptureStdout();
  OMLog::Printf("net", "%s", "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), kFormatFailed);
  testing::internal::CaptureStdout();
  OMLog::Printf("net", "%s", std::string(OMLog::_FORMAT_TEXT_LEN, 'm').c_str());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), kTooLong);
  // "[net] " plus the message plus its newline take the whole line.
  OMLog::Printf("net", "%s", std::string(OMLog::_FORMAT_TEXT_LEN - 7, 'm').c_str());
  OMLog::SetLogLevel(OMLOG_VERBOSE);
  OMLog::CloseDstFile();

  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[1], "[net] x=5");
  EXPECT_EQ(lines[2], "bare");
  EXPECT_EQ(lines[3], "[abcdefghijklmnop] long");
  EXPECT_EQ(lines[4], "[net] " + std::string(OMLog::_FORMAT_TEXT_LEN - 7, 'm'));
  EXPECT_EQ(Message(lines[5]), "+CloseDstFile");
}

TEST_F(OMLogTest, FormatFilterSetsTagPrefix) {
  EXPECT_EQ(OMLog::FormatFilter("abc"), 6);
  EXPECT_STREQ(OMLog::_Filter, "[abc] ");
  EXPECT_EQ(OMLog::FormatFilter(""), 0);
  EXPECT_EQ(OMLog::FormatFilter(nullptr), 0);
  EXPECT_STREQ(OMLog::_Filter, "[abc] ");
  EXPECT_EQ(OMLog::FormatFilter("0123456789abcdefXYZ"), 19);
  EXPECT_STREQ(OMLog::_Filter, "[0123456789abcdef] ");

  char line[OMLog::_FORMAT_TEXT_LEN + 1] = {};
  char tag[8] = {};
  const int n = OMLog::FormatFilter(OMLOG_WARNING, line, tag);
  EXPECT_STREQ(tag, "[W] ");
  EXPECT_EQ(n, static_cast<int>(strlen(line)));
  const LogLine parsed = Parse(line);
  EXPECT_TRUE(parsed.ok) << line;
  EXPECT_EQ(parsed.tag, "[W] ");
  EXPECT_EQ(parsed.message, "");
}

// The line as the stated format builds it: "%s %s[tid: %u] " with the local
// time ("%Y-%m-%d %H:%M:%S" and ":%03d" milliseconds), the level's tag and the
// thread id, then the message and a newline.
std::string ReferenceLine(const timeval& at, const char* tag, uint32_t tid,
                          const std::string& msg) {
  struct tm local = {};
  const time_t seconds = at.tv_sec;
  localtime_r(&seconds, &local);
  char date[32];
  strftime(date, sizeof(date), "%Y-%m-%d %H:%M:%S", &local);
  char time[48];
  snprintf(time, sizeof(time), "%s:%03d", date, static_cast<int>(at.tv_usec / 1000));
  char prefix[96];
  snprintf(prefix, sizeof(prefix), "%s %s[tid: %u] ", time, tag, tid);
  return prefix + msg + "\n";
}

// Whether line is the reference line of some millisecond from before to after.
bool MatchesReferenceBetween(const std::string& line, const timeval& before, const timeval& after,
                             const char* tag, const std::string& msg) {
  const uint32_t tid = static_cast<uint32_t>(syscall(SYS_gettid));
  const long long from = before.tv_sec * 1000LL + before.tv_usec / 1000;
  const long long to = after.tv_sec * 1000LL + after.tv_usec / 1000;
  for (long long ms = from; ms <= to; ++ms) {
    const timeval at = {static_cast<time_t>(ms / 1000), static_cast<suseconds_t>(ms % 1000 * 1000)};
    if (line == ReferenceLine(at, tag, tid, msg)) {
      return true;
    }
  }
  return false;
}

TEST_F(OMLogTest, LinesAreByteForByteTheStatedFormat) {
  Open();
  struct Case {
    int level;
    const char* tag;
  } cases[] = {{0, "[E] "}, {1, "[W] "}, {2, "[I] "}, {3, "[D] "}, {4, "[V] "}, {-3, ""}};
  for (const Case& c : cases) {
    // Enough lines to cross a second now and then, each checked on its own.
    for (int i = 0; i < 300; ++i) {
      const std::string before = ReadFile(m_path);
      timeval from = {};
      timeval to = {};
      gettimeofday(&from, nullptr);
      OMLog::Printf(static_cast<OMLogLevel>(c.level), "m %d %s", i, "x");
      gettimeofday(&to, nullptr);
      const std::string added = ReadFile(m_path).substr(before.size());
      ASSERT_TRUE(MatchesReferenceBetween(added, from, to, c.tag, "m " + std::to_string(i) + " x"))
          << added;
    }
  }

  timeval from = {};
  timeval to = {};
  gettimeofday(&from, nullptr);
  const std::string now = GetLocalTimeWithMs();
  char prefix[OMLog::_FORMAT_TEXT_LEN + 1];
  const int n = OMLog::FormatFilter(OMLOG_DEBUG, prefix, nullptr);
  gettimeofday(&to, nullptr);
  const std::string built(prefix, static_cast<size_t>(n));
  EXPECT_TRUE(MatchesReferenceBetween(built + "\n", from, to, "[D] ", "")) << built;
  EXPECT_TRUE(MatchesReferenceBetween(
      now + " [tid: " + std::to_string(static_cast<uint32_t>(syscall(SYS_gettid))) + "] \n", from,
      to, "", ""))
      << now;
}

// Each thread writes lines "t<thread> <index> <payload>" with a payload whose
// length varies; every line must arrive whole, once.
void CheckThreadLines(const std::vector<std::string>& messages, int threads, int perThread,
                      bool allPresent) {
  std::vector<std::vector<int>> seen(threads, std::vector<int>(perThread, 0));
  for (const std::string& msg : messages) {
    int t = -1;
    int i = -1;
    int used = 0;
    ASSERT_EQ(sscanf(msg.c_str(), "t%d %d %n", &t, &i, &used), 2) << msg.substr(0, 80);
    ASSERT_TRUE(t >= 0 && t < threads && i >= 0 && i < perThread) << msg.substr(0, 80);
    const std::string payload = msg.substr(static_cast<size_t>(used));
    EXPECT_EQ(payload, std::string(static_cast<size_t>((i * 37 + t * 11) % 3000), 'm'));
    ++seen[t][i];
  }
  for (int t = 0; t < threads; ++t) {
    for (int i = 0; i < perThread; ++i) {
      ASSERT_LE(seen[t][i], 1) << t << " " << i;
      if (allPresent) {
        ASSERT_EQ(seen[t][i], 1) << t << " " << i;
      }
    }
  }
}

void LogFromThreads(int threads, int perThread, const std::function<void()>& alongside) {
  const std::string payload(3000, 'm');
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      for (int i = 0; i < perThread; ++i) {
        const int len = (i * 37 + t * 11) % 3000;
        OM_LOGI("t%d %d %.*s", t, i, len, payload.c_str());
      }
    });
  }
  alongside();
  for (auto& th : pool) {
    th.join();
  }
}

// Eight threads, and more threads than the writers' slots, which then write
// under the mutex beside those with a slot.
struct ThreadShape {
  int threads;
  int perThread;
};
const ThreadShape kThreadShapes[] = {{8, 2000}, {200, 80}};

TEST_F(OMLogTest, ConcurrentLinesStayWholeAndNoneIsLost) {
  for (const ThreadShape& shape : kThreadShapes) {
    SCOPED_TRACE(shape.threads);
    Open();
    LogFromThreads(shape.threads, shape.perThread, [] {});
    OMLog::CloseDstFile();
    auto messages = Messages();
    ASSERT_EQ(messages.size(), static_cast<size_t>(shape.threads * shape.perThread + 1));
    EXPECT_EQ(messages.back(), "+CloseDstFile");
    messages.pop_back();
    CheckThreadLines(messages, shape.threads, shape.perThread, true);
  }
}

TEST_F(OMLogTest, CloseWhileThreadsLogEndsTheFileCleanly) {
  const int threads = 8;
  const int perThread = 1000;
  Open();
  LogFromThreads(threads, perThread, [] {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    OMLog::CloseDstFile();
  });
  auto messages = Messages();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), "+CloseDstFile");
  messages.pop_back();
  CheckThreadLines(messages, threads, perThread, false);
}

TEST_F(OMLogTest, ReopenWhileThreadsLogKeepsEveryFileWhole) {
  const int files = 5;
  for (const ThreadShape& shape : kThreadShapes) {
    SCOPED_TRACE(shape.threads);
    auto pathOf = [&](int f) {
      return m_dir + "/reopen-" + std::to_string(shape.threads) + "-" + std::to_string(f) + ".log";
    };
    OMLog::CreateDstFile(pathOf(0).c_str());
    LogFromThreads(shape.threads, shape.perThread, [&] {
      for (int f = 1; f < files; ++f) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        OMLog::CloseDstFile();
        OMLog::CreateDstFile(pathOf(f).c_str());
      }
    });
    OMLog::CloseDstFile();
    std::vector<std::string> all;
    for (int f = 0; f < files; ++f) {
      const auto lines = SplitLines(ReadFile(pathOf(f)));
      ASSERT_GE(lines.size(), 2u) << f;
      // Nothing before the opening line, nothing after the closing one.
      EXPECT_EQ(Message(lines.front()), "[CreateDstFile] internal, opened file: " + pathOf(f));
      EXPECT_EQ(Message(lines.back()), "+CloseDstFile");
      for (size_t i = 1; i + 1 < lines.size(); ++i) {
        all.push_back(Message(lines[i]));
      }
    }
    // Whole lines, none twice, across all files.
    CheckThreadLines(all, shape.threads, shape.perThread, false);
  }
}

TEST(GetLocalTimeWithMsTest, FormatsDateTimeAndMilliseconds) {
  const std::string now = GetLocalTimeWithMs();
  EXPECT_TRUE(MatchesShape(now, kTimeShape)) << now;
  EXPECT_EQ(now.size(), strlen(kTimeShape));
  EXPECT_EQ(GetProcessId(), static_cast<int>(getpid()));
}

}  // namespace
