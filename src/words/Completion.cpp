#include "words/Completion.h"

#include "util/TextUtil.h"

#include <algorithm>
#include <unordered_map>

namespace parlix {
namespace {

bool IsApostrophe(wchar_t c) { return c == L'\'' || c == 0x2019; }

// Length of the word that `text` ends with (an apostrophe inside it counts).
size_t TrailingWordLength(const std::wstring& text) {
  size_t start = text.size();
  while (start > 0) {
    const wchar_t c = text[start - 1];
    const bool inner = IsApostrophe(c) && start - 1 > 0 && start < text.size() &&
                       IsWordCharacter(text[start - 2]);
    if (!IsWordCharacter(c) && !inner) break;
    --start;
  }
  return text.size() - start;
}

bool HasWordCharacter(const std::wstring& text, size_t end) {
  for (size_t i = 0; i < end; ++i) {
    if (IsWordCharacter(text[i])) return true;
  }
  return false;
}

bool StartsWith(const std::wstring& text, const std::wstring& start) {
  return text.size() > start.size() && text.compare(0, start.size(), start) == 0;
}

std::wstring TextOffer(const CompletionIndex& index, const std::wstring& lowered) {
  for (const CompletionText& text : index.texts) {
    if (StartsWith(text.key, lowered)) return text.text.substr(lowered.size());
  }
  return std::wstring();
}

std::wstring WordOffer(const CompletionIndex& index, const std::wstring& prefix) {
  const auto first = std::lower_bound(
      index.words.begin(), index.words.end(), prefix,
      [](const CompletionWord& word, const std::wstring& key) { return word.key < key; });
  const CompletionWord* best = nullptr;
  for (auto it = first; it != index.words.end() && it->key.compare(0, prefix.size(), prefix) == 0;
       ++it) {
    if (it->key.size() <= prefix.size()) continue;
    if (best == nullptr || it->count > best->count ||
        (it->count == best->count && it->recency > best->recency)) {
      best = &*it;
    }
  }
  return best == nullptr ? std::wstring() : best->word.substr(prefix.size());
}

void AddWord(std::unordered_map<std::wstring, CompletionWord>& words, const std::wstring& word,
             const std::wstring& key, uint32_t count, uint32_t recency) {
  CompletionWord& entry = words[key];
  entry.key = key;
  entry.word = word;
  entry.count += count;
  entry.recency = recency;
}

}  // namespace

CompletionIndex BuildCompletionIndex(const LearnedWords* learned,
                                     const std::vector<std::wstring>& quickTexts) {
  CompletionIndex index;
  std::unordered_map<std::wstring, CompletionWord> words;
  for (const std::wstring& quickText : quickTexts) {
    for (const std::wstring& word : SplitWords(quickText)) {
      AddWord(words, word, LowerCase(word), 1, 0);
    }
  }
  if (learned != nullptr) {
    uint32_t recency = 0;
    for (const LearnedWord& word : learned->words) {
      AddWord(words, word.word, word.key, word.count, ++recency);
    }
    for (auto it = learned->texts.rbegin(); it != learned->texts.rend(); ++it) {
      index.texts.push_back({LowerCase(*it), *it});
    }
  }
  for (const std::wstring& quickText : quickTexts) {
    const std::wstring text = NormalizeSentText(quickText);
    if (!text.empty()) index.texts.push_back({LowerCase(text), text});
  }
  index.words.reserve(words.size());
  for (auto& entry : words) index.words.push_back(std::move(entry.second));
  std::sort(index.words.begin(), index.words.end(),
            [](const CompletionWord& a, const CompletionWord& b) { return a.key < b.key; });
  return index;
}

std::wstring FindCompletion(const CompletionIndex& index, const std::wstring& typed) {
  const size_t wordLength = TrailingWordLength(typed);
  if (wordLength == 0) return std::wstring();
  const std::wstring lowered = LowerCase(typed);
  const size_t wordStart = typed.size() - wordLength;
  if (HasWordCharacter(typed, wordStart)) {
    size_t begin = 0;
    while (begin < lowered.size() && (lowered[begin] == L' ' || lowered[begin] == L'\t' ||
                                      lowered[begin] == L'\n')) {
      ++begin;
    }
    const std::wstring offer = TextOffer(index, lowered.substr(begin));
    if (!offer.empty()) return offer;
  }
  if (wordLength < kMinTypedLettersForWord) return std::wstring();
  return WordOffer(index, lowered.substr(wordStart));
}

std::wstring OfferAfterTyping(const CompletionIndex& index, const std::wstring& shown,
                              wchar_t typed, const std::wstring& textBefore) {
  if (typed < L' ') return std::wstring();
  if (shown.size() > 1 && LowerCase(std::wstring(1, typed)) == LowerCase(shown.substr(0, 1))) {
    return shown.substr(1);
  }
  return FindCompletion(index, textBefore);
}

}  // namespace parlix
