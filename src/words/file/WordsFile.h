// The file in which the learned texts and words are kept between runs:
// {"Texts": [oldest first], "Words": [{"Word": ..., "Count": n}, least recent
// first], "Pairs": [words/file/WordsFilePairs]}. Read leniently; an unusable
// file is copied aside to ".bad"; saved through a ".tmp" file moved over the
// old one. UI thread only.
#pragma once

#include "words/LearnedWords.h"

#include <cstdint>
#include <string>

namespace parlix {

enum WordsFileCode : int32_t { kWordsRead = 0, kWordsNotOpened = 1, kWordsInvalid = 2 };

// Reads the file into `learned` (emptied first), within the bounds. Texts
// that are not strings and words without a string "Word" or a positive
// integer "Count" are skipped, and so are the numbers that are never kept
// (LearnText). A file over 4 MiB is not read: kWordsInvalid.
WordsFileCode LoadWordsFile(const std::wstring& path, LearnedWords& learned);

// What the file holds: nothing when it is missing; nothing, a ".bad" copy
// and a log line when it is unusable.
LearnedWords LoadLearnedWords(const std::wstring& path);

// True when saved; a failure is logged and leaves the old file as it was.
bool SaveLearnedWords(const LearnedWords& learned, const std::wstring& path);

}  // namespace parlix
