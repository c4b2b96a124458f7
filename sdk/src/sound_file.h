// Audio files read with libsndfile (WAV, FLAC, Ogg, MP3 and more).
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <string>

namespace standin {

class SoundFile {
 public:
  SoundFile() = default;
  ~SoundFile();
  SoundFile(const SoundFile&) = delete;
  SoundFile& operator=(const SoundFile&) = delete;

  // False when the file is missing or not audio libsndfile reads.
  bool open(const std::string& path);
  int64_t durationMs() const;
  // libsndfile reads one audio stream of a file.
  int tracks() const { return m_pFile ? 1 : 0; }
  // The peak of ms of audio from atMs on (wrapping round at the end), as a
  // volume from 0 to 255.
  int peakVolume(int64_t atMs, int ms);

 private:
  SNDFILE* m_pFile = nullptr;
  SF_INFO m_info{};
};

}  // namespace standin
