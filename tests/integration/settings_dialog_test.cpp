// The settings dialog through the built plug-in: what it shows, its voice
// list and editor, its checks on OK, and Cancel.
#include "SettingsDialogFixture.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

using hostsim::DialogStep;
using testing_support::ConfigWithVoices;
using testing_support::DialogTest;
using testing_support::Listed;
using testing_support::ReadSettingsView;
using testing_support::SettingsView;
using testing_support::TemplateControl;
using testing_support::VoiceJson;
namespace ui = testing_support::settings_ui;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The voices are made before Attach and no settings are written by this test, so the voices shown
// come from looking through the data directory. The script handler copies the dialog into shown
// while it is open; the expectations run after ShowSettings has returned and use that copy. OK is
// pressed without an edit, so what is saved is what the dialog started with.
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
  // An assertion rather than an expectation: if the dialog never appeared, shown would still be
  // default-constructed and the comparisons below would only add misleading failures.
  ASSERT_TRUE(script.Finished()) << script.Problems();

  // Sorted by directory name in code unit order: capitals first.
  EXPECT_EQ(shown.voices, (std::vector<std::wstring>{L"Kokoro-Demo", L"en-alpha"}));
  // Row 0 is Kokoro-Demo, so the editor fields checked below belong to that voice. Its file paths
  // are expected relative to the data directory, for example Kokoro-Demo\model.onnx and not a full
  // path.
  EXPECT_EQ(shown.selectedRow, 0);
  EXPECT_TRUE(shown.editorEnabled);
  EXPECT_TRUE(shown.downloadEnabled);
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

  // The raw text is searched, so the check also depends on the writer's layout with a space on
  // both sides of the colon. A change in how the JSON is formatted fails here even when the values
  // are the same.
  const std::string saved = ReadConfig();
  EXPECT_TRUE(Contains(saved, "\"Name\" : \"Kokoro-Demo\"")) << saved;
  EXPECT_TRUE(Contains(saved, "\"Name\" : \"en-alpha\"")) << saved;
  // CurrentVoice is an index into the voice list, and 0 is the row that was selected when OK was
  // pressed.
  EXPECT_TRUE(Contains(saved, "\"CurrentVoice\" : 0")) << saved;
}

// Each row types into four number fields of a one-voice configuration (speed
// 1.25, 4 threads, embedding button 3) and presses OK.
TEST_F(DialogTest, NumbersAndTheSpeedAreReadByTheirRules) {
  // The wide strings are what is put into the fields, and the last four members are what the
  // settings file must hold afterwards, in the same order: speed, speaker, embedding button,
  // threads.
  struct Case {
    const char* name;
    std::wstring speed, speaker, embed, threads;
    double expectedSpeed;
    int expectedSpeaker, expectedEmbed, expectedThreads;
  };
  // A speed outside 0.25 to 4, or one that is no number, leaves the stored 1.25: 5, 0.2, "fast"
  // and the empty field all do. Whole numbers are read up to the first character that does not
  // fit, so "7b" gives 7 and "abc" gives 0. Negatives become 0, and 99999999999 stops at
  // 2147483647. An empty thread field gives 2, not the stored 4.
  const Case cases[] = {
      {"decimal comma, negatives, sixteen", L"1,5", L"-3", L"-5", L"16", 1.5, 0, 0, 16},
      {"blanks around, letters after", L" 2.25 ", L"7b", L"abc", L" +1 ", 2.25, 7, 0, 1},
      {"range ends, empty fields", L"0.25", L"", L"", L"", 0.25, 0, 0, 2},
      {"too fast, beyond int32", L"5", L"99999999999", L"12", L"8", 1.25, 2147483647, 12, 8},
      {"too slow", L"0.2", L"1", L"0", L"1", 1.25, 1, 0, 1},
      {"empty speed", L"", L"0", L"1", L"2", 1.25, 0, 1, 2},
      {"speed not a number", L"fast", L"0", L"1", L"2", 1.25, 0, 1, 2},
      {"speed four with text after it", L"4x", L"0", L"1", L"2", 4.0, 0, 1, 2},
  };
  install.Attach();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written anew for each case, because OK in the case before has saved over the file and 1.25
    // must be there again as the speed to fall back on. The doubled backslashes in the C++ literal
    // leave two in the JSON text, which stand for one in the path.
    WriteConfig(ConfigWithVoices({VoiceJson("one", "one\\\\m.onnx", "\"Speed\": 1.25")},
                                 "\"NumThreads\": 4,", "\"EmbedButtonId\": 3"));
    std::string problems;
    // Inside a loop, a failed ASSERT leaves the whole test, so later cases do not run once the
    // dialog could not be driven. The failed expectations further down let the loop go on, and
    // SCOPED_TRACE names the case they belong to.
    ASSERT_TRUE(RunFromHost({{ui::kTitle,
                              [&](HWND dialog) {
                                hostsim::SetItemText(dialog, IDC_SET_SPEED, c.speed);
                                // The template gives the speaker, embedding and thread fields
                                // ES_NUMBER, which filters typed characters only. Text set by a
                                // program can still hold a minus sign, a blank or letters, so the
                                // code that reads the fields has to deal with them.
                                hostsim::SetItemText(dialog, IDC_SET_SPEAKER_ID, c.speaker);
                                hostsim::SetItemText(dialog, IDC_SET_EMBED_BUTTON_ID, c.embed);
                                hostsim::SetItemText(dialog, IDC_SET_NUM_THREADS, c.threads);
                                hostsim::PostClick(dialog, IDOK);
                              }}},
                            &problems))
        << problems;
    const Json::Value saved = SavedSettings();
    const Json::Value& voice = saved["Tts"]["Voices"][0];
    EXPECT_DOUBLE_EQ(voice["Speed"].asDouble(), c.expectedSpeed) << ReadConfig();
    EXPECT_EQ(voice["SpeakerId"].asInt(), c.expectedSpeaker);
    EXPECT_EQ(saved["Window"]["EmbedButtonId"].asInt(), c.expectedEmbed);
    EXPECT_EQ(saved["Tts"]["NumThreads"].asInt(), c.expectedThreads);
  }
}

