/*
 * Predicts words from the text typed so far. Analyse splits that text into the unfinished word,
 * the two words before it and whether a sentence starts there, and the prediction functions work
 * from that split. LikeliestNextWord looks only at followers of the previous words and stops at
 * the first source that knows one, while PredictWords and LikelyWordRest leave the choice to
 * RankWords and only fit the result to the typed letters and their case. Nothing is kept between
 * calls; the index is only read.
 */
#include "words/Prediction.h"

#include "util/text/TextUtil.h"
#include "words/Ranking.h"

#include <windows.h>

#include <algorithm>
#include <unordered_set>

namespace parlix {
namespace {

bool BeginsWith(const std::wstring& key, const std::wstring& prefix) {
  // Strictly longer, so a word already typed in full is not offered again and a completion adds at
  // least one character.
  return key.size() > prefix.size() && key.compare(0, prefix.size(), prefix) == 0;
}

bool Predictable(const std::wstring& key, const std::wstring& prefix) {
  return key.size() >= kMinPredictedWordLength && BeginsWith(key, prefix);
}

const Followers* FollowersOf(const std::unordered_map<std::wstring, Followers>& next,
                             const std::wstring& previous) {
  if (previous.empty()) return nullptr;
  const auto found = next.find(previous);
  // A zero total counts as unknown, which also keeps the share in LikeliestNextWord from being
  // divided by zero.
  return found == next.end() || found->second.total == 0 ? nullptr : &found->second;
}

// The first follower that fits `prefix`, or none.
const NextWord* FirstFollower(const Followers* followers, const std::wstring& prefix) {
  if (followers == nullptr) return nullptr;
  // Followers are kept most frequent first, so the first that fits is also the likeliest.
  for (const NextWord& word : followers->words) {
    if (Predictable(word.key, prefix)) return &word;
  }
  return nullptr;
}

// Whether the next word starts a sentence: nothing, or the end of one, or a
// line break lies before it.
bool AtSentenceStart(const std::wstring& before) {
  size_t end = before.size();
  while (end > 0 && (before[end - 1] == L' ' || before[end - 1] == L'\t')) --end;
  if (end == 0) return true;
  const wchar_t last = before[end - 1];
  return last == L'.' || last == L'?' || last == L'!' || last == L'\n';
}

std::wstring Capitalised(std::wstring word) {
  if (!word.empty()) CharUpperBuffW(&word[0], 1);
  return word;
}

struct Typed {
  std::wstring prefix;    // the typed letters of the word, lower case
  std::wstring asTyped;   // the same as typed
  std::wstring previous;  // lower case, may be empty
  std::wstring before;    // the word before `previous`, may be empty
  bool sentenceStart = false;
};

// Splits `typed` at the start of its last word. For "See you to" the prefix is "to", `previous` is
// "you" and `before` is "see". After a trailing blank the prefix is empty and the last whole word
// becomes `previous`.
Typed Analyse(const std::wstring& typed) {
  Typed result;
  const size_t length = TypedWordLength(typed);
  const size_t start = typed.size() - length;
  // `start` is measured in `typed` but also cuts `lowered`, so lowering must keep the length
  // unchanged.
  const std::wstring lowered = LowerCase(typed);
  result.asTyped = typed.substr(start);
  result.prefix = lowered.substr(start);
  const std::wstring before = typed.substr(0, start);
  result.sentenceStart = AtSentenceStart(before);
  // A word on an earlier line, or before the end of a sentence, still
  // counts as the previous one: the pairs were learned across them too.
  result.previous = WordBefore(lowered, start);
  if (!result.previous.empty()) {
    // Finds where `previous` begins, to look for the word before that. In "see you to" `start` is
    // 8, stepping back over the blank gives 7, and taking off the 3 letters of "you" gives 4,
    // before which "see" is found.
    size_t end = start;
    while (end > 0 && !IsWordCharacter(lowered[end - 1])) --end;
    result.before = WordBefore(lowered, end - TypedWordLength(lowered.substr(0, end)));
  }
  return result;
}

// The start list writes "I" and its contractions with a capital; a person
// who writes them in lower case gets them so.
std::wstring InTheirCase(const CompletionIndex& index, const std::wstring& word) {
  if (index.capitalI || word.empty() || word[0] != L'I') return word;
  std::wstring lowered = word;
  lowered[0] = L'i';
  return lowered;
}

// Turns ranked words into the texts shown, in the order they are added. It holds references to the
// index and the split text, so both must outlive it; Take moves the words out and therefore comes
// last.
class Collector {
 public:
  Collector(const CompletionIndex& index, const Typed& typed, size_t limit)
      : index_(index), typed_(typed), limit_(limit) {}
  bool Full() const { return words_.size() >= limit_; }
  void Add(const std::wstring& key, const std::wstring& word) {
    // The insertion into `seen_` stands last, so a word refused for its length or prefix is not
    // marked as seen.
    if (Full() || !Predictable(key, typed_.prefix) || !seen_.insert(key).second) return;
    // The typed letters stay as they are and only the rest comes from the list: "HEl" with "hello"
    // gives "HEllo".
    std::wstring shown = typed_.asTyped + InTheirCase(index_, word).substr(typed_.prefix.size());
    // Only a whole next word is capitalised; once a letter is typed, its case is the writer's
    // choice.
    if (typed_.prefix.empty() && typed_.sentenceStart && index_.capitalSentences) {
      shown = Capitalised(shown);
    }
    words_.push_back(shown);
  }
  void AddFollowers(const Followers* followers) {
    if (followers == nullptr) return;
    for (const NextWord& word : followers->words) {
      if (Full()) return;
      Add(word.key, word.word);
    }
  }
  std::vector<std::wstring> Take() { return std::move(words_); }

