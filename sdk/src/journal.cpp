/*
 * Keeps two JSON stores for the process: a log of calls with their arguments, and scripted answers
 * by operation name. An engine method such as registerVideoFrameObserver records itself first,
 * then asks for a scripted answer and otherwise uses its own fallback. One mutex guards both
 * stores and is held for a single operation at a time.
 */
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "standin.h"

namespace standin {
namespace {
std::mutex g_mutex;
json g_journal = json::array();
json g_scripts = json::object();
}  // namespace

// Describes data without storing it whole: the checksum covers all n bytes, but only the first
// kJournalHead are kept.
json journalSummary(const char* p, size_t n, bool isText) {
  uLong crc = crc32(0L, Z_NULL, 0);
  for (size_t at = 0; at < n;) {
    // crc32 takes at most a uInt at once.
    size_t chunk = std::min<size_t>(n - at, 1u << 30);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(p + at), static_cast<uInt>(chunk));
    at += chunk;
  }
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08lx", static_cast<unsigned long>(crc & 0xffffffffUL));
  size_t head = std::min(n, kJournalHead);
  json h = isText ? json(std::string(p, head)) : json::array();
  if (!isText) {
    for (size_t i = 0; i < head; ++i) h.push_back(static_cast<uint8_t>(p[i]));
  }
  return {{"length", n}, {"crc32", hex}, {"head", std::move(h)}};
}

void journalRecord(const std::string& op, json args) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_journal.push_back({{"op", op}, {"args", std::move(args)}});
}

std::string journalDump() {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Bytes that are not valid UTF-8 are replaced instead of making dump throw; a head cut in the
  // middle of a character would be such a case.
  return g_journal.dump(-1, ' ', false, json::error_handler_t::replace);
}

void journalClear() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_journal = json::array();
}

void scriptSet(const std::string& op, const std::string& json_value) {
  json value = json::parse(json_value, nullptr, false);
  std::lock_guard<std::mutex> lock(g_mutex);
  // Text that is not JSON is kept as a string: 5 is a number and null a null, while hello becomes
  // "hello", for which scriptInt answers its fallback.
  g_scripts[op] = value.is_discarded() ? json(json_value) : value;
}

void scriptClear() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_scripts = json::object();
}

bool scriptGet(const std::string& op, json* out) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_scripts.find(op);
  if (it == g_scripts.end()) return false;
  if (out) *out = *it;
  return true;
}

int scriptInt(const std::string& op, int fallback) {
  json v;
  return scriptGet(op, &v) && v.is_number() ? intOf(v) : fallback;
}

int64_t scriptInt64(const std::string& op, int64_t fallback) {
  json v;
  return scriptGet(op, &v) && v.is_number() ? v.get<int64_t>() : fallback;
}

bool scriptNull(const std::string& op) {
  json v;
  return scriptGet(op, &v) && v.is_null();
}

}  // namespace standin
