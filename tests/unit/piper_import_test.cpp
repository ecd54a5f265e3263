// A Piper voice in the form Piper publishes it (NAME.onnx with
// NAME.onnx.json) imported into a data directory, then loaded and spoken by
// the real sherpa-onnx library; and every input the import refuses, each
// leaving the data directory as it was. The voice is the generated
// test-voices\piper-original\en_US-parlix-orig (scripts/make_test_voices.py):
// a Piper-style model without the library's metadata, with entries that
// clash with it.
#include "download/ArchiveInstaller.h"
#include "download/piper/PiperImport.h"
#include "speech/SpeechEngine.h"
#include "util/files/OnnxMetadata.h"
#include "voices/ModelDirectory.h"
#include "util/text/TextUtil.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace parlix;
using testing_support::CopyTree;
using testing_support::ListDirectory;
using testing_support::ReadFileBytes;
using testing_support::ScratchDir;
using testing_support::TestVoicesDir;
using testing_support::WriteTextFile;

namespace {

// The voice's folder, its .onnx file and its .onnx.json all share this name. An installed copy
// goes into "vits-piper-" plus the name, which is kInstalled, and the first test also spells the
// resulting paths out as literals, so a new name has to be changed in all of these places.
constexpr wchar_t kName[] = L"en_US-parlix-orig";
constexpr wchar_t kInstalled[] = L"vits-piper-en_US-parlix-orig";
constexpr wchar_t kDonor[] = L"vits-piper-en_US-parlix-test";  // an installed voice with espeak-ng data

std::wstring OriginalDir() { return TestVoicesDir() + L"\\piper-original\\" + kName; }
std::wstring OriginalModel() { return OriginalDir() + L"\\" + kName + L".onnx"; }
std::string Utf8(const std::wstring& text) { return WideToUtf8(text); }

// A failed read is recorded without ending the test, and whatever text there is goes back to the
// caller, so a missing file usually shows up as a second failure in the comparison as well.
std::string ReadText(const std::wstring& path) {
  std::string text;
  EXPECT_TRUE(ReadFileBytes(path, text)) << Utf8(path);
  return text;
}

// A set drops the order and repeats of the lines, so two token files compare equal when they hold
// the same lines in a different order. A missing line break at the end makes no difference either.
std::set<std::string> Lines(const std::string& text) {
  std::set<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.insert(line);
  return lines;
}

// Every name below `dir`, relative, sorted.
std::vector<std::wstring> Tree(const std::wstring& dir, const std::wstring& prefix = L"") {
  std::vector<std::wstring> names;
  for (const WIN32_FIND_DATAW& entry : ListDirectory(dir)) {
    const std::wstring name = prefix + entry.cFileName;
    // A directory is listed under its own name as well as through its contents, so an empty folder
    // left behind shows up in a comparison too.
    names.push_back(name);
    if (testing_support::IsDirectory(entry)) {
      // The inner names come back already prefixed, for example "a" holding "b" gives "a" and
      // "a\b". What is compared later is names, not file contents.
      const std::vector<std::wstring> inner = Tree(dir + L"\\" + entry.cFileName, name + L"\\");
      names.insert(names.end(), inner.begin(), inner.end());
    }
  }
  // The outermost call sorts the complete list, so two trees can be compared as vectors whatever
  // order the directory listing had.
  std::sort(names.begin(), names.end());
  return names;
}

// The entries of a model, "key=value;" each, in file order.
std::string MetadataText(const std::wstring& model) {
  ModelMetadata metadata;
  EXPECT_EQ(ReadOnnxMetadata(model, metadata), OnnxFileCode::kOk) << Utf8(model);
  std::string text;
  // Order and repeats are kept on purpose: a key written twice, or a leftover entry, makes the
  // text differ from kImportedMetadata.
  for (const MetadataEntry& entry : metadata) text += entry.key + "=" + entry.value + ";";
  return text;
}

// What the import writes, and nothing else.
const char kImportedMetadata[] =
    "model_type=vits;comment=piper;language=English;voice=en-us;version=1;"
    "has_espeak=1;n_speakers=1;sample_rate=22050;";

// Gathers the return code and the output arguments of one import, so a test can check them
// together. The code starts as Error, so a result that was not filled in does not read as a
// success.
struct ImportResult {
  ResultCode code = ResultCode::Error;
  std::wstring top;
  std::string error;
  bool needsEspeakData = false;
};

// Runs one import of `chosen` into the data directory `data`. Without a `cancel` flag the import
// gets null there; the cancellation test passes the address of an atomic that is already set.
ImportResult Import(const std::wstring& chosen, const std::wstring& data,
                    CancelFlag cancel = nullptr) {
  ImportResult r;
  r.code = ImportPiperVoice(chosen, data, r.top, nullptr, nullptr, cancel, r.error,
                            r.needsEspeakData);
  return r;
}

// Each test starts from a fresh data directory holding one installed voice, the donor of the
// espeak-ng data, and compares the directory with the names noted in before_ to see what an import
// added or left behind.
class PiperImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without the donor an import ends in Error with needsEspeakData set, as a later test shows. A
    // fatal failure here keeps the test body from running.
    ASSERT_TRUE(CopyTree(TestVoicesDir() + L"\\" + kDonor, data_ / kDonor));
    // Taken after the copy, so that the donor's files count as part of the untouched state.
    before_ = Tree(data_.path());
  }
  // A copy of the voice with `description` as its JSON and, when given, `model` as its model.
  std::wstring Variant(const std::wstring& name, const std::string& description,
                       const std::string* model = nullptr) {
    // The folder and both files take `name`, and the import derives the voice name from the file.
    // Variants with the same name in one test would overwrite each other, which is why the loops
    // below add a number to theirs.
    const std::wstring dir = scratch_ / name;
    EXPECT_TRUE(testing_support::MakeDirectories(dir));
    const std::wstring onnx = dir + L"\\" + name + L".onnx";
    // FALSE lets CopyFileW replace an existing file, as WriteTextFile's counterpart for the
    // unchanged model.
    EXPECT_TRUE(model != nullptr ? WriteTextFile(onnx, *model)
                                 : CopyFileW(OriginalModel().c_str(), onnx.c_str(), FALSE) != 0);
    EXPECT_TRUE(WriteTextFile(onnx + L".json", description));
    return onnx;
  }

  // Sources are built in scratch_, apart from data_, so writing a variant does not change the tree
  // that is compared with before_.
  ScratchDir data_{L"parlix-piper-data"};
  ScratchDir scratch_{L"parlix-piper-src"};
  std::vector<std::wstring> before_;
};

