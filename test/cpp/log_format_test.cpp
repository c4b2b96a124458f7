#include "log_format.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

struct Result {
  int length;
  std::string text;
};

// Both formatters into a buffer of room bytes, the spare bytes marked.
__attribute__((format(printf, 3, 4))) void Both(size_t room, Result* results, const char* format,
                                                ...) {
  for (int which = 0; which < 2; ++which) {
    char buf[256];
    memset(buf, '#', sizeof(buf));
    va_list args;
    va_start(args, format);
    results[which].length =
        which == 0 ? FormatLogText(buf, room, format, args) : vsnprintf(buf, room, format, args);
    va_end(args);
    results[which].text.assign(buf, sizeof(buf));
  }
}

#define EXPECT_SAME(room, ...)                                      \
  do {                                                              \
    Result r[2];                                                    \
    Both(room, r, __VA_ARGS__);                                     \
    EXPECT_EQ(r[0].length, r[1].length) << #__VA_ARGS__;            \
    EXPECT_EQ(r[0].text, r[1].text) << #__VA_ARGS__ << " " << room; \
  } while (0)

TEST(FormatLogTextTest, WritesWhatVsnprintfWrites) {
  const char* volatile none = nullptr;  // unknown to the format checker
  for (size_t room : {size_t{256}, size_t{0}, size_t{1}, size_t{5}, size_t{12}}) {
    EXPECT_SAME(room, "plain text, no conversion");
    EXPECT_SAME(room, "%s", "");
    EXPECT_SAME(room, "+%s(%d)", "onRemoteVideoSizeChanged", 412);
    EXPECT_SAME(room, "-%s(%d), status: %d", "onUserJoined", -1, 0);
    EXPECT_SAME(room, "%d %i %d", INT_MIN, INT_MAX, 0);
    EXPECT_SAME(room, "%u %u", 0u, UINT_MAX);
    EXPECT_SAME(room, "%ld %lu", LONG_MIN, ULONG_MAX);
    EXPECT_SAME(room, "%lld %llu %lli", LLONG_MIN, ULLONG_MAX, -7LL);
    EXPECT_SAME(room, "%zu %zd", SIZE_MAX, static_cast<ssize_t>(-3));
    EXPECT_SAME(room, "100%% %s %%", "sure");
    EXPECT_SAME(room, "[%s] %s", none, "after a null text");
    // Conversions left to vsnprintf, also after some written here.
    EXPECT_SAME(room, "%s %5d|%-3s|%.*s", "a", 42, "b", 2, "cdef");
    EXPECT_SAME(room, "%d %f %x %p %c", 1, 2.5, 255u, static_cast<void*>(nullptr), 'q');
    EXPECT_SAME(room, "%hd %hhu %lx %02X %+d", static_cast<short>(-2), 300, 17ul, 10, 3);
    EXPECT_SAME(room, "%ls %lc", L"wide", L'w');
  }
}

}  // namespace
