// What a word is, for every part of the plug-in that looks for words: the
// words learned and completed, and the words the pronunciations replace.
// Any thread; no state.
#pragma once

#include <cstddef>
#include <string>

namespace parlix {

// The straight and the typographic apostrophe.
bool IsApostrophe(wchar_t c);

// True when text[at] belongs to a word: a word character (IsWordCharacter),
// or an apostrophe with a word character on both sides ("don't",
// "rock'n'roll"); a quote around a word ('so') is no part of it.
bool IsWordPartAt(const std::wstring& text, size_t at);

}  // namespace parlix
