// The next word and the row of predicted words: the learned pairs (bounded,
// no word with a digit, kept in the words file), the start list (read
// leniently; the shipped one), the next word offered after a blank only when
// likely enough, the row's words in their order, and which voices get the
// start list.
#include "typing/StartList.h"
#include "util/text/TextUtil.h"
#include "words/Completion.h"
#include "words/LearnedPairs.h"
#include "words/LearnedWords.h"
#include "words/Prediction.h"
#include "words/StartWords.h"
#include "words/file/WordsFile.h"

#include "FakeHost.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

using namespace parlix;
using testing_support::FakeHost;
using testing_support::ScratchDir;
using testing_support::WriteTextFile;

namespace {

using Words = std::vector<std::wstring>;

uint32_t PairCount(const LearnedWords& learned, const std::wstring& previous,
                   const std::wstring& key) {
  for (const LearnedPair& pair : learned.pairs) {
    if (pair.previous == previous && pair.key == key) return pair.count;
  }
  return 0;
}

// A word of letters only, different for every i.
std::string LetterWord(size_t i) {
  std::string word = "w";
  do {
    word += static_cast<char>('a' + i % 26);
    i /= 26;
  } while (i > 0);
  return word + "x";
}

std::wstring Pair(size_t i) { return Utf8ToWide(LetterWord(i)); }

LearnedWords LearnedFrom(const Words& texts) {
  LearnedWords learned;
  for (const std::wstring& text : texts) LearnText(learned, text);
  return learned;
}

// ---- Learned pairs ---------------------------------------------------------

TEST(LearnedPairs, NeighboursWithinALineWithoutDigitsInTheirLastForm) {
  const LearnedWords learned =
      LearnedFrom({L"See you on Tuesday", L"see You at 10 tomorrow\nbye now", L"I'm at home"});
  const struct {
    const wchar_t* previous;
    const wchar_t* key;
    uint32_t count;
  } cases[] = {
      {L"see", L"you", 2},       // case ignored in the key
      {L"you", L"on", 1},
      {L"on", L"tuesday", 1},
      {L"you", L"at", 1},
      {L"at", L"10", 0},         // a word with a digit is never learned
      {L"10", L"tomorrow", 0},
      {L"tomorrow", L"bye", 0},  // not across a line break
      {L"bye", L"now", 1},
      {L"i'm", L"at", 1},        // an apostrophe inside a word belongs to it
      {L"at", L"home", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(std::wstring(c.previous) + L" " + c.key));
    EXPECT_EQ(PairCount(learned, c.previous, c.key), c.count);
  }
  EXPECT_EQ(learned.pairs.size(), 7u);
  // The newest use is last and gives the form.
  EXPECT_EQ(learned.pairs.back().key, L"home");
  for (const LearnedPair& pair : learned.pairs) {
    if (pair.key == L"you") {
      EXPECT_EQ(pair.word, L"You");
    }
  }
}

TEST(LearnedPairs, BoundedByLeastUseThenLeastRecentKeepingTheOrder) {
  LearnedWords learned;
  const size_t last = kMaxLearnedPairs + 2;
  for (size_t i = 0; i <= last; ++i) {
    // Pairs 5, 9 and the newest are used once, all others twice.
    CountPair(learned, Pair(i), L"next", i == 5 || i == 9 || i == last ? 1 : 2);
  }
  KeepPairBound(learned);
  ASSERT_EQ(learned.pairs.size(), kMaxLearnedPairs);
  const auto has = [&learned](size_t i) { return PairCount(learned, Pair(i), L"next") != 0; };
  EXPECT_FALSE(has(5));
  EXPECT_FALSE(has(9));
  EXPECT_FALSE(has(0)) << "of equal counts the least recent goes";
  EXPECT_TRUE(has(1));
  EXPECT_TRUE(has(last)) << "the newest pairs stay, so that a new pair can grow";
  EXPECT_EQ(learned.pairs.front().previous, Pair(1));
  EXPECT_EQ(learned.pairs.back().previous, Pair(last));
  // LearnText keeps the bound too, and what it learned stays.
  LearnText(learned, L"brand new words");
  EXPECT_EQ(learned.pairs.size(), kMaxLearnedPairs);
  EXPECT_EQ(PairCount(learned, L"new", L"words"), 1u);
  EXPECT_EQ(PairCount(learned, L"brand", L"new"), 1u);
  EXPECT_FALSE(has(1));
  EXPECT_FALSE(has(2));
}

class PairsFileTest : public ::testing::Test {
 protected:
  ScratchDir dir_;
  std::wstring path_ = dir_ / L"Parlix_words.json";
  FakeHost log_;
};

TEST_F(PairsFileTest, SavedAndReadBackInOrder) {
  const LearnedWords learned = LearnedFrom({L"Can you hear me?", L"can You", L"Zo\u00EB said hi"});
  ASSERT_TRUE(SaveLearnedWords(learned, path_));
  LearnedWords read;
  ASSERT_EQ(LoadWordsFile(path_, read), kWordsRead);
  ASSERT_EQ(read.pairs.size(), learned.pairs.size());
  for (size_t i = 0; i < read.pairs.size(); ++i) {
    EXPECT_EQ(read.pairs[i].previous, learned.pairs[i].previous);
    EXPECT_EQ(read.pairs[i].word, learned.pairs[i].word);
    EXPECT_EQ(read.pairs[i].key, learned.pairs[i].key);
    EXPECT_EQ(read.pairs[i].count, learned.pairs[i].count);
  }
}

TEST_F(PairsFileTest, ReadLenientlyAndWithinTheBound) {
  std::string pairs;
  for (size_t i = 0; i < kMaxLearnedPairs + 2; ++i) {
    pairs += "[\"" + LetterWord(i % 100) + "\", \"v" + LetterWord(i) + "\", 1], ";
  }
  ASSERT_TRUE(WriteTextFile(
      path_,
      "{\"Texts\": [], \"Words\": [], \"Pairs\": [" + pairs +
          "[\"see\", \"You\", 3], [\"SEE\", \"you\", 4],"
          "[\"at\", \"10\", 5], [\"at\", \" \", 5], [3, \"x\", 5], [\"alone\", 5],"
          "[\"a\", \"b\", 0], [\"a\", \"b\", 1.5], [\"a\", \"b\", -2], [\"a\", \"b\", 1, 2],"
          "{\"Previous\": \"a\", \"Word\": \"b\", \"Count\": 1}, \"loose\", null, 7]}"));
  LearnedWords read;
  ASSERT_EQ(LoadWordsFile(path_, read), kWordsRead);
  ASSERT_EQ(read.pairs.size(), kMaxLearnedPairs);
  EXPECT_EQ(PairCount(read, L"see", L"you"), 7u) << "a pair listed twice counts once, with both";
  EXPECT_EQ(PairCount(read, L"at", L"10"), 0u);
  EXPECT_EQ(PairCount(read, L"a", L"b"), 0u);
  // 20,003 usable pairs: the three least recent of the least used went.
  EXPECT_EQ(PairCount(read, Pair(0), L"v" + Pair(0)), 0u);
  EXPECT_EQ(PairCount(read, Pair(2), L"v" + Pair(2)), 0u);
  EXPECT_EQ(PairCount(read, Pair(3), L"v" + Pair(3)), 1u);
  EXPECT_EQ(log_.lines(), std::vector<std::string>{});
}

TEST_F(PairsFileTest, AnOlderFileWithoutPairsStillReads) {
  ASSERT_TRUE(WriteTextFile(path_, "{\"Texts\": [\"hello there\"], \"Words\": []}"));
  LearnedWords read;
  ASSERT_EQ(LoadWordsFile(path_, read), kWordsRead);
  EXPECT_EQ(read.texts, Words{L"hello there"});
  EXPECT_TRUE(read.pairs.empty());
}

// ---- The start list --------------------------------------------------------

TEST(StartWords, ReadLenientlySortedWithFollowersMostFrequentFirst) {
  StartWords start;
  ASSERT_TRUE(ParseStartWords("500 the\r\n300 you\nbad line\nnocount\n0 zero\n2 the\n"
                              "40 Tuesday\n99999999999 huge\n#pairs\n70 thank you\n"
                              "30 see you\n50 see them\n5 see\n1 thank YOU\n",
                              start));
  std::vector<std::wstring> keys;
  for (const NextWord& word : start.words) keys.push_back(word.key);
  EXPECT_EQ(keys, (Words{L"huge", L"the", L"tuesday", L"you"}));
  EXPECT_EQ(start.words[1].count, 500u) << "a word listed twice keeps its first count";
  EXPECT_EQ(start.words[0].count, UINT32_MAX);
  EXPECT_EQ(start.words[2].word, L"Tuesday");
  const Followers& see = start.next.at(L"see");
  ASSERT_EQ(see.words.size(), 2u);
  EXPECT_EQ(see.words[0].word, L"them");
  EXPECT_EQ(see.total, 80u);
  EXPECT_EQ(start.next.at(L"thank").total, 71u);
  EXPECT_FALSE(ParseStartWords("#pairs\n70 thank you\n", start)) << "no words, no list";
  EXPECT_FALSE(ParseStartWords("", start));
}

TEST(StartWords, TheShippedListIsSmallAndGeneral) {
  std::string bytes;
  ASSERT_TRUE(testing_support::ReadFileBytes(PARLIX_START_WORDS_FILE, bytes));
  EXPECT_LT(bytes.size(), 1024u * 1024u);
  StartWords start;
  ASSERT_TRUE(ParseStartWords(bytes, start));
  EXPECT_GE(start.words.size(), 10000u);
  EXPECT_GE(start.next.size(), 1000u);
  for (const NextWord& word : start.words) {
    ASSERT_FALSE(HasDigit(word.word)) << WideToUtf8(word.word);
  }
  const Followers& thank = start.next.at(L"thank");
  EXPECT_EQ(thank.words.front().word, L"you");
}

// ---- The next word ---------------------------------------------------------

// An index of what `sent` teaches and, when given, the start list.
CompletionIndex IndexOf(const Words& sent, const StartWords* start = nullptr,
                        const Words& quickTexts = {}) {
  static LearnedWords learned;
  learned = LearnedFrom(sent);
  CompletionIndex index = BuildCompletionIndex(&learned, quickTexts);
  index.start = start;
  return index;
}

StartWords SmallStartList() {
  StartWords start;
  ParseStartWords("900 the\n800 to\n700 you\n600 that\n500 this\n400 they\n300 there\n"
                  "50 tuesday\n10 tiny\n650 I\n300 I'm\n#pairs\n90 see you\n10 see the\n"
                  "99 thank you\n50 will be\n50 will the\n40 is the\n30 is that\n"
                  "20 fine thanks\n10 so I'm\n",
                  start);
  return start;
}

TEST(NextWord, OfferedAfterABlankOnlyWhenLikelyEnough) {
  const CompletionIndex index = IndexOf({L"See you soon", L"see you later", L"see you soon",
                                         L"I will call", L"I will write", L"Thank you, Anna",
                                         L"was it Anna", L"ask Anna", L"ask Anna", L"ask Anna"});
  const struct {
    const wchar_t* typed;
    const wchar_t* offer;
  } cases[] = {
      {L"please see ", L"you"},     // "you" after "see" 3 times of 3
      // After "see you": "soon" in two texts, "later" in one; counted as of
      // four, two are not yet likely enough.
      {L"we see you ", L""},
      // "call" and "write" once each after "I will": the earlier texts part
      // there, so neither is offered.
      {L"I will ", L""},
      {L"I will c", L"all"},
      {L"thank ", L"you, Anna"},    // once only, but the text it begins goes on
      {L"it was ", L""},            // "it" once after "was": no certainty
      {L"so ask ", L"Anna"},        // three times of three, in its form as sent
      {L"see\n", L""},              // a line break is no blank
      {L"   ", L""},                // no word before
      {L"", L""},
      {L"see  ", L"you"},           // two blanks are a blank
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.typed));
    EXPECT_EQ(FindCompletion(index, c.typed), std::wstring(c.offer));
  }
}

