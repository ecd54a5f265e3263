// The settings record and its JSON file: defaults, voice operations, the
// lenient read rules, the ".bad" copy, the written text and the atomic save.
#include "settings/Settings.h"
#include "settings/SettingsFile.h"
#include "util/text/TextUtil.h"

#include "FakeHost.h"
#include "SettingsPrinters.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

using namespace parlix;
using testing_support::FakeHost;
using testing_support::ReadFileBytes;
using testing_support::ScratchDir;
using testing_support::WriteTextFile;

namespace {

using Lines = std::vector<std::string>;

// Reserves the full length first, so building a long text does not reallocate. The nested case
// below uses it with 5 characters 20,000 times, which makes 100,000 bytes; a count of 0 gives an
// empty string.
std::string Repeat(const std::string& part, size_t count) {
  std::string text;
  text.reserve(part.size() * count);
  for (size_t i = 0; i < count; ++i) text += part;
  return text;
}

// Sets just these two fields. The others keep the defaults of VoiceConfig, among them type "vits"
// and speed 1.0, which the expected records below rely on.
VoiceConfig MakeVoice(const std::string& name, const std::string& model) {
  VoiceConfig voice;
  voice.Name = name;
  voice.Model = model;
  return voice;
}

// ---- The record ----------------------------------------------------------

TEST(SettingsRecord, Defaults) {
  // These defaults are also what the reader falls back on, so changing one alters the meaning of
  // settings files in which that member is absent or refused.
  const Settings s;
  EXPECT_EQ(s.X, 30);
  EXPECT_EQ(s.Y, 30);
  EXPECT_EQ(s.Width, 420);
  EXPECT_EQ(s.Height, 360);
  EXPECT_FALSE(s.Maximized);
  EXPECT_FALSE(s.AlwaysOnTop);
  EXPECT_TRUE(s.SendOnEnter);
  EXPECT_TRUE(s.ShowVoiceInHistory);
  EXPECT_EQ(s.LibraryDir, "");
  EXPECT_EQ(s.NumThreads, 2);
  EXPECT_TRUE(s.Voices.empty());
  // Index 0 with an empty voice list: the index alone does not promise a voice, and
  // GetCurrentVoice answers with null in this state.
  EXPECT_EQ(s.CurrentVoice, 0);
  EXPECT_TRUE(s.SilenceMicrophone);
  EXPECT_FALSE(s.Sidetone);
  EXPECT_EQ(s.SidetoneLevel, 50);
  EXPECT_EQ(s.EmbedButtonId, 0);
  // The list has its full length from the start. Code and tests index into it directly, so a
  // shorter one would be read past its end.
  ASSERT_EQ(s.QuickTexts.size(), QuickTextCount);
  for (const QuickText& q : s.QuickTexts) EXPECT_EQ(q, QuickText());
  EXPECT_TRUE(s.ShowQuickTexts);
  EXPECT_TRUE(s.QuickTextClickSends);
  EXPECT_TRUE(s.PrepareSpeech);
  EXPECT_TRUE(s.SayNumbersAsPeopleDo);
  EXPECT_FALSE(s.LogTextForSpeech);
  EXPECT_FALSE(s.GreetOnCall);
  EXPECT_EQ(s.Greeting,
            "Hello, I am typing my answers and a computer voice reads them out. Please give me "
            "a moment.");
  EXPECT_TRUE(s.TypingCue);
  // 0 means off. The file reader takes only 5 to 120 as a waiting time and leaves this default for
  // other integers that fit in 32 bits.
  EXPECT_EQ(s.HoldPhraseSeconds, 0);
  EXPECT_EQ(s.HoldPhrase, "One moment, please. I am still typing.");
  EXPECT_FALSE(s.SpeakEachSentence);
  EXPECT_TRUE(s.PredictionRow);

  const VoiceConfig v;
  EXPECT_EQ(v.ModelType, "vits");
  EXPECT_EQ(v.SpeakerId, 0);
  EXPECT_EQ(v.Speed, 1.0);
  // The ModelType check above is apart from these because its default is not empty. One joint
  // check means that a failure does not say which member was filled.
  EXPECT_TRUE(v.Name.empty() && v.Model.empty() && v.Tokens.empty() && v.DataDir.empty() &&
              v.Lexicon.empty() && v.VoicesFile.empty() && v.Lang.empty());
}

TEST(SettingsRecord, GetCurrentVoiceOnlyForValidIndexes) {
  Settings s;
  EXPECT_EQ(GetCurrentVoice(s), nullptr);  // index 0, no voices
  // The voices must be in place before the table below is built, since it holds the addresses of
  // its elements; assigning or resizing the list later would leave those pointers dangling.
  s.Voices = {MakeVoice("a", "a.onnx"), MakeVoice("b", "b.onnx")};
  // The lowest 32-bit value is written as a subtraction because 2147483648 does not fit in an int,
  // so it cannot be negated as one literal.
  const struct {
    int32_t index;
    const VoiceConfig* expected;
  } cases[] = {{-1, nullptr},
               {0, &s.Voices[0]},
               {1, &s.Voices[1]},
               {2, nullptr},
               {-2147483647 - 1, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    s.CurrentVoice = c.index;
    // Compares addresses, not contents: the result has to point into the settings' own list and
    // not to a copy of the voice.
    EXPECT_EQ(GetCurrentVoice(s), c.expected);
  }
}

// The three fields that may differ are those applied without loading the model again. The others
// are compared as plain text, so "x\B.onnx" does not match "x\b.onnx" although Windows would
// usually open the same file.
TEST(SettingsRecord, VoiceMatchesForEngineIgnoresNameSpeakerAndSpeed) {
  const struct {
    const char* name;
    void (*change)(VoiceConfig&);
    bool matches;
  } cases[] = {
      {"Name", [](VoiceConfig& v) { v.Name = "other"; }, true},
      {"SpeakerId", [](VoiceConfig& v) { v.SpeakerId = 7; }, true},
      {"Speed", [](VoiceConfig& v) { v.Speed = 1.5; }, true},
      {"ModelType", [](VoiceConfig& v) { v.ModelType = "kokoro"; }, false},
      {"Model", [](VoiceConfig& v) { v.Model = "x\\B.onnx"; }, false},
      {"Tokens", [](VoiceConfig& v) { v.Tokens = "x\\TOKENS.txt"; }, false},
      {"DataDir", [](VoiceConfig& v) { v.DataDir.clear(); }, false},
      {"Lexicon", [](VoiceConfig& v) { v.Lexicon = "lex.txt"; }, false},
      {"VoicesFile", [](VoiceConfig& v) { v.VoicesFile = "voices.bin"; }, false},
      {"Lang", [](VoiceConfig& v) { v.Lang = "en-us"; }, false},
  };
  // Tokens and DataDir are filled as well, so that the rows which clear one or change its letter
  // case make a real difference to the base record.
  VoiceConfig base = MakeVoice("a", "x\\b.onnx");
  base.Tokens = "x\\tokens.txt";
  base.DataDir = "x\\espeak-ng-data";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VoiceConfig changed = base;
    c.change(changed);
    EXPECT_EQ(VoiceMatchesForEngine(base, changed), c.matches);
    // Asked the other way round too, because callers may pass the old and the new voice in either
    // order.
    EXPECT_EQ(VoiceMatchesForEngine(changed, base), c.matches);
  }
}

// When names repeat, the later voice wins: "Amy" stands at 0 and 2, and the answer is 2. Spaces
// count, and -1 means not found.
TEST(SettingsRecord, FindVoiceByNameTakesTheLastExactMatch) {
  Settings s;
  s.Voices = {MakeVoice("Amy", "1"), MakeVoice("Bob", "2"), MakeVoice("Amy", "3"),
              MakeVoice("", "4")};
  EXPECT_EQ(FindVoiceByName(s, "Amy"), 2);
  EXPECT_EQ(FindVoiceByName(s, "Bob"), 1);
  EXPECT_EQ(FindVoiceByName(s, "amy"), -1);  // case-sensitive
  EXPECT_EQ(FindVoiceByName(s, "Amy "), -1);
  EXPECT_EQ(FindVoiceByName(s, "Carl"), -1);
  EXPECT_EQ(FindVoiceByName(Settings(), "Amy"), -1);
}

// ---- Reading ---------------------------------------------------------------

const char kParseFailed[] = "Parlix: Failed to parse settings file\n";
// Logged when the text is valid JSON but a member holds a number that its type cannot take. The
// newline belongs to the text, as the log lines are compared whole.
const char kUnexpectedStructure[] = "Parlix: Unexpected settings file structure\n";

// One input file and its outcome. A row describes the result as a change to a default record, so
// it names only what the file is expected to alter.
struct ReadCase {
  const char* name;
  const char* json;
  int32_t code;
  void (*expect)(Settings&);  // applied to the defaults; unused for code 3
};

// Stands for a file whose content leaves the defaults. Being a real function, it lets the test
// call the pointer without checking it for null.
void NoChange(Settings&) {}

// A value of the wrong kind or outside a member's own range is skipped silently, such as 17
// threads. From 2147483648 to 4294967295, a number in an integer member makes the whole read fail
// instead, while 5000000000 is skipped again. Integer members also refuse 4.0 and 4e0.
const ReadCase kReadCases[] = {
    // Root kinds.
    {"only null", "null", kSettingsRead, NoChange},
    {"empty object", "{}", kSettingsRead, NoChange},
    {"empty file", "", kSettingsNotJson, NoChange},
    {"blank file", " \r\n", kSettingsNotJson, NoChange},
    {"array root", "[{\"Tts\": {\"NumThreads\": 4}}]", kSettingsNotJson, NoChange},
    {"string root", "\"Tts\"", kSettingsNotJson, NoChange},
    {"number root", "5", kSettingsNotJson, NoChange},
    {"not JSON", "{\"Tts\": {\"NumThreads\": 4}", kSettingsNotJson, NoChange},
    {"comments are accepted", "// saved by hand\n{\"Tts\": {/* four */ \"NumThreads\": 4}}",
     kSettingsRead, [](Settings& s) { s.NumThreads = 4; }},
    {"unknown members ignored", "{\"Extra\": [1], \"Tts\": {\"Unknown\": {}, \"NumThreads\": 3}}",
     kSettingsRead, [](Settings& s) { s.NumThreads = 3; }},

    // Integer rule and ranges.
    {"NumThreads 0", "{\"Tts\": {\"NumThreads\": 0}}", kSettingsRead, NoChange},
    {"NumThreads 17", "{\"Tts\": {\"NumThreads\": 17}}", kSettingsRead, NoChange},
    {"NumThreads 16", "{\"Tts\": {\"NumThreads\": 16}}", kSettingsRead,
     [](Settings& s) { s.NumThreads = 16; }},
    {"NumThreads 1", "{\"Tts\": {\"NumThreads\": 1}}", kSettingsRead,
     [](Settings& s) { s.NumThreads = 1; }},
    {"NumThreads string", "{\"Tts\": {\"NumThreads\": \"4\"}}", kSettingsRead, NoChange},
    {"NumThreads real with zero fraction", "{\"Tts\": {\"NumThreads\": 4.0}}", kSettingsRead,
     NoChange},
    {"NumThreads with exponent", "{\"Tts\": {\"NumThreads\": 4e0}}", kSettingsRead, NoChange},
    {"NumThreads true", "{\"Tts\": {\"NumThreads\": true}}", kSettingsRead, NoChange},
    {"SidetoneLevel 201", "{\"Tts\": {\"SidetoneLevel\": 201}}", kSettingsRead, NoChange},
    {"SidetoneLevel 200", "{\"Tts\": {\"SidetoneLevel\": 200}}", kSettingsRead,
     [](Settings& s) { s.SidetoneLevel = 200; }},
    {"SidetoneLevel 0", "{\"Tts\": {\"SidetoneLevel\": 0}}", kSettingsRead,
     [](Settings& s) { s.SidetoneLevel = 0; }},
    {"SidetoneLevel -1", "{\"Tts\": {\"SidetoneLevel\": -1}}", kSettingsRead, NoChange},
    {"EmbedButtonId -5", "{\"Window\": {\"EmbedButtonId\": -5}}", kSettingsRead, NoChange},
    {"EmbedButtonId 12", "{\"Window\": {\"EmbedButtonId\": 12}}", kSettingsRead,
     [](Settings& s) { s.EmbedButtonId = 12; }},
    {"window integers at the int32 limits",
     "{\"Window\": {\"X\": -2147483648, \"Y\": 2147483647, \"Width\": 0, \"Height\": -7}}",
     kSettingsRead,
     [](Settings& s) {
       // The window position may take any 32-bit value, so both limits must pass through
       // unchanged; a negative X is normal on a screen to the left of the main one.
       s.X = -2147483647 - 1;
       s.Y = 2147483647;
       // Sizes have no range check when read: 0 and -7 arrive as they stand, so whoever uses them
       // has to cope with such values.
       s.Width = 0;
       s.Height = -7;
     }},
    {"integers beyond 32 bits are ignored",
     "{\"Window\": {\"X\": 5000000000, \"Y\": -3000000000, \"Width\": 1e3}}", kSettingsRead,
     NoChange},
    {"Width three thousand million", "{\"Window\": {\"X\": 5, \"Width\": 3000000000}}",
     kSettingsUnexpectedStructure, NoChange},
    {"Width 4294967295", "{\"Window\": {\"Width\": 4294967295}}", kSettingsUnexpectedStructure,
     NoChange},
    {"Width 2147483648", "{\"Window\": {\"Width\": 2147483648}}", kSettingsUnexpectedStructure,
     NoChange},
    {"SpeakerId above int32", "{\"Tts\": {\"Voices\": [{\"SpeakerId\": 3000000000}]}}",
     kSettingsUnexpectedStructure, NoChange},

    // Boolean and string rules.
    {"Maximized 1", "{\"Window\": {\"Maximized\": 1}}", kSettingsRead, NoChange},
    {"Maximized and AlwaysOnTop true", "{\"Window\": {\"Maximized\": true, \"AlwaysOnTop\": true}}",
     kSettingsRead,
     [](Settings& s) {
       s.Maximized = true;
       s.AlwaysOnTop = true;
     }},
    {"boolean strings ignored", "{\"Tts\": {\"SendOnEnter\": \"false\", \"Sidetone\": \"true\"}}",
     kSettingsRead, NoChange},
    {"every Tts switch false",
     "{\"Tts\": {\"SendOnEnter\": false, \"ShowVoiceInHistory\": false, \"SilenceMicrophone\": "
     "false, \"Sidetone\": true, \"ShowQuickTexts\": false, \"QuickTextClickSends\": false, "
     "\"PrepareSpeech\": false, \"SayNumbersAsPeopleDo\": false, \"LogTextForSpeech\": true}}",
     kSettingsRead,
     [](Settings& s) {
       // Each switch in this row has the opposite of its default, so a member that the reader
       // overlooks shows up as a difference.
       s.SendOnEnter = false;
       s.ShowVoiceInHistory = false;
       s.SilenceMicrophone = false;
       s.Sidetone = true;
       s.ShowQuickTexts = false;
       s.QuickTextClickSends = false;
       s.PrepareSpeech = false;
       s.SayNumbersAsPeopleDo = false;
       s.LogTextForSpeech = true;
     }},
    {"LibraryDir bytes kept", "{\"Tts\": {\"LibraryDir\": \"C:\\\\Bibliot\xC3\xA8que\"}}",
     kSettingsRead, [](Settings& s) { s.LibraryDir = "C:\\Bibliot\xC3\xA8que"; }},
    {"LibraryDir number", "{\"Tts\": {\"LibraryDir\": 5}}", kSettingsRead, NoChange},

    // Conversation.
    {"every Conversation member",
     "{\"Conversation\": {\"GreetOnCall\": true, \"Greeting\": \"Hi \xC3\xA0 all\", "
     "\"TypingCue\": false, \"HoldPhraseSeconds\": 30, \"HoldPhrase\": \"Wait\", "
     "\"SpeakEachSentence\": true}}",
     kSettingsRead,
     [](Settings& s) {
       // As with the switches above, no value here equals its default. 30 seconds lies inside the
       // accepted 5 to 120.
       s.GreetOnCall = true;
       s.Greeting = "Hi \xC3\xA0 all";
       s.TypingCue = false;
       s.HoldPhraseSeconds = 30;
       s.HoldPhrase = "Wait";
       s.SpeakEachSentence = true;
     }},
    {"Conversation kinds wrong",
     "{\"Conversation\": {\"GreetOnCall\": 1, \"Greeting\": 5, \"TypingCue\": \"false\", "
     "\"HoldPhraseSeconds\": \"30\", \"HoldPhrase\": null, \"SpeakEachSentence\": [true]}}",
     kSettingsRead, NoChange},
    {"HoldPhraseSeconds 5", "{\"Conversation\": {\"HoldPhraseSeconds\": 5}}",
     kSettingsRead, [](Settings& s) { s.HoldPhraseSeconds = 5; }},
    {"HoldPhraseSeconds 120", "{\"Conversation\": {\"HoldPhraseSeconds\": 120}}",
     kSettingsRead, [](Settings& s) { s.HoldPhraseSeconds = 120; }},
    {"HoldPhraseSeconds 4 is off", "{\"Conversation\": {\"HoldPhraseSeconds\": 4}}",
     kSettingsRead, NoChange},
    {"HoldPhraseSeconds 121 is off", "{\"Conversation\": {\"HoldPhraseSeconds\": 121}}",
     kSettingsRead, NoChange},
    {"HoldPhraseSeconds -5 is off", "{\"Conversation\": {\"HoldPhraseSeconds\": -5}}",
     kSettingsRead, NoChange},
    {"HoldPhraseSeconds 7.5 ignored", "{\"Conversation\": {\"HoldPhraseSeconds\": 7.5}}",
     kSettingsRead, NoChange},
    {"HoldPhraseSeconds above int32",
     "{\"Conversation\": {\"HoldPhraseSeconds\": 3000000000}}", kSettingsUnexpectedStructure,
     NoChange},
    {"Conversation a string", "{\"Conversation\": \"on\", \"Tts\": {\"NumThreads\": 3}}",
     kSettingsRead, [](Settings& s) { s.NumThreads = 3; }},
    {"Conversation null", "{\"Conversation\": null}", kSettingsRead, NoChange},
    // Conversation and pronunciations.
    {"LearnWords false", "{\"Conversation\": {\"LearnWords\": false}}", kSettingsRead,
     [](Settings& s) { s.LearnWords = false; }},
    {"LearnWords a number", "{\"Conversation\": {\"LearnWords\": 0}}", kSettingsRead, NoChange},
    {"PredictionRow false", "{\"Conversation\": {\"PredictionRow\": false}}", kSettingsRead,
     [](Settings& s) { s.PredictionRow = false; }},
    {"PredictionRow a text", "{\"Conversation\": {\"PredictionRow\": \"no\"}}", kSettingsRead,
     NoChange},
    {"pronunciations in order, odd elements skipped or half read",
     "{\"Tts\": {\"Pronunciations\": [{\"Write\": \"Siobhan\", \"Say\": \"Shivawn\"}, 5, "
     "{\"Write\": \"Zo\xC3\xAB\"}, null, {\"Say\": 7}]}}",
     kSettingsRead,
     [](Settings& s) {
       // Five elements give four pairs. The bare 5 is skipped, null becomes an empty pair, a
       // missing "Say" stays empty, and the object whose "Say" is a number still yields an empty
       // pair. Order is kept.
       s.Pronunciations = {{"Siobhan", "Shivawn"}, {"Zo\xC3\xAB", ""}, {"", ""}, {"", ""}};
     }},
    {"Pronunciations an object", "{\"Tts\": {\"Pronunciations\": {\"Write\": \"a\"}}}",
     kSettingsRead, NoChange},

    // Section kinds.
    {"Tts a number", "{\"Window\": {\"X\": 5}, \"Tts\": 7}", kSettingsRead,
     [](Settings& s) { s.X = 5; }},
    {"Window an array", "{\"Window\": [1], \"Tts\": {\"NumThreads\": 3}}", kSettingsRead,
     [](Settings& s) { s.NumThreads = 3; }},
    {"sections null", "{\"Window\": null, \"Tts\": null}", kSettingsRead, NoChange},

    // Voices.
    {"voice with speeds and without ModelType",
     "{\"Tts\": {\"Voices\": [{\"Name\": \"slow\", \"Speed\": 0.2}, {\"Name\": \"fast\", "
     "\"Speed\": 5}, {\"Name\": \"double\", \"Speed\": 2}, {\"Name\": \"low\", \"Speed\": 0.25}, "
     "{\"Name\": \"high\", \"Speed\": 4.0}, {\"Name\": \"text\", \"Speed\": \"2\"}, "
     "{\"Name\": \"negative\", \"Speed\": -2}]}}",
     kSettingsRead,
     [](Settings& s) {
       // Seven voices are kept although four speeds are refused: 0.2, 5, the text "2" and -2 leave
       // the default of 1.0. A bad speed costs the value and not the voice.
       s.Voices = {MakeVoice("slow", ""),    MakeVoice("fast", ""), MakeVoice("double", ""),
                   MakeVoice("low", ""),     MakeVoice("high", ""), MakeVoice("text", ""),
                   MakeVoice("negative", "")};
       // A whole number is fine for a speed, whereas the integer members refuse a real such as
       // 4.0.
       s.Voices[2].Speed = 2.0;
       // 0.25 and 4.0 are the ends of the range and both belong to it, the same limits that the
       // speed field of the dialog uses.
       s.Voices[3].Speed = 0.25;
       s.Voices[4].Speed = 4.0;
     }},
    {"every voice member",
     "{\"Tts\": {\"Voices\": [{\"Name\": \"K\", \"ModelType\": \"kokoro\", \"Model\": "
     "\"k\\\\m.onnx\", "
     "\"Tokens\": \"k\\\\tokens.txt\", \"DataDir\": \"k\\\\espeak-ng-data\", \"Lexicon\": "
     "\"k\\\\lexicon-us-en.txt\", \"VoicesFile\": \"k\\\\voices.bin\", \"Lang\": \"en-us\", "
     "\"SpeakerId\": -3, \"Speed\": 0.85}]}}",
     kSettingsRead,
     [](Settings& s) {
       VoiceConfig v = MakeVoice("K", "k\\m.onnx");
       v.ModelType = "kokoro";
       v.Tokens = "k\\tokens.txt";
       v.DataDir = "k\\espeak-ng-data";
       v.Lexicon = "k\\lexicon-us-en.txt";
       v.VoicesFile = "k\\voices.bin";
       v.Lang = "en-us";
       v.SpeakerId = -3;  // no range check
       v.Speed = 0.85;
       s.Voices = {v};
     }},
    {"empty ModelType kept", "{\"Tts\": {\"Voices\": [{\"ModelType\": \"\"}]}}", kSettingsRead,
     [](Settings& s) {
       // An absent ModelType becomes "vits", but one that is present and empty is kept empty, so
       // later code can meet a voice without a type.
       s.Voices = {VoiceConfig()};
       s.Voices[0].ModelType = "";
     }},
    {"null voice element, other kinds skipped",
     "{\"Tts\": {\"Voices\": [null, 3, \"x\", [], {\"Name\": \"b\", \"SpeakerId\": 2.0}]}}",
     kSettingsRead,
     [](Settings& s) {
       // Null counts as a voice with default values, while the number, the string and the array
       // are left out. "b" therefore lands at index 1 and not at 4, and its speaker stays 0
       // because 2.0 is no integer here.
       s.Voices = {VoiceConfig(), MakeVoice("b", "")};
     }},
    {"Voices an object", "{\"Tts\": {\"Voices\": {\"Name\": \"a\"}}}", kSettingsRead, NoChange},

    // CurrentVoice repair.
    {"CurrentVoice 3 with two voices",
     "{\"Tts\": {\"CurrentVoice\": 3, \"Voices\": [{\"Name\": \"a\"}, {\"Name\": \"b\"}]}}",
     kSettingsRead,
     [](Settings& s) {
       // An index past the end goes back to 0, the first voice, and is not cut down to the last
       // one, which would be 1.
       s.Voices = {MakeVoice("a", ""), MakeVoice("b", "")};
     }},
    {"CurrentVoice 2 with two voices",
     "{\"Tts\": {\"CurrentVoice\": 2, \"Voices\": [{\"Name\": \"a\"}, {\"Name\": \"b\"}]}}",
     kSettingsRead,
     [](Settings& s) {
       // 2 equals the number of voices and is the first index that is out of range, so this row
       // guards against an off-by-one in the check.
       s.Voices = {MakeVoice("a", ""), MakeVoice("b", "")};
     }},
    {"CurrentVoice 1 with two voices",
     "{\"Tts\": {\"CurrentVoice\": 1, \"Voices\": [{\"Name\": \"a\"}, {\"Name\": \"b\"}]}}",
     kSettingsRead,
     [](Settings& s) {
       s.Voices = {MakeVoice("a", ""), MakeVoice("b", "")};
       // The highest valid index for two voices has to survive. The repair can be made only once
       // the list is known, whichever member comes first in the file.
       s.CurrentVoice = 1;
     }},
    {"CurrentVoice -1", "{\"Tts\": {\"CurrentVoice\": -1, \"Voices\": [{\"Name\": \"a\"}]}}",
     kSettingsRead, [](Settings& s) { s.Voices = {MakeVoice("a", "")}; }},
    {"CurrentVoice 1 without voices", "{\"Tts\": {\"CurrentVoice\": 1}}", kSettingsRead, NoChange},

    // Quick texts.
    {"eight quick texts",
     "{\"Tts\": {\"QuickTexts\": [{\"Caption\": \"c0\"}, {\"Caption\": \"c1\"}, {\"Caption\": "
     "\"c2\"}, {\"Caption\": \"c3\"}, {\"Caption\": \"c4\"}, {\"Caption\": \"c5\"}, {\"Caption\": "
     "\"c6\"}, {\"Caption\": \"c7\"}]}}",
     kSettingsRead,
     [](Settings& s) {
       // The file has eight entries but the record has QuickTextCount places; "c6" and "c7" are
       // dropped and the list does not grow.
       for (size_t i = 0; i < QuickTextCount; ++i)
         s.QuickTexts[i].Caption = "c" + std::to_string(i);
     }},
    {"two quick texts",
     "{\"Tts\": {\"QuickTexts\": [{\"Caption\": \"Hi\", \"Text\": \"Hello\", \"Voice\": \"Amy\"}, "
     "{\"Text\": \"Bye\"}]}}",
     kSettingsRead,
     [](Settings& s) {
       s.QuickTexts[0] = {"Hi", "Hello", "Amy"};
       // Members that are absent stay empty. Places are fixed, unlike with voices: in the next row
       // the object is the third element and fills index 2, though the two before it are unusable.
       s.QuickTexts[1].Text = "Bye";
     }},
    {"quick text elements of other kinds",
     "{\"Tts\": {\"QuickTexts\": [\"Hello\", null, {\"Caption\": 5, \"Text\": \"t\"}, 7]}}",
     kSettingsRead, [](Settings& s) { s.QuickTexts[2].Text = "t"; }},
    {"QuickTexts an object", "{\"Tts\": {\"QuickTexts\": {\"Caption\": \"x\"}}}", kSettingsRead,
     NoChange},
};

// The same path and the same log serve for all rows, so each row must first overwrite the file and
// clear the lines of the one before.
TEST(SettingsFileRead, RulesTable) {
  ScratchDir dir;
  const std::wstring path = dir / L"Parlix.cfg";
  FakeHost log;
  for (const ReadCase& c : kReadCases) {
    // The trace carries the JSON as well as the name, so a failing row can be understood from the
    // test's output.
    SCOPED_TRACE(testing::Message() << c.name << ": " << c.json);
    ASSERT_TRUE(WriteTextFile(path, c.json));
    log.Clear();
    Settings loaded;
    loaded.X = 999;  // must be reset first
    loaded.Voices = {MakeVoice("stale", "stale.onnx")};
    // Shortens the list on purpose: loading has to bring it back to its full length as well as
    // clear its contents.
    loaded.QuickTexts.resize(2);
    EXPECT_EQ(LoadSettingsFile(loaded, path), c.code);
    // The code and the log must agree: a parse failure and a wrong structure each write one line
    // of their own, and a usable file writes none.
    if (c.code == kSettingsNotJson) {
      EXPECT_EQ(log.lines(), Lines{kParseFailed});
    } else if (c.code == kSettingsUnexpectedStructure) {
      EXPECT_EQ(log.lines(), Lines{kUnexpectedStructure});
    } else {
      EXPECT_EQ(log.lines(), Lines{});
    }
    // Stands before the early exit below, because the full number of quick texts is promised even
    // when the read breaks off in the middle.
    EXPECT_EQ(loaded.QuickTexts.size(), QuickTextCount);
    if (c.code == kSettingsUnexpectedStructure) continue;  // may be partly filled
    Settings expected;
    c.expect(expected);
    // Compares whole records, so a leftover from the stale values above or an unexpected side
    // effect in another member fails the row too.
    EXPECT_EQ(loaded, expected);
  }
}

// A directory in place of the file counts as not opened, the same as a missing file. The record is
// reset in both cases, and nothing is logged here: LoadSettings writes the line about the missing
// file.
TEST(SettingsFileRead, MissingFileOrDirectoryCannotBeOpened) {
  ScratchDir dir;
  FakeHost log;
  Settings loaded;
  // A value other than the default, without which the comparison below could not tell a reset
  // record from an untouched one.
  loaded.NumThreads = 9;
  EXPECT_EQ(LoadSettingsFile(loaded, dir / L"missing.cfg"), kSettingsNotOpened);
  EXPECT_EQ(loaded, Settings());
  EXPECT_EQ(LoadSettingsFile(loaded, dir.path()), kSettingsNotOpened);
  EXPECT_EQ(log.lines(), Lines{});
}

TEST(SettingsFileRead, LargeFilesAreReadWhole) {
  // Longer than many 4096-byte read chunks, up to several megabytes; the last
  // member decides.
  for (size_t length : {size_t(10000), size_t(5) << 20}) {
    SCOPED_TRACE(length);
    // NumThreads comes after the long string, so a read that stops early loses it. 10,000
    // characters need three chunks of 4096 bytes, and the second length is 5,242,880.
    std::string json = "{\"Tts\": {\"LibraryDir\": \"" + std::string(length, 'd') +
                       "\", \"NumThreads\": 5}}";
    ScratchDir dir;
    ASSERT_TRUE(WriteTextFile(dir / L"big.cfg", json));
    Settings loaded;
    ASSERT_EQ(LoadSettingsFile(loaded, dir / L"big.cfg"), kSettingsRead);
    EXPECT_EQ(loaded.LibraryDir, std::string(length, 'd'));
    EXPECT_EQ(loaded.NumThreads, 5);
  }
}

// The sample has a byte that never occurs in UTF-8, a lead byte without its continuation, and an
// encoded surrogate. None of them may be replaced or make the file count as invalid.
TEST(SettingsFileRead, InvalidUtf8InStringsIsKeptAsItIs) {
  // Texts are stored byte for byte; whoever shows them converts them.
  const std::string bytes = "a\xFF\xC3(\xED\xA0\x80z";
  ScratchDir dir;
  // Puts the same bytes into a member of a section and into a voice, so both ways of reading a
  // string are covered.
  ASSERT_TRUE(WriteTextFile(dir / L"odd.cfg", "{\"Tts\": {\"LibraryDir\": \"" + bytes +
                                                  "\", \"Voices\": [{\"Name\": \"" + bytes +
                                                  "\"}]}}"));
  Settings loaded;
  ASSERT_EQ(LoadSettingsFile(loaded, dir / L"odd.cfg"), kSettingsRead);
  EXPECT_EQ(loaded.LibraryDir, bytes);
  ASSERT_EQ(loaded.Voices.size(), 1u);
  EXPECT_EQ(loaded.Voices[0].Name, bytes);
}

// ---- LoadSettings ----------------------------------------------------------

class LoadSettingsTest : public testing::Test {
 protected:
  // LoadSettings puts the copy beside the original with ".bad" added to the full name, so the
  // extension stays: "Parlix.cfg.bad".
  void SetUp() override { badPath_ = configPath_ + L".bad"; }
  // The line expected after the reader's own message. It names the copy so that a user can find
  // it, with the wide path turned into UTF-8 for the narrow log.
  std::string InvalidLine() const {
    return "Parlix: Config file is invalid, using defaults; copy of the file: " +
           WideToUtf8(badPath_) + "\n";
  }

