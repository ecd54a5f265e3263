/*
 * Turns a Piper model and its JSON description into a voice folder that the speech library can
 * load. ImportPiperVoice drives the work: Prepare finds the pair, parses the description and looks
 * for espeak-ng data, Build writes the folder under the temporary directory, and SwapIntoPlace
 * moves it to its final place. One Import object carries the paths, the parsed facts and the
 * report fields through these steps, so Prepare has to succeed before Build reads them. Parsing
 * stops at the first fault, and the reason goes back in the error string.
 */
#include "download/PiperImport.h"

#include "download/ArchiveInstaller.h"
#include "download/SafeNames.h"
#include "util/files/DirectoryTree.h"
#include "util/files/FileUtil.h"
#include "util/files/FindFiles.h"
#include "util/Json.h"
#include "util/files/OnnxMetadata.h"
#include "util/PathUtil.h"
#include "util/TextUtil.h"

#include <windows.h>

#include <algorithm>
#include <utility>

namespace parlix {
namespace {

constexpr wchar_t kModelSuffix[] = L".onnx";
constexpr wchar_t kDescriptionSuffix[] = L".onnx.json";
constexpr wchar_t kDirectoryPrefix[] = L"vits-piper-";
constexpr wchar_t kEspeakDirName[] = L"espeak-ng-data";
constexpr wchar_t kTokensName[] = L"tokens.txt";
// A voice description is a few kilobytes; anything far larger is not one.
constexpr uint64_t kMaxDescriptionBytes = 4u << 20;
// What the library checks for in an espeak-ng data directory.
const wchar_t* const kEspeakFiles[] = {L"phontab", L"phonindex", L"phondata", L"intonations"};
constexpr int32_t kMistypedSampleRate = 22500;
constexpr int32_t kSampleRate22050 = 22050;
// Piper's pad, begin and end symbols; the library builds every text's ids with them.
const char* const kRequiredSymbols[] = {"_", "^", "$"};

// The size test comes first because the subtraction after it would wrap around for a text shorter
// than the suffix.
bool EndsWithNoCase(const std::wstring& text, const std::wstring& suffix) {
  return text.size() >= suffix.size() &&
         LowerCase(text.substr(text.size() - suffix.size())) == LowerCase(suffix);
}

// The text must be at least suffixChars long; callers test the suffix first, or get the name from
// a search pattern that ends in it.
std::wstring WithoutSuffix(const std::wstring& text, size_t suffixChars) {
  return text.substr(0, text.size() - suffixChars);
}

std::string Utf8Name(const std::wstring& path) { return WideToUtf8(LastPathComponent(path)); }

// Expects a path that already ends in ".onnx" in some letter case. Appending ".json" keeps that
// case: "Amy.ONNX" is paired with "Amy.ONNX.json" and gets the name "Amy". The fields are filled
// even when a file turns out to be missing, since the error texts are made from them.
bool FilesOfModel(const std::wstring& model, PiperVoiceFiles& files, std::string& error) {
  files.model = model;
  files.description = model + L".json";
  files.name = WithoutSuffix(LastPathComponent(model), wcslen(kModelSuffix));
  if (!FileExists(files.model)) {
    error = Utf8Name(files.model) + " not found beside " + Utf8Name(files.description);
    return false;
  }
  if (!FileExists(files.description)) {
    error = "the voice description " + Utf8Name(files.description) + " is not beside " +
            Utf8Name(files.model) + " (a Piper voice comes as NAME.onnx with NAME.onnx.json)";
    return false;
  }
  return true;
}

// Counts descriptions, not models, so a folder with a lone .onnx file is reported as having no
// voice. With exactly one description the model's path is derived from it, and FilesOfModel then
// checks that the model exists too.
bool FilesInFolder(const std::wstring& folder, PiperVoiceFiles& files, std::string& error) {
  std::vector<std::wstring> descriptions;
  ForEachFindEntry(folder + L"\\*.onnx.json", [&](const WIN32_FIND_DATAW& entry) {
    if (!IsDirectoryEntry(entry)) descriptions.push_back(entry.cFileName);
    return true;
  });
  if (descriptions.size() == 1) {
    const std::wstring model = folder + L"\\" + descriptions[0];
    return FilesOfModel(WithoutSuffix(model, wcslen(L".json")), files, error);
  }
  error = (descriptions.empty() ? "no Piper voice (NAME.onnx with NAME.onnx.json) in "
                                : "more than one Piper voice in ") +
          WideToUtf8(folder) + (descriptions.empty() ? "" : ": choose one of its .onnx files");
  return false;
}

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

// A missing member arrives as a null value and fails here like a string or a fraction would. The
// number is stored before its sign is tested, so after a false return it may hold zero or a
// negative value.
bool PositiveInt(const Json::Value& value, int32_t& number) {
  if (!value.isIntegral() || !value.isInt()) return false;
  number = value.asInt();
  return number > 0;
}

// Well-formed UTF-8: the library reads each symbol with a strict converter
// and gives up on anything else (no overlong forms, no surrogates).
bool IsWellFormedUtf8(const std::string& text) {
  // Indexed by sequence length: the smallest code point that needs that many bytes. A smaller
  // result means an overlong form, such as C0 80, which decodes to 0 although two bytes must give
  // at least 0x80.
  static const uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  for (size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    const size_t length = lead < 0x80 ? 1
                          : (lead & 0xE0) == 0xC0 ? 2
                          : (lead & 0xF0) == 0xE0 ? 3
                          : (lead & 0xF8) == 0xF0 ? 4
                                                  : 0;
    // A stray continuation byte has length 0 and would never advance the loop; a sequence cut off
    // by the end of the text would be read past it.
    if (length == 0 || text.size() - i < length) return false;
    // The shift leaves the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four. For C3 A9 that gives 3, then (3 << 6) | 0x29 = 0xE9.
    uint32_t code = length == 1 ? lead : lead & (0x7Fu >> length);
    for (size_t k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3Fu);
    }
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
}

// A symbol the tokens file can hold on a line of its own and the library
// reads back as itself: one character, not a control character (the line
// break is left out by Piper's own tools too).
bool AddSymbol(const std::string& symbol, const Json::Value& ids, const std::string& fileName,
               PiperDescription& description, std::string& error) {
  // The encoding is tested before the symbol is quoted in an error text, and the single-character
  // test comes before symbol[0] is read, so an empty symbol has been refused by then.
  const std::string where = fileName + ": the phoneme_id_map symbol ";
  if (!IsWellFormedUtf8(symbol)) {
    error = fileName + ": a phoneme_id_map symbol is not valid UTF-8";
    return false;
  }
  if (CountCodePoints(symbol) != 1) {
    error = where + "\"" + symbol + "\" is " +
            (symbol.empty() ? "empty" : "more than one character");
    return false;
  }
  // The cast matters where char is signed: the first byte of a symbol like "é" would otherwise be
  // negative and count as a control character.
  if (static_cast<unsigned char>(symbol[0]) < 0x20 || symbol[0] == 0x7F) {
    char code[16];
    FormatText(code, sizeof(code), "U+%04X", static_cast<unsigned>(symbol[0]));
    error = where + code + " is a control character";
    return false;
  }
  // Piper gives a list of ids per symbol, and the first one is used: [14, 15] yields 14. Zero is a
  // valid id. The array test has to precede ids[0], which jsoncpp refuses on other types.
  if (!ids.isArray() || ids.empty() || !ids[0].isIntegral() || !ids[0].isInt() ||
      ids[0].asInt() < 0) {
    error = where + "\"" + symbol + "\" has no id (a list of numbers)";
    return false;
  }
  description.tokens.emplace_back(symbol, ids[0].asInt());
  return true;
}

bool ReadPhonemeMap(const Json::Value& map, const std::string& fileName,
                    PiperDescription& description, std::string& error) {
  if (!map.isObject() || map.empty()) {
    error = fileName + " has no phoneme_id_map: it is not the description of a Piper voice";
    return false;
  }
  // jsoncpp returns the member names sorted, which gives description.tokens its order by symbol.
  for (const std::string& symbol : map.getMemberNames()) {
    // Skipped before AddSymbol, which would refuse it as a control character and the whole voice
    // with it.
    if (symbol == "\n") continue;
    if (!AddSymbol(symbol, map[symbol], fileName, description, error)) return false;
  }
  for (const char* required : kRequiredSymbols) {
    if (!map.isMember(required)) {
      error = fileName + ": the phoneme_id_map lacks the symbol \"" + required + "\"";
      return false;
    }
  }
  return true;
}

// Takes the first non-empty string among language.name_english, language.code and the espeak-ng
// voice. ReadVoiceFacts has already refused an empty voice, so the result is not empty either.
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
  // One branch makes a temporary, so the whole expression yields a copy; binding it to a const
  // reference keeps that copy alive until the function returns.
  const Json::Value& voice = code.isString() ? code
                             : espeak.isObject() ? espeak["voice"]
                                                 : Json::Value();
  if (!voice.isString()) return std::string();
  return voice.asString() == "pt-PT" ? std::string("pt") : voice.asString();
}

bool ReadVoiceFacts(const Json::Value& root, const std::string& fileName,
                    PiperDescription& description, std::string& error) {
  const Json::Value& type = root["phoneme_type"];
  // A description without phoneme_type is taken as espeak; a value that is not a string is refused
  // and shown as "?".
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
  // When num_speakers is absent, the default of one speaker from PiperDescription stays.
  if (!speakers.isNull() && !PositiveInt(speakers, description.speakers)) {
    error = fileName + " has an invalid num_speakers";
    return false;
  }
  // Has to be set before the language, which falls back to this voice.
  description.espeakVoice = EspeakVoice(root);
  if (description.espeakVoice.empty()) {
    error = fileName + " names no espeak-ng voice (espeak.voice)";
    return false;
  }
  description.language = LanguageName(root, description.espeakVoice);
  return true;
}

// The language, voice, speaker count and sample rate come from the description; the other entries
// are the same for any imported voice. Numbers are stored as decimal text, so a rate of 22050
// becomes "22050".
ModelMetadata LibraryMetadata(const PiperDescription& description) {
  return {{"model_type", "vits"},
          {"comment", "piper"},
          {"language", description.language},
          {"voice", description.espeakVoice},
          {"version", "1"},
          {"has_espeak", "1"},
          {"n_speakers", std::to_string(description.speakers)},
          {"sample_rate", std::to_string(description.sampleRate)}};
}

// One missing file disqualifies the directory, so an incomplete copy is passed over. The contents
// of the files are not looked at.
bool HasEspeakFiles(const std::wstring& directory) {
  return std::all_of(std::begin(kEspeakFiles), std::end(kEspeakFiles),
                     [&](const wchar_t* name) { return FileExists(directory + L"\\" + name); });
}

bool ReadDescription(const PiperVoiceFiles& files, PiperDescription& description,
                     std::string& error) {
  const std::string fileName = Utf8Name(files.description);
  std::string text;
  if (!ReadWholeFile(files.description, text)) {
    error = "cannot read " + WideToUtf8(files.description);
    return false;
  }
  // The limit applies to text already in memory and bounds what the parser is given: 4194304 bytes
  // still pass, one more is refused.
  if (text.size() > kMaxDescriptionBytes) {
    error = fileName + " is far too large for a voice description";
    return false;
  }
  return ParsePiperDescription(text, fileName, description, error);
}

// The import's state: the files, where the voice is built, how to report.
struct Import : InstallReport {
  PiperVoiceFiles files;
  PiperDescription description;
  // The directory to copy from, found by Prepare; it may belong to another installed voice.
  std::wstring espeakData;
  std::wstring top;     // "vits-piper-NAME"
  std::wstring tmpDir;  // the installer's temporary folder
  std::wstring built;   // tmpDir\top
};

// Refuses what can be refused before a byte is written.
ResultCode Prepare(Import& x, const std::wstring& chosen, const std::wstring& dataDirectory,
                   bool& needsEspeakData) {
  if (!FindPiperVoiceFiles(chosen, x.files, *x.error)) return ResultCode::Error;
  // The folder name depends on the voice name that the search above has just filled in.
  if (!PiperVoiceDirectoryName(x.files.name, x.top)) {
    return x.Fail("the voice name \"" + WideToUtf8(x.files.name) +
                  "\" cannot be a folder name inside the data directory");
  }
  if (!ReadDescription(x.files, x.description, *x.error)) return ResultCode::Error;
  // Kept as the last test, so that needsEspeakData is raised only when the voice itself has passed
  // the others.
  if (!FindInstalledEspeakData(dataDirectory, x.espeakData)) {
    needsEspeakData = true;
    return x.Fail("a Piper voice needs espeak-ng data, and no installed voice has it");
  }
  return ResultCode::Ok;
}

ResultCode CopyModel(Import& x) {
  uint64_t total = 0;
  FileSizeBytes(x.files.model, total);  // unknown size: progress without a total
  // The copy gets a lower-case ".onnx" whatever the case of the source: "Amy.ONNX" becomes
  // "Amy.onnx".
  const std::wstring target = x.built + L"\\" + x.files.name + kModelSuffix;
  const OnnxFileCode code = CopyOnnxWithMetadata(
      x.files.model, target, LibraryMetadata(x.description), [&x, total](uint64_t written) {
        if (x.progress != nullptr) x.progress(x.userData, written, total);
        // Progress is reported before the flag is read; a false return ends the copy, which then
        // comes back as kCancelled.
        return !IsCancelRequested(x.cancel);
      });
  switch (code) {
    case OnnxFileCode::kOk:
      return ResultCode::Ok;
    case OnnxFileCode::kCancelled:
      return x.Cancel();
    case OnnxFileCode::kNotOnnx:
      return x.Fail(Utf8Name(x.files.model) + " is not an ONNX model");
    case OnnxFileCode::kCannotOpen:
      return x.Fail("cannot read " + WideToUtf8(x.files.model));
    case OnnxFileCode::kCannotWrite:
      // Leaves the switch for the write error below, which would also catch a code not listed
      // here.
      break;
  }
  return x.Fail("failed to write " + WideToUtf8(target));
}

ResultCode WriteCompanions(Import& x) {
  const std::string tokens = PiperTokensText(x.description);
  const std::wstring tokensPath = x.built + L"\\" + kTokensName;
  if (WriteFileBytes(tokensPath, std::vector<uint8_t>(tokens.begin(), tokens.end())) != kWriteOk) {
    return x.Fail("failed to write " + WideToUtf8(tokensPath));
  }
  const std::wstring description = x.built + L"\\" + LastPathComponent(x.files.description);
  // FALSE lets the copy replace an existing file of that name.
  if (!CopyFileW(x.files.description.c_str(), description.c_str(), FALSE)) {
    return x.Fail("failed to write " + WideToUtf8(description));
  }
  const bool copied = CopyDirectoryTree(x.espeakData, x.built + L"\\" + kEspeakDirName,
                                        [&x]() { return !IsCancelRequested(x.cancel); });
  // Tested before the copy's own result, because a cancelled copy also stops early and would
  // otherwise be reported as a failure. A cancel raised just after a complete copy counts as well.
  if (IsCancelRequested(x.cancel)) return x.Cancel();
  if (!copied) return x.Fail("cannot copy the espeak-ng data of " + WideToUtf8(x.espeakData));
  return ResultCode::Ok;
}

// The folder must exist before the model is written into it. A failure or cancel returns with
// partial files still there; ImportPiperVoice removes them along with the temporary folder.
ResultCode Build(Import& x) {
  if (!CreateDirectoryTree(x.built)) {
    return x.Fail("cannot create directory " + WideToUtf8(x.built));
  }
  ResultCode result = CopyModel(x);
  if (result == ResultCode::Ok) result = WriteCompanions(x);
  return result;
}

}  // namespace

