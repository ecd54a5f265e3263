/*
 * Opens the plug-in's dialogs by sending messages to its main window, and works them from inside
 * with a DialogScript. The script has to exist before the message is sent, because the send
 * returns only after the menus and dialogs have closed. The steps write their results through
 * references into the caller's variables, which are read after the send. Failures go through Fail,
 * which fills the optional error text.
 */
#include "DemoDialogs.h"

#include "DialogDriver.h"
#include "HostSim.h"
#include "UiDriver.h"
#include "resource.h"

namespace hostsim {

namespace {

constexpr int kRowMargin = 4;
constexpr wchar_t kSettingsTitle[] = L"Parlix settings";
constexpr wchar_t kDownloadTitle[] = L"Download voices";

// The result is false in every case, so callers can write `return saved || Fail(...)`.
bool Fail(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
  return false;
}

// The quick text buttons with a small margin, in the main window's client
// coordinates.
RECT QuickTextRow(HWND mainWindow) {
  RECT row = {};
  for (int i = 0; i < parlix_ui::kQuickTextButtonCount; ++i) {
    HWND button = GetDlgItem(mainWindow, IDC_QUICK_TEXT_FIRST + i);
    // A missing button is left out of the row instead of failing the picture.
    if (button == nullptr) continue;
    RECT place = {};
    GetWindowRect(button, &place);
    // Treats the rectangle as two points and converts them from screen to client coordinates.
    MapWindowPoints(nullptr, mainWindow, reinterpret_cast<POINT*>(&place), 2);
    // UnionRect ignores an empty rectangle, so the zeroed start value does not stretch the row to
    // the window's corner.
    UnionRect(&row, &row, &place);
  }
  InflateRect(&row, kRowMargin, kRowMargin);
  return row;
}

// Waits for the dialog titled `title`, saves its client area and cancels it.
DialogStep Picture(const wchar_t* title, const std::wstring& path, bool& saved,
                   std::string& reason) {
  // `saved` and `reason` are held by reference and must outlive the script; `path` is copied into
  // the step.
  return DialogStep{title, [&saved, &reason, path](HWND dialog) {
                      saved = SaveWindowBitmap(dialog, path, &reason);
                      PostClick(dialog, IDCANCEL);
                    },
                    kDialogClass, {}};
}

bool QuickTextDialogPicture(HWND mainWindow, const std::wstring& path, std::string* error) {
  bool saved = false;
  std::string reason;
  DialogScript script({MenuStep([](HWND menu) { ChooseMenuItem(menu, IDM_QUICK_EDIT); }),
                       Picture(L"Quick text button", path, saved, reason)});
  HWND first = GetDlgItem(mainWindow, IDC_QUICK_TEXT_FIRST);
  // A position of -1 is what Windows sends when the context menu is asked for from the keyboard,
  // so no mouse position is involved.
  SendMessageW(mainWindow, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(first), -1);
  // Two separate failures: a step that did not run is explained by the script, a picture that was
  // not written by `reason`.
  if (!script.Finished()) return Fail(error, "quick text dialog: " + script.Problems());
  return saved || Fail(error, "quick text dialog: " + reason);
}

// A dialog that a main window command opens.
bool CommandDialogPicture(HWND mainWindow, int command, const wchar_t* title,
                          const std::wstring& path, std::string* error) {
  bool saved = false;
  std::string reason;
  DialogScript script({Picture(title, path, saved, reason)});
  // The command's dialog runs inside this call, and the script's step acts on it there.
  SendMessageW(mainWindow, WM_COMMAND, MAKEWPARAM(command, 0), 0);
  if (!script.Finished()) return Fail(error, ToUtf8(title) + ": " + script.Problems());
  return saved || Fail(error, ToUtf8(title) + ": " + reason);
}

std::wstring DownloadStatus(HWND dialog) {
  return WindowText(GetDlgItem(dialog, IDC_DOWNLOAD_STATUS));
}

}  // namespace

bool InstallVoiceArchive(HWND mainWindow, const std::wstring& archive,
                         InstallThroughSettings& report, std::string* error) {
  if (!IsWindow(mainWindow)) return Fail(error, "no main window");
  // The dialogs are nested: settings opens download, which opens the file dialog, and they close
  // in reverse order. Two titles therefore appear twice, and the order of the steps tells the
  // visits apart.
  const std::vector<DialogStep> steps = {
      {kSettingsTitle, [](HWND settings) { PostClick(settings, IDC_SET_DOWNLOAD_VOICES); },
       kDialogClass, {}},
      // The list is fetched first; the button waits until no job runs.
      {kDownloadTitle, [](HWND download) { PostClick(download, IDC_DOWNLOAD_FROM_FILE); },
       kDialogClass,
       [](HWND download) { return IsWindowEnabled(GetDlgItem(download, IDC_DOWNLOAD_FROM_FILE)); }},
      // The file dialog is the one enabled dialog while it runs.
      {std::wstring(), [&archive](HWND file) { AnswerOpenFileDialog(file, archive); },
       kDialogClass, {}},
      {kDownloadTitle,
       [&report](HWND download) {
         // Read before the dialog is cancelled, because its controls go away with it.
         report.status = DownloadStatus(download);
         PostClick(download, IDCANCEL);
       },
       kDialogClass,
       [](HWND download) {
         // `rfind` with position 0 tests for a prefix. With any other status the step keeps
         // waiting until the script gives up.
         const std::wstring status = DownloadStatus(download);
         return status.rfind(L"Installed: ", 0) == 0 || status.rfind(L"Cancelled", 0) == 0;
       }},
      {kSettingsTitle,
       [&report](HWND settings) {
         report.voices = ListItems(GetDlgItem(settings, IDC_SET_VOICE_LIST));
         PostClick(settings, IDCANCEL);  // installed voices are kept all the same
       },
       kDialogClass, {}},
  };
  // Each step may wait up to two minutes, twice the default, since the fourth one lasts as long as
  // the installation.
  DialogScript script(steps, 120000);
  SendMessageW(mainWindow, WM_COMMAND, MAKEWPARAM(IDM_SETTINGS, 0), 0);
  if (!script.Finished()) return Fail(error, "installing a voice: " + script.Problems());
  // A status starting with "Cancelled" lets the script finish, but is still reported as a failure
  // with that text.
  return report.status.rfind(L"Installed: ", 0) == 0 ||
         Fail(error, "installing a voice: " + ToUtf8(report.status));
}

bool SaveDialogScreenshots(HWND mainWindow, const std::wstring& outputDirectory,
                           std::string* error) {
  if (!IsWindow(mainWindow)) return Fail(error, "no main window");
  const std::wstring folder = outputDirectory + L"\\";
  std::string reason;
  // The row is copied straight from the main window, so no script is needed.
  if (!SaveClientRegionBitmap(mainWindow, QuickTextRow(mainWindow), folder + kQuickTextRowPicture,
                              &reason)) {
    return Fail(error, "quick text row: " + reason);
  }
  // The chain stops at the first failure; pictures written before it stay in the folder.
  return QuickTextDialogPicture(mainWindow, folder + kQuickTextDialogPicture, error) &&
         CommandDialogPicture(mainWindow, IDM_SETTINGS, kSettingsTitle,
                              folder + kSettingsDialogPicture, error) &&
         CommandDialogPicture(mainWindow, IDM_CONVERSATION, L"Conversation",
                              folder + kConversationDialogPicture, error);
}

}  // namespace hostsim
