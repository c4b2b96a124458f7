/*
 * Runs pixel buffers through the PNG text encoders, decodes the base64 result back to pixels with
 * libpng, and compares them with expected straight-alpha values. The path is the same in most
 * tests: build premultiplied pixels, encode, then DecodePngText, which uses Base64Decode and
 * reports its findings in a Decoded. Other tests compare encoder texts directly, with each other
 * or with the empty string that marks refused input. The final test is separate: it checks
 * getDocPath and temporarily changes HOME for the whole process.
 */
#include "sdktool.h"

#include <gtest/gtest.h>
#include <png.h>
#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Each character shifts six bits into the accumulator, and a byte leaves once eight are pending.
// For "TW", T = 19 and W = 22 give 19 * 64 + 22 = 1238 with 12 bits pending; 1238 >> 4 = 77 is the
// first byte and 4 bits remain. Older bits shifted off the top of the unsigned value have already
// been written out, so losing them is harmless.
std::vector<unsigned char> Base64Decode(const std::string& text) {
  std::vector<unsigned char> out;
  unsigned int bits = 0;
  int count = 0;
  for (char ch : text) {
    int v;
    if (ch >= 'A' && ch <= 'Z') {
      v = ch - 'A';
    } else if (ch >= 'a' && ch <= 'z') {
      v = ch - 'a' + 26;
    } else if (ch >= '0' && ch <= '9') {
      v = ch - '0' + 52;
    } else if (ch == '+') {
      v = 62;
    } else if (ch == '/') {
      v = 63;
    } else if (ch == '=') {
      // Padding ends the data; the 2 or 4 bits still pending are filler and are dropped.
      break;
    } else {
      // Line breaks land here too, so wrapped text fails rather than being skipped.
      ADD_FAILURE() << "not base64: " << static_cast<int>(ch);
      return {};
    }
    bits = (bits << 6) | static_cast<unsigned int>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<unsigned char>((bits >> count) & 0xFF));
    }
  }
  return out;
}

// Check ok before trusting the rest: a failed read leaves both dimensions at 0, while rgba may
// already have been sized.
struct Decoded {
  bool ok = false;
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgba;  // straight alpha
};

Decoded DecodePngText(const std::string& text) {
  Decoded d;
  // Padded base64 comes in groups of four characters. Empty text passes this check and fails at
  // the libpng read below instead.
  EXPECT_EQ(text.size() % 4, 0u);
  const std::vector<unsigned char> png = Base64Decode(text);
  // libpng's simplified API needs the struct zeroed and the version set before the first call.
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
    ADD_FAILURE() << image.message;
    return d;
  }
  // Must run before format is overwritten: here it still describes the PNG itself, so this proves
  // that even opaque images are stored with an alpha channel.
  EXPECT_EQ(image.format & PNG_FORMAT_FLAG_ALPHA, PNG_FORMAT_FLAG_ALPHA);
  // Selects 8-bit R,G,B,A output. PNG_IMAGE_SIZE depends on format, so this has to precede the
  // resize.
  image.format = PNG_FORMAT_RGBA;
  d.rgba.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means tightly packed rows; no background is needed because alpha is kept.
  if (!png_image_finish_read(&image, nullptr, d.rgba.data(), 0, nullptr)) {
    ADD_FAILURE() << image.message;
    return d;
  }
  d.ok = true;
  d.width = static_cast<int>(image.width);
  d.height = static_cast<int>(image.height);
  return d;
}

using Encoder = std::string (*)(const unsigned char*, size_t, int, int);
// The pointer type selects the overloads without a stride, since default arguments do not carry
// through a function pointer.
const Encoder kEncoders[] = {argb2Image, rgba2Image};

// The same four bytes go to both encoders. argb2Image takes them as B,G,R,A, so the third byte is
// red; rgba2Image takes the third byte as blue.
TEST(PngTextTest, OnePixelChannelOrder) {
  const unsigned char pixel[] = {0, 0, 255, 255};
  const Decoded argb = DecodePngText(argb2Image(pixel, sizeof(pixel), 1, 1));
  ASSERT_TRUE(argb.ok);
  EXPECT_EQ(argb.width, 1);
  EXPECT_EQ(argb.height, 1);
  EXPECT_EQ(argb.rgba, (std::vector<unsigned char>{255, 0, 0, 255}));  // red
  const Decoded rgba = DecodePngText(rgba2Image(pixel, sizeof(pixel), 1, 1));
  ASSERT_TRUE(rgba.ok);
  EXPECT_EQ(rgba.rgba, (std::vector<unsigned char>{0, 0, 255, 255}));  // blue
}

