/*
 * Runs the OMLog file logger through its macros and static calls, then reads the log file back and
 * compares it with the expected text. The logger's open file and level are static, so the fixture
 * gives each test a directory of its own and resets both afterwards. Parse and Message take a line
 * apart for most checks. In the threaded tests LogFromThreads writes lines whose payload follows
 * from thread and index, and CheckThreadLines recomputes it to find torn, doubled or missing
 * lines. Where files are swapped meanwhile, a phase counter read around each line tells which file
 * may hold it.
 */
#include "OMLog.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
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

// Both reports are compared with the whole captured stdout, newline included, so any further
// output during the call fails the test too.
const char kTooLong[] = "Osp: msg's length is over MAX_LOG_MSG_LEN in OspPrintf().\n";
const char kFormatFailed[] = "Osp: vsnprintf() failed in OspPrintf().\n";
const char kTimeShape[] = "9999-99-99 99:99:99:999";  // 9: any digit

// A path that cannot be opened gives an empty string. Reading to the end, without asking for the
// size first, also suits the /proc files that ThreadState reads, which report a size of 0.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The newline ends a line and does not start another: "a\n\nb\n" gives "a", "" and "b". A last
// line without a newline is returned as well.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

// Checks the start of text only; whatever follows the shape is left to the caller. The cast
// matters because isdigit() is undefined for a negative char, and bytes above 0x7f may be
// negative.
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
  // Stays false when parsing stops early, and the other fields then may be partly filled or empty.
  bool ok = false;
  std::string tag;
  std::string tid;
  std::string message;
};

LogLine Parse(const std::string& line) {
  LogLine out;
  // The shape test comes first because it guarantees 23 characters; compare() throws when its
  // position lies past the end of the string.
  if (!MatchesShape(line, kTimeShape) || line.compare(strlen(kTimeShape), 1, " ") != 0) {
    return out;
  }
  size_t pos = strlen(kTimeShape) + 1;
  // A line with none of these tags goes on with an empty tag, which is what a level outside the
  // known ones produces.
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
  // The id must be digits right up to the first "] ". In "[tid: 12] x" both searches stop two
  // characters after pos, and an empty id is refused by end == pos. Later brackets belong to the
  // message, as in "[CreateDstFile] internal".
  if (end == std::string::npos || end == pos || line.find_first_not_of("0123456789", pos) != end) {
    return out;
  }
  out.tid = line.substr(pos, end - pos);
  // Skips the "] " and takes all the rest, so a newline or further lines in the given text stay
  // part of the message.
  out.message = line.substr(end + 2);
  out.ok = true;
  return out;
}

// The message part of a levelled line.
std::string Message(const std::string& line) {
  const LogLine parsed = Parse(line);
  // Answering a marker with the first 64 characters makes a failed comparison show the odd line,
  // and keeps it from passing as an empty message.
  return parsed.ok ? parsed.message : "<no prefix: " + line.substr(0, 64) + ">";
}

class OMLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp() writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/omlog_test_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    m_dir = dir;
    m_path = m_dir + "/test.log";
  }
  void TearDown() override {
    // Level and file outlive the test, and a level left at -1 would silence the next one. Many
    // tests have closed the file themselves, so the close here also has to work with none open.
    // The directory goes last, after the file in it is closed.
    OMLog::SetLogLevel(OMLOG_VERBOSE);
    OMLog::CloseDstFile();
    std::system(("rm -rf " + m_dir).c_str());
  }
  // A successful open writes an opening line of its own, which is why the line counts in the tests
  // are one above the number of messages.
  void Open() {
    OMLog::CreateDstFile(m_path.c_str());
    ASSERT_NE(OMLog::_File, nullptr);
  }
  std::vector<std::string> Lines() const { return SplitLines(ReadFile(m_path)); }
  // Messages after the opening line.
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    const auto lines = Lines();
    // Starting at 1 also covers a missing or empty file, which gives an empty list.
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
  // With a file open, a second path and a null path are both refused, and each refusal is reported
  // as a line in the file already open.
  OMLog::CreateDstFile(other.c_str());
  OMLog::CreateDstFile(nullptr);
  OM_LOGI("two");
  OMLog::CloseDstFile();
  EXPECT_EQ(OMLog::_File, nullptr);
  OM_LOGI("after close");

  const auto lines = Lines();
  // The opening line, "one", two refusals, "two" and the closing line. What was logged before the
  // open and after the close is in neither place.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(Message(lines[0]), "[CreateDstFile] internal, opened file: " + m_path);
  EXPECT_EQ(Messages(), (std::vector<std::string>{
                            "one", "[CreateDstFile] internal, open file failed",
                            "[CreateDstFile] internal, open file failed", "two", "+CloseDstFile"}));
  // The refusal has to come before the path is touched, since opening it for writing would have
  // created the file.
  EXPECT_NE(access(other.c_str(), F_OK), 0) << "refused path was created";
}

