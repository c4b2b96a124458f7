// Audio mixing: each mix id is a player on the engine's timer thread, with the
// real duration of its file (libsndfile). It reports its states and, at its
// progress interval, its position; pause, speed and position change both.
#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>

#include "device_world.h"
#include "sound_file.h"

namespace standin {

using Clock = std::chrono::steady_clock;
using tavrortc::AudioMixingConfig;
using tavrortc::AudioMixingError;
using tavrortc::AudioMixingState;

namespace {
constexpr int64_t kMinProgressMs = 10;
constexpr int64_t kMaxProgressMs = 3600000;

// Zero or less means no reports. Other values are brought into range, so 3 becomes 10 and 5000000
// becomes 3600000, which also fits the int that arm passes on.
int64_t progressInterval(int64_t ms) {
  if (ms <= 0) return 0;
  return ms < kMinProgressMs ? kMinProgressMs : ms > kMaxProgressMs ? kMaxProgressMs : ms;
}

}  // namespace

// Players do not tick. Each stores how much it had played at an anchor time, and the position is
// worked out from the clock and the speed when asked for. A change settles that sum first, then
// arm sets the timers anew. m_mutex guards the players. Objects must be owned by a shared_ptr,
// because arm calls weak_from_this.
class MixingPlayers final : public tavrortc::IAudioMixingManager,
                            public std::enable_shared_from_this<MixingPlayers> {
 public:
  explicit MixingPlayers(DeviceWorld& world) : m_world(world) {}

  int startAudioMixing(int id, const char* path, const AudioMixingConfig* config) override {
    json record = nullptr;
    if (config) {
      record = {{"type", static_cast<int>(config->type)},
                {"play_count", config->play_count},
                {"position", config->position},
                {"callback_on_progress_interval", config->callback_on_progress_interval}};
    }
    return scriptedOr("startAudioMixing",
                      {{"mix_id", id}, {"file_path", text(path)}, {"config", record}},
                      [&] { return start(id, path, config ? *config : AudioMixingConfig()); });
  }
  int stopAudioMixing(int id) override {
    return scriptedOr("stopAudioMixing", {{"mix_id", id}}, [&] {
      return withPlayer(id, [&](Player& p, Clock::time_point) {
        // Read before drop, which destroys p. A player that was only preloaded goes without a
        // Stopped report.
        bool started = p.started;
        drop(id);
        if (started) report(id, tavrortc::kAudioMixingStateStopped);
        return 0;
      });
    });
  }
  int pauseAudioMixing(int id) override {
    return scriptedOr("pauseAudioMixing", {{"mix_id", id}}, [&] {
      return withPlayer(id, [&](Player& p, Clock::time_point now) {
        // Covers both a paused player and one that is only preloaded.
        if (!p.playing) return -3;
        // Must come before playing is cleared: played() ignores the time since the anchor for a
        // player that is not playing, so that stretch would be lost.
        settle(p, now);
        p.playing = false;
        arm(id, p, now);
        report(id, tavrortc::kAudioMixingStatePaused);
        return 0;
      });
    });
  }
  int resumeAudioMixing(int id) override {
    return scriptedOr("resumeAudioMixing", {{"mix_id", id}}, [&] {
      return withPlayer(id, [&](Player& p, Clock::time_point now) {
        if (!p.started || p.playing) return -3;
        // Moving the anchor to now leaves the paused time out of the position.
        p.anchor = now;
        p.playing = true;
        report(id, tavrortc::kAudioMixingStatePlaying);
        arm(id, p, now);
        return 0;
      });
    });
  }
  int preloadAudioMixing(int id, const char* path) override {
    return scriptedOr("preloadAudioMixing", {{"mix_id", id}, {"file_path", text(path)}},
                      [&] { return preload(id, path); });
  }
  int unloadAudioMixing(int id) override {
    return scriptedOr("unloadAudioMixing", {{"mix_id", id}}, [&] {
      return withPlayer(id, [&](Player& p, Clock::time_point) {
        bool started = p.started;
        drop(id);
        if (started) report(id, tavrortc::kAudioMixingStateStopped);
        return 0;
      });
    });
  }
  int setAudioMixingVolume(int id, int volume, int type) override {
    return scriptedOr("setAudioMixingVolume", {{"mix_id", id}, {"volume", volume}, {"type", type}},
                      [&] {
                        return withPlayer(id, [&](Player& p, Clock::time_point) {
                          if (volume < 0 || volume > 400) return -2;
                          p.volume = volume;
                          p.volumeType = type;
                          return 0;
                        });
                      });
  }
  int getAudioMixingDuration(int id) override {
    return scriptedOr("getAudioMixingDuration", {{"mix_id", id}}, [&] {
      return withPlayer(id, [&](Player& p, Clock::time_point) { return clampToInt(p.durationMs); });
    });
  }
  int getAudioMixingCurrentPosition(int id) override {
    return scriptedOr("getAudioMixingCurrentPosition", {{"mix_id", id}}, [&] {
      return withPlayer(
          id, [&](Player& p, Clock::time_point now) { return clampToInt(position(p, now)); });
    });
  }
  int setAudioMixingPosition(int id, int position) override {
    return scriptedOr("setAudioMixingPosition", {{"mix_id", id}, {"position", position}}, [&] {
      return withPlayer(id, [&](Player& p, Clock::time_point now) {
        // Without a known duration any position from 0 up is accepted.
        if (position < 0 || (p.durationMs > 0 && position >= p.durationMs)) return -2;
        settle(p, now);
        // Keeps the plays already finished. With a duration of 1000 and 2300 played, loopStart is
        // 2000, so position 500 gives 2500: still the third play.
        int64_t loopStart = p.durationMs > 0 ? p.playedMs / p.durationMs * p.durationMs : 0;
        p.playedMs = loopStart + position;
        arm(id, p, now);
        return 0;
      });
    });
  }
  int setAudioMixingDualMonoMode(int id, int mode) override {
    return setting("setAudioMixingDualMonoMode", id, "mode", mode, 0, 3, &Player::dualMonoMode);
  }
  int setAudioMixingPitch(int id, int pitch) override {
    return setting("setAudioMixingPitch", id, "pitch", pitch, -12, 12, &Player::pitch);
  }
  int setAudioMixingPlaybackSpeed(int id, int speed) override {
    return scriptedOr("setAudioMixingPlaybackSpeed", {{"mix_id", id}, {"speed", speed}}, [&] {
      return withPlayer(id, [&](Player& p, Clock::time_point now) {
        if (speed < 50 || speed > 200) return -2;
        // Books the time so far at the old speed. Otherwise 1000 ms played at 100 would count as
        // 2000 after a change to 200.
        settle(p, now);
        p.speed = speed;
        arm(id, p, now);
        return 0;
      });
    });
  }
  int setAudioMixingLoudness(int id, float loudness) override {
    return scriptedOr("setAudioMixingLoudness", {{"mix_id", id}, {"loudness", loudness}}, [&] {
      return withPlayer(id, [&](Player& p, Clock::time_point) {
        if (!std::isfinite(loudness)) return -2;
        p.loudness = loudness;
        return 0;
      });
    });
  }
  int setAudioMixingProgressInterval(int id, int64_t interval) override {
    return scriptedOr("setAudioMixingProgressInterval", {{"mix_id", id}, {"interval", interval}},
                      [&] {
                        return withPlayer(id, [&](Player& p, Clock::time_point now) {
                          // With 0, arm sets no new progress timer, and progressTick answers false
                          // at its next run.
                          p.progressMs = progressInterval(interval);
                          settle(p, now);
                          arm(id, p, now);
                          return 0;
                        });
                      });
  }
  int getAudioTrackCount(int id) override {
    return scriptedOr("getAudioTrackCount", {{"mix_id", id}}, [&] {
      return withPlayer(id, [&](Player& p, Clock::time_point) { return p.tracks; });
    });
  }
  int selectAudioTrack(int id, int index) override {
    // The real upper limit is the file's track count, which setting checks for this field.
    return setting("selectAudioTrack", id, "audio_track_index", index, 0, INT_MAX, &Player::track);
  }

 private:
  struct Player {
    std::string path;
    int64_t durationMs = 0;
    int tracks = 0;
    bool started = false;  // false while only preloaded
    bool playing = false;  // false while paused
    tavrortc::AudioMixingType type = tavrortc::kAudioMixingTypePlayoutAndPublish;
    int playCount = 1;     // 0 or less: until stopped
    int64_t playedMs = 0;  // over all plays, at anchor
    // The moment at which playedMs was right; it matters only while playing.
    Clock::time_point anchor;
    int speed = 100;  // percent
    int64_t progressMs = 0;
    int volume = 100;
    int volumeType = 0;
    int dualMonoMode = 0;
    int pitch = 0;
    int track = 0;
    float loudness = 0;
  };

  // Names such as mix.7.end and mix.7.progress keep the timers of different players and kinds
  // apart.
  static std::string key(int id, const char* what) {
    return "mix." + std::to_string(id) + "." + what;
  }

  // Microseconds times percent, divided by 1000 × 100, gives milliseconds of the file: 2000000 us
  // at speed 150 is 3000 ms.
  static int64_t played(const Player& p, Clock::time_point now) {
    if (!p.playing) return p.playedMs;
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(now - p.anchor).count();
    return p.playedMs + us * p.speed / 100000;
  }
  // Within the current play; at the end once the last play is over (its end
  // task may not have run yet).
  static int64_t position(const Player& p, Clock::time_point now) {
    // Also keeps the remainder below from dividing by zero.
    if (p.durationMs <= 0) return 0;
    int64_t at = played(p, now);
    // With a duration of 1000 and 2 plays, 1500 played gives 500, but 2000 gives 1000, where the
    // remainder alone would jump back to 0.
    if (p.playCount > 0 && at >= p.durationMs * p.playCount) return p.durationMs;
    return at % p.durationMs;
  }
  // Has to run before playing, speed or playedMs changes, since played() applies the current
  // values to the whole time since the anchor.
  static void settle(Player& p, Clock::time_point now) {
    p.playedMs = played(p, now);
    p.anchor = now;
  }

  // Runs body on the player of id under the lock; -2 when there is none.
  template <class Body>
  int withPlayer(int id, Body body) {
    // Held while body runs, so body must not lock m_mutex again. The player passed to body is gone
    // once body calls drop.
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_players.find(id);
    return it == m_players.end() ? -2 : body(it->second, Clock::now());
  }

  // Shared by the plain int settings. Both limits are inclusive; a track must also be below the
  // player's track count, so a file with 2 tracks takes 0 and 1.
  int setting(const char* op, int id, const char* name, int value, int low, int high,
              int Player::*field) {
    return scriptedOr(op, {{"mix_id", id}, {name, value}}, [&] {
      return withPlayer(id, [&](Player& p, Clock::time_point) {
        if (value < low || value > high || (field == &Player::track && value >= p.tracks)) {
          return -2;
        }
        p.*field = value;
        return 0;
      });
    });
  }

  // Sets the end and the progress reports of a playing player; p is settled
  // at now. A paused or dropped player's tasks end by themselves. Under the lock.
  void arm(int id, Player& p, Clock::time_point now) {
    (void)now;
    if (!p.playing) return;
    // Weak, so a pending timer neither keeps this object alive nor touches it once it is gone.
    std::weak_ptr<MixingPlayers> self = weak_from_this();
    if (p.playCount > 0) {
      int64_t left = p.durationMs * p.playCount - p.playedMs;
      // What is left of the file, turned into real time and rounded up so as not to fire just
      // short of the end: 1000 ms at speed 150 gives 100149 / 150 = 667.
      int64_t ms = left > 0 ? (left * 100 + p.speed - 1) / p.speed : 0;
      // A delay cut to INT_MAX fires before the end; endTick then sees that the player is not done
      // and arms it again.
      m_world.engine().after(key(id, "end"), static_cast<int>(std::min<int64_t>(ms, INT_MAX)),
                             [self, id] {
                               if (auto players = self.lock()) players->endTick(id);
                             });
    }
    if (p.progressMs > 0) {
      m_world.engine().every(key(id, "progress"), static_cast<int>(p.progressMs), [self, id](int) {
        auto players = self.lock();
        return players && players->progressTick(id);
      });
    }
  }

  void drop(int id) { m_players.erase(id); }

  void report(int id, AudioMixingState state,
              AudioMixingError error = tavrortc::kAudioMixingErrorOk) {
    // Callers may hold m_mutex, so the handler is handed to the world's post instead of being
    // called here, where a call back into this class would block. The handler is looked up when
    // the posted task runs.
    m_world.post([this, id, state, error] {
      if (auto* handler = m_world.engine().listeners().handler) {
        handler->onAudioMixingStateChanged(id, state, error);
      }
    });
  }

  // False once the player no longer plays or reports.
  bool progressTick(int id) {
    int64_t at = 0;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      auto it = m_players.find(id);
      if (it == m_players.end() || !it->second.playing || it->second.progressMs <= 0) return false;
      // Taken under the lock, but the handler is called after it is released, so it may pause,
      // seek or stop this same player.
      at = position(it->second, Clock::now());
    }
    if (auto* handler = m_world.engine().listeners().handler) {
      handler->onAudioMixingPlayingProgress(id, at);
    }
    return true;
  }

