/*
 * Feeds a test's steps to a modal dialog while the call that shows it blocks. Run publishes the
 * script in current_ and starts a thread timer; the message loop inside RunDownloadDialog then
 * dispatches the timer messages to Tick, which calls OnTick. A tick looks up the windows and
 * answers message boxes, records status and progress, and then tries the steps. The steps must
 * bring the dialog to a close themselves, because Run waits for that; the script ends the dialog
 * just on a timeout.
 */
#include "DialogScript.h"

#include "dialogs/DownloadDialog.h"
#include "resources/resource.h"

#include <commctrl.h>

#include <algorithm>

namespace testing_support {
namespace {

constexpr UINT kTickMs = 30;

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

BOOL CALLBACK CollectWindow(HWND window, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

// Top-level windows of this thread.
std::vector<HWND> ThreadWindows() {
  std::vector<HWND> windows;
  EnumThreadWindows(GetCurrentThreadId(), CollectWindow, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

}  // namespace

// A timer callback gets no user pointer, so the running script is reached through this; it is null
// outside Run.
DialogScript* DialogScript::current_ = nullptr;

// Text beyond 1023 characters is cut off, and a null window yields an empty string.
std::wstring WindowText(HWND window) {
  wchar_t text[1024] = {};
  GetWindowTextW(window, text, 1024);
  return text;
}

std::vector<std::wstring> DialogScript::Run(HMODULE resources, const std::wstring& dataDirectory) {
  current_ = this;
  owner_ = CreateWindowExW(0, L"STATIC", L"Parlix test owner", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                           nullptr, nullptr, nullptr, nullptr);
  stepStart_ = GetTickCount();
  // Without a window the id passed in is ignored; the returned one is what KillTimer needs.
  const UINT_PTR timer = SetTimer(nullptr, 0, kTickMs, &DialogScript::Tick);
  std::vector<std::wstring> installed;
  parlix::RunDownloadDialog(resources, owner_, dataDirectory, installed);
  KillTimer(nullptr, timer);
  if (IsWindow(owner_)) DestroyWindow(owner_);
  current_ = nullptr;
  // A timeout moves next_ to the end, so it is reported once and not again here.
  if (next_ < steps_.size()) problems.push_back("dialog closed before: " + steps_[next_].what);
  return installed;
}

std::wstring DialogScript::Status() const { return WindowText(Item(IDC_DOWNLOAD_STATUS)); }

bool DialogScript::StatusStartsWith(const std::wstring& prefix) const {
  return Status().rfind(prefix, 0) == 0;
}

bool DialogScript::Enabled(int id) const { return IsWindowEnabled(Item(id)) != FALSE; }

std::wstring DialogScript::CancelText() const { return WindowText(Item(IDCANCEL)); }

bool DialogScript::Idle() const {
  return CancelText() == L"Close" && Enabled(IDC_DOWNLOAD_REFRESH) &&
         Enabled(IDC_DOWNLOAD_FROM_FILE);
}

int DialogScript::Progress() const {
  return static_cast<int>(SendMessageW(Item(IDC_DOWNLOAD_PROGRESS), PBM_GETPOS, 0, 0));
}

std::vector<std::wstring> DialogScript::Lines() const {
  std::vector<std::wstring> lines;
  const int count = static_cast<int>(SendMessageW(Item(IDC_DOWNLOAD_LIST), LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    wchar_t line[512] = {};
    SendMessageW(Item(IDC_DOWNLOAD_LIST), LB_GETTEXT, i, reinterpret_cast<LPARAM>(line));
    lines.push_back(line);
  }
  return lines;
}

int DialogScript::SelectedCount() const {
  return static_cast<int>(SendMessageW(Item(IDC_DOWNLOAD_LIST), LB_GETSELCOUNT, 0, 0));
}

bool DialogScript::Select(const std::wstring& part) const {
  bool any = false;
  const std::vector<std::wstring> lines = Lines();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find(part) == std::wstring::npos) continue;
    SendMessageW(Item(IDC_DOWNLOAD_LIST), LB_SETSEL, TRUE, static_cast<LPARAM>(i));
    any = true;
  }
  return any;
}

void DialogScript::SetFilter(const std::wstring& text) const {
  SetWindowTextW(Item(IDC_DOWNLOAD_FILTER), text.c_str());
}

void DialogScript::Press(int id) const {
  PostMessageW(dialog_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Item(id)));
}

void DialogScript::SendCancel() const {
  SendMessageW(dialog_, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
               reinterpret_cast<LPARAM>(Item(IDCANCEL)));
}

HWND DialogScript::FileDialog() const {
  for (HWND window : ThreadWindows()) {
    if (window != dialog_ && ClassOf(window) == L"#32770" && WindowText(window) == L"Open" &&
        IsWindowVisible(window)) {
      return window;
    }
  }
  return nullptr;
}

// Looks at what the ticks recorded; a status shown and replaced between two ticks is not found.
bool DialogScript::SawStatus(const std::wstring& prefix) const {
  return std::any_of(statuses.begin(), statuses.end(),
                     [&](const std::wstring& s) { return s.rfind(prefix, 0) == 0; });
}

void CALLBACK DialogScript::Tick(HWND, UINT, UINT_PTR, DWORD) {
  if (current_ != nullptr) current_->OnTick();
}

void DialogScript::OnTick() {
  // A step can enter a nested message loop that dispatches more ticks. These return at once, so
  // steps do not overlap, but no box is answered until the outer tick ends.
  if (busy_) return;
  busy_ = true;
  FindWindows();
  if (dialog_ != nullptr && IsWindow(dialog_)) {
    Observe();
    Advance();
  }
  busy_ = false;
}

// The dialog holds the voice list; error boxes share its caption.
void DialogScript::FindWindows() {
  for (HWND window : ThreadWindows()) {
    if (ClassOf(window) != L"#32770" || WindowText(window) != L"Download voices") continue;
    if (GetDlgItem(window, IDC_DOWNLOAD_LIST) != nullptr) {
      dialog_ = window;
    } else if (IsWindowVisible(window) &&
               std::find(answered_.begin(), answered_.end(), window) == answered_.end()) {
      const std::wstring text = WindowText(GetDlgItem(window, 0xFFFF));
      messageBoxes.push_back(text);
      // The posted reply is handled later, so the box may still be there on the next tick;
      // remembering it prevents a second answer.
      answered_.push_back(window);
      PostMessageW(window, WM_COMMAND, answer ? answer(text) : IDOK, 0);
    }
  }
}

// Only changes are kept: positions 0, 0, 40, 40, 0 are recorded as 0, 40, 0.
void DialogScript::Observe() {
  const std::wstring status = Status();
  if (statuses.empty() || statuses.back() != status) statuses.push_back(status);
  const int position = Progress();
  if (progressSeen.empty() || progressSeen.back() != position) progressSeen.push_back(position);
}

// Finished steps follow one another within a tick; the first unfinished one ends it and is called
// again on the next, so its action must bear repeating.
void DialogScript::Advance() {
  while (next_ < steps_.size()) {
    if (!steps_[next_].done()) {
      // Unsigned subtraction stays right when the tick count wraps: start 0xFFFFFFF0 and now 0x10
      // give 32 ms.
      if (GetTickCount() - stepStart_ > stepLimitMs_) {
        problems.push_back("timed out: " + steps_[next_].what);
        next_ = steps_.size();
        EndDialog(dialog_, IDCANCEL);
      }
      return;
    }
    ++next_;
    stepStart_ = GetTickCount();
  }
}

}  // namespace testing_support
