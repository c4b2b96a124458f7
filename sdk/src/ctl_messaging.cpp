// Messaging outside rooms. login reports its result, logout its end,
// setServerParams its result; getPeerOnlineStatus answers from the parameter
// key "online_users" (ids of simulated users who are online). Every send
// reports its result with the id it answered; a message to an online user
// comes back from that user, all its bytes. Sends, setServerParams and
// getPeerOnlineStatus need a login: without one they answer and report
// kErrorNotLoggedIn (as the status of getPeerOnlineStatus), and a send to a
// user who is not online reports kErrorPeerOffline.
#include <algorithm>

#include "standin.h"

namespace standin {
namespace {

using namespace tavrortc;

// Simulates login and messages outside rooms. Operations journal their arguments and decide the
// outcome at once from m_loggedIn and the "online_users" parameter; those with a result then queue
// a handler call kResultMs later. Queued calls carry their own copies of ids and bodies, because
// the caller's pointers may be gone by then. The returned value can be scripted separately, so it
// may differ from the error that the handler is given.
constexpr int kResultMs = 20;
constexpr int kErrorNotLoggedIn = -1006;
constexpr int kErrorPeerOffline = -1005;
// One counter serves text, binary and server messages, and every engine in the process. It is
// atomic because sends may come from several threads.
std::atomic<int64_t> g_nextMessageId{1};

int recorded(const char* op, json args) {
  journalRecord(op, std::move(args));
  return scriptInt(op, 0);
}

bool online(const json& params, const std::string& uid) {
  const json& users = params.value("online_users", json());
  // A missing or non-array parameter means nobody is online. Entries must be strings: the number
  // 42 does not match the id "42".
  return users.is_array() && std::find(users.begin(), users.end(), json(uid)) != users.end();
}

}  // namespace

int64_t StandInVideo::login(const char* token, const char* uid) {
  journalRecord("login", {{"token", text(token)}, {"uid", text(uid)}});
  int64_t ret = scriptInt64("login", 0);
  std::string user = uid ? uid : "";
  // An empty token is refused as invalid.
  int error = token && *token ? 0 : -1000;
  // Set at once and not with the report, so a send directly after login already counts as logged
  // in. A refused login also ends an earlier one.
  m_loggedIn = error == 0;
  auto started = std::chrono::steady_clock::now();
  soon(kResultMs, [this, user, error, started] {
    // Measured when the task runs, so it reflects the real delay and not just the nominal 20 ms.
    int elapsed = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::steady_clock::now() - started)
                                       .count());
    if (auto* handler = listeners().handler) handler->onLoginResult(user.c_str(), error, elapsed);
  });
  return ret;
}

int StandInVideo::logout() {
  int ret = recorded("logout", json::object());
  // Takes effect before onLogout arrives, so sends made in between already fail. The report comes
  // even if there was no login.
  m_loggedIn = false;
  soon(kResultMs, [this] {
    if (auto* handler = listeners().handler) handler->onLogout();
  });
  return ret;
}

int StandInVideo::updateLoginToken(const char* token) {
  return recorded("updateLoginToken", {{"token", text(token)}});
}

int StandInVideo::setServerParams(const char* signature, const char* url) {
  journalRecord("setServerParams", {{"signature", text(signature)}, {"url", text(url)}});
  const int error = m_loggedIn ? 0 : kErrorNotLoggedIn;
  soon(kResultMs, [this, error] {
    if (auto* handler = listeners().handler) handler->onServerParamsSetResult(error);
  });
  // Unless scripted otherwise, the caller gets the same error that the handler is told later.
  return scriptInt("setServerParams", error);
}

int StandInVideo::getPeerOnlineStatus(const char* peer_user_id) {
  journalRecord("getPeerOnlineStatus", {{"peer_user_id", text(peer_user_id)}});
  std::string peer = peer_user_id ? peer_user_id : "";
  const bool loggedIn = m_loggedIn;
  // One number carries both meanings: 1 for online, 0 for offline, and the negative error when
  // there is no login.
  int status = !loggedIn ? kErrorNotLoggedIn : online(params(), peer) ? 1 : 0;
  soon(kResultMs, [this, peer, status] {
    if (auto* handler = listeners().handler) handler->onGetPeerOnlineStatus(peer.c_str(), status);
  });
  // An offline peer is still a successful query, so this returns 0 while the reported status is 0
  // too.
  return scriptInt("getPeerOnlineStatus", loggedIn ? 0 : kErrorNotLoggedIn);
}

