// The row's ranking: two words of context before one, one before the
// words written at all, the first word of a text from how one's texts
// begin, words in the form last written, never a word with a digit, and a
// bounded number of first words however many texts were sent.
#include "util/text/TextUtil.h"
#include "words/Completion.h"
#include "words/LearnedPairs.h"
#include "words/LearnedWords.h"
#include "words/Prediction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace parlix;

namespace {

using Words = std::vector<std::wstring>;

LearnedWords LearnedFrom(const Words& texts) {
  LearnedWords learned;
  for (const std::wstring& text : texts) LearnText(learned, text);
  return learned;
}

// A word of letters only for `i`: "ba", "ca", ..., "bb", ...
std::wstring LetterWord(size_t i) {
  std::wstring word;
  do {
    word += static_cast<wchar_t>(L'b' + i % 24);
    i /= 24;
  } while (i > 0);
  return word + L"a";
}

TEST(Ranking, ContextOfTwoWordsThenOneThenTheWordsWritten) {
  const LearnedWords learned =
      LearnedFrom({L"I will call you", L"I will call him", L"we will write soon",
                   L"we will write back", L"they will see", L"ask Anna", L"ask Anna now"});
  const CompletionIndex index = BuildCompletionIndex(&learned, {});
  const struct {
    const wchar_t* typed;
    Words words;
  } cases[] = {
      // After "I will" twice "call": it leads, before what follows "will".
      {L"so I will ", {L"call", L"write", L"see"}},
      {L"and we will ", {L"write", L"call", L"see"}},
      // Seen once after "they will", still surer than the other followers.
      {L"so they will ", {L"see", L"write", L"call"}},
      // Two words never seen together: what followed "will", of equal
      // counts the more recently written first.
      {L"you will ", {L"write", L"call", L"see"}},
      // A word being typed: the follower that fits first, then words written.
      {L"we will c", {L"call"}},
      {L"I will w", {L"write", L"will"}},
      {L"you will s", {L"see", L"soon"}},
      // The form last written, with the letters as typed.
      {L"please ask ", {L"Anna"}},
      {L"please ask an", {L"anna"}},
      // Nothing followed "now": no next word, however many words are known.
      {L"right now ", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.typed));
    EXPECT_EQ(PredictWords(index, c.typed), c.words);
  }
}

TEST(Ranking, TheFirstWordOfATextFromHowTextsBegin) {
  const LearnedWords learned =
      LearnedFrom({L"hey mia", L"hey sam", L"ok cool", L"thanks", L"hey leo"});
  const CompletionIndex index = BuildCompletionIndex(&learned, {L"one sec"});
  const struct {
    const wchar_t* typed;
    Words words;
  } cases[] = {
      // Three texts began with "hey"; of the single starts the more recent
      // first, but "one" is also a word written (in the quick text) and "ok"
      // is too short to be kept as one; then words written.
      {L"", {L"hey", L"thanks", L"one", L"ok", L"leo"}},
      {L"h", {L"hey"}},
      {L"o", {L"one", L"ok"}},
      {L"  ", {L"hey", L"thanks", L"one", L"ok", L"leo"}},  // blanks before it are nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.typed));
    EXPECT_EQ(PredictWords(index, c.typed), c.words);
  }
  // Written with capitals, a first word is shown so.
  const LearnedWords capital = LearnedFrom({L"Hello there", L"Hello you"});
  EXPECT_EQ(PredictWords(BuildCompletionIndex(&capital, {}), L"")[0], L"Hello");
}