TEST_F(OMLogTest, ReopenEmptiesFileAndMissingFolderOpensNothing) {
  Open();
  OM_LOGI("old content");
  OMLog::CloseDstFile();
  Open();
  OMLog::CloseDstFile();
  // Only the second closing line is left after the opening one, so the reopen cut the file to
  // nothing and did not append.
  EXPECT_EQ(Messages(), std::vector<std::string>{"+CloseDstFile"});

  const std::string missing = m_dir + "/no/such/dir/x.log";
  OMLog::CreateDstFile(missing.c_str());
  // The failed open must leave no file behind, and the log call and close that follow must cope
  // with that.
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
  // A level with no tag still gets time and thread id; just the tag is empty.
  OMLog::Printf(static_cast<OMLogLevel>(-3), "untagged");
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 7u);
  // The id is the kernel's, not pthread_self(), and is cast to the unsigned type the prefix
  // prints.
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
  // With a five-digit thread id the prefix is 24 + 4 + 6 + 5 + 2 = 41 bytes, so the longest
  // message is the limit less 42, the last byte being the newline. One byte more and the line is
  // dropped whole, not cut.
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
    // The capture encloses just the log call, so that the test framework's own output does not get
    // into the comparison.
    testing::internal::CaptureStdout();
    OM_LOGI("%s", msg.c_str());
    const std::string out = testing::internal::GetCapturedStdout();
    // The file only grows between the two reads, so the bytes past the old size are exactly what
    // this call wrote.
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
  // A newline, return or tab in an argument becomes a two-character escape, other control bytes
  // become \x and two digits, and UTF-8 passes unchanged. Where the format holds a newline ahead
  // of the argument, as in "own\n%s", the expected text keeps the argument's newline raw as well.
  for (const Case& c : cases) {
    const std::string before = ReadFile(m_path);
    OM_LOGI(c.format, c.arg);
    EXPECT_EQ(Message(ReadFile(m_path).substr(before.size())), c.written) << c.format;
  }
  // Found wherever it sits in a word of the scan or in its tail; the bytes
  // next to 0x20 and 0x7f, and those above, are no control characters.
  const std::string plain = std::string("\x20\x7e\x80\xff ok ") + "\xc3\xa9\xe4\xb8\xad tail";
  // plain is 18 bytes long, so with three control bytes this writes 54 lines. Some of them break a
  // multi-byte character in the middle: the escaping works byte by byte and must leave the
  // remaining bytes alone.
  for (size_t pos = 0; pos < plain.size(); ++pos) {
    for (const char* c : {"\x01", "\x1f", "\x7f"}) {
      std::string arg = plain;
      arg[pos] = c[0];
      char code[8];
      // Two lowercase hex digits are expected, so byte 1 comes out as the four characters \x01.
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
  // Each newline doubles when escaped, so 6000 bytes become 12000. The limit must therefore be
  // applied to the escaped length and not to that of the argument.
  const std::string feeds(6000, '\n');
  testing::internal::CaptureStdout();
  OM_LOGI("%s", feeds.c_str());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), kTooLong);
  EXPECT_EQ(ReadFile(m_path), before);
}

TEST_F(OMLogTest, FormattingFailureIsReportedOnStdout) {
  Open();
  testing::internal::CaptureStdout();
  // vsnprintf() returns a negative value when it cannot convert a wide character. This holds as
  // long as nothing in the process has called setlocale().
  OM_LOGI("%lc", static_cast<wint_t>(0xE9));  // not encodable in the C locale
  EXPECT_EQ(testing::internal::GetCapturedStdout(), kFormatFailed);
  // The opening line alone: a failed line leaves nothing in the file, not even its prefix.
  EXPECT_EQ(Lines().size(), 1u);
}

