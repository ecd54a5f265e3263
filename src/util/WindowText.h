// The text of a window or of a dialog item, whole, as UTF-16. UI thread.
#pragma once

#include <windows.h>

#include <string>

namespace parlix {

// Empty for a null window or one without text.
std::wstring WindowText(HWND window);
std::wstring DialogItemText(HWND dialog, int id);

}  // namespace parlix
