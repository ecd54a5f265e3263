// Pictures of the plug-in's dialogs for the demo: the row of quick text
// buttons of the main window, the quick text dialog (opened through the
// first button's context menu, "Edit..."), the settings dialog (main menu
// command "Settings...") and the conversation dialog ("Conversation...").
// The dialogs are cancelled again, so nothing changes.
//
// Thread: the host's UI thread, with the plug-in started and its main window
// shown. The call returns when the dialogs have closed.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace hostsim {

// File names written into the output directory (24-bit BMP; ImageMagick's
// `convert` makes PNG files of them).
constexpr wchar_t kQuickTextRowPicture[] = L"quick-text-row.bmp";
constexpr wchar_t kQuickTextDialogPicture[] = L"quick-text-dialog.bmp";
constexpr wchar_t kSettingsDialogPicture[] = L"settings-dialog.bmp";
constexpr wchar_t kConversationDialogPicture[] = L"conversation-dialog.bmp";

// Saves the four pictures into `outputDirectory` (which must exist). False
// with a reason when a dialog did not open or a picture was not written.
bool SaveDialogScreenshots(HWND mainWindow, const std::wstring& outputDirectory,
                           std::string* error = nullptr);

// What the user saw while installing a voice archive.
struct InstallThroughSettings {
  std::wstring status;               // the download dialog's last status line
  std::vector<std::wstring> voices;  // the settings dialog's voice list afterwards
};

// Installs a voice archive as a user would: "Settings..." from the main
// window, "Download voices...", "Install from file...", the archive's path
// typed into the file dialog; then Close, and Cancel in the settings dialog
// (the installed voice reaches the plug-in all the same). False with a reason
// when a step did not happen or the installation failed.
bool InstallVoiceArchive(HWND mainWindow, const std::wstring& archive,
                         InstallThroughSettings& report, std::string* error = nullptr);

}  // namespace hostsim