TEST_F(OMLogTest, PrintHexDumpsRowsAndRemainder) {
  std::vector<unsigned char> data(200);
  for (size_t i = 0; i < data.size(); ++i) {
    // The values start at 0xA0 and wrap to 0 at index 96. Bytes above 0x7f would show up as
    // FFFFFFA0 if they were printed through a signed char.
    data[i] = static_cast<unsigned char>(i + 0xA0);
  }
  // Each byte takes three characters, two digits and a space, and cell has room for these and the
  // terminating zero.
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
  // Eight rows of 16 are the most the dump shows as full rows, 128 bytes in all.
  for (size_t r = 0; r < 8; ++r) {
    eight += row(r * 16, 16) + "\n";
  }
  // Full rows end in a newline, the remainder does not. 144 bytes are nine full rows, of which
  // eight appear, and there is no remainder. 200 bytes are twelve rows and 8 over: eight rows
  // appear, then 8 bytes taken from offset 128, right after the last row shown. Zero and negative
  // lengths give just the "len:" part.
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
    // The "\r\n" comes through raw, and as Message keeps everything after the prefix, the whole
    // dump is compared at once.
    EXPECT_EQ(Message(added), "len: " + std::to_string(c.length) + "\r\n" + c.dump + "\n");
  }
}

TEST_F(OMLogTest, LogLevelFiltersLines) {
  // A line is written when its level is not above the one set: 1 lets errors and warnings through,
  // 3 all but verbose, and -1 none of the five.
  struct Case {
    int level;
    std::vector<std::string> written;
  } cases[] = {{1, {"e", "w"}}, {-1, {}}, {0, {"e"}}, {3, {"e", "w", "i", "d"}}};
  for (const Case& c : cases) {
    // Opening the same path again empties it, so each case sees just its own lines.
    Open();
    OMLog::SetLogLevel(static_cast<OMLogLevel>(c.level));
    OM_LOGE("e");
    OM_LOGW("w");
    OM_LOGI("i");
    OM_LOGD("d");
    OMLog::Printf(OMLOG_VERBOSE, "v");
    // Raised again before the close, so that the closing line is there to be popped in every case,
    // also for level -1.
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
  // The tag is cut to its first 16 characters, so this one ends at "p" inside the brackets. The
  // empty tag above gets no brackets at all.
  OMLog::Printf("abcdefghijklmnopqrstuvwxyz", "long");
  testing::internal::CaptureStdout();
  // In this variant an empty message counts as a formatting failure and writes no line.
  OMLog::Printf("net", "%s", "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), kFormatFailed);
  testing::internal::CaptureStdout();
  // The message alone has the length of the limit, so prefix and newline push it over.
  OMLog::Printf("net", "%s", std::string(OMLog::_FORMAT_TEXT_LEN, 'm').c_str());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), kTooLong);
  // "[net] " plus the message plus its newline take the whole line.
  OMLog::Printf("net", "%s", std::string(OMLog::_FORMAT_TEXT_LEN - 7, 'm').c_str());
  OMLog::SetLogLevel(OMLOG_VERBOSE);
  OMLog::CloseDstFile();

  const auto lines = Lines();
  // The opening line, four tagged ones and the closing line; the two reported failures added none.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[1], "[net] x=5");
  EXPECT_EQ(lines[2], "bare");
  EXPECT_EQ(lines[3], "[abcdefghijklmnop] long");
  EXPECT_EQ(lines[4], "[net] " + std::string(OMLog::_FORMAT_TEXT_LEN - 7, 'm'));
  EXPECT_EQ(Message(lines[5]), "+CloseDstFile");
}

TEST_F(OMLogTest, FormatFilterSetsTagPrefix) {
  // The answer is the length of the prefix with brackets and space: 3 + 3 = 6. Empty and null
  // names answer 0 and leave the last prefix standing, and a 19-character name is cut to 16,
  // giving 16 + 3 = 19.
  EXPECT_EQ(OMLog::FormatFilter("abc"), 6);
  EXPECT_STREQ(OMLog::_Filter, "[abc] ");
  EXPECT_EQ(OMLog::FormatFilter(""), 0);
  EXPECT_EQ(OMLog::FormatFilter(nullptr), 0);
  EXPECT_STREQ(OMLog::_Filter, "[abc] ");
  EXPECT_EQ(OMLog::FormatFilter("0123456789abcdefXYZ"), 19);
  EXPECT_STREQ(OMLog::_Filter, "[0123456789abcdef] ");

  char line[OMLog::_FORMAT_TEXT_LEN + 1] = {};
  char tag[8] = {};
  // This overload builds the whole prefix of a levelled line into line, hands the tag back
  // separately and answers the prefix length, so the message parsed from it is empty.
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
  // Integer division cuts to the millisecond: 999999 microseconds give 999, never a four-digit
  // 1000.
  snprintf(time, sizeof(time), "%s:%03d", date, static_cast<int>(at.tv_usec / 1000));
  char prefix[96];
  snprintf(prefix, sizeof(prefix), "%s %s[tid: %u] ", time, tag, tid);
  return prefix + msg + "\n";
}