TEST_F(PiperImportTest, TheImportedVoiceLoadsAndSpeaksWithTheRealLibrary) {
  const ImportResult r = Import(OriginalModel(), data_.path());
  // Fatal, because everything below reads the installed folder.
  ASSERT_EQ(r.code, ResultCode::Ok) << r.error;
  EXPECT_EQ(r.top, kInstalled);
  EXPECT_FALSE(r.needsEspeakData);
  const std::wstring dir = data_ / kInstalled;

  // The model carries the library's metadata, each key once, and nothing of
  // what it had.
  EXPECT_EQ(MetadataText(dir + L"\\" + kName + L".onnx"), kImportedMetadata);
  // tokens.txt has the generated voice's symbols and ids, the line break left out.
  EXPECT_EQ(Lines(ReadText(dir + L"\\tokens.txt")),
            Lines(ReadText(TestVoicesDir() + L"\\" + kDonor + L"\\tokens.txt")));
  EXPECT_EQ(ReadText(dir + L"\\" + kName + L".onnx.json"), ReadText(OriginalModel() + L".json"));
  EXPECT_EQ(Tree(dir + L"\\espeak-ng-data"), Tree(data_ / kDonor + L"\\espeak-ng-data"));
  // INVALID_FILE_ATTRIBUTES is what GetFileAttributesW returns for a path that does not exist: the
  // temporary install folder has to be gone after a success, not merely empty.
  EXPECT_EQ(GetFileAttributesW(InstallTmpDir(data_.path()).c_str()), INVALID_FILE_ATTRIBUTES);

  // The voice list's reading of the directory, and the library's.
  VoiceConfig voice;
  // The detected paths are relative to the data directory, its first argument. The engine
  // configuration below therefore joins each of them to data_ again before the library gets it.
  ASSERT_TRUE(DetectVoiceInDirectory(data_.path(), dir, voice));
  EXPECT_EQ(voice.Name, "en_US-parlix-orig");
  EXPECT_EQ(voice.ModelType, "vits");
  EXPECT_EQ(voice.Model, "vits-piper-en_US-parlix-orig\\en_US-parlix-orig.onnx");
  EXPECT_EQ(voice.Tokens, "vits-piper-en_US-parlix-orig\\tokens.txt");
  EXPECT_EQ(voice.DataDir, "vits-piper-en_US-parlix-orig\\espeak-ng-data");

  std::string error;
  ASSERT_EQ(LoadSpeechLibrary(testing_support::SherpaLibraryDir(), error), kLibraryLoaded) << error;
  EngineConfig config;
  config.numThreads = 1;
  config.modelType = voice.ModelType;
  config.model = data_ / Utf8ToWide(voice.Model);
  config.tokens = data_ / Utf8ToWide(voice.Tokens);
  config.dataDir = data_ / Utf8ToWide(voice.DataDir);
  SpeechEngine engine;
  ASSERT_EQ(LoadModel(engine, config, error), kModelLoaded) << error;
  // These two come back from the loaded model and match the entries sample_rate=22050 and
  // n_speakers=1 that the import wrote.
  EXPECT_EQ(engine.sampleRate, 22050);
  EXPECT_EQ(engine.numSpeakers, 1);
  std::vector<int16_t> hello;
  std::vector<int16_t> longer;
  ASSERT_EQ(GenerateSpeech(engine, "Hello.", 0, 1.0f, nullptr, hello, error), kGenerateDone)
      << error;
  ASSERT_EQ(GenerateSpeech(engine, "Hello world, how are you today.", 0, 1.0f, nullptr, longer,
                           error),
            kGenerateDone)
      << error;
  // 16-bit samples reach 32767, so a peak above 8000 is about a quarter of full scale: silence or
  // faint noise would fail.
  EXPECT_GT(*std::max_element(hello.begin(), hello.end()), 8000);
  // 31 characters against 6 must give more than twice the samples, which shows that the text
  // itself reaches the model and not just that some sound comes out.
  EXPECT_GT(longer.size(), 2 * hello.size());
}

