// What the recording, speech recognition, transcoding, push and public-stream
// operations start. One world thread per engine, spawned by the first start,
// reports the outcomes in the order the operations were called and runs what
// goes on: recordings write the microphone's tone as WAV through libsndfile,
// speech recognition sends texts, live transcodings deliver mixed frames and
// played public streams hand frames to their sinks. The parameter text may set
//   "recording_progress_interval_ms" (default 1000),
//   "asr_interval_ms" (default 1000) and "asr_messages" (texts sent first).
// The world thread holds the world's lock while it calls listeners, so a stop
// operation returns only once no call of what it stops runs or follows.
#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>
#include <set>

#include "frames.h"
#include "stream_params.h"

namespace standin {

using namespace tavrortc;
using Clock = std::chrono::steady_clock;

namespace {

// The world thread wakes about this often, so a report, text or frame can come a tick or so after
// it falls due.
constexpr int kTickMs = 5;
constexpr int kMaxSide = 4096;
constexpr int kMaxFps = 60;
constexpr const char* kSentence = "the quick brown fox jumps over the lazy dog";
constexpr int kInvalidArgument = -2;
constexpr int kWrongState = -3;

// Both limits are inclusive. A zero rate must fail here because periodOf divides by it.
bool videoValid(int width, int height, int fps) {
  return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide && fps > 0 &&
         fps <= kMaxFps;
}

// Null becomes an empty string. The copy matters because reports run later on the world thread,
// when the caller's pointer may be gone.
std::string owned(const char* s) { return s ? s : ""; }

// Whole microseconds, rounded down: 15 frames a second gives 66666. The rate must not be zero.
Clock::duration periodOf(int fps) { return std::chrono::microseconds(1000000 / fps); }

// Frames of a moving pattern at one size and rate.
struct FrameClock {
  // The rate starts at 1 so that periodOf has a valid divisor before the real values are set.
  int width = 0, height = 0, fps = 1;
  int n = 0;
  // Due from the moment of creation, so the first frame goes out on the next step without waiting
  // a period.
  Clock::time_point due = Clock::now();

  // The next frame when it is due, else null; the caller releases it.
  IVideoFrame* next(Clock::time_point now) {
    if (now < due) return nullptr;
    due = nextDue(due, periodOf(fps), now);  // a late world skips frames rather than bursting
    VideoFrameSpec spec;
    spec.width = width;
    spec.height = height;
    // Counts frames made, not periods passed: after a skipped stretch the pattern goes on from
    // where it was.
    spec.seed = n++;
    spec.timestamp = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    return newVideoFrame(makePixels(spec));
  }
};

// A recording to a WAV file, in 10 ms blocks: of what the microphone captures
// for the main stream, of a tone for the others. The file is written off the
// world's lock, under the recording's own; the world thread reports what was
// written by then.
struct Recording {
  StreamIndex index = kStreamIndexMain;
  StandInVideo* engine = nullptr;
  std::string path;
  // Set by open(), before any write.
  Clock::time_point start = Clock::now();
  // Under the world's lock; none until the file is open.
  Clock::time_point progressDue = Clock::time_point::max();

  // Closes the file if nobody has; after an earlier finish, m_file is null and this does nothing.
  ~Recording() { finish(Clock::now()); }

  // The result points into path, so it is good only while this recording lives. The reports
  // capture the shared pointer for that reason.
  RecordingInfo info() const {
    RecordingInfo i;
    i.file_path = path.c_str();
    return i;
  }

  // Locked because the recording is already in the world's list, so the world thread may call
  // write meanwhile.
  bool open(int sampleRate, int channels) {
    std::lock_guard<std::mutex> lock(m_mutex);
    block.m_sampleRate = sampleRate;
    block.m_channels = channels;
    SF_INFO format{};
    format.samplerate = sampleRate;
    format.channels = channels;
    format.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    // On failure this is null, which turns every later write and finish into a no-op.
    m_file = sf_open(path.c_str(), SFM_WRITE, &format);
    // Taken after the file is made, so the time spent making it does not count as audio to be
    // written.
    start = Clock::now();
    return m_file != nullptr;
  }

