// A plug-in installation in a scratch directory: a copy of the built
// Parlix.dll in plugins\, its data directory beside it, a host profile
// directory, and a host simulator that has loaded this copy.
#pragma once

#include "HostSim.h"
#include "TestSupport.h"
#include "UiDriver.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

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

  // The real sherpa-onnx 1.13.8 DLLs in the data directory.
  void InstallLibrary() {
    ASSERT_TRUE(MakeDirectories(dataDir));
    const std::wstring from = SherpaLibraryDir();
    for (const wchar_t* file :
         {L"sherpa-onnx-c-api.dll", L"onnxruntime.dll", L"onnxruntime_providers_shared.dll"}) {
      const std::wstring source = from + L"\\" + file;
      const std::wstring target = dataDir + L"\\" + file;
      ASSERT_TRUE(CopyFileW(source.c_str(), target.c_str(), FALSE)) << hostsim::ToUtf8(source);
    }
  }

  // A copy of a generated test voice in the data directory, under `name`
  // (its own name when empty); returns the directory.
  std::wstring InstallVoice(const std::wstring& generated, const std::wstring& name = L"") {
    const std::wstring target = dataDir + L"\\" + (name.empty() ? generated : name);
    EXPECT_TRUE(CopyTree(TestVoicesDir() + L"\\" + generated, target)) << hostsim::ToUtf8(target);
    return target;
  }

  // The settings file the plug-in reads at start (profile directory).
  void WriteSettings(const std::string& json) {
    ASSERT_TRUE(WriteTextFile(profileDir + L"\\Parlix.cfg", json));
  }

  ScratchDir root;
  std::wstring pluginDir;
  std::wstring dllPath;
  std::wstring profileDir;
  std::wstring dataDir;
  hostsim::HostSimulator host;
};

}  // namespace testing_support
