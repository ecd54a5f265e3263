// The settings dialog run here from this program's copy of the plug-in's
// resources, without a running plug-in: voices installed by a download taken
// into it (the download dialog itself is not part of this build), and its
// result landing on the settings as they are when it closes.
#include "settings/CurrentSettings.h"
#include "settings/SettingsFile.h"
#include "window/ApplySettings.h"
#include "dialogs/PronunciationsDialog.h"
#include "dialogs/SettingsDialog.h"
#include "util/RunningPlugin.h"
#include "util/text/TextUtil.h"

#include "DialogDriver.h"
#include "SettingsPrinters.h"
#include "TestSupport.h"
#include "UiDriver.h"
#include "VoiceRecords.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

using namespace parlix;
using testing_support::CopyTree;
using testing_support::MakeDirectories;
using testing_support::NamedVoice;
using testing_support::ScratchDir;
using testing_support::TestVoicesDir;
using testing_support::VoiceNames;

namespace {

constexpr wchar_t kTitle[] = L"Parlix settings";
constexpr wchar_t kPiper[] = L"vits-piper-en_US-parlix-test";
constexpr wchar_t kKokoro[] = L"kokoro-en-parlix-test";

SettingsDialogState& StateOf(HWND dialog) {
  return *reinterpret_cast<SettingsDialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

// What the dialog showed after the downloads were taken in.
struct Shown {
  std::vector<std::wstring> rows;
  int selectedRow = -1;
  std::wstring name;
  size_t remembered = 0;
};

class DownloadIntoDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const wchar_t* name : {kPiper, kKokoro}) {
      ASSERT_TRUE(CopyTree(TestVoicesDir() + L"\\" + name, data / name));
    }
    ASSERT_TRUE(MakeDirectories(data / L"no-model"));
    settings.Voices = {NamedVoice("mine", "vits-piper-en_US-parlix-test\\en_US-parlix-test.onnx"),
                       NamedVoice("other", "x.onnx")};
    settings.CurrentVoice = 1;
  }

  // Runs the dialog: the speed of the shown voice is edited, then the
  // directories come in as from the download dialog, then `close` is pressed.
  bool Run(const std::vector<std::wstring>& directories, int close, Shown& shown) {
    hostsim::DialogScript script({{kTitle, [&](HWND dialog) {
                                     hostsim::SetItemText(dialog, IDC_SET_SPEED, L"2,5");
                                     AddDownloadedVoices(dialog, StateOf(dialog), directories);
                                     HWND list = GetDlgItem(dialog, IDC_SET_VOICE_LIST);
                                     shown.rows = hostsim::ListItems(list);
                                     shown.selectedRow = hostsim::ListSelection(list);
                                     shown.name = hostsim::ControlText(dialog, IDC_SET_VOICE_NAME);
                                     shown.remembered =
                                         StateOf(dialog).result->voicesAddedByDownloads.size();
                                     hostsim::SetItemText(dialog, IDC_SET_NUM_THREADS, L"9");
                                     hostsim::PostClick(dialog, close);
                                   }}});
    const SettingsDialogResult result =
        RunSettingsDialog(GetModuleHandleW(nullptr), nullptr, settings, data.path());
    EXPECT_TRUE(script.Finished()) << script.Problems();
    return MergeDialogResult(result, settings);
  }

  ScratchDir data{L"parlix-dialog-downloads"};
  Settings settings;
};

TEST_F(DownloadIntoDialog, NewVoicesAreAddedAndAKnownModelSelectsItsVoice) {
  Shown shown;
  const bool apply =
      Run({data / kKokoro, data / L"no-model", data / L"gone", data / kPiper}, IDOK, shown);
  EXPECT_TRUE(apply);
  EXPECT_EQ(shown.rows,
            (std::vector<std::wstring>{L"mine", L"other (missing)", L"kokoro-en-parlix-test"}));
  EXPECT_EQ(shown.selectedRow, 0) << "the last directory's model was configured as \"mine\"";
  EXPECT_EQ(shown.name, L"mine");
  EXPECT_EQ(shown.remembered, 1u);
  EXPECT_EQ(VoiceNames(settings.Voices),
            (std::vector<std::string>{"mine", "other", "kokoro-en-parlix-test"}));
  EXPECT_EQ(settings.Voices[1].Speed, 2.5) << "the editor was stored before";
  EXPECT_EQ(settings.Voices[2].ModelType, "kokoro");
  EXPECT_EQ(settings.NumThreads, 9);
  EXPECT_EQ(settings.CurrentVoice, 0);
}

