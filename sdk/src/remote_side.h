// The remote side of a call in a stand-in room: the remote users, what they
// publish, what the local user subscribes to and publishes, and what follows
// from it (room and engine events, remote frames, stream statistics). It runs
// on the room's worker; present() and setVolume() may be called from anywhere.
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "standin.h"

namespace standin {

// What the call needs of its room: the room handler behind its gate, the
// engine's listeners, and the worker's steps and clocks.
class CallHost {
 public:
  virtual ~CallHost() = default;
  virtual const std::string& roomId() const = 0;
  // Runs fn with the room handler unless the gate is closed.
  virtual void toRoom(const std::function<void(tavrortc::IRTCRoomEventHandler&)>& fn) = 0;
  // The engine's listeners; all null once the engine is gone.
  virtual Listeners listeners() = 0;
  // Worker only: step runs gapMs from now, before anything queued after the
  // action running now.
  virtual void then(int gapMs, std::function<void()> step) = 0;
  // Worker only: tick(n) firstUs from now, then every periodUs (n counts
  // intervals, those skipped after a stall included), until stopped; a clock
  // of the same key is replaced.
  virtual void clock(const std::string& key, int64_t periodUs, int64_t firstUs,
                     std::function<void(int64_t)> tick) = 0;
  virtual void stopClock(const std::string& key) = 0;
};

// A remote user as the parameter text or the driver describes it.
struct RemoteUserSpec {
  struct Video {
    int width;
    int height;
    int fps;
  };
  std::string uid;
  int streams = tavrortc::kMediaStreamTypeBoth;  // published on joining
  bool screen = false;                           // a screen published on joining
  Video video{640, 360, 15};
  Video screenVideo{1280, 720, 5};
  int sampleRate = 48000;
  int channels = 2;
};

// A user id text, or {uid, audio, video, screen}; false when json is neither.
bool parseRemoteUser(const json& j, RemoteUserSpec* out);

class RemoteSide {
 public:
  RemoteSide(CallHost& host, const json& params);

  // ---- worker only
  void join(const std::string& localUid, const tavrortc::RoomJoinConfig* config);
  void leave();
  bool joined() const { return m_joined; }
  void subscribe(const std::string& uid, int types, bool screen);
  void unsubscribe(const std::string& uid, int types, bool screen);
  void publishLocal(int types, bool screen, bool on);
  void setWanted(const std::string& uid, const tavrortc::RemoteVideoSettings& settings);
  // The driver's moves of one remote user.
  void userJoin(const RemoteUserSpec& spec);
  // reason: why subscriptions of what is unpublished stop (a remote state
  // change reason).
  void userPublish(const std::string& uid, int types, bool screen, bool on,
                   int reason = tavrortc::kRemoteAudioStateChangeReasonRemoteMuted);
  void userLeave(const std::string& uid, tavrortc::UserOfflineReason reason);
  // The room's periodic reports.
  void reportStats(int intervalMs);
  void reportQuality();
  // After the worker has ended: the subscriptions stop, reported to the
  // engine only (the room's gate is closed).
  void end();

  // ---- any thread
  std::vector<std::string> present();
  void setVolume(const std::string& uid, int volume);

 private:
  struct Peer {
    RemoteUserSpec spec;
    int seed = 0;         // tells the user's tone and colours
    int published = 0;    // main stream types
    bool screen = false;  // screen video published
  };
  struct Sub {
    int types = 0;  // subscribed media stream types
    RemoteUserSpec::Video video{0, 0, 0};
    double phase = 0;
    bool firstAudio = true;
    bool firstVideo = true;
    int64_t audioStartMs = 0;  // media time of tick 0
    int64_t videoStartMs = 0;
  };
  using SubKey = std::pair<std::string, bool>;  // user id, screen

  int seedOf(const std::string& uid);
  tavrortc::RemoteStreamKey streamKey(const SubKey& key) const;  // texts of key and the room
  // What one tick of a subscription's clock works with.
  struct Tick {
    Sub& sub;
    Peer& peer;
    Listeners l;
    tavrortc::RemoteStreamKey key;
  };
  // A tick of key's audio or video clock; nothing once the subscription or
  // the user is gone.
  void tick(const SubKey& key, int64_t n, bool audio);
  Peer* peer(const std::string& uid);
  tavrortc::SubscribeConfig info(const SubKey& key) const;
  RemoteUserSpec::Video delivered(const std::string& uid, bool screen) const;
  void startAudio(const SubKey& key);
  void startVideo(const SubKey& key);
  void audioTick(const SubKey& key, const Tick& t, int64_t n);
  void videoTick(const SubKey& key, const Tick& t, int64_t n);
  // Ends types of a subscription, reporting each stopped with reason.
  void stopSub(const SubKey& key, int types, int reason);
  void joinNext(size_t i);
  int elapsedMs() const;

  CallHost& m_host;
  std::vector<RemoteUserSpec> m_configured;

  // Worker only.
  bool m_joined = false;
  std::string m_localUid;
  std::chrono::steady_clock::time_point m_joinedAt;
  tavrortc::RemoteVideoSettings m_wantedAll;
  std::map<std::string, tavrortc::RemoteVideoSettings> m_wanted;
  std::map<std::string, Peer> m_peers;
  std::map<std::string, int> m_seeds;
  std::map<SubKey, Sub> m_subs;
  int m_localStreams = 0;
  bool m_localScreen = false;

  std::mutex m_mutex;
  std::vector<std::string> m_present;    // in joining order
  std::map<std::string, int> m_volumes;  // percent
};

}  // namespace standin