TEST(NextWord, TheStartListsNextWordsAreNotOfferedInlineButItsWordsComplete) {
  const StartWords start = SmallStartList();
  const CompletionIndex index = IndexOf({L"Thursday is fine"}, &start);
  EXPECT_EQ(FindCompletion(index, L"thank "), L"");
  const NextWordGuess guess = LikeliestNextWord(index, L"thank ");
  EXPECT_EQ(guess.word, L"you");
  EXPECT_TRUE(guess.fromStartList);
  EXPECT_DOUBLE_EQ(guess.share, 1.0);
  // One's own words first, then the start list's most frequent.
  EXPECT_EQ(FindCompletion(index, L"on thu"), L"rsday");
  EXPECT_EQ(FindCompletion(index, L"on tu"), L"esday");
  EXPECT_EQ(FindCompletion(index, L"th"), L"ursday is fine");
  // "the" is not half of the likely words that begin with "th"; "this" is
  // all of those with "thi".
  EXPECT_EQ(FindCompletion(IndexOf({}, &start), L"see th"), L"");
  EXPECT_EQ(FindCompletion(IndexOf({}, &start), L"see thi"), L"s");
  EXPECT_EQ(FindCompletion(IndexOf({}, &start), L"is tha"), L"t");
  EXPECT_EQ(FindCompletion(index, L"xq"), L"");
  const CompletionIndex without = IndexOf({L"Thursday is fine"});
  EXPECT_EQ(FindCompletion(without, L"on tu"), L"");
}

