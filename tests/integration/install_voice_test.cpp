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

// A Piper voice as Piper publishes it (NAME.onnx with NAME.onnx.json),
// chosen with "Install from file...": the plug-in makes a library voice of
// it, with the espeak-ng data of a voice installed before, and speaks with it.
TEST(InstallVoice, APiperVoiceInItsOwnFormIsImportedAndSpeaks) {
  PluginInstall install;
  install.InstallLibrary();
  install.host.SetProfileDirectory(install.profileDir);
  const std::wstring donor = L"vits-piper-en_US-parlix-test";
  ASSERT_TRUE(testing_support::CopyTree(testing_support::TestVoicesDir() + L"\\" + donor,
                                        install.dataDir + L"\\" + donor));
  install.Attach();
  ASSERT_EQ(install.host.Start(), 0);
  HWND window = hostsim::FindProcessWindow(ui::kMainWindowClass);
  ASSERT_NE(window, nullptr);

  hostsim::InstallThroughSettings seen;
  std::string error;
  const std::wstring model = testing_support::TestVoicesDir() +
                             L"\\piper-original\\en_US-parlix-orig\\en_US-parlix-orig.onnx";
  ASSERT_TRUE(hostsim::InstallVoiceArchive(window, model, seen, &error)) << error;
  EXPECT_EQ(seen.status, L"Installed: vits-piper-en_US-parlix-orig (added to voice list)");
  EXPECT_EQ(seen.voices, (std::vector<std::wstring>{L"en_US-parlix-test", L"en_US-parlix-orig"}));

  HWND combo = GetDlgItem(window, IDC_VOICE_COMBO);
  ASSERT_TRUE(HostSimulator::WaitUntil(
      [&] { return hostsim::ComboItems(combo).size() == 2; }, kLongWaitMs));
  ASSERT_TRUE(hostsim::SelectComboItem(combo, 1));
  const std::string loaded = "Parlix: Model " +
                             hostsim::ToUtf8(install.dataDir +
                                             L"\\vits-piper-en_US-parlix-orig\\en_US-parlix-orig.onnx") +
                             " loaded in ";
  ASSERT_TRUE(install.host.WaitForLog(loaded, kLongWaitMs)) << install.host.LogText();
  hostsim::TypeText(GetDlgItem(window, IDC_INPUT_BOX), L"Imported voice");
  hostsim::PressEnter(GetDlgItem(window, IDC_INPUT_BOX));
  const bool spoken = HostSimulator::WaitUntil(
      [&] {
        return hostsim::ControlTextUtf8(window, IDC_HISTORY_LOG)
                   .find("(en_US-parlix-orig) Imported voice\r\n") != std::string::npos;
      },
      kLongWaitMs);
  const std::string history = hostsim::ControlTextUtf8(window, IDC_HISTORY_LOG);
  ASSERT_EQ(install.host.Stop(), 0);
  EXPECT_TRUE(spoken) << history << install.host.LogText();
  EXPECT_TRUE(GetFileAttributesW(model.c_str()) != INVALID_FILE_ATTRIBUTES);  // left where it was
}

}  // namespace
