// What Parlix learns from the texts sent: the bounded record, the words file
// (atomic, lenient, a corrupt file set aside) and the completion offered
// from it and from the quick texts.
#include "settings/SettingsFile.h"
#include "util/files/FileUtil.h"
#include "util/text/TextUtil.h"
#include "words/Completion.h"
#include "words/LearnedWords.h"
#include "words/file/WordsFile.h"

#include "FakeHost.h"
#include "ImportPatch.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

using namespace parlix;
using testing_support::FakeHost;
using testing_support::ImportPatch;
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

// Numbers said to a caller are not kept: no word with a digit, and no text
// with a run of six or more digits (blanks, dashes or dots may part them).
TEST(LearnedWords, NumbersAreNotLearned) {
  const struct {
    const wchar_t* text;
    Texts texts;
    Texts words;
  } cases[] = {
      {L"pin 1234, code a1b2c, room 12b on the 3rd floor",
       {L"pin 1234, code a1b2c, room 12b on the 3rd floor"},
       {L"pin", L"code", L"room", L"the", L"floor"}},
      {L"Card 4111 1111 1111 1111 expires soon", {}, {}},
      {L"account 12345678", {}, {}},
      {L"call 0171-555-1234 or 555.123.4567", {}, {}},
      {L"the code is 123456", {}, {}},
      {L"PIN \u0664\u0661\u0661\u0661\u0662\u0662 ok", {}, {}},  // digits of any script
      {L"room \u0664\u0661b", {L"room \u0664\u0661b"}, {L"room"}},
      {L"12345 and 12-34-5 are short", {L"12345 and 12-34-5 are short"},
       {L"and", L"are", L"short"}},
      {L"10:30:45:12 on 12/05", {L"10:30:45:12 on 12/05"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    LearnedWords learned;
    LearnText(learned, c.text);
    EXPECT_EQ(learned.texts, c.texts);
    Texts words;
    for (const LearnedWord& word : learned.words) words.push_back(word.word);
    EXPECT_EQ(words, c.words);
  }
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

// Someone who has used Parlix for a while has sent every kept word at least
// twice. A new word must still stay long enough to be sent again, and once
// sent again it must outlast the words sent once after it.
TEST(LearnedWords, ANewWordStaysWhenEveryKeptWordWasSentMoreOften) {
  LearnedWords learned;
  for (size_t i = 0; i < kMaxLearnedWords; ++i) CountWord(learned, LetterWord(i), 2);
  LearnText(learned, L"brandnew");
  ASSERT_EQ(learned.words.size(), kMaxLearnedWords);
  EXPECT_EQ(CountOf(learned, L"brandnew"), 1u) << "the new word stays";
  EXPECT_EQ(CountOf(learned, LetterWord(0)), 0u) << "of equal counts the least recent goes";
  EXPECT_EQ(CountOf(learned, LetterWord(1)), 2u);
  EXPECT_EQ(learned.words.back().key, L"brandnew") << "the order is kept";

  LearnText(learned, L"Brandnew");
  // More words sent once than the newest that always stay.
  const size_t onceSent = kNewestLearnedWordsKept + 10;
  for (size_t i = 0; i < onceSent; ++i) LearnText(learned, LetterWord(kMaxLearnedWords + i));
  ASSERT_EQ(learned.words.size(), kMaxLearnedWords);
  EXPECT_EQ(CountOf(learned, L"brandnew"), 2u);
  EXPECT_EQ(CountOf(learned, LetterWord(kMaxLearnedWords)), 0u)
      << "a word sent once leaves when newer ones have pushed it out of the newest";
  EXPECT_EQ(CountOf(learned, LetterWord(kMaxLearnedWords + 9)), 0u);
  EXPECT_EQ(CountOf(learned, LetterWord(kMaxLearnedWords + 10)), 1u);
  EXPECT_EQ(CountOf(learned, LetterWord(kMaxLearnedWords + onceSent - 1)), 1u);
  // While the new words were among the newest, the least recent of those
  // sent twice went for them; after that the new words sent once went.
  EXPECT_EQ(CountOf(learned, LetterWord(kNewestLearnedWordsKept)), 0u);
  EXPECT_EQ(CountOf(learned, LetterWord(kNewestLearnedWordsKept + 1)), 2u);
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

// A file written before numbers were kept off the disk: they are dropped
// when it is read, so the next save leaves them out.
TEST_F(WordsFileTest, NumbersInAnOlderFileAreDropped) {
  ASSERT_TRUE(WriteTextFile(
      path_, "{\"Texts\": [\"call me on 0123456789\", \"fine at 10:30\"], \"Words\": ["
             "{\"Word\": \"a1b\", \"Count\": 2}, {\"Word\": \"0123456789\", \"Count\": 1},"
             "{\"Word\": \"fine\", \"Count\": 1}]}"));
  LearnedWords read;
  ASSERT_EQ(LoadWordsFile(path_, read), kWordsRead);
  EXPECT_EQ(read.texts, (Texts{L"fine at 10:30"}));
  ASSERT_EQ(read.words.size(), 1u);
  EXPECT_EQ(read.words[0].word, L"fine");
}

// A file beyond 4 MiB is not read: it is set aside like a corrupt one.
TEST_F(WordsFileTest, AFileBeyondTheSizeLimitIsSetAside) {
  const size_t limit = 4u << 20;
  for (const size_t size : {limit, limit + 1}) {
    SCOPED_TRACE(size);
    std::string content = "{\"Texts\": [\"kept\"]}";
    content.append(size - content.size(), ' ');
    ASSERT_TRUE(WriteTextFile(path_, content));
    DeleteFileW(badPath_.c_str());
    log_.Clear();
    LearnedWords read;
    const WordsFileCode code = LoadWordsFile(path_, read);
    const LearnedWords learned = LoadLearnedWords(path_);
    if (size == limit) {
      EXPECT_EQ(code, kWordsRead);
      EXPECT_EQ(learned.texts, (Texts{L"kept"}));
      EXPECT_EQ(GetFileAttributesW(badPath_.c_str()), INVALID_FILE_ATTRIBUTES);
    } else {
      EXPECT_EQ(code, kWordsInvalid);
      EXPECT_TRUE(learned.texts.empty());
      uint64_t copied = 0;
      ASSERT_TRUE(FileSizeBytes(badPath_, copied));
      EXPECT_EQ(copied, size);
      EXPECT_EQ(log_.lines().size(), 1u);
    }
  }
}

// A file as large as may be read, of many different words: the bounds keep
// the newest words and the most often sent, of equal counts the most recent,
// in their order. (Bounded by one sort, this takes well under a second; dropping the
// words one at a time took minutes.)
TEST_F(WordsFileTest, ALargeFileIsBoundedToTheMostUsedWords) {
  const size_t wordCount = 120000;
  std::string content = "{\"Words\": [";
  for (size_t i = 0; i < wordCount; ++i) {
    // Every 20th word was sent twice; the rest once.
    content += (i == 0 ? "" : ",") + std::string("{\"Word\":\"") + WideToUtf8(LetterWord(i)) +
               "\",\"Count\":" + (i % 20 == 0 ? "2" : "1") + "}";
  }
  content += "]}";
  ASSERT_LT(content.size(), 4u << 20);
  ASSERT_TRUE(WriteTextFile(path_, content));
  LearnedWords read;
  ASSERT_EQ(LoadWordsFile(path_, read), kWordsRead);
  ASSERT_EQ(read.words.size(), kMaxLearnedWords);
  // The newest stay whatever their count. Of the 5,975 words before them
  // that were sent twice, the newest that fit stay, in order.
  const size_t newestFrom = wordCount - kNewestLearnedWordsKept;
  const size_t twiceKept = kMaxLearnedWords - kNewestLearnedWordsKept;
  const size_t firstKept = newestFrom - 20 * twiceKept;
  for (size_t k = 0; k < twiceKept; ++k) {
    ASSERT_EQ(read.words[k].word, LetterWord(firstKept + 20 * k)) << k;
    ASSERT_EQ(read.words[k].count, 2u);
  }
  for (size_t k = 0; k < kNewestLearnedWordsKept; ++k) {
    const size_t i = newestFrom + k;
    ASSERT_EQ(read.words[twiceKept + k].word, LetterWord(i)) << i;
    ASSERT_EQ(read.words[twiceKept + k].count, i % 20 == 0 ? 2u : 1u) << i;
  }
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

// ---- Flushed before the move ---------------------------------------------------

// What reached the disk when, seen through the program's imports of the two
// calls: a flush with the size of the flushed file, and the move.
std::vector<std::string> g_diskSteps;

using FlushFn = BOOL(WINAPI*)(HANDLE);
using MoveFn = BOOL(WINAPI*)(LPCWSTR, LPCWSTR, DWORD);

void* Kernel32Function(const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name));
}
FlushFn RealFlush() { return reinterpret_cast<FlushFn>(Kernel32Function("FlushFileBuffers")); }
MoveFn RealMove() { return reinterpret_cast<MoveFn>(Kernel32Function("MoveFileExW")); }

BOOL WINAPI RecordingFlush(HANDLE file) {
  LARGE_INTEGER size = {};
  GetFileSizeEx(file, &size);
  g_diskSteps.push_back("flush " + std::to_string(size.QuadPart));
  return RealFlush()(file);
}

BOOL WINAPI RecordingMove(LPCWSTR from, LPCWSTR to, DWORD flags) {
  g_diskSteps.push_back("move");
  return RealMove()(from, to, flags);
}

// Both files are flushed whole to the disk before the ".tmp" file replaces
// the old one, so a power cut leaves either the old or the new file.
TEST_F(WordsFileTest, BothFilesAreFlushedBeforeTheMove) {
  LearnedWords learned;
  LearnText(learned, L"Can you hear me?");
  const std::wstring settingsPath = dir_ / L"Parlix.cfg";
  const struct {
    const char* name;
    std::wstring path;
    std::function<bool()> save;
  } cases[] = {
      {"words file", path_, [&] { return SaveLearnedWords(learned, path_); }},
      {"settings file", settingsPath, [&] { return SaveSettings(Settings(), settingsPath); }},
  };
  ImportPatch flush("FlushFileBuffers", reinterpret_cast<const void*>(&RecordingFlush));
  ImportPatch move("MoveFileExW", reinterpret_cast<const void*>(&RecordingMove));
  ASSERT_TRUE(move.applied());
  ASSERT_TRUE(flush.applied()) << "nothing is flushed";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_diskSteps.clear();
    ASSERT_TRUE(c.save());
    uint64_t size = 0;
    ASSERT_TRUE(FileSizeBytes(c.path, size));
    EXPECT_GT(size, 0u);
    EXPECT_EQ(g_diskSteps, (std::vector<std::string>{"flush " + std::to_string(size), "move"}));
  }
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
