// The plug-in's main window made by its own code in a unit test program (the
// window class is registered with the program's module), for the ui modules
// that write into its controls. Created with the current settings, destroyed
// with the object. Test thread only.
#pragma once

#include "resources/resource.h"
#include "window/MainWindow.h"

#include <windows.h>

namespace testing_support {

class TestMainWindow {
 public:
  TestMainWindow() {
    parlix::RegisterMainWindowClass();
    parlix::CreateMainWindow();
  }
  ~TestMainWindow() {
    parlix::DestroyMainWindow();
    parlix::UnregisterMainWindowClass();
  }
  TestMainWindow(const TestMainWindow&) = delete;
  TestMainWindow& operator=(const TestMainWindow&) = delete;

  HWND handle() const { return parlix::MainWindowHandle(); }
  HWND control(int id) const { return parlix::MainWindowControl(id); }
};

}  // namespace testing_support