  // Writes the blocks due by now; nothing once finished.
  void write(Clock::time_point now) {
    std::lock_guard<std::mutex> lock(m_mutex);
    writeLocked(now);
  }

  // Writes the blocks due by now and closes the file, complete.
  void finish(Clock::time_point now) {
    std::lock_guard<std::mutex> lock(m_mutex);
    writeLocked(now);
    if (m_file) sf_close(m_file);
    m_file = nullptr;
  }

  // Called by step with the world's lock held, so the order is the world's lock, then this one.
  // Code that runs under this lock must not take the world's.
  RecordingProgress progress() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_written;
  }

 private:
  // The caller holds m_mutex. The milliseconds since start are compared with those written, and
  // whole 10 ms blocks fill the gap. With 10 written and 37 due, two blocks go out and written
  // becomes 30; the other 7 ms wait for the next call, or are left out if this was the finish.
  void writeLocked(Clock::time_point now) {
    if (!m_file) return;
    int64_t due = std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count();
    int64_t written = static_cast<int64_t>(m_written.duration);
    if (written + 10 > due) return;
    for (; written + 10 <= due; written += 10) {
      if (index == kStreamIndexMain) {
        // The phase is carried from block to block so that the tone continues smoothly across
        // their borders.
        engine->captureMicrophone(block, 10, &phase);
      } else {
        fillTone(block, 10, 440, &phase);
      }
      // The count is of 16-bit samples over all channels, while m_size is in bytes. A 10 ms stereo
      // block at 48000 Hz has 1920 bytes, so 960 samples.
      sf_write_short(m_file, reinterpret_cast<const short*>(block.m_samples.data()),
                     block.m_size / 2);
    }
    // The duration is also the write position: the next call resumes from it.
    m_written.duration = static_cast<unsigned long long>(written);
    struct stat st {};
    if (stat(path.c_str(), &st) == 0)
      m_written.file_size = static_cast<unsigned long long>(st.st_size);
  }

  // Guards the members below, and keeps a late write from touching a file that finish has closed.
  std::mutex m_mutex;
  SNDFILE* m_file = nullptr;
  StandInAudioFrame block;
  double phase = 0;
  RecordingProgress m_written;
};

// A task is stored only after its observer and video values have passed the checks in
// startTranscoding, so step calls the observer without testing it. The observer is not owned.
struct Transcoding {
  std::string taskId;
  ITranscoderObserver* observer = nullptr;
  FrameClock frames;
};

struct Play {
  std::string id;
  FrameClock frames;
};

}  // namespace

// Operations change the state at once under m_mutex and queue a note for what listeners should
// hear; run delivers the notes on the engine's thread. A change and its note are made under one
// lock, so the thread cannot see one without the other.
class StandInVideo::StreamWorld {
 public:
  explicit StreamWorld(StandInVideo& engine) : m_engine(engine) {}

