/*
 * Inspects a voice before the speech library is given it and turns a mismatch in its metadata,
 * tokens file, voices file or espeak-ng data into an error text. CheckModelForLibrary reads the
 * ONNX metadata into a Model and passes it to the checker for the configured type. That checker
 * tests the metadata and companion files and picks the TokenReader, which then decides how
 * strictly the tokens file is read. The first failing test writes the error and ends the check. A
 * result of true means only that no objection was found: files that cannot be opened here also
 * pass, so that the library can report them.
 */
#include "speech/ModelCheck.h"

#include "util/files/FileUtil.h"
#include "util/files/OnnxMetadata.h"
#include "util/Owners.h"
#include "util/TextUtil.h"

#include <windows.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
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
const char* const kKittenOptionalNumbers[] = {"version", "max_token_len", "start_id", "end_id",
                                              "pad_id", "add_pad_after_end"};

// How the library reads the tokens file for a model: the two readers of
// single-symbol frontends exit on a duplicate; the symbol table of the
// multi-language Kokoro frontend keeps the first and exits only on a symbol
// of more than one character.
enum class TokenReader { kPhonemes, kCharacters, kSymbolTable, kNone };

// The family checkers set kind before their first Required call, because the text for a missing
// key quotes it.
struct Model {
  std::string path;  // UTF-8, for error texts
  std::string kind;  // "Piper voice", "Kokoro voice", ...
  ModelMetadata metadata;
};

// The value the library sees: when a key repeats, the runtime keeps the
// last one (as measured with the library).
std::string LastValue(const Model& model, const char* key) {
  // A missing key and an empty last value both come back as an empty string, so callers cannot
  // tell them apart. For the values "1" and "2" the result is "2".
  const std::vector<std::string> values = MetadataValues(model.metadata, key);
  return values.empty() ? std::string() : values.back();
}

// An empty value counts as missing. The value is overwritten even on failure, and the error relies
// on model.kind being set.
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
  // The atoi reading is lenient: "abc" gives 0 and "12x" gives 12, and both pass, while "-1" is
  // refused. Stricter parsing here would refuse voices that this rule lets through.
  number = atoi(text.c_str());
  if (number >= 0) return true;
  error = "model " + model.path + " has the invalid metadata value " + key + "=" + text;
  return false;
}

// The number is parsed only once the key is known to have a value; when the key is missing, the
// number keeps its former content.
bool RequiredNumber(const Model& model, const char* key, int32_t& number, std::string& error) {
  std::string text;
  return Required(model, key, text, error) && NumberValue(model, key, text, number, error);
}

// The fallback stands in for an absent or empty value only. A negative value that is present is an
// error and is not replaced by the fallback.
bool OptionalNumber(const Model& model, const char* key, int32_t fallback, int32_t& number,
                    std::string& error) {
  const std::string text = LastValue(model, key);
  if (text.empty()) {
    number = fallback;
    return true;
  }
  return NumberValue(model, key, text, number, error);
}

// N is deduced from the key table, so a key can be added to a table without keeping a count in
// step. The numbers themselves are dropped; the call matters only for refusing negative ones.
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
  // strtoll reports overflow through errno but does not clear it on success, so an old ERANGE
  // would otherwise make a good number look bad.
  errno = 0;
  value = strtoll(begin, &end, 10);
  // An end equal to begin means that no digits were found, and a character left at end means
  // trailing text: "8x" and "8 " are both refused, " 8" is accepted.
  return end != begin && *end == '\0' && errno == 0 && value >= INT32_MIN && value <= INT32_MAX;
}

