// vsnprintf for log lines, with a short road for the formats most lines use.
#pragma once

#include <cstdarg>
#include <cstddef>

// As vsnprintf: writes at most room bytes with the terminating zero and answers
// the length of the whole text, or a negative value on failure. Formats of
// plain text, "%%" and %s, %d, %i or %u (optionally l, ll or z, no flags, width
// or precision) are written here; any other goes to vsnprintf itself.
int FormatLogText(char* out, size_t room, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));