// A model that carries, besides, every key the library reads for a VITS voice,
// with values that would change its frontend or end the process: the
// imported model has the import's eight entries and nothing else, and speaks.
TEST_F(PiperImportTest, EveryKeyTheLibraryReadsComesFromTheImport) {
  std::string model;
  ASSERT_TRUE(ReadFileBytes(OriginalModel(), model));
  // The list has 21 entries. Eight use the very keys the import writes, so its values must win;
  // the other 13 must disappear altogether.
  const ModelMetadata hostile = {
      {"add_blank", "-1"},   {"speaker_id", "-1"},      {"version", "-1"},
      {"n_speakers", "-1"},  {"num_emotions", "-1"},    {"punctuation", "xyz"},
      {"language", ""},      {"voice", "../../zz"},     {"frontend", "characters"},
      {"jieba", "1"},        {"blank_id", "-1"},        {"bos_id", "-1"},
      {"eos_id", "-1"},      {"use_eos_bos", "-1"},     {"pad_id", "-1"},
      {"has_g2pw", "1"},     {"comment", "melo"},       {"sample_rate", ""},
      {"model_type", "kokoro"}, {"has_espeak", "0"},    {"style_dim", "1,2,3"}};
  // An ONNX model is a protobuf message, whose fields may stand in any order and whose repeated
  // fields may be continued at the end. Appending encoded entries to the file's bytes therefore
  // gives a model that still parses and has more metadata.
  for (const MetadataEntry& entry : hostile) model += EncodeMetadataField(entry);
  std::string json;
  ASSERT_TRUE(ReadFileBytes(OriginalModel() + L".json", json));
  // The variant keeps the name kName and the original description, so it installs into the same
  // folder as the plain voice and only the model's metadata differs.
  const ImportResult r = Import(Variant(kName, json, &model), data_.path());
  ASSERT_EQ(r.code, ResultCode::Ok) << r.error;
  const std::wstring dir = data_ / kInstalled;
  EXPECT_EQ(MetadataText(dir + L"\\" + kName + L".onnx"), kImportedMetadata);
  std::string error;
  ASSERT_EQ(LoadSpeechLibrary(testing_support::SherpaLibraryDir(), error), kLibraryLoaded) << error;
  EngineConfig config;
  config.numThreads = 1;
  config.modelType = "vits";
  config.model = dir + L"\\" + kName + L".onnx";
  config.tokens = dir + L"\\tokens.txt";
  config.dataDir = dir + L"\\espeak-ng-data";
  SpeechEngine engine;
  ASSERT_EQ(LoadModel(engine, config, error), kModelLoaded) << error;
  std::vector<int16_t> samples;
  ASSERT_EQ(GenerateSpeech(engine, "Hello.", 0, 1.0f, nullptr, samples, error), kGenerateDone)
      << error;
  EXPECT_GT(*std::max_element(samples.begin(), samples.end()), 8000);
}

