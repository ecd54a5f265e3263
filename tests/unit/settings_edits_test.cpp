// The settings dialog's rules on plain records: numbers and speeds typed into
// fields, removing a voice, voices from model directories and downloads, the
// start directory of a file browser, and which changes reload what.
#include "dialogs/SettingsEdits.h"
#include "util/text/TextUtil.h"

#include "SettingsPrinters.h"
#include "TestSupport.h"
#include "VoiceRecords.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace parlix;
using testing_support::CopyTree;
using testing_support::MakeDirectories;
using testing_support::NamedVoice;
using testing_support::ScratchDir;
using testing_support::TestVoicesDir;
using testing_support::VoiceNames;
using testing_support::WriteTextFile;

namespace {

// Blank text gives the caller's fallback, while text that is not blank but has no leading number
// gives 0: with a fallback of 2, "abc" and "-" must both yield 0, so the two cases may not be
// merged.
TEST(SettingsEdits, ReadNumberTextTakesTheLeadingNumberAndStopsAtTheInt32Limits) {
  struct Case {
    const wchar_t* text;
    // Used only by the blank rows. Other rows often pass 2 here so that taking the fallback by
    // mistake would show up as 2 instead of 0.
    int32_t emptyValue;
    int32_t expected;
  };
  const Case cases[] = {
      {L"", 2, 2},
      {L" \t\r\n", 7, 7},
      {L"16", 2, 16},
      {L" 16 ", 2, 16},
      {L"+4", 2, 4},
      {L"-5", 0, -5},
      {L"12abc", 0, 12},
      {L"abc", 2, 0},
      {L"-", 2, 0},
      {L"1 2", 2, 1},
      {L"2147483647", 0, 2147483647},
      {L"2147483648", 0, 2147483647},
      {L"4294967298", 0, 2147483647},  // would wrap round to 2
      {L"-2147483648", 0, std::numeric_limits<int32_t>::min()},
      {L"-99999999999999999999999", 0, std::numeric_limits<int32_t>::min()},
      {L"\u0661\u0662", 2, 0},  // digits of another script are not digits here
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.text));
    EXPECT_EQ(ReadNumberText(c.text, c.emptyValue), c.expected);
  }
  // 100,000 nines do not fit any built-in integer, so the reader has to stop at the limit itself
  // instead of converting first and clamping afterwards.
  EXPECT_EQ(ReadNumberText(std::wstring(100000, L'9'), 0), 2147483647);
}

// The accepted range is 0.25 to 4, both ends included: "0.25" is taken and "0,249" is not. Text
// after the number is ignored, so "1,2,3" reads as 1.2, the second comma ending the number.
TEST(SettingsEdits, ReadSpeedTextAcceptsADecimalCommaWithinTheRange) {
  struct Case {
    const wchar_t* text;
    // The expected return value. Where it is false, the 0 in the next column is a filler and is
    // not compared.
    bool taken;
    double expected;
  };
  const Case cases[] = {
      {L"1,5", true, 1.5},  {L"1.5", true, 1.5},   {L" 2,25 ", true, 2.25}, {L"0.25", true, 0.25},
      {L"4", true, 4.0},    {L"4,0", true, 4.0},   {L"3x", true, 3.0},      {L"0.2", false, 0},
      {L"0,249", false, 0}, {L"4.01", false, 0},   {L"5", false, 0},        {L"", false, 0},
      {L"fast", false, 0},  {L"-1", false, 0},     {L"nan", false, 0},      {L"inf", false, 0},
      {L"1e400", false, 0}, {L"1,2,3", true, 1.2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.text));
    // 9.0 lies outside the accepted range, so finding it afterwards proves that a refused text
    // left the caller's speed alone.
    double speed = 9.0;
    EXPECT_EQ(ReadSpeedText(c.text, speed), c.taken);
    EXPECT_DOUBLE_EQ(speed, c.taken ? c.expected : 9.0);
  }
}

