/*
 * Decides from a model's metadata and the configured files whether the speech library could start
 * with it, and explains a refusal in one error text. CheckModelForLibrary reads the metadata once,
 * cuts each value to what the library would see, then hands it to the Kokoro, Kitten or VITS
 * check. That check fills in the model's kind for error texts, tests numbers and files, and
 * chooses how the tokens file will be read; the tokens are read last, because they depend on that
 * choice. The first failure stops the run, so the error describes that one alone.
 */
#include "speech/check/ModelCheck.h"

#include "speech/check/ModelCheckFiles.h"
#include "util/files/OnnxMetadata.h"
#include "util/text/TextUtil.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace parlix {
namespace {

// The integer metadata values the library reads with a default (0 or 1):
// it exits on a negative one.
const char* const kVitsOptionalNumbers[] = {"add_blank", "speaker_id", "version",
                                            "num_emotions", "jieba", "blank_id",
                                            "bos_id", "eos_id", "use_eos_bos",
                                            "pad_id", "has_g2pw"};
// "version" and "pad_id" stand in the VITS table too, so CheckedKeys lists them twice.
const char* const kKittenOptionalNumbers[] = {"version", "max_token_len", "start_id", "end_id",
                                              "pad_id", "add_pad_after_end"};
// The other keys the check reads.
const char* const kOtherKeys[] = {"sample_rate", "n_speakers", "language", "comment",
                                  "frontend", "has_espeak", "style_dim", "model_type",
                                  "speaker_speed_priors"};

// Only these are held while the model is read, each with its last value.
const std::vector<std::string>& CheckedKeys() {
  // Built on the first call and kept until the process ends, so the address handed to the metadata
  // reader stays valid. A key that a check looks up must be in one of the three tables: otherwise
  // its value is not held and it looks missing.
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> all;
    for (const char* key : kVitsOptionalNumbers) all.push_back(key);
    for (const char* key : kKittenOptionalNumbers) all.push_back(key);
    for (const char* key : kOtherKeys) all.push_back(key);
    return all;
  }();
  return keys;
}

// Each check sets `kind` before its first call to Required, which puts it in the error text.
struct Model {
  std::string path;  // UTF-8, for error texts
  std::string kind;  // "Piper voice", "Kokoro voice", ...
  ModelMetadata metadata;
};

// The value the library sees: when a key repeats, the runtime keeps the
// last one (as measured with the library), which the reading kept alone.
std::string LastValue(const Model& model, const char* key) {
  // A missing key and an empty value both come back as an empty string, so the callers treat them
  // alike.
  const MetadataEntry* entry = LastMetadataEntry(model.metadata, key);
  return entry == nullptr ? std::string() : entry->value;
}

// The library takes each value as a C string: it ends at the first zero
// byte. A value too long to hold is judged only when such a byte ends it
// within what was held.
bool AsTheLibraryReads(Model& model, std::string& error) {
  for (MetadataEntry& entry : model.metadata) {
    // The value is cut in place, so later lookups see the short form: "22050", a zero byte and
    // "abc" become "22050". An overlong value without a zero byte refuses the model even if its
    // own check would not use that key.
    const size_t end = entry.value.find('\0');
    if (end != std::string::npos) {
      entry.value.resize(end);
    } else if (!entry.valueWhole) {
      error = "model " + model.path + " cannot be checked: its metadata value '" + entry.key +
              "' is longer than Parlix reads";
      return false;
    }
  }
  return true;
}

bool Required(const Model& model, const char* key, std::string& value, std::string& error) {
  value = LastValue(model, key);
  if (!value.empty()) return true;
  error = "model " + model.path + " lacks the metadata '" + key + "' that a " + model.kind +
          " needs";
  return false;
}

// The library's reading of a number: atoi, then a negative value is fatal.
bool NumberValue(const Model& model, const char* key, const std::string& text, int32_t& number,
                 std::string& error) {
  // Text that does not start with a number counts as 0 and passes: "abc" gives 0, "12x" gives 12,
  // and "-1" is refused.
  number = atoi(text.c_str());
  if (number >= 0) return true;
  error = "model " + model.path + " has the invalid metadata value " + key + "=" + text;
  return false;
}