TEST_F(PiperImportTest, TheDescriptionOrTheFolderChooseTheSameVoice) {
  // The three choices run against one data directory, so the second and third import find the
  // voice already installed and also exercise its replacement.
  for (const std::wstring& chosen : {OriginalModel() + L".json", OriginalDir(), OriginalDir() + L"\\"}) {
    SCOPED_TRACE(Utf8(chosen));
    const ImportResult r = Import(chosen, data_.path());
    EXPECT_EQ(r.code, ResultCode::Ok) << r.error;
    EXPECT_EQ(r.top, kInstalled);
  }
  // Imported again, the voice replaced its older copy.
  std::vector<std::wstring> expected = before_;
  // The expected tree is the state before plus one copy of the voice. A backup of the older copy
  // or a temporary folder left in the data directory would appear as an extra name.
  for (const std::wstring& name : Tree(data_ / kInstalled)) {
    expected.push_back(std::wstring(kInstalled) + L"\\" + name);
  }
  // Tree lists the folder itself besides its contents, so it has to be added by hand.
  expected.push_back(kInstalled);
  // Tree returns sorted names and the vectors are compared element by element, so the appended
  // names must be sorted in.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Tree(data_.path()), expected);
}

// Builds the JSON as plain text, so that duplicate keys and invalid bytes can be put in as they
// are. `extra` goes in front of the phoneme map and must end with a comma. The text before the map
// is 101 characters long without `extra`, and one expected error below depends on that length.
std::string Description(const std::string& phonemeMap, const std::string& extra = "") {
  return "{\"audio\": {\"sample_rate\": 22050}, \"espeak\": {\"voice\": \"en-us\"}, "
         "\"num_speakers\": 1, " + extra + "\"phoneme_id_map\": " + phonemeMap + "}";
}