bool IsPiperVoiceChoice(const std::wstring& path) {
  return EndsWithNoCase(path, kModelSuffix) || EndsWithNoCase(path, kDescriptionSuffix) ||
         DirectoryExists(path);
}

bool FindPiperVoiceFiles(const std::wstring& chosen, PiperVoiceFiles& files, std::string& error) {
  // Directories are tested first, so a folder that happens to be named "x.onnx" is searched rather
  // than taken for a model.
  if (DirectoryExists(chosen)) return FilesInFolder(WithoutTrailingSeparators(chosen), files, error);
  if (EndsWithNoCase(chosen, kDescriptionSuffix)) {
    // Dropping the five characters of ".json" turns "amy.onnx.json" into the model path
    // "amy.onnx".
    return FilesOfModel(WithoutSuffix(chosen, wcslen(L".json")), files, error);
  }
  if (EndsWithNoCase(chosen, kModelSuffix)) return FilesOfModel(chosen, files, error);
  error = WideToUtf8(chosen) + " is not a Piper voice (NAME.onnx with NAME.onnx.json)";
  return false;
}

bool PiperVoiceDirectoryName(const std::wstring& name, std::wstring& directory) {
  // Separators need their own test: MakeSafeRelativePath accepts nested paths, so "a\b" would come
  // back unchanged as two folders.
  if (name.empty() || name.find_first_of(L"\\/") != std::wstring::npos) return false;
  const std::wstring candidate = kDirectoryPrefix + name;
  std::wstring relative;
  // Any change made by the path cleaning is a refusal too, so the folder on disk bears exactly the
  // name that is returned.
  if (!MakeSafeRelativePath(WideToUtf8(candidate), relative) || relative != candidate) {
    return false;
  }
  directory = candidate;
  return true;
}