// CurrentVoice has to follow its voice when an earlier one goes. With a, b, c, current 2 and row 0
// removed, c moves from index 2 to 1 and so must CurrentVoice.
TEST(SettingsEdits, RemoveVoiceKeepsTheCurrentVoiceWhereItCan) {
  struct Case {
    const char* name;
    int32_t current;
    int32_t selected;
    bool removed;
    std::vector<std::string> remaining;
    int32_t currentAfter;
    // The selection keeps its index if a voice still stands there, else it moves to the new last
    // one: row 2 of three becomes 1. A refused removal leaves it as given, even at 3 or -1.
    int32_t selectedAfter;
  };
  const Case cases[] = {
      {"the current voice, last", 2, 2, true, {"a", "b"}, 1, 1},
      {"the current voice, in the middle: the next becomes current", 1, 1, true, {"a", "c"}, 1, 1},
      {"a voice before the current one", 2, 0, true, {"b", "c"}, 1, 0},
      {"a voice after the current one", 0, 2, true, {"a", "b"}, 0, 1},
      {"nothing selected", 1, -1, false, {"a", "b", "c"}, 1, -1},
      {"selection beyond the list", 1, 3, false, {"a", "b", "c"}, 1, 3},
      {"current voice not valid, stays not below 0", -1, 0, true, {"b", "c"}, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings settings;
    settings.Voices = {NamedVoice("a", "a.onnx"), NamedVoice("b", "b.onnx"),
                       NamedVoice("c", "c.onnx")};
    settings.CurrentVoice = c.current;
    // RemoveVoice moves the selection through this argument, so it needs a copy that can be
    // changed; the table row is const.
    int32_t selected = c.selected;
    EXPECT_EQ(RemoveVoice(settings, selected), c.removed);
    EXPECT_EQ(VoiceNames(settings.Voices), c.remaining);
    EXPECT_EQ(settings.CurrentVoice, c.currentAfter);
    EXPECT_EQ(selected, c.selectedAfter);
  }
  // The last voice of all.
  Settings one;
  // With the list emptied there is no row to select, hence -1, but CurrentVoice rests at 0, the
  // same value as in a new Settings.
  one.Voices = {NamedVoice("only", "o.onnx")};
  int32_t selected = 0;
  EXPECT_TRUE(RemoveVoice(one, selected));
  EXPECT_TRUE(one.Voices.empty());
  EXPECT_EQ(one.CurrentVoice, 0);
  EXPECT_EQ(selected, -1);
}

// In these rows an engine reload always brings a voice reload with it, but not the reverse:
// changing just the current voice needs no new engine.
TEST(SettingsEdits, CompareSettingsTellsWhatMustBeReloaded) {
  Settings current;
  current.Voices = {NamedVoice("a", "a.onnx"), NamedVoice("b", "b.onnx")};
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*change)(Settings&);
    bool engine, voice, silence, embed;
  };
  // The model path row changes voice 1 while voice 0 is current and still expects a reload, so
  // voices that are not in use count too.
  const Case cases[] = {
      {"nothing", [](Settings&) {}, false, false, false, false},
      {"name, speaker, speed",
       [](Settings& s) {
         // Name, speaker and speed may change on the current voice as well as on another one
         // without any reload.
         s.Voices[0].Name = "x";
         s.Voices[1].SpeakerId = 3;
         s.Voices[1].Speed = 2;
       },
       false, false, false, false},
      {"window and options",
       [](Settings& s) {
         s.AlwaysOnTop = true;
         s.SendOnEnter = false;
         s.ShowVoiceInHistory = false;
         s.X = 500;
       },
       false, false, false, false},
      {"current voice", [](Settings& s) { s.CurrentVoice = 1; }, false, true, false, false},
      {"model path", [](Settings& s) { s.Voices[1].Model = "c.onnx"; }, true, true, false, false},
      {"model type", [](Settings& s) { s.Voices[0].ModelType = "kokoro"; }, true, true, false,
       false},
      {"language", [](Settings& s) { s.Voices[0].Lang = "en-us"; }, true, true, false, false},
      {"voices file", [](Settings& s) { s.Voices[0].VoicesFile = "v.bin"; }, true, true, false,
       false},
      {"one more voice", [](Settings& s) { s.Voices.push_back(NamedVoice("c", "c.onnx")); }, true,
       true, false, false},
      {"library", [](Settings& s) { s.LibraryDir = "lib"; }, true, true, false, false},
      {"threads", [](Settings& s) { s.NumThreads = 4; }, true, true, false, false},
      {"silence", [](Settings& s) { s.SilenceMicrophone = false; }, false, false, true, false},
      {"embedding", [](Settings& s) { s.EmbedButtonId = 2; }, false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each row, so that the flags come from that row's change alone and not from
    // earlier ones.
    Settings edited = current;
    c.change(edited);
    const SettingsChanges changes = CompareSettings(current, edited);
    EXPECT_EQ(changes.engineReload, c.engine);
    EXPECT_EQ(changes.voiceReload, c.voice);
    EXPECT_EQ(changes.silenceChanged, c.silence);
    EXPECT_EQ(changes.embedChanged, c.embed);
  }
}