// Whether line is the reference line of some millisecond from before to after.
bool MatchesReferenceBetween(const std::string& line, const timeval& before, const timeval& after,
                             const char* tag, const std::string& msg) {
  // The id is that of the calling thread, so this check must run on the thread that logged the
  // line.
  const uint32_t tid = static_cast<uint32_t>(syscall(SYS_gettid));
  const long long from = before.tv_sec * 1000LL + before.tv_usec / 1000;
  const long long to = after.tv_sec * 1000LL + after.tv_usec / 1000;
  // The logger reads the clock at some moment between the two readings, so each millisecond of the
  // range is tried, both ends included. Readings of 1000 and 1002 give three candidates, and one
  // exact match is enough.
  for (long long ms = from; ms <= to; ++ms) {
    // Splits the milliseconds into seconds and microseconds: 1700 becomes 1 s and 700000 us.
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
      // Stops at the first mismatch, since the same fault would otherwise be printed for up to
      // 1800 lines.
      ASSERT_TRUE(MatchesReferenceBetween(added, from, to, c.tag, "m " + std::to_string(i) + " x"))
          << added;
    }
  }

  timeval from = {};
  timeval to = {};
  gettimeofday(&from, nullptr);
  const std::string now = GetLocalTimeWithMs();
  char prefix[OMLog::_FORMAT_TEXT_LEN + 1];
  // The tag output is optional: null is passed here, and the prefix must come out complete all the
  // same.
  const int n = OMLog::FormatFilter(OMLOG_DEBUG, prefix, nullptr);
  gettimeofday(&to, nullptr);
  const std::string built(prefix, static_cast<size_t>(n));
  EXPECT_TRUE(MatchesReferenceBetween(built + "\n", from, to, "[D] ", "")) << built;
  // The reference puts a space after the time and then the tag. With an empty tag that leaves
  // "<time> [tid: N] ", which is pieced together here around the bare time.
  EXPECT_TRUE(MatchesReferenceBetween(
      now + " [tid: " + std::to_string(static_cast<uint32_t>(syscall(SYS_gettid))) + "] \n", from,
      to, "", ""))
      << now;
}