// ---- The row ---------------------------------------------------------------

TEST(PredictionRow, WordsInTheirOrder) {
  const StartWords start = SmallStartList();
  const CompletionIndex index = IndexOf(
      {L"see Thomas today", L"see Thomas again", L"see them", L"they said", L"tiny thing",
       L"tiny thing"},
      &start);
  const struct {
    const wchar_t* typed;
    Words words;
  } cases[] = {
      // After "see": its followers, one's own and the start list's, scored
      // together: the start list is nearly sure of "see you", one's own
      // "them", once among two words, is no certainty.
      {L"we see ", {L"Thomas", L"you", L"them", L"the"}},
      // The word being typed: what followed "see" first, then the words
      // written most, the start list's frequent ones weighing more than
      // one's own few uses while one has written little.
      {L"see Th", {L"Thomas", L"Them", L"The", L"That", L"This"}},
      // The first word of a text: how one's texts began ("they" once, as
      // "tiny", but more common), then the most frequent words.
      {L"T", {L"They", L"Tiny", L"The", L"To", L"That"}},
      {L"tin", {L"tiny"}},
      {L"xq", {}},
      {L"", {L"see", L"they", L"tiny", L"the", L"to"}},  // nothing typed: how texts begin
      {L"Hello. see ", {L"Thomas", L"you", L"them", L"the"}},
      {L"it is ", {L"the", L"that"}},  // the start list's alone
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.typed));
    EXPECT_EQ(PredictWords(index, c.typed), c.words);
  }
}

