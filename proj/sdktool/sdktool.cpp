/*
 * Encodes 32-bit premultiplied pixel buffers as PNG held in memory and returns it as base64 text;
 * it also builds the default folder path from the user's home. The public image functions all end
 * in PixelsToPngText, which checks sizes, creates the libpng writer and runs Encode: header first,
 * then rows. Each row is passed through, reordered or unpremultiplied, and libpng hands the
 * compressed bytes to PngWrite, which appends them to a vector. A libpng error jumps back to the
 * latest setjmp, and the caller gets an empty string.
 */
#include "sdktool.h"

#include <libyuv/convert_from_argb.h>
#include <png.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

std::string HomeFolder() {
  const char* home = getenv("HOME");
  if (home != nullptr && home[0] != '\0') {
    return home;
  }
  // sysconf answers -1 when it has no fixed limit; 16384 bytes is then the first try.
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
  struct passwd pw = {};
  struct passwd* found = nullptr;
  // ERANGE means the buffer was too small for the entry, so it doubles until it reaches 1 MiB:
  // from 16384, six doublings at most. Any other result ends the loop.
  while (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == ERANGE &&
         buf.size() < (1u << 20)) {
    buf.resize(buf.size() * 2);
  }
  // pw_dir points into buf, so the text must be copied into the returned string before buf is
  // destroyed.
  return (found != nullptr && found->pw_dir != nullptr) ? found->pw_dir : "";
}

// Byte offsets of the colour channels within a pixel; alpha is always last.
struct ChannelOrder {
  int r;
  int g;
  int b;
};
constexpr ChannelOrder kBgra = {2, 1, 0};
constexpr ChannelOrder kRgba = {0, 1, 2};

// Premultiplied to straight alpha, rounded to nearest: entry a * 256 + c is
// (c * 255 + a / 2) / a, clamped to 255 (row a = 0 unused).
const unsigned char* UnpremultiplyTable() {
  // Built once, on first use, and shared by later calls; initialization of a function-local static
  // is thread-safe.
  static const std::vector<unsigned char> table = [] {
    std::vector<unsigned char> t(256 * 256, 0);
    for (unsigned int a = 1; a < 256; ++a) {
      for (unsigned int c = 0; c < 256; ++c) {
        // For a = 128, c = 64: (16320 + 64) / 128 = 128. A colour above its alpha, which valid
        // premultiplied data never has, would pass 255: c = 200 gives 398, stored as 255.
        const unsigned int v = (c * 255 + a / 2) / a;
        t[a * 256 + c] = static_cast<unsigned char>(v > 255 ? 255 : v);
      }
    }
    return t;
  }();
  return table.data();
}

// Whether every pixel of the row has alpha 255 (premultiplied equals straight).
bool Opaque(const unsigned char* src, size_t width) {
  static constexpr unsigned char kAlphaBytes[8] = {0, 0, 0, 255, 0, 0, 0, 255};
  uint64_t alpha;  // the alpha bytes of two pixels read as one word
  // Building the mask from bytes in memory order makes the test independent of the machine's byte
  // order.
  std::memcpy(&alpha, kAlphaBytes, sizeof alpha);
  uint64_t all = alpha;
  size_t x = 0;
  for (; x + 2 <= width; x += 2, src += 8) {
    uint64_t two;
    std::memcpy(&two, src, sizeof two);
    all &= two;
  }
  // With an odd width the loop leaves one pixel, and src then points at it. With an even width src
  // is past the row, so x == width must be tested before src[3] is read.
  return (all & alpha) == alpha && (x == width || src[3] == 255);
}

// One row of premultiplied pixels in the given order to straight R,G,B,A.
void ConvertRow(const unsigned char* src, unsigned char* dst, size_t width, ChannelOrder order,
                const unsigned char* unpremultiply) {
  for (size_t x = 0; x < width; ++x, src += 4, dst += 4) {
    const unsigned int a = src[3];
    if (a == 255) {
      dst[0] = src[order.r];
      dst[1] = src[order.g];
      dst[2] = src[order.b];
      dst[3] = 255;
    } else if (a == 0) {
      dst[0] = dst[1] = dst[2] = dst[3] = 0;
    } else {
      const unsigned char* row = unpremultiply + a * 256;
      dst[0] = row[src[order.r]];
      dst[1] = row[src[order.g]];
      dst[2] = row[src[order.b]];
      dst[3] = static_cast<unsigned char>(a);
    }
  }
}

// libpng requires that an error handler never returns, hence the jump.
void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void PngWarning(png_structp, png_const_charp) {}