TEST_F(PiperImportTest, BadInputIsRefusedWithAClearTextAndLeavesNothingBehind) {
  // A complete map for the cases whose fault lies elsewhere, so that the import does not refuse
  // them for their symbols.
  const std::string good = "{\"_\": [0], \"^\": [1], \"$\": [2], \" \": [3], \"a\": [4]}";
  const std::string notOnnx = "{\"this is\": \"no model\"}";
  struct Case {
    const char* what;
    std::wstring chosen;
    std::string error;
  };
  std::vector<Case> cases;
  // `error` is only what follows the file name, so it begins with a blank or a colon: "v-nomap"
  // and " has no phoneme_id_map..." become "v-nomap.onnx.json has no phoneme_id_map...". The files
  // are written when the case is added; the imports run later, in the loop at the end.
  auto add = [&](const char* what, const std::wstring& name, const std::string& json,
                 const std::string& error, const std::string* model = nullptr) {
    cases.push_back({what, Variant(name, json, model), Utf8(name) + ".onnx.json" + error});
  };
  add("no phoneme map", L"v-nomap", "{\"audio\": {\"sample_rate\": 22050}}",
      " has no phoneme_id_map: it is not the description of a Piper voice");
  add("an empty phoneme map", L"v-emptymap", Description("{}"),
      " has no phoneme_id_map: it is not the description of a Piper voice");
  add("a symbol of two code points", L"v-long",
      Description("{\"_\": [0], \"^\": [1], \"$\": [2], \"ab\": [3]}"),
      ": the phoneme_id_map symbol \"ab\" is more than one character");
  add("an empty symbol", L"v-empty",
      Description("{\"_\": [0], \"^\": [1], \"$\": [2], \"\": [3]}"),
      ": the phoneme_id_map symbol \"\" is empty");
  // The column follows from Description: 101 characters, the opening brace and four entries of 10
  // characters each make 142, so the second "a" begins at column 143. Any change to the text in
  // Description moves it.
  add("a duplicate symbol", L"v-dup",
      Description("{\"_\": [0], \"^\": [1], \"$\": [2], \"a\": [3], \"a\": [4]}"),
      " gives a symbol (or another name) twice: Line 1, Column 143 Duplicate key: 'a'");
  // Bytes that are no UTF-8: a lead byte without its continuation, a lone
  // continuation byte, an overlong form, a surrogate.
  for (const char* bytes : {"\xC3", "\x80", "\xC1\x81", "\xED\xA0\x80"}) {
    // The number of cases so far keeps the folders apart: five cases come before this loop, so the
    // names run from v-utf8-5 to v-utf8-8.
    add("a symbol that is not UTF-8", L"v-utf8-" + std::to_wstring(cases.size()),
        Description(std::string("{\"_\": [0], \"^\": [1], \"$\": [2], \"") + bytes +
                    "\": [3]}"),
        ": a phoneme_id_map symbol is not valid UTF-8");
  }
  // The file holds the JSON escape \t, which the parser turns into U+0009. The error gives the
  // symbol by its number, since the character itself would not be visible. A line break is treated
  // differently: the tokens test below has one accepted.
  add("a control character", L"v-tab", Description("{\"_\": [0], \"^\": [1], \"$\": [2], \"\\t\": [3]}"),
      ": the phoneme_id_map symbol U+0009 is a control character");
  add("an id that is no number", L"v-id",
      Description("{\"_\": [0], \"^\": [1], \"$\": [\"two\"]}"),
      ": the phoneme_id_map symbol \"$\" has no id (a list of numbers)");
  // "_" and "^" are present, so "$" is the one symbol the error can name.
  add("no end symbol", L"v-noend", Description("{\"_\": [0], \"^\": [1], \"a\": [2]}"),
      ": the phoneme_id_map lacks the symbol \"$\"");
  add("no sample rate", L"v-rate", "{\"espeak\": {\"voice\": \"en-us\"}, \"phoneme_id_map\": " +
      good + "}", " gives no sample rate (audio.sample_rate)");
  add("no espeak voice", L"v-voice", "{\"audio\": {\"sample_rate\": 22050}, \"phoneme_id_map\": " +
      good + "}", " names no espeak-ng voice (espeak.voice)");
  add("phonemes that are not espeak-ng's", L"v-pinyin",
      Description(good, "\"phoneme_type\": \"pinyin\", "),
      ": the voice's phonemes are not espeak-ng's (phoneme_type pinyin), and only those can be "
      "imported");
  add("not JSON", L"v-text", "phoneme_id_map = 1",
      " is not a voice description (JSON): Line 1, Column 1 Syntax error: value, object or array "
      "expected.");
  // Added directly and not through add(), because this error names the .onnx file and not its
  // description.
  cases.push_back({"a model that is not ONNX", Variant(L"v-model", Description(good), &notOnnx),
                   "v-model.onnx is not an ONNX model Parlix can read"});
  // An espeak-ng voice that the espeak-ng data does not have, or a path.
  const std::string espeakData = Utf8(data_ / kDonor + L"\\espeak-ng-data");
  // Two spellings are needed because JSON escapes the backslash: the file holds two of them and
  // the error shows one. "en " and ".." matter because Windows drops a trailing blank from a path
  // and ".." is an existing directory, so a bare check that the path exists could accept them.
  const struct {
    const char* json;   // as the description writes it
    const char* voice;  // as it reads
  } voices[] = {{"../../zz", "../../zz"}, {"zz", "zz"}, {"gmw/en", "gmw/en"},
                {"..\\\\en", "..\\en"}, {"en ", "en "}, {"..", ".."}};
  for (const auto& v : voices) {
    add("an espeak-ng voice the data lacks", L"v-espeak-" + std::to_wstring(cases.size()),
        "{\"audio\": {\"sample_rate\": 22050}, \"espeak\": {\"voice\": \"" +
            std::string(v.json) + "\"}, \"phoneme_id_map\": " + good + "}",
        ": the espeak-ng voice \"" + std::string(v.voice) + "\" is not in the espeak-ng data " +
            espeakData);
  }
  // A model named ".onnx" (no name) or "..onnx" ("." would end the folder's name in a dot).
  for (const wchar_t* name : {L"", L"."}) {
    // Both rounds use the same folder, which then holds two voices, ".onnx" and "..onnx". The case
    // "a folder with two voices" below relies on that.
    const std::wstring dir = scratch_ / L"odd";
    ASSERT_TRUE(testing_support::MakeDirectories(dir));
    const std::wstring model = dir + L"\\" + name + L".onnx";
    ASSERT_TRUE(CopyFileW(OriginalModel().c_str(), model.c_str(), FALSE));
    ASSERT_TRUE(WriteTextFile(model + L".json", Description(good)));
    cases.push_back({"a name that is no folder name", model,
                     "the voice name \"" + Utf8(name) +
                         "\" cannot be a folder name inside the data directory"});
  }
  const std::wstring lonely = scratch_ / L"lonely.onnx";
  ASSERT_TRUE(CopyFileW(OriginalModel().c_str(), lonely.c_str(), FALSE));
  cases.push_back({"a model without its description", lonely,
                   "the voice description lonely.onnx.json is not beside lonely.onnx (a Piper "
                   "voice comes as NAME.onnx with NAME.onnx.json)"});
  // The folder v-nomap exists from the first case, but neither gone.onnx nor its description is
  // written there; the missing model is what gets reported.
  cases.push_back({"a description without its model", scratch_ / L"v-nomap\\gone.onnx.json",
                   "gone.onnx not found beside gone.onnx.json"});
  // The donor's espeak-ng data serves as a folder that exists but has no voice in it.
  cases.push_back({"a folder without a voice", data_ / kDonor + L"\\espeak-ng-data",
                   "no Piper voice (NAME.onnx with NAME.onnx.json) in " +
                       Utf8(data_ / kDonor + L"\\espeak-ng-data")});
  cases.push_back({"a folder with two voices", scratch_ / L"odd",
                   "more than one Piper voice in " + Utf8(scratch_ / L"odd") +
                       ": choose one of its .onnx files"});

  // The cases share one data directory, so a case that leaves something behind makes the tree
  // check of the later ones fail as well; the first failure is the one to look at.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ImportResult r = Import(c.chosen, data_.path());
    EXPECT_EQ(r.code, ResultCode::Error);
    EXPECT_EQ(r.error, c.error);
    EXPECT_TRUE(r.top.empty());
    EXPECT_FALSE(r.needsEspeakData);
    EXPECT_EQ(Tree(data_.path()), before_);
  }
}