// Refused values must lead to a warning and then back to the same settings dialog. The script
// shows this by alternating the two windows: each warning step is followed by another step for the
// settings dialog, which could not be met if OK had closed it.
TEST_F(DialogTest, AThreadCountOutsideOneToSixteenIsRefusedAndTheDialogStaysOpen) {
  install.Attach();
  WriteConfig(ConfigWithVoices({}, "\"NumThreads\": 4,"));
  std::vector<std::wstring> warnings;
  std::vector<std::wstring> captions;
  // The text and the caption are collected while the box is open, before the posted OK closes it.
  // The vectors grow by one entry per warning, so their length also counts the refusals.
  auto answerWarning = [&](HWND box) {
    warnings.push_back(hostsim::MessageBoxText(box));
    captions.push_back(hostsim::WindowText(box));
    hostsim::PostClick(box, IDOK);
  };
  // Returns a handler for one script step. The inner lambda keeps the pointer itself, not a copy
  // of the text, which works because string literals live as long as the program; a pointer into a
  // temporary string would dangle by the time the step runs.
  auto typeThreads = [](const wchar_t* threads) {
    return [threads](HWND dialog) {
      hostsim::SetItemText(dialog, IDC_SET_NUM_THREADS, threads);
      hostsim::PostClick(dialog, IDOK);
    };
  };
  std::string problems;
  // Five texts are refused and the sixth, 16, is accepted as the upper end of the range.
  // 4294967298 is 2^32 + 2: cut to 32 bits it would be 2, a valid count, and the fifth warning
  // would be missing. "many" is refused as 0, whereas an empty field is accepted as 2 in the
  // number test above.
  ASSERT_TRUE(RunFromHost(
      {
          {ui::kTitle, typeThreads(L"0")},
          {L"Settings", answerWarning},
          {ui::kTitle, typeThreads(L"17")},
          {L"Settings", answerWarning},
          {ui::kTitle, typeThreads(L"-1")},
          {L"Settings", answerWarning},
          {ui::kTitle, typeThreads(L"many")},  // no digits: 0
          {L"Settings", answerWarning},
          {ui::kTitle, typeThreads(L"4294967298")},  // would wrap round to 2
          {L"Settings", answerWarning},
          {ui::kTitle, typeThreads(L"16")},
      },
      &problems))
      << problems;
  // The parentheses select the constructor that takes a count and a value, giving five equal
  // strings, one for each refused text.
  EXPECT_EQ(warnings, std::vector<std::wstring>(5, L"Number of threads: 1...16"));
  EXPECT_EQ(captions, std::vector<std::wstring>(5, L"Settings"));
  // The stored count was 4, so 16 shows that the final OK really saved after five refusals.
  EXPECT_EQ(SavedSettings()["Tts"]["NumThreads"].asInt(), 16);
}

// Changes of several kinds are made before Cancel: check boxes, plain fields, a renamed voice, and
// voices added and removed. Some of them alter the dialog's own voice list at once, so the test
// shows that this list is a working copy which Cancel throws away.
TEST_F(DialogTest, CancelChangesNothing) {
  MakeVoice(L"alpha", {L"a.onnx"});
  // Kept as a string so that the file can be compared with it byte for byte afterwards. Only alpha
  // has files in the data directory, and voice 1, beta, is current, so the dialog opens on a voice
  // whose model is missing.
  const std::string config =
      ConfigWithVoices({VoiceJson("alpha", "alpha\\\\a.onnx"), VoiceJson("beta", "beta\\\\b.onnx")},
                       "\"CurrentVoice\": 1,");
  WriteConfig(config);
  install.Attach();
  SettingsView reopened;
  std::string problems;
  ASSERT_TRUE(RunFromHost({{ui::kTitle,
                            [](HWND dialog) {
                              hostsim::SetChecked(dialog, IDC_SET_ALWAYS_ON_TOP, true);
                              hostsim::SetChecked(dialog, IDC_SET_SEND_ON_ENTER, false);
                              hostsim::SetItemText(dialog, IDC_SET_NUM_THREADS, L"8");
                              hostsim::SetItemText(dialog, IDC_SET_LIBRARY_DIR, L"C:\\elsewhere");
                              // The rename goes into the editor of row 1, beta. Selecting row 0
                              // then stores it in the dialog's list, so by the time Cancel comes
                              // the edit has left the text field.
                              hostsim::SetItemText(dialog, IDC_SET_VOICE_NAME, L"renamed");
                              hostsim::SelectListRow(dialog, IDC_SET_VOICE_LIST, 0);
                              // Add puts a third voice at the end and selects it. The first Remove
                              // takes that one away and moves to row 1, the second takes away the
                              // renamed beta, and alpha alone is left in the list that Cancel
                              // discards.
                              hostsim::ClickButton(GetDlgItem(dialog, IDC_SET_ADD_VOICE));
                              hostsim::ClickButton(GetDlgItem(dialog, IDC_SET_REMOVE_VOICE));
                              hostsim::ClickButton(GetDlgItem(dialog, IDC_SET_REMOVE_VOICE));
                              hostsim::PostClick(dialog, IDCANCEL);
                            }}},
                          &problems))
      << problems;
  std::string after;
  ASSERT_TRUE(testing_support::ReadFileBytes(ConfigPath(), after));
  // Equal bytes prove more than equal values. The saved form puts a space before the colon and the
  // text written here does not, so even a save with unchanged values would show up as a
  // difference.
  EXPECT_EQ(after, config) << "not even saved";
  // The dialog opened again shows what was there before.
  ASSERT_TRUE(RunFromHost({{ui::kTitle,
                            [&](HWND dialog) {
                              reopened = ReadSettingsView(dialog);
                              SendMessageW(dialog, WM_CLOSE, 0, 0);  // the close box
                            }}},
                          &problems))
      << problems;
  EXPECT_EQ(reopened.voices, (std::vector<std::wstring>{L"alpha", L"beta (missing)"}));
  EXPECT_EQ(reopened.selectedRow, 1);
  EXPECT_EQ(reopened.name, L"beta");
  EXPECT_EQ(reopened.numThreads, L"2");
  EXPECT_TRUE(reopened.sendOnEnter);
  EXPECT_FALSE(reopened.alwaysOnTop);
  // The bytes in after were read before the dialog was opened a second time, so this covers the
  // close box: leaving that way must not write the file either.
  EXPECT_EQ(after, ReadConfig());
}

