// A plug-in installation in a scratch directory: a copy of the built
// Parlix.dll in plugins\, its data directory beside it, a host profile
// directory, and a host simulator that has loaded this copy.
#pragma once

#include "HostSim.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace testing_support {

// The first message-only window of this class that belongs to this process:
// other test programs run at the same time under the same Wine server.
inline HWND FindOwnMessageWindow(const wchar_t* className) {
  HWND window = nullptr;
  while ((window = FindWindowExW(HWND_MESSAGE, window, className, nullptr)) != nullptr) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId()) return window;
  }
  return nullptr;
}

struct PluginInstall {
  explicit PluginInstall(const std::wstring& dllName = L"Parlix.dll")
      : root(L"parlix-it"),
        pluginDir(root / L"plugins"),
        dllPath(pluginDir + L"\\" + dllName),
        profileDir(root / L"profile") {
    MakeDirectories(pluginDir);
    MakeDirectories(profileDir);
    const std::wstring built = BinDir() + L"\\Parlix.dll";
    EXPECT_TRUE(CopyFileW(built.c_str(), dllPath.c_str(), FALSE)) << "cannot copy Parlix.dll";
    const size_t dot = dllName.rfind(L'.');
    dataDir = pluginDir + L"\\" + (dot == std::wstring::npos ? dllName : dllName.substr(0, dot));
  }

  // Loads the copy and attaches it with tables of the given sizes.
  void Attach(int32_t hostTableSize = 20, int32_t pluginTableSize = 28) {
    std::string error;
    // A file name without a dot must end in one, or the loader appends ".dll".
    const bool hasDot = dllPath.find(L'.', dllPath.find_last_of(L"\\/") + 1) != std::wstring::npos;
    ASSERT_TRUE(host.Load(hasDot ? dllPath : dllPath + L".", &error)) << error;
    ASSERT_EQ(host.Init(hostTableSize, pluginTableSize), 0);
  }

  ScratchDir root;
  std::wstring pluginDir;
  std::wstring dllPath;
  std::wstring profileDir;
  std::wstring dataDir;
  hostsim::HostSimulator host;
};

}  // namespace testing_support