// Whatever cannot be used falls back to the data directory: blank text, a directory that is not
// there, or a path too long for Windows, whose limit is about 32,767 characters against the 40,000
// used here.
TEST(SettingsEdits, BrowseStartDirectoryIsTheDirectoryOfTheFieldsPath) {
  ScratchDir data(L"parlix-browse");
  ScratchDir outside(L"parlix-browse-out");
  // Only "voice" is created, which is why "gone\model.onnx" has to fall back although it is formed
  // just like the row that succeeds.
  ASSERT_TRUE(MakeDirectories(data / L"voice"));
  struct Case {
    const char* name;
    std::wstring field;
    std::wstring expected;
  };
  const Case cases[] = {
      {"empty field", L"", data.path()},
      {"blanks only", L"  ", data.path()},
      {"relative path inside", L"voice\\model.onnx", data / L"voice"},
      {"relative path with a slash", L" voice/model.onnx ", data / L"voice"},
      {"directory missing", L"gone\\model.onnx", data.path()},
      {"absolute path outside", outside / L"m.onnx", outside.path()},
      {"a bare name: the data directory itself", L"model.onnx", data.path()},
      {"very long", std::wstring(40000, L'x') + L"\\m.onnx", data.path()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BrowseStartDirectory(data.path(), c.field), c.expected);
  }
}

// Gives each test its own data directory with two complete models and one directory that lacks a
// model file. The tests may add to it freely, since the fixture is built anew for each of them.
class DownloadedVoices : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const wchar_t* name : {kPiper, kKokoro}) {
      // The copies keep their directory names, because the expected voice names and relative model
      // paths contain them.
      ASSERT_TRUE(CopyTree(TestVoicesDir() + L"\\" + name, data / name));
    }
    ASSERT_TRUE(MakeDirectories(data / L"no-model"));
    // The tokens file makes this directory look partly like a model, so it must be skipped for
    // want of the model file and not merely for being empty.
    ASSERT_TRUE(WriteTextFile(data / L"no-model\\tokens.txt", "a 1\n"));
  }
  static constexpr const wchar_t* kPiper = L"vits-piper-en_US-parlix-test";
  static constexpr const wchar_t* kKokoro = L"kokoro-en-parlix-test";
  ScratchDir data{L"parlix-downloads"};
};

TEST_F(DownloadedVoices, NewDirectoriesAreAppendedAndAKnownModelIsSelected) {
  Settings settings;
  // "mine" already points to the Piper model under a name of its own, so a match has to come from
  // the model path and not from the voice name.
  settings.Voices = {NamedVoice("mine", "vits-piper-en_US-parlix-test\\en_US-parlix-test.onnx"),
                     NamedVoice("other", "x.onnx")};
  std::vector<VoiceConfig> added;
  int32_t selected = 1;
  TakeDownloadedVoices(settings, added, selected, data.path(), {data / kKokoro});
  EXPECT_EQ(VoiceNames(settings.Voices),
            (std::vector<std::string>{"mine", "other", "kokoro-en-parlix-test"}));
  EXPECT_EQ(selected, 2);
  ASSERT_EQ(added.size(), 1u);
  // The record in the added list equals the one in the settings; that list is what
  // KeepDownloadedVoices later works from when the dialog is cancelled.
  EXPECT_EQ(added[0], settings.Voices[2]);
  EXPECT_EQ(added[0].ModelType, "kokoro");
  EXPECT_EQ(added[0].Model, "kokoro-en-parlix-test\\model.onnx");

  // A model configured already selects that voice and adds nothing; a
  // directory without a model is skipped.
  TakeDownloadedVoices(settings, added, selected, data.path(),
                       {data / kPiper, data / L"no-model", data / L"missing"});
  EXPECT_EQ(settings.Voices.size(), 3u);
  // The added list carries over from the first call, so 1 means that this call put nothing into
  // it.
  EXPECT_EQ(added.size(), 1u);
  EXPECT_EQ(selected, 0);
  EXPECT_EQ(settings.Voices[0].Name, "mine") << "the existing voice is not changed";

  // Installed twice in one download: added once, then selected.
  Settings fresh;
  std::vector<VoiceConfig> freshAdded;
  int32_t freshSelected = -1;
  TakeDownloadedVoices(fresh, freshAdded, freshSelected, data.path(),
                       {data / kPiper, data / kKokoro, data / kPiper});
  EXPECT_EQ(VoiceNames(fresh.Voices),
            (std::vector<std::string>{"en_US-parlix-test", "kokoro-en-parlix-test"}));
  EXPECT_EQ(freshAdded.size(), 2u);
  // The third directory repeats the first. Its model is configured by then at index 0, so it
  // selects that voice instead of adding a third.
  EXPECT_EQ(freshSelected, 0);
}

