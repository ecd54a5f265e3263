// Shared pieces of the tests that drive the settings and quick text dialogs
// through the built plug-in: a plug-in installation with voices in its data
// directory, the settings file, and what the dialogs show.
#pragma once

#include "DialogDriver.h"
#include "DialogTemplate.h"
#include "PluginFixture.h"
#include "SimJson.h"
#include "UiDriver.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace testing_support {

// The settings dialog as a user finds it; its controls carry the ids of
// resource.h (IDC_SET_...).
namespace settings_ui {
constexpr wchar_t kTitle[] = L"Parlix settings";
// The voice editor: enabled exactly while a voice is selected.
constexpr int kEditorControls[] = {
    IDC_SET_VOICE_NAME,          IDC_SET_MODEL_TYPE,      IDC_SET_FILL_FROM_DIRECTORY,
    IDC_SET_MODEL,               IDC_SET_BROWSE_MODEL,    IDC_SET_TOKENS,
    IDC_SET_BROWSE_TOKENS,       IDC_SET_DATA_DIR,        IDC_SET_BROWSE_DATA_DIR,
    IDC_SET_LEXICON,             IDC_SET_BROWSE_LEXICON,  IDC_SET_VOICES_FILE,
    IDC_SET_BROWSE_VOICES_FILE,  IDC_SET_LANG,            IDC_SET_SPEAKER_ID,
    IDC_SET_SPEED,               IDC_SET_REMOVE_VOICE};
}  // namespace settings_ui

// The quick text dialog; its controls are IDC_QT_CAPTION, IDC_QT_TEXT and
// IDC_QT_VOICE.
namespace quick_text_ui {
constexpr wchar_t kTitle[] = L"Quick text button";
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
  view.alwaysOnTop = checked(IDC_SET_ALWAYS_ON_TOP);
  view.sendOnEnter = checked(IDC_SET_SEND_ON_ENTER);
  view.silenceMicrophone = checked(IDC_SET_SILENCE_MICROPHONE);
  view.showVoiceName = checked(IDC_SET_SHOW_VOICE_NAME);
  view.embedButtonId = text(IDC_SET_EMBED_BUTTON_ID);
  view.numThreads = text(IDC_SET_NUM_THREADS);
  view.libraryDir = text(IDC_SET_LIBRARY_DIR);
  view.dataDirectory = text(IDC_SET_DATA_DIRECTORY);
  HWND list = GetDlgItem(dialog, IDC_SET_VOICE_LIST);
  view.voices = hostsim::ListItems(list);
  view.selectedRow = hostsim::ListSelection(list);
  view.name = text(IDC_SET_VOICE_NAME);
  view.modelType = text(IDC_SET_MODEL_TYPE);
  view.model = text(IDC_SET_MODEL);
  view.tokens = text(IDC_SET_TOKENS);
  view.dataDir = text(IDC_SET_DATA_DIR);
  view.lexicon = text(IDC_SET_LEXICON);
  view.voicesFile = text(IDC_SET_VOICES_FILE);
  view.lang = text(IDC_SET_LANG);
  view.speakerId = text(IDC_SET_SPEAKER_ID);
  view.speed = text(IDC_SET_SPEED);
  size_t enabled = 0;
  for (int id : ui::kEditorControls) enabled += IsWindowEnabled(GetDlgItem(dialog, id)) ? 1 : 0;
  view.editorEnabled = enabled == sizeof(ui::kEditorControls) / sizeof(ui::kEditorControls[0]);
  view.editorDisabled = enabled == 0;
  view.downloadEnabled = IsWindowEnabled(GetDlgItem(dialog, IDC_SET_DOWNLOAD_VOICES)) != FALSE;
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
    hostsim::SendCommand(mainWindow, IDM_SETTINGS);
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

  PluginInstall install;
  HWND mainWindow = nullptr;
};

}  // namespace testing_support
