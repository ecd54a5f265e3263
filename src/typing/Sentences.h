// Where a sentence typed into the input box is finished: its mark (".", "?"
// or "!") followed by a blank or a line break. Plain text; any thread.
#pragma once

#include <cstddef>
#include <string>

namespace parlix {

// The first finished sentence of `text`: returns its length up to and with
// its mark (0 when no sentence is finished) and sets `restStart` to where the
// rest begins, after the blank or line break.
size_t FinishedSentenceLength(const std::wstring& text, size_t& restStart);

}  // namespace parlix
