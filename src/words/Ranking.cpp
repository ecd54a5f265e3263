#include "words/Ranking.h"

#include "words/Prediction.h"

#include <algorithm>
#include <unordered_map>

namespace parlix {
namespace {

// How many words of the start list's, in weight, one's own words are mixed
// with: a few days of texts and one's own words count most.
constexpr double kStartWordsWeight = 100.0;
// A start-list pair's share of what follows there, against its words' own
// frequency: its pairs come from books, not conversations.
constexpr double kStartPairsWeight = 0.5;
// So many candidates of each word list, the most frequent, are scored.
constexpr size_t kCandidatesPerList = 16;

bool Fits(const std::wstring& key, const std::wstring& prefix) {
  return key.size() > prefix.size() && key.size() >= kMinPredictedWordLength &&
         key.compare(0, prefix.size(), prefix) == 0;
}

// One level of context: its followers, their sum and number. One's own
// are few enough to be searched; the start list's are looked up in its
// pair counts (`counts`, by PairKey(context, word)).
struct Level {
  const Followers* followers = nullptr;
  const std::unordered_map<std::wstring, uint32_t>* counts = nullptr;
  std::wstring context;
  double total = 0;
  double distinct = 0;
  Level(const Followers* given, const std::unordered_map<std::wstring, uint32_t>* lookUp,
        std::wstring key)
      : followers(given), counts(lookUp), context(std::move(key)) {
    if (followers == nullptr) return;
    total = static_cast<double>(followers->total);
    distinct = static_cast<double>(followers->words.size());
  }
  bool Known() const { return followers != nullptr && total > 0; }
  double Count(const std::wstring& key) const {
    if (!Known()) return 0.0;
    if (counts == nullptr) {
      for (const NextWord& word : followers->words) {
        if (word.key == key) return static_cast<double>(word.count);
      }
      return 0.0;
    }
    const auto found = counts->find(PairKey(context, key));
    return found == counts->end() ? 0.0 : static_cast<double>(found->second);
  }
  // What it has seen, and for the rest what the level below says.
  double Mixed(const std::wstring& key, double below) const {
    if (!Known()) return below;
    return (Count(key) + distinct * below) / (total + distinct);
  }
};

const Followers* Find(const std::unordered_map<std::wstring, Followers>& map,
                      const std::wstring& key) {
  const auto found = map.find(key);
  return found == map.end() || found->second.total == 0 ? nullptr : &found->second;
}

template <typename Word>
const Word* FindWord(const std::vector<Word>& words, const std::wstring& key) {
  const auto found = std::lower_bound(
      words.begin(), words.end(), key,
      [](const Word& word, const std::wstring& wanted) { return word.key < wanted; });
  return found != words.end() && found->key == key ? &*found : nullptr;
}

// The most frequent words of `words` (sorted by key; `byCount` their
// positions, most frequent first) that fit `prefix`.
template <typename Word>
std::vector<const Word*> MostFrequent(const std::vector<Word>& words,
                                      const std::vector<uint32_t>& byCount,
                                      const std::wstring& prefix) {
  std::vector<const Word*> matching;
  if (prefix.empty()) {
    for (uint32_t at : byCount) {
      if (matching.size() >= kCandidatesPerList) break;
      if (Fits(words[at].key, prefix)) matching.push_back(&words[at]);
    }
    return matching;
  }
  const auto first = std::lower_bound(
      words.begin(), words.end(), prefix,
      [](const Word& word, const std::wstring& key) { return word.key < key; });
  for (auto it = first; it != words.end() && it->key.compare(0, prefix.size(), prefix) == 0; ++it) {
    if (Fits(it->key, prefix)) matching.push_back(&*it);
  }
  const size_t wanted = std::min(matching.size(), kCandidatesPerList);
  std::partial_sort(matching.begin(), matching.begin() + static_cast<std::ptrdiff_t>(wanted),
                    matching.end(), [](const Word* a, const Word* b) { return a->count > b->count; });
  matching.resize(wanted);
  return matching;
}

}  // namespace

std::vector<RankedWord> RankWords(const CompletionIndex& index, const WordContext& context,
                                  const std::wstring& prefix, size_t limit, double* scoreSum) {
  const StartWords* start = index.start;
  const Level triple(context.before.empty() || context.previous.empty()
                         ? nullptr
                         : Find(index.next2, PairKey(context.before, context.previous)),
                     nullptr, std::wstring());
  const Level pair(context.textStart      ? (index.first.total == 0 ? nullptr : &index.first)
                   : context.previous.empty() ? nullptr
                                              : Find(index.next, context.previous),
                   nullptr, std::wstring());
  const Level listed(start == nullptr || context.previous.empty()
                         ? nullptr
                         : Find(start->next, context.previous),
                     start == nullptr ? nullptr : &start->pairCounts, context.previous);
  // The candidates: the likeliest followers of each level and the most
  // frequent words; a word below them at every level cannot reach the row.
  std::unordered_map<std::wstring, RankedWord> candidates;
  const auto add = [&](const std::wstring& key, const std::wstring& word) {
    RankedWord& entry = candidates[key];
    if (entry.key.empty()) {
      entry.key = key;
      entry.word = word;
    }
  };
  for (const Level* level : {&triple, &pair, &listed}) {
    if (level->followers == nullptr) continue;
    size_t taken = 0;
    for (const NextWord& word : level->followers->words) {
      if (taken >= kCandidatesPerList) break;
      if (!Fits(word.key, prefix)) continue;
      add(word.key, word.word);
      ++taken;
    }
  }
  // The next word after a word is one that followed it somewhere: any word
  // at all fills the row no better (measured with the keystroke benchmark).
  if (!prefix.empty() || context.previous.empty()) {
    for (const CompletionWord* word : MostFrequent(index.words, index.wordsByCount, prefix)) {
      add(word->key, word->word);
    }
    if (start != nullptr) {
      for (const NextWord* word : MostFrequent(start->words, start->byCount, prefix)) {
        add(word->key, word->word);
      }
    }
  }
  const double own = static_cast<double>(index.wordTotal);
  const double startTotal = start == nullptr ? 0.0 : static_cast<double>(start->total);
  const double startWeight = startTotal > 0 ? kStartWordsWeight : 0.0;
  std::vector<RankedWord> ranked;
  std::vector<uint32_t> recency;
  ranked.reserve(candidates.size());
  for (auto& entry : candidates) {
    RankedWord& candidate = entry.second;
    const CompletionWord* mine = FindWord(index.words, candidate.key);
    double unigram = 0;
    if (own + startWeight > 0) {
      const double ownCount = mine == nullptr ? 0.0 : static_cast<double>(mine->count);
      const NextWord* general = start == nullptr ? nullptr : FindWord(start->words, candidate.key);
      const double startShare =
          general == nullptr || startTotal <= 0 ? 0.0 : static_cast<double>(general->count) / startTotal;
      unigram = (ownCount + startWeight * startShare) / (own + startWeight);
    }
    double general = unigram;
    if (listed.Known()) {
      general = kStartPairsWeight * listed.Count(candidate.key) / listed.total +
                (1.0 - kStartPairsWeight) * unigram;
    }
    candidate.score = triple.Mixed(candidate.key, pair.Mixed(candidate.key, general));
    if (mine != nullptr) candidate.word = mine->word;
    ranked.push_back(std::move(candidate));
    recency.push_back(mine == nullptr ? 0 : mine->recency);
  }
  if (scoreSum != nullptr) {
    *scoreSum = 0;
    for (const RankedWord& word : ranked) *scoreSum += word.score;
  }
  std::vector<size_t> order(ranked.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  const size_t wanted = std::min(limit, order.size());
  std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(wanted), order.end(),
                    [&](size_t a, size_t b) {
                      if (ranked[a].score != ranked[b].score) return ranked[a].score > ranked[b].score;
                      if (recency[a] != recency[b]) return recency[a] > recency[b];
                      return ranked[a].key < ranked[b].key;
                    });
  std::vector<RankedWord> best;
  best.reserve(wanted);
  for (size_t i = 0; i < wanted; ++i) best.push_back(std::move(ranked[order[i]]));
  return best;
}

}  // namespace parlix
