// A voice installed from the settings dialog through the built DLL: "Download
// voices..." opens the download dialog, "Install from file..." installs a
// generated voice archive, and the voice reaches the running plug-in even
// though the settings dialog is cancelled afterwards; then it speaks.
#include "DialogDriver.h"
#include "PluginFixture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

using hostsim::HostSimulator;
using testing_support::ActInModalLoop;
using testing_support::PluginInstall;
namespace ui = hostsim::parlix_ui;

namespace {

constexpr DWORD kLongWaitMs = 120000;  // guards against hangs only
constexpr int kDownloadVoices = 1032;
constexpr int kVoiceList = 1010;
constexpr int kInstallFromFile = 3007;
constexpr int kDownloadStatus = 3005;

// What the user sees and does, one tick at a time inside the dialogs' loops.
struct InstallThroughDialogs {
  std::wstring archive;
  bool downloadOpened = false;
  bool fileChosen = false;
  bool downloadClosed = false;
  std::wstring installedStatus;
  std::vector<std::wstring> voicesAfter;

  bool Tick() {
    // Dialogs by caption; an owner is disabled while its child dialog runs.
    HWND settings = nullptr;
    HWND download = nullptr;
    HWND file = nullptr;
    for (HWND dialog : hostsim::FindProcessWindows(hostsim::kDialogClass)) {
      if (!IsWindowVisible(dialog)) continue;
      const std::wstring title = hostsim::WindowText(dialog);
      if (title == L"Parlix settings") {
        settings = dialog;
      } else if (title == L"Download voices") {
        download = dialog;
      } else {
        file = dialog;
      }
    }
    if (!downloadOpened && settings != nullptr) {
      downloadOpened = hostsim::PostClick(settings, kDownloadVoices);
      return false;
    }
    if (download != nullptr && !fileChosen) {
      if (file != nullptr) {
        fileChosen = hostsim::AnswerOpenFileDialog(file, archive);
      } else if (IsWindowEnabled(GetDlgItem(download, kInstallFromFile))) {
        hostsim::PostClick(download, kInstallFromFile);
      }
      return false;
    }
    if (download != nullptr && !downloadClosed) {
      const std::wstring status = hostsim::WindowText(GetDlgItem(download, kDownloadStatus));
      if (status.rfind(L"Installed: ", 0) == 0) {
        installedStatus = status;
        downloadClosed = hostsim::PostClick(download, IDCANCEL);
      }
      return false;
    }
    if (download == nullptr && downloadClosed && settings != nullptr) {
      voicesAfter = hostsim::ListItems(GetDlgItem(settings, kVoiceList));
      hostsim::PostClick(settings, IDCANCEL);  // downloaded voices stay all the same
      return true;
    }
    return false;
  }
};

TEST(InstallVoice, AnArchiveInstalledFromTheSettingsReachesTheRunningPlugin) {
  PluginInstall install;
  install.InstallLibrary();
  install.host.SetProfileDirectory(install.profileDir);
  install.Attach();
  ASSERT_EQ(install.host.Start(), 0);
  HWND window = hostsim::FindProcessWindow(ui::kMainWindowClass);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(hostsim::ControlText(window, ui::kStatusLabel),
            L"No voice - Settings / Download voices");

  InstallThroughDialogs user;
  user.archive = testing_support::TestVoicesDir() + L"\\archives\\vits-coqui-en-parlix-test.tar.bz2";
  const bool done = ActInModalLoop([&] { hostsim::SendCommand(window, 200); },
                                   [&] { return user.Tick(); }, kLongWaitMs);
  ASSERT_TRUE(done) << "opened " << user.downloadOpened << ", chosen " << user.fileChosen
                    << ", closed " << user.downloadClosed;
  EXPECT_EQ(user.installedStatus, L"Installed: vits-coqui-en-parlix-test (added to voice list)");
  EXPECT_EQ(user.voicesAfter, std::vector<std::wstring>{L"vits-coqui-en-parlix-test"});
  const std::wstring installed = install.dataDir + L"\\vits-coqui-en-parlix-test";
  EXPECT_TRUE(GetFileAttributesW((installed + L"\\model.onnx").c_str()) != INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(install.host.LogText().find("Parlix: Voice installed: " + hostsim::ToUtf8(installed)),
            std::string::npos)
      << install.host.LogText();

  // The cancelled dialog still handed the voice over: it loads and speaks.
  ASSERT_TRUE(install.host.WaitForLog(" loaded in ", kLongWaitMs)) << install.host.LogText();
  EXPECT_EQ(hostsim::ComboItems(GetDlgItem(window, ui::kVoiceCombo)),
            std::vector<std::wstring>{L"vits-coqui-en-parlix-test"});
  hostsim::TypeText(GetDlgItem(window, ui::kInputBox), L"Newly installed");
  hostsim::PressEnter(GetDlgItem(window, ui::kInputBox));
  ASSERT_TRUE(HostSimulator::WaitUntil(
      [&] {
        return hostsim::ControlTextUtf8(window, ui::kHistoryLog)
                   .find("(vits-coqui-en-parlix-test) Newly installed\r\n") != std::string::npos;
      },
      kLongWaitMs))
      << hostsim::ControlTextUtf8(window, ui::kHistoryLog);
  ASSERT_EQ(install.host.Stop(), 0);
  std::string saved;
  ASSERT_TRUE(testing_support::ReadFileBytes(install.profileDir + L"\\Parlix.cfg", saved));
  EXPECT_NE(saved.find("\"Model\" : \"vits-coqui-en-parlix-test\\\\model.onnx\""),
            std::string::npos)
      << saved;
}

}  // namespace
