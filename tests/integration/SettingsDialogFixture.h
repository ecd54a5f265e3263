// Shared pieces of the tests that drive the settings and quick text dialogs
// through the built plug-in: a plug-in installation with voices in its data
// directory, the settings file, and what the dialogs show.
#pragma once

#include "DialogDriver.h"
#include "DialogTemplate.h"
#include "PluginFixture.h"
#include "SimJson.h"
#include "UiDriver.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace testing_support {

// Control ids of the settings dialog, as a user sees them.
namespace settings_ui {
constexpr wchar_t kTitle[] = L"Parlix settings";
constexpr int kAlwaysOnTop = 1001;
constexpr int kSendOnEnter = 1002;
constexpr int kSilenceMicrophone = 1003;
constexpr int kEmbedButtonId = 1004;
constexpr int kLibraryDir = 1005;
constexpr int kBrowseLibraryDir = 1006;
constexpr int kNumThreads = 1007;
constexpr int kVoiceList = 1010;
constexpr int kAdd = 1011;
constexpr int kRemove = 1012;
constexpr int kName = 1013;
constexpr int kModelType = 1014;
constexpr int kModel = 1015;
constexpr int kBrowseModel = 1016;
constexpr int kTokens = 1017;
constexpr int kBrowseTokens = 1018;
constexpr int kDataDir = 1019;
constexpr int kBrowseDataDir = 1020;
constexpr int kLexicon = 1021;
constexpr int kBrowseLexicon = 1022;
constexpr int kVoicesFile = 1023;
constexpr int kBrowseVoicesFile = 1024;
constexpr int kLang = 1025;
constexpr int kSpeakerId = 1026;
constexpr int kSpeed = 1027;
constexpr int kFillFromDirectory = 1028;
constexpr int kDataDirectory = 1030;
constexpr int kShowVoiceName = 1031;
constexpr int kDownloadVoices = 1032;
// The voice editor: enabled exactly while a voice is selected.
constexpr int kEditorControls[] = {
    kName,          kModelType,    kFillFromDirectory, kModel,         kBrowseModel,
    kTokens,        kBrowseTokens, kDataDir,           kBrowseDataDir, kLexicon,
    kBrowseLexicon, kVoicesFile,   kBrowseVoicesFile,  kLang,          kSpeakerId,
    kSpeed,         kRemove};
}  // namespace settings_ui

namespace quick_text_ui {
constexpr wchar_t kTitle[] = L"Quick text button";
constexpr int kCaption = 4001;
constexpr int kText = 4002;
constexpr int kVoice = 4003;
}  // namespace quick_text_ui

// What the settings dialog showed at one moment.
struct SettingsView {
  bool alwaysOnTop = false;
  bool sendOnEnter = false;
  bool silenceMicrophone = false;
  bool showVoiceName = false;
  std::wstring embedButtonId;
  std::wstring numThreads;
  std::wstring libraryDir;
  std::wstring dataDirectory;
  std::vector<std::wstring> voices;
  int selectedRow = -1;
  std::wstring name;
  std::wstring modelType;
  std::wstring model;
  std::wstring tokens;
  std::wstring dataDir;
  std::wstring lexicon;
  std::wstring voicesFile;
  std::wstring lang;
  std::wstring speakerId;
  std::wstring speed;
  bool editorEnabled = false;   // all 17 editor controls
  bool editorDisabled = false;  // none of them
  bool downloadEnabled = false;
  HWND focus = nullptr;
};

inline SettingsView ReadSettingsView(HWND dialog) {
  namespace ui = settings_ui;
  auto checked = [dialog](int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; };
  auto text = [dialog](int id) { return hostsim::ControlText(dialog, id); };
  SettingsView view;
  view.alwaysOnTop = checked(ui::kAlwaysOnTop);
  view.sendOnEnter = checked(ui::kSendOnEnter);
  view.silenceMicrophone = checked(ui::kSilenceMicrophone);
  view.showVoiceName = checked(ui::kShowVoiceName);
  view.embedButtonId = text(ui::kEmbedButtonId);
  view.numThreads = text(ui::kNumThreads);
  view.libraryDir = text(ui::kLibraryDir);
  view.dataDirectory = text(ui::kDataDirectory);
  HWND list = GetDlgItem(dialog, ui::kVoiceList);
  view.voices = hostsim::ListItems(list);
  view.selectedRow = hostsim::ListSelection(list);
  view.name = text(ui::kName);
  view.modelType = text(ui::kModelType);
  view.model = text(ui::kModel);
  view.tokens = text(ui::kTokens);
  view.dataDir = text(ui::kDataDir);
  view.lexicon = text(ui::kLexicon);
  view.voicesFile = text(ui::kVoicesFile);
  view.lang = text(ui::kLang);
  view.speakerId = text(ui::kSpeakerId);
  view.speed = text(ui::kSpeed);
  size_t enabled = 0;
  for (int id : ui::kEditorControls) enabled += IsWindowEnabled(GetDlgItem(dialog, id)) ? 1 : 0;
  view.editorEnabled = enabled == sizeof(ui::kEditorControls) / sizeof(ui::kEditorControls[0]);
  view.editorDisabled = enabled == 0;
  view.downloadEnabled = IsWindowEnabled(GetDlgItem(dialog, ui::kDownloadVoices)) != FALSE;
  view.focus = GetFocus();
  return view;
}

