#include "log_format.h"

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>

namespace {

enum class Width { kInt, kLong, kLongLong, kSize };

// Writes the decimal digits of value before end; answers where they start.
template <class T>
char* Digits(char* end, T value) {
  using Unsigned = std::make_unsigned_t<T>;
  const bool negative = value < 0;
  Unsigned rest =
      negative ? Unsigned{0} - static_cast<Unsigned>(value) : static_cast<Unsigned>(value);
  char* p = end;
  do {
    *--p = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  if (negative) *--p = '-';
  return p;
}

// Copies n bytes to out when they fit before end; answers the place after them,
// or null.
char* Append(char* out, const char* end, const char* text, size_t n) {
  if (static_cast<size_t>(end - out) < n) return nullptr;
  memcpy(out, text, n);
  return out + n;
}

template <class T>
char* AppendNumber(char* out, const char* end, T value) {
  char digits[24];
  char* const last = digits + sizeof(digits);
  const char* first = Digits(last, value);
  return Append(out, end, first, static_cast<size_t>(last - first));
}

// Writes one conversion at out; answers the place after it, or null when it is
// not written here or does not fit before end.
char* Convert(char* out, const char* end, char conversion, Width width, va_list args) {
  switch (conversion) {
    case '%':
      return width == Width::kInt ? Append(out, end, "%", 1) : nullptr;
    case 's': {
      if (width != Width::kInt) return nullptr;
      const char* text = va_arg(args, const char*);
      if (text == nullptr) text = "(null)";
      return Append(out, end, text, strlen(text));
    }
    case 'd':
    case 'i':
      switch (width) {
        case Width::kInt:
          return AppendNumber(out, end, va_arg(args, int));
        case Width::kLong:
          return AppendNumber(out, end, va_arg(args, long));
        case Width::kLongLong:
          return AppendNumber(out, end, va_arg(args, long long));
        case Width::kSize:
          return AppendNumber(out, end, va_arg(args, ssize_t));
      }
      return nullptr;
    case 'u':
      switch (width) {
        case Width::kInt:
          return AppendNumber(out, end, va_arg(args, unsigned));
        case Width::kLong:
          return AppendNumber(out, end, va_arg(args, unsigned long));
        case Width::kLongLong:
          return AppendNumber(out, end, va_arg(args, unsigned long long));
        case Width::kSize:
          return AppendNumber(out, end, va_arg(args, size_t));
      }
      return nullptr;
    default:
      return nullptr;
  }
}

// Writes into out, which holds room bytes (at least one), and answers the
// length written, or -1 at the first conversion not written here or when the
// text does not fit; out and args are then of no further use.
int FormatShort(char* out, size_t room, const char* f, va_list args) {
  char* p = out;
  const char* const end = out + room - 1;  // the place of the terminating zero
  for (;;) {
    const char* run = f;
    while (*f != '\0' && *f != '%') ++f;
    p = Append(p, end, run, static_cast<size_t>(f - run));
    if (p == nullptr) return -1;
    if (*f == '\0') break;
    Width width = Width::kInt;
    if (f[1] == 'l' && f[2] == 'l') {
      width = Width::kLongLong;
      f += 2;
    } else if (f[1] == 'l') {
      width = Width::kLong;
      ++f;
    } else if (f[1] == 'z') {
      width = Width::kSize;
      ++f;
    }
    p = Convert(p, end, *++f, width, args);
    if (p == nullptr) return -1;
    ++f;
  }
  *p = '\0';
  return static_cast<int>(p - out);
}

}  // namespace

int FormatLogText(char* out, size_t room, const char* format, va_list args) {
  if (format == nullptr) return -1;
  int length = -1;
  if (room > 0) {
    va_list copy;
    va_copy(copy, args);
    length = FormatShort(out, room, format, copy);
    va_end(copy);
  }
  // Not written here, or cut short: vsnprintf writes it and counts the rest.
  return length >= 0 ? length : vsnprintf(out, room, format, args);
}
