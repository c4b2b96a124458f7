// A short road for the formats most log lines use.
#pragma once

#include <cstdarg>
#include <cstddef>

// A byte a log line writes escaped when a text argument brings it.
inline bool IsLogControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

// Whether any of the n bytes at s is such a byte.
bool HasLogControl(const char* s, size_t n);

// Writes the text of format at out, which holds room bytes, with its
// terminating zero, and answers its length, when the format has only plain
// text, "%%" and %s, %d, %i or %u conversions (optionally l, ll or z; no flags,
// width or precision), no text argument holds a control character and the text
// fits. Answers -1 for any other, args untouched: the caller formats it with
// vsnprintf. What it writes is what vsnprintf writes.
int FormatPlainText(char* out, size_t room, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));
