// Model directory detection and the installed voice scan, on small fixture
// directories of empty files (detection looks at names only).
#include "util/text/TextUtil.h"
#include "voices/InstalledVoices.h"
#include "voices/ModelDirectory.h"

#include "SettingsPrinters.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <initializer_list>
#include <string>
#include <vector>

using namespace parlix;
using testing_support::MakeDirectories;
using testing_support::ScratchDir;
using testing_support::WriteTextFile;

namespace {

// Creates `directory` with the given entries: a name ending in a backslash is
// a subdirectory, any other an empty file. Created in the order given.
void MakeFixture(const std::wstring& directory, std::initializer_list<const wchar_t*> entries) {
  // A failed ASSERT returns from this helper only, and needs it to return void; the calling test
  // is marked as failed but runs on. Parent directories must be created too, as callers pass paths
  // such as data\v before data exists.
  ASSERT_TRUE(MakeDirectories(directory)) << WideToUtf8(directory);
  for (const wchar_t* entry : entries) {
    std::wstring name = entry;
    // Entries must not be empty, because back() on an empty string is undefined.
    if (name.back() == L'\\') {
      name.pop_back();
      ASSERT_TRUE(MakeDirectories(directory + L"\\" + name)) << WideToUtf8(name);
    } else {
      ASSERT_TRUE(WriteTextFile(directory + L"\\" + name, "")) << WideToUtf8(name);
    }
  }
}

// An empty string stands for a field that detection leaves unset.
struct ExpectedVoice {
  const char* name;
  const char* modelType;
  const char* model;  // paths relative to the data directory, as stored
  const char* tokens;
  const char* dataDir;
  const char* voicesFile;
  const char* lexicon;
};

// Fields not named here keep the VoiceConfig defaults, so comparing whole voices also catches a
// stray value elsewhere.
VoiceConfig ToVoice(const ExpectedVoice& e, const std::string& prefix = "") {
  // The prefix goes only before paths that are set; otherwise an unset one would turn into a bare
  // directory.
  auto path = [&](const char* p) { return *p ? prefix + p : std::string(); };
  VoiceConfig v;
  v.Name = e.name;
  v.ModelType = e.modelType;
  v.Model = path(e.model);
  v.Tokens = path(e.tokens);
  v.DataDir = path(e.dataDir);
  v.VoicesFile = path(e.voicesFile);
  v.Lexicon = path(e.lexicon);
  return v;
}

// A voice with recognisable values, for two opposite checks: a successful detection must leave
// none of them behind, and a failed one must leave them all.
VoiceConfig Sentinel() {
  VoiceConfig v;
  v.Name = "keep";
  v.Model = "keep.onnx";
  v.Speed = 2.5;
  return v;
}

// ---- DetectVoiceInDirectory ---------------------------------------------

TEST(DetectVoiceInDirectory, FixtureTable) {
  // The name is the directory name without a leading "vits-piper-", matched by exact case:
  // "VITS-PIPER-x" stays whole, and "vits-piper-" alone gives an empty name. The type is looked
  // for in any letter case, "kokoro" wins over "kitten" when both occur, and "vits" is the result
  // when neither does.
  const struct {
    const wchar_t* directory;
    std::initializer_list<const wchar_t*> entries;
    // Files keep the spelling found on disk, as in "TOKENS.TXT", while the data directory is
    // always reported as "espeak-ng-data". A voices file is recorded for any type, a lexicon only
    // for kokoro: the kitten row has lexicon-us-en.txt on disk and still expects none. Of two
    // lexicons, the us-en one is taken.
    ExpectedVoice expected;
  } cases[] = {
      {L"vits-piper-en-alpha",
       {L"en-alpha.onnx.json", L"en-alpha.onnx", L"tokens.txt", L"espeak-ng-data\\"},
       {"en-alpha", "vits", "vits-piper-en-alpha\\en-alpha.onnx", "vits-piper-en-alpha\\tokens.txt",
        "vits-piper-en-alpha\\espeak-ng-data", "", ""}},
      {L"Kokoro-Demo-Two",
       {L"model.onnx", L"voices.bin", L"tokens.txt", L"lexicon-us-en.txt", L"lexicon-zh.txt",
        L"espeak-ng-data\\"},
       {"Kokoro-Demo-Two", "kokoro", "Kokoro-Demo-Two\\model.onnx", "Kokoro-Demo-Two\\tokens.txt",
        "Kokoro-Demo-Two\\espeak-ng-data", "Kokoro-Demo-Two\\voices.bin",
        "Kokoro-Demo-Two\\lexicon-us-en.txt"}},
      {L"kokoro-without-lexicon",
       {L"model.onnx", L"voices.bin"},
       {"kokoro-without-lexicon", "kokoro", "kokoro-without-lexicon\\model.onnx", "", "",
        "kokoro-without-lexicon\\voices.bin", ""}},
      {L"kitten-demo-en",
       {L"model.fp16.onnx", L"voices.bin", L"tokens.txt", L"lexicon-us-en.txt"},
       {"kitten-demo-en", "kitten", "kitten-demo-en\\model.fp16.onnx", "kitten-demo-en\\tokens.txt",
        "", "kitten-demo-en\\voices.bin", ""}},
      {L"vits-piper-kitten-KOKORO-mix",
       {L"m.onnx"},
       {"kitten-KOKORO-mix", "kokoro", "vits-piper-kitten-KOKORO-mix\\m.onnx", "", "", "", ""}},
      {L"VITS-PIPER-x",
       {L"x.onnx"},
       {"VITS-PIPER-x", "vits", "VITS-PIPER-x\\x.onnx", "", "", "", ""}},
      {L"capitals",
       {L"Voice.ONNX", L"TOKENS.TXT", L"ESPEAK-NG-DATA\\", L"Voices.Bin"},
       {"capitals", "vits", "capitals\\Voice.ONNX", "capitals\\TOKENS.TXT",
        "capitals\\espeak-ng-data", "capitals\\Voices.Bin", ""}},
      // Whatever the order of creation (the listing order is the file
      // system's), the full-precision model wins.
      {L"int8-created-first",
       {L"model.int8.onnx", L"model.onnx"},
       {"int8-created-first", "vits", "int8-created-first\\model.onnx", "", "", "", ""}},
      {L"int8-created-last",
       {L"model.onnx", L"model.int8.onnx"},
       {"int8-created-last", "vits", "int8-created-last\\model.onnx", "", "", "", ""}},
      {L"quantised-in-capitals",
       {L"A.INT8.onnx", L"B.FP16.onnx", L"c.onnx"},
       {"quantised-in-capitals", "vits", "quantised-in-capitals\\c.onnx", "", "", "", ""}},
      // Directories named like companion files or models do not count.
      {L"directories-are-not-files",
       {L"sub.onnx\\", L"tokens.txt\\", L"voices.bin\\", L"real.onnx"},
       {"directories-are-not-files", "vits", "directories-are-not-files\\real.onnx", "", "", "",
        ""}},
      {L"vits-piper-", {L"p.onnx"}, {"", "vits", "vits-piper-\\p.onnx", "", "", "", ""}},
  };
  ScratchDir scratch;
  const std::wstring data = scratch / L"data";
  // The rows share one scratch directory but each has its own subdirectory, so leftovers of one
  // cannot affect the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.directory));
    MakeFixture(data + L"\\" + c.directory, c.entries);
    // Starting from used values rather than a fresh voice shows that detection replaces the whole
    // voice, including fields it finds no file for.
    VoiceConfig voice = Sentinel();
    ASSERT_TRUE(DetectVoiceInDirectory(data, data + L"\\" + c.directory, voice));
    EXPECT_EQ(voice, ToVoice(c.expected));
  }
}

