#include "typing/Learning.h"

#include "settings/CurrentSettings.h"
#include "typing/Recall.h"
#include "typing/StartList.h"
#include "util/Log.h"
#include "util/PathUtil.h"
#include "util/text/TextUtil.h"
#include "words/Completion.h"
#include "words/Prediction.h"
#include "words/file/WordsFile.h"

#include <windows.h>

#include <algorithm>
#include <memory>

namespace parlix {
namespace {

struct LearningState {
  std::wstring path;
  // What is kept in the file: read while LearnWords is on (at start, or
  // when it is switched on), changed only while it is on.
  LearnedWords learned;
  bool loaded = false;
  // What Up recalls: the kept texts, then every text sent in this run.
  std::vector<std::wstring> recallable;
  // The completion sources and what they were built from.
  CompletionIndex index;
  bool indexBuilt = false;
  bool indexLearnWords = false;
  std::vector<std::wstring> indexQuickTexts;
  // Writes the file off the UI thread; a reset waits for its last write.
  std::unique_ptr<WordsWriter> writer;
};

// The host may end its process without stopping the plug-in. By the time
// this file's state is destroyed the writer's thread may be gone, or stuck in
// a write the process's end cut short, and waiting for it would hang the
// host's exit. Every stop has already written all and ended the writer, so
// a writer still here at that point is left to the end of the process.
struct LearningOwner {
  LearningState state;
  LearningOwner() = default;
  LearningOwner(const LearningOwner&) = delete;
  LearningOwner& operator=(const LearningOwner&) = delete;
  ~LearningOwner() { static_cast<void>(state.writer.release()); }
};

LearningOwner g_owner;
LearningState& g_learning = g_owner.state;

// The file is read before anything is learned, so that a save never drops
// what earlier runs kept. Its texts join the recallable ones, before those of
// this run.
void EnsureLoaded() {
  if (g_learning.loaded || g_learning.path.empty()) return;
  g_learning.loaded = true;
  g_learning.learned = LoadLearnedWords(g_learning.path);
  std::vector<std::wstring> recallable = g_learning.learned.texts;
  for (const std::wstring& text : g_learning.recallable) {
    recallable.erase(std::remove(recallable.begin(), recallable.end(), text), recallable.end());
    recallable.push_back(text);
  }
  if (recallable.size() > kMaxLearnedTexts) {
    recallable.erase(recallable.begin(), recallable.end() - kMaxLearnedTexts);
  }
  g_learning.recallable = std::move(recallable);
  g_learning.indexBuilt = false;
}

std::vector<std::wstring> QuickTextsOf(const Settings& settings) {
  std::vector<std::wstring> texts;
  for (const QuickText& quickText : settings.QuickTexts) {
    texts.push_back(Utf8ToWide(quickText.Text));
  }
  return texts;
}

// Rebuilt when what it is built from has changed: a text learned, the quick
// texts edited, learning switched.
const CompletionIndex& CurrentIndex() {
  const Settings& settings = CurrentSettings();
  if (settings.LearnWords) EnsureLoaded();
  std::vector<std::wstring> quickTexts = QuickTextsOf(settings);
  if (!g_learning.indexBuilt || g_learning.indexLearnWords != settings.LearnWords ||
      g_learning.indexQuickTexts != quickTexts) {
    g_learning.index = BuildCompletionIndex(settings.LearnWords ? &g_learning.learned : nullptr,
                                            quickTexts);
    g_learning.indexLearnWords = settings.LearnWords;
    g_learning.indexQuickTexts = std::move(quickTexts);
    g_learning.indexBuilt = true;
  }
  g_learning.index.start = StartListFor(settings);  // follows the current voice
  return g_learning.index;
}

void Remember(std::vector<std::wstring>& texts, const std::wstring& text) {
  texts.erase(std::remove(texts.begin(), texts.end(), text), texts.end());
  texts.push_back(text);
  if (texts.size() > kMaxLearnedTexts) texts.erase(texts.begin());
}

// True when no file is left at `path`; a failure is logged.
bool DeleteIfPresent(const std::wstring& path) {
  if (DeleteFileW(path.c_str())) return true;
  const DWORD error = GetLastError();
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
  LogMessage("Failed to delete words file %s, error %lu\n", WideToUtf8(path).c_str(),
             static_cast<unsigned long>(error));
  return false;
}

}  // namespace

std::wstring WordsFilePath(const std::wstring& configPath, const std::wstring& moduleBaseName) {
  const size_t separator = FindLastSeparator(configPath);
  const std::wstring directory =
      separator == std::wstring::npos ? std::wstring() : configPath.substr(0, separator + 1);
  return directory + moduleBaseName + L"_words.json";
}

void StartLearning(const std::wstring& wordsPath, WordsSaveFn save) {
  g_learning = LearningState();
  g_learning.path = wordsPath;
  g_learning.writer.reset(new WordsWriter(save));
  if (CurrentSettings().LearnWords) EnsureLoaded();
}

void StopLearning() {
  FinishSavingLearned();
  g_learning = LearningState();
  ResetStartList();
}

void LearnSentText(const std::wstring& text) {
  const std::wstring kept = NormalizeSentText(text);
  if (kept.empty()) return;
  Remember(g_learning.recallable, kept);
  if (!CurrentSettings().LearnWords) return;
  EnsureLoaded();
  LearnText(g_learning.learned, kept);
  g_learning.indexBuilt = false;
  // Rebuilt now, after the text went to be spoken, rather than at the next
  // key, which would wait for it; and before the writer starts: both build
  // large structures, and side by side (under Wine, whose heap has one lock)
  // the index took four times as long.
  CurrentIndex();
  // The writer gets a copy of its own: the UI thread goes on learning.
  if (!g_learning.path.empty() && g_learning.writer) {
    g_learning.writer->Save(g_learning.learned, g_learning.path);
  }
}

void FinishSavingLearned() {
  if (g_learning.writer) g_learning.writer->Finish();
}

size_t LearnedWritesBegun() { return g_learning.writer ? g_learning.writer->WritesBegun() : 0; }

const std::vector<std::wstring>& RecallableTexts() { return g_learning.recallable; }

std::wstring CompletionAfterTyping(const std::wstring& shown, wchar_t typed,
                                   const std::wstring& textBefore) {
  return OfferAfterTyping(CurrentIndex(), shown, typed, textBefore);
}

std::vector<std::wstring> PredictedWordsFor(const std::wstring& textBefore) {
  return PredictWords(CurrentIndex(), textBefore);
}

bool ForgetLearned() {
  g_learning.learned = LearnedWords();
  g_learning.loaded = true;  // nothing left to read
  g_learning.recallable.clear();
  g_learning.indexBuilt = false;
  // No save may bring back what is forgotten, nor leave a ".tmp" behind.
  if (g_learning.writer) g_learning.writer->Discard();
  if (g_learning.path.empty()) return true;
  // The copy of an unusable file and a ".tmp" left by a save cut short hold
  // learned texts as well.
  bool gone = true;
  for (const wchar_t* suffix : {L"", L".bad", L".tmp"}) {
    gone = DeleteIfPresent(g_learning.path + suffix) && gone;
  }
  return gone;
}

void AskToForgetLearned(HWND owner) {
  const int answer = MessageBoxW(
      owner,
      L"Forget every text and word that Parlix learned from what you sent?\r\n\r\n"
      L"Up will no longer bring back earlier texts, and words will be completed only from "
      L"the quick texts until you send new ones.",
      L"Forget what Parlix learned", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
  if (answer != IDYES) return;
  ForgetLearned();
  ResetRecall();
}

}  // namespace parlix
