// A part played on the local sound device (no call, or a host that cannot
// play into calls). Owns the image PlaySoundW plays from, which stays
// untouched until the sound is stopped. Message window thread only.
#pragma once

#include "playback/parts/SpokenText.h"

#include <cstdint>

namespace parlix {

// Starts the part with the local lead; false when the device refuses.
// `durationMs` is that of the padded sound.
bool PlayPartLocally(const SpeechPart& part, bool lastPart, uint32_t& durationMs);
// Stops the sound (if any) and releases its image.
void StopLocalSound();

}  // namespace parlix
