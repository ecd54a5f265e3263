#include "DemoDialogs.h"

#include "DialogDriver.h"
#include "UiDriver.h"

namespace hostsim {

namespace {

constexpr UINT kSettingsCommand = 200;
constexpr UINT kEditQuickTextCommand = 207;
constexpr int kRowMargin = 4;
constexpr int kQuickTextButtons = 6;

bool Fail(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
  return false;
}

// The quick text buttons with a small margin, in the main window's client
// coordinates.
RECT QuickTextRow(HWND mainWindow) {
  RECT row = {};
  for (int i = 0; i < kQuickTextButtons; ++i) {
    HWND button = GetDlgItem(mainWindow, parlix_ui::kFirstQuickTextButton + i);
    if (button == nullptr) continue;
    RECT place = {};
    GetWindowRect(button, &place);
    MapWindowPoints(nullptr, mainWindow, reinterpret_cast<POINT*>(&place), 2);
    UnionRect(&row, &row, &place);
  }
  InflateRect(&row, kRowMargin, kRowMargin);
  return row;
}

// Waits for the dialog titled `title`, saves its client area and cancels it.
DialogStep Picture(const wchar_t* title, const std::wstring& path, bool& saved,
                   std::string& reason) {
  return DialogStep{title, [&saved, &reason, path](HWND dialog) {
                      saved = SaveWindowBitmap(dialog, path, &reason);
                      PostClick(dialog, IDCANCEL);
                    }};
}

bool QuickTextDialogPicture(HWND mainWindow, const std::wstring& path, std::string* error) {
  bool saved = false;
  std::string reason;
  DialogScript script({MenuStep([](HWND menu) { ChooseMenuItem(menu, kEditQuickTextCommand); }),
                       Picture(L"Quick text button", path, saved, reason)});
  HWND first = GetDlgItem(mainWindow, parlix_ui::kFirstQuickTextButton);
  SendMessageW(mainWindow, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(first), -1);
  if (!script.Finished()) return Fail(error, "quick text dialog: " + script.Problems());
  return saved || Fail(error, "quick text dialog: " + reason);
}

bool SettingsDialogPicture(HWND mainWindow, const std::wstring& path, std::string* error) {
  bool saved = false;
  std::string reason;
  DialogScript script({Picture(L"Parlix settings", path, saved, reason)});
  SendMessageW(mainWindow, WM_COMMAND, MAKEWPARAM(kSettingsCommand, 0), 0);
  if (!script.Finished()) return Fail(error, "settings dialog: " + script.Problems());
  return saved || Fail(error, "settings dialog: " + reason);
}

}  // namespace

bool SaveDialogScreenshots(HWND mainWindow, const std::wstring& outputDirectory,
                           std::string* error) {
  if (!IsWindow(mainWindow)) return Fail(error, "no main window");
  const std::wstring folder = outputDirectory + L"\\";
  std::string reason;
  if (!SaveClientRegionBitmap(mainWindow, QuickTextRow(mainWindow), folder + kQuickTextRowPicture,
                              &reason)) {
    return Fail(error, "quick text row: " + reason);
  }
  return QuickTextDialogPicture(mainWindow, folder + kQuickTextDialogPicture, error) &&
         SettingsDialogPicture(mainWindow, folder + kSettingsDialogPicture, error);
}

}  // namespace hostsim