TEST(PredictionRow, AtMostTheLimitAndNoShortWords) {
  const StartWords start = SmallStartList();
  const CompletionIndex index = IndexOf({}, &start);
  const Words five = PredictWords(index, L"t");
  EXPECT_EQ(five, (Words{L"the", L"to", L"that", L"this", L"they"}));
  EXPECT_EQ(PredictWords(index, L"t", 2), (Words{L"the", L"to"}));
  // "I" is too short to be worth a place; "I'm" keeps the letter as typed.
  EXPECT_EQ(PredictWords(index, L"i"), Words{L"i'm"});
}

TEST(PredictionRow, WhatAWordAdds) {
  const struct {
    const wchar_t* typed;
    const wchar_t* word;
    const wchar_t* addition;
  } cases[] = {
      {L"see you on Tu", L"Tuesday", L"esday "},
      {L"see you on tu", L"tuesday", L"esday "},
      {L"see you ", L"soon", L"soon "},
      {L"", L"Hello", L"Hello "},
      {L"it's", L"it's", L" "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.typed));
    EXPECT_EQ(PredictedWordAddition(c.typed, c.word), std::wstring(c.addition));
  }
}

TEST(PredictionRow, FollowsHowThePersonWrites) {
  const StartWords start = SmallStartList();
  // Lower case throughout: no capital at the start of a sentence, "i".
  const CompletionIndex lower =
      IndexOf({L"ok i will", L"yeah i see", L"no. i will be there"}, &start);
  EXPECT_EQ(PredictWords(lower, L"it's fine. "), Words{L"thanks"});
  EXPECT_EQ(PredictWords(lower, L"and so "), Words{L"i'm"});
  EXPECT_EQ(PredictWords(lower, L"no. i will "), (Words{L"be", L"the"}));
  const CompletionIndex capital = IndexOf({L"OK. I will", L"Yes I see"}, &start);
  EXPECT_EQ(PredictWords(capital, L"It's fine. "), Words{L"Thanks"});
  EXPECT_EQ(PredictWords(capital, L"It's fine.\n"), Words{L"Thanks"});
  EXPECT_EQ(PredictWords(capital, L"And so "), Words{L"I'm"});
  EXPECT_EQ(PredictWords(capital, L"fine "), Words{L"thanks"});
}

// ---- Which voices get the start list ----------------------------------------

TEST(StartList, OnlyForEnglishVoices) {
  const struct {
    const char* name;
    const char* modelType;
    const char* model;
    const char* lang;
    bool english;
  } cases[] = {
      {"Amy", "vits", "voices/vits-piper-en_US-amy-low/en_US-amy-low.onnx", "", true},
      {"Alan", "vits", "C:\\v\\en_GB-alan-medium.onnx", "", true},
      {"Thorsten", "vits", "voices/de_DE-thorsten-medium.onnx", "", false},
      {"Kokoro", "kokoro", "kokoro-multi-lang-v1_0/model.onnx", "en-us", true},
      {"Kokoro zh", "kokoro", "kokoro-multi-lang-v1_0/model.onnx", "zh", false},
      {"Kokoro en", "kokoro", "kokoro-en-v0_19/model.onnx", "", true},  // by its directory
      {"Kitten", "kitten", "kitten-nano-en-v0_1-fp16/model.fp16.onnx", "", true},
      {"my English voice", "vits", "x/model.onnx", "", true},
      {"Siwis", "vits", "fr_FR-siwis-medium.onnx", "", false},
      {"German", "vits", "x/model.onnx", "de", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VoiceConfig voice;
    voice.Name = c.name;
    voice.ModelType = c.modelType;
    voice.Model = c.model;
    voice.Lang = c.lang;
    EXPECT_EQ(IsEnglishVoice(voice), c.english);
  }
}

}  // namespace