// Each Add appends a voice, selects its row, puts the focus into the name field and marks the
// name, so that typing replaces it. Names need not be unique: both voices are called New voice.
TEST_F(DialogTest, AddTwiceGivesTwoNewVoicesWithTheNameReadyToBeTyped) {
  install.Attach();
  WriteConfig(ConfigWithVoices({}));  // and no voice installed
  SettingsView empty;
  SettingsView first;
  SettingsView second;
  // The start values are deliberately wrong, 1 and 0 instead of the expected 0 and 9, so a message
  // that filled in nothing would fail the checks.
  DWORD selectionStart = 1;
  DWORD selectionEnd = 0;
  HWND nameField = nullptr;
  std::string problems;
  ASSERT_TRUE(RunFromHost({{ui::kTitle,
                            [&](HWND dialog) {
                              empty = ReadSettingsView(dialog);
                              hostsim::ClickButton(GetDlgItem(dialog, IDC_SET_ADD_VOICE));
                              first = ReadSettingsView(dialog);
                              // Typed into the first new voice and not stored by any step of the
                              // script's own. The second Add has to store the editor before it
                              // shows the new voice, or this 2 would be lost or end up in the
                              // wrong voice.
                              hostsim::SetItemText(dialog, IDC_SET_SPEED, L"2");
                              hostsim::ClickButton(GetDlgItem(dialog, IDC_SET_ADD_VOICE));
                              second = ReadSettingsView(dialog);
                              nameField = GetDlgItem(dialog, IDC_SET_VOICE_NAME);
                              // EM_GETSEL writes both ends of the selection through the two
                              // pointers. It has to be asked while the dialog is open, and after
                              // the second Add, whose selection is the one being checked.
                              SendMessageW(nameField, EM_GETSEL,
                                           reinterpret_cast<WPARAM>(&selectionStart),
                                           reinterpret_cast<LPARAM>(&selectionEnd));
                              hostsim::PostClick(dialog, IDOK);
                            }}},
                          &problems))
      << problems;
  EXPECT_TRUE(empty.voices.empty());
  EXPECT_EQ(empty.selectedRow, -1);
  EXPECT_TRUE(empty.editorDisabled);
  EXPECT_EQ(empty.name, L"");
  EXPECT_EQ(empty.modelType, L"vits");
  EXPECT_TRUE(first.editorEnabled);
  EXPECT_EQ(first.voices, (std::vector<std::wstring>{L"New voice (missing)"}));
  EXPECT_EQ(second.voices,
            (std::vector<std::wstring>{L"New voice (missing)", L"New voice (missing)"}));
  EXPECT_EQ(second.selectedRow, 1);
  EXPECT_EQ(second.name, L"New voice");
  // The second voice starts with its own default speed; the 2 typed for the first one must not
  // stay in the field.
  EXPECT_EQ(second.speed, L"1.00");
  EXPECT_EQ(second.focus, nameField);
  EXPECT_EQ(selectionStart, 0u);
  // 9 is the length of "New voice" (3 + 1 + 5), so the selection covers the whole name.
  EXPECT_EQ(selectionEnd, 9u);
  const Json::Value voices = SavedVoices();
  ASSERT_EQ(voices.size(), 2u);
  EXPECT_EQ(voices[0]["Name"].asString(), "New voice");
  EXPECT_EQ(voices[0]["Speed"].asDouble(), 2.0) << "stored before the second Add";
  EXPECT_EQ(voices[1]["Name"].asString(), "New voice");
  EXPECT_EQ(voices[1]["ModelType"].asString(), "vits");
  EXPECT_EQ(SavedSettings()["Tts"]["CurrentVoice"].asInt(), 1);
}

// The row in the list is brought up to date with every change of the name field, not first when
// the voice is stored. The rows and the selection are noted after each of four edits and compared
// at the end.
TEST_F(DialogTest, TheListRowFollowsTheNameWhileItIsTyped) {
  MakeVoice(L"here", {L"h.onnx"});
  WriteConfig(
      ConfigWithVoices({VoiceJson("here", "here\\\\h.onnx"), VoiceJson("gone", "gone\\\\g.onnx")}));
  install.Attach();
  std::vector<std::vector<std::wstring>> rows;
  std::vector<int> selected;
  std::string problems;
  ASSERT_TRUE(RunFromHost({{ui::kTitle,
                            [&](HWND dialog) {
                              HWND name = GetDlgItem(dialog, IDC_SET_VOICE_NAME);
                              HWND list = GetDlgItem(dialog, IDC_SET_VOICE_LIST);
                              // Adds one entry to rows and one to selected per call, so the two
                              // vectors stay in step and the index tells which edit a difference
                              // belongs to.
                              auto note = [&] {
                                rows.push_back(hostsim::ListItems(list));
                                selected.push_back(hostsim::ListSelection(list));
                              };
                              // "here" has four letters, so 4, 4 is an empty selection behind the
                              // last one. Without it the typed character would go wherever the
                              // selection happened to be, perhaps replacing the name.
                              SendMessageW(name, EM_SETSEL, 4, 4);  // the caret after the name
                              hostsim::TypeText(name, L"!");
                              note();
                              SetWindowTextW(name, L"  ");
                              note();
                              // Leaving row 0 stores its name, which is two blanks at this point.
                              // It is saved as an empty string, as the check on voices[0] shows.
                              hostsim::SelectListRow(dialog, IDC_SET_VOICE_LIST, 1);
                              SetWindowTextW(name, L"");
                              note();
                              // The model field being edited does not count until it is stored.
                              hostsim::SetItemText(dialog, IDC_SET_MODEL, L"here\\h.onnx");
                              hostsim::TypeText(name, L"x");
                              note();
                              hostsim::PostClick(dialog, IDOK);
                            }}},
                          &problems))
      << problems;
  // One inner list per call of note. Blanks alone count as no name, so the row shows a
  // placeholder; the "(missing)" mark follows the stored model and is kept beside the placeholder.
  // In the last entry it is still there although the model field already names an existing file.
  const std::vector<std::vector<std::wstring>> expected = {
      {L"here!", L"gone (missing)"},
      {L"(unnamed)", L"gone (missing)"},
      {L"(unnamed)", L"(unnamed) (missing)"},
      {L"(unnamed)", L"x (missing)"},
  };
  EXPECT_EQ(rows, expected);
  // A list box has no message that changes the text of a row, so a row is replaced instead, and
  // that drops the selection unless it is set again. The selected row must therefore be the edited
  // one after each change.
  EXPECT_EQ(selected, (std::vector<int>{0, 0, 1, 1}));
  const Json::Value voices = SavedVoices();
  EXPECT_EQ(voices[0]["Name"].asString(), "");
  EXPECT_EQ(voices[1]["Name"].asString(), "x");
  EXPECT_EQ(voices[1]["Model"].asString(), "here\\h.onnx");
}

TEST_F(DialogTest, RemovingVoicesKeepsTheRightVoiceCurrent) {
  struct Case {
    const char* name;
    int current;
    int removed;
    std::vector<std::string> remaining;
    int selectedAfter;  // the row shown after removing
    int currentAfter;   // saved after OK: the row shown then
  };
  // The selection stays at the removed index, or moves to the last row if that index is gone:
  // removing row 2 of three selects row 1. In the second case c was current, but removing a
  // selects b in row 0, and OK then saves 0. In the last case removing b leaves c in row 1, so c
  // becomes current in place of a.
  const Case cases[] = {
      {"the current voice, last in the list", 2, 2, {"a", "b"}, 1, 1},
      {"a voice before the current one", 2, 0, {"b", "c"}, 0, 0},
      {"the current voice, first in the list", 0, 0, {"b", "c"}, 0, 0},
      {"a voice after the current one", 0, 1, {"a", "c"}, 1, 1},
  };
  install.Attach();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteConfig(ConfigWithVoices(
        {VoiceJson("a", "a.onnx"), VoiceJson("b", "b.onnx"), VoiceJson("c", "c.onnx")},
        "\"CurrentVoice\": " + std::to_string(c.current) + ","));
    SettingsView after;
    std::string problems;
    ASSERT_TRUE(RunFromHost({{ui::kTitle,
                              [&](HWND dialog) {
                                // Remove works on the selected row, so the voice to remove is
                                // selected first, whichever voice the configuration names as
                                // current.
                                hostsim::SelectListRow(dialog, IDC_SET_VOICE_LIST, c.removed);
                                hostsim::ClickButton(GetDlgItem(dialog, IDC_SET_REMOVE_VOICE));
                                after = ReadSettingsView(dialog);
                                hostsim::PostClick(dialog, IDOK);
                              }}},
                            &problems))
        << problems;
    EXPECT_EQ(after.selectedRow, c.selectedAfter);
    const Json::Value voices = SavedVoices();
    std::vector<std::string> names;
    for (const Json::Value& voice : voices) names.push_back(voice["Name"].asString());
    EXPECT_EQ(names, c.remaining);
    // OK makes the selected row current.
    EXPECT_EQ(SavedSettings()["Tts"]["CurrentVoice"].asInt(), c.currentAfter);
  }
}

