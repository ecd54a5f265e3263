// Where a long first sentence may be cut so that its first clause can be
// spoken while the rest is still being synthesised.
#pragma once

#include <cstddef>
#include <string>

namespace parlix {

// A first sentence of more words than this is cut at a clause boundary.
constexpr size_t kLongSentenceWords = 12;

// The length in bytes of the first clause of `text` (UTF-8), boundary mark
// included, when its first sentence has more than kLongSentenceWords words and
// a clause boundary (comma, semicolon or colon followed by a blank, or a dash
// between blanks; never inside a number such as "2,500" or "10:30") with at
// least two words on either side within that sentence; 0 otherwise. The
// sentence ends where EndsSentenceAt says.
size_t FirstClauseEnd(const std::string& text);

}  // namespace parlix
