#include "settings/SettingsFile.h"

#include "util/FileUtil.h"
#include "util/Json.h"
#include "util/Log.h"
#include "util/TextUtil.h"

#include <windows.h>

#include <cstdio>
#include <limits>

namespace parlix {
namespace {

// The string members of voice and quick-text objects, shared by reading and
// writing so that both always know the same keys.
template <typename Record>
struct StringMember {
  const char* key;
  std::string Record::*field;
};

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

const StringMember<QuickText> kQuickTextStrings[] = {
    {"Caption", &QuickText::Caption},
    {"Text", &QuickText::Text},
    {"Voice", &QuickText::Voice},
};

// ---- Reading ------------------------------------------------------------

// Only numbers the library holds as integers count: "4.0" and "4e0" are reals
// and stay ignored even though jsoncpp would convert them. An unsigned value
// above the int32 range passes the test but makes asInt() throw, which ends
// reading as an unexpected structure.
void ReadInt(const Json::Value& object, const char* key, int32_t& field) {
  const Json::Value& value = object[key];
  const bool integerKind = value.type() == Json::intValue || value.type() == Json::uintValue;
  if (integerKind && (value.isInt() || value.isUInt())) field = value.asInt();
}

// Out-of-range values fall back to the field's default.
void ReadIntInRange(const Json::Value& object, const char* key, int32_t& field, int32_t min,
                    int32_t max, int32_t fallback) {
  ReadInt(object, key, field);
  if (field < min || field > max) field = fallback;
}

void ReadBool(const Json::Value& object, const char* key, bool& field) {
  const Json::Value& value = object[key];
  if (value.isBool()) field = value.asBool();
}

void ReadString(const Json::Value& object, const char* key, std::string& field) {
  const Json::Value& value = object[key];
  if (value.isString()) field = value.asString();
}

void ReadSpeed(const Json::Value& object, double& speed) {
  const Json::Value& value = object["Speed"];
  if (value.isNumeric()) speed = value.asDouble();
  if (!(speed >= kMinSpeed && speed <= kMaxSpeed)) speed = kDefaultSpeed;
}

void ReadWindow(const Json::Value& window, Settings& settings) {
  ReadIntInRange(window, "EmbedButtonId", settings.EmbedButtonId, 0,
                 std::numeric_limits<int32_t>::max(), 0);
  ReadInt(window, "X", settings.X);
  ReadInt(window, "Y", settings.Y);
  ReadInt(window, "Width", settings.Width);
  ReadInt(window, "Height", settings.Height);
  ReadBool(window, "Maximized", settings.Maximized);
  ReadBool(window, "AlwaysOnTop", settings.AlwaysOnTop);
}

// Starts from the defaults: members missing or of another kind keep them.
template <typename Record, size_t N>
Record ReadStrings(const Json::Value& object, const StringMember<Record> (&members)[N]) {
  Record record;
  for (const StringMember<Record>& member : members) {
    ReadString(object, member.key, record.*member.field);
  }
  return record;
}

VoiceConfig ReadVoice(const Json::Value& object) {
  VoiceConfig voice = ReadStrings(object, kVoiceStrings);
  ReadInt(object, "SpeakerId", voice.SpeakerId);
  ReadSpeed(object, voice.Speed);
  return voice;
}

void ReadVoices(const Json::Value& voices, Settings& settings) {
  if (!IsArrayOrNull(voices)) return;
  settings.Voices.clear();
  for (Json::ArrayIndex i = 0; i < voices.size(); ++i) {
    const Json::Value& element = voices[i];
    if (IsObjectOrNull(element)) settings.Voices.push_back(ReadVoice(element));
  }
}

// Entries are overwritten in place: the list keeps exactly its six entries.
void ReadQuickTexts(const Json::Value& quickTexts, Settings& settings) {
  if (!IsArrayOrNull(quickTexts)) return;
  for (Json::ArrayIndex i = 0; i < quickTexts.size() && i < settings.QuickTexts.size(); ++i) {
    const Json::Value& element = quickTexts[i];
    if (IsObjectOrNull(element)) settings.QuickTexts[i] = ReadStrings(element, kQuickTextStrings);
  }
}

void ReadTts(const Json::Value& tts, Settings& settings) {
  ReadBool(tts, "SendOnEnter", settings.SendOnEnter);
  ReadBool(tts, "ShowVoiceInHistory", settings.ShowVoiceInHistory);
  ReadBool(tts, "SilenceMicrophone", settings.SilenceMicrophone);
  ReadBool(tts, "Sidetone", settings.Sidetone);
  ReadIntInRange(tts, "SidetoneLevel", settings.SidetoneLevel, kMinSidetoneLevel,
                 kMaxSidetoneLevel, kDefaultSidetoneLevel);
  ReadString(tts, "LibraryDir", settings.LibraryDir);
  ReadIntInRange(tts, "NumThreads", settings.NumThreads, kMinThreads, kMaxThreads,
                 kDefaultThreads);
  ReadVoices(tts["Voices"], settings);
  ReadInt(tts, "CurrentVoice", settings.CurrentVoice);
  ReadBool(tts, "ShowQuickTexts", settings.ShowQuickTexts);
  ReadBool(tts, "QuickTextClickSends", settings.QuickTextClickSends);
  ReadQuickTexts(tts["QuickTexts"], settings);
  if (GetCurrentVoice(settings) == nullptr) settings.CurrentVoice = 0;
}

// ---- Writing ------------------------------------------------------------

Json::Value WindowToJson(const Settings& settings) {
  Json::Value window(Json::objectValue);
  window["X"] = settings.X;
  window["Y"] = settings.Y;
  window["Width"] = settings.Width;
  window["Height"] = settings.Height;
  window["Maximized"] = settings.Maximized;
  window["AlwaysOnTop"] = settings.AlwaysOnTop;
  window["EmbedButtonId"] = settings.EmbedButtonId;
  return window;
}

template <typename Record, size_t N>
Json::Value StringsToJson(const Record& record, const StringMember<Record> (&members)[N]) {
  Json::Value object(Json::objectValue);
  for (const StringMember<Record>& member : members) object[member.key] = record.*member.field;
  return object;
}

Json::Value VoiceToJson(const VoiceConfig& voice) {
  Json::Value object = StringsToJson(voice, kVoiceStrings);
  object["SpeakerId"] = Json::Value(static_cast<Json::Int>(voice.SpeakerId));
  object["Speed"] = Json::Value(voice.Speed);
  return object;
}

Json::Value TtsToJson(const Settings& settings) {
  Json::Value tts(Json::objectValue);
  tts["SendOnEnter"] = settings.SendOnEnter;
  tts["ShowVoiceInHistory"] = settings.ShowVoiceInHistory;
  tts["SilenceMicrophone"] = settings.SilenceMicrophone;
  tts["Sidetone"] = settings.Sidetone;
  tts["SidetoneLevel"] = settings.SidetoneLevel;
  tts["LibraryDir"] = settings.LibraryDir;
  tts["NumThreads"] = settings.NumThreads;
  tts["CurrentVoice"] = settings.CurrentVoice;
  tts["ShowQuickTexts"] = settings.ShowQuickTexts;
  tts["QuickTextClickSends"] = settings.QuickTextClickSends;
  Json::Value& quickTexts = tts["QuickTexts"] = Json::Value(Json::arrayValue);
  for (const QuickText& quickText : settings.QuickTexts) {
    quickTexts.append(StringsToJson(quickText, kQuickTextStrings));
  }
  Json::Value& voices = tts["Voices"] = Json::Value(Json::arrayValue);
  for (const VoiceConfig& voice : settings.Voices) voices.append(VoiceToJson(voice));
  return tts;
}

// One fwrite, then flush and close; every step must succeed.
bool WriteAndClose(FILE* file, const std::string& text) {
  const bool written = fwrite(text.data(), 1, text.size(), file) == text.size();
  const bool flushed = fflush(file) == 0;
  const bool closed = fclose(file) == 0;
  return written && flushed && closed;
}

}  // namespace

int32_t LoadSettingsFile(Settings& settings, const std::wstring& path) {
  settings = Settings();
  std::string text;
  if (!ReadWholeFile(path, text)) return kSettingsNotOpened;

  Json::Value root;
  if (!ParseJson(text, root) || !IsObjectOrNull(root)) {
    LogMessage("Failed to parse settings file\n");
    return kSettingsNotJson;
  }
  try {
    const Json::Value& constRoot = root;
    const Json::Value& window = constRoot["Window"];
    if (IsObjectOrNull(window)) ReadWindow(window, settings);
    const Json::Value& tts = constRoot["Tts"];
    if (IsObjectOrNull(tts)) ReadTts(tts, settings);
  } catch (const Json::Exception&) {
    LogMessage("Unexpected settings file structure\n");
    return kSettingsUnexpectedStructure;
  }
  return kSettingsRead;
}

Settings LoadSettings(const std::wstring& configPath) {
  Settings settings;
  const int32_t code = LoadSettingsFile(settings, configPath);
  if (code == kSettingsNotOpened) {
    LogMessage("Config file not found, using defaults\n");
  } else if (code == kSettingsNotJson || code == kSettingsUnexpectedStructure) {
    // The unusable file stays in place until the next save replaces it; the
    // copy keeps what the user had for inspection.
    const std::wstring badPath = configPath + L".bad";
    CopyFileW(configPath.c_str(), badPath.c_str(), FALSE);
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
  const std::string text = WriteStyledJson(root);

  // Written beside the old file and moved over it in one step, so a failure
  // never leaves a truncated settings file behind.
  const std::wstring tempPath = path + L".tmp";
  FILE* file = _wfopen(tempPath.c_str(), L"wb");
  if (file == nullptr) {
    LogMessage("Failed to create settings file\n");
    return false;
  }
  if (!WriteAndClose(file, text)) {
    LogMessage("Failed to write settings file\n");
    DeleteFileW(tempPath.c_str());
    return false;
  }
  if (!MoveFileExW(tempPath.c_str(), path.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = GetLastError();
    LogMessage("Failed to replace settings file, error %lu\n", static_cast<unsigned long>(error));
    DeleteFileW(tempPath.c_str());
    return false;
  }
  return true;
}

}  // namespace parlix
