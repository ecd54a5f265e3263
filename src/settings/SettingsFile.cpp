/*
 * Turns the settings record into a JSON file and back, under the top-level objects "Window", "Tts"
 * and "Conversation". Tables pair keys with pointers to members, and the ReadMembers and
 * WriteMembers overloads walk them; the arrays and "Speed" are handled by hand. Loading first
 * resets the record to its defaults and then lays over it what the file holds, so an older or
 * partial file still gives a full record. Saving builds the whole tree anew, so keys not known
 * here are lost from the file at the next save.
 */
#include "settings/SettingsFile.h"

#include "util/files/FileUtil.h"
#include "util/Json.h"
#include "util/Log.h"
#include "util/text/TextUtil.h"

#include <windows.h>

#include <limits>
#include <utility>

namespace parlix {
namespace {

constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();

// The members of each JSON object with their keys, one table per value type,
// shared by reading and writing so that both always know the same keys.
template <typename Record>
struct BoolMember {
  // The key is paired with a pointer to member, not to a value, so one constant table serves any
  // record passed in.
  const char* key;
  bool Record::*field;
};

// A value read outside min..max becomes `fallback`; the full int32 range
// means any integer is kept. Writing never checks the range.
template <typename Record>
struct IntMember {
  const char* key;
  int32_t Record::*field;
  // Both bounds are inclusive. The fallback is stored without a further check, so it has to be a
  // valid value itself.
  int32_t min;
  int32_t max;
  int32_t fallback;
};

// Strings have no limits: whatever text the file holds is taken, an empty one included.
template <typename Record>
struct StringMember {
  const char* key;
  std::string Record::*field;
};

// "Window"
const BoolMember<Settings> kWindowBools[] = {
    {"Maximized", &Settings::Maximized},
    {"AlwaysOnTop", &Settings::AlwaysOnTop},
};

// Only EmbedButtonId has a real bound: -3 becomes 0. For the others no int32 lies outside the
// range, so their fallback of 0 never applies, and a Width below kMinStoredWindowWidth is still
// loaded as it stands.
const IntMember<Settings> kWindowInts[] = {
    {"EmbedButtonId", &Settings::EmbedButtonId, 0, kIntMax, 0},
    {"X", &Settings::X, kIntMin, kIntMax, 0},
    {"Y", &Settings::Y, kIntMin, kIntMax, 0},
    {"Width", &Settings::Width, kIntMin, kIntMax, 0},
    {"Height", &Settings::Height, kIntMin, kIntMax, 0},
};

// "Tts", besides its "Voices" and "QuickTexts" arrays
const BoolMember<Settings> kTtsBools[] = {
    {"SendOnEnter", &Settings::SendOnEnter},
    {"ShowVoiceInHistory", &Settings::ShowVoiceInHistory},
    {"SilenceMicrophone", &Settings::SilenceMicrophone},
    {"Sidetone", &Settings::Sidetone},
    {"ShowQuickTexts", &Settings::ShowQuickTexts},
    {"QuickTextClickSends", &Settings::QuickTextClickSends},
    {"PrepareSpeech", &Settings::PrepareSpeech},
    {"SayNumbersAsPeopleDo", &Settings::SayNumbersAsPeopleDo},
    {"LogTextForSpeech", &Settings::LogTextForSpeech},
};

// CurrentVoice is checked against the voice list once that is read.
const IntMember<Settings> kTtsInts[] = {
    {"SidetoneLevel", &Settings::SidetoneLevel, kMinSidetoneLevel, kMaxSidetoneLevel,
     kDefaultSidetoneLevel},
    {"NumThreads", &Settings::NumThreads, kMinThreads, kMaxThreads, kDefaultThreads},
    {"CurrentVoice", &Settings::CurrentVoice, kIntMin, kIntMax, 0},
};

const StringMember<Settings> kTtsStrings[] = {
    {"LibraryDir", &Settings::LibraryDir},
};

// "Conversation"
const BoolMember<Settings> kConversationBools[] = {
    {"GreetOnCall", &Settings::GreetOnCall},
    {"TypingCue", &Settings::TypingCue},
    {"SpeakEachSentence", &Settings::SpeakEachSentence},
    {"LearnWords", &Settings::LearnWords},
    {"PredictionRow", &Settings::PredictionRow},
};

// Between off and the shortest wait lies no valid value either; see
// ReadConversation.
const IntMember<Settings> kConversationInts[] = {
    {"HoldPhraseSeconds", &Settings::HoldPhraseSeconds, kHoldPhraseOff, kMaxHoldPhraseSeconds,
     kHoldPhraseOff},
};

// A missing key keeps the default phrase, but an empty string in the file replaces it.
const StringMember<Settings> kConversationStrings[] = {
    {"Greeting", &Settings::Greeting},
    {"HoldPhrase", &Settings::HoldPhrase},
};

// The elements of "Voices", besides "Speed", the one real number
const IntMember<VoiceConfig> kVoiceInts[] = {
    {"SpeakerId", &VoiceConfig::SpeakerId, kIntMin, kIntMax, 0},
};

// ModelType is not checked against the known kinds here; without the key it stays "vits".
const StringMember<VoiceConfig> kVoiceStrings[] = {
    {"Name", &VoiceConfig::Name},
    {"ModelType", &VoiceConfig::ModelType},
    {"Model", &VoiceConfig::Model},
    {"Tokens", &VoiceConfig::Tokens},
    {"DataDir", &VoiceConfig::DataDir},
    {"Lexicon", &VoiceConfig::Lexicon},
    {"VoicesFile", &VoiceConfig::VoicesFile},
    {"Lang", &VoiceConfig::Lang},
};

// The elements of "Pronunciations"
const StringMember<Pronunciation> kPronunciationStrings[] = {
    {"Write", &Pronunciation::Write},
    {"Say", &Pronunciation::Say},
};

// The elements of "QuickTexts"
const StringMember<QuickText> kQuickTextStrings[] = {
    {"Caption", &QuickText::Caption},
    {"Text", &QuickText::Text},
    {"Voice", &QuickText::Voice},
};

// ---- Reading ------------------------------------------------------------

// Members missing or of another kind keep the record's value. Only numbers
// the library holds as integers count: "4.0" and "4e0" are reals and stay
// ignored even though jsoncpp would convert them. An unsigned value above
// the int32 range passes the test but makes asInt() throw, which ends reading
// as an unexpected structure.
template <typename Record, size_t N>
void ReadMembers(const Json::Value& object, const IntMember<Record> (&members)[N],
                 Record& record) {
  for (const IntMember<Record>& member : members) {
    int32_t& field = record.*member.field;
    // The lookup on a const object yields a null value for a missing key and adds nothing, so a
    // missing key simply fails the kind test below.
    const Json::Value& value = object[member.key];
    const bool integerKind = value.type() == Json::intValue || value.type() == Json::uintValue;
    // 5000000000 fits neither int nor unsigned int, so it is passed over and the field keeps its
    // value, whereas 3000000000 passes as unsigned and throws.
    if (integerKind && (value.isInt() || value.isUInt())) field = value.asInt();
    // Out of range means the fallback, not the nearest limit: a SidetoneLevel of 250 becomes 50,
    // not 200, and NumThreads 0 becomes 2. The check also runs when the key was missing.
    if (field < member.min || field > member.max) field = member.fallback;
  }
}

template <typename Record, size_t N>
void ReadMembers(const Json::Value& object, const BoolMember<Record> (&members)[N],
                 Record& record) {
  for (const BoolMember<Record>& member : members) {
    const Json::Value& value = object[member.key];
    // Only true and false count; 0, 1 or "true" leave the field as it was.
    if (value.isBool()) record.*member.field = value.asBool();
  }
}

template <typename Record, size_t N>
void ReadMembers(const Json::Value& object, const StringMember<Record> (&members)[N],
                 Record& record) {
  for (const StringMember<Record>& member : members) {
    const Json::Value& value = object[member.key];
    // The kind is tested first because asString() would also convert numbers and booleans to text.
    if (value.isString()) record.*member.field = value.asString();
  }
}

void ReadSpeed(const Json::Value& object, double& speed) {
  const Json::Value& value = object["Speed"];
  // Any JSON number will do here, unlike for the integer members: 2 and 2.0 give the same speed.
  if (value.isNumeric()) speed = value.asDouble();
  // Written as a negated range test so that NaN, for which both comparisons are false, also ends
  // up as the default. A speed of 5 becomes 1.0, not 4.0.
  if (!(speed >= kMinSpeed && speed <= kMaxSpeed)) speed = kDefaultSpeed;
}

void ReadWindow(const Json::Value& window, Settings& settings) {
  ReadMembers(window, kWindowInts, settings);
  ReadMembers(window, kWindowBools, settings);
}

// Starts from the defaults.
VoiceConfig ReadVoice(const Json::Value& object) {
  // No key is required: an empty object gives a nameless "vits" voice at speed 1.0.
  VoiceConfig voice;
  ReadMembers(object, kVoiceStrings, voice);
  ReadMembers(object, kVoiceInts, voice);
  ReadSpeed(object, voice.Speed);
  return voice;
}

void ReadVoices(const Json::Value& voices, Settings& settings) {
  if (!IsArrayOrNull(voices)) return;
  settings.Voices.clear();
  for (Json::ArrayIndex i = 0; i < voices.size(); ++i) {
    const Json::Value& element = voices[i];
    // Elements of another kind are dropped and later voices move up: in a list of voice, number,
    // voice the last one gets index 1. CurrentVoice counts positions in this resulting list.
    if (IsObjectOrNull(element)) settings.Voices.push_back(ReadVoice(element));
  }
}

// Entries are replaced in place, each read over the defaults: the list keeps
// exactly its six entries.
void ReadQuickTexts(const Json::Value& quickTexts, Settings& settings) {
  if (!IsArrayOrNull(quickTexts)) return;
  // Both sizes bound the loop: a shorter array leaves the remaining entries as they were, and
  // elements beyond the sixth are ignored.
  for (Json::ArrayIndex i = 0; i < quickTexts.size() && i < settings.QuickTexts.size(); ++i) {
    const Json::Value& element = quickTexts[i];
    // A skipped element still uses up its position, so the quick texts after it stay on their own
    // buttons' places, unlike in the voice list.
    if (!IsObjectOrNull(element)) continue;
    // A fresh record for each element, so a missing key gives an empty text and not one from the
    // element before.
    QuickText quickText;
    ReadMembers(element, kQuickTextStrings, quickText);
    settings.QuickTexts[i] = quickText;
  }
}

void ReadPronunciations(const Json::Value& pronunciations, Settings& settings) {
  if (!IsArrayOrNull(pronunciations)) return;
  settings.Pronunciations.clear();
  for (Json::ArrayIndex i = 0; i < pronunciations.size(); ++i) {
    const Json::Value& element = pronunciations[i];
    if (!IsObjectOrNull(element)) continue;
    Pronunciation pronunciation;
    ReadMembers(element, kPronunciationStrings, pronunciation);
    // File order is kept and matters: PrepareReplacements sorts stably by length, so of two
    // identical Writes the earlier one wins. Entries with a blank Write are kept here and skipped
    // only when applied.
    settings.Pronunciations.push_back(pronunciation);
  }
}

void ReadTts(const Json::Value& tts, Settings& settings) {
  ReadMembers(tts, kTtsBools, settings);
  ReadMembers(tts, kTtsInts, settings);
  ReadMembers(tts, kTtsStrings, settings);
  ReadVoices(tts["Voices"], settings);
  ReadQuickTexts(tts["QuickTexts"], settings);
  ReadPronunciations(tts["Pronunciations"], settings);
  // This has to follow ReadVoices, since before it the list is empty and every index would be
  // reset. With two voices, a stored 3 becomes 0 and a stored 1 stays. With no voices the index is
  // 0 and GetCurrentVoice still returns null.
  if (GetCurrentVoice(settings) == nullptr) settings.CurrentVoice = 0;
}

void ReadConversation(const Json::Value& conversation, Settings& settings) {
  ReadMembers(conversation, kConversationBools, settings);
  ReadMembers(conversation, kConversationInts, settings);
  ReadMembers(conversation, kConversationStrings, settings);
  // The table lets through everything from 0 to 120, so a stored 3 reaches this point and is
  // switched off here; -1 and 200 have already become 0.
  if (!IsValidHoldPhraseSeconds(settings.HoldPhraseSeconds)) {
    settings.HoldPhraseSeconds = kHoldPhraseOff;
  }
}

// ---- Writing ------------------------------------------------------------

template <typename Record, size_t N>
void WriteMembers(const Record& record, const IntMember<Record> (&members)[N],
                  Json::Value& object) {
  for (const IntMember<Record>& member : members) {
    // Stored as a JSON integer, the only kind of number the matching ReadMembers accepts, so a
    // saved value can be read back.
    object[member.key] = Json::Value(static_cast<Json::Int>(record.*member.field));
  }
}

template <typename Record, size_t N>
void WriteMembers(const Record& record, const BoolMember<Record> (&members)[N],
                  Json::Value& object) {
  for (const BoolMember<Record>& member : members) {
    object[member.key] = Json::Value(record.*member.field);
  }
}

template <typename Record, size_t N>
void WriteMembers(const Record& record, const StringMember<Record> (&members)[N],
                  Json::Value& object) {
  for (const StringMember<Record>& member : members) {
    object[member.key] = Json::Value(record.*member.field);
  }
}

Json::Value WindowToJson(const Settings& settings) {
  Json::Value window(Json::objectValue);
  WriteMembers(settings, kWindowInts, window);
  WriteMembers(settings, kWindowBools, window);
  return window;
}

Json::Value ConversationToJson(const Settings& settings) {
  Json::Value conversation(Json::objectValue);
  WriteMembers(settings, kConversationBools, conversation);
  WriteMembers(settings, kConversationInts, conversation);
  WriteMembers(settings, kConversationStrings, conversation);
  return conversation;
}

Json::Value VoiceToJson(const VoiceConfig& voice) {
  Json::Value object(Json::objectValue);
  WriteMembers(voice, kVoiceStrings, object);
  WriteMembers(voice, kVoiceInts, object);
  // No range check on writing: a speed outside 0.25 to 4.0 is saved as it is and comes back as 1.0
  // at the next load.
  object["Speed"] = Json::Value(voice.Speed);
  return object;
}

Json::Value QuickTextToJson(const QuickText& quickText) {
  Json::Value object(Json::objectValue);
  WriteMembers(quickText, kQuickTextStrings, object);
  return object;
}

Json::Value TtsToJson(const Settings& settings) {
  Json::Value tts(Json::objectValue);
  WriteMembers(settings, kTtsBools, tts);
  WriteMembers(settings, kTtsInts, tts);
  WriteMembers(settings, kTtsStrings, tts);
  // The assignment puts an empty array into the tree and the reference points at that element, so
  // the appends below fill tts itself and not a copy. An empty list is thus still written as an
  // array.
  Json::Value& quickTexts = tts["QuickTexts"] = Json::Value(Json::arrayValue);
  for (const QuickText& quickText : settings.QuickTexts) {
    quickTexts.append(QuickTextToJson(quickText));
  }
  Json::Value& voices = tts["Voices"] = Json::Value(Json::arrayValue);
  // Voices are written in list order because the CurrentVoice saved with them is an index into
  // that order.
  for (const VoiceConfig& voice : settings.Voices) voices.append(VoiceToJson(voice));
  Json::Value& pronunciations = tts["Pronunciations"] = Json::Value(Json::arrayValue);
  for (const Pronunciation& pronunciation : settings.Pronunciations) {
    Json::Value object(Json::objectValue);
    WriteMembers(pronunciation, kPronunciationStrings, object);
    pronunciations.append(object);
  }
  return tts;
}

}  // namespace

// The record is overwritten whatever the result. It holds plain defaults when the file was not
// opened or not parsed, but may be partly filled after kSettingsUnexpectedStructure, so a caller
// must discard it then.
SettingsFileCode LoadSettingsFile(Settings& settings, const std::wstring& path) {
  settings = Settings();
  std::string text;
  if (!ReadWholeFile(path, text)) return kSettingsNotOpened;

  Json::Value root;
  if (!ParseJson(text, root) || !IsObjectOrNull(root)) {
    LogMessage("Failed to parse settings file\n");
    return kSettingsNotJson;
  }
  try {
    // Lookups go through a const reference because operator[] on a non-const value would insert
    // the missing key.
    const Json::Value& constRoot = root;
    const Json::Value& window = constRoot["Window"];
    // A section of the wrong kind is passed over, and the others are still read; this alone does
    // not make the file count as invalid.
    if (IsObjectOrNull(window)) ReadWindow(window, settings);
    const Json::Value& tts = constRoot["Tts"];
    if (IsObjectOrNull(tts)) ReadTts(tts, settings);
    const Json::Value& conversation = constRoot["Conversation"];
    if (IsObjectOrNull(conversation)) ReadConversation(conversation, settings);
  } catch (const Json::Exception&) {
    // Reached, for example, when asInt() meets an integer too large for it. Whatever was read
    // before the throw stays in the record.
    LogMessage("Unexpected settings file structure\n");
    return kSettingsUnexpectedStructure;
  }
  return kSettingsRead;
}

// Always returns a usable record; the caller learns of a failure only from the log.
Settings LoadSettings(const std::wstring& configPath) {
  Settings settings;
  const SettingsFileCode code = LoadSettingsFile(settings, configPath);
  // A file that cannot be opened leaves nothing to keep, so no copy is made and the defaults
  // already in the record are returned.
  if (code == kSettingsNotOpened) {
    LogMessage("Config file not found, using defaults\n");
  } else if (code == kSettingsNotJson || code == kSettingsUnexpectedStructure) {
    // The unusable file stays in place until the next save replaces it; the
    // copy keeps what the user had for inspection.
    const std::wstring badPath = CopyAsideAsBad(configPath);
    // Needed for the unexpected structure, where members read before the exception would otherwise
    // be mixed with defaults.
    settings = Settings();
    LogMessage("Config file is invalid, using defaults; copy of the file: %s\n",
               WideToUtf8(badPath).c_str());
  }
  return settings;
}

bool SaveSettings(const Settings& settings, const std::wstring& path) {
  Json::Value root(Json::objectValue);
  root["Window"] = WindowToJson(settings);
  root["Tts"] = TtsToJson(settings);
  root["Conversation"] = ConversationToJson(settings);
  const std::string text = WriteStyledJson(root);
  // The full text exists before the file is touched. The result of the replacement is passed on
  // unchanged, so the caller has to look at it to know whether the settings were stored.
  return ReplaceFileAtomically(path, text, "settings file");
}

}  // namespace parlix