// With the last voice gone there is nothing for the editor to show: its fields go back to
// defaults, it is disabled, and OK must save an empty list.
TEST_F(DialogTest, RemovingTheLastVoiceLeavesAnEmptyDisabledEditor) {
  WriteConfig(ConfigWithVoices({VoiceJson("only", "only.onnx", "\"Speed\": 2")}));
  install.Attach();
  SettingsView after;
  // Starts as true, the value the test must not end with, so a handler that did not get as far as
  // the second click fails the check.
  bool secondRemove = true;
  std::string problems;
  ASSERT_TRUE(RunFromHost({{ui::kTitle,
                            [&](HWND dialog) {
                              // An edit that is pending when its voice is removed. It must vanish
                              // with the voice: the name field is empty afterwards, and no voice
                              // called "edited" is saved.
                              hostsim::SetItemText(dialog, IDC_SET_VOICE_NAME, L"edited");
                              HWND remove = GetDlgItem(dialog, IDC_SET_REMOVE_VOICE);
                              hostsim::ClickButton(remove);
                              after = ReadSettingsView(dialog);
                              secondRemove = hostsim::ClickButton(remove);
                              hostsim::PostClick(dialog, IDOK);
                            }}},
                          &problems))
      << problems;
  EXPECT_TRUE(after.voices.empty());
  EXPECT_EQ(after.selectedRow, -1);
  EXPECT_TRUE(after.editorDisabled);
  EXPECT_EQ(after.name, L"");
  // The removed voice had speed 2, so 1.00 shows that the field was reset and not just greyed out.
  EXPECT_EQ(after.speed, L"1.00");
  EXPECT_FALSE(secondRemove) << "Remove is disabled with nothing selected";
  EXPECT_EQ(SavedVoices().size(), 0u);
  // The dialog's selected row is -1 here, but the file gets 0 and never a negative index.
  EXPECT_EQ(SavedSettings()["Tts"]["CurrentVoice"].asInt(), 0);
}

// Edits to voice a are made without pressing OK, then row 1 is selected. That change of row alone
// must store them in a, load b, and make b the voice that OK saves as current.
TEST_F(DialogTest, SelectingAnotherVoiceStoresTheEditorAndOkMakesItCurrent) {
  WriteConfig(ConfigWithVoices({VoiceJson("a", "a.onnx"), VoiceJson("b", "b.onnx")}));
  install.Attach();
  SettingsView onB;
  std::string problems;
  ASSERT_TRUE(RunFromHost({{ui::kTitle,
                            [&](HWND dialog) {
                              hostsim::SetItemText(dialog, IDC_SET_LANG, L" en-us ");
                              // CB_SETCURSEL sets the choice without sending the dialog a
                              // selection-change notification. The type therefore has to be read
                              // from the list when the voice is stored; index 2 is saved as
                              // "kitten".
                              SendDlgItemMessageW(dialog, IDC_SET_MODEL_TYPE, CB_SETCURSEL, 2, 0);
                              hostsim::SetItemText(dialog, IDC_SET_TOKENS, L"a\\tokens.txt");
                              hostsim::SelectListRow(dialog, IDC_SET_VOICE_LIST, 1);
                              onB = ReadSettingsView(dialog);
                              hostsim::PostClick(dialog, IDOK);
                            }}},
                          &problems))
      << problems;
  EXPECT_EQ(onB.name, L"b");
  // Voice b has no language of its own, and its type is vits. Finding "en-us" or "kitten" here
  // would mean that a's fields had not been replaced when the row changed.
  EXPECT_EQ(onB.lang, L"");
  EXPECT_EQ(onB.modelType, L"vits");
  const Json::Value voices = SavedVoices();
  // The language was entered with a blank on either side and is stored without them.
  EXPECT_EQ(voices[0]["Lang"].asString(), "en-us");
  EXPECT_EQ(voices[0]["ModelType"].asString(), "kitten");
  EXPECT_EQ(voices[0]["Tokens"].asString(), "a\\tokens.txt");
  EXPECT_EQ(SavedSettings()["Tts"]["CurrentVoice"].asInt(), 1);
}

// Alt and a label's letter reach the field after the label, as the dialog's
// own loop hands them to the dialog manager; the voice list and the model
// type list are reached like any other field.
TEST_F(DialogTest, EveryLabelsLetterReachesItsField) {
  WriteConfig(ConfigWithVoices({VoiceJson("a", "a.onnx")}));
  install.Attach();
  struct Mnemonic {
    wchar_t letter;
    int field;
  };
  // Pairs a letter with the control that must have the focus afterwards. A check box carries the
  // letter in its own text, while an edit field gets it from the static label before it. The v
  // comes from the caption of the group box "&Voices", which stands directly before the voice
  // list, and the o from "Model (.&onnx):".
  const Mnemonic mnemonics[] = {
      {L'a', IDC_SET_ALWAYS_ON_TOP},      {L'b', IDC_SET_EMBED_BUTTON_ID},
      {L's', IDC_SET_SEND_ON_ENTER},      {L'r', IDC_SET_NUM_THREADS},
      {L'c', IDC_SET_SILENCE_MICROPHONE}, {L'w', IDC_SET_SHOW_VOICE_NAME},
      {L'd', IDC_SET_LIBRARY_DIR},        {L'v', IDC_SET_VOICE_LIST},
      {L'n', IDC_SET_VOICE_NAME},         {L'm', IDC_SET_MODEL_TYPE},
      {L'o', IDC_SET_MODEL},              {L't', IDC_SET_TOKENS},
      {L'e', IDC_SET_DATA_DIR},           {L'l', IDC_SET_LEXICON},
      {L'f', IDC_SET_VOICES_FILE},        {L'g', IDC_SET_LANG},
      {L'i', IDC_SET_SPEAKER_ID},         {L'p', IDC_SET_SPEED},
  };
  std::vector<int> reached;
  std::string problems;
  ASSERT_TRUE(RunFromHost({{ui::kTitle,
                            [&](HWND dialog) {
                              for (const Mnemonic& m : mnemonics) {
                                SetFocus(GetDlgItem(dialog, IDOK));  // from elsewhere each time
                                hostsim::PressMnemonic(dialog, m.letter);
                                // GetFocus reports only windows that belong to the calling thread,
                                // so this has to run in the script handler, on the dialog's own
                                // thread.
                                reached.push_back(GetDlgCtrlID(GetFocus()));
                              }
                              // A check box reached by its letter is also toggled, so the dialog
                              // is left with Cancel and the toggled values are dropped.
                              hostsim::PostClick(dialog, IDCANCEL);
                            }}},
                          &problems))
      << problems;
  // Checked before the loop below, which uses the same index for both arrays.
  ASSERT_EQ(reached.size(), sizeof(mnemonics) / sizeof(mnemonics[0]));
  for (size_t i = 0; i < reached.size(); ++i) {
    EXPECT_EQ(reached[i], mnemonics[i].field) << "Alt+" << static_cast<char>(mnemonics[i].letter);
  }
}