  // Must be declared before configPath_, which is initialized from it; members are built in the
  // order of their declaration.
  ScratchDir dir_;
  const std::wstring configPath_ = dir_ / L"Parlix.cfg";
  std::wstring badPath_;
  FakeHost log_;
};

// A missing file is an ordinary first start and not damage: the line in the log differs from that
// of an invalid file, and there is nothing to copy.
TEST_F(LoadSettingsTest, MissingFileGivesDefaultsAndNoCopy) {
  EXPECT_EQ(LoadSettings(configPath_), Settings());
  EXPECT_EQ(log_.lines(), Lines{"Parlix: Config file not found, using defaults\n"});
  // This value means that the attributes could not be read, which here shows that no file of that
  // name exists.
  EXPECT_EQ(GetFileAttributesW(badPath_.c_str()), INVALID_FILE_ATTRIBUTES);
}

// A file that holds just "null" counts as usable although it sets nothing, so it must not be
// reported or copied aside.
TEST_F(LoadSettingsTest, UsableFilesAreLoadedSilently) {
  const struct {
    const char* name;
    const char* json;
    int32_t numThreads;
  } cases[] = {{"only null", "null", 2}, {"values", "{\"Tts\": {\"NumThreads\": 4}}", 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteTextFile(configPath_, c.json));
    log_.Clear();
    const Settings loaded = LoadSettings(configPath_);
    Settings expected;
    expected.NumThreads = c.numThreads;
    EXPECT_EQ(loaded, expected);
    EXPECT_EQ(log_.lines(), Lines{});
    EXPECT_EQ(GetFileAttributesW(badPath_.c_str()), INVALID_FILE_ATTRIBUTES);
  }
}

// Whatever the reason for the failure, the caller gets complete defaults, the damaged bytes are
// kept in the ".bad" file, and the original is not touched. Somebody's settings can thus still be
// recovered by hand.
TEST_F(LoadSettingsTest, InvalidFilesAreCopiedAsideAndGiveDefaults) {
  const struct {
    const char* name;
    // A std::string and not a plain pointer, because the binary case begins with a zero byte. Its
    // length of 4 is given explicitly; without it the content would be empty.
    std::string content;
    const char* firstLine;
  } cases[] = {
      {"empty file", "", kParseFailed},
      {"array root", "[1, 2]", kParseFailed},
      {"binary junk", std::string("\x00\xFF{\x01", 4), kParseFailed},
      // X is read before Width fails: the partial record must not survive.
      {"Width above int32", "{\"Window\": {\"X\": 5, \"Width\": 3000000000}, \"Tts\": {}}",
       kUnexpectedStructure},
      // Nesting beyond the reader's stack limit makes it throw rather than fail.
      {"100000 brackets", std::string(100000, '['), kParseFailed},
      {"nested objects", Repeat("[{\"\":", 20000), kParseFailed},
      {"several megabytes, cut short", "{\"Tts\": {\"LibraryDir\": \"" + std::string(3 << 20, 'd'),
       kParseFailed},
  };
  // An older copy is overwritten.
  ASSERT_TRUE(WriteTextFile(badPath_, "an older copy that is longer than any case here"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteTextFile(configPath_, c.content));
    log_.Clear();
    EXPECT_EQ(LoadSettings(configPath_), Settings());
    // The order matters: first the reader's reason, then the line about the copy. Exactly two
    // lines are expected.
    EXPECT_EQ(log_.lines(), (Lines{c.firstLine, InvalidLine()}));
    std::string copy;
    ASSERT_TRUE(ReadFileBytes(badPath_, copy));
    // The copy is compared byte for byte, which also shows that the longer, older copy was cut to
    // the new length.
    EXPECT_EQ(copy, c.content);
    std::string original;  // stays until the next save replaces it
    ASSERT_TRUE(ReadFileBytes(configPath_, original));
    EXPECT_EQ(original, c.content);
  }
}

// ---- Writing ---------------------------------------------------------------

const char kSmallRecordText[] = R"({
   "Conversation" : {
      "GreetOnCall" : false,
      "Greeting" : "Hello, I am typing my answers and a computer voice reads them out. Please give me a moment.",
      "HoldPhrase" : "One moment, please. I am still typing.",
      "HoldPhraseSeconds" : 0,
      "LearnWords" : true,
      "PredictionRow" : true,
      "SpeakEachSentence" : false,
      "TypingCue" : true
   },
   "Tts" : {
      "CurrentVoice" : 0,
      "LibraryDir" : "lib",
      "LogTextForSpeech" : false,
      "NumThreads" : 2,
      "PrepareSpeech" : true,
      "Pronunciations" : [],
      "QuickTextClickSends" : true,
      "QuickTexts" : [
         {
            "Caption" : "Hi",
            "Text" : "Hello",
            "Voice" : "A"
         },
         {
            "Caption" : "",
            "Text" : "",
            "Voice" : ""
         },
         {
            "Caption" : "",
            "Text" : "",
            "Voice" : ""
         },
         {
            "Caption" : "",
            "Text" : "",
            "Voice" : ""
         },
         {
            "Caption" : "",
            "Text" : "",
            "Voice" : ""
         },
         {
            "Caption" : "",
            "Text" : "",
            "Voice" : ""
         }
      ],
      "SayNumbersAsPeopleDo" : true,
      "SendOnEnter" : true,
      "ShowQuickTexts" : true,
      "ShowVoiceInHistory" : true,
      "Sidetone" : false,
      "SidetoneLevel" : 50,
      "SilenceMicrophone" : true,
      "Voices" : [
         {
            "DataDir" : "",
            "Lang" : "",
            "Lexicon" : "",
            "Model" : "a\\a.onnx",
            "ModelType" : "vits",
            "Name" : "A",
            "SpeakerId" : 3,
            "Speed" : 1.5,
            "Tokens" : "a\\tokens.txt",
            "VoicesFile" : ""
         },
         {
            "DataDir" : "",
            "Lang" : "",
            "Lexicon" : "",
            "Model" : "",
            "ModelType" : "vits",
            "Name" : "",
            "SpeakerId" : 0,
            "Speed" : 1.0,
            "Tokens" : "",
            "VoicesFile" : ""
         }
      ]
   },
   "Window" : {
      "AlwaysOnTop" : false,
      "EmbedButtonId" : 0,
      "Height" : 360,
      "Maximized" : false,
      "Width" : 420,
      "X" : -10,
      "Y" : 30
   }
}
)";

