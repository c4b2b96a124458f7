// The engine's audio device manager.
#include "standin.h"

namespace standin {
namespace {

// Provides the audio device manager, created on first request and kept in m_pAudioDeviceManager
// for later calls.
class StandInAudioDeviceManager final : public tavrortc::IAudioDeviceManager {};

}  // namespace

tavrortc::IAudioDeviceManager* StandInVideo::getAudioDeviceManager() {
  journalRecord("getAudioDeviceManager", json::object());
  // A scripted null is answered before anything is created.
  if (scriptNull("getAudioDeviceManager")) return nullptr;
  std::lock_guard<std::mutex> lock(m_audioMutex);
  // Created under the lock, so concurrent first calls share one object.
  if (m_pAudioDeviceManager == nullptr) m_pAudioDeviceManager = new StandInAudioDeviceManager();
  return m_pAudioDeviceManager;
}

}  // namespace standin