  // A new engine: nothing of the last one remains (its thread has been joined).
  void restart() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Makes the next note spawn a thread for the new engine. Left true, reports would queue with
    // nothing to deliver them.
    m_running = false;
    m_notes.clear();
    m_recordings.clear();
    m_asr.reset();
    m_transcodings.clear();
    m_pushes.clear();
    m_published.clear();
    m_ended.clear();
    m_transcoderObserver = nullptr;
    m_plays.clear();
    const json& p = m_engine.params();
    // Zero stands for an interval that is not set, and is replaced by the default; the same goes
    // for the speech interval below.
    m_progressMs = intervalMs(p, "recording_progress_interval_ms");
    if (!m_progressMs) m_progressMs = 1000;
    m_asrMs = intervalMs(p, "asr_interval_ms");
    if (!m_asrMs) m_asrMs = 1000;
    m_asrTexts.clear();
    // Anything but an array counts as no texts, and entries that are not strings are passed over.
    const json& texts = p.value("asr_messages", json());
    for (const json& t : texts.is_array() ? texts : json::array()) {
      if (t.is_string()) m_asrTexts.push_back(t.get<std::string>());
    }
    const json& a = p.value("local_audio", json());
    m_sampleRate = clampSampleRate(positiveInt(a, "sample_rate", 48000));
    m_channels = clampChannels(positiveInt(a, "channels", 2));
    // The same test as the one that starts the frames in sim_media.cpp. If the two differed, sinks
    // would get frames from both places or from neither.
    m_sinksFedElsewhere =
        p.contains("public_stream_video") &&
        (p["public_stream_video"].is_object() ||
         (p["public_stream_video"].is_boolean() && p["public_stream_video"].get<bool>()));
  }

  // The file is made off the lock; until then the recording is held in place
  // (a second start of its stream is refused) and writes nothing.
  int startRecording(StreamIndex index, const std::string& dir) {
    // Shared, because the list, the world thread's copy of it and the queued reports may each
    // outlast the others.
    auto rec = std::make_shared<Recording>();
    rec->index = index;
    rec->engine = &m_engine;
    if (!dir.empty()) {
      auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count();
      // With directory "/tmp/rec", index 1 and time 5000 the path is
      // "/tmp/rec/recording_1_5000.wav"; a slash already at the end is not doubled.
      rec->path = dir + (dir.back() == '/' ? "" : "/") + "recording_" +
                  std::to_string(static_cast<int>(index)) + "_" + std::to_string(ms) + ".wav";
    }
    int sampleRate, channels;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      for (auto& r : m_recordings) {
        // Refused by the return value alone; no report is queued.
        if (r->index == index) return kWrongState;
      }
      sampleRate = m_sampleRate;
      channels = m_channels;
      m_recordings.push_back(rec);
    }
    // An empty directory counts as a file that could not be opened and takes the same error path.
    bool opened = !dir.empty() && rec->open(sampleRate, channels);
    std::unique_lock<std::mutex> lock(m_mutex);
    // Searched by pointer, not by stream index: the stream may have been stopped and started again
    // meanwhile, and the entry with this index would then be another recording.
    auto held = std::find(m_recordings.begin(), m_recordings.end(), rec);
    if (held == m_recordings.end()) {
      // Stopped (or the engine shut down) while the file was made.
      lock.unlock();
      // The stop may have called finish before the file was open, when there was nothing to close,
      // so it is closed here.
      rec->finish(Clock::now());
      return 0;
    }
    if (!opened) {
      // Frees the stream for another start. The caller still gets 0; the failure arrives through
      // the handler.
      m_recordings.erase(held);
      note([this, rec] {
        if (auto* h = m_engine.listeners().handler) {
          h->onRecordingStateUpdate(rec->index, kRecordingStateError,
                                    kRecordingErrorCodeNoPermission, rec->info());
        }
      });
      return 0;
    }
    // Until now this was the largest time point, which kept step from reporting progress on a file
    // not yet open.
    rec->progressDue = rec->start + std::chrono::milliseconds(m_progressMs);
    note([this, rec] {
      if (auto* h = m_engine.listeners().handler) {
        h->onRecordingStateUpdate(rec->index, kRecordingStateProcessing, kRecordingErrorCodeOk,
                                  rec->info());
      }
    });
    return 0;
  }

  // The file is complete when this returns; it is finished off the lock.
  void stopRecording(StreamIndex index) {
    std::shared_ptr<Recording> rec;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      for (auto it = m_recordings.begin(); it != m_recordings.end(); ++it) {
        if ((*it)->index != index) continue;
        rec = *it;
        // Once out of the list, the recording gets no more progress reports. The world thread may
        // still hold it in its copy, but a write after finish does nothing.
        m_recordings.erase(it);
        break;
      }
      if (!rec) {
        // Nothing records this stream: the stop fails.
        note([this, index] {
          if (auto* h = m_engine.listeners().handler) {
            h->onRecordingStateUpdate(index, kRecordingStateError, kRecordingErrorCodeOther,
                                      RecordingInfo());
          }
        });
        return;
      }
    }
    // Done before the note is queued, so success is reported for a file that is already closed.
    rec->finish(Clock::now());
    std::lock_guard<std::mutex> lock(m_mutex);
    note([this, rec] {
      if (auto* h = m_engine.listeners().handler) {
        h->onRecordingStateUpdate(rec->index, kRecordingStateSuccess, kRecordingErrorCodeOk,
                                  rec->info());
      }
    });
  }

  void startASR(bool hasAppId, ISpeechRecognitionEventHandler* handler) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A new start ends the running session, even when the new one is then refused for its missing
    // app_id.
    m_asr.reset();
    if (!hasAppId) {
      note([handler] { handler->onError(kInvalidArgument, "app_id is empty"); });
      return;
    }
    auto asr = std::make_shared<Asr>();
    asr->handler = handler;
    asr->due = Clock::now() + std::chrono::milliseconds(m_asrMs);
    // Success is reported before the first text: the text waits for this note.
    note([this, asr] {
      asr->handler->onSuccess();
      // The session may have been stopped or replaced while the note waited. The comparison keeps
      // an old note from marking a newer session as started, or from using a null one.
      if (m_asr == asr) m_asr->started = true;
    });
    m_asr = asr;
  }

  void stopASR() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_asr.reset();
  }

  void startTranscoding(const std::string& taskId, ITranscoderParam* param,
                        ITranscoderObserver* observer) {
    TranscoderValues v;
    bool ok = transcoderValues(param, &v) && observer &&
              videoValid(v.video.width, v.video.height, v.video.fps);
    std::lock_guard<std::mutex> lock(m_mutex);
    // A running task of the same id ends here, even if the new values turn out to be invalid. This
    // also keeps ids unique in the list.
    eraseTranscoding(taskId);
    // Remembered even for a failed start, so that later calls on unknown tasks have somewhere to
    // report.
    if (observer) m_transcoderObserver = observer;
    StreamMixingErrorCode error =
        ok ? kStreamMixingErrorCodeOK : kStreamMixingErrorCodeInvalidParam;
    if (observer) {
      note([observer, taskId, ok, error] {
        observer->onStreamMixingEvent(
            ok ? kStreamMixingEventStartSuccess : kStreamMixingEventStartFailed, taskId.c_str(),
            error, kStreamMixingTypeByServer);
      });
    }
    if (!ok) return;
    Transcoding t;
    t.taskId = taskId;
    t.observer = observer;
    t.frames.width = v.video.width;
    t.frames.height = v.video.height;
    t.frames.fps = v.video.fps;
    // The first frame cannot come before the start report: step runs the queued notes ahead of the
    // frames.
    m_transcodings.push_back(t);
  }

  void updateTranscoding(const std::string& taskId, ITranscoderParam* param) {
    TranscoderValues v;
    bool ok = transcoderValues(param, &v) && videoValid(v.video.width, v.video.height, v.video.fps);
    std::lock_guard<std::mutex> lock(m_mutex);
    Transcoding* t = findTranscoding(taskId);
    if (!t) {
      failUnknownTask(kStreamMixingEventUpdateFailed, taskId);
      return;
    }
    // A refused update leaves the task running at its old size and rate.
    if (ok) {
      t->frames.width = v.video.width;
      t->frames.height = v.video.height;
      t->frames.fps = v.video.fps;
    }
    // The note captures the observer and not t, which points into a vector that may change before
    // the note runs.
    ITranscoderObserver* observer = t->observer;
    note([observer, taskId, ok] {
      observer->onStreamMixingEvent(
          ok ? kStreamMixingEventUpdateSuccess : kStreamMixingEventUpdateFailed, taskId.c_str(),
          ok ? kStreamMixingErrorCodeOK : kStreamMixingErrorCodeInvalidParam,
          kStreamMixingTypeByServer);
    });
  }

  void stopTranscoding(const std::string& taskId) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Transcoding* t = findTranscoding(taskId);
    if (!t) {
      failUnknownTask(kStreamMixingEventStopFailed, taskId);
      return;
    }
    // Read before the erase, which leaves t dangling.
    ITranscoderObserver* observer = t->observer;
    eraseTranscoding(taskId);
    note([observer, taskId] {
      observer->onStreamMixingEvent(kStreamMixingEventStopSuccess, taskId.c_str(),
                                    kStreamMixingErrorCodeOK, kStreamMixingTypeByServer);
    });
  }

  void startPush(const std::string& taskId, bool hasUri, ISingleStreamPushObserver* observer) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Without a uri nothing is kept, so a later stop of this task finds nothing and reports
    // nothing.
    if (hasUri) m_pushes[taskId] = observer;
    note([observer, taskId, hasUri] {
      if (!hasUri) {
        observer->onStreamPushEvent(kSingleStreamPushEventFailed, taskId.c_str(), kInvalidArgument);
        return;
      }
      // Both events come from one note, so no other queued report falls between them.
      observer->onStreamPushEvent(kSingleStreamPushEventStart, taskId.c_str(), 0);
      observer->onStreamPushEvent(kSingleStreamPushEventSuccess, taskId.c_str(), 0);
    });
  }

  void stopPush(const std::string& taskId) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_pushes.find(taskId);
    if (it == m_pushes.end()) return;
    ISingleStreamPushObserver* observer = it->second;
    m_pushes.erase(it);
    note([observer, taskId] {
      observer->onStreamPushEvent(kSingleStreamPushEventStop, taskId.c_str(), 0);
    });
  }

  // A push, or an update of a stream pushed before.
  void publish(const std::string& id, IPublicStreamParam* param, bool update) {
    PublicStreamValues v;
    bool ok = publicStreamValues(param, &v);
    std::lock_guard<std::mutex> lock(m_mutex);
    int error = ok ? 0 : kInvalidArgument;
    // Invalid values take precedence: an update with bad values for a stream not pushed gives
    // kInvalidArgument, one with good values kWrongState.
    if (ok && update && !m_published.count(id)) error = kWrongState;
    if (error == 0) {
      m_published[id] = v;
      // Playing goes on too: unpublish leaves the play in m_plays, and step skips it only while
      // its id is in m_ended.
      m_ended.erase(id);
      auto play = m_plays.find(id);
      if (play != m_plays.end()) showVideo(v.video, &play->second.frames);
    }
    std::string roomId = v.room_id;
    note([this, roomId, id, error] {
      if (auto* h = m_engine.listeners().handler) {
        h->onPushPublicStreamResult(roomId.c_str(), id.c_str(), error);
      }
    });
  }

  // The stream ends: its players get no more frames.
  void unpublish(const std::string& id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // An id that was not pushed here is not marked as ended, so it can still be played as a stream
    // from elsewhere.
    if (m_published.erase(id)) m_ended.insert(id);
  }

  void startPlay(const std::string& id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // An earlier play of this stream is dropped first, so a start that fails leaves none running.
    m_plays.erase(id);
    Play play;
    play.id = id;
    // Used for a stream not pushed here, or one whose pushed size or rate showVideo does not
    // accept.
    play.frames.width = 640;
    play.frames.height = 360;
    play.frames.fps = 15;
    auto pushed = m_published.find(id);
    if (pushed != m_published.end()) showVideo(pushed->second.video, &play.frames);
    VideoFrameInfo info;
    info.width = play.frames.width;
    info.height = play.frames.height;
    // A stream pushed here and stopped is gone; others are pushed elsewhere.
    int error = id.empty() ? kInvalidArgument : m_ended.count(id) ? kWrongState : 0;
    // For an id pushed and then stopped, the handler gets kWrongState and no first-frame calls.
    // For one never pushed here it gets 0, then both first-frame calls, ahead of the frames
    // themselves.
    note([this, id, info, error] {
      auto* h = m_engine.listeners().handler;
      if (!h) return;
      h->onPlayPublicStreamResult(id.c_str(), error);
      if (error != 0) return;
      h->onFirstPublicStreamVideoFrameDecoded(id.c_str(), info);
      h->onFirstPublicStreamAudioFrame(id.c_str());
    });
    if (error == 0) m_plays[id] = play;
  }

  void stopPlay(const std::string& id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_plays.erase(id);
  }

 private:
  struct Asr {
    ISpeechRecognitionEventHandler* handler = nullptr;
    bool started = false;
    // Indexes m_asrTexts; once past its end, the fixed sentence is sent instead.
    size_t sent = 0;
    Clock::time_point due;
  };

  // Queues what the world thread reports next, in order; starts the thread.
  void note(std::function<void()> report) {
    // The caller holds m_mutex, which guards both the queue and m_running; that is what keeps two
    // operations from each spawning a thread.
    m_notes.push_back(std::move(report));
    if (!m_running) {
      m_running = true;
      m_engine.spawn([this] { run(); });
    }
  }

  // The pushed stream's video as its players see it, when the stand-in can show it.
  static void showVideo(const PublicStreamVideoParam& v, FrameClock* frames) {
    // Values that fail leave the clock as it was, so its rate stays usable by periodOf.
    if (!videoValid(v.width, v.height, v.fps)) return;
    frames->width = v.width;
    frames->height = v.height;
    frames->fps = v.fps;
  }

  // An update or stop of a task that does not run, reported to the observer
  // of the engine's transcodings (none before the first start).
  void failUnknownTask(StreamMixingEvent event, const std::string& taskId) {
    ITranscoderObserver* observer = m_transcoderObserver;
    if (!observer) return;
    note([observer, event, taskId] {
      observer->onStreamMixingEvent(event, taskId.c_str(), kStreamMixingErrorCodeNotStarted,
                                    kStreamMixingTypeByServer);
    });
  }

  // The pointer holds until m_transcodings next changes, so it must not be kept beyond the
  // caller's lock.
  Transcoding* findTranscoding(const std::string& taskId) {
    for (auto& t : m_transcodings) {
      if (t.taskId == taskId) return &t;
    }
    return nullptr;
  }
  void eraseTranscoding(const std::string& taskId) {
    for (auto it = m_transcodings.begin(); it != m_transcodings.end(); ++it) {
      if (it->taskId == taskId) {
        m_transcodings.erase(it);
        return;
      }
    }
  }

  void run() {
    // The sleep fails when the engine stops, which ends the loop.
    while (m_engine.sleepFor(kTickMs)) {
      Clock::time_point now = Clock::now();
      std::vector<std::shared_ptr<Recording>> recordings;
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Copying the shared pointers lets the files be written without the world's lock, and
        // keeps a recording alive if it is stopped during its write.
        recordings = m_recordings;
      }
      // Written before step, so the progress reported in this tick includes these blocks.
      for (auto& rec : recordings) rec->write(now);
      std::lock_guard<std::mutex> lock(m_mutex);
      step(now);
    }
    // The engine shuts down: files are finished, off the lock, without
    // further reports.
    std::vector<std::shared_ptr<Recording>> recordings;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_notes.clear();
      // Emptying the list also tells a startRecording still making its file that it is no longer
      // wanted; it then closes the file itself.
      recordings.swap(m_recordings);
    }
    for (auto& rec : recordings) rec->finish(Clock::now());
  }

  // The caller holds m_mutex. Notes run first, so the result of a start reaches its listener
  // before any text or frame that follows from it.
  void step(Clock::time_point now) {
    std::deque<std::function<void()>> notes;
    // Taken out as a whole, so the loop below walks a queue that nothing can add to.
    notes.swap(m_notes);
    for (auto& report : notes) report();
    for (auto& rec : m_recordings) {
      if (now < rec->progressDue) continue;
      rec->progressDue = nextDue(rec->progressDue, std::chrono::milliseconds(m_progressMs), now);
      if (auto* h = m_engine.listeners().handler) {
        h->onRecordingProgressUpdate(rec->index, rec->progress(), rec->info());
      }
    }
    // The due time may pass before the success report has run; started holds the text back until
    // then.
    if (m_asr && m_asr->started && now >= m_asr->due) {
      m_asr->due = nextDue(m_asr->due, std::chrono::milliseconds(m_asrMs), now);
      size_t n = m_asr->sent++;
      // With two configured texts, n of 0 and 1 send them, and n of 2 and above sends kSentence.
      m_asr->handler->onMessage(n < m_asrTexts.size() ? m_asrTexts[n].c_str() : kSentence);
    }
    for (auto& t : m_transcodings) {
      if (IVideoFrame* frame = t.frames.next(now)) {
        t.observer->onStreamMixingVideoFrame(t.taskId.c_str(), frame);
        // The world drops its own reference as soon as the observer returns.
        frame->release();
      }
    }
    // Must stay below the transcodings, whose frames go to observers and not to sinks.
    if (m_sinksFedElsewhere) return;
    for (auto& entry : m_plays) {
      if (m_ended.count(entry.first)) continue;
      if (IVideoFrame* frame = entry.second.frames.next(now)) {
        m_engine.callPublicStreamSink(entry.first, frame);
        frame->release();
      }
    }
  }

  StandInVideo& m_engine;
  std::mutex m_mutex;
  // True once this engine's thread has been spawned; restart alone sets it back.
  bool m_running = false;
  std::deque<std::function<void()>> m_notes;
  std::vector<std::shared_ptr<Recording>> m_recordings;
  // The pointer itself identifies a session, which is how a waiting success note tells whether its
  // own is still current.
  std::shared_ptr<Asr> m_asr;
  std::vector<Transcoding> m_transcodings;
  std::map<std::string, ISingleStreamPushObserver*> m_pushes;
  std::map<std::string, PublicStreamValues> m_published;
  std::set<std::string> m_ended;  // pushed here, then stopped
  // Outlives the tasks it came with: stopping a task twice reports the second stop here as not
  // started.
  ITranscoderObserver* m_transcoderObserver = nullptr;
  std::map<std::string, Play> m_plays;
  int m_progressMs = 1000;
  int m_asrMs = 1000;
  std::vector<std::string> m_asrTexts;
  int m_sampleRate = 48000;
  int m_channels = 2;
  // "public_stream_video" already hands frames to every sink that is set.
  bool m_sinksFedElsewhere = false;
};