// Waits until done() holds; false once the deadline passed.
bool WaitFor(const std::function<bool()>& done) {
  // The steady clock keeps the 30 seconds right when the system time is changed. The condition is
  // tested before the deadline on each round, so a late success still counts.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

size_t CountLines(const std::string& path) {
  const std::string text = ReadFile(path);
  // Counts newlines, so a line that is still without its end is not included.
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

off_t FileSize(const std::string& path) {
  struct stat st = {};
  // A missing file answers -1, which is below every size waited for, so the wait simply goes on.
  return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

pid_t ThreadId() { return static_cast<pid_t>(syscall(SYS_gettid)); }

// Scheduler state of a thread of this process: 'R' running, 'S' asleep, ...
char ThreadState(pid_t tid) {
  const std::string stat = ReadFile("/proc/self/task/" + std::to_string(tid) + "/stat");
  // The thread's name stands in parentheses and may itself contain spaces and parentheses, so the
  // last ")" is searched; the state letter follows it after one space. A thread that has ended has
  // no stat file and gives '?'.
  const size_t paren = stat.rfind(')');
  return paren != std::string::npos && paren + 2 < stat.size() ? stat[paren + 2] : '?';
}

// The payload of line i of thread t: its length varies with both.
std::string Payload(int t, int i) {
  return std::string(static_cast<size_t>((i * 37 + t * 11) % 3000), 'm');
}

// Lines "t<thread> <index> <payload>" of writer threads: each must be whole and
// there once (every index below perThread[t] when allPresent). each, when
// given, sees the place k of every line with its thread and index.
void CheckThreadLines(const std::vector<std::string>& messages, const std::vector<int>& perThread,
                      bool allPresent,
                      const std::function<void(size_t k, int t, int i)>& each = nullptr) {
  const int threads = static_cast<int>(perThread.size());
  std::vector<std::vector<int>> seen(perThread.size());
  for (int t = 0; t < threads; ++t) seen[t].assign(perThread[t], 0);
  for (size_t k = 0; k < messages.size(); ++k) {
    const std::string& msg = messages[k];
    int t = -1;
    int i = -1;
    int used = 0;
    // %n stores how many characters were read and is not counted in the result, hence 2. The space
    // before it takes the separator, so the payload starts at used, even when it is empty.
    ASSERT_EQ(sscanf(msg.c_str(), "t%d %d %n", &t, &i, &used), 2) << msg.substr(0, 80);
    // Must come before seen is indexed, because the numbers are read from the file and a torn line
    // could hold anything.
    ASSERT_TRUE(t >= 0 && t < threads && i >= 0 && i < perThread[t]) << msg.substr(0, 80);
    EXPECT_EQ(msg.substr(static_cast<size_t>(used)), Payload(t, i));
    ASSERT_EQ(++seen[t][i], 1) << "twice: " << t << " " << i;
    if (each) each(k, t, i);
  }
  // Callers that close the file while threads log pass false, as lines logged with no file open
  // are dropped.
  if (!allPresent) return;
  for (int t = 0; t < threads; ++t) {
    for (int i = 0; i < perThread[t]; ++i) ASSERT_EQ(seen[t][i], 1) << "missing: " << t << " " << i;
  }
}

// The values of a phase counter read before and after a line was logged.
struct Span {
  // The counter only rises, so equal values mean that the phase did not change while the line was
  // being logged.
  int before = 0;
  int after = 0;
};

// The phase of a test that changes the logger's state while threads log; its
// writers stop once stop is set.
struct Phases {
  std::atomic<int> now{0};
  std::atomic<bool> stop{false};
};

// Threads logging lines for CheckThreadLines: perThread lines each, or, with
// phases given, until they stop and at most perThread lines in each phase, so
// that the files stay small however slowly the phases change. Answers each
// thread's spans of phase, by line.
std::vector<std::vector<Span>> LogFromThreads(int threads, int perThread,
                                              const std::function<void()>& alongside,
                                              const Phases* phases = nullptr) {
  // Sized before the threads start, and each thread appends to its own element, so no lock is
  // needed. The results are read after the join.
  std::vector<std::vector<Span>> spans(threads);
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      int seen = phases != nullptr ? phases->now.load() : 0;
      int inPhase = 0;
      for (int i = 0; phases != nullptr ? !phases->stop.load() : i < perThread; ++i) {
        Span span;
        if (phases != nullptr) {
          // A thread that has used up its lines for this phase waits for the next phase or for the
          // stop. When the stop ends the wait, it still logs one last line, which goes into its
          // spans like the others.
          while (inPhase >= perThread && phases->now.load() == seen && !phases->stop.load()) {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
          }
          if (phases->now.load() != seen) {
            seen = phases->now.load();
            inPhase = 0;
          }
          ++inPhase;
          // Read directly before the log call, as its partner is directly after it, so the moment
          // of writing lies between the two.
          span.before = phases->now.load();
        }
        OM_LOGI("t%d %d %s", t, i, Payload(t, i).c_str());
        if (phases != nullptr) span.after = phases->now.load();
        spans[t].push_back(span);
      }
    });
  }
  // Runs on the calling thread while the writers log. When phases are used it has to set stop
  // before returning, or the joins below would wait forever.
  alongside();
  for (auto& th : pool) th.join();
  return spans;
}

// Turns the spans into the number of lines each thread logged, the bound CheckThreadLines needs
// for its indexes.
std::vector<int> Counts(const std::vector<std::vector<Span>>& spans) {
  std::vector<int> out;
  for (const auto& s : spans) out.push_back(static_cast<int>(s.size()));
  return out;
}

// Eight threads, and many more threads than cores.
struct ThreadShape {
  int threads;
  int perThread;
};
// Both shapes log 16000 lines in total.
const ThreadShape kThreadShapes[] = {{8, 2000}, {200, 80}};

TEST_F(OMLogTest, ConcurrentLinesStayWholeAndNoneIsLost) {
  for (const ThreadShape& shape : kThreadShapes) {
    SCOPED_TRACE(shape.threads);
    Open();
    const auto spans = LogFromThreads(shape.threads, shape.perThread, [] {});
    OMLog::CloseDstFile();
    auto messages = Messages();
    // The extra one is the closing line. The file is closed before it is read, so the count is
    // final.
    ASSERT_EQ(messages.size(), static_cast<size_t>(shape.threads * shape.perThread + 1));
    EXPECT_EQ(messages.back(), "+CloseDstFile");
    messages.pop_back();
    CheckThreadLines(messages, Counts(spans), true);
  }
}

