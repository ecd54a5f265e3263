/*
 * Turns a chosen path into the model and description paths of a Piper voice, and searches a data
 * directory for espeak-ng files that the voice can share. A folder is first narrowed to its single
 * description; that description, or a directly chosen file, then leads to the model path, from
 * which one shared check derives the rest of the pair. The espeak-ng searches work on directory
 * listings and on the presence of files, not on their contents. Nothing is written to disk or
 * remembered between calls, so an answer holds only while the files stay where they are.
 */
#include "download/piper/PiperVoiceFiles.h"

#include "download/SafeNames.h"
#include "util/files/FindFiles.h"
#include "util/PathUtil.h"
#include "util/text/TextUtil.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <vector>

namespace parlix {
namespace {

constexpr wchar_t kModelSuffix[] = L".onnx";
constexpr wchar_t kDescriptionSuffix[] = L".onnx.json";
constexpr wchar_t kDirectoryPrefix[] = L"vits-piper-";
constexpr wchar_t kEspeakDirName[] = L"espeak-ng-data";
// What the library checks for in an espeak-ng data directory.
const wchar_t* const kEspeakFiles[] = {L"phontab", L"phonindex", L"phondata", L"intonations"};
// Where espeak-ng looks for the voices it is asked for by name.
const wchar_t* const kEspeakVoiceFolders[] = {L"lang", L"voices"};
// Folders of voice files nest a few levels deep ("lang\\gmw\\en-US").
constexpr int kMaxVoiceFolderDepth = 4;

// The length test comes first: for a text shorter than the suffix the subtraction would wrap and
// substr would throw.
bool EndsWithNoCase(const std::wstring& text, const std::wstring& suffix) {
  return text.size() >= suffix.size() &&
         LowerCase(text.substr(text.size() - suffix.size())) == LowerCase(suffix);
}

// Cuts by count without looking at what it removes, so the suffix has to be matched beforehand.
std::wstring WithoutSuffix(const std::wstring& text, size_t suffixChars) {
  return text.substr(0, text.size() - suffixChars);
}

std::string Utf8Name(const std::wstring& path) { return WideToUtf8(LastPathComponent(path)); }

// Derives everything from the model's path: "C:\v\amy.onnx" gives the description
// "C:\v\amy.onnx.json" and the name "amy". `files` is filled before the checks because the
// messages use it, so after false its contents are not a result.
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

// Searches by description, so an .onnx file without one counts as no voice here. A lone
// description whose model is missing passes the count and is refused by FilesOfModel.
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

// One missing file is enough to refuse the directory, so a partly filled one is passed over.
bool HasEspeakFiles(const std::wstring& directory) {
  return std::all_of(std::begin(kEspeakFiles), std::end(kEspeakFiles),
                     [&](const wchar_t* name) { return FileExists(directory + L"\\" + name); });
}

// Compares with ASCII ranges, so the locale has no influence; a dot, a separator or a byte of a
// non-ASCII character refuses the name.
bool IsPlainVoiceName(const std::string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '-' || c == '_';
  });
}

// A file named `name` (any case) in `folder` or a folder below it.
bool HasFileNamed(const std::wstring& folder, const std::wstring& name, int depth) {
  bool found = false;
  std::vector<std::wstring> folders;
  ForEachFindEntry(folder + L"\\*", [&](const WIN32_FIND_DATAW& entry) {
    if (IsDirectoryEntry(entry)) {
      if (entry.cFileName[0] != L'.') folders.push_back(entry.cFileName);
    } else if (LowerCase(entry.cFileName) == LowerCase(name)) {
      found = true;
    }
    return !found;
  });
  // Inner folders are entered only after this folder's own files gave no match. The starting
  // folder has depth 0, so folders four levels below it are still listed but not entered further,
  // which bounds the recursion.
  if (found || depth >= kMaxVoiceFolderDepth) return found;
  return std::any_of(folders.begin(), folders.end(), [&](const std::wstring& inner) {
    return HasFileNamed(folder + L"\\" + inner, name, depth + 1);
  });
}

}  // namespace

bool IsPiperVoiceChoice(const std::wstring& path) {
  return EndsWithNoCase(path, kModelSuffix) || EndsWithNoCase(path, kDescriptionSuffix) ||
         DirectoryExists(path);
}

bool FindPiperVoiceFiles(const std::wstring& chosen, PiperVoiceFiles& files, std::string& error) {
  // Directories are tested first, so a folder whose own name ends in ".onnx" is searched as a
  // folder.
  if (DirectoryExists(chosen)) return FilesInFolder(WithoutTrailingSeparators(chosen), files, error);
  if (EndsWithNoCase(chosen, kDescriptionSuffix)) {
    return FilesOfModel(WithoutSuffix(chosen, wcslen(L".json")), files, error);
  }
  if (EndsWithNoCase(chosen, kModelSuffix)) return FilesOfModel(chosen, files, error);
  error = WideToUtf8(chosen) + " is not a Piper voice (NAME.onnx with NAME.onnx.json)";
  return false;
}

bool PiperVoiceDirectoryName(const std::wstring& name, std::wstring& directory) {
  if (name.empty() || name.find_first_of(L"\\/") != std::wstring::npos) return false;
  const std::wstring candidate = kDirectoryPrefix + name;
  std::wstring relative;
  // A name that would come back altered is refused as well, so the caller gets exactly prefix plus
  // name; `directory` is left untouched on refusal.
  if (!MakeSafeRelativePath(WideToUtf8(candidate), relative) || relative != candidate) {
    return false;
  }
  directory = candidate;
  return true;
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
  // Sorted so that the choice among several voices does not depend on the order in which the file
  // system lists them.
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

bool HasEspeakVoice(const std::wstring& espeakData, const std::string& voice) {
  // "en-us+f3" becomes "en-us"; without a "+", find returns npos and the whole name is kept. "+f3"
  // leaves an empty name, which the next check refuses.
  const std::string name = voice.substr(0, voice.find('+'));
  if (!IsPlainVoiceName(name)) return false;
  return std::any_of(std::begin(kEspeakVoiceFolders), std::end(kEspeakVoiceFolders),
                     [&](const wchar_t* folder) {
                       return HasFileNamed(espeakData + L"\\" + folder, Utf8ToWide(name), 0);
                     });
}

}  // namespace parlix