bool RequiredNumber(const Model& model, const char* key, int32_t& number, std::string& error) {
  std::string text;
  // The && keeps the "lacks the metadata" error from being replaced, and text reaching NumberValue
  // is never empty.
  return Required(model, key, text, error) && NumberValue(model, key, text, number, error);
}

bool OptionalNumber(const Model& model, const char* key, int32_t fallback, int32_t& number,
                    std::string& error) {
  const std::string text = LastValue(model, key);
  // The fallback is taken as it is, without the test for a negative value.
  if (text.empty()) {
    number = fallback;
    return true;
  }
  return NumberValue(model, key, text, number, error);
}

// N comes from the table itself, so a key added there is tested without a change here. The numbers
// are dropped: an absent key passes, and only a negative value fails.
template <size_t N>
bool OptionalNumbers(const Model& model, const char* const (&keys)[N], std::string& error) {
  for (const char* key : keys) {
    int32_t ignored = 0;
    if (!OptionalNumber(model, key, 0, ignored, error)) return false;
  }
  return true;
}

// A whole integer that fits 32 bits, leading blanks allowed.
bool ParseWholeInteger(const std::string& text, int64_t& value) {
  const char* begin = text.c_str();
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an old error would
  // otherwise refuse a good number.
  errno = 0;
  value = strtoll(begin, &end, 10);
  // The first test refuses text without digits, the second anything after them: " 12" passes, "12
  // " and "12x" do not.
  return end != begin && *end == '\0' && errno == 0 && value >= INT32_MIN && value <= INT32_MAX;
}

// "510,1,8" to numbers; empty pieces are left out as the library does.
bool ParseIntegerList(const std::string& text, std::vector<int64_t>& numbers) {
  // "510,,256" gives two numbers. On failure the list keeps the pieces read so far, so it is
  // usable only after true.
  numbers.clear();
  std::string piece;
  std::istringstream in(text);
  while (std::getline(in, piece, ',')) {
    if (piece.empty()) continue;
    int64_t value = 0;
    if (!ParseWholeInteger(piece, value)) return false;
    numbers.push_back(value);
  }
  return true;
}

bool StyleDimensions(const Model& model, size_t count, std::vector<int64_t>& dims,
                     std::string& error) {
  std::string text;
  if (!Required(model, "style_dim", text, error)) return false;
  // The exact count lets the callers index `dims` without testing its size.
  if (ParseIntegerList(text, dims) && dims.size() == count) return true;
  error = "model " + model.path + " has the invalid metadata value style_dim=" + text;
  return false;
}

