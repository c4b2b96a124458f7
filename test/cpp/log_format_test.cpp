#include "log_format.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// Formats into a buffer of room bytes with FormatPlainText and with vsnprintf.
// Written here, both must write the same bytes (the spare bytes are marked)
// and answer the same length; declined, the answer is -1.
__attribute__((format(printf, 4, 5))) void Check(size_t room, bool written, const char* what,
                                                 const char* format, ...) {
  std::string texts[2];
  int lengths[2] = {};
  for (int which = 0; which < 2; ++which) {
    char buf[256];
    memset(buf, '#', sizeof(buf));
    va_list args;
    va_start(args, format);
    lengths[which] =
        which == 0 ? FormatPlainText(buf, room, format, args) : vsnprintf(buf, room, format, args);
    va_end(args);
    texts[which].assign(buf, sizeof(buf));
  }
  SCOPED_TRACE(std::string(what) + ", room " + std::to_string(room));
  if (!written) {
    EXPECT_EQ(lengths[0], -1);
    return;
  }
  EXPECT_EQ(lengths[0], lengths[1]);
  EXPECT_EQ(texts[0], texts[1]);
}

TEST(FormatPlainTextTest, WritesWhatVsnprintfWritesOrDeclines) {
  const char* volatile none = nullptr;  // unknown to the format checker
  Check(256, true, "plain", "plain text, no conversion");
  Check(256, true, "empty", "%s", "");
  Check(256, true, "entry", "+%s(%d)", "onRemoteVideoSizeChanged", 412);
  Check(256, true, "exit", "-%s(%d), status: %d", "onUserJoined", -1, 0);
  Check(256, true, "int", "%d %i %d", INT_MIN, INT_MAX, 0);
  Check(256, true, "unsigned", "%u %u", 0u, UINT_MAX);
  Check(256, true, "long", "%ld %lu", LONG_MIN, ULONG_MAX);
  Check(256, true, "long long", "%lld %llu %lli", LLONG_MIN, ULLONG_MAX, -7LL);
  Check(256, true, "size", "%zu %zd", SIZE_MAX, static_cast<ssize_t>(-3));
  Check(256, true, "percent", "100%% %s %%", "sure");
  Check(256, true, "null text", "[%s] %s", none, "after a null text");
  Check(256, true, "UTF-8", "%s", "gr\xc3\xbc\xc3\x9f dich");
  Check(256, true, "format's own controls", "len: %d\r\n%s", 3, "abc");
  // Exactly filling the buffer, and one byte over.
  Check(12, true, "fits", "%s", "eleven char");
  Check(12, false, "one over", "%s", "twelve chars");
  Check(1, true, "room for the zero only", "%s", "");
  Check(0, false, "no room", "x");
  Check(5, false, "number cut", "ab%d", 12345);
  // Left to vsnprintf.
  Check(256, false, "control in text", "user: %s", "a\nforged line");
  Check(256, false, "delete in text", "%s", "a\x7f");
  Check(256, false, "width", "%5d", 42);
  Check(256, false, "precision", "%.*s", 2, "cdef");
  Check(256, false, "flags", "%-3s|%+d|%02X", "b", 3, 10);
  Check(256, false, "other conversions", "%f %x %p %c", 2.5, 255u, static_cast<void*>(nullptr),
        'q');
  Check(256, false, "after written ones", "%s %d %x", "a", 1, 2u);
  Check(256, false, "short", "%hd %hhu", static_cast<short>(-2), 300);
  Check(256, false, "wide", "%ls %lc", L"wide", L'w');
}

// Every length up to three words, a control byte at every place, and every
// byte that is not one.
TEST(HasLogControlTest, FindsAControlByteAnywhere) {
  for (size_t n = 0; n <= 24; ++n) {
    std::string plain(n, 'a');
    EXPECT_FALSE(HasLogControl(plain.data(), n)) << n;
    for (size_t at = 0; at < n; ++at) {
      for (char c : {'\0', '\n', '\x1f', '\x7f'}) {
        std::string text = plain;
        text[at] = c;
        EXPECT_TRUE(HasLogControl(text.data(), n)) << n << " " << at << " " << int(c);
      }
    }
  }
  std::string others;
  for (int c = 0x20; c <= 0xff; ++c) {
    if (c != 0x7f) others += static_cast<char>(c);
  }
  EXPECT_FALSE(HasLogControl(others.data(), others.size()));
  // A control byte just past the n bytes is not theirs.
  EXPECT_FALSE(HasLogControl("abcdefghij\n", 10));
}

}  // namespace
