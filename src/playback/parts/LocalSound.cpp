/*
 * Plays a padded part from one static buffer through PlaySoundW; the earlier sound must be stopped
 * first, as each start overwrites that buffer.
 */
#include "playback/parts/LocalSound.h"

#include "playback/parts/EndRules.h"
#include "playback/parts/PartFiles.h"

#include <windows.h>
#include <mmsystem.h>

#include <vector>

namespace parlix {
namespace {

// PlaySoundW plays from this image asynchronously.
std::vector<uint8_t> g_localImage;

}  // namespace

bool PlayPartLocally(const SpeechPart& part, bool lastPart, uint32_t& durationMs) {
  durationMs = BuildPaddedWav(part, LeadMs(true), TailMs(lastPart), g_localImage);
  const DWORD flags = SND_ASYNC | SND_NODEFAULT | SND_MEMORY;
  if (PlaySoundW(reinterpret_cast<LPCWSTR>(g_localImage.data()), nullptr, flags)) return true;
  std::vector<uint8_t>().swap(g_localImage);
  return false;
}

void StopLocalSound() {
  // Stopping comes before freeing, since asynchronous playback still reads the image.
  PlaySoundW(nullptr, nullptr, 0);
  std::vector<uint8_t>().swap(g_localImage);
}

}  // namespace parlix