bool Contains(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

// ---- VITS ------------------------------------------------------------------

// Which frontend the library builds for a VITS model, in its own order of
// tests; the last one, a lexicon, is fatal when there is none.
bool VitsFrontend(const Model& model, const EngineConfig& config, const std::string& comment,
                  TokenReader& reader, std::string& error) {
  const std::string frontend = LastValue(model, "frontend");
  const std::string language = LastValue(model, "language");
  int32_t jieba = 0;
  int32_t g2pw = 0;
  if (!OptionalNumber(model, "jieba", 0, jieba, error) ||
      !OptionalNumber(model, "has_g2pw", 0, g2pw, error)) {
    return false;
  }
  const bool melo = Contains(comment, "melo");
  // Stays kNone on each path that ends with a lexicon, and CheckModelForLibrary then leaves the
  // tokens file unread.
  reader = TokenReader::kNone;
  // This wins over the lexicon cases: with jieba=1 as well, no lexicon is asked for.
  if (frontend == "characters") {
    reader = TokenReader::kCharacters;
    return true;
  }
  // The frontends that read a lexicon, the first that applies as the library
  // picks them; each ends the process when there is none.
  std::string why;
  // The order decides only which reason the error names: with both jieba=1 and has_g2pw=1 it says
  // jieba=1.
  if (jieba != 0) {
    why = "jieba=" + LastValue(model, "jieba");
  } else if (g2pw != 0) {
    why = "has_g2pw=" + LastValue(model, "has_g2pw");
  } else if (melo && language == "English") {
    why = "a MeloTTS voice in English";
  }
  if (!why.empty()) {
    if (!config.lexicon.empty()) return true;
    error = "model " + model.path + " is a " + model.kind + " that needs a lexicon (" + why +
            "), and none is configured";
    return false;
  }
  const bool phonemes = Contains(comment, "piper") || Contains(comment, "coqui") ||
                        Contains(comment, "icefall") || Contains(comment, "Inflect");
  // With both espeak-ng data and a lexicon configured, the data wins and the tokens are checked as
  // phonemes. Without the data, such a voice falls through to the lexicon test below.
  if (phonemes && !config.dataDir.empty()) {
    reader = TokenReader::kPhonemes;
    return EspeakDataStarts(config.dataDir, error);
  }
  if (!config.lexicon.empty()) return true;
  error = "model " + model.path + " is a " + model.kind +
          " but has neither espeak-ng data nor a lexicon";
  return false;
}

bool CheckVits(Model& model, const EngineConfig& config, TokenReader& reader,
               std::string& error) {
  const std::string comment = LastValue(model, "comment");
  if (Contains(comment, "piper")) {
    model.kind = "Piper voice";
  } else if (Contains(comment, "coqui")) {
    model.kind = "Coqui voice";
  } else {
    model.kind = "VITS voice";
  }
  int32_t number = 0;
  std::string text;
  // `number` and `text` are only places to put the results; what counts here is that each value is
  // present and not negative.
  if (!RequiredNumber(model, "sample_rate", number, error) ||
      !RequiredNumber(model, "n_speakers", number, error) ||
      !OptionalNumbers(model, kVitsOptionalNumbers, error) ||
      !Required(model, "language", text, error) || !Required(model, "comment", text, error)) {
    return false;
  }
  int32_t version = 0;
  if (!OptionalNumber(model, "version", 0, version, error)) return false;
  // A missing version counts as 0, so a MeloTTS voice that does not state one is refused too.
  if (Contains(comment, "melo") && version < 2) {
    error = "model " + model.path + " is a MeloTTS voice older than version 2";
    return false;
  }
  return VitsFrontend(model, config, comment, reader, error);
}

// ---- Kokoro and Kitten -----------------------------------------------------

bool CheckKokoro(Model& model, const EngineConfig& config, TokenReader& reader,
                 std::string& error) {
  model.kind = "Kokoro voice";
  int32_t speakers = 0;
  int32_t number = 0;
  int32_t version = 1;
  std::vector<int64_t> dims;
  if (!RequiredNumber(model, "sample_rate", number, error) ||
      !OptionalNumber(model, "version", 1, version, error) ||
      !RequiredNumber(model, "n_speakers", speakers, error) ||
      !RequiredNumber(model, "has_espeak", number, error) ||
      !StyleDimensions(model, 3, dims, error)) {
    return false;
  }
  if (dims[1] != 1) {
    error = "model " + model.path + " has the invalid metadata value style_dim: its middle "
            "number must be 1";
    return false;
  }
  // The size must match exactly: style_dim=510,1,256 with 2 speakers means 510 * 256 * 2 = 261120
  // floats, so 1044480 bytes.
  if (!VoicesFileFits(config.voicesFile, dims[0], dims[2], speakers, error)) return false;
  // For kSymbolTable the token check trims each line and lets a symbol repeat; for kPhonemes a
  // repeated symbol is refused.
  reader = version >= 2 ? TokenReader::kSymbolTable : TokenReader::kPhonemes;
  if (!EspeakDataStarts(config.dataDir, error)) return false;
  if (version < 2 || !config.lexicon.empty() || !config.lang.empty()) return true;
  error = "model " + model.path + " is a multi-language Kokoro voice (version " +
          std::to_string(version) + ") but has neither a lexicon nor a language (Lang)";
  return false;
}

// "1.0,0.9": as many numbers as speakers.
bool SpeedPriorsFit(const Model& model, int32_t speakers, std::string& error) {
  const std::string text = LastValue(model, "speaker_speed_priors");
  if (text.empty()) return true;
  size_t count = 0;
  bool valid = true;
  std::string piece;
  std::istringstream in(text);
  while (std::getline(in, piece, ',')) {
    // Empty pieces do not count: "1.0,,0.9" fits two speakers.
    if (piece.empty()) continue;
    const char* begin = piece.c_str();
    char* end = nullptr;
    strtod(begin, &end);
    valid = valid && end != begin && *end == '\0';
    ++count;
  }
  // The cast keeps its value because RequiredNumber has already refused a negative speaker count.
  if (valid && count == static_cast<size_t>(speakers)) return true;
  error = "model " + model.path + " has the invalid metadata value speaker_speed_priors=" + text;
  return false;
}

bool CheckKitten(Model& model, const EngineConfig& config, TokenReader& reader,
                 std::string& error) {
  model.kind = "Kitten voice";
  std::string type;
  int32_t speakers = 0;
  int32_t espeak = 0;
  int32_t number = 0;
  std::vector<int64_t> dims;
  // The type is tested first, so a model of another kind is named as such instead of being
  // reported for a missing Kitten value.
  if (!Required(model, "model_type", type, error)) return false;
  if (type != "kitten-tts") {
    error = "model " + model.path + " is not a Kitten voice: its model_type is " + type +
            ", not kitten-tts";
    return false;
  }
  if (!RequiredNumber(model, "sample_rate", number, error) ||
      !RequiredNumber(model, "n_speakers", speakers, error) ||
      !RequiredNumber(model, "has_espeak", espeak, error) ||
      !OptionalNumbers(model, kKittenOptionalNumbers, error)) {
    return false;
  }
  // RequiredNumber lets 0 and numbers above 1 through, so the exact value is tested here.
  if (espeak != 1) {
    error = "model " + model.path + " is a Kitten voice without has_espeak=1";
    return false;
  }
  if (!StyleDimensions(model, 2, dims, error)) return false;
  if (dims[0] <= 0) {
    error = "model " + model.path + " has the invalid metadata value style_dim: its first "
            "number must be above 0";
    return false;
  }
  if (!SpeedPriorsFit(model, speakers, error)) return false;
  reader = TokenReader::kPhonemes;
  // The second number of style_dim has no test of its own; it counts only through the expected
  // size of the voices file.
  return VoicesFileFits(config.voicesFile, dims[0], dims[1], speakers, error) &&
         EspeakDataStarts(config.dataDir, error);
}

}  // namespace

bool CheckModelForLibrary(const EngineConfig& config, std::string& error) {
  Model model;
  model.path = WideToUtf8(config.model);
  const OnnxFileCode code = ReadOnnxMetadata(config.model, model.metadata, &CheckedKeys());
  if (code != OnnxFileCode::kOk) {
    // What cannot be read here to its end might still be read by the library.
    error = "model " + model.path + " cannot be checked: " +
            (code == OnnxFileCode::kCannotOpen ? "the file cannot be read"
                                               : "not an ONNX model Parlix can read");
    return false;
  }
  // Must come before the checks, which would otherwise judge bytes after a zero byte that the
  // library does not see.
  if (!AsTheLibraryReads(model, error)) return false;
  TokenReader reader = TokenReader::kNone;
  bool fits = false;
  if (config.modelType == "kokoro") {
    fits = CheckKokoro(model, config, reader, error);
  } else if (config.modelType == "kitten") {
    fits = CheckKitten(model, config, reader, error);
  } else {
    // Any model type other than "kokoro" and "kitten" is checked as VITS.
    fits = CheckVits(model, config, reader, error);
  }
  if (!fits) return false;
  return reader == TokenReader::kNone || TokensAreReadable(config.tokens, reader, error);
}

}  // namespace parlix
