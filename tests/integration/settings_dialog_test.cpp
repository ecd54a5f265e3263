// The settings dialog through the built plug-in: what it shows, its voice
// list and editor, its checks on OK, and Cancel.
#include "SettingsDialogFixture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

using hostsim::DialogStep;
using testing_support::DialogTest;
using testing_support::ReadSettingsView;
using testing_support::SettingsView;
namespace ui = testing_support::settings_ui;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST_F(DialogTest, OpenedWithoutVoicesItListsTheInstalledOnesAndOkStoresThem) {
  MakeVoice(L"vits-piper-en-alpha", {L"en-alpha.onnx", L"tokens.txt"}, true);
  MakeVoice(L"Kokoro-Demo", {L"model.onnx", L"voices.bin", L"tokens.txt", L"lexicon-us-en.txt"});
  install.Attach();
  SettingsView shown;
  hostsim::DialogScript script({
      {ui::kTitle,
       [&](HWND dialog) {
         shown = ReadSettingsView(dialog);
         hostsim::PostClick(dialog, IDOK);
       }},
  });
  install.host.ShowSettings(0);  // stopped: the entry loads the settings itself
  ASSERT_TRUE(script.Finished()) << script.Problems();

  // Sorted by directory name in code unit order: capitals first.
  EXPECT_EQ(shown.voices, (std::vector<std::wstring>{L"Kokoro-Demo", L"en-alpha"}));
  EXPECT_EQ(shown.selectedRow, 0);
  EXPECT_TRUE(shown.editorEnabled);
  EXPECT_FALSE(shown.downloadEnabled);
  EXPECT_EQ(shown.name, L"Kokoro-Demo");
  EXPECT_EQ(shown.modelType, L"kokoro");
  EXPECT_EQ(shown.model, L"Kokoro-Demo\\model.onnx");
  EXPECT_EQ(shown.lexicon, L"Kokoro-Demo\\lexicon-us-en.txt");
  EXPECT_EQ(shown.voicesFile, L"Kokoro-Demo\\voices.bin");
  EXPECT_EQ(shown.speakerId, L"0");
  EXPECT_EQ(shown.speed, L"1.00");
  EXPECT_EQ(shown.numThreads, L"2");
  EXPECT_EQ(shown.embedButtonId, L"0");
  EXPECT_TRUE(shown.sendOnEnter);
  EXPECT_TRUE(shown.silenceMicrophone);
  EXPECT_TRUE(shown.showVoiceName);
  EXPECT_FALSE(shown.alwaysOnTop);
  EXPECT_EQ(shown.dataDirectory, L"Plugin data directory: " + install.dataDir);

  const std::string saved = ReadConfig();
  EXPECT_TRUE(Contains(saved, "\"Name\" : \"Kokoro-Demo\"")) << saved;
  EXPECT_TRUE(Contains(saved, "\"Name\" : \"en-alpha\"")) << saved;
  EXPECT_TRUE(Contains(saved, "\"CurrentVoice\" : 0")) << saved;
}

}  // namespace
