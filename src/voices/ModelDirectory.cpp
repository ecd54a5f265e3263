/*
 * Builds a voice from a model directory and later tells whether its model file is still there.
 * Only the model file is required; the type and name come from the directory's name, and companion
 * files fill their fields when found. Paths inside the data directory are stored relative to it in
 * UTF-8, and are resolved against it again before the disk is asked.
 */
#include "voices/ModelDirectory.h"

#include "util/PathUtil.h"
#include "util/text/TextUtil.h"
#include "util/files/FindFiles.h"

#include <windows.h>

namespace parlix {
namespace {

constexpr wchar_t kPiperPrefix[] = L"vits-piper-";
// Without the terminator: 11 characters.
constexpr size_t kPiperPrefixLength = sizeof(kPiperPrefix) / sizeof(kPiperPrefix[0]) - 1;
constexpr wchar_t kEspeakDataDir[] = L"\\espeak-ng-data";

bool Contains(const std::wstring& text, const wchar_t* part) {
  return text.find(part) != std::wstring::npos;
}

// A full-precision model wins over int8 and fp16 variants; among candidates
// of one kind the first listed wins.
bool FindModelFile(const std::wstring& directory, std::wstring& model) {
  std::wstring fallback;
  bool found = false;
  // The callback returns true to go on and false to stop. With "a.int8.onnx" listed before
  // "a.onnx", the first becomes the fallback and the second ends the search.
  const bool listed = ForEachFindEntry(directory + L"\\*.onnx", [&](const WIN32_FIND_DATAW& entry) {
    if (IsDirectoryEntry(entry)) return true;
    // Lower case serves the comparison only; the model keeps its spelling on disk.
    const std::wstring lower = LowerCase(entry.cFileName);
    if (!Contains(lower, L"int8") && !Contains(lower, L"fp16")) {
      model = entry.cFileName;
      found = true;
      return false;
    }
    if (fallback.empty()) fallback = entry.cFileName;
    return true;
  });
  if (!listed) return false;
  if (found) return true;
  if (fallback.empty()) return false;
  model = fallback;
  return true;
}

// The type comes from the directory's name only, never from its contents.
std::string ModelTypeFromName(const std::wstring& name) {
  const std::wstring lower = LowerCase(name);
  // Tested first, so a name that contains both words counts as kokoro.
  if (Contains(lower, L"kokoro")) return "kokoro";
  if (Contains(lower, L"kitten")) return "kitten";
  return "vits";
}

std::wstring VoiceNameFromDirectoryName(const std::wstring& name) {
  // The comparison is case-sensitive. "vits-piper-en_US-amy" gives "en_US-amy"; a directory named
  // just like the prefix gives an empty name, shown as "(unnamed)".
  if (name.compare(0, kPiperPrefixLength, kPiperPrefix) == 0)
    return name.substr(kPiperPrefixLength);
  return name;
}

// Stores relative\<name as on disk> when the directory holds the file.
void SetCompanionPath(const std::wstring& directory, const std::wstring& relative,
                      const wchar_t* fileName, std::string& field) {
  std::wstring found;
  // When the file is not found, the field keeps the value it had.
  if (FindFileByName(directory, fileName, found)) field = WideToUtf8(relative + L"\\" + found);
}

}  // namespace

bool DetectVoiceInDirectory(const std::wstring& dataDirectory, const std::wstring& directory,
                            VoiceConfig& voice) {
  std::wstring model;
  if (!FindModelFile(directory, model)) return false;
  const std::wstring relative = MakeDataRelative(dataDirectory, directory);
  const std::wstring name = LastPathComponent(directory);

  // Clears what the caller's voice held, so no path of an earlier voice survives. It must come
  // after the model search, which may still fail.
  voice = VoiceConfig();
  voice.ModelType = ModelTypeFromName(name);
  voice.Name = WideToUtf8(VoiceNameFromDirectoryName(name));
  voice.Model = WideToUtf8(relative + L"\\" + model);
  SetCompanionPath(directory, relative, L"tokens.txt", voice.Tokens);
  if (DirectoryExists(directory + kEspeakDataDir))
    voice.DataDir = WideToUtf8(relative + kEspeakDataDir);
  SetCompanionPath(directory, relative, L"voices.bin", voice.VoicesFile);
  if (voice.ModelType == "kokoro") {
    SetCompanionPath(directory, relative, L"lexicon-us-en.txt", voice.Lexicon);
  }
  return true;
}

std::wstring MakeDataRelative(const std::wstring& dataDirectory, const std::wstring& path) {
  // The trailing backslash keeps a sibling out: "C:\data2\amy" does not lie in "C:\data".
  const std::wstring prefix = dataDirectory + L"\\";
  // The path must be longer than the prefix, so that many characters can be compared and something
  // remains to return. Case is ignored: "c:\data" and "C:\Data\amy" give "amy".
  if (prefix.size() < path.size() &&
      CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, prefix.c_str(),
                     static_cast<int>(prefix.size()), path.c_str(),
                     static_cast<int>(prefix.size())) == CSTR_EQUAL) {
    return path.substr(prefix.size());
  }
  return path;
}

bool FindFileByName(const std::wstring& directory, const std::wstring& name, std::wstring& found) {
  bool matched = false;
  ForEachFindEntry(directory + L"\\" + name, [&](const WIN32_FIND_DATAW& entry) {
    // A directory of that name is passed over and the search goes on.
    if (IsDirectoryEntry(entry)) return true;
    found = entry.cFileName;
    matched = true;
    return false;
  });
  return matched;
}

bool ModelFileExists(const std::wstring& dataDirectory, const VoiceConfig& voice) {
  // A voice without a model path counts as missing, without a look at the disk.
  if (voice.Model.empty()) return false;
  return FileExists(ResolvePath(dataDirectory, Utf8ToWide(voice.Model)));
}

std::wstring VoiceDisplayName(const VoiceConfig& voice, const std::wstring& dataDirectory) {
  std::wstring name = voice.Name.empty() ? L"(unnamed)" : Utf8ToWide(voice.Name);
  // The disk is asked at each call, so the mark follows a file that is deleted or put back.
  if (!ModelFileExists(dataDirectory, voice)) name += L" (missing)";
  return name;
}

}  // namespace parlix
