// Where a sentence typed into the input box is finished: the blank or line
// break just typed at the caret follows a mark that ends a sentence
// (util/SentenceEnd). A recalled, pasted or edited text finishes nothing by
// itself. Plain text; any thread.
#pragma once

#include <cstddef>
#include <string>

namespace parlix {

// `beforeCaret` is the box's text before the caret, ending with the blank or
// line break just typed (CR LF counts as one). When that finished a
// sentence, the length of the text up to and with its mark; 0 otherwise.
size_t SentenceFinishedAtCaret(const std::wstring& beforeCaret);

}  // namespace parlix