TEST_F(DownloadedVoices, AfterCancelTheAddedVoicesAreKeptUnlessTheirModelIsThere) {
  Settings settings;
  // This voice has the same model as "k" below but another name. "k" must therefore be dropped,
  // while "p" and "q" are appended.
  settings.Voices = {NamedVoice("mine", "kokoro-en-parlix-test\\model.onnx")};
  // False tells the caller that there is nothing to apply, as when a dialog is cancelled without
  // any download.
  EXPECT_FALSE(KeepDownloadedVoices(settings, {}));
  EXPECT_EQ(settings.Voices.size(), 1u);
  const std::vector<VoiceConfig> added = {NamedVoice("k", "kokoro-en-parlix-test\\model.onnx"),
                                          NamedVoice("p", "p.onnx"), NamedVoice("q", "q.onnx")};
  EXPECT_TRUE(KeepDownloadedVoices(settings, added));
  EXPECT_EQ(VoiceNames(settings.Voices), (std::vector<std::string>{"mine", "p", "q"}));
  EXPECT_EQ(settings.CurrentVoice, 0);
}

// The typed name is trimmed and kept unless it is empty or exactly "New voice", which the model's
// name replaces. The comparison heeds case, so "new voice" stays. A blank speaker becomes 0.
TEST_F(DownloadedVoices, FillingFromAModelDirectoryKeepsATypedNameAndSpeaker) {
  struct Case {
    const char* name;
    std::wstring typedName;
    std::wstring typedSpeaker;
    std::string expectedName;
    int32_t expectedSpeaker;
  };
  const Case cases[] = {
      {"the placeholder of a new voice", L"New voice", L"", "kokoro-en-parlix-test", 0},
      {"the placeholder with blanks", L" New voice ", L"2", "kokoro-en-parlix-test", 2},
      {"an empty name", L"", L"-1", "kokoro-en-parlix-test", -1},
      {"a name the user typed", L" Mine ", L"3", "Mine", 3},
      {"another case of the placeholder", L"new voice", L"", "new voice", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The record starts with another model, speed and language, so anything carried over from the
    // old model would show in the checks below.
    VoiceConfig voice = NamedVoice("old", "old.onnx");
    voice.Speed = 2;
    voice.Lang = "de";
    ASSERT_TRUE(
        VoiceFromModelDirectory(data.path(), data / kKokoro, c.typedName, c.typedSpeaker, voice));
    EXPECT_EQ(voice.Name, c.expectedName);
    EXPECT_EQ(voice.SpeakerId, c.expectedSpeaker);
    EXPECT_EQ(voice.Speed, 1.0);
    EXPECT_EQ(voice.Lang, "");
    EXPECT_EQ(voice.Model, "kokoro-en-parlix-test\\model.onnx");
  }
  // A directory without a model must leave the record whole: neither the typed name "x" nor
  // speaker 1 may reach it.
  VoiceConfig untouched = NamedVoice("old", "old.onnx");
  EXPECT_FALSE(VoiceFromModelDirectory(data.path(), data / L"no-model", L"x", L"1", untouched));
  EXPECT_EQ(untouched, NamedVoice("old", "old.onnx"));
}

}  // namespace
