/*
 * Opens a sound file through libsndfile and answers its length and how loud a stretch of it is.
 * open() must succeed first: until then the queries answer 0. The handle is closed by the next
 * open() or the destructor, and peakVolume moves its read position.
 */
#include "sound_file.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace standin {

SoundFile::~SoundFile() {
  if (m_pFile) sf_close(m_pFile);
}

bool SoundFile::open(const std::string& path) {
  if (m_pFile) sf_close(m_pFile);
  m_info = SF_INFO{};
  m_pFile = sf_open(path.c_str(), SFM_READ, &m_info);
  if (m_pFile && (m_info.samplerate <= 0 || m_info.channels <= 0)) {
    sf_close(m_pFile);
    m_pFile = nullptr;
  }
  return m_pFile != nullptr;
}

int64_t SoundFile::durationMs() const {
  if (!m_pFile || m_info.frames <= 0) return 0;
  return static_cast<int64_t>(m_info.frames) * 1000 / m_info.samplerate;
}

int SoundFile::peakVolume(int64_t atMs, int ms) {
  if (!m_pFile || m_info.frames <= 0 || ms <= 0) return 0;
  sf_count_t start = static_cast<sf_count_t>(atMs * m_info.samplerate / 1000) % m_info.frames;
  // At most a second of it.
  sf_count_t want = std::clamp<sf_count_t>(static_cast<sf_count_t>(ms) * m_info.samplerate / 1000,
                                           1, m_info.samplerate);
  // Reads in blocks of at most 4096 frames to keep the buffer small.
  std::vector<short> samples(static_cast<size_t>(std::min<sf_count_t>(want, 4096)) *
                             m_info.channels);
  int peak = 0;
  sf_count_t at = start;
  while (want > 0 && sf_seek(m_pFile, at, SEEK_SET) >= 0) {
    sf_count_t chunk = std::min<sf_count_t>(want, samples.size() / m_info.channels);
    sf_count_t got = sf_readf_short(m_pFile, samples.data(), chunk);
    if (got <= 0) break;
    for (sf_count_t i = 0; i < got * m_info.channels; ++i)
      peak = std::max(peak, std::abs(samples[i]));
    want -= got;
    // In a file of 1000 frames, 300 frames from 900 are read as 100, then 200 from the start.
    at = (at + got) % m_info.frames;
  }
  return std::min(255, peak * 255 / 32767);
}

}  // namespace standin
