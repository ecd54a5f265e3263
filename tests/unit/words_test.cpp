// What Parlix learns from the texts sent: the bounded record, the words file
// (atomic, lenient, a corrupt file set aside) and the completion offered
// from it and from the quick texts.
#include "util/TextUtil.h"
#include "words/Completion.h"
#include "words/LearnedWords.h"
#include "words/WordsFile.h"

#include "FakeHost.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

using namespace parlix;
using testing_support::FakeHost;
using testing_support::ReadFileBytes;
using testing_support::ScratchDir;
using testing_support::WriteTextFile;

namespace {

using Texts = std::vector<std::wstring>;

uint32_t CountOf(const LearnedWords& learned, const std::wstring& key) {
  for (const LearnedWord& word : learned.words) {
    if (word.key == key) return word.count;
  }
  return 0;
}

std::wstring Numbered(const wchar_t* stem, size_t i) { return stem + std::to_wstring(i); }

// A word of letters only, different for every i.
std::wstring LetterWord(size_t i) {
  std::wstring word = L"w";
  do {
    word += static_cast<wchar_t>(L'a' + i % 26);
    i /= 26;
  } while (i > 0);
  return word + L"x";
}

// ---- The record ------------------------------------------------------------

TEST(LearnedWords, TextsAreKeptOnceNewestLastWithTheirLines) {
  LearnedWords learned;
  LearnText(learned, L"  Hello there\r\n");
  LearnText(learned, L"Line one\r\nline two");
  LearnText(learned, L"   ");
  LearnText(learned, L"Hello there");
  EXPECT_EQ(learned.texts, (Texts{L"Line one\nline two", L"Hello there"}));
  EXPECT_EQ(CountOf(learned, L"hello"), 2u);
  EXPECT_EQ(CountOf(learned, L"line"), 2u);
  EXPECT_EQ(CountOf(learned, L"two"), 1u);
}

TEST(LearnedWords, WordsKeepTheirLastFormAndApostrophes) {
  EXPECT_EQ(SplitWords(L"I don't know, Zo\u00EB - it's 10:30 at Caf\u00E9 \u00C5sa's"),
            (Texts{L"don't", L"know", L"Zo\u00EB", L"it's", L"Caf\u00E9", L"\u00C5sa's"}));
  EXPECT_EQ(SplitWords(L"'quoted' rock'n'roll end'"), (Texts{L"quoted", L"rock'n'roll", L"end"}));
  LearnedWords learned;
  LearnText(learned, L"anna");
  LearnText(learned, L"ANNA is Anna");
  ASSERT_EQ(learned.words.size(), 1u);
  EXPECT_EQ(learned.words[0].word, L"Anna");
  EXPECT_EQ(learned.words[0].count, 3u);
}

TEST(LearnedWords, BoundedToTheNewestTextsAndTheMostUsedWords) {
  LearnedWords learned;
  for (size_t i = 0; i < kMaxLearnedTexts + 20; ++i) LearnText(learned, Numbered(L"text ", i));
  ASSERT_EQ(learned.texts.size(), kMaxLearnedTexts);
  EXPECT_EQ(learned.texts.front(), Numbered(L"text ", 20));
  EXPECT_EQ(learned.texts.back(), Numbered(L"text ", kMaxLearnedTexts + 19));

  learned = LearnedWords();
  LearnText(learned, L"often often often");
  for (size_t i = 0; i < kMaxLearnedWords + 10; ++i) LearnText(learned, LetterWord(i));
  EXPECT_EQ(learned.words.size(), kMaxLearnedWords);
  EXPECT_EQ(CountOf(learned, L"often"), 3u) << "the most used word stays";
  // Eleven went ("often" and 5,010 others): of equal counts the oldest.
  EXPECT_EQ(CountOf(learned, LetterWord(0)), 0u);
  EXPECT_EQ(CountOf(learned, LetterWord(10)), 0u);
  EXPECT_EQ(CountOf(learned, LetterWord(11)), 1u);
  EXPECT_EQ(CountOf(learned, LetterWord(kMaxLearnedWords + 9)), 1u);
}

// ---- The file --------------------------------------------------------------

class WordsFileTest : public ::testing::Test {
 protected:
  ScratchDir dir_;
  std::wstring path_ = dir_ / L"Parlix_words.json";
  std::wstring badPath_ = path_ + L".bad";
  FakeHost log_;
};

TEST_F(WordsFileTest, SavedAndReadBack) {
  LearnedWords learned;
  LearnText(learned, L"Can you hear me?");
  LearnText(learned, L"Line one\nZo\u00EB \"quoted\"");
  LearnText(learned, L"can you");
  ASSERT_TRUE(SaveLearnedWords(learned, path_));
  EXPECT_EQ(GetFileAttributesW((path_ + L".tmp").c_str()), INVALID_FILE_ATTRIBUTES);
  LearnedWords read;
  ASSERT_EQ(LoadWordsFile(path_, read), kWordsRead);
  EXPECT_EQ(read.texts, learned.texts);
  ASSERT_EQ(read.words.size(), learned.words.size());
  for (size_t i = 0; i < read.words.size(); ++i) {
    EXPECT_EQ(read.words[i].word, learned.words[i].word);
    EXPECT_EQ(read.words[i].key, learned.words[i].key);
    EXPECT_EQ(read.words[i].count, learned.words[i].count);
  }
  EXPECT_EQ(log_.lines(), std::vector<std::string>{});
}

TEST_F(WordsFileTest, ReadLenientlyAndWithinTheBounds) {
  std::string texts;
  for (size_t i = 0; i < kMaxLearnedTexts + 3; ++i) texts += "\"t" + std::to_string(i) + "\", ";
  ASSERT_TRUE(WriteTextFile(
      path_, "{\"Texts\": [" + texts + "5, null, \" \", \"last\"], \"Words\": ["
             "{\"Word\": \"hello\", \"Count\": 4}, {\"Word\": \"zero\", \"Count\": 0},"
             "{\"Word\": \"real\", \"Count\": 2.5}, {\"Word\": 7, \"Count\": 1}, \"loose\","
             "{\"Word\": \"HELLO\", \"Count\": 2}, {\"Word\": \"negative\", \"Count\": -3},"
             "{\"Word\": \"huge\", \"Count\": 9999999999}], \"Other\": 1}"));
  LearnedWords read;
  ASSERT_EQ(LoadWordsFile(path_, read), kWordsRead);
  ASSERT_EQ(read.texts.size(), kMaxLearnedTexts);
  EXPECT_EQ(read.texts.back(), L"last");
  EXPECT_EQ(read.texts.front(), L"t4");
  ASSERT_EQ(read.words.size(), 1u);
  EXPECT_EQ(read.words[0].count, 6u) << "a word listed twice counts once, with both counts";
}

TEST_F(WordsFileTest, ACorruptFileIsSetAsideAndGivesNothing) {
  const char* cases[] = {"", "[\"a list\"]", "{\"Texts\": [\"cut short\"", "\"text\"", "null"};
  for (const char* content : cases) {
    SCOPED_TRACE(content);
    ASSERT_TRUE(WriteTextFile(path_, content));
    log_.Clear();
    const LearnedWords learned = LoadLearnedWords(path_);
    EXPECT_TRUE(learned.texts.empty());
    EXPECT_TRUE(learned.words.empty());
    std::string copy;
    ASSERT_TRUE(ReadFileBytes(badPath_, copy));
    EXPECT_EQ(copy, content);
    ASSERT_EQ(log_.lines().size(), 1u);
    EXPECT_EQ(log_.lines()[0].rfind(
                  "Parlix: Words file is invalid, starting without learned words; copy of the "
                  "file: ",
                  0),
              0u);
  }
}

TEST_F(WordsFileTest, AMissingFileGivesNothingSilently) {
  const LearnedWords learned = LoadLearnedWords(path_);
  EXPECT_TRUE(learned.texts.empty());
  EXPECT_EQ(log_.lines(), std::vector<std::string>{});
  EXPECT_EQ(GetFileAttributesW(badPath_.c_str()), INVALID_FILE_ATTRIBUTES);
}

// A save that cannot complete leaves the old file whole.
TEST_F(WordsFileTest, AFailedSaveLeavesTheOldFile) {
  const std::string old = "{\"Texts\": [\"old\"], \"Words\": []}";
  ASSERT_TRUE(WriteTextFile(path_, old));
  ASSERT_TRUE(CreateDirectoryW((path_ + L".tmp").c_str(), nullptr));
  LearnedWords learned;
  LearnText(learned, L"new text");
  EXPECT_FALSE(SaveLearnedWords(learned, path_));
  EXPECT_EQ(log_.lines(), std::vector<std::string>{"Parlix: Failed to create words file\n"});
  std::string content;
  ASSERT_TRUE(ReadFileBytes(path_, content));
  EXPECT_EQ(content, old);
  RemoveDirectoryW((path_ + L".tmp").c_str());

  // The target is a directory: the move fails, the ".tmp" file goes.
  const std::wstring directory = dir_ / L"taken";
  ASSERT_TRUE(CreateDirectoryW(directory.c_str(), nullptr));
  log_.Clear();
  EXPECT_FALSE(SaveLearnedWords(learned, directory));
  ASSERT_EQ(log_.lines().size(), 1u);
  EXPECT_EQ(log_.lines()[0].rfind("Parlix: Failed to replace words file, error ", 0), 0u);
  EXPECT_EQ(GetFileAttributesW((directory + L".tmp").c_str()), INVALID_FILE_ATTRIBUTES);
}

// ---- Completion ------------------------------------------------------------

CompletionIndex IndexOf(const Texts& sent, const Texts& quickTexts = {}) {
  static LearnedWords learned;
  learned = LearnedWords();
  for (const std::wstring& text : sent) LearnText(learned, text);
  return BuildCompletionIndex(&learned, quickTexts);
}

TEST(Completion, WhatIsOffered) {
  const CompletionIndex index =
      IndexOf({L"Can you hear me?", L"Tuesday is fine", L"I am thirsty", L"Thank you, Thomas",
               L"Thank you", L"thanks", L"Line one\nline two"},
              {L"Please wait a moment", L""});
  const struct {
    const wchar_t* typed;
    const wchar_t* offer;
  } cases[] = {
      {L"", L""},
      {L"t", L""},               // nothing before the second letter
      {L"ca", L"n you hear me?"},
      {L"thanks a", L""},
      // "thanks" is a text, but "thank" is sent more often: the word wins
      // where they part.
      {L"th", L"ank"},           // "thank" twice beats "thanks", "thirsty", "thomas" once
      {L"am th", L"irsty"},      // after "am", "thirsty" came
      {L"Th", L"ank"},
      {L"tho", L"mas"},
      {L"TUE", L"sday is fine"},   // the text's own case, after what was typed
      {L"I said tue", L"sday"},    // the word's
      {L"thank", L"s"},
      {L"thanks", L""},          // complete: nothing longer
      {L"xy", L""},
      {L"can you h", L"ear me?"},  // the rest of an earlier text
      {L"  CAN YOU H", L"ear me?"},
      {L"can you", L" hear me?"},
      // After a blank: the rest of an earlier text that the typed text
      // begins; a next word seen only once after its word is no offer.
      {L"can ", L"you hear me?"},
      {L"tuesday ", L"is fine"},
      {L"I said can ", L""},
      {L"line one\nl", L"ine two"},
      {L"I am th", L"irsty"},      // the text wins over the word
      {L"please w", L"ait a moment"},  // quick texts count as texts
      {L"mom", L"ent"},                // and their words as words
      {L"hear ", L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.typed));
    EXPECT_EQ(FindCompletion(index, c.typed), std::wstring(c.offer));
  }
}