TEST_F(DialogTest, TextsBeyondTheCodePageAndVeryLongTextsAreStoredAsTyped) {
  WriteConfig(ConfigWithVoices({VoiceJson("a", "a.onnx")}));
  install.Attach();
  // Greek, Japanese and an emoji in one name, which no single ANSI code page holds together. The
  // emoji also takes two UTF-16 units in a wchar_t string, so converting unit by unit instead of
  // by code point would spoil the UTF-8 in the file.
  const std::wstring name = L"\u03a9\u03bc\u03ad\u03b3\u03b1 \u65e5\u672c \U0001F600";
  // 20010 characters (3 + 20000 + 7), far beyond MAX_PATH. Reading the field into a fixed buffer
  // of that size would cut the path and fail the comparison with the file.
  const std::wstring longPath = L"C:\\" + std::wstring(20000, L'p') + L"\\m.onnx";
  const std::wstring library = L"D:\\\u0431\u0438\u0431\u043b\u0438\u043e\u0442\u0435\u043a\u0430";
  SettingsView shown;
  std::string problems;
  ASSERT_TRUE(RunFromHost({{ui::kTitle,
                            [&](HWND dialog) {
                              hostsim::SetItemText(dialog, IDC_SET_VOICE_NAME, name);
                              hostsim::SetItemText(dialog, IDC_SET_MODEL, longPath);
                              hostsim::SetItemText(dialog, IDC_SET_LIBRARY_DIR, library);
                              // 5000 nines are far above the highest speed, so the voice keeps the
                              // speed it had, which the check below expects to be 1.0.
                              hostsim::SetItemText(dialog, IDC_SET_SPEED, std::wstring(5000, L'9'));
                              hostsim::PostClick(dialog, IDOK);
                            }}},
                          &problems))
      << problems;
  // Opened a second time from the saved file.
  std::string secondProblems;
  ASSERT_TRUE(RunFromHost({{ui::kTitle,
                            [&](HWND dialog) {
                              shown = ReadSettingsView(dialog);
                              hostsim::PostClick(dialog, IDCANCEL);
                            }}},
                          &secondProblems))
      << secondProblems;
  const Json::Value voice = SavedVoices()[0];
  EXPECT_EQ(voice["Name"].asString(), hostsim::ToUtf8(name));
  EXPECT_EQ(voice["Model"].asString(), hostsim::ToUtf8(longPath));
  EXPECT_EQ(voice["Speed"].asDouble(), 1.0);
  EXPECT_EQ(SavedSettings()["Tts"]["LibraryDir"].asString(), hostsim::ToUtf8(library));
  EXPECT_EQ(shown.name, name);
  EXPECT_EQ(shown.libraryDir, library);
  // The long path names no existing file, so the row carries the mark after a name that has come
  // back unchanged.
  EXPECT_EQ(shown.voices, std::vector<std::wstring>{name + L" (missing)"});
}

// The failure has to reach the user in a message box that names the settings file, and the host in
// its log. The box has a caption of its own, not the "Settings" used for refused input, so the
// script can tell the two apart.
TEST_F(DialogTest, WhileStoppedASaveFailureIsShownWithThePath) {
  install.Attach();
  // A directory where the temporary file should go: the save cannot create it.
  ASSERT_TRUE(testing_support::MakeDirectories(ConfigPath() + L".tmp"));
  std::wstring message;
  std::wstring caption;
  std::string problems;
  ASSERT_TRUE(RunFromHost({{ui::kTitle, [](HWND dialog) { hostsim::PostClick(dialog, IDOK); }},
                           {L"TTS plugin settings",
                            [&](HWND box) {
                              message = hostsim::MessageBoxText(box);
                              caption = hostsim::WindowText(box);
                              hostsim::PostClick(box, IDOK);
                            }}},
                          &problems))
      << problems;
  EXPECT_EQ(message, L"Failed to save " + ConfigPath());
  EXPECT_TRUE(Contains(install.host.LogText(), "Parlix: Failed to create settings file\n"));
}

