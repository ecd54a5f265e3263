// A plug-in installation started with a settings file of the test's choice,
// and its main window: for the tests that drive the window.
#pragma once

#include "PluginFixture.h"
#include "UiDriver.h"
#include "resource.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// A plug-in installation started with the given settings file (none when
// empty) and, when `call` is not 0, a call established before the start.
struct Started {
  explicit Started(const std::string& settings = std::string(), uint32_t call = 0) {
    install.host.SetProfileDirectory(install.profileDir);
    if (!settings.empty()) install.WriteSettings(settings);
    if (call != 0) install.host.EstablishCall(call, hostsim::CallEvent::kNone);
  }
  // Attaches, starts and finds the main window (which may be missing when
  // embedding is pending).
  void Start() {
    install.Attach();
    ASSERT_EQ(install.host.Start(), 0);
    window = hostsim::FindProcessWindow(hostsim::parlix_ui::kMainWindowClass);
  }
  HWND Control(int id) const { return GetDlgItem(window, id); }
  std::string History() const { return hostsim::ControlTextUtf8(window, IDC_HISTORY_LOG); }
  std::vector<std::string> Sent(const std::string& method) const {
    return install.host.ParamsFor(method);
  }

  PluginInstall install;
  HWND window = nullptr;
};

}  // namespace testing_support
