// Where a text's first part ends, so that every later part is ready before
// the one before it has played. The library makes the rest of a text one
// sentence after another, each handed over as soon as it is made; the only
// choice left is how much the listener hears first. A short first part
// followed by a long sentence leaves the call silent while that sentence is
// made, so the first part grows (a clause, a sentence, several sentences)
// until, at the voice's measured pace, the rest keeps up. Plain data; any
// thread.
#pragma once

#include <cstddef>
#include <string>

namespace parlix {

// How fast a voice works, measured from its own syntheses.
struct SpeechPace {
  // Time to make speech / its length (the real-time factor); 0: not measured.
  double synthesisPerSpeech = 0;
  // Notes one synthesis: how long it took and how much speech it made.
  void Note(double synthesisMs, double speechMs);
};

// The length in bytes of the first part of `text` (UTF-8): 0 when it is the
// text's first sentence (or the whole text), as the library hands it over by
// itself; otherwise the first clause (only with `splitFirstClause`), or the
// end of the sentence after which the rest keeps up, text.size() at most.
// Without a measured pace: the first clause when cut, else 0.
size_t FirstPartEnd(const std::string& text, bool splitFirstClause, const SpeechPace& pace);

}  // namespace parlix