// A settings file with these voices (JSON objects) and further "Tts"
// members (a JSON fragment ending with a comma, or empty).
inline std::string ConfigWithVoices(const std::vector<std::string>& voices,
                                    const std::string& ttsMembers = std::string(),
                                    const std::string& windowMembers = std::string()) {
  std::string list;
  for (const std::string& voice : voices) list += (list.empty() ? "" : ",") + voice;
  return "{\"Tts\": {" + ttsMembers + "\"Voices\": [" + list + "]}, \"Window\": {" + windowMembers +
         "}}";
}

// A voice object for ConfigWithVoices; paths as JSON wants them (doubled
// backslashes).
inline std::string VoiceJson(const std::string& name, const std::string& model,
                             const std::string& more = std::string()) {
  return "{\"Name\": \"" + name + "\", \"Model\": \"" + model + "\"" +
         (more.empty() ? "" : ", " + more) + "}";
}

// A plug-in installation whose data directory holds voice directories.
class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Failures reported while the speech worker exists must not end the
    // program (see SilenceDebuggerOutput).
    ASSERT_TRUE(SilenceDebuggerOutput());
    install.host.SetProfileDirectory(install.profileDir);
    ASSERT_TRUE(MakeDirectories(install.dataDir));
  }

  std::wstring ConfigPath() const { return install.profileDir + L"\\Parlix.cfg"; }

  void WriteConfig(const std::string& json) { ASSERT_TRUE(WriteTextFile(ConfigPath(), json)); }

  std::string ReadConfig() const {
    std::string text;
    ReadFileBytes(ConfigPath(), text);
    return text;
  }

  // The saved settings file as JSON (null when it cannot be read).
  Json::Value SavedSettings() const {
    Json::Value root;
    if (!hostsim::ParseParams(ReadConfig().c_str(), root)) return Json::Value();
    return root;
  }
  Json::Value SavedVoices() const { return SavedSettings()["Tts"]["Voices"]; }

  // A voice directory in the data directory holding the given files (an
  // .onnx file makes it a voice); returns its path.
  std::wstring MakeVoice(const std::wstring& directoryName, const std::vector<std::wstring>& files,
                         bool espeakData = false) {
    const std::wstring directory = install.dataDir + L"\\" + directoryName;
    MakeDirectories(directory);
    for (const std::wstring& file : files) WriteTextFile(directory + L"\\" + file, "x");
    if (espeakData) MakeDirectories(directory + L"\\espeak-ng-data");
    return directory;
  }

  void Start() {
    install.Attach();
    ASSERT_EQ(install.host.Start(), 0);
    mainWindow = hostsim::FindProcessWindow(hostsim::parlix_ui::kMainWindowClass);
    ASSERT_NE(mainWindow, nullptr);
  }

  // Runs the settings dialog from the main menu with the given steps; the
  // call returns when the dialog has ended. False when a step did not run.
  bool RunFromMenu(std::vector<hostsim::DialogStep> steps, std::string* problems) {
    hostsim::DialogScript script(std::move(steps));
    hostsim::SendCommand(mainWindow, kSettingsCommand);
    if (problems != nullptr) *problems = script.Problems();
    return script.Finished();
  }

  // Runs the settings dialog from the host's settings entry (owner: none).
  bool RunFromHost(std::vector<hostsim::DialogStep> steps, std::string* problems,
                   int32_t owner = 0) {
    hostsim::DialogScript script(std::move(steps));
    install.host.ShowSettings(owner);
    if (problems != nullptr) *problems = script.Problems();
    return script.Finished();
  }

  static constexpr int kSettingsCommand = 200;

  PluginInstall install;
  HWND mainWindow = nullptr;
};

}  // namespace testing_support
