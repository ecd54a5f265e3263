// Pictures of the plug-in's dialogs for the demo: the row of quick text
// buttons of the main window, the quick text dialog (opened through the
// first button's context menu, "Edit...") and the settings dialog (main menu
// command "Settings..."). Both dialogs are cancelled again, so nothing
// changes.
//
// Thread: the host's UI thread, with the plug-in started and its main window
// shown. The call returns when both dialogs have closed.
#pragma once

#include <windows.h>

#include <string>

namespace hostsim {

// File names written into the output directory (24-bit BMP; ImageMagick's
// `convert` makes PNG files of them).
constexpr wchar_t kQuickTextRowPicture[] = L"quick-text-row.bmp";
constexpr wchar_t kQuickTextDialogPicture[] = L"quick-text-dialog.bmp";
constexpr wchar_t kSettingsDialogPicture[] = L"settings-dialog.bmp";

// Saves the three pictures into `outputDirectory` (which must exist). False
// with a reason when a dialog did not open or a picture was not written.
bool SaveDialogScreenshots(HWND mainWindow, const std::wstring& outputDirectory,
                           std::string* error = nullptr);

}  // namespace hostsim
