#include "speech/worker/PartPlan.h"

#include "speech/ClauseSplit.h"

#include <vector>

namespace parlix {
namespace {

// The pace is measured on the texts of the moment; a longer sentence or a
// busier machine may make the next one slower.
constexpr double kPaceMargin = 1.25;
// A new measurement counts this much; the rest is what came before.
constexpr double kPaceWeight = 0.5;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The ends of the sentences of `text` after `from` (each just after its mark,
// the last at text.size()), as the library splits them.
std::vector<size_t> SentenceEnds(const std::string& text, size_t from) {
  std::vector<size_t> ends;
  for (size_t i = from; i < text.size(); ++i) {
    const char c = text[i];
    if ((c == '.' || c == '!' || c == '?') && (i + 1 == text.size() || IsBlank(text[i + 1]))) {
      ends.push_back(i + 1);
    }
  }
  if (ends.empty() || ends.back() != text.size()) ends.push_back(text.size());
  return ends;
}

// Speech is about proportional to the text it says: with a first part of
// `first` bytes playing, each later sentence must be made before the parts
// before it have played.
bool RestKeepsUp(const std::vector<size_t>& ends, size_t cut, size_t first, double pace) {
  double made = 0;
  double played = static_cast<double>(first);
  size_t start = cut;
  for (size_t end : ends) {
    if (end <= cut) continue;
    const double bytes = static_cast<double>(end - start);
    made += pace * bytes;
    if (made > played) return false;
    played += bytes;
    start = end;
  }
  return true;
}

}  // namespace

void SpeechPace::Note(double synthesisMs, double speechMs) {
  if (speechMs <= 0 || synthesisMs < 0) return;
  const double measured = synthesisMs / speechMs;
  synthesisPerSpeech = synthesisPerSpeech <= 0
                           ? measured
                           : kPaceWeight * measured + (1 - kPaceWeight) * synthesisPerSpeech;
}

size_t FirstPartEnd(const std::string& text, bool splitFirstClause, const SpeechPace& pace) {
  const size_t clause = splitFirstClause ? FirstClauseEnd(text) : 0;
  if (pace.synthesisPerSpeech <= 0) return clause;
  const double factor = pace.synthesisPerSpeech * kPaceMargin;
  const std::vector<size_t> ends = SentenceEnds(text, 0);
  if (clause > 0 && RestKeepsUp(ends, clause, clause, factor)) return clause;
  for (size_t i = 0; i < ends.size(); ++i) {
    if (!RestKeepsUp(ends, ends[i], ends[i], factor)) continue;
    return i == 0 ? 0 : ends[i];
  }
  return 0;
}

}  // namespace parlix