// Made on first use and kept for later engines, which is why restart clears each member by hand.
StandInVideo::StreamWorld& StandInVideo::streams() {
  if (!m_streams) m_streams = std::make_shared<StreamWorld>(*this);
  return *m_streams;
}

namespace {

json recordingConfigJson(const RecordingConfig& c) {
  return {{"dir_path", text(c.dir_path)}, {"file_type", static_cast<int>(c.file_type)}};
}

// A null config is journaled as a JSON null, so a refused call still leaves a record.
// pushParamJson does the same.
json asrConfigJson(const ASRConfig* c) {
  if (!c) return nullptr;
  return {{"app_id", text(c->app_id)},
          {"user_id", text(c->user_id)},
          {"authorization_type", static_cast<int>(c->authorization_type)},
          {"access_token", text(c->access_token)},
          {"secret_key", text(c->secret_key)},
          {"cluster", text(c->cluster)}};
}

json pushParamJson(const PushSingleStreamParam* p) {
  if (!p) return nullptr;
  return {{"room_id", text(p->room_id)},
          {"user_id", text(p->user_id)},
          {"uri", text(p->uri)},
          {"is_screen_stream", p->is_screen_stream}};
}

// Journals op and answers its scripted result, or 0.
int recorded(const char* op, json args) {
  // A scripted result changes just what is returned. With -1 scripted for "stopASR", the caller
  // gets -1 and the session is stopped all the same.
  journalRecord(op, std::move(args));
  return scriptInt(op, 0);
}

void startWorld(StandInVideo& engine) { engine.streams().restart(); }

SimRegistration registration("streams", &startWorld);

}  // namespace