TEST_F(DownloadIntoDialog, CancelKeepsTheDownloadedVoicesAndDropsEveryOtherEdit) {
  Shown shown;
  const Settings before = settings;
  const bool apply = Run({data / kKokoro}, IDCANCEL, shown);
  EXPECT_TRUE(apply) << "there are installed voices to keep";
  EXPECT_EQ(shown.selectedRow, 2);
  EXPECT_EQ(shown.name, L"kokoro-en-parlix-test");
  Settings expected = before;
  expected.Voices.push_back(settings.Voices.back());
  EXPECT_EQ(settings, expected);
  EXPECT_EQ(settings.Voices.back().Model, "kokoro-en-parlix-test\\model.onnx");
  EXPECT_EQ(settings.Voices[1].Speed, 1.0);
  EXPECT_EQ(settings.NumThreads, 2);
}

TEST_F(DownloadIntoDialog, CancelWithoutNewVoicesAppliesNothing) {
  Shown shown;
  const Settings before = settings;
  EXPECT_FALSE(Run({data / kPiper, data / L"no-model"}, IDCANCEL, shown));
  EXPECT_EQ(shown.remembered, 0u);
  EXPECT_EQ(settings, before);
}

// While the dialog is open other code may change the settings (a quick text
// edited, the sidetone level moved, the host's settings entry): OK applies
// only the fields the dialog shows, onto the settings as they are then, and
// Cancel changes nothing.
class DialogOverChangingSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    PluginPaths paths;
    paths.dataDirectory = data.path();
    paths.configPath = data / L"Parlix.cfg";
    SetCurrentPaths(paths);
    Settings settings;
    settings.QuickTexts[0].Text = "before";
    ReplaceSettings(settings);
  }
  void TearDown() override {
    ReplaceSettings(Settings());
    SetCurrentPaths(PluginPaths());
  }

  // Opens the dialog as the plug-in does; in it the thread count is typed,
  // other settings change behind its back, then `close` is pressed.
  void Run(int close) {
    hostsim::DialogScript script({{kTitle, [&](HWND dialog) {
                                     hostsim::SetItemText(dialog, IDC_SET_NUM_THREADS, L"5");
                                     ChangeSettings([](Settings& s) {
                                       s.QuickTexts[0].Text = "changed meanwhile";
                                       s.SidetoneLevel = 120;
                                       s.X = 77;
                                     });
                                     hostsim::PostClick(dialog, close);
                                   }}});
    ShowSettingsDialog(nullptr);
    EXPECT_TRUE(script.Finished()) << script.Problems();
  }

  ScratchDir data{L"parlix-dialog-changes"};
};

TEST_F(DialogOverChangingSettings, ChangesMadeMeanwhileSurviveOk) {
  Run(IDOK);
  const Settings& now = CurrentSettings();
  EXPECT_EQ(now.NumThreads, 5) << "the dialog's own field";
  EXPECT_EQ(now.QuickTexts[0].Text, "changed meanwhile");
  EXPECT_EQ(now.SidetoneLevel, 120);
  EXPECT_EQ(now.X, 77);
  // Saved as applied (the plug-in is stopped).
  EXPECT_EQ(LoadSettings(data / L"Parlix.cfg"), now);
}

TEST_F(DialogOverChangingSettings, CancelChangesNothing) {
  Run(IDCANCEL);
  const Settings& now = CurrentSettings();
  EXPECT_EQ(now.NumThreads, kDefaultThreads);
  EXPECT_EQ(now.QuickTexts[0].Text, "changed meanwhile");
  EXPECT_EQ(now.SidetoneLevel, 120);
  EXPECT_EQ(GetFileAttributesW((data / L"Parlix.cfg").c_str()), INVALID_FILE_ATTRIBUTES)
      << "nothing saved";
}

// The check box of "SayNumbersAsPeopleDo" shows the setting and, with OK,
// turns it off in the settings applied and saved; shown off, it turns it on.
TEST_F(DialogOverChangingSettings, SayNumbersAsPeopleDoIsEditedByItsCheckBox) {
  for (const bool before : {true, false}) {
    SCOPED_TRACE(before ? "on before" : "off before");
    ChangeSettings([&](Settings& s) { s.SayNumbersAsPeopleDo = before; });
    bool shown = !before;
    hostsim::DialogScript script({{kTitle, [&](HWND dialog) {
                                     shown = IsDlgButtonChecked(dialog, IDC_SET_SAY_NUMBERS) ==
                                             BST_CHECKED;
                                     hostsim::ClickButton(GetDlgItem(dialog, IDC_SET_SAY_NUMBERS));
                                     hostsim::PostClick(dialog, IDOK);
                                   }}});
    ShowSettingsDialog(nullptr);
    EXPECT_TRUE(script.Finished()) << script.Problems();
    EXPECT_EQ(shown, before);
    EXPECT_EQ(CurrentSettings().SayNumbersAsPeopleDo, !before);
    EXPECT_EQ(LoadSettings(data / L"Parlix.cfg").SayNumbersAsPeopleDo, !before);
  }
}