// "510,1,8" to numbers; empty pieces are left out as the library does.
bool ParseIntegerList(const std::string& text, std::vector<int64_t>& numbers) {
  // The text "510,,8" yields 510 and 8. On a bad piece the numbers read before it stay in the
  // list, so the list is usable only after true. An empty text succeeds with an empty list, which
  // StyleDimensions then refuses by its count.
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

// Callers index dims without further tests, relying on exactly count entries after true: three for
// Kokoro, two for Kitten. The sign and size of the entries are left to the callers.
bool StyleDimensions(const Model& model, size_t count, std::vector<int64_t>& dims,
                     std::string& error) {
  std::string text;
  if (!Required(model, "style_dim", text, error)) return false;
  if (ParseIntegerList(text, dims) && dims.size() == count) return true;
  error = "model " + model.path + " has the invalid metadata value style_dim=" + text;
  return false;
}

// The styles of every speaker: floats [speakers][rows][dim], exactly. A
// count beyond 32 bits (which the library's arithmetic would wrap) never fits.
bool VoicesFileFits(const std::wstring& voicesFile, int64_t rows, int64_t dim, int64_t speakers,
                    std::string& error) {
  uint64_t size = 0;
  if (!FileSizeBytes(voicesFile, size)) return true;  // the library reports an unreadable file
  // Multiplying as doubles avoids integer overflow, since three 32-bit factors can exceed 64 bits.
  // Rounding does no harm: a product small enough to pass the next test is represented exactly.
  const double floats = static_cast<double>(rows) * static_cast<double>(dim) *
                        static_cast<double>(speakers);
  const bool countable = floats >= 0 && floats <= INT32_MAX;
  // With 510 rows, a dim of 256 and 2 speakers there are 261,120 floats, so the file must have
  // 1,044,480 bytes. The multiplication is done in 64 bits, because INT32_MAX floats take more
  // than 4 GB.
  const uint64_t expected = countable ? static_cast<uint64_t>(floats) * sizeof(float) : 0;
  if (countable && size == expected) return true;
  error = "voices file " + WideToUtf8(voicesFile) + " has " + std::to_string(size) +
          " bytes, but the model's metadata needs " +
          (countable ? std::to_string(expected) : std::string("more than the library can count"));
  return false;
}

// Skipped symbols bypass both the one-character and the duplicate test, which would refuse a
// marker such as "<BLNK>". For kSymbolTable nothing is skipped, so the same marker is an error
// there.
bool SkippedByReader(TokenReader reader, const std::string& symbol) {
  if (reader == TokenReader::kPhonemes) return symbol == "<BLNK>";
  if (reader == TokenReader::kCharacters) {
    return symbol == "<PAD>" || symbol == "<EOS>" || symbol == "<BOS>" || symbol == "<BLNK>";
  }
  return false;
}

std::string TrimmedLine(const std::string& line) {
  const char* blanks = " \t\n\v\f\r";
  const size_t first = line.find_first_not_of(blanks);
  // Without this return, npos would be used as the start of substr, which throws. Once a first
  // non-blank exists, a last one does too: "  a 5" has them at 2 and 4, giving the three
  // characters "a 5".
  if (first == std::string::npos) return std::string();
  return line.substr(first, line.find_last_not_of(blanks) - first + 1);
}

// One line as the library's stream reading takes it: a symbol and a number,
// or a number alone for the space; anything after the number is fatal.
bool ReadTokenLine(const std::string& line, std::string& symbol) {
  std::istringstream in(line);
  in >> symbol;  // a blank line leaves the previous symbol, and counts as the space
  // Reaching the end during the first read means that the line holds one word at most. Extraction
  // skips leading blanks, so a space followed by 3 arrives as the lone word "3" and stands for the
  // space.
  if (in.eof()) {
    symbol = " ";
    return true;
  }
  int32_t id = 0;
  in >> id;
  in >> std::ws;
  // Only the end of the line counts as success. For "a 5" the number is followed by nothing; for
  // "a 5 x" the x remains, and for "a x" the failed number read leaves it unread, so both are
  // refused.
  return in.eof();
}

// Goes through the file line by line and stops at the first fault, naming its line counted from 1.
// The set of symbols seen spans the whole file, so duplicates are found however far apart they
// are.
bool TokensAreReadable(const std::wstring& tokensFile, TokenReader reader, std::string& error) {
  std::string bytes;
  if (!ReadWholeFile(tokensFile, bytes)) return true;  // the library reports that itself
  std::istringstream in(bytes);
  const std::string file = WideToUtf8(tokensFile);
  std::set<std::string> seen;
  std::string line;
  std::string symbol;
  for (size_t number = 1; std::getline(in, line); ++number) {
    const std::string where = "tokens file " + file + " line " + std::to_string(number);
    if (reader == TokenReader::kSymbolTable) line = TrimmedLine(line);
    if (!ReadTokenLine(line, symbol)) {
      error = where + " is not a symbol and a number: " + line;
      return false;
    }
    if (SkippedByReader(reader, symbol)) continue;
    if (CountCodePoints(symbol) != 1) {
      error = where + ": the symbol " + symbol + " is more than one character";
      return false;
    }
    if (reader == TokenReader::kSymbolTable) continue;
    // The insertion reports false for a symbol already in the set. A blank line is read as the
    // space, so it collides with a proper entry for the space or with another blank line.
    if (!seen.insert(symbol).second) {
      error = where + ": the symbol " + (symbol == " " ? "for the space" : symbol) +
              " is there twice";
      return false;
    }
  }
  return true;
}

// espeak-ng starts from the first eight bytes of its phoneme data: the data
// version (little-endian) and the sample rate. Another version ends the
// process inside espeak-ng, another rate inside the library, which expects
// 22050 Hz of it. A directory without the file the library refuses itself
// (it returns no engine).
constexpr uint32_t kEspeakDataVersion = 0x014801;
constexpr uint32_t kEspeakSampleRate = 22050;
constexpr size_t kPhondataHeaderBytes = 8;

std::string HexNumber(uint32_t value) {
  // Six digits are a minimum width. The largest value takes "0x", eight digits and the terminator,
  // 11 bytes in all, so 16 are enough.
  char text[16];
  FormatText(text, sizeof(text), "0x%06X", value);
  return text;
}

bool EspeakDataStarts(const std::wstring& dataDir, std::string& error) {
  // An empty directory means that no espeak-ng data is configured. Whether the voice can do
  // without it is decided by the family checker.
  if (dataDir.empty()) return true;
  FilePtr file(_wfopen((dataDir + L"\\phondata").c_str(), L"rb"));
  if (!file) return true;
  // Zero-filled so that the loop below reads defined bytes after a short read; count is what tells
  // a short file from a complete header.
  unsigned char header[kPhondataHeaderBytes] = {};
  const size_t count = fread(header, 1, sizeof(header), file.get());
  uint32_t version = 0;
  uint32_t rate = 0;
  for (size_t i = 0; i < 4; ++i) {
    // The shifts assemble the numbers independently of the host's byte order. The bytes 01 48 01
    // 00 give 0x014801, and 22 56 00 00 give 0x5622, which is 22050.
    version |= static_cast<uint32_t>(header[i]) << (8 * i);
    rate |= static_cast<uint32_t>(header[i + 4]) << (8 * i);
  }
  if (count == sizeof(header) && version == kEspeakDataVersion && rate == kEspeakSampleRate) {
    return true;
  }
  const std::string found = count == sizeof(header)
                                ? "version " + HexNumber(version) + " at " +
                                      std::to_string(rate) + " Hz"
                                : std::string("fewer than 8 bytes");
  error = "espeak-ng data " + WideToUtf8(dataDir) + " is not what the speech library reads: "
          "its phondata has " + found + ", the library needs version " +
          HexNumber(kEspeakDataVersion) + " at " + std::to_string(kEspeakSampleRate) + " Hz";
  return false;
}

// The search is case-sensitive and matches anywhere in the text, so "piper" is found inside a
// longer word but "Piper" is not.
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
  // kNone remains the answer on the paths that return without choosing a reader, and
  // CheckModelForLibrary then leaves the tokens file unread.
  reader = TokenReader::kNone;
  if (frontend == "characters") {
    reader = TokenReader::kCharacters;
    return true;
  }
  // Must come before the phoneme test: a model with one of these marks is accepted without
  // espeak-ng data or a lexicon, even if its comment also names "piper".
  if (jieba != 0 || g2pw != 0 || (melo && language == "English")) return true;
  const bool phonemes = Contains(comment, "piper") || Contains(comment, "coqui") ||
                        Contains(comment, "icefall") || Contains(comment, "Inflect");
  // A phoneme voice without a data directory is not refused yet; it falls through to the lexicon
  // test and passes if a lexicon is configured.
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
  // Read ahead of its Required test because the kind depends on it. A missing comment gives "VITS
  // voice" here and is refused by the last Required below.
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
  if (!RequiredNumber(model, "sample_rate", number, error) ||
      !RequiredNumber(model, "n_speakers", number, error) ||
      !OptionalNumbers(model, kVitsOptionalNumbers, error) ||
      !Required(model, "language", text, error) || !Required(model, "comment", text, error)) {
    return false;
  }
  int32_t version = 0;
  if (!OptionalNumber(model, "version", 0, version, error)) return false;
  // An absent version was read as 0, so a "melo" model that does not state its version is refused
  // as well.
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
  // Indexing is valid because StyleDimensions has ensured three entries. For "510,1,256" the rows
  // are dims[0] and the dim is dims[2]; the middle number must be 1, so it can be left out of the
  // size calculation.
  if (dims[1] != 1) {
    error = "model " + model.path + " has the invalid metadata value style_dim: its middle "
            "number must be 1";
    return false;
  }
  if (!VoicesFileFits(config.voicesFile, dims[0], dims[2], speakers, error)) return false;
  // A model without a version has version 1 and gets the stricter phoneme reader; from version 2
  // on, duplicate symbols are tolerated.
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
  // The priors are optional, so an absent value fits any number of speakers.
  if (text.empty()) return true;
  size_t count = 0;
  bool valid = true;
  std::string piece;
  std::istringstream in(text);
  while (std::getline(in, piece, ',')) {
    if (piece.empty()) continue;
    const char* begin = piece.c_str();
    char* end = nullptr;
    strtod(begin, &end);
    valid = valid && end != begin && *end == '\0';
    ++count;
  }
  // The cast is sound because RequiredNumber has already refused a negative speaker count. With 2
  // speakers "1.0,0.9" passes, while "1.0," counts one number and is refused.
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
  // The type is tested before the other keys, so that a model of another kind is reported as such
  // and not as a Kitten voice lacking some number.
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
  // The value must be exactly 1; RequiredNumber alone would also let 0 or 2 through.
  if (espeak != 1) {
    error = "model " + model.path + " is a Kitten voice without has_espeak=1";
    return false;
  }
  if (!StyleDimensions(model, 2, dims, error)) return false;
  // With zero rows the expected size would be 0 bytes, and an empty voices file would pass
  // VoicesFileFits.
  if (dims[0] <= 0) {
    error = "model " + model.path + " has the invalid metadata value style_dim: its first "
            "number must be above 0";
    return false;
  }
  if (!SpeedPriorsFit(model, speakers, error)) return false;
  reader = TokenReader::kPhonemes;
  return VoicesFileFits(config.voicesFile, dims[0], dims[1], speakers, error) &&
         EspeakDataStarts(config.dataDir, error);
}

}  // namespace

bool CheckModelForLibrary(const EngineConfig& config, std::string& error) {
  Model model;
  model.path = WideToUtf8(config.model);
  // Metadata that cannot be read is not treated as a fault: the result is true, error stays
  // untouched and the decision is left to creating the engine.
  if (ReadOnnxMetadata(config.model, model.metadata) != OnnxFileCode::kOk) return true;
  TokenReader reader = TokenReader::kNone;
  bool fits = false;
  if (config.modelType == "kokoro") {
    fits = CheckKokoro(model, config, reader, error);
  } else if (config.modelType == "kitten") {
    fits = CheckKitten(model, config, reader, error);
  } else {
    // Takes whatever is neither "kokoro" nor "kitten", including an empty type. LoadModel has
    // refused unknown types before calling this.
    fits = CheckVits(model, config, reader, error);
  }
  if (!fits) return false;
  // Comes last because only the family check knows the reader.
  return reader == TokenReader::kNone || TokensAreReadable(config.tokens, reader, error);
}

}  // namespace parlix