// The open-file dialog of each browse button, answered by typing a path.
TEST_F(DialogTest, BrowseButtonsPutTheChosenFileIntoTheirField) {
  MakeVoice(L"voice", {L"m.onnx", L"tokens.txt", L"lexicon.txt", L"voices.bin"});
  testing_support::ScratchDir outside(L"parlix-outside");
  ASSERT_TRUE(testing_support::WriteTextFile(outside / L"tokens.txt", "a 1\n"));
  WriteConfig(ConfigWithVoices({VoiceJson("v", "voice\\\\m.onnx")}));
  install.Attach();
  std::wstring modelStart;
  std::wstring tokensStart;
  SettingsView after;
  // The click is posted, not sent. The button opens another modal dialog, and a sent click would
  // not return until that one closes, which would hold up this handler while the script has to
  // answer the next window.
  auto press = [](int button) {
    return [button](HWND dialog) { hostsim::PostClick(dialog, button); };
  };
  // Returns the handler for one file dialog. The path is copied into it because the handler runs
  // long after this call has returned. A null lookIn means that the start folder is of no interest
  // for that step.
  auto answer = [](std::wstring path, std::wstring* lookIn) {
    return [path, lookIn](HWND fileDialog) {
      // Read before the dialog is answered, since the answer closes it.
      if (lookIn != nullptr) *lookIn = hostsim::ControlText(fileDialog, 0x471);  // "Look in"
      hostsim::AnswerOpenFileDialog(fileDialog, path);
    };
  };
  std::string problems;
  // Four buttons, each with its file dialog. The first starts in the folder of the model already
  // entered, "voice"; the second has an empty field and starts in the data directory, shown as
  // "Parlix". The third path spells the folder in capitals, and the fourth dialog is cancelled.
  ASSERT_TRUE(RunFromHost(
      {
          {ui::kTitle, press(IDC_SET_BROWSE_MODEL)},
          {L"Open", answer(install.dataDir + L"\\voice\\m.onnx", &modelStart)},
          {ui::kTitle, press(IDC_SET_BROWSE_TOKENS)},  // empty field: the data directory
          {L"Open", answer(outside / L"tokens.txt", &tokensStart)},
          {ui::kTitle, press(IDC_SET_BROWSE_LEXICON)},
          {L"Open", answer(install.dataDir + L"\\VOICE\\lexicon.txt", nullptr)},
          {ui::kTitle, press(IDC_SET_BROWSE_VOICES_FILE)},
          {L"Open", [](HWND fileDialog) { hostsim::PostClick(fileDialog, IDCANCEL); }},
          {ui::kTitle,
           [&](HWND dialog) {
             after = ReadSettingsView(dialog);
             hostsim::PostClick(dialog, IDOK);
           }},
      },
      &problems))
      << problems;
  EXPECT_EQ(modelStart, L"voice");
  EXPECT_EQ(tokensStart, L"Parlix");
  EXPECT_EQ(after.model, L"voice\\m.onnx");
  // Only a file below the data directory is shortened to a relative path. Cutting down one from
  // elsewhere would lose its place, so it is kept in full, both in the field and in the file.
  EXPECT_EQ(after.tokens, outside / L"tokens.txt") << "outside the data directory: absolute";
  // The folder on disk is called voice. The path is made relative all the same and keeps the
  // spelling that was entered, VOICE.
  EXPECT_EQ(after.lexicon, L"VOICE\\lexicon.txt") << "inside whatever the letter case";
  EXPECT_EQ(after.voicesFile, L"") << "cancelled";
  const Json::Value voice = SavedVoices()[0];
  EXPECT_EQ(voice["Tokens"].asString(), hostsim::ToUtf8(outside / L"tokens.txt"));
  EXPECT_EQ(voice["Lexicon"].asString(), "VOICE\\lexicon.txt");
}

// The folder browser, answered by clicking through its folder tree (it has
// no field to type a path into without BIF_EDITBOX).
TEST_F(DialogTest, FolderButtonsPutTheChosenFolderIntoTheirField) {
  // Made with true so that the voice has an espeak-ng-data folder. The folder must really exist,
  // because the browser is answered by picking it out of the tree.
  MakeVoice(L"voice", {L"m.onnx"}, true);
  testing_support::ScratchDir outside(L"parlix-library");
  WriteConfig(ConfigWithVoices({VoiceJson("v", "voice\\\\m.onnx")}));
  install.Attach();
  std::wstring libraryTitle;
  std::wstring espeakTitle;
  bool libraryFound = false;
  bool espeakFound = false;
  SettingsView after;
  std::string problems;
  ASSERT_TRUE(RunFromHost(
      {
          {ui::kTitle, [](HWND d) { hostsim::PostClick(d, IDC_SET_BROWSE_LIBRARY_DIR); }},
          {L"",
           [&](HWND browse) {
             libraryTitle = hostsim::MessageBoxText(browse);
             libraryFound = hostsim::ChooseFolder(browse, outside.path());
             // If the folder is not found in the tree, the browser is cancelled so that it does
             // not stay open and block the steps after it. The failure then shows up in the check
             // on libraryFound.
             if (!libraryFound) hostsim::PostClick(browse, IDCANCEL);
           }},
          {ui::kTitle, [](HWND d) { hostsim::PostClick(d, IDC_SET_BROWSE_DATA_DIR); }},
          {L"",
           [&](HWND browse) {
             espeakTitle = hostsim::MessageBoxText(browse);
             espeakFound =
                 hostsim::ChooseFolder(browse, install.dataDir + L"\\voice\\espeak-ng-data");
             if (!espeakFound) hostsim::PostClick(browse, IDCANCEL);
           }},
          {ui::kTitle,
           [&](HWND dialog) {
             after = ReadSettingsView(dialog);
             hostsim::PostClick(dialog, IDOK);
           }},
      },
      &problems))
      << problems;
  EXPECT_TRUE(libraryFound) << hostsim::ToUtf8(outside.path());
  EXPECT_TRUE(espeakFound);
  EXPECT_NE(libraryTitle.find(L"Select directory with sherpa-onnx-c-api.dll and onnxruntime.dll"),
            std::wstring::npos);
  EXPECT_NE(espeakTitle.find(L"Select espeak-ng-data directory"), std::wstring::npos);
  // The same rule as for files: the library folder lies outside the data directory and stays
  // absolute, the espeak-ng data lies inside and becomes relative.
  EXPECT_EQ(after.libraryDir, outside.path());
  EXPECT_EQ(after.dataDir, L"voice\\espeak-ng-data");
  EXPECT_EQ(SavedSettings()["Tts"]["LibraryDir"].asString(), hostsim::ToUtf8(outside.path()));
  EXPECT_EQ(SavedVoices()[0]["DataDir"].asString(), "voice\\espeak-ng-data");
}

