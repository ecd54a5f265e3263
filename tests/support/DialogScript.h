// Drives the real "Download voices" dialog from a timer on the calling
// thread: a list of steps runs inside the dialog's own message loop (and the
// loops of its message boxes and of the file dialog), one step after the
// other, each acting and reading the controls back until it is complete.
// Error boxes are answered and recorded on the way. No assertion runs inside:
// what the steps see is recorded for the caller to check once the dialog has
// closed (see the note in SpeechHarness.h). Test thread only; one script at
// a time; window lookups stay inside this thread.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace testing_support {

struct Step {
  std::string what;
  std::function<bool()> done;  // acts; true when the step is complete
};

class DialogScript {
 public:
  DialogScript() = default;
  DialogScript(const DialogScript&) = delete;
  DialogScript& operator=(const DialogScript&) = delete;
  // The steps may refer to the script itself, so they come after it exists.
  void SetSteps(std::vector<Step> steps) { steps_ = std::move(steps); }
  // How long one step may take before the script gives up (a guard against
  // hangs only; 90 s unless set).
  void SetStepLimit(DWORD milliseconds) { stepLimitMs_ = milliseconds; }

  // Runs the dialog (resource 300 of `resources`) over an owner window of
  // its own; returns the installed directories.
  std::vector<std::wstring> Run(HMODULE resources, const std::wstring& dataDirectory);

  // For the steps.
  HWND dialog() const { return dialog_; }
  HWND owner() const { return owner_; }
  HWND Item(int id) const { return GetDlgItem(dialog_, id); }
  std::wstring Status() const;
  bool StatusStartsWith(const std::wstring& prefix) const;
  bool Enabled(int id) const;
  std::wstring CancelText() const;
  // No job runs: the buttons are idle.
  bool Idle() const;
  int Progress() const;
  std::vector<std::wstring> Lines() const;
  int SelectedCount() const;
  // Selects the lines that contain `part`; false when none does.
  bool Select(const std::wstring& part) const;
  void SetFilter(const std::wstring& text) const;
  // A click as the button sends it; posted, so a modal loop it opens runs
  // outside the current tick.
  void Press(int id) const;
  // The Cancel/Close button, handled before this returns.
  void SendCancel() const;
  // The common file dialog of this thread, when it is open.
  HWND FileDialog() const;
  bool SawStatus(const std::wstring& prefix) const;

  // The button that answers a message box with this text (IDOK unless set).
  std::function<int(const std::wstring& text)> answer;

  std::vector<std::string> problems;
  std::vector<std::wstring> statuses;      // every status text seen, in order
  std::vector<std::wstring> messageBoxes;  // texts of the message boxes answered
  std::vector<int> progressSeen;           // every progress bar position seen

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
  void OnTick();
  void FindWindows();
  void Observe();
  void Advance();

  static DialogScript* current_;
  std::vector<Step> steps_;
  size_t next_ = 0;
  DWORD stepStart_ = 0;
  DWORD stepLimitMs_ = 90000;
  bool busy_ = false;
  HWND owner_ = nullptr;
  HWND dialog_ = nullptr;
  std::vector<HWND> answered_;
};

std::wstring WindowText(HWND window);

}  // namespace testing_support
