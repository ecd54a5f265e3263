// The running plug-in's learned texts and words: what Up recalls and what
// completion draws from. It owns the words file's contents while started;
// with "LearnWords" off nothing is written and completion draws only from
// the quick texts. UI thread only.
#pragma once

#include "words/file/WordsFile.h"
#include "words/file/WordsWriter.h"

#include <windows.h>

#include <string>
#include <vector>

namespace parlix {

// `<ModuleBaseName>_words.json` beside the settings file.
std::wstring WordsFilePath(const std::wstring& configPath, const std::wstring& moduleBaseName);

// Reads what earlier runs kept (with LearnWords on) from `wordsPath`, which
// later saves write through `save` on a writer thread (words/file/WordsWriter).
// Stop waits for the file to hold what was learned, then forgets the memory,
// not the file.
void StartLearning(const std::wstring& wordsPath, WordsSaveFn save = SaveLearnedWords);
void StopLearning();

// A text was sent from the input box: it can be recalled in this run, and
// with LearnWords on it is learned and handed to the writer to be saved (a
// text with a long number is only recalled, words/LearnedWords).
void LearnSentText(const std::wstring& text);
// Waits until the file holds all that was learned; how many writes have
// begun since the start.
void FinishSavingLearned();
size_t LearnedWritesBegun();

// The texts Up brings back, oldest first, with LF line breaks: those kept
// from earlier runs and those sent in this one.
const std::vector<std::wstring>& RecallableTexts();

// The offer after `typed` was typed while `shown` was offered (words/Completion.h),
// from the current sources.
std::wstring CompletionAfterTyping(const std::wstring& shown, wchar_t typed,
                                   const std::wstring& textBefore);

// The words for the prediction row after `textBefore` (words/Prediction.h),
// from the current sources.
std::vector<std::wstring> PredictedWordsFor(const std::wstring& textBefore);

// Empties the memory and deletes the words file with its ".bad" copy and a
// ".tmp" left by a save, after a save under way has ended; a save not yet
// begun is dropped. True when none of them is left.
bool ForgetLearned();
// The menu command: asks first (owned by `owner`), then forgets.
void AskToForgetLearned(HWND owner);

}  // namespace parlix