// Pins the format itself: members in alphabetical order, three spaces for each level, and a
// newline at the end. A change in the writer that still reads back well would pass the round trip
// but fail here.
TEST(SettingsFileWrite, ExactTextOfASmallRecord) {
  Settings s;
  s.X = -10;
  s.LibraryDir = "lib";
  VoiceConfig a = MakeVoice("A", "a\\a.onnx");
  a.Tokens = "a\\tokens.txt";
  a.SpeakerId = 3;
  a.Speed = 1.5;
  // The second voice is left at its defaults to show that empty members are written too, and that
  // a speed of 1 appears as 1.0.
  s.Voices = {a, VoiceConfig()};
  // Fills one quick text; the other five are expected in the file as empty entries, since the list
  // is written in full.
  s.QuickTexts[0] = {"Hi", "Hello", "A"};
  ScratchDir dir;
  const std::wstring path = dir / L"Parlix.cfg";
  FakeHost log;
  ASSERT_TRUE(SaveSettings(s, path));
  std::string text;
  ASSERT_TRUE(ReadFileBytes(path, text));
  EXPECT_EQ(text, kSmallRecordText);
  EXPECT_EQ(log.lines(), Lines{});
  // The text goes to a ".tmp" file first, which then takes the place of the real one, so none may
  // be left after a successful save.
  EXPECT_EQ(GetFileAttributesW((path + L".tmp").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(SettingsFileWrite, EmptyVoiceListAndOutOfRangeValuesWrittenAsTheyAre) {
  Settings s;
  s.NumThreads = 99;  // written without range checks
  s.CurrentVoice = 5;
  ScratchDir dir;
  const std::wstring path = dir / L"Parlix.cfg";
  ASSERT_TRUE(SaveSettings(s, path));
  std::string text;
  ASSERT_TRUE(ReadFileBytes(path, text));
  // An empty list is written as "[]", not as null and not left out. The missing comma shows that
  // it is the last member of its section.
  EXPECT_NE(text.find("      \"Voices\" : []\n"), std::string::npos) << text;
  // Range checks belong to reading: loaded again, 99 threads would be refused and give 2, and a
  // current voice of 5 without voices would become 0.
  EXPECT_NE(text.find("\"NumThreads\" : 99,"), std::string::npos) << text;
  EXPECT_NE(text.find("\"CurrentVoice\" : 5,"), std::string::npos) << text;
}

// The values differ from the defaults, so a member lost in either direction shows up, but they
// stay within the ranges of the reader. 7 threads, level 120 and 45 seconds come back as written;
// 99 threads would not.
Settings FullRecord() {
  Settings s;
  s.X = -1200;
  s.Y = 45;
  s.Width = 800;
  s.Height = 610;
  s.Maximized = true;
  s.AlwaysOnTop = true;
  s.SendOnEnter = false;
  s.ShowVoiceInHistory = false;
  s.LibraryDir = "D:\\Biblioth\xC3\xA8que\\sherpa";
  s.NumThreads = 7;
  s.SilenceMicrophone = false;
  s.Sidetone = true;
  s.SidetoneLevel = 120;
  s.EmbedButtonId = 12;
  s.ShowQuickTexts = false;
  s.QuickTextClickSends = false;
  s.PrepareSpeech = false;
  s.SayNumbersAsPeopleDo = false;
  s.LogTextForSpeech = true;
  s.GreetOnCall = true;
  // The literal is split after the last byte escape because the following "c" is a hexadecimal
  // digit and would be taken as part of it. The quotes and the newline have to be escaped in the
  // file.
  s.Greeting = "Bonjour, j'\xC3\xA9" "cris \"lentement\"\nmerci";
  s.TypingCue = false;
  s.HoldPhraseSeconds = 45;
  // An empty phrase must come back empty: the reader has to tell a member that is present and
  // empty from one that is absent, which would give the default sentence.
  s.HoldPhrase = "";
  s.SpeakEachSentence = true;
  // A name outside ASCII, which a quick text below repeats, so both places have to keep the same
  // bytes for the two to match.
  VoiceConfig piper = MakeVoice("\xD0\x90\xD0\xBD\xD0\xBD\xD0\xB0", "ru\\model.onnx");
  piper.Tokens = "ru\\tokens.txt";
  piper.DataDir = "ru\\espeak-ng-data";
  piper.SpeakerId = 4;
  piper.Speed = 0.85;
  VoiceConfig kokoro = MakeVoice("Kokoro \"quoted\"", "C:\\models\\kokoro\\model.onnx");
  kokoro.ModelType = "kokoro";
  kokoro.Tokens = "C:\\models\\kokoro\\tokens.txt";
  kokoro.Lexicon = "C:\\models\\kokoro\\lexicon-us-en.txt";
  kokoro.VoicesFile = "C:\\models\\kokoro\\voices.bin";
  kokoro.Lang = "en-us";
  kokoro.SpeakerId = -1;
  // Just under the upper limit of 4, and like 0.85 above not exact in binary, so the writer needs
  // enough digits to give the same value back.
  kokoro.Speed = 3.999;
  VoiceConfig kitten = MakeVoice("kitten", "kitten/model.fp16.onnx");
  kitten.ModelType = "kitten";
  kitten.Speed = 0.25;
  s.Voices = {piper, kokoro, kitten};
  // The last of the three voices. The index survives the repair made on reading only because the
  // list is saved with it.
  s.CurrentVoice = 2;
  s.QuickTexts[0] = {"Hello", "Hello, how are you?", "kitten"};
  s.QuickTexts[1] = {"\xE2\x82\xAC", "Line one\nline two\ttab \\ backslash", ""};
  // Places 2 and 4 stay empty, so entries that are moved up to close a gap would be noticed.
  s.QuickTexts[3] = {"Emoji", "\xF0\x9F\x98\x80 smile", "\xD0\x90\xD0\xBD\xD0\xBD\xD0\xB0"};
  // Names a voice that is not in the list. Neither saving nor loading checks this, so the
  // reference is kept as it stands.
  s.QuickTexts[5] = {"", "only text", "missing voice"};
  s.LearnWords = false;
  s.PredictionRow = false;
  s.Pronunciations = {{"Siobhan", "Shivawn"}, {"\xC3\x98rjan \"O\"", "Urr-yan"}};
  return s;
}

TEST(SettingsFileWrite, FullRecordRoundTrips) {
  ScratchDir dir;
  const std::wstring path = dir / L"Parlix.cfg";
  // A longer old file must be replaced whole, not overwritten in part.
  ASSERT_TRUE(WriteTextFile(path, std::string(20000, ' ') + "{}"));
  const Settings original = FullRecord();
  FakeHost log;
  ASSERT_TRUE(SaveSettings(original, path));
  // A successful save is silent; the tests of failing saves below expect one line each.
  EXPECT_EQ(log.lines(), Lines{});
  EXPECT_EQ(GetFileAttributesW((path + L".tmp").c_str()), INVALID_FILE_ATTRIBUTES);
  Settings loaded;
  // Calls the plain reader, whose return code shows that the file was accepted. LoadSettings would
  // hide a refusal behind defaults.
  ASSERT_EQ(LoadSettingsFile(loaded, path), kSettingsRead);
  EXPECT_EQ(loaded, original);
  // Saving what was loaded gives the same text again.
  std::string first;
  std::string second;
  ASSERT_TRUE(ReadFileBytes(path, first));
  ASSERT_TRUE(SaveSettings(loaded, path));
  ASSERT_TRUE(ReadFileBytes(path, second));
  // Equal text after a second round means that numbers and escapes have settled, so repeated saves
  // do not slowly change the file.
  EXPECT_EQ(first, second);
}

// ---- Failing saves ---------------------------------------------------------

const char kOldContent[] = "{ \"Tts\" : { \"NumThreads\" : 3 } }\n";

// The old file may be touched only once the new text is complete under its temporary name. If that
// name cannot be created, the save gives up before it reaches the settings.
TEST(SettingsFileWrite, TempFileThatCannotBeCreatedLeavesTheOldFile) {
  ScratchDir dir;
  const std::wstring path = dir / L"Parlix.cfg";
  ASSERT_TRUE(WriteTextFile(path, kOldContent));
  // The ".tmp" name is taken by a directory.
  ASSERT_TRUE(CreateDirectoryW((path + L".tmp").c_str(), nullptr));
  // Created after the setup, so that the single expected line can come only from the save.
  FakeHost log;
  EXPECT_FALSE(SaveSettings(FullRecord(), path));
  EXPECT_EQ(log.lines(), Lines{"Parlix: Failed to create settings file\n"});
  std::string content;
  ASSERT_TRUE(ReadFileBytes(path, content));
  EXPECT_EQ(content, kOldContent);

  // A directory that does not exist.
  log.Clear();
  EXPECT_FALSE(SaveSettings(FullRecord(), dir / L"missing\\Parlix.cfg"));
  EXPECT_EQ(log.lines(), Lines{"Parlix: Failed to create settings file\n"});
  // The save does not create a missing parent directory on its own; that has to be done by the
  // caller beforehand.
  EXPECT_EQ(GetFileAttributesW((dir / L"missing").c_str()), INVALID_FILE_ATTRIBUTES);
}

// The replace step fails; the ".tmp" file must go and the target stay as it was.
void ExpectReplaceFailure(const std::wstring& path, const std::vector<std::string>& lines) {
  // A failed ASSERT leaves just this helper and the calling test goes on, but it does protect the
  // access to the first line below.
  ASSERT_EQ(lines.size(), 1u);
  const std::string prefix = "Parlix: Failed to replace settings file, error ";
  ASSERT_EQ(lines[0].compare(0, prefix.size(), prefix), 0) << lines[0];
  const std::string number = lines[0].substr(prefix.size());
  // The conversion stops at the newline. The code must not be 0, which Windows uses for success:
  // it has to be fetched straight after the failed call, before deleting the temporary file can
  // change it.
  EXPECT_GT(std::stoul(number), 0u) << lines[0];
  EXPECT_EQ(number.back(), '\n');
  EXPECT_EQ(GetFileAttributesW((path + L".tmp").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(SettingsFileWrite, FailedReplaceKeepsTheOldFileAndDeletesTheTempFile) {
  ScratchDir dir;
  {
    SCOPED_TRACE("target is a directory");
    const std::wstring path = dir / L"AsDirectory.cfg";
    ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
    // A file inside keeps the directory from being empty and lets the test check afterwards that
    // its contents were left alone.
    ASSERT_TRUE(WriteTextFile(path + L"\\inside.txt", kOldContent));
    FakeHost log;
    EXPECT_FALSE(SaveSettings(FullRecord(), path));
    ExpectReplaceFailure(path, log.lines());
    std::string content;
    ASSERT_TRUE(ReadFileBytes(path + L"\\inside.txt", content));
    EXPECT_EQ(content, kOldContent);
  }
  {
    // Windows refuses to replace a file that is open without delete sharing
    // (Wine ignores the read-only attribute here, so that cannot serve).
    SCOPED_TRACE("target held open");
    const std::wstring path = dir / L"HeldOpen.cfg";
    ASSERT_TRUE(WriteTextFile(path, kOldContent));
    // Shares reading but not deleting, so Windows refuses to put another file in its place for as
    // long as this handle is open. The temporary file can still be written beside it.
    HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // Without the handle the save would succeed and the checks below would fail for a misleading
    // reason, so the test stops here.
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    FakeHost log;
    EXPECT_FALSE(SaveSettings(FullRecord(), path));
    // Closed before the checks, so the handle is not leaked if one of them ends the test early,
    // and the scratch directory can be removed afterwards.
    CloseHandle(held);
    ExpectReplaceFailure(path, log.lines());
    std::string content;
    ASSERT_TRUE(ReadFileBytes(path, content));
    EXPECT_EQ(content, kOldContent);
  }
}

}  // namespace
