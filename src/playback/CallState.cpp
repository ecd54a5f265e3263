#include "playback/CallState.h"

namespace parlix {

std::set<uint32_t> SwitchedCalls;

}  // namespace parlix
