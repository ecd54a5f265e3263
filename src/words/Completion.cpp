#include "words/Completion.h"

#include "util/text/TextUtil.h"
#include "util/text/WordRule.h"
#include "words/LearnedPairs.h"
#include "words/Prediction.h"

#include <algorithm>
#include <unordered_map>

namespace parlix {
namespace {

// Length of the word that `text` ends with (util/WordRule: an apostrophe
// inside it counts).
size_t TrailingWordLength(const std::wstring& text) {
  size_t start = text.size();
  while (start > 0 && IsWordPartAt(text, start - 1)) --start;
  return text.size() - start;
}

// What of `offer` still belongs to the word being typed.
std::wstring LeadingWordPart(const std::wstring& offer) {
  size_t end = 0;
  while (end < offer.size() && IsWordPartAt(offer, end)) ++end;
  return offer.substr(0, end);
}

// The word characters of `text`, counted up to `enough`.
size_t CountWordCharacters(const std::wstring& text, size_t enough) {
  size_t count = 0;
  for (size_t i = 0; i < text.size() && count < enough; ++i) {
    if (IsWordCharacter(text[i])) ++count;
  }
  return count;
}

bool StartsWith(const std::wstring& text, const std::wstring& start) {
  return text.size() > start.size() && text.compare(0, start.size(), start) == 0;
}

// What the earlier texts that begin with `lowered` go on with alike, the
// latest's form: all of its rest when it is the only one or the others
// are where it began, and where they part inside a word, up to before that
// word.
std::wstring TextOffer(const CompletionIndex& index, const std::wstring& lowered) {
  const CompletionText* latest = nullptr;
  size_t end = 0;  // in latest->key: where the texts that begin so part
  for (const CompletionText& text : index.texts) {
    if (!StartsWith(text.key, lowered)) continue;
    if (latest == nullptr) {
      latest = &text;
      end = text.key.size();
      continue;
    }
    size_t at = lowered.size();
    while (at < end && at < text.key.size() && text.key[at] == latest->key[at]) ++at;
    // A shorter text that the latest begins with is no other way on.
    if (at < end && at == text.key.size() && end == latest->key.size()) continue;
    end = at;
  }
  if (latest == nullptr || end <= lowered.size()) return std::wstring();
  // Parted inside a word: that word is not known, so up to before it.
  if (end < latest->key.size() && IsWordPartAt(latest->key, end) &&
      IsWordPartAt(latest->key, end - 1)) {
    while (end > lowered.size() && IsWordPartAt(latest->key, end - 1)) --end;
  }
  return latest->text.substr(lowered.size(), end - lowered.size());
}

// The word before the one that ends `lowered` at `wordStart`, or empty.
std::wstring PreviousWord(const std::wstring& lowered, size_t wordStart) {
  size_t end = wordStart;
  while (end > 0 && !IsWordCharacter(lowered[end - 1])) --end;
  const std::wstring before = lowered.substr(0, end);
  return before.substr(before.size() - TrailingWordLength(before));
}

// The followers of each word: the learned pairs and those of the quick
// texts, each quick text counting once.
void AddFollowers(CompletionIndex& index, const LearnedWords* learned,
                  const std::vector<std::wstring>& quickTexts) {
  const auto add = [&index](const LearnedPair& pair, bool merge) {
    Followers& followers = index.next[pair.previous];
    followers.total += pair.count;
    if (merge) {
      for (NextWord& known : followers.words) {
        if (known.key == pair.key) {
          known.count += pair.count;
          return;
        }
      }
    }
    followers.words.push_back({pair.key, pair.word, pair.count});
  };
  if (learned != nullptr) {
    index.next.reserve(learned->pairs.size() / 2);
    // The most recent first, so that a stable sort keeps them first among equals.
    for (auto it = learned->pairs.rbegin(); it != learned->pairs.rend(); ++it) add(*it, false);
  }
  LearnedWords quick;
  for (const std::wstring& text : quickTexts) LearnPairs(quick, NormalizeSentText(text));
  for (const LearnedPair& pair : quick.pairs) add(pair, true);
  for (auto& entry : index.next) {
    std::vector<NextWord>& words = entry.second.words;
    std::stable_sort(words.begin(), words.end(),
                     [](const NextWord& a, const NextWord& b) { return a.count > b.count; });
  }
}

// The followers of every two words of the texts.
void AddTriples(CompletionIndex& index) {
  std::unordered_map<std::wstring, bool> seenInText;
  for (const CompletionText& text : index.texts) {
    seenInText.clear();
    size_t start = 0;
    while (start <= text.text.size()) {
      size_t end = text.text.find(L'\n', start);
      if (end == std::wstring::npos) end = text.text.size();
      const std::vector<std::wstring> words = SplitAllWords(text.text.substr(start, end - start));
      for (size_t i = 2; i < words.size(); ++i) {
        if (HasDigit(words[i])) continue;
        const std::wstring key = LowerCase(words[i]);
        const std::wstring before = PairKey(LowerCase(words[i - 2]), LowerCase(words[i - 1]));
        if (!seenInText.emplace(PairKey(before, key), true).second) continue;
        Followers& followers = index.next2[before];
        ++followers.total;
        bool known = false;
        for (NextWord& word : followers.words) {
          if (word.key == key) {
            ++word.count;
            known = true;
            break;
          }
        }
        if (!known) followers.words.push_back({key, words[i], 1});
      }
      start = end + 1;
    }
  }
  for (auto& entry : index.next2) {
    std::stable_sort(entry.second.words.begin(), entry.second.words.end(),
                     [](const NextWord& a, const NextWord& b) { return a.count > b.count; });
  }
}

// The first word of every text, the most recent first among equals.
void AddFirstWords(CompletionIndex& index) {
  std::unordered_map<std::wstring, size_t> at;
  for (const CompletionText& text : index.texts) {
    const std::vector<std::wstring> words = SplitAllWords(text.text);
    if (words.empty() || HasDigit(words[0])) continue;
    const std::wstring key = LowerCase(words[0]);
    ++index.first.total;
    const auto known = at.emplace(key, index.first.words.size());
    if (known.second) {
      index.first.words.push_back({key, words[0], 1});
    } else {
      ++index.first.words[known.first->second].count;
    }
  }
  std::stable_sort(index.first.words.begin(), index.first.words.end(),
                   [](const NextWord& a, const NextWord& b) { return a.count > b.count; });
}

bool IsUpper(wchar_t c) { return IsWordCharacter(c) && LowerCase(std::wstring(1, c))[0] != c; }

// Whether most texts begin with a capital, and most "i" are "I".
void LearnWriting(CompletionIndex& index) {
  int capitalStarts = 0;
  int lowerStarts = 0;
  int capitalIs = 0;
  int lowerIs = 0;
  for (const CompletionText& text : index.texts) {
    const std::vector<std::wstring> words = SplitAllWords(text.text);
    if (words.empty()) continue;
    ++(IsUpper(words[0][0]) ? capitalStarts : lowerStarts);
    for (const std::wstring& word : words) {
      if (word[0] != L'i' && word[0] != L'I') continue;
      if (word.size() == 1 || IsApostrophe(word[1])) ++(word[0] == L'I' ? capitalIs : lowerIs);
    }
  }
  index.capitalSentences = capitalStarts >= lowerStarts;
  index.capitalI = capitalIs >= lowerIs;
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

std::wstring PairKey(const std::wstring& previous, const std::wstring& word) {
  return previous + L'\x1F' + word;
}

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
    if (text.empty()) continue;
    index.texts.push_back({LowerCase(text), text});
  }
  AddFollowers(index, learned, quickTexts);
  AddTriples(index);
  AddFirstWords(index);
  LearnWriting(index);
  index.words.reserve(words.size());
  for (auto& entry : words) {
    index.wordTotal += entry.second.count;
    index.words.push_back(std::move(entry.second));
  }
  std::sort(index.words.begin(), index.words.end(),
            [](const CompletionWord& a, const CompletionWord& b) { return a.key < b.key; });
  index.wordsByCount.resize(index.words.size());
  for (size_t i = 0; i < index.wordsByCount.size(); ++i) {
    index.wordsByCount[i] = static_cast<uint32_t>(i);
  }
  std::stable_sort(index.wordsByCount.begin(), index.wordsByCount.end(),
                   [&index](uint32_t a, uint32_t b) {
                     const CompletionWord& x = index.words[a];
                     const CompletionWord& y = index.words[b];
                     return x.count != y.count ? x.count > y.count : x.recency > y.recency;
                   });
  return index;
}

std::wstring FindCompletion(const CompletionIndex& index, const std::wstring& typed) {
  const size_t wordLength = TrailingWordLength(typed);
  const std::wstring lowered = LowerCase(typed);
  if (wordLength == 0) {
    const std::wstring next = NextWordOffer(index, typed);
    if (typed.empty() || typed.back() != L' ' || CountWordCharacters(typed, 2) < 2) return next;
    size_t begin = 0;
    while (begin < lowered.size() &&
           (lowered[begin] == L' ' || lowered[begin] == L'\t' || lowered[begin] == L'\n')) {
      ++begin;
    }
    const std::wstring text = TextOffer(index, lowered.substr(begin));
    if (!text.empty() && (next.empty() || LeadingWordPart(text) == next)) return text;
    return next;
  }
  const std::wstring word = wordLength < kMinTypedLettersForWord
                                ? std::wstring()
                                : LikelyWordRest(index, typed, index.wordOfferShare);
  if (wordLength == 0 || CountWordCharacters(typed, 2) < 2) return word;
  size_t begin = 0;
  while (begin < lowered.size() &&
         (lowered[begin] == L' ' || lowered[begin] == L'\t' || lowered[begin] == L'\n')) {
    ++begin;
  }
  const std::wstring text = TextOffer(index, lowered.substr(begin));
  // An earlier text that finishes the word otherwise than the likeliest
  // word would is less likely the text meant.
  if (text.empty() || (!word.empty() && LeadingWordPart(text) != word)) return word;
  return text;
}

std::wstring OfferAfterTyping(const CompletionIndex& index, const std::wstring& shown,
                              wchar_t typed, const std::wstring& textBefore) {
  if (typed < L' ') return std::wstring();
  if (shown.size() > 1 && LowerCase(std::wstring(1, typed)) == LowerCase(shown.substr(0, 1))) {
    return shown.substr(1);
  }
  return FindCompletion(index, textBefore);
}

size_t TypedWordLength(const std::wstring& typed) { return TrailingWordLength(typed); }

std::wstring WordBefore(const std::wstring& lowered, size_t wordStart) {
  return PreviousWord(lowered, wordStart);
}

}  // namespace parlix