TEST(DetectVoiceInDirectory, QuantisedOnlyTakesTheFirstListed) {
  ScratchDir scratch;
  const std::wstring dir = scratch / L"quantised";
  MakeFixture(dir, {L"model.int8.onnx", L"model.fp16.onnx"});
  // Which one comes first is the file system's business.
  WIN32_FIND_DATAW first;
  // The test asks the system for its first match instead of assuming an order. If model.fp16.onnx
  // is listed first, the expected model is "quantised\model.fp16.onnx".
  HANDLE find = FindFirstFileW((dir + L"\\*.onnx").c_str(), &first);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  FindClose(find);
  VoiceConfig voice;
  ASSERT_TRUE(DetectVoiceInDirectory(scratch.path(), dir, voice));
  EXPECT_EQ(voice.Model, "quantised\\" + WideToUtf8(first.cFileName));
}

TEST(DetectVoiceInDirectory, OutsideTheDataDirectoryPathsStayAbsolute) {
  ScratchDir scratch;
  const std::wstring dir = scratch / L"models\\vits-piper-x";
  MakeFixture(dir, {L"x.onnx", L"tokens.txt", L"espeak-ng-data\\"});
  VoiceConfig voice;
  // The data directory passed here is never created, so detection has to work without it; the
  // model directory lies beside it, not below.
  ASSERT_TRUE(DetectVoiceInDirectory(scratch / L"data", dir, voice));
  const ExpectedVoice expected = {"x", "vits", "x.onnx", "tokens.txt", "espeak-ng-data", "", ""};
  // The expected names are bare and get the full directory in front; the two empty ones stay
  // empty.
  EXPECT_EQ(voice, ToVoice(expected, WideToUtf8(dir) + "\\"));
}