TEST_F(PiperImportTest, WithoutEspeakDataTheImportSaysSoAndLeavesNothing) {
  // A data directory of its own, since the fixture's already has the donor and with it the
  // espeak-ng data.
  ScratchDir empty{L"parlix-piper-empty"};
  const ImportResult r = Import(OriginalModel(), empty.path());
  EXPECT_EQ(r.code, ResultCode::Error);
  EXPECT_TRUE(r.needsEspeakData);
  EXPECT_EQ(r.error, "a Piper voice needs espeak-ng data, and no installed voice has it");
  EXPECT_TRUE(Tree(empty.path()).empty());
  // The data directory's own espeak-ng-data (the release listing's archive) serves.
  ASSERT_TRUE(CopyTree(data_ / kDonor + L"\\espeak-ng-data", empty / L"espeak-ng-data"));
  std::wstring found;
  // With no voice installed here, the data can only be found directly below the data directory.
  // The import after it then succeeds where the same call failed before.
  ASSERT_TRUE(FindInstalledEspeakData(empty.path(), found));
  EXPECT_EQ(found, empty / L"espeak-ng-data");
  EXPECT_EQ(Import(OriginalModel(), empty.path()).code, ResultCode::Ok);
  // A voice's data directory without the library's files does not count.
  ScratchDir partial{L"parlix-piper-partial"};
  ASSERT_TRUE(testing_support::MakeDirectories(partial / L"v\\espeak-ng-data"));
  // A single one of the data files is present, so finding the folder, or this file in it, is not
  // enough for the data to count as installed.
  ASSERT_TRUE(WriteTextFile(partial / L"v\\espeak-ng-data\\phontab", "x"));
  EXPECT_FALSE(FindInstalledEspeakData(partial.path(), found));
}

TEST_F(PiperImportTest, ACancelledImportLeavesNothing) {
  // The flag is set before the import starts, so the outcome does not depend on timing. A
  // cancelled import has its own code, distinct from Error, and the same duty to leave the
  // directory unchanged.
  std::atomic<int32_t> cancel{1};
  const ImportResult r = Import(OriginalModel(), data_.path(), &cancel);
  EXPECT_EQ(r.code, ResultCode::Cancelled);
  EXPECT_EQ(r.error, "cancelled");
  EXPECT_EQ(Tree(data_.path()), before_);
}

