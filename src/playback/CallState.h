// The calls the plug-in knows and has changed. Message window thread only;
// emptied by stop.
#pragma once

#include <cstdint>
#include <set>

namespace parlix {

// Calls whose input the plug-in switched to a file ("PlayAudioFile" succeeded).
extern std::set<uint32_t> SwitchedCalls;

}  // namespace parlix
