// Where a sentence ends, for every part of the plug-in that needs to know:
// the first sentence that may be cut at a clause, and the sentences typed
// into the input box that are sent one by one. Any thread; no state.
#pragma once

#include <cstddef>
#include <string>

namespace parlix {

// True when the mark at `at` ("." "?" or "!") ends a sentence: a blank
// (space, tab, CR, LF) or the end of the text follows it ("3.5" goes on), and
// a full stop is not that of a common abbreviation ("Dr.", "e.g.", "etc.")
// or of an initial ("J."). The pronoun "I" is a word, not an initial.
bool EndsSentenceAt(const std::wstring& text, size_t at);
// The same for UTF-8 text.
bool EndsSentenceAt(const std::string& text, size_t at);

}  // namespace parlix