int StandInVideo::startFileRecording(StreamIndex type, RecordingConfig config,
                                     RecordingType recording_type) {
  journalRecord("startFileRecording", {{"type", static_cast<int>(type)},
                                       {"config", recordingConfigJson(config)},
                                       {"recording_type", static_cast<int>(recording_type)}});
  json scripted;
  // Unlike in recorded, a scripted number replaces the operation: no recording starts and no
  // report follows. A scripted value of another type is ignored.
  if (scriptGet("startFileRecording", &scripted) && scripted.is_number()) return scripted;
  return streams().startRecording(type, owned(config.dir_path));
}

int StandInVideo::stopFileRecording(StreamIndex type) {
  int ret = recorded("stopFileRecording", {{"type", static_cast<int>(type)}});
  // A stop with nothing recording still returns 0 or the scripted value; the error goes to the
  // handler.
  streams().stopRecording(type);
  return ret;
}

int StandInVideo::startASR(const ASRConfig* config, ISpeechRecognitionEventHandler* handler) {
  int ret =
      recorded("startASR", {{"config", asrConfigJson(config)}, {"handler", handler != nullptr}});
  // Checked after journaling, so refused calls are recorded too, and ahead of a scripted result,
  // which is not returned here.
  if (!config || !handler) return kInvalidArgument;
  // An app_id that is null or empty is reported through the handler's onError, not by the return
  // value.
  streams().startASR(config->app_id && *config->app_id, handler);
  return ret;
}