bool ParsePiperDescription(const std::string& json, const std::string& fileName,
                           PiperDescription& description, std::string& error) {
  // Starts afresh, or a reused object would keep the tokens of an earlier parse.
  description = PiperDescription();
  Json::Value root;
  std::string errors;
  if (!ParseJsonRejectingDuplicates(json, root, errors)) {
    // Depends on the wording of jsoncpp's message, but just for the choice of error text; the
    // description is refused either way.
    const bool duplicate = errors.find("Duplicate key") != std::string::npos;
    error = fileName + (duplicate ? " gives a symbol (or another name) twice: "
                                  : " is not a voice description (JSON): ") +
            OneLine(errors);
    return false;
  }
  // Looking up a member by name in an array or a plain value would throw, so this gets a clear
  // error of its own.
  if (!root.isObject()) {
    error = fileName + " is not a voice description (a JSON object)";
    return false;
  }
  try {
    // The phoneme map is read first, so JSON of some other kind is reported as not being a Piper
    // voice rather than as lacking a sample rate. A missing map arrives as null and is refused
    // there.
    return ReadPhonemeMap(root["phoneme_id_map"], fileName, description, error) &&
           ReadVoiceFacts(root, fileName, description, error);
  } catch (const Json::Exception& e) {
    error = fileName + " is not a voice description: " + e.what();
    return false;
  }
}