void PngWrite(png_structp png, png_bytep data, size_t length) {
  auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
  // The failure is only noted here and raised after the handler has ended: png_error leaves by a
  // long jump, which must not skip the end of a catch block.
  bool stored = true;
  try {
    out->insert(out->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    stored = false;
  }
  if (!stored) {
    png_error(png, "out of memory");
  }
}

// Nothing to flush for a vector. A null callback would make libpng fall back to its own flush,
// which treats the io pointer as a FILE.
void PngFlush(png_structp) {}

// libpng reports errors by a long jump back into the frame of the setjmp, so
// these two frames hold nothing that needs destroying; the buffers are the caller's.
bool WriteHeader(png_structp png, png_infop info, int width, int height, PngSettings settings) {
  if (setjmp(png_jmpbuf(png))) {
    return false;
  }
  if (settings == PngSettings::kFast) {
    // Fastest deflate level, rows unfiltered instead of trying all five
    // filters on every row.
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  }
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  return true;
}

bool WriteRows(png_structp png, png_infop info, const unsigned char* data, int width, int height,
               size_t stride, ChannelOrder order, unsigned char* row) {
  // Sets the jump target anew, because the one from WriteHeader became invalid when that function
  // returned.
  if (setjmp(png_jmpbuf(png))) {
    return false;
  }
  const unsigned char* unpremultiply = UnpremultiplyTable();
  // Red's offset alone tells the two existing orders apart; a further order with red at 0 would
  // wrongly count as R,G,B,A.
  const bool rgba = order.r == kRgba.r;
  for (int y = 0; y < height; ++y) {
    const unsigned char* src = data + static_cast<size_t>(y) * stride;
    if (!Opaque(src, static_cast<size_t>(width))) {
      ConvertRow(src, row, static_cast<size_t>(width), order, unpremultiply);
      png_write_row(png, row);
    } else if (rgba) {
      png_write_row(png, src);  // already straight R,G,B,A
    } else {
      // libyuv names formats by little-endian word, so its ARGB is B,G,R,A in memory and its ABGR
      // is R,G,B,A.
      libyuv::ARGBToABGR(src, width * 4, row, width * 4, width, 1);
      png_write_row(png, row);
    }
  }
  png_write_end(png, info);
  return true;
}

// Header first, so that sizes libpng refuses never get a row buffer.
bool Encode(png_structp png, png_infop info, const unsigned char* data, int width, int height,
            size_t stride, ChannelOrder order, size_t rowBytes, PngSettings settings) {
  if (!WriteHeader(png, info, width, height, settings)) {
    return false;
  }
  std::vector<unsigned char> row;
  try {
    row.resize(rowBytes);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return WriteRows(png, info, data, width, height, stride, order, row.data());
}

std::string Base64(const std::vector<unsigned char>& in) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Sized in whole groups of four and prefilled with '=', so padding is whatever stays unwritten:
  // 4 input bytes give 8 characters, the last two '='.
  std::string out((in.size() + 2) / 3 * 4, '=');
  char* o = out.data();
  const unsigned char* p = in.data();
  size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap around for inputs shorter than two bytes.
  for (; i + 2 < in.size(); i += 3, o += 4) {
    const unsigned int v = (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
    o[0] = alphabet[(v >> 18) & 63];
    o[1] = alphabet[(v >> 12) & 63];
    o[2] = alphabet[(v >> 6) & 63];
    o[3] = alphabet[v & 63];
  }
  const size_t rest = in.size() - i;
  if (rest > 0) {
    const unsigned int v = (p[i] << 16) | (rest > 1 ? p[i + 1] << 8 : 0);
    o[0] = alphabet[(v >> 18) & 63];
    o[1] = alphabet[(v >> 12) & 63];
    if (rest > 1) o[2] = alphabet[(v >> 6) & 63];
  }
  return out;
}

std::string PixelsToPngText(const unsigned char* data, int width, int height, size_t stride,
                            ChannelOrder order, PngSettings settings) {
  if (data == nullptr || width <= 0 || height <= 0) {
    return {};
  }
  size_t rowBytes = 0;
  size_t total = 0;
  if (__builtin_mul_overflow(static_cast<size_t>(width), size_t{4}, &rowBytes)) {
    return {};
  }
  // Only the overflow of total matters: it ensures that the row offsets computed in WriteRows
  // cannot wrap.
  if (stride < rowBytes || __builtin_mul_overflow(stride, static_cast<size_t>(height), &total)) {
    return {};
  }
  std::vector<unsigned char> png;
  png_structp writer =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (writer == nullptr) {
    return {};
  }
  png_infop info = png_create_info_struct(writer);
  if (info == nullptr) {
    png_destroy_write_struct(&writer, nullptr);
    return {};
  }
  png_set_write_fn(writer, &png, PngWrite, PngFlush);
  const bool encoded = Encode(writer, info, data, width, height, stride, order, rowBytes, settings);
  png_destroy_write_struct(&writer, &info);
  // After a failure png may hold part of an image, which is dropped.
  return encoded ? Base64(png) : std::string();
}

}  // namespace

std::string getDocPath() { return HomeFolder() + "/.tavrortc/pmrtc/electron"; }

// The byte count is not used: the buffer is taken to hold height rows of
// width pixels, packed or stride bytes apart.
std::string argb2Image(const unsigned char* data, size_t size, int width, int height) {
  // A negative width becomes stride 0 rather than a huge size_t; PixelsToPngText then rejects the
  // width itself.
  return argb2Image(data, size, width, height, static_cast<size_t>(width > 0 ? width : 0) * 4);
}

std::string rgba2Image(const unsigned char* data, size_t size, int width, int height) {
  return rgba2Image(data, size, width, height, static_cast<size_t>(width > 0 ? width : 0) * 4);
}

std::string argb2Image(const unsigned char* data, size_t, int width, int height, size_t stride) {
  return PixelsToPngText(data, width, height, stride, kBgra, PngSettings::kFast);
}

std::string rgba2Image(const unsigned char* data, size_t, int width, int height, size_t stride) {
  return PixelsToPngText(data, width, height, stride, kRgba, PngSettings::kFast);
}

std::string pixelsToPngText(const unsigned char* data, int width, int height, size_t stride,
                            bool bgra, PngSettings settings) {
  return PixelsToPngText(data, width, height, stride, bgra ? kBgra : kRgba, settings);
}