// "Fill from model directory..." on generated voices copied into the data
// directory and on one left where the build wrote it.
TEST_F(DialogTest, FillFromModelDirectoryTakesTheDetectedVoice) {
  const std::wstring piper = L"vits-piper-en_US-parlix-test";
  const std::wstring kokoro = L"kokoro-en-parlix-test";
  // This voice is copied below the data directory and so must come out with relative paths. The
  // Kokoro one is used where it is and must come out with absolute ones.
  ASSERT_TRUE(testing_support::CopyTree(testing_support::TestVoicesDir() + L"\\" + piper,
                                        install.dataDir + L"\\" + piper));
  // Has a tokens file but no .onnx file, so it is the directory that must be refused with a
  // warning.
  const std::wstring empty = MakeVoice(L"no-model", {L"tokens.txt"});
  const std::wstring generatedKokoro = testing_support::TestVoicesDir() + L"\\" + kokoro;
  // The language and the speed differ from the defaults on purpose: filling must reset both, to an
  // empty text and 1.00, while the name Mine is kept.
  WriteConfig(ConfigWithVoices({VoiceJson("Mine", "x.onnx", "\"Lang\": \"de\", \"Speed\": 2")}));
  install.Attach();
  std::vector<SettingsView> views;
  std::wstring warning;
  std::wstring title;
  std::vector<bool> found;
  auto note = [&](HWND dialog) { views.push_back(ReadSettingsView(dialog)); };
  // The path is captured by value because the returned handler outlives the parameter. The title
  // and the results are captured by reference, so title ends up holding the text of the last
  // browser opened, and found has one entry per browser.
  auto browseTo = [&](std::wstring path) {
    return [&, path](HWND browse) {
      title = hostsim::MessageBoxText(browse);
      found.push_back(hostsim::ChooseFolder(browse, path));
      if (!found.back()) hostsim::PostClick(browse, IDCANCEL);
    };
  };
  auto fill = [](HWND dialog) { hostsim::PostClick(dialog, IDC_SET_FILL_FROM_DIRECTORY); };
  std::string problems;
  // Three fills in a row: the Piper voice into Mine, the Kokoro voice into a newly added one, and
  // a directory without a model. Each note runs at the next settings dialog step, after the folder
  // browser has closed, so views[0], views[1] and views[2] hold the dialog after the first, second
  // and third fill.
  ASSERT_TRUE(RunFromHost(
      {
          // A name the user gave stays; the speaker id typed stays.
          {ui::kTitle,
           [&](HWND d) {
             hostsim::SetItemText(d, IDC_SET_SPEAKER_ID, L"2");
             fill(d);
           }},
          {L"", browseTo(install.dataDir + L"\\" + piper)},
          {ui::kTitle,
           [&](HWND d) {
             note(d);
             hostsim::ClickButton(GetDlgItem(d, IDC_SET_ADD_VOICE));
             fill(d);
           }},
          // The placeholder name of a new voice gives way to the detected one.
          {L"", browseTo(generatedKokoro)},
          {ui::kTitle,
           [&](HWND d) {
             note(d);
             fill(d);
           }},
          {L"", browseTo(empty)},
          {L"Settings",
           [&](HWND box) {
             warning = hostsim::MessageBoxText(box);
             hostsim::PostClick(box, IDOK);
           }},
          {ui::kTitle,
           [&](HWND d) {
             note(d);
             hostsim::PostClick(d, IDOK);
           }},
      },
      &problems))
      << problems;
  // The count is asserted because views is indexed below.
  ASSERT_EQ(views.size(), 3u);
  EXPECT_EQ(found, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(title.find(L"Select model directory (extracted sherpa-onnx TTS model archive)"), 0u)
      << hostsim::ToUtf8(title);
  const SettingsView& mine = views[0];
  EXPECT_EQ(mine.name, L"Mine");
  EXPECT_EQ(mine.voices[0], L"Mine");
  EXPECT_EQ(mine.modelType, L"vits");
  EXPECT_EQ(mine.model, piper + L"\\en_US-parlix-test.onnx");
  EXPECT_EQ(mine.tokens, piper + L"\\tokens.txt");
  EXPECT_EQ(mine.dataDir, piper + L"\\espeak-ng-data");
  // The 2 was typed just before the fill and had not been stored by OK or a change of row, so the
  // fill has to take it from the field and not from the saved voice.
  EXPECT_EQ(mine.speakerId, L"2");
  EXPECT_EQ(mine.speed, L"1.00");
  EXPECT_EQ(mine.lang, L"");
  const SettingsView& added = views[1];
  EXPECT_EQ(added.name, L"kokoro-en-parlix-test");
  EXPECT_EQ(added.voices, (std::vector<std::wstring>{L"Mine", L"kokoro-en-parlix-test"}));
  EXPECT_EQ(added.modelType, L"kokoro");
  EXPECT_EQ(added.model, generatedKokoro + L"\\model.onnx") << "outside: absolute";
  EXPECT_EQ(added.voicesFile, generatedKokoro + L"\\voices.bin");
  EXPECT_EQ(warning, L"No .onnx model file found in selected directory.");
  // The refused directory was tried on the added voice, so its model must still be the path from
  // the second fill.
  EXPECT_EQ(views[2].model, added.model) << "the voice is unchanged";
  const Json::Value voices = SavedVoices();
  ASSERT_EQ(voices.size(), 2u);
  EXPECT_EQ(voices[0]["Name"].asString(), "Mine");
  EXPECT_EQ(voices[0]["SpeakerId"].asInt(), 2);
  EXPECT_EQ(voices[0]["Speed"].asDouble(), 1.0);
  EXPECT_EQ(voices[0]["Lang"].asString(), "");
  EXPECT_EQ(voices[1]["ModelType"].asString(), "kokoro");
}

// The template in the built DLL: what every control of the dialog is, in tab
// order, with exactly the listed styles. The resource and control ids are
// written out here rather than taken from resource.h: this table pins the
// numbers, so a changed id in resource.h fails here.
TEST(SettingsTemplate, HoldsTheListedControlsInTabOrder) {
  testing_support::DialogTemplate dialog;
  ASSERT_TRUE(testing_support::ReadDialogTemplate(testing_support::BinDir() + L"\\Parlix.dll", 200,
                                                  dialog));
  // Checked as a number and again as named styles below. The number pins the bits in the DLL, and
  // the names tell which of them are meant: for example 0x00c00000 is WS_CAPTION and 0x00000800 is
  // DS_CENTER.
  EXPECT_EQ(dialog.style, 0x80c808c0u);
  EXPECT_EQ(dialog.style, static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME |
                                             DS_SETFONT | DS_CENTER));
  // Template sizes are in dialog units, not pixels, and so are the positions in the table. The
  // group boxes start at 7 and are 386 wide, which leaves 7 of the 400 on the right as well.
  EXPECT_EQ(dialog.cx, 400);
  EXPECT_EQ(dialog.cy, 318);
  EXPECT_EQ(dialog.caption, L"Parlix settings");
  EXPECT_EQ(dialog.pointSize, 8);
  EXPECT_EQ(dialog.font, L"MS Shell Dlg");
  // The style LTEXT gives a static text by default. Texts that need something else, such as
  // SS_NOPREFIX for a path that may contain an ampersand, spell their styles out in the table.
  const DWORD label = SS_LEFT | WS_GROUP;
  const DWORD edit = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
  const DWORD check = BS_AUTOCHECKBOX | WS_TABSTOP;
  const DWORD push = BS_PUSHBUTTON | WS_TABSTOP;
  // The order of the rows matters as much as their contents. The dialog manager takes a label's
  // letter to the next control that can have the focus, so a label has to stand directly before
  // its field. A new control goes into the table at its place in the template; -1 marks one
  // without an id of its own, and 1 and 2 are IDOK and IDCANCEL.
  const std::vector<TemplateControl> listed = {
      Listed(L"Button", -1, L"General", BS_GROUPBOX, 7, 4, 386, 78),
      Listed(L"Button", 1001, L"&Always on top (separate window)", check, 14, 16, 180, 10),
      Listed(L"Static", -1, L"Em&bed in Vrel button with ID (0: no):", label, 200, 17, 145, 9),
      Listed(L"Edit", 1004, L"", edit | ES_NUMBER, 348, 15, 37, 12),
      Listed(L"Button", 1002, L"[Enter] to &send message (Shift+Enter: new line)", check, 14, 28,
             180, 10),
      Listed(L"Static", -1, L"Th&reads used for speech generation:", label, 200, 29, 145, 9),
      Listed(L"Edit", 1007, L"", edit | ES_NUMBER, 348, 27, 37, 12),
      Listed(L"Button", 1003, L"Silen&ce instead of microphone during calls", check, 14, 40, 180,
             10),
      Listed(L"Button", 1031, L"Sho&w voice name in log", check, 200, 40, 185, 10),
      Listed(L"Static", -1, L"sherpa-onnx library &dir:", label, 14, 56, 84, 9),
      Listed(L"Edit", 1005, L"", edit, 100, 54, 266, 12),
      Listed(L"Button", 1006, L"...", push, 369, 54, 16, 12),
      Listed(L"Static", 1030, L"", SS_LEFT | SS_NOPREFIX | SS_PATHELLIPSIS, 14, 68, 372, 10),
      Listed(L"Button", -1, L"&Voices", BS_GROUPBOX, 7, 84, 386, 208),
      Listed(L"ListBox", 1010, L"",
             WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 14, 96, 100,
             152),
      Listed(L"Button", 1032, L"Download voices...", push, 14, 252, 100, 14),
      Listed(L"Button", 1011, L"Add", push, 14, 270, 48, 14),
      Listed(L"Button", 1012, L"Remove", push, 66, 270, 48, 14),
      Listed(L"Static", -1, L"&Name:", label, 122, 98, 60, 9),
      Listed(L"Edit", 1013, L"", edit, 184, 96, 201, 12),
      Listed(L"Static", -1, L"&Model type:", label, 122, 114, 60, 9),
      Listed(L"ComboBox", 1014, L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 184, 112, 70, 60),
      Listed(L"Button", 1028, L"Fill from model directory...", push, 268, 111, 117, 14),
      Listed(L"Static", -1, L"Model (.&onnx):", label, 122, 130, 60, 9),
      Listed(L"Edit", 1015, L"", edit, 184, 128, 182, 12),
      Listed(L"Button", 1016, L"...", push, 369, 128, 16, 12),
      Listed(L"Static", -1, L"&Tokens:", label, 122, 146, 60, 9),
      Listed(L"Edit", 1017, L"", edit, 184, 144, 182, 12),
      Listed(L"Button", 1018, L"...", push, 369, 144, 16, 12),
      Listed(L"Static", -1, L"&espeak-ng data:", label, 122, 162, 60, 9),
      Listed(L"Edit", 1019, L"", edit, 184, 160, 182, 12),
      Listed(L"Button", 1020, L"...", push, 369, 160, 16, 12),
      Listed(L"Static", -1, L"&Lexicon (optional):", label, 122, 178, 62, 9),
      Listed(L"Edit", 1021, L"", edit, 184, 176, 182, 12),
      Listed(L"Button", 1022, L"...", push, 369, 176, 16, 12),
      Listed(L"Static", -1, L"Voices &file:", label, 122, 194, 60, 9),
      Listed(L"Edit", 1023, L"", edit, 184, 192, 182, 12),
      Listed(L"Button", 1024, L"...", push, 369, 192, 16, 12),
      Listed(L"Static", -1, L"Lan&guage:", label, 122, 210, 60, 9),
      Listed(L"Edit", 1025, L"", edit, 184, 208, 50, 12),
      Listed(L"Static", -1, L"(Kokoro only, e.g. en-us)", label, 240, 210, 140, 9),
      Listed(L"Static", -1, L"Speaker &ID:", label, 122, 226, 60, 9),
      Listed(L"Edit", 1026, L"", edit | ES_NUMBER, 184, 224, 50, 12),
      Listed(L"Static", -1, L"S&peed:", label, 250, 226, 30, 9),
      Listed(L"Edit", 1027, L"", edit, 282, 224, 40, 12),
      Listed(L"Static", -1,
             L"Voices file: Kokoro / Kitten models only. Speed: 1.0 = normal, 1.2 = 20% faster. "
             L"Relative paths are resolved against the plugin data directory (shown above).",
             label, 122, 244, 264, 26),
      Listed(L"Button", 1040, L"Prepare speec&h while typing and for quick texts", check, 122,
             271, 263, 10),
      Listed(L"Button", 1052, L"Sa&y numbers, times, dates and short forms as people do", check,
             122, 281, 263, 10),
      Listed(L"Button", 1051, L"Pron&unciations...", push, 7, 298, 70, 14),
      Listed(L"Button", 1050, L"Learn from the te&xts I send (Up recalls, words complete)", check,
             84, 300, 200, 10),
      Listed(L"Button", 1, L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 287, 298, 50, 14),
      Listed(L"Button", 2, L"Cancel", push, 343, 298, 50, 14),
  };
  testing_support::ExpectControls(dialog, listed);
  // If two controls shared a letter, Alt and that letter would only move the focus between them
  // and press neither, so a new label needs a letter not yet used.
  testing_support::ExpectDistinctMnemonics(dialog);
}