TEST(PngTextTest, PremultipliedAlphaIsTurnedBack) {
  struct Case {
    std::vector<unsigned char> in;  // R,G,B,A premultiplied
    std::vector<unsigned char> out;
  } cases[] = {
      {{64, 32, 0, 128}, {128, 64, 0, 128}},       // 64*255/128 = 127.5 rounds up
      {{1, 2, 3, 3}, {85, 170, 255, 3}},           // exact thirds
      {{1, 0, 0, 2}, {128, 0, 0, 2}},              // 127.5 rounds up
      {{200, 10, 100, 100}, {255, 26, 255, 100}},  // colour above alpha clamps
      {{10, 20, 30, 0}, {0, 0, 0, 0}},             // transparent: all zero
      {{10, 20, 30, 255}, {10, 20, 30, 255}},      // opaque unchanged
  };
  for (const Case& c : cases) {
    // Same colour in the byte order argb2Image reads, so both encoders must give the same output.
    const std::vector<unsigned char> bgra = {c.in[2], c.in[1], c.in[0], c.in[3]};
    const Decoded fromRgba = DecodePngText(rgba2Image(c.in.data(), 4, 1, 1));
    const Decoded fromBgra = DecodePngText(argb2Image(bgra.data(), 4, 1, 1));
    EXPECT_EQ(fromRgba.rgba, c.out) << int(c.in[0]) << "," << int(c.in[3]);
    EXPECT_EQ(fromBgra.rgba, c.out) << int(c.in[0]) << "," << int(c.in[3]);
  }
}

// Red runs through all 256 values at each of the 256 alphas, so every pair of colour and alpha
// occurs, including colours above their alpha.
TEST(PngTextTest, EveryColourAndAlphaTurnsBackRoundedToNearest) {
  // Row a, column c: R = c, G = 255 - c, B = 7c mod 256, alpha a.
  std::vector<unsigned char> rgba(256 * 256 * 4);
  std::vector<unsigned char> bgra(rgba.size());
  std::vector<unsigned char> expected(rgba.size());
  // Adding a / 2 before the integer division rounds to nearest: c = 64, a = 128 gives (16320 + 64)
  // / 128 = 128. Alpha 0 returns early to avoid dividing by zero, and colours above alpha are
  // capped at 255.
  auto straight = [](unsigned int c, unsigned int a) -> unsigned char {
    if (a == 0) return 0;
    const unsigned int v = (c * 255 + a / 2) / a;
    return static_cast<unsigned char>(v > 255 ? 255 : v);
  };
  for (unsigned int a = 0; a < 256; ++a) {
    for (unsigned int c = 0; c < 256; ++c) {
      const size_t at = (a * 256 + c) * 4;
      const unsigned char px[4] = {
          static_cast<unsigned char>(c), static_cast<unsigned char>(255 - c),
          static_cast<unsigned char>(c * 7), static_cast<unsigned char>(a)};
      for (int i = 0; i < 4; ++i) rgba[at + i] = px[i];
      bgra[at] = px[2];
      bgra[at + 1] = px[1];
      bgra[at + 2] = px[0];
      bgra[at + 3] = px[3];
      for (int i = 0; i < 3; ++i) expected[at + i] = straight(px[i], a);
      expected[at + 3] = static_cast<unsigned char>(a);
    }
  }
  const Decoded fromRgba = DecodePngText(rgba2Image(rgba.data(), rgba.size(), 256, 256));
  const Decoded fromBgra = DecodePngText(argb2Image(bgra.data(), bgra.size(), 256, 256));
  ASSERT_TRUE(fromRgba.ok);
  ASSERT_TRUE(fromBgra.ok);
  EXPECT_TRUE(fromRgba.rgba == expected);
  EXPECT_TRUE(fromBgra.rgba == expected);
  // The baseline settings give the same pixels.
  const Decoded atDefaults = DecodePngText(
      pixelsToPngText(rgba.data(), 256, 256, 256 * 4, false, PngSettings::kLibraryDefaults));
  // No check of ok is needed: a failed decode cannot match the expected pixels.
  EXPECT_TRUE(atDefaults.rgba == expected);
}

