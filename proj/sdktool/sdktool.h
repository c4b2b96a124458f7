// Default log folder and PNG text of 32-bit pixel buffers.
#pragma once

#include <cstddef>
#include <string>

// HOME/.tavrortc/pmrtc/electron (HOME from the environment, else the password database).
std::string getDocPath();

// Pixels B,G,R,A (argb2Image) or R,G,B,A (rgba2Image), premultiplied alpha,
// rows packed; answers one line of base64 PNG, or "" when nothing can be made.
std::string argb2Image(const unsigned char* data, size_t size, int width, int height);
std::string rgba2Image(const unsigned char* data, size_t size, int width, int height);
// The same with rows `stride` bytes apart; "" for a stride below width × 4.
std::string argb2Image(const unsigned char* data, size_t size, int width, int height,
                       size_t stride);
std::string rgba2Image(const unsigned char* data, size_t size, int width, int height,
                       size_t stride);

// The encoder settings: the fast ones the functions above use, or libpng's
// defaults (a baseline for comparison).
enum class PngSettings { kFast, kLibraryDefaults };
std::string pixelsToPngText(const unsigned char* data, int width, int height, size_t stride,
                            bool bgra, PngSettings settings);