 private:
  const CompletionIndex& index_;
  const Typed& typed_;
  size_t limit_;
  std::unordered_set<std::wstring> seen_;
  std::vector<std::wstring> words_;
};

}  // namespace

NextWordGuess LikeliestNextWord(const CompletionIndex& index, const std::wstring& typed) {
  NextWordGuess guess;
  // Only a space will do: after a tab, a line break or a letter the guess stays empty with a share
  // of 0.
  if (typed.empty() || typed.back() != L' ') return guess;
  const Typed parsed = Analyse(typed);
  if (!parsed.prefix.empty() || parsed.previous.empty()) return guess;
  // Ordered from the most specific source to the most general. Position 2 must remain the start
  // list, because the loop tells the source by that number.
  const Followers* tiers[] = {
      parsed.before.empty() ? nullptr
                            : FollowersOf(index.next2, PairKey(parsed.before, parsed.previous)),
      FollowersOf(index.next, parsed.previous),
      index.start == nullptr ? nullptr : FollowersOf(index.start->next, parsed.previous),
  };
  for (size_t tier = 0; tier < 3; ++tier) {
    // With an empty prefix only the minimum length still filters. A one-letter follower is passed
    // over, yet its count remains in the total and lowers the share of the word chosen.
    const NextWord* word = FirstFollower(tiers[tier], std::wstring());
    if (word == nullptr) continue;
    guess.fromStartList = tier == 2;
    guess.word = InTheirCase(index, word->word);
    if (parsed.sentenceStart && index.capitalSentences) guess.word = Capitalised(guess.word);
    // The start list's counts are large; one's own are not.
    const double unseen = guess.fromStartList ? 0.0 : 1.0;
    // A word that followed 3 times out of 4 gets 3 / 5 = 0.6 from one's own pairs but 3 / 4 = 0.75
    // from the start list; one seen a single time alone gets 1 / 2.
    guess.share =
        static_cast<double>(word->count) / (static_cast<double>(tiers[tier]->total) + unseen);
    return guess;
  }
  return guess;
}

std::wstring NextWordOffer(const CompletionIndex& index, const std::wstring& typed) {
  const NextWordGuess guess = LikeliestNextWord(index, typed);
  // The threshold depends on the source of the guess. An empty guess has share 0, and should it
  // pass a threshold of 0 the result is still an empty word.
  const double least = guess.fromStartList ? index.startNextWordShare : index.nextWordShare;
  return guess.share >= least ? guess.word : std::wstring();
}

std::vector<std::wstring> PredictWords(const CompletionIndex& index, const std::wstring& typed,
                                       size_t limit) {
  const Typed parsed = Analyse(typed);
  Collector collector(index, parsed, limit);
  WordContext context;
  context.before = parsed.before;
  context.previous = parsed.previous;
  // No previous word means the text begins here, which makes RankWords use how one's texts begin
  // in place of the pairs.
  context.textStart = parsed.previous.empty();
  for (const RankedWord& word : RankWords(index, context, parsed.prefix, limit)) {
    collector.Add(word.key, word.word);
  }
  return collector.Take();
}

std::wstring LikelyWordRest(const CompletionIndex& index, const std::wstring& typed, double least) {
  const Typed parsed = Analyse(typed);
  if (parsed.prefix.empty()) return std::wstring();
  WordContext context;
  context.before = parsed.before;
  context.previous = parsed.previous;
  context.textStart = parsed.previous.empty();
  double sum = 0;
  // Only the best word is asked for, but `sum` covers the scores of all candidates, as RankWords
  // adds them up before cutting to the limit.
  const std::vector<RankedWord> best = RankWords(index, context, parsed.prefix, 1, &sum);
  // With scores 0.3, 0.1 and 0.1 the best has a share of 0.6 and passes a `least` of 0.5.
  // Multiplying by the sum spares a division, and a sum of 0 is turned away first.
  if (best.empty() || sum <= 0 || best[0].score < least * sum) return std::wstring();
  return InTheirCase(index, best[0].word).substr(parsed.prefix.size());
}

// Only lengths are compared, not letters, so `word` has to begin with what was typed, as the words
// from PredictWords do. "Hel" and "Hello" give "lo " and after a blank the whole word is added.
std::wstring PredictedWordAddition(const std::wstring& typed, const std::wstring& word) {
  const size_t typedLength = TypedWordLength(typed);
  if (word.size() < typedLength) return L" ";
  return word.substr(typedLength) + L" ";
}

}  // namespace parlix