int StandInVideo::stopASR() {
  int ret = recorded("stopASR", json::object());
  streams().stopASR();
  return ret;
}

int StandInVideo::startLiveTranscoding(const char* task_id, ITranscoderParam* param,
                                       ITranscoderObserver* observer) {
  int ret = recorded(
      "startLiveTranscoding",
      {{"task_id", text(task_id)}, {"param", paramId(param)}, {"observer", observer != nullptr}});
  // A null observer is not refused here: startTranscoding then ends any task of this id, keeps no
  // new one and reports nothing.
  streams().startTranscoding(owned(task_id), param, observer);
  return ret;
}

int StandInVideo::updateLiveTranscoding(const char* task_id, ITranscoderParam* param) {
  int ret =
      recorded("updateLiveTranscoding", {{"task_id", text(task_id)}, {"param", paramId(param)}});
  streams().updateTranscoding(owned(task_id), param);
  return ret;
}

int StandInVideo::stopLiveTranscoding(const char* task_id) {
  int ret = recorded("stopLiveTranscoding", {{"task_id", text(task_id)}});
  streams().stopTranscoding(owned(task_id));
  return ret;
}

int StandInVideo::startPushSingleStreamToCDN(const char* task_id, PushSingleStreamParam* param,
                                             ISingleStreamPushObserver* observer) {
  int ret = recorded("startPushSingleStreamToCDN", {{"task_id", text(task_id)},
                                                    {"param", pushParamJson(param)},
                                                    {"observer", observer != nullptr}});
  // The observer is called without a check when the note runs, so null must be turned away here.
  if (!param || !observer) return kInvalidArgument;
  streams().startPush(owned(task_id), param->uri && *param->uri, observer);
  return ret;
}