// "Learn words" and the pronunciations are the dialog's fields like any
// other: with OK they reach the settings in force and the saved file, and a
// person who turns learning off is not learned from again.
TEST_F(DialogOverChangingSettings, LearnWordsAndPronunciationsAreAppliedWithOk) {
  for (const bool before : {true, false}) {
    SCOPED_TRACE(before ? "learning on before" : "learning off before");
    ChangeSettings([&](Settings& s) {
      s.LearnWords = before;
      s.Pronunciations = {{"Siobhan", "Shivawn"}};
    });
    hostsim::DialogScript script(
        {{kTitle,
          [&](HWND dialog) {
            hostsim::ClickButton(GetDlgItem(dialog, IDC_SET_LEARN_WORDS));
            hostsim::PostClick(dialog, IDC_SET_PRONUNCIATIONS);
          }},
         {L"Pronunciations",
          [&](HWND dialog) {
            hostsim::SetItemText(dialog, IDC_PRON_LIST, L"Niamh = Neeve");
            hostsim::PostClick(dialog, IDOK);
          }},
         {kTitle, [&](HWND dialog) { hostsim::PostClick(dialog, IDOK); }}});
    ShowSettingsDialog(nullptr);
    EXPECT_TRUE(script.Finished()) << script.Problems();
    const std::vector<Pronunciation> expected = {{"Niamh", "Neeve"}};
    EXPECT_EQ(CurrentSettings().LearnWords, !before);
    EXPECT_EQ(CurrentSettings().Pronunciations, expected);
    const Settings saved = LoadSettings(data / L"Parlix.cfg");
    EXPECT_EQ(saved.LearnWords, !before);
    EXPECT_EQ(saved.Pronunciations, expected);
  }
}

// ---- Learning and pronunciations ------------------------------------------------

TEST(PronunciationLines, WrittenAndReadBack) {
  const std::vector<Pronunciation> list = {{"Siobhan", "Shivawn"}, {"Zo\xC3\xAB", "Zoey"},
                                           {"nobody", ""}};
  EXPECT_EQ(PronunciationLines(list), L"Siobhan = Shivawn\r\nZo\u00EB = Zoey\r\nnobody = ");
  std::vector<Pronunciation> read;
  size_t bad = 0;
  ASSERT_TRUE(ReadPronunciationLines(PronunciationLines(list), read, bad));
  EXPECT_EQ(read, list);
  ASSERT_TRUE(ReadPronunciationLines(L"\r\n  a=b=c  \n\r\n", read, bad));
  EXPECT_EQ(read, (std::vector<Pronunciation>{{"a", "b=c"}}));
  EXPECT_FALSE(ReadPronunciationLines(L"a = b\r\n\r\nno equals sign", read, bad));
  EXPECT_EQ(bad, 3u);
  EXPECT_FALSE(ReadPronunciationLines(L" = nothing written", read, bad));
  EXPECT_EQ(bad, 1u);
}

// From the settings dialog: the check box, and the small dialog with its
// lines, which refuses a line it cannot read and keeps itself open.
TEST(SettingsDialogLearning, LearnWordsAndPronunciationsAreEdited) {
  ScratchDir data{L"parlix-dialog-pronunciations"};
  Settings settings;
  settings.Pronunciations = {{"Siobhan", "Shivawn"}};
  std::wstring shownLines;
  bool learnShown = false;
  hostsim::DialogScript script({
      {kTitle,
       [&](HWND dialog) {
         learnShown = IsDlgButtonChecked(dialog, IDC_SET_LEARN_WORDS) == BST_CHECKED;
         hostsim::ClickButton(GetDlgItem(dialog, IDC_SET_LEARN_WORDS));
         hostsim::PostClick(dialog, IDC_SET_PRONUNCIATIONS);
       }},
      {L"Pronunciations",
       [&](HWND dialog) {
         shownLines = hostsim::ControlText(dialog, IDC_PRON_LIST);
         hostsim::SetItemText(dialog, IDC_PRON_LIST, L"Siobhan = Shivawn\r\nNiamh");
         hostsim::PostClick(dialog, IDOK);
       }},
      {L"Pronunciation line", [&](HWND box) { hostsim::PostClick(box, IDOK); }},
      {L"Pronunciations",
       [&](HWND dialog) {
         hostsim::SetItemText(dialog, IDC_PRON_LIST, L"Siobhan = Shivawn\r\n\r\nNiamh=Neeve");
         hostsim::PostClick(dialog, IDOK);
       }},
      {kTitle, [&](HWND dialog) { hostsim::PostClick(dialog, IDOK); }},
  });
  const SettingsDialogResult result =
      RunSettingsDialog(GetModuleHandleW(nullptr), nullptr, settings, data.path());
  EXPECT_TRUE(script.Finished()) << script.Problems();
  EXPECT_TRUE(learnShown);
  EXPECT_EQ(shownLines, L"Siobhan = Shivawn");
  ASSERT_TRUE(result.accepted);
  EXPECT_FALSE(result.edited.LearnWords);
  EXPECT_EQ(result.edited.Pronunciations,
            (std::vector<Pronunciation>{{"Siobhan", "Shivawn"}, {"Niamh", "Neeve"}}));
}

}  // namespace
