/*
 * Checks a Piper voice's JSON description and extracts the values an import needs, then renders
 * the symbols as the text of a tokens file. Reading goes from file to text to JSON, then through
 * the phoneme map and, only if that passes, the remaining facts. The first problem ends the work,
 * with an error that names the file. The description is filled along the way, so after a failure
 * it may be partly set and must not be used.
 */
#include "download/piper/PiperDescription.h"

#include "download/piper/WellFormedUtf8.h"
#include "util/files/FileUtil.h"
#include "util/Json.h"
#include "util/PathUtil.h"
#include "util/text/TextUtil.h"

namespace parlix {
namespace {

// A voice description is a few kilobytes; anything far larger is not one.
constexpr uint64_t kMaxDescriptionBytes = 4u << 20;
// Only this exact rate is replaced, by the one below; other positive rates stay as read.
constexpr int32_t kMistypedSampleRate = 22500;
constexpr int32_t kSampleRate22050 = 22050;
// Piper's pad, begin and end symbols; the library builds every text's ids with them.
const char* const kRequiredSymbols[] = {"_", "^", "$"};

// jsoncpp's multi-line complaint as one line.
std::string OneLine(const std::string& text) {
  std::string line;
  for (char c : text) {
    if (c == '\n' || c == '\r') c = ' ';
    if (c == ' ' && (line.empty() || line.back() == ' ')) continue;
    line.push_back(c);
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  if (line.compare(0, 2, "* ") == 0) line.erase(0, 2);
  return line;
}

bool PositiveInt(const Json::Value& value, int32_t& number) {
  // jsoncpp also counts a real number without a fraction as integral, so 22050.0 is accepted,
  // while 22050.5, text and values beyond 32 bits are not.
  if (!value.isIntegral() || !value.isInt()) return false;
  // Stored before the sign is checked, so after false the number may hold 0 or a negative value.
  number = value.asInt();
  return number > 0;
}

// A symbol the tokens file can hold on a line of its own and the library
// reads back as itself: one character, not a control character (the line
// break is left out by Piper's own tools too).
bool AddSymbol(const std::string& symbol, const Json::Value& ids, const std::string& fileName,
               PiperDescription& description, std::string& error) {
  const std::string where = fileName + ": the phoneme_id_map symbol ";
  // Comes first because the later messages quote the symbol, and its characters can only be
  // counted in well-formed text.
  if (!IsWellFormedUtf8(symbol)) {
    error = fileName + ": a phoneme_id_map symbol is not valid UTF-8";
    return false;
  }
  // This also refuses the empty symbol, so symbol[0] below is the character's first byte.
  if (CountCodePoints(symbol) != 1) {
    error = where + "\"" + symbol + "\" is " +
            (symbol.empty() ? "empty" : "more than one character");
    return false;
  }
  if (static_cast<unsigned char>(symbol[0]) < 0x20 || symbol[0] == 0x7F) {
    char code[16];
    // A tab, for instance, is reported as U+0009, since printing it raw would be unreadable.
    FormatText(code, sizeof(code), "U+%04X", static_cast<unsigned>(symbol[0]));
    error = where + code + " is a control character";
    return false;
  }
  // The order matters: the first element is looked at only once the value is known to be a list
  // that is not empty. An id of 0 is valid, a negative one is not.
  if (!ids.isArray() || ids.empty() || !ids[0].isIntegral() || !ids[0].isInt() ||
      ids[0].asInt() < 0) {
    error = where + "\"" + symbol + "\" has no id (a list of numbers)";
    return false;
  }
  // Only the first id of the list is kept: [5, 6] gives 5.
  description.tokens.emplace_back(symbol, ids[0].asInt());
  return true;
}

bool ReadPhonemeMap(const Json::Value& map, const std::string& fileName,
                    PiperDescription& description, std::string& error) {
  // A missing map arrives here as null and gets the same message as an empty one.
  if (!map.isObject() || map.empty()) {
    error = fileName + " has no phoneme_id_map: it is not the description of a Piper voice";
    return false;
  }
  for (const std::string& symbol : map.getMemberNames()) {
    // A line break as a symbol would split its own line in the tokens text.
    if (symbol == "\n") continue;
    if (!AddSymbol(symbol, map[symbol], fileName, description, error)) return false;
  }
  // Presence is enough here, because the loop above has already checked the id of each symbol in
  // the map.
  for (const char* required : kRequiredSymbols) {
    if (!map.isMember(required)) {
      error = fileName + ": the phoneme_id_map lacks the symbol \"" + required + "\"";
      return false;
    }
  }
  return true;
}

// Tries the English name, then the language code, then the espeak-ng voice. The caller has already
// refused an empty voice, so the result is not empty.
std::string LanguageName(const Json::Value& root, const std::string& espeakVoice) {
  const Json::Value& language = root["language"];
  if (language.isObject()) {
    for (const char* key : {"name_english", "code"}) {
      const Json::Value& name = language[key];
      if (name.isString() && !name.asString().empty()) return name.asString();
    }
  }
  return espeakVoice;
}

// The espeak-ng voice, as the speech library's own converter picks it: a
// "lang_code" wins over espeak.voice, and espeak-ng knows Portuguese of
// Portugal as "pt".
std::string EspeakVoice(const Json::Value& root) {
  const Json::Value& code = root["lang_code"];
  const Json::Value& espeak = root["espeak"];
  // The conditional yields a value of its own, which the reference keeps alive. A "lang_code" that
  // is an empty string still wins, and the caller then refuses the voice as unnamed.
  const Json::Value& voice = code.isString() ? code
                             : espeak.isObject() ? espeak["voice"]
                                                 : Json::Value();
  if (!voice.isString()) return std::string();
  return voice.asString() == "pt-PT" ? std::string("pt") : voice.asString();
}

bool ReadVoiceFacts(const Json::Value& root, const std::string& fileName,
                    PiperDescription& description, std::string& error) {
  const Json::Value& type = root["phoneme_type"];
  // A description without phoneme_type counts as espeak.
  if (!type.isNull() && !(type.isString() && type.asString() == "espeak")) {
    error = fileName + ": the voice's phonemes are not espeak-ng's (phoneme_type " +
            (type.isString() ? type.asString() : std::string("?")) +
            "), and only those can be imported";
    return false;
  }
  const Json::Value& audio = root["audio"];
  if (!audio.isObject() || !PositiveInt(audio["sample_rate"], description.sampleRate)) {
    error = fileName + " gives no sample rate (audio.sample_rate)";
    return false;
  }
  // A known slip in some published descriptions.
  if (description.sampleRate == kMistypedSampleRate) description.sampleRate = kSampleRate22050;
  const Json::Value& speakers = root["num_speakers"];
  // Without num_speakers the default of 1 stays; a given 0 is an error.
  if (!speakers.isNull() && !PositiveInt(speakers, description.speakers)) {
    error = fileName + " has an invalid num_speakers";
    return false;
  }
  description.espeakVoice = EspeakVoice(root);
  if (description.espeakVoice.empty()) {
    error = fileName + " names no espeak-ng voice (espeak.voice)";
    return false;
  }
  // Must follow the espeak-ng voice, which is its last fallback.
  description.language = LanguageName(root, description.espeakVoice);
  return true;
}

}  // namespace

bool ParsePiperDescription(const std::string& json, const std::string& fileName,
                           PiperDescription& description, std::string& error) {
  // Starts from the defaults, so tokens of an earlier description cannot mix with these.
  description = PiperDescription();
  Json::Value root;
  std::string errors;
  if (!ParseJsonRejectingDuplicates(json, root, errors)) {
    // Duplicates are recognised by jsoncpp's own wording; if that changed, they would still be
    // refused, but with the general message.
    const bool duplicate = errors.find("Duplicate key") != std::string::npos;
    error = fileName + (duplicate ? " gives a symbol (or another name) twice: "
                                  : " is not a voice description (JSON): ") +
            OneLine(errors);
    return false;
  }
  if (!root.isObject()) {
    error = fileName + " is not a voice description (a JSON object)";
    return false;
  }
  try {
    return ReadPhonemeMap(root["phoneme_id_map"], fileName, description, error) &&
           ReadVoiceFacts(root, fileName, description, error);
  } catch (const Json::Exception& e) {
    error = fileName + " is not a voice description: " + e.what();
    return false;
  }
}

bool ReadPiperDescription(const PiperVoiceFiles& files, PiperDescription& description,
                          std::string& error) {
  const std::string fileName = WideToUtf8(LastPathComponent(files.description));
  uint64_t size = 0;
  // The limit is 4194304 bytes, checked before the file is loaded. When the size cannot be found,
  // the read below decides.
  if (FileSizeBytes(files.description, size) && size > kMaxDescriptionBytes) {
    error = fileName + " is far too large for a voice description";
    return false;
  }
  std::string text;
  if (!ReadWholeFile(files.description, text)) {
    error = "cannot read " + WideToUtf8(files.description);
    return false;
  }
  return ParsePiperDescription(text, fileName, description, error);
}

std::string PiperTokensText(const PiperDescription& description) {
  std::string text;
  for (const auto& token : description.tokens) {
    // The pair ("_", 0) becomes "_ 0", while the space with id 3 becomes " 3" and not two blanks
    // and the number.
    text += token.first == " " ? std::string() : token.first;
    text += " " + std::to_string(token.second) + "\n";
  }
  return text;
}

}  // namespace parlix