TEST_F(OMLogTest, CloseWhileThreadsLogEndsTheFileCleanly) {
  Open();
  const auto spans = LogFromThreads(8, 1000, [&] {
    // Waits until the writers are under way, so that the close falls among their lines and not
    // before them.
    ASSERT_TRUE(WaitFor([&] { return CountLines(m_path) > 50; })) << "writers wrote nothing";
    OMLog::CloseDstFile();
  });
  auto messages = Messages();
  ASSERT_FALSE(messages.empty());
  // No line may follow the closing one, however many threads were in the middle of a log call.
  EXPECT_EQ(messages.back(), "+CloseDstFile");
  messages.pop_back();
  CheckThreadLines(messages, Counts(spans), false);
}

// Threads whose only line comes from a thread-specific-data destructor, as the
// thread ends; then writers while files are closed and reopened. A line goes to
// the file open when it was written: the phase is 3f while file f is being
// opened, 3f+1 while it is open, 3f+2 while it is being closed.
TEST_F(OMLogTest, ReopenWhileThreadsLogKeepsEveryLineInItsFile) {
  const int files = 5;
  const int exiting = 200;
  for (const ThreadShape& shape : kThreadShapes) {
    SCOPED_TRACE(shape.threads);
    auto pathOf = [&](int f) {
      return m_dir + "/reopen-" + std::to_string(shape.threads) + "-" + std::to_string(f) + ".log";
    };
    Phases phases;
    OMLog::CreateDstFile(pathOf(0).c_str());
    phases.now = 1;

    pthread_key_t key;
    // The key's destructor runs on each thread as it ends and logs there, a point at which other
    // per-thread state may already be gone.
    ASSERT_EQ(pthread_key_create(&key,
                                 [](void* n) {
                                   OM_LOGI("exit %d",
                                           static_cast<int>(reinterpret_cast<intptr_t>(n)) - 1);
                                 }),
              0);
    std::vector<std::thread> ending;
    for (int n = 0; n < exiting; ++n) {
      ending.emplace_back([&key, n] {
        // A destructor is not called for a null value, so the number is stored one higher and the
        // destructor takes the one off again. Otherwise thread 0 would log nothing.
        pthread_setspecific(key, reinterpret_cast<void*>(static_cast<intptr_t>(n) + 1));
      });
    }
    // Deleting a key runs no destructors, so all threads have to be gone first.
    for (auto& th : ending) th.join();
    pthread_key_delete(key);
    // The size before the writers start. The first wait adds it to its threshold, so that the
    // lines of the ended threads do not count as the writers' own.
    const off_t exitBytes = FileSize(pathOf(0));

    // A tenth of the lines of a thread in each phase: some thousand lines.
    const auto spans = LogFromThreads(
        shape.threads, shape.perThread / 10,
        [&] {
          // Each round closes file f - 1 and opens file f. Round 1 goes through phases 2, 3 and 4;
          // round 5 sets phase 14, closes file 4 and leaves the loop, as there is no file 5.
          for (int f = 1; f <= files; ++f) {
            // Some kilobytes of the writers' lines in each.
            const off_t before = f == 1 ? exitBytes : 0;
            EXPECT_TRUE(WaitFor([&] { return FileSize(pathOf(f - 1)) > before + 32768; }))
                << "no lines in file " << f - 1;
            // The phase moves on before the close starts. Set afterwards, it would let a line that
            // met the closing file claim that the file had been open all the time.
            phases.now = 3 * (f - 1) + 2;
            OMLog::CloseDstFile();
            if (f == files) break;
            phases.now = 3 * f;
            OMLog::CreateDstFile(pathOf(f).c_str());
            phases.now = 3 * f + 1;
          }
          phases.stop = true;
        },
        &phases);

    std::vector<std::string> all;
    std::vector<int> fileOf;
    for (int f = 0; f < files; ++f) {
      const auto lines = SplitLines(ReadFile(pathOf(f)));
      ASSERT_GE(lines.size(), 2u) << f;
      // Nothing before the opening line, nothing after the closing one.
      EXPECT_EQ(Message(lines.front()), "[CreateDstFile] internal, opened file: " + pathOf(f));
      EXPECT_EQ(Message(lines.back()), "+CloseDstFile");
      size_t first = 1;
      if (f == 0) {
        std::vector<bool> exited(exiting, false);
        // The ended threads were joined before the writers started, so their lines fill places 1
        // to 200 of file 0, in any order. If all are there, first ends at 201, where the writers'
        // lines begin.
        for (; first <= static_cast<size_t>(exiting) && first + 1 < lines.size(); ++first) {
          int n = -1;
          ASSERT_EQ(sscanf(Message(lines[first]).c_str(), "exit %d", &n), 1) << lines[first];
          ASSERT_TRUE(n >= 0 && n < exiting && !exited[n]) << lines[first];
          exited[n] = true;
        }
        EXPECT_EQ(first, static_cast<size_t>(exiting) + 1) << "a line from a destructor is missing";
      }
      for (size_t i = first; i + 1 < lines.size(); ++i) {
        // all and fileOf grow together, so the place k that the callback gets also finds the file
        // of that line.
        all.push_back(Message(lines[i]));
        fileOf.push_back(f);
      }
    }
    std::vector<std::vector<bool>> found(spans.size());
    for (size_t t = 0; t < spans.size(); ++t) found[t].assign(spans[t].size(), false);
    CheckThreadLines(all, Counts(spans), false, [&](size_t k, int t, int i) {
      const Span& span = spans[t][i];
      const int f = fileOf[k];
      // The time of the log call must overlap the life of the file. File 2 covers phases 6 to 8,
      // so a line in it must have begun no later than 8 and ended no earlier than 6.
      EXPECT_TRUE(span.before <= 3 * f + 2 && span.after >= 3 * f)
          << "t" << t << " " << i << " in file " << f << ", written in phases " << span.before
          << " to " << span.after;
      found[t][i] = true;
    });
    // A line written while a file stayed open is in it.
    for (size_t t = 0; t < spans.size(); ++t) {
      for (size_t i = 0; i < spans[t].size(); ++i) {
        const Span& span = spans[t][i];
        // Such a line had its file open from start to end: phase 7 on both sides means file 2, as
        // 7 / 3 = 2. Lines that touch another phase may have been dropped and are not asked for.
        if (span.before == span.after && span.before % 3 == 1) {
          EXPECT_TRUE(found[t][i]) << "t" << t << " " << i << " lost from file " << span.before / 3;
        }
      }
    }
  }
}