int64_t StandInVideo::sendUserMessageOutsideRoom(const char* uid, const char* message,
                                                 MessageConfig config) {
  journalRecord("sendUserMessageOutsideRoom",
                {{"uid", text(uid)}, {"message", text(message)}, {"config", config}});
  // The counter advances even when a script supplies the id, because the argument is evaluated
  // before the call.
  int64_t id = scriptInt64("sendUserMessageOutsideRoom", g_nextMessageId++);
  std::string user = uid ? uid : "";
  std::string body = message ? message : "";
  // The login is checked first, so without one an offline user also gives -1006 and not -1005. The
  // config has no influence on the outcome.
  int error = !m_loggedIn ? kErrorNotLoggedIn : online(params(), user) ? 0 : kErrorPeerOffline;
  soon(kResultMs, [this, id, error, user, body] {
    auto* handler = listeners().handler;
    if (!handler) return;
    handler->onUserMessageSendResultOutsideRoom(id, error);
    // Runs in the same task as the send result, so the sender learns the id's result before the
    // echo arrives.
    if (error == 0) handler->onUserMessageReceivedOutsideRoom(user.c_str(), body.c_str());
  });
  return id;
}

int64_t StandInVideo::sendUserBinaryMessageOutsideRoom(const char* uid, int length,
                                                       const uint8_t* message,
                                                       MessageConfig config) {
  journalRecord("sendUserBinaryMessageOutsideRoom", {{"uid", text(uid)},
                                                     {"length", length},
                                                     {"message", bytes(message, length)},
                                                     {"config", config}});
  int64_t id = scriptInt64("sendUserBinaryMessageOutsideRoom", g_nextMessageId++);
  std::string user = uid ? uid : "";
  std::vector<uint8_t> body;
  // A null message or a length of 0 or less leaves the body empty. The send still goes ahead and
  // is reported.
  if (message && length > 0) body.assign(message, message + length);
  int error = !m_loggedIn ? kErrorNotLoggedIn : online(params(), user) ? 0 : kErrorPeerOffline;
  soon(kResultMs, [this, id, error, user, body] {
    auto* handler = listeners().handler;
    if (!handler) return;
    handler->onUserMessageSendResultOutsideRoom(id, error);
    if (error == 0) {
      // The length comes from the copied body and not from the argument, so a null message with
      // length 5 arrives as 0 bytes.
      handler->onUserBinaryMessageReceivedOutsideRoom(user.c_str(), static_cast<int>(body.size()),
                                                      body.data());
    }
  });
  return id;
}

namespace {

// The server's answer to a message: "ack" and the message's byte count.
void reportServerResult(StandInVideo& engine, int64_t id, int error, size_t size) {
  // A message of 12 bytes is answered with "ack 12". msg only points into this string, so the
  // handler must copy the text to keep it. The text is filled in even when error is not 0.
  std::string ack = "ack " + std::to_string(size);
  ServerACKMsg msg;
  msg.length = static_cast<int>(ack.size());
  msg.ACKMsg = ack.c_str();
  if (auto* handler = engine.listeners().handler)
    handler->onServerMessageSendResult(id, error, msg);
}

}  // namespace

int64_t StandInVideo::sendServerMessage(const char* message) {
  journalRecord("sendServerMessage", {{"message", text(message)}});
  int64_t id = scriptInt64("sendServerMessage", g_nextMessageId++);
  // Counts bytes up to the terminating null, not characters, so a two-byte UTF-8 letter counts as
  // 2.
  size_t size = message ? std::char_traits<char>::length(message) : 0;
  int error = m_loggedIn ? 0 : kErrorNotLoggedIn;
  soon(kResultMs, [this, id, error, size] { reportServerResult(*this, id, error, size); });
  return id;
}

int64_t StandInVideo::sendServerBinaryMessage(int length, const uint8_t* message) {
  journalRecord("sendServerBinaryMessage",
                {{"length", length}, {"message", bytes(message, length)}});
  int64_t id = scriptInt64("sendServerBinaryMessage", g_nextMessageId++);
  // A negative length counts as 0; converting it straight to size_t would give a huge number.
  size_t size = length > 0 ? static_cast<size_t>(length) : 0;
  int error = m_loggedIn ? 0 : kErrorNotLoggedIn;
  soon(kResultMs, [this, id, error, size] { reportServerResult(*this, id, error, size); });
  return id;
}

}  // namespace standin
