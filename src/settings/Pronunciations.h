// How a typed text is spelt for the voice: the pronunciations the user listed
// replace whole words of the text handed to the speech library, and nothing
// else (the history, Repeat's name and the recalled texts keep what was
// typed). Every speak request builds its text here. Any thread; no state.
#pragma once

#include "settings/Settings.h"

#include <string>
#include <vector>

namespace parlix {

// Every whole word (or run of words) of `text` that matches a Write, case
// ignored, is replaced by its Say; a Write in capitals ("US") matches only
// the same capitals. A match must not continue a word on either side (an
// apostrophe before a letter continues it: "Don" is not in "don't"; a
// possessive "'s" after it does not); the longest Write wins where several
// match at one place; what a Say brings in is not matched again. Blank
// Writes are skipped.
std::wstring ApplyPronunciations(const std::wstring& text,
                                 const std::vector<Pronunciation>& pronunciations);

// The UTF-8 text for the speech library for a typed text.
std::string TextForSpeech(const std::wstring& typed,
                          const std::vector<Pronunciation>& pronunciations);

}  // namespace parlix