std::string PiperTokensText(const PiperDescription& description) {
  std::string text;
  for (const auto& token : description.tokens) {
    // The symbol "a" with id 14 gives "a 14". A blank is left out, so with id 3 its line is " 3",
    // starting with the separator.
    text += token.first == " " ? std::string() : token.first;
    text += " " + std::to_string(token.second) + "\n";
  }
  return text;
}

bool FindInstalledEspeakData(const std::wstring& dataDirectory, std::wstring& found) {
  const std::wstring own = dataDirectory + L"\\" + kEspeakDirName;
  if (HasEspeakFiles(own)) {
    found = own;
    return true;
  }
  std::vector<std::wstring> voices;
  ForEachFindEntry(dataDirectory + L"\\*", [&](const WIN32_FIND_DATAW& entry) {
    // The installer's own folders start with a dot; so do "." and "..".
    if (IsDirectoryEntry(entry) && entry.cFileName[0] != L'.') voices.push_back(entry.cFileName);
    return true;
  });
  // Sorting makes the choice independent of the order in which the file system lists the folders.
  std::sort(voices.begin(), voices.end());
  for (const std::wstring& voice : voices) {
    const std::wstring candidate = dataDirectory + L"\\" + voice + L"\\" + kEspeakDirName;
    if (HasEspeakFiles(candidate)) {
      found = candidate;
      return true;
    }
  }
  return false;
}