TEST(Ranking, NeverAWordWithADigit) {
  const LearnedWords learned = LearnedFrom(
      {L"2nd floor please", L"call 911 now", L"room 2b please", L"call 911 now please"});
  const CompletionIndex index = BuildCompletionIndex(&learned, {L"4u only"});
  const auto hasDigit = [](const Words& words) {
    for (const std::wstring& word : words) {
      for (wchar_t c : word) {
        if (c >= L'0' && c <= L'9') return true;
      }
    }
    return false;
  };
  for (const wchar_t* typed : {L"", L"2", L"call ", L"call 9", L"room ", L"at room ", L"r"}) {
    SCOPED_TRACE(WideToUtf8(typed));
    EXPECT_FALSE(hasDigit(PredictWords(index, typed)));
  }
  for (const NextWord& word : index.first.words) EXPECT_FALSE(HasDigit(word.key)) << WideToUtf8(word.key);
}

TEST(Ranking, FirstWordsStayBoundedByTheTextsKept) {
  Words texts;
  for (size_t i = 0; i < kMaxLearnedTexts + 200; ++i) texts.push_back(LetterWord(i) + L" end");
  const LearnedWords learned = LearnedFrom(texts);
  const Words quick = {L"yes", L"no thanks"};
  const CompletionIndex index = BuildCompletionIndex(&learned, quick);
  EXPECT_LE(index.first.words.size(), kMaxLearnedTexts + quick.size());
  EXPECT_EQ(index.first.total, learned.texts.size() + quick.size());
  EXPECT_EQ(PredictWords(index, L"").size(), kPredictedWordCount);
  EXPECT_EQ(PredictWords(index, L"", 2).size(), 2u);
  // The texts kept are the latest: the first words of the earliest left.
  for (const NextWord& word : index.first.words) EXPECT_NE(word.key, LetterWord(0));
}

TEST(Offer, AnEarlierTextAsFarAsTheTextsThatBeginSoGoOnAlike) {
  const LearnedWords learned = LearnedFrom(
      {L"are you at home right now", L"are you still coming on sunday", L"ok cool, see you later",
       L"ok cool, see you friday", L"dr Okafor", L"dr Okafor and Siobhan", L"thanks",
       L"thanks, see you tomorrow", L"I was at Tesco", L"I was at Tim's"});
  const CompletionIndex index = BuildCompletionIndex(&learned, {});
  const struct {
    const wchar_t* typed;
    const wchar_t* offer;
  } cases[] = {
      {L"ar", L"e you "},                  // they part at the next word
      {L"are you a", L"t home right now"},  // only one goes on so
      {L"ok ", L"cool, see you "},
      // The word "Okafor" is sure; a text that ends the word otherwise is not.
      {L"ok", L"afor"},
      {L"ok cool, see you ", L""},          // parted right there
      // A shorter text that the latest begins with is no other way on.
      {L"dr", L" Okafor and Siobhan"},
      {L"th", L"anks, see you tomorrow"},
      // Parted inside "Tesco" and "Tim's": up to before that word.
      {L"I w", L"as at "},
      {L"I was at T", L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.typed));
    EXPECT_EQ(FindCompletion(index, c.typed), std::wstring(c.offer));
  }
}

TEST(Offer, TheRestOfAWordOnlyWhenItIsHalfOfThoseThatBeginSo) {
  const LearnedWords learned =
      LearnedFrom({L"tomato soup", L"tomorrow then", L"tombola", L"tomorrow again"});
  const CompletionIndex index = BuildCompletionIndex(&learned, {});
  const struct {
    const wchar_t* typed;
    const wchar_t* offer;
  } cases[] = {
      {L"see tom", L"orrow"},  // twice of four
      {L"see toma", L"to"},    // the only one
      {L"see tomb", L"ola"},
      {L"see tomx", L""},
      {L"see t", L""},         // one letter: nothing yet
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.typed));
    EXPECT_EQ(FindCompletion(index, c.typed), std::wstring(c.offer));
  }
  // Three words alike: none is half of them.
  const LearnedWords even = LearnedFrom({L"tomato soup", L"tomorrow then", L"tombola"});
  EXPECT_EQ(FindCompletion(BuildCompletionIndex(&even, {}), L"see tom"), L"");
}

}  // namespace
