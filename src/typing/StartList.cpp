/*
 * Decides from a voice's language code, model family or names whether it is English, and if so
 * hands out a word list cached in one global state. The outcome of a load, good or bad, is kept
 * with its path, so the file is tried again only after the path changes or a reset. Callers get a
 * pointer into that state, so they must not hold it across either.
 */
#include "typing/StartList.h"

#include "util/Log.h"
#include "util/PathUtil.h"
#include "util/RunningPlugin.h"
#include "util/text/TextUtil.h"

#include <cctype>
#include <string>

namespace parlix {
namespace {

struct StartListState {
  bool tried = false;
  std::wstring path;  // what was read or tried
  StartWords words;
  bool usable = false;
};

StartListState g_start;

std::string Lowered(std::string text) {
  // The cast matters: std::tolower is undefined for negative values, which non-ASCII bytes become
  // where char is signed.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string DirectoryNameOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  // "a/b/model.onnx" is cut to "a/b" and gives "b"; a bare file name gives an empty string, which
  // matches nothing.
  return slash == std::string::npos ? std::string() : FileNameOf(path.substr(0, slash));
}

bool NamesEnglish(const std::string& name) {
  const std::string lowered = Lowered(name);
  if (lowered.compare(0, 3, "en_") == 0 || lowered.compare(0, 3, "en-") == 0) return true;
  return lowered.find("-en-") != std::string::npos || lowered.find("_en_") != std::string::npos ||
         lowered.find("-en_") != std::string::npos || lowered.find("english") != std::string::npos;
}

}  // namespace

bool IsEnglishVoice(const VoiceConfig& voice) {
  const std::string lang = Lowered(voice.Lang);
  // A language code that is set decides alone: "de" gives false even for a model file named
  // "en_US-x.onnx".
  if (!lang.empty()) return lang == "en" || lang.compare(0, 3, "en-") == 0 || lang.compare(0, 3, "en_") == 0;
  if (Lowered(voice.ModelType) == "kitten") return true;
  return NamesEnglish(FileNameOf(voice.Model)) || NamesEnglish(DirectoryNameOf(voice.Model)) ||
         NamesEnglish(voice.Name);
}

const StartWords* StartListFor(const Settings& settings) {
  const VoiceConfig* voice = GetCurrentVoice(settings);
  // Returning here leaves the cache as it is, so switching back to an English voice needs no new
  // read.
  if (voice == nullptr || !IsEnglishVoice(*voice)) return nullptr;
  const std::wstring& directory = CurrentPaths().dataDirectory;
  if (directory.empty()) return nullptr;
  const std::wstring path = directory + L"\\" + kStartWordsFileName;
  if (!g_start.tried || g_start.path != path) {
    g_start = StartListState();
    g_start.tried = true;
    g_start.path = path;
    g_start.usable = LoadStartWords(path, g_start.words);
    // A missing list is no fault (a build without it); an unusable one is.
    if (!g_start.usable && FileExists(path)) {
      LogMessage("Start word list %s is unusable; words complete from what was sent only\n",
                 WideToUtf8(path).c_str());
    }
  }
  return g_start.usable ? &g_start.words : nullptr;
}

void ResetStartList() { g_start = StartListState(); }

}  // namespace parlix
