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

// Copies a text argument; null when it holds a control character or does not
// fit before end.
char* AppendText(char* out, const char* end, const char* text) {
  if (text == nullptr) text = "(null)";
  const size_t n = strlen(text);
  return HasLogControl(text, n) ? nullptr : Append(out, end, text, n);
}

// Writes one conversion at out; answers the place after it, or null when it is
// not written here or does not fit before end. The list goes by pointer, so
// that what this takes from it is gone from the caller's list too.
char* Convert(char* out, const char* end, char conversion, Width width, va_list* args) {
  switch (conversion) {
    case '%':
      return width == Width::kInt ? Append(out, end, "%", 1) : nullptr;
    case 's':
      return width == Width::kInt ? AppendText(out, end, va_arg(*args, const char*)) : nullptr;
    case 'd':
    case 'i':
      switch (width) {
        case Width::kInt:
          return AppendNumber(out, end, va_arg(*args, int));
        case Width::kLong:
          return AppendNumber(out, end, va_arg(*args, long));
        case Width::kLongLong:
          return AppendNumber(out, end, va_arg(*args, long long));
        case Width::kSize:
          return AppendNumber(out, end, va_arg(*args, ssize_t));
      }
      return nullptr;
    case 'u':
      switch (width) {
        case Width::kInt:
          return AppendNumber(out, end, va_arg(*args, unsigned));
        case Width::kLong:
          return AppendNumber(out, end, va_arg(*args, unsigned long));
        case Width::kLongLong:
          return AppendNumber(out, end, va_arg(*args, unsigned long long));
        case Width::kSize:
          return AppendNumber(out, end, va_arg(*args, size_t));
      }
      return nullptr;
    default:
      return nullptr;
  }
}

}  // namespace

// Eight bytes at a time: a byte below 0x20, or one equal to 0x7f, sets its top
// bit in the word tests. A last part shorter than a word is tested as the
// last word, overlapping the one before.
bool HasLogControl(const char* s, size_t n) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHigh = 0x8080808080808080ULL;
  auto wordHas = [&](const char* at) {
    uint64_t w = 0;
    memcpy(&w, at, sizeof(w));
    const uint64_t del = w ^ (kOnes * 0x7f);
    return ((((w - kOnes * 0x20) & ~w) | ((del - kOnes) & ~del)) & kHigh) != 0;
  };
  if (n < sizeof(uint64_t)) {
    for (size_t i = 0; i < n; ++i) {
      if (IsLogControl(static_cast<unsigned char>(s[i]))) return true;
    }
    return false;
  }
  for (size_t i = 0; i + sizeof(uint64_t) <= n; i += sizeof(uint64_t)) {
    if (wordHas(s + i)) return true;
  }
  return n % sizeof(uint64_t) != 0 && wordHas(s + n - sizeof(uint64_t));
}

int FormatPlainText(char* out, size_t room, const char* format, va_list args) {
  if (out == nullptr || room == 0 || format == nullptr) return -1;
  va_list copy;
  va_copy(copy, args);
  char* p = out;
  const char* const end = out + room - 1;  // the place of the terminating zero
  const char* f = format;
  for (;;) {
    // Plain text is copied as it is read: the runs are short.
    char c = *f;
    for (; c != '\0' && c != '%' && p != end; c = *++f) *p++ = c;
    if (c == '\0') break;
    if (c != '%') {
      p = nullptr;  // does not fit
      break;
    }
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
    p = Convert(p, end, *++f, width, &copy);
    if (p == nullptr) break;
    ++f;
  }
  va_end(copy);
  if (p == nullptr) return -1;
  *p = '\0';
  return static_cast<int>(p - out);
}
