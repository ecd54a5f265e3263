#include "Typist.h"

#include "BenchTiming.h"
#include "util/files/FileUtil.h"
#include "util/text/TextUtil.h"
#include "words/Prediction.h"

#include <algorithm>

namespace bench {
namespace {

bool IsWordPart(wchar_t c) { return parlix::IsWordCharacter(c) || c == L'\''; }

// The offer is the next word of `rest` exactly, up to its end.
bool IsNextWord(const std::wstring& offer, const std::wstring& rest) {
  if (offer.empty() || rest.compare(0, offer.size(), offer) != 0) return false;
  return offer.size() == rest.size() || !IsWordPart(rest[offer.size()]);
}

}  // namespace

bool ReadScript(const std::wstring& path, Script& script) {
  std::string bytes;
  if (!parlix::ReadWholeFile(path, bytes)) return false;
  const std::wstring all = parlix::Utf8ToWide(bytes);
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find(L'\n', start);
    if (end == std::wstring::npos) end = all.size();
    std::wstring line = all.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    if (line.empty() || line[0] == L'#') continue;
    size_t escape;
    while ((escape = line.find(L"\\n")) != std::wstring::npos) line.replace(escape, 2, L"\n");
    if (line == L"week: 2") {
      script.secondWeek = script.texts.size();
    } else if (line.compare(0, 7, L"quick: ") == 0) {
      script.quickTexts.push_back(line.substr(7));
    } else {
      script.texts.push_back(line);
    }
  }
  return !script.texts.empty();
}

Typed TypeText(const parlix::CompletionIndex& index, const Aids& aids, const std::wstring& text,
               std::vector<double>* timesMs, std::vector<Step>* steps) {
  Typed typed;
  std::wstring offer;
  // After each change of the text: the offer (unless given) and the row,
  // as the box computes them.
  std::vector<std::wstring> row;
  std::wstring lastShown;
  const auto look = [&](bool offerKnown, wchar_t typedCharacter) {
    const double start = NowMs();
    if (aids.offer && !offerKnown) {
      offer = typedCharacter == 0
                  ? parlix::FindCompletion(index, typed.sent)
                  : parlix::OfferAfterTyping(index, offer, typedCharacter, typed.sent);
    }
    if (aids.row) row = parlix::PredictWords(index, typed.sent);
    if (timesMs != nullptr) timesMs->push_back(NowMs() - start);
    // An offer that only lost the letter just typed is the same offer.
    if (aids.offer && !offer.empty() && (lastShown.size() < 2 || offer != lastShown.substr(1))) {
      const bool pastTheWord =
          std::find_if(offer.begin(), offer.end(), [](wchar_t c) { return !IsWordPart(c); }) !=
          offer.end();
      const bool right = typed.sent.size() <= text.size() &&
                         text.compare(typed.sent.size(), offer.size(), offer) == 0;
      ++typed.offersShown;
      if (right) ++typed.offersRight;
      if (pastTheWord) ++typed.textOffersShown;
      if (pastTheWord && right) ++typed.textOffersRight;
    }
    lastShown = offer;
    // A next word offered: not the rest of an earlier text kept over the blank.
    if (aids.offer && !offer.empty() && !typed.sent.empty() && typed.sent.back() == L' ' &&
        offer == parlix::NextWordOffer(index, typed.sent)) {
      const bool listed = parlix::LikeliestNextWord(index, typed.sent).fromStartList;
      ++(listed ? typed.startOffered : typed.nextOffered);
      if (typed.sent.size() <= text.size() && IsNextWord(offer, text.substr(typed.sent.size()))) {
        ++(listed ? typed.startRight : typed.nextRight);
      }
    }
  };
  look(false, 0);
  while (typed.sent.size() < text.size()) {
    const std::wstring rest = text.substr(typed.sent.size());
    const size_t keysBefore = typed.keys;
    if (steps != nullptr) steps->push_back({typed.sent.size(), offer, row, 0});
    // Each way out of this step notes its keys.
    struct Count {
      std::vector<Step>* steps;
      const Typed& typed;
      size_t keysBefore;
      ~Count() {
        if (steps == nullptr) return;
        steps->back().keys = typed.keys - keysBefore;
        steps->back().advanced = typed.sent.size() - steps->back().at;
      }
    } count{steps, typed, keysBefore};
    // What each aid would save: Right costs one key, Alt+digit two.
    const bool offerFits = !offer.empty() && rest.compare(0, offer.size(), offer) == 0;
    const size_t offerGain = offerFits ? offer.size() - 1 : 0;
    std::wstring rowAddition;
    for (const std::wstring& word : row) {
      const std::wstring addition = parlix::PredictedWordAddition(typed.sent, word);
      // The blank after the word is what comes next, or the end of the
      // text, which the box trims away when it sends.
      const bool fits = rest.compare(0, addition.size(), addition) == 0 || rest + L" " == addition;
      if (fits && addition.size() > 2 && addition.size() > rowAddition.size()) rowAddition = addition;
    }
    const size_t rowGain = rowAddition.empty() ? 0 : rowAddition.size() - 2;
    if (offerGain > 0 && offerGain >= rowGain) {
      typed.sent += offer;  // Right
      ++typed.keys;
      ++typed.accepted;
      offer.clear();
      look(true, 0);
      continue;
    }
    if (rowGain > 0) {
      // Alt+digit: the box is given the word's characters as if typed.
      typed.keys += 2;
      ++typed.rowTaken;
      for (size_t i = 0; i + 1 < rowAddition.size(); ++i) {
        typed.sent += rowAddition[i];
        if (aids.offer) offer = parlix::OfferAfterTyping(index, offer, rowAddition[i], typed.sent);
      }
      typed.sent += L' ';
      look(false, L' ');
      continue;
    }
    const wchar_t c = rest[0];
    typed.sent += c;
    ++typed.keys;
    look(false, c == L'\n' ? L'\r' : c);
  }
  ++typed.keys;  // Enter
  typed.sent = parlix::TrimBlanks(typed.sent);
  return typed;
}

}  // namespace bench