ResultCode ImportPiperVoice(const std::wstring& chosen, const std::wstring& dataDirectory,
                            std::wstring& topDirectory, ProgressCallback progress, void* userData,
                            CancelFlag cancel, std::string& error, bool& needsEspeakData) {
  topDirectory.clear();
  needsEspeakData = false;
  Import x;
  x.progress = progress;
  x.userData = userData;
  x.cancel = cancel;
  x.error = &error;
  x.tmpDir = InstallTmpDir(dataDirectory);
  // Done before anything is built, so old files cannot end up in the new voice.
  RemoveDirectoryTree(x.tmpDir);  // a leftover of an interrupted run
  ResultCode result = ResultCode::Error;
  try {
    result = Prepare(x, chosen, dataDirectory, needsEspeakData);
    // After a failed Prepare the name may be empty, but then neither Build nor the swap runs and
    // this path is not used.
    x.built = x.tmpDir + L"\\" + x.top;
    if (result == ResultCode::Ok) result = Build(x);
    if (result == ResultCode::Ok) result = SwapIntoPlace(dataDirectory, x.tmpDir, x.top, error);
    // Set after the swap, so a caller sees a name only for a voice that is in place.
    if (result == ResultCode::Ok) topDirectory = x.top;
  } catch (...) {
    // An exception, such as a failed allocation, must not leave a half-built voice behind; it is
    // passed on after the cleanup.
    RemoveDirectoryTree(x.tmpDir);
    throw;
  }
  RemoveDirectoryTree(x.tmpDir);
  return result;
}

}  // namespace parlix