TEST(PngTextTest, OneTranslucentPixelInAnOpaqueRowIsTurnedBack) {
  // Rows of 7 opaque pixels but one of alpha 128 at the start, in the middle
  // or last (after the pairs of pixels).
  for (int at : {0, 3, 6}) {
    std::vector<unsigned char> rgba;
    std::vector<unsigned char> expected;
    for (int x = 0; x < 7; ++x) {
      // Colours reach at most 8 * 6 + 5 + 2 = 55, inside the limit of 64 under which the doubling
      // below is exact. At x = 3 the pixel 29, 30, 31 becomes 58, 60, 62 when translucent.
      const unsigned char c = static_cast<unsigned char>(8 * x + 5);
      const bool translucent = x == at;
      rgba.insert(rgba.end(),
                  {c, static_cast<unsigned char>(c + 1), static_cast<unsigned char>(c + 2),
                   static_cast<unsigned char>(translucent ? 128 : 255)});
      const int scale = translucent ? 2 : 1;  // (c * 255 + 64) / 128 is 2c for c up to 64
      expected.insert(expected.end(), {static_cast<unsigned char>(c * scale),
                                       static_cast<unsigned char>((c + 1) * scale),
                                       static_cast<unsigned char>((c + 2) * scale),
                                       static_cast<unsigned char>(translucent ? 128 : 255)});
    }
    std::vector<unsigned char> bgra(rgba);
    for (size_t i = 0; i < bgra.size(); i += 4) std::swap(bgra[i], bgra[i + 2]);
    EXPECT_EQ(DecodePngText(rgba2Image(rgba.data(), rgba.size(), 7, 1)).rgba, expected) << at;
    EXPECT_EQ(DecodePngText(argb2Image(bgra.data(), bgra.size(), 7, 1)).rgba, expected) << at;
  }
}

TEST(PngTextTest, TransparentBufferGivesTransparentImageOfSameSize) {
  std::vector<unsigned char> pixels(5 * 3 * 4, 0);
  for (size_t i = 0; i < pixels.size(); i += 4) {
    pixels[i] = 50;  // colour without alpha is dropped
  }
  for (Encoder encode : kEncoders) {
    const Decoded d = DecodePngText(encode(pixels.data(), pixels.size(), 5, 3));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.width, 5);
    EXPECT_EQ(d.height, 3);
    EXPECT_EQ(d.rgba, std::vector<unsigned char>(5 * 3 * 4, 0));
  }
}

// Sizes that are zero, negative or too large, and null data, all give an empty string rather than
// a partial image.
TEST(PngTextTest, NothingToEncodeGivesEmptyText) {
  const unsigned char pixel[] = {1, 2, 3, 255};
  struct Case {
    const unsigned char* data;
    int width;
    int height;
  } cases[] = {{pixel, 0, 1},
               {pixel, 1, 0},
               {pixel, -1, 1},
               {pixel, 1, -4},
               {nullptr, 1, 1},
               {pixel, INT_MIN, INT_MIN},
               {pixel, INT_MAX, INT_MAX}};  // refused before any pixel is read
  for (Encoder encode : kEncoders) {
    for (const Case& c : cases) {
      EXPECT_EQ(encode(c.data, sizeof(pixel), c.width, c.height), "") << c.width << "x" << c.height;
    }
  }
}

// The extent read follows from width and height alone, here 2 * 1 * 4 = 8 bytes, so callers must
// supply a buffer that holds the whole image.
TEST(PngTextTest, ByteCountHasNoEffect) {
  const unsigned char pixels[] = {10, 20, 30, 255, 40, 50, 60, 128};
  for (Encoder encode : kEncoders) {
    const std::string text = encode(pixels, sizeof(pixels), 2, 1);
    ASSERT_NE(text, "");
    for (size_t size : {size_t{0}, size_t{1}, size_t{4}, size_t{1} << 40}) {
      EXPECT_EQ(encode(pixels, size, 2, 1), text) << size;
    }
  }
}

