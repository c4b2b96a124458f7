// Network settings: every call journaled; a network detection reports a probe
// of each link asked for every "network_detection_interval_ms" (default 1000)
// until stopNetworkDetection, or until three minutes have passed. A start
// that asks for neither link answers kInvalidArgument and changes nothing.
#include "standin.h"

namespace standin {
namespace {

using namespace tavrortc;

// Journals the network settings and plays a network detection on the engine's timer. The setters
// go through recorded(), which writes the call down and answers the script's number or 0, with no
// other effect. A detection is one repeating task under the key "network-detection":
// startNetworkDetection sets it up, and it ends either by itself at its last probe or through
// stopNetworkDetection. Both ends report through reportStopped, with reason 1 for the time limit
// and 0 for a stop by call.
constexpr int kDetectionLimitMs = 180000;
constexpr int kInvalidArgument = -2;

int recorded(const char* op, json args) {
  journalRecord(op, std::move(args));
  return scriptInt(op, 0);
}

void reportStopped(StandInVideo& engine, int reason) {
  if (auto* handler = engine.listeners().handler) {
    handler->onNetworkDetectionStopped(static_cast<NetworkDetectionStopReason>(reason));
  }
}

}  // namespace

int StandInVideo::setBusinessId(const char* business_id) {
  return recorded("setBusinessId", {{"business_id", text(business_id)}});
}
int StandInVideo::setPublishFallbackOption(int option) {
  return recorded("setPublishFallbackOption", {{"option", option}});
}
int StandInVideo::setSubscribeFallbackOption(int option) {
  return recorded("setSubscribeFallbackOption", {{"option", option}});
}
int StandInVideo::setRemoteUserPriority(const char* room_id, const char* user_id, int priority) {
  return recorded("setRemoteUserPriority",
                  {{"room_id", text(room_id)}, {"user_id", text(user_id)}, {"priority", priority}});
}
int StandInVideo::setRuntimeParameters(const char* json_string) {
  return recorded("setRuntimeParameters", {{"json_string", text(json_string)}});
}
// The key is journaled by its size through bytes(), not through text(), because a key may hold
// zero bytes or lack a terminator.
int StandInVideo::setEncryptInfo(int type, const char* key, int key_size) {
  return recorded("setEncryptInfo",
                  {{"type", type},
                   {"key", bytes(reinterpret_cast<const uint8_t*>(key), key_size)},
                   {"key_size", key_size}});
}
int StandInVideo::feedback(const ProblemFeedbackOption* options, int count,
                           const char* problem_desc) {
  json list = json::array();
  // Null options skip the loop and are journaled as null, which keeps them apart from an empty
  // array given with count 0.
  for (int i = 0; options && i < count; ++i) list.push_back(static_cast<int32_t>(options[i]));
  return recorded("feedback", {{"options", options ? list : json(nullptr)},
                               {"count", count},
                               {"problem_desc", text(problem_desc)}});
}

int StandInVideo::startNetworkDetection(bool is_test_uplink, int expected_uplink_bitrate,
                                        bool is_test_downlink, int expected_downlink_bitrate) {
  journalRecord("startNetworkDetection",
                {{"is_test_uplink", is_test_uplink},
                 {"expected_uplink_bitrate", expected_uplink_bitrate},
                 {"is_test_downlink", is_test_downlink},
                 {"expected_downlink_bitrate", expected_downlink_bitrate}});
  const bool any = is_test_uplink || is_test_downlink;
  int ret = scriptInt("startNetworkDetection", any ? 0 : kInvalidArgument);
  // A scripted failure starts nothing. A scripted 0 with neither link asked for is answered as 0,
  // yet still starts no probes.
  if (ret != 0 || !any) return ret;
  int period = intervalMs(params(), "network_detection_interval_ms");
  if (period == 0) period = 1000;
  // The default period gives 180000 / 1000 = 180 probes, and 7000 gives 25. A period above the
  // limit divides to 0, so max() keeps one probe.
  const int probes = std::max(1, kDetectionLimitMs / period);
  every("network-detection", period,
        [this, probes, is_test_uplink, expected_uplink_bitrate, is_test_downlink,
         expected_downlink_bitrate](int n) {
          auto* handler = listeners().handler;
          // Plausible links: the bitrate asked, a little jitter and loss.
          auto probe = [&](NetworkDetectionLinkType type, int expected) {
            int bitrate = expected > 0 ? expected : 1000;
            if (handler) {
              // The figures cycle with n, so runs repeat exactly: n = 10 gives 43, 0.01 and 7.
              handler->onNetworkDetectionResult(type, static_cast<NetworkQuality>(1), 40 + n % 7,
                                                0.01 * (n % 3), bitrate, 5 + n % 4);
            }
          };
          if (is_test_uplink) probe(kNetworkDetectionLinkTypeUp, expected_uplink_bitrate);
          if (is_test_downlink) {
            probe(static_cast<NetworkDetectionLinkType>(1), expected_downlink_bitrate);
          }
          if (n + 1 < probes) return true;
          reportStopped(*this, 1);  // the time limit
          return false;
        });
  return ret;
}

int StandInVideo::stopNetworkDetection() {
  int ret = recorded("stopNetworkDetection", json::object());
  // Asked before cancel(), which would remove the answer. Stopping with no detection running
  // therefore raises no event.
  bool running = scheduled("network-detection");
  cancel("network-detection");
  if (running) soon(0, [this] { reportStopped(*this, 0); });
  return ret;
}

}  // namespace standin
