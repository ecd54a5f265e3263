// Which call a text is spoken into, and whether a call the host refused to
// play into has gone. Reads the known calls; no state. Message window thread
// only.
#pragma once

#include <cstdint>

namespace parlix {

// The host's current call when it is one we know, else the lowest known; 0
// when no call is known (the text plays locally).
uint32_t ChooseCall();
// The host no longer knows the call ("GetCallAudioState" answers -5): it has
// ended, though its "CLOSED" event may still be on its way.
bool CallHasGone(uint32_t uid);

}  // namespace parlix