TEST_F(OMLogTest, LevelChangedWhileThreadsLog) {
  Open();
  std::atomic<bool> stop{false};
  int changes = 0;
  std::thread changer([&] {
    const OMLogLevel levels[] = {OMLOG_DEBUG, OMLOG_INFO, OMLOG_VERBOSE};
    // changes is a plain int that this thread alone uses until it is joined; the test reads it
    // after the join.
    for (; !stop.load(); ++changes) OMLog::SetLogLevel(levels[changes % 3]);
  });
  const int threads = 8;
  const int perThread = 2000;
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([t] {
      for (int i = 0; i < perThread; ++i) {
        OM_LOGI("t%d %d i", t, i);
        OM_LOGD("t%d %d d", t, i);
      }
    });
  }
  for (auto& th : pool) th.join();
  stop = true;
  changer.join();
  EXPECT_GT(changes, 1);
  OMLog::SetLogLevel(OMLOG_VERBOSE);
  OMLog::CloseDstFile();

  // Info passes every level set; debug lines come or not, whole and once.
  std::vector<std::vector<int>> seen(threads, std::vector<int>(perThread * 2, 0));
  auto messages = Messages();
  ASSERT_FALSE(messages.empty());
  messages.pop_back();  // +CloseDstFile
  for (const std::string& msg : messages) {
    int t = -1;
    int i = -1;
    char kind = 0;
    int used = 0;
    // Three values are converted, and used must equal the length of the line, so nothing may
    // follow the kind letter.
    ASSERT_EQ(sscanf(msg.c_str(), "t%d %d %c%n", &t, &i, &kind, &used), 3) << msg;
    ASSERT_TRUE(t >= 0 && t < threads && i >= 0 && i < perThread && (kind == 'i' || kind == 'd') &&
                static_cast<size_t>(used) == msg.size())
        << msg;
    ASSERT_EQ(++seen[t][i * 2 + (kind == 'd')], 1) << msg;
  }
  for (int t = 0; t < threads; ++t) {
    for (int i = 0; i < perThread; ++i)
      ASSERT_EQ(seen[t][i * 2], 1) << "missing t" << t << " " << i;
  }
}

