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

// Runs `trigger`, which enters a modal loop on this thread (a popup menu, a
// message box, a dialog), while a timer of this thread calls `act` every
// 50 ms inside that loop until it returns true. `act` must end the loop (for
// example EndMenu, or a button of the box). After `timeoutMs` without success
// the timer ends menus and closes this process's dialogs itself, so a failing
// test cannot hang. Returns whether `act` succeeded.
struct ModalLoop {
  std::function<bool()> act;
  DWORD start = 0;
  DWORD timeoutMs = 0;
  bool done = false;

  static ModalLoop*& Current() {
    static ModalLoop* current = nullptr;
    return current;
  }
  static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD) {
    ModalLoop* loop = Current();
    if (loop == nullptr || loop->done) return;
    if (loop->act()) {
      loop->done = true;
      KillTimer(nullptr, id);
    } else if (GetTickCount() - loop->start > loop->timeoutMs) {
      KillTimer(nullptr, id);
      EndMenu();
      for (HWND dialog : hostsim::FindProcessWindows(L"#32770")) {
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
      }
    }
  }
};

inline bool ActInModalLoop(const std::function<void()>& trigger,
                           const std::function<bool()>& act, DWORD timeoutMs = 60000) {
  ModalLoop loop{act, GetTickCount(), timeoutMs, false};
  ModalLoop::Current() = &loop;
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, &ModalLoop::Tick);
  trigger();
  KillTimer(nullptr, timer);
  ModalLoop::Current() = nullptr;
  return loop.done;
}

// The texts and states of the popup menu shown by this thread (nothing when
// none is open).
struct MenuItem {
  std::wstring text;  // empty for a separator
  UINT id = 0;
  bool checked = false;
  bool grayed = false;
};
inline std::vector<MenuItem> OpenMenuItems() {
  std::vector<MenuItem> items;
  for (HWND popup : hostsim::FindProcessWindows(L"#32768")) {
    HMENU menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
    if (menu == nullptr) continue;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      MenuItem item;
      wchar_t text[128] = {};
      GetMenuStringW(menu, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
      item.text = text;
      item.id = GetMenuItemID(menu, i);
      const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
      item.checked = (state & MF_CHECKED) != 0;
      item.grayed = (state & (MF_GRAYED | MF_DISABLED)) != 0;
      items.push_back(item);
    }
    break;
  }
  return items;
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
