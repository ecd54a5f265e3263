// A voice installed from the settings dialog through the built DLL: "Download
// voices..." opens the download dialog, "Install from file..." installs a
// generated voice archive, and the voice reaches the running plug-in even
// though the settings dialog is cancelled afterwards; then it speaks.
#include "DemoDialogs.h"
#include "PluginFixture.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

using hostsim::HostSimulator;
using testing_support::PluginInstall;
namespace ui = hostsim::parlix_ui;

namespace {

constexpr DWORD kLongWaitMs = 120000;  // guards against hangs only
TEST(InstallVoice, AnArchiveInstalledFromTheSettingsReachesTheRunningPlugin) {
  PluginInstall install;
  install.InstallLibrary();
  install.host.SetProfileDirectory(install.profileDir);
  install.Attach();
  ASSERT_EQ(install.host.Start(), 0);
  HWND window = hostsim::FindProcessWindow(ui::kMainWindowClass);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(hostsim::ControlText(window, IDC_STATUS_LABEL),
            L"No voice - Settings / Download voices");

  hostsim::InstallThroughSettings seen;
  std::string error;
  ASSERT_TRUE(hostsim::InstallVoiceArchive(
      window, testing_support::TestVoicesDir() + L"\\archives\\vits-coqui-en-parlix-test.tar.bz2",
      seen, &error))
      << error;
  EXPECT_EQ(seen.status, L"Installed: vits-coqui-en-parlix-test (added to voice list)");
  EXPECT_EQ(seen.voices, std::vector<std::wstring>{L"vits-coqui-en-parlix-test"});
  const std::wstring installed = install.dataDir + L"\\vits-coqui-en-parlix-test";
  EXPECT_TRUE(GetFileAttributesW((installed + L"\\model.onnx").c_str()) != INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(install.host.LogText().find("Parlix: Voice installed: " + hostsim::ToUtf8(installed)),
            std::string::npos)
      << install.host.LogText();

  // The cancelled dialog still handed the voice over: it loads and speaks.
  ASSERT_TRUE(install.host.WaitForLog(" loaded in ", kLongWaitMs)) << install.host.LogText();
  EXPECT_EQ(hostsim::ComboItems(GetDlgItem(window, IDC_VOICE_COMBO)),
            std::vector<std::wstring>{L"vits-coqui-en-parlix-test"});
  hostsim::TypeText(GetDlgItem(window, IDC_INPUT_BOX), L"Newly installed");
  hostsim::PressEnter(GetDlgItem(window, IDC_INPUT_BOX));
  ASSERT_TRUE(HostSimulator::WaitUntil(
      [&] {
        return hostsim::ControlTextUtf8(window, IDC_HISTORY_LOG)
                   .find("(vits-coqui-en-parlix-test) Newly installed\r\n") != std::string::npos;
      },
      kLongWaitMs))
      << hostsim::ControlTextUtf8(window, IDC_HISTORY_LOG);
  ASSERT_EQ(install.host.Stop(), 0);
  std::string saved;
  ASSERT_TRUE(testing_support::ReadFileBytes(install.profileDir + L"\\Parlix.cfg", saved));
  EXPECT_NE(saved.find("\"Model\" : \"vits-coqui-en-parlix-test\\\\model.onnx\""),
            std::string::npos)
      << saved;
}

}  // namespace