// The pronunciations dialog's template, pinned the same way.
TEST(PronunciationsTemplate, HoldsTheListedControlsInTabOrder) {
  testing_support::DialogTemplate dialog;
  ASSERT_TRUE(testing_support::ReadDialogTemplate(testing_support::BinDir() + L"\\Parlix.dll", 600,
                                                  dialog));
  // The same value as for the settings dialog, so both have the same frame, caption, close box and
  // centring.
  EXPECT_EQ(dialog.style, 0x80c808c0u);
  EXPECT_EQ(dialog.cx, 250);
  EXPECT_EQ(dialog.cy, 170);
  EXPECT_EQ(dialog.caption, L"Pronunciations");
  // The edit field has ES_WANTRETURN, so Enter starts a new line where it would otherwise press
  // the default button, OK. With ES_AUTOHSCROLL long lines scroll instead of wrapping, so a line
  // on the screen is a line of the list.
  const std::vector<TemplateControl> listed = {
      Listed(L"Static", -1,
             L"One word a line, as it is written = as the voice should say it, for example "
             L"Siobhan = Shivawn. Capitals do not matter; only whole words change, and only in "
             L"what the voice hears.",
             SS_LEFT | SS_NOPREFIX | WS_GROUP, 7, 7, 236, 27),
      Listed(L"Static", -1, L"&Words:", SS_LEFT | WS_GROUP, 7, 38, 60, 9),
      Listed(L"Edit", 6001, L"",
             WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL |
                 ES_AUTOHSCROLL | ES_WANTRETURN,
             7, 49, 236, 95),
      Listed(L"Button", 1, L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 137, 150, 50, 14),
      Listed(L"Button", 2, L"Cancel", BS_PUSHBUTTON | WS_TABSTOP, 193, 150, 50, 14),
  };
  testing_support::ExpectControls(dialog, listed);
  testing_support::ExpectDistinctMnemonics(dialog);
}

}  // namespace