TEST(PiperVoiceDirectoryName, KeepsEveryVoiceInsideTheDataDirectory) {
  // The refused names are those that would not stay one plain folder on Windows: separators lead
  // elsewhere, a trailing dot or blank is dropped from the path, a colon addresses a stream of a
  // file, and "?" is not allowed in a name.
  const struct {
    const wchar_t* name;
    const wchar_t* directory;  // null: refused
  } cases[] = {
      {L"en_US-ljspeech-medium", L"vits-piper-en_US-ljspeech-medium"},
      {L"de_DE-thorsten-high", L"vits-piper-de_DE-thorsten-high"},
      {L"", nullptr},
      {L"..\\..\\evil", nullptr},
      {L"a/b", nullptr},
      {L"ends in a dot.", nullptr},
      {L"ends in a blank ", nullptr},
      {L"colon:stream", nullptr},
      {L"question?", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.name));
    std::wstring directory;
    // The return value must say "refused" exactly where the table has null. The name that comes
    // back is compared just for accepted voices.
    EXPECT_EQ(PiperVoiceDirectoryName(c.name, directory), c.directory != nullptr);
    if (c.directory != nullptr) {
      EXPECT_EQ(directory, c.directory);
    }
  }
}

TEST(PiperTokens, OneLinePerSymbolTheSpaceAsItsNumberAlone) {
  PiperDescription description;
  std::string error;
  ASSERT_TRUE(ParsePiperDescription(
      Description("{\"_\": [0], \"^\": [1], \"$\": [2], \" \": [3], \"\\n\": [9], \"ə\": [5, 6]}"),
      "v.onnx.json", description, error))
      << error;
  // Lines come in the byte order of the symbols, not in the order of the description. The line
  // break is left out, as it would split its own line; "ə" has the ids 5 and 6 and gets the first;
  // the space gives " 3", one blank and its id.
  EXPECT_EQ(PiperTokensText(description), " 3\n$ 2\n^ 1\n_ 0\nə 5\n");
  EXPECT_EQ(description.sampleRate, 22050);
  EXPECT_EQ(description.speakers, 1);
  EXPECT_EQ(description.espeakVoice, "en-us");
  EXPECT_EQ(description.language, "en-us");  // no language object: the espeak voice
  // Parses into the same `description` again, so the check below also shows that the language of
  // the first parse is replaced. The English name is preferred to the code "de_DE".
  ASSERT_TRUE(ParsePiperDescription(
      Description("{\"_\": [0], \"^\": [1], \"$\": [2]}",
                  "\"language\": {\"code\": \"de_DE\", \"name_english\": \"German\"}, "),
      "v.onnx.json", description, error));
  EXPECT_EQ(description.language, "German");
  // As the library's own converter reads a description: "lang_code" before
  // espeak.voice, "pt-PT" as espeak-ng's "pt", 22500 Hz as the 22050 meant.
  const std::string map = "{\"_\": [0], \"^\": [1], \"$\": [2]}";
  ASSERT_TRUE(ParsePiperDescription(
      "{\"audio\": {\"sample_rate\": 22500}, \"espeak\": {\"voice\": \"en\"}, "
      "\"lang_code\": \"pt-PT\", \"phoneme_type\": \"espeak\", \"phoneme_id_map\": " + map + "}",
      "v.onnx.json", description, error)) << error;
  EXPECT_EQ(description.espeakVoice, "pt");
  EXPECT_EQ(description.sampleRate, 22050);
}

// Files are judged by their ending, whatever its case, and nothing here creates the C:\v paths. A
// folder, in contrast, has to exist: the test voices directory is accepted and the missing folder
// is not.
TEST(PiperVoiceChoice, FilesOfAPiperVoiceOrAFolderGoToTheImport) {
  EXPECT_TRUE(IsPiperVoiceChoice(L"C:\\v\\en.onnx"));
  EXPECT_TRUE(IsPiperVoiceChoice(L"C:\\v\\en.ONNX.JSON"));
  EXPECT_TRUE(IsPiperVoiceChoice(TestVoicesDir()));
  EXPECT_FALSE(IsPiperVoiceChoice(L"C:\\v\\vits-piper-en.tar.bz2"));
  EXPECT_FALSE(IsPiperVoiceChoice(L"C:\\v\\missing-folder"));
}

}  // namespace