// A writer blocked in write(2) on a pipe nobody reads holds up a close, which
// sleeps meanwhile and completes once the pipe is drained.
TEST_F(OMLogTest, CloseSleepsWhileAWriterIsBlocked) {
  const std::string fifo = m_dir + "/pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // No reader exists yet, so the test also rests on the logger's open of a pipe not waiting for
  // one.
  OMLog::CreateDstFile(fifo.c_str());
  ASSERT_NE(OMLog::_File, nullptr);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  // Without blocking, a write to the full pipe fails with EAGAIN, which ends the filling loop
  // below.
  const int filler = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(filler, 0);
  // Full to the last byte: writes of a page, then of one byte, until refused.
  const std::string block(4096, 'f');
  size_t filled = 0;
  // A write of a page goes in whole or not at all, so it is refused while some bytes are still
  // free. Single bytes then take up that rest.
  for (size_t size : {block.size(), size_t{1}}) {
    for (ssize_t n = 0; (n = write(filler, block.data(), size)) > 0;)
      filled += static_cast<size_t>(n);
    EXPECT_EQ(errno, EAGAIN);
  }
  // Closed early, since the final read loop sees the end of the pipe only after every writing end
  // is gone.
  close(filler);

  std::atomic<pid_t> writerTid{0};
  std::thread writer([&] {
    // Set before the log call, so that the test can look up this thread's state while it hangs in
    // there.
    writerTid = ThreadId();
    OM_LOGI("blocked line");
  });
  EXPECT_TRUE(WaitFor([&] { return writerTid != 0 && ThreadState(writerTid) == 'S'; }))
      << "the writer never blocked";

  using Clock = std::chrono::steady_clock;
  std::atomic<pid_t> closerTid{0};
  std::atomic<bool> closed{false};
  Clock::duration closeWall{};
  double closeCpuMs = 0;
  std::thread closer([&] {
    closerTid = ThreadId();
    // CPU time is taken next to wall time because it tells sleeping from spinning: a loop that
    // polled would use up CPU for as long as the writer hangs.
    timespec cpu0 = {};
    timespec cpu1 = {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu0);
    const auto t0 = Clock::now();
    OMLog::CloseDstFile();
    closeWall = Clock::now() - t0;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu1);
    closeCpuMs = (cpu1.tv_sec - cpu0.tv_sec) * 1e3 + (cpu1.tv_nsec - cpu0.tv_nsec) / 1e6;
    closed = true;
  });
  EXPECT_TRUE(WaitFor([&] { return closerTid != 0 && ThreadState(closerTid) == 'S'; }))
      << "the closing thread never slept while waiting for the writer";
  // The time the writer stays blocked, which the close waits through.
  const auto hold = std::chrono::milliseconds(300);
  std::this_thread::sleep_for(hold);
  EXPECT_FALSE(closed) << "closed while a line was still being written";

  // Makes reads wait for data again. Emptying the pipe frees the writer, which lets the close
  // finish, and the read answers 0 once the logger's end is closed.
  fcntl(reader, F_SETFL, 0);
  std::string drained;
  char buf[65536];
  for (ssize_t n = 0; (n = read(reader, buf, sizeof(buf))) > 0;)
    drained.append(buf, static_cast<size_t>(n));
  close(reader);
  writer.join();
  closer.join();

  EXPECT_GE(closeWall, hold);
  // The close lasts at least 300 ms, so a busy wait would come out far above this bound.
  EXPECT_LT(closeCpuMs, 30.0) << "the closing thread spent CPU time while waiting";
  // The opening line, the bytes that filled the pipe, the blocked line, the close.
  const size_t opened = drained.find('\n') + 1;
  EXPECT_EQ(Message(drained.substr(0, opened)),
            "[CreateDstFile] internal, opened file: " + fifo + "\n");
  // Also guards the next step, which skips that many bytes to reach the two lines written after
  // the filling.
  ASSERT_EQ(drained.substr(opened, filled), std::string(filled, 'f'));
  const auto lines = SplitLines(drained.substr(opened + filled));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(Message(lines[0]), "blocked line");
  EXPECT_EQ(Message(lines[1]), "+CloseDstFile");
}

TEST(GetLocalTimeWithMsTest, FormatsDateTimeAndMilliseconds) {
  const std::string now = GetLocalTimeWithMs();
  EXPECT_TRUE(MatchesShape(now, kTimeShape)) << now;
  // The shape test accepts trailing text, so the length is compared as well.
  EXPECT_EQ(now.size(), strlen(kTimeShape));
  EXPECT_EQ(GetProcessId(), static_cast<int>(getpid()));
}

}  // namespace