int StandInVideo::stopPushStreamToCDN(const char* task_id) {
  int ret = recorded("stopPushStreamToCDN", {{"task_id", text(task_id)}});
  streams().stopPush(owned(task_id));
  return ret;
}

int StandInVideo::startPushPublicStream(const char* public_stream_id, IPublicStreamParam* param) {
  int ret = recorded("startPushPublicStream",
                     {{"public_stream_id", text(public_stream_id)}, {"param", paramId(param)}});
  streams().publish(owned(public_stream_id), param, false);
  return ret;
}

int StandInVideo::updatePublicStreamParam(const char* public_stream_id, IPublicStreamParam* param) {
  int ret = recorded("updatePublicStreamParam",
                     {{"public_stream_id", text(public_stream_id)}, {"param", paramId(param)}});
  // The flag is the one difference from a push: an id not currently pushed is then reported as
  // kWrongState.
  streams().publish(owned(public_stream_id), param, true);
  return ret;
}

int StandInVideo::stopPushPublicStream(const char* public_stream_id) {
  int ret = recorded("stopPushPublicStream", {{"public_stream_id", text(public_stream_id)}});
  streams().unpublish(owned(public_stream_id));
  return ret;
}

int StandInVideo::startPlayPublicStream(const char* public_stream_id) {
  int ret = recorded("startPlayPublicStream", {{"public_stream_id", text(public_stream_id)}});
  // The outcome comes through onPlayPublicStreamResult; the return value does not show whether the
  // stream can be played.
  streams().startPlay(owned(public_stream_id));
  return ret;
}

int StandInVideo::stopPlayPublicStream(const char* public_stream_id) {
  int ret = recorded("stopPlayPublicStream", {{"public_stream_id", text(public_stream_id)}});
  // Takes the world's lock, so a frame being handed to the sink by step is finished before this
  // returns, and step hands over no more.
  streams().stopPlay(owned(public_stream_id));
  return ret;
}

}  // namespace standin