  void endTick(int id) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      auto it = m_players.find(id);
      if (it == m_players.end() || !it->second.playing) return;
      Player& p = it->second;
      Clock::time_point now = Clock::now();
      // The timer came before the real end, so the progress is settled and the remaining time
      // armed again.
      if (played(p, now) < p.durationMs * p.playCount) {
        settle(p, now);
        arm(id, p, now);
        return;
      }
      // Dropped before the report, so the id is already free when the handler hears that the
      // player finished.
      drop(id);
    }
    report(id, tavrortc::kAudioMixingStateFinished);
  }

  int start(int id, const char* path, const AudioMixingConfig& config) {
    if (!path) return -2;
    SoundFile file;
    // Opened before taking the lock, so reading a file does not hold up the other players.
    bool readable = file.open(path);
    std::lock_guard<std::mutex> lock(m_mutex);
    // A player already under this id is replaced without a Stopped report, and its volume, pitch
    // and other settings go with it. This happens even when the new file cannot be opened.
    drop(id);
    if (!readable) {
      // The call itself still answers 0; the failure reaches the caller through the handler only.
      report(id, tavrortc::kAudioMixingStateFailed, tavrortc::kAudioMixingErrorCanNotOpen);
      return 0;
    }
    Clock::time_point now = Clock::now();
    Player& p = m_players[id];
    p.path = path;
    p.durationMs = file.durationMs();
    p.tracks = file.tracks();
    p.started = true;
    p.playing = true;
    p.type = config.type;
    p.playCount = config.play_count;
    // A start position outside the file begins at 0: with a duration of 3000, position 2999 is
    // kept and 3000 is not.
    p.playedMs = config.position > 0 && config.position < p.durationMs ? config.position : 0;
    p.anchor = now;
    p.progressMs = progressInterval(config.callback_on_progress_interval);
    // Posted before arm, so Playing goes ahead of what the timers report, even for a file of zero
    // length whose end is due at once.
    report(id, tavrortc::kAudioMixingStatePlaying);
    arm(id, p, now);
    return 0;
  }

  int preload(int id, const char* path) {
    if (!path) return -2;
    SoundFile file;
    bool readable = file.open(path);
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_players.find(id);
    // A started player is refused even while paused; one that was only preloaded may be replaced.
    if (it != m_players.end() && it->second.started) return -3;
    if (!readable) {
      drop(id);
      report(id, tavrortc::kAudioMixingStateFailed, tavrortc::kAudioMixingErrorCanNotOpen);
      return 0;
    }
    // A fresh Player drops settings made on an earlier preload. started stays false, so
    // resumeAudioMixing answers -3 until startAudioMixing builds a new player, reading the file
    // again.
    Player& p = m_players[id] = Player();
    p.path = path;
    p.durationMs = file.durationMs();
    p.tracks = file.tracks();
    report(id, tavrortc::kAudioMixingStatePreloaded);
    return 0;
  }

  DeviceWorld& m_world;
  std::mutex m_mutex;
  std::map<int, Player> m_players;
};

std::shared_ptr<MixingPlayers> makeMixingPlayers(DeviceWorld& world) {
  return std::make_shared<MixingPlayers>(world);
}

// The conversion is done here because it needs the full class definition, which only this source
// file has.
tavrortc::IAudioMixingManager* mixingManagerOf(MixingPlayers& players) { return &players; }

}  // namespace standin
