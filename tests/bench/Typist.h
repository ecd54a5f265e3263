// The simulated typist of the keystroke benchmark: it knows the text to
// send and takes an aid only when it gives exactly what comes next.
//
// Every character costs one key (a capital too, Shift+Enter for a line
// break too), Enter one more. With the inline offer, after each character it
// looks at the offer as the input box would show it (words/Completion, the
// box's own code) and presses Right only when the offer is exactly what
// comes next. With the row of predicted words (words/Prediction) it presses
// Alt+digit (two keys) when one of the row's words, with the blank the row
// puts after it, is exactly what comes next and saves a key. With recall, a
// text sent before costs Up as often as it lies back, then Enter; the
// typist takes the cheapest way.
#pragma once

#include "words/Completion.h"

#include <cstddef>
#include <string>
#include <vector>

namespace bench {

struct Script {
  std::vector<std::wstring> quickTexts;
  std::vector<std::wstring> texts;
  size_t secondWeek = 0;  // index of the first text of the second week
};

// One text sent per line; "\n" inside a line is a line break; "quick: ..."
// lines are quick texts, "week: 2" starts the second week, "#" a note.
bool ReadScript(const std::wstring& path, Script& script);

struct Aids {
  bool recall = false;
  bool offer = false;
  bool row = false;
};

// How a text was typed.
struct Typed {
  size_t keys = 0;
  size_t accepted = 0;      // offers taken with Right
  size_t rowTaken = 0;      // row words taken with Alt+digit
  size_t nextOffered = 0;   // next words offered right after a blank
  size_t nextRight = 0;     // of them, the word that came next
  size_t startOffered = 0;  // the same from the start list
  size_t startRight = 0;
  size_t offersShown = 0;   // inline offers shown, each once while it lasts
  size_t offersRight = 0;   // of them, exactly what came next
  size_t textOffersShown = 0;  // of the offers, those that go past the word
  size_t textOffersRight = 0;
  std::wstring sent;        // what Enter sends (trimmed as the box does)
};

// One step of the typist: where in the text it stood, what the offer and
// the row showed there, and the keys it pressed.
struct Step {
  size_t at = 0;
  std::wstring offer;
  std::vector<std::wstring> row;
  size_t keys = 0;
  size_t advanced = 0;  // characters the keys put in
};

// Types `text` with the aids `aids` (recall aside) of `index`; `timesMs`
// gets the time of the offer's and the row's lookups after each key, and
// `steps` each step.
Typed TypeText(const parlix::CompletionIndex& index, const Aids& aids, const std::wstring& text,
               std::vector<double>* timesMs = nullptr, std::vector<Step>* steps = nullptr);

}  // namespace bench
