// The accessible names of the main window's controls whose names follow
// what they show or would act on: plain text functions, no windows. The
// fixed names are given where the controls are made (window/MainWindow).
#pragma once

#include "settings/Settings.h"

#include <string>

namespace parlix {

// "Status: " and the status line's text; "Status" while it is empty.
std::wstring StatusLineName(const std::wstring& status);

// "Activity: " and the activity line's text while something is generated or
// plays. When nothing is, the name says that the last text has finished, so
// that the change of name tells a screen reader that a text was spoken.
std::wstring ActivityLineName(const std::wstring& activity, bool hasLastItem,
                              const std::wstring& lastItemText);

// What Stop would stop: the text playing, or the texts being generated.
std::wstring StopButtonName(bool busy, const std::wstring& playingText);
// What Repeat would repeat.
std::wstring RepeatButtonName(bool hasLastItem, const std::wstring& lastItemText);

// A quick text button is named by its whole text (the caption may be cut);
// an empty one says how to define it. Its shortcut is "Ctrl+" and the
// button's number (index 0 to 5).
std::wstring QuickTextButtonName(const QuickText& quickText);
std::wstring QuickTextButtonShortcut(size_t index);

}  // namespace parlix