// Typing over an offer: a matching letter keeps the rest of the same offer
// even where a fresh look would offer another.
TEST(Completion, TypingOverAnOffer) {
  const CompletionIndex index = IndexOf({L"thank", L"thank", L"thanks"});
  EXPECT_EQ(OfferAfterTyping(index, L"ank", L'a', L"tha"), L"nk");
  EXPECT_EQ(OfferAfterTyping(index, L"ank", L'A', L"thA"), L"nk");
  EXPECT_EQ(OfferAfterTyping(index, L"nk", L'n', L"than"), L"k");
  // The last letter of the offer typed: what is now offered is looked up.
  EXPECT_EQ(OfferAfterTyping(index, L"k", L'k', L"thank"), L"s");
  EXPECT_EQ(OfferAfterTyping(index, L"ank", L'x', L"thx"), L"");
  EXPECT_EQ(OfferAfterTyping(index, L"", L'h', L"th"), L"ank");
  EXPECT_EQ(OfferAfterTyping(index, L"ank", L'\b', L"t"), L"");
  EXPECT_EQ(OfferAfterTyping(index, L"ank", L'\r', L"th\n"), L"");
}

TEST(Completion, WithoutLearnedWordsOnlyTheQuickTexts) {
  LearnedWords learned;
  LearnText(learned, L"Thursday");
  const CompletionIndex index = BuildCompletionIndex(nullptr, {L"Thank you for calling"});
  EXPECT_EQ(FindCompletion(index, L"thu"), L"");
  EXPECT_EQ(FindCompletion(index, L"th"), L"ank you for calling");
  EXPECT_EQ(FindCompletion(index, L"I said fo"), L"r");
  EXPECT_EQ(FindCompletion(index, L"I said cal"), L"ling");
}

}  // namespace
