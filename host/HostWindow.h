// The simulated softphone's main window: a real top-level Win32 window with
// numbered child BUTTON windows (control id = button number, caption
// "Button N", tab stops), into which the plug-in can embed its own window.
//
// UI thread only: the window and its buttons belong to the thread that
// created them (the host's UI thread, which also calls the plug-in's start).
#pragma once

#include <windows.h>

#include <functional>
#include <map>

namespace hostsim {

struct ButtonPlace {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

class HostWindow {
 public:
  // `onClick` receives the number of a button the user clicked.
  explicit HostWindow(std::function<void(int)> onClick);
  ~HostWindow();
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  // The window, created (and shown without activation) on first use.
  HWND Window();
  // Creates button `number` (1 or more); null when it exists already or
  // creation fails. The window grows to show it.
  HWND CreateButton(int number, const ButtonPlace& place);
  // The place button `number` had last, or a free place below all buttons.
  ButtonPlace PlaceFor(int number, int width, int height) const;
  bool DestroyButton(int number);
  bool ResizeButton(int number, int width, int height);
  HWND Button(int number) const;
  // Destroys the window with its buttons; Window() creates it anew.
  void Close();

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void GrowToFit(const ButtonPlace& place);

  std::function<void(int)> onClick_;
  HWND window_ = nullptr;
  std::map<int, HWND> buttons_;
  std::map<int, ButtonPlace> places_;  // kept after a button is destroyed
};

}  // namespace hostsim