TEST(PngTextTest, LargeOpaqueImageRoundTripsOnOneLine) {
  const int width = 300;
  const int height = 200;
  std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
  // The fixed seed makes the noise identical on every run; unsigned arithmetic wraps by
  // definition.
  unsigned int seed = 12345;
  for (size_t i = 0; i < pixels.size(); ++i) {
    seed = seed * 1103515245u + 12345u;
    // Takes bits 16 to 23 because the low bits of such a generator repeat quickly. Alpha stays
    // 255, so colours must come back exactly.
    pixels[i] = (i % 4 == 3) ? 255 : static_cast<unsigned char>(seed >> 16);
  }
  struct Case {
    Encoder encode;
    // Offsets of red, green and blue within an input pixel.
    int r, g, b;
  } cases[] = {{argb2Image, 2, 1, 0}, {rgba2Image, 0, 1, 2}};
  for (const Case& c : cases) {
    const std::string text = c.encode(pixels.data(), pixels.size(), width, height);
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
    const Decoded d = DecodePngText(text);
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.width, width);
    ASSERT_EQ(d.height, height);
    std::vector<unsigned char> expected(pixels.size());
    for (size_t i = 0; i < pixels.size(); i += 4) {
      expected[i] = pixels[i + c.r];
      expected[i + 1] = pixels[i + c.g];
      expected[i + 2] = pixels[i + c.b];
      expected[i + 3] = 255;
    }
    EXPECT_TRUE(d.rgba == expected);
  }
}

TEST(PngTextTest, RowsAreReadAtTheStride) {
  // 2x2 pixels in rows of 12 bytes: the padding (0xEE) must not show.
  const unsigned char padded[] = {1,  2,  3,  255, 4,  5,  6,  255, 0xEE, 0xEE, 0xEE, 0xEE,
                                  10, 20, 30, 255, 40, 50, 60, 255, 0xEE, 0xEE, 0xEE, 0xEE};
  const unsigned char packed[] = {1, 2, 3, 255, 4, 5, 6, 255, 10, 20, 30, 255, 40, 50, 60, 255};
  EXPECT_EQ(argb2Image(padded, sizeof(padded), 2, 2, 12), argb2Image(packed, sizeof(packed), 2, 2));
  EXPECT_EQ(rgba2Image(padded, sizeof(padded), 2, 2, 12), rgba2Image(packed, sizeof(packed), 2, 2));
  EXPECT_EQ(argb2Image(packed, sizeof(packed), 2, 2, 8), argb2Image(packed, sizeof(packed), 2, 2));
  // With width 1 only bytes 0 to 3 and 12 to 15 count; the second pixel of each row is skipped
  // like padding.
  EXPECT_EQ(argb2Image(padded, sizeof(padded), 1, 2, 12),
            argb2Image(std::vector<unsigned char>{1, 2, 3, 255, 10, 20, 30, 255}.data(), 8, 1, 2));
  // A stride below a row's bytes, or one whose rows overflow, is refused.
  EXPECT_EQ(argb2Image(packed, sizeof(packed), 2, 2, 7), "");
  EXPECT_EQ(rgba2Image(packed, sizeof(packed), 2, 2, 4), "");
  // With a 64-bit size_t this stride is 2^63, so two rows come to 2^64, which wraps to 0.
  EXPECT_EQ(rgba2Image(packed, sizeof(packed), 2, 2, SIZE_MAX / 2 + 1), "");
}

TEST(DocPathTest, HomeFromEnvironmentElsePasswordDatabase) {
  const char* saved = getenv("HOME");
  // Copied because changing the environment may invalidate the pointer from getenv. Later, saved
  // is only compared with null, which tells an unset HOME from an empty one.
  const std::string home = saved != nullptr ? saved : "";
  setenv("HOME", "/some/home", 1);
  EXPECT_EQ(getDocPath(), "/some/home/.tavrortc/pmrtc/electron");
  unsetenv("HOME");
  const struct passwd* pw = getpwuid(getuid());
  ASSERT_NE(pw, nullptr);
  EXPECT_EQ(getDocPath(), std::string(pw->pw_dir) + "/.tavrortc/pmrtc/electron");
  // If HOME was unset at the start, it is already back in that state.
  if (saved != nullptr) {
    setenv("HOME", home.c_str(), 1);
  }
}

}  // namespace
