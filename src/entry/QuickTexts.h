// The six quick text buttons: captions and tooltips, click to speak or
// insert, the context menu and the quick text dialog. UI thread only.
#pragma once

#include "settings/Settings.h"

#include <windows.h>

#include <string>
#include <vector>

namespace parlix {

// Caption of a button: its Caption, else the start of its text, else "+".
std::wstring QuickTextCaption(const QuickText& quickText);
// Tooltip of button `index` (0 to 5).
std::wstring QuickTextTip(const QuickText& quickText, size_t index);

// Recomputes caption and tooltip of button `index`.
void RefreshQuickTextButton(int index);
// A click on button `index`, or Ctrl+(index + 1) in the input box.
void ClickQuickText(unsigned index);
void SendQuickText(int index);
void InsertQuickText(int index);
void EditQuickText(int index);
void ClearQuickText(int index);
// WM_CONTEXTMENU on button `index`; lParam as the message carries it.
void ShowQuickTextMenu(int index, LPARAM lParam);

}  // namespace parlix
