// The "Pronunciations" dialog (resource 600), opened from the settings
// dialog: the list of pronunciations as lines "written = said". UI thread
// only; modal.
#pragma once

#include "settings/Settings.h"

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

namespace parlix {

// One line per pronunciation, "Write = Say", CR LF between them.
std::wstring PronunciationLines(const std::vector<Pronunciation>& pronunciations);

// The lines read back: each splits at its first "=" and both sides are
// trimmed; blank lines are skipped. False, with `badLine` the 1-based number
// of the first line without "=" or with nothing before it, when one is there.
bool ReadPronunciationLines(const std::wstring& lines, std::vector<Pronunciation>& pronunciations,
                            size_t& badLine);

// Runs the dialog over `owner`; true after OK with the list replaced, false
// with it untouched.
bool RunPronunciationsDialog(HINSTANCE instance, HWND owner,
                             std::vector<Pronunciation>& pronunciations);

}  // namespace parlix
