// Whether bytes are well-formed UTF-8, as a strict converter takes them: no
// overlong forms, no surrogates, nothing beyond U+10FFFF, no cut sequence.
// Any thread; no state.
#pragma once

#include <string>

namespace parlix {

bool IsWellFormedUtf8(const std::string& text);

}  // namespace parlix