TEST(DetectVoiceInDirectory, DataDirectoryInOtherLetterCaseStillRelative) {
  ScratchDir scratch;
  const std::wstring dir = scratch / L"Data\\Voice";
  MakeFixture(dir, {L"v.onnx"});
  std::wstring upper = scratch / L"Data";
  // Upper-cases the whole path in place, the scratch directory's part included, so the prefix
  // differs from the real spelling in more than one component.
  CharUpperBuffW(&upper[0], static_cast<DWORD>(upper.size()));
  VoiceConfig voice;
  ASSERT_TRUE(DetectVoiceInDirectory(upper, dir, voice));
  // Only the prefix is compared without regard to case; what remains keeps its own spelling.
  EXPECT_EQ(voice.Model, "Voice\\v.onnx");
}

TEST(DetectVoiceInDirectory, NoModelLeavesTheVoiceUntouched) {
  ScratchDir scratch;
  // "model.onnx.json" contains ".onnx" but does not end in it, so it must not pass for a model.
  MakeFixture(scratch / L"no-model", {L"tokens.txt", L"model.onnx.json", L"espeak-ng-data\\"});
  const struct {
    const char* name;
    std::wstring directory;
  } cases[] = {
      {"no .onnx file", scratch / L"no-model"},
      {"missing directory", scratch / L"missing"},
      {"a file, not a directory", scratch / L"no-model\\tokens.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VoiceConfig voice = Sentinel();
    EXPECT_FALSE(DetectVoiceInDirectory(scratch.path(), c.directory, voice));
    // The caller's voice must survive a failure whole, not half overwritten with the tokens or
    // data directory that do exist in the first case.
    EXPECT_EQ(voice, Sentinel());
  }
}

// ---- MakeDataRelative ------------------------------------------------------

TEST(MakeDataRelative, Table) {
  // The prefix is the data directory plus a backslash, compared without regard to case. That
  // backslash keeps "C:\Database\x" from matching "C:\Data". A path equal to the prefix is
  // returned whole, since cutting it would leave an empty string. The last row needs case folding
  // beyond ASCII, as é and É must match.
  const struct {
    const wchar_t* data;
    const wchar_t* path;
    const wchar_t* expected;
  } cases[] = {
      {L"C:\\Data", L"C:\\Data\\x\\a.onnx", L"x\\a.onnx"},
      {L"C:\\Data", L"c:\\DATA\\x", L"x"},
      {L"C:\\Data", L"C:\\Data\\", L"C:\\Data\\"},  // equal to the prefix: stays whole
      {L"C:\\Data", L"C:\\Data", L"C:\\Data"},
      {L"C:\\Data", L"C:\\Database\\x", L"C:\\Database\\x"},
      {L"C:\\Data", L"D:\\models\\x", L"D:\\models\\x"},
      {L"C:\\Data", L"C:/Data/x", L"C:/Data/x"},  // only the backslash form is recognised
      {L"C:\\Donn\u00E9es", L"C:\\DONN\u00C9ES\\v", L"v"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.path));
    EXPECT_EQ(MakeDataRelative(c.data, c.path), c.expected);
  }
}

// ---- FindFileByName and ModelFileExists ------------------------------------

TEST(FindFileByName, SpellingFromTheListingAndDirectoriesSkipped) {
  ScratchDir scratch;
  MakeFixture(scratch.path(), {L"TOKENS.TXT", L"voices.bin\\"});
  std::wstring found = L"unchanged";
  // The search ignores letter case but hands back the name as it is on disk.
  ASSERT_TRUE(FindFileByName(scratch.path(), L"tokens.txt", found));
  EXPECT_EQ(found, L"TOKENS.TXT");
  // Reset because the successful search overwrote it. The three failing searches share the one
  // check at the end, so a write by any of them would show there.
  found = L"unchanged";
  EXPECT_FALSE(FindFileByName(scratch.path(), L"voices.bin", found));
  EXPECT_FALSE(FindFileByName(scratch.path(), L"missing.txt", found));
  EXPECT_FALSE(FindFileByName(scratch / L"missing", L"tokens.txt", found));
  EXPECT_EQ(found, L"unchanged");
}

