#include <mutex>

#include "standin.h"

namespace standin {
namespace {
std::mutex g_mutex;
json g_journal = json::array();
json g_scripts = json::object();
}  // namespace

void journalRecord(const std::string& op, json args) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_journal.push_back({{"op", op}, {"args", std::move(args)}});
}

std::string journalDump() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_journal.dump(-1, ' ', false, json::error_handler_t::replace);
}

void journalClear() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_journal = json::array();
}

void scriptSet(const std::string& op, const std::string& json_value) {
  json value = json::parse(json_value, nullptr, false);
  std::lock_guard<std::mutex> lock(g_mutex);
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
  return scriptGet(op, &v) && v.is_number() ? v.get<int>() : fallback;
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