TEST(ModelFileExists, Table) {
  ScratchDir scratch;
  const std::wstring data = scratch / L"data";
  // The second entry is a directory with a model's name; existing is not enough, it has to be a
  // file.
  MakeFixture(data + L"\\v", {L"model.onnx", L"dir.onnx\\"});
  // This lies beside the data directory. The relative "outside\abs.onnx" is looked up below data,
  // where there is no such file, while the absolute path to the same file succeeds.
  MakeFixture(scratch / L"outside", {L"abs.onnx"});
  const std::string outside = WideToUtf8(scratch / L"outside");
  const struct {
    const char* name;
    std::string model;
    bool exists;
  } cases[] = {
      {"empty", "", false},
      {"relative present", "v\\model.onnx", true},
      {"relative, forward slash", "v/model.onnx", true},
      {"relative missing", "v\\missing.onnx", false},
      {"relative outside the data directory", "outside\\abs.onnx", false},
      {"a directory", "v\\dir.onnx", false},
      {"absolute present", outside + "\\abs.onnx", true},
      {"absolute missing", outside + "\\gone.onnx", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VoiceConfig voice;
    voice.Model = c.model;
    EXPECT_EQ(ModelFileExists(data, voice), c.exists);
  }
}

// ---- ScanInstalledVoices ---------------------------------------------------

TEST(ScanInstalledVoices, SortedByCodeUnitsSkippingDirectoriesWithoutModels) {
  ScratchDir scratch;
  const std::wstring data = scratch / L"data";
  // Created out of order; names chosen so that a locale-aware or
  // case-insensitive sort would order them differently. (Wine's file system
  // is case-insensitive, so "A-voice" and "a-voice" cannot both exist.)
  MakeFixture(data + L"\\b-voice", {L"b.onnx"});
  // Ä is the single unit 00C4, above all ASCII letters, so this directory comes last; a
  // locale-aware sort would put it near the a.
  MakeFixture(data + L"\\\u00C4rger", {L"u.onnx"});
  MakeFixture(data + L"\\_x", {L"x.onnx"});
  MakeFixture(data + L"\\a-voice", {L"a.onnx"});
  MakeFixture(data + L"\\C-voice", {L"c.onnx"});
  MakeFixture(data + L"\\9v", {L"n.onnx"});
  MakeFixture(data + L"\\.hidden", {L"h.onnx"});
  // Neither this ending nor the leading dot above gets special treatment: a directory with a model
  // in it is listed.
  MakeFixture(data + L"\\Kokoro-en.install-tmp", {L"model.onnx", L"voices.bin"});
  // This directory and the next ones must not appear: one has no model, one has a model only in a
  // nested directory, and the last model lies loose in the data directory itself. The scan looks
  // exactly one level down.
  MakeFixture(data + L"\\empty", {L"tokens.txt"});
  MakeFixture(data + L"\\outer", {L"inner\\"});
  MakeFixture(data + L"\\outer\\inner", {L"deep.onnx"});
  // The data directory exists by now, so MakeDirectories has to accept a directory that is already
  // there.
  MakeFixture(data, {L"loose.onnx"});

  std::vector<std::string> models;
  for (const VoiceConfig& voice : ScanInstalledVoices(data)) models.push_back(voice.Model);
  // The order follows the first unit of each name: . is 2E, 9 is 39, C is 43, K is 4B, _ is 5F, a
  // is 61, b is 62 and Ä is C4.
  const std::vector<std::string> expected = {
      ".hidden\\h.onnx", "9v\\n.onnx",      "C-voice\\c.onnx", "Kokoro-en.install-tmp\\model.onnx",
      "_x\\x.onnx",      "a-voice\\a.onnx", "b-voice\\b.onnx", "\xC3\x84rger\\u.onnx",
  };
  EXPECT_EQ(models, expected);

  const std::vector<VoiceConfig> voices = ScanInstalledVoices(data);
  // Fatal, because voices[3] below would be out of range in a shorter list. Index 3 is the Kokoro
  // directory in the order just checked.
  ASSERT_EQ(voices.size(), expected.size());
  // The scan returns complete voices, with type and companion files filled in as by detection, not
  // just model paths.
  EXPECT_EQ(voices[3].ModelType, "kokoro");
  EXPECT_EQ(voices[3].VoicesFile, "Kokoro-en.install-tmp\\voices.bin");
}

TEST(ScanInstalledVoices, EmptyOrMissingDataDirectory) {
  ScratchDir scratch;
  EXPECT_TRUE(ScanInstalledVoices(scratch.path()).empty());
  // A missing directory gives the same empty list as one without voices, so the result does not
  // tell the two apart.
  EXPECT_TRUE(ScanInstalledVoices(scratch / L"missing").empty());
}

}  // namespace
