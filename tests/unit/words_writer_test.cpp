// The words file written off the UI thread: the writer writes the newest
// state on a thread of its own, coalescing saves; nothing learned is lost
// when the plug-in stops right after Enter; no save brings back what Forget
// removed; a failed write is logged.
#include "settings/CurrentSettings.h"
#include "typing/Learning.h"
#include "util/text/TextUtil.h"
#include "words/LearnedWords.h"
#include "words/file/WordsFile.h"
#include "words/file/WordsWriter.h"

#include "FakeHost.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace parlix;
using testing_support::FakeHost;
using testing_support::ScratchDir;

namespace {

using Texts = std::vector<std::wstring>;

// Guards against a hang only: a held write is always released well before.
constexpr DWORD kHoldLimitMs = 10000;

// Stands in for the file: notes what each write was given and on which
// thread, can hold a write until released, and can write the real file
// afterwards.
class StandIn {
 public:
  StandIn() { current_ = this; }
  ~StandIn() {
    Release();
    current_ = nullptr;
    CloseHandle(began_);
    CloseHandle(release_);
  }

  static bool Save(const LearnedWords& learned, const std::wstring& path) {
    return current_->Write(learned, path);
  }

  void Hold() { ResetEvent(release_); }
  void Release() { SetEvent(release_); }
  // Released from another thread after `delayMs`, while this one waits.
  std::thread ReleaseLater(DWORD delayMs) {
    return std::thread([this, delayMs] {
      Sleep(delayMs);
      Release();
    });
  }
  bool WaitUntilAWriteBegan() { return WaitForSingleObject(began_, kHoldLimitMs) == WAIT_OBJECT_0; }

  std::vector<Texts> Written() {
    std::lock_guard<std::mutex> hold(lock_);
    return written_;
  }
  std::vector<DWORD> Threads() {
    std::lock_guard<std::mutex> hold(lock_);
    return threads_;
  }

  bool writeTheFile = false;
  bool throwOnce = false;

 private:
  bool Write(const LearnedWords& learned, const std::wstring& path) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      threads_.push_back(GetCurrentThreadId());
    }
    SetEvent(began_);
    WaitForSingleObject(release_, kHoldLimitMs);
    if (throwOnce) {
      throwOnce = false;
      throw std::runtime_error("disk on fire");
    }
    {
      std::lock_guard<std::mutex> hold(lock_);
      written_.push_back(learned.texts);
    }
    return !writeTheFile || SaveLearnedWords(learned, path);
  }

  static StandIn* current_;
  HANDLE began_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE release_ = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  std::mutex lock_;
  std::vector<Texts> written_;
  std::vector<DWORD> threads_;
};

StandIn* StandIn::current_ = nullptr;

LearnedWords Holding(const Texts& texts) {
  LearnedWords learned;
  for (const std::wstring& text : texts) LearnText(learned, text);
  return learned;
}

bool FileLeft(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

class WordsWriterTest : public ::testing::Test {
 protected:
  ScratchDir dir_;
  std::wstring path_ = dir_ / L"Parlix_words.json";
  FakeHost log_;
  StandIn standIn_;

  // `writer` busy writing `underWay` (held until released) with `waiting`
  // handed over after it.
  void HoldAWrite(WordsWriter& writer, const Texts& underWay, const Texts& waiting) {
    standIn_.Hold();
    writer.Save(Holding(underWay), path_);
    ASSERT_TRUE(standIn_.WaitUntilAWriteBegan());
    writer.Save(Holding(waiting), path_);
  }
};

// While one write is under way, later saves replace each other: the writer
// then writes only the newest, and never on the thread that saves.
TEST_F(WordsWriterTest, WritesTheNewestStateOffTheSavingThread) {
  WordsWriter writer(&StandIn::Save);
  ASSERT_NO_FATAL_FAILURE(HoldAWrite(writer, {L"one"}, {L"one", L"two"}));
  writer.Save(Holding({L"one", L"two", L"three"}), path_);
  EXPECT_EQ(writer.WritesBegun(), 1u);
  EXPECT_TRUE(standIn_.Written().empty()) << "Save returned while the write was held";
  standIn_.Release();
  writer.Finish();
  EXPECT_EQ(standIn_.Written(), (std::vector<Texts>{{L"one"}, {L"one", L"two", L"three"}}));
  EXPECT_EQ(writer.WritesBegun(), 2u);
  for (DWORD thread : standIn_.Threads()) EXPECT_NE(thread, GetCurrentThreadId());
  // The thread ended when there was nothing more to write: a new one takes the next.
  writer.Save(Holding({L"four"}), path_);
  writer.Finish();
  EXPECT_EQ(standIn_.Written().back(), (Texts{L"four"}));
}

// Whether the owner finishes or simply lets the writer go, what was handed
// over last is in the file afterwards.
TEST_F(WordsWriterTest, WhatWasHandedOverIsWrittenAtTheEnd) {
  standIn_.writeTheFile = true;
  for (const bool finish : {true, false}) {
    SCOPED_TRACE(finish ? "Finish" : "destroyed");
    const std::wstring text = finish ? L"finished" : L"destroyed";
    std::thread release;
    {
      WordsWriter writer(&StandIn::Save);
      ASSERT_NO_FATAL_FAILURE(HoldAWrite(writer, {L"first"}, {L"first", text}));
      release = standIn_.ReleaseLater(50);
      if (finish) writer.Finish();
    }
    release.join();
    LearnedWords read;
    ASSERT_EQ(LoadWordsFile(path_, read), kWordsRead);
    EXPECT_EQ(read.texts, (Texts{L"first", text}));
  }
}

// Discard drops a state not yet being written and returns only when a write
// under way has ended, so that the file can be deleted after it.
TEST_F(WordsWriterTest, DiscardDropsWhatWaitsAndWaitsForAWriteUnderWay) {
  WordsWriter writer(&StandIn::Save);
  ASSERT_NO_FATAL_FAILURE(HoldAWrite(writer, {L"under way"}, {L"under way", L"waiting"}));
  std::atomic<bool> discarded(false);
  std::thread discarding([&] {
    writer.Discard();
    discarded = true;
  });
  Sleep(100);
  EXPECT_FALSE(discarded) << "Discard returned while a write was under way";
  standIn_.Release();
  discarding.join();
  EXPECT_TRUE(discarded);
  writer.Finish();
  EXPECT_EQ(standIn_.Written(), (std::vector<Texts>{{L"under way"}}));
  // Nothing held: Discard returns at once, and the next save is written.
  writer.Discard();
  writer.Save(Holding({L"after"}), path_);
  writer.Finish();
  EXPECT_EQ(standIn_.Written().back(), (Texts{L"after"}));
}

// A write that fails is logged as the file's own save logs it, and one that
// throws does not end the writer: the next save is written.
TEST_F(WordsWriterTest, AFailedWriteIsLoggedAndTheNextIsWritten) {
  {
    WordsWriter writer(&SaveLearnedWords);
    ASSERT_TRUE(CreateDirectoryW((path_ + L".tmp").c_str(), nullptr));
    writer.Save(Holding({L"cannot be written"}), path_);
    writer.Finish();
    EXPECT_EQ(log_.lines(), std::vector<std::string>{"Parlix: Failed to create words file\n"});
    EXPECT_FALSE(FileLeft(path_));
    RemoveDirectoryW((path_ + L".tmp").c_str());
  }
  log_.Clear();
  standIn_.writeTheFile = true;
  standIn_.throwOnce = true;
  WordsWriter writer(&StandIn::Save);
  writer.Save(Holding({L"thrown"}), path_);
  writer.Finish();
  EXPECT_EQ(log_.lines(),
            std::vector<std::string>{"Parlix: Failed to write words file: disk on fire\n"});
  writer.Save(Holding({L"written"}), path_);
  writer.Finish();
  LearnedWords read;
  ASSERT_EQ(LoadWordsFile(path_, read), kWordsRead);
  EXPECT_EQ(read.texts, (Texts{L"written"}));
}

// ---- Through the plug-in's learning -----------------------------------------

class LearningWriterTest : public WordsWriterTest {
 protected:
  void SetUp() override { ReplaceSettings(Settings()); }  // LearnWords on
  void TearDown() override {
    standIn_.Release();
    StopLearning();
    ReplaceSettings(Settings());
  }
};

// The text sent is learned and offered at once, but its file is written on
// the writer's thread: Enter returns while that write is still held.
TEST_F(LearningWriterTest, EnterLeavesTheFileToTheWriter) {
  StartLearning(path_, &StandIn::Save);
  standIn_.Hold();
  LearnSentText(L"Thursday at noon");
  ASSERT_TRUE(standIn_.WaitUntilAWriteBegan());
  EXPECT_TRUE(standIn_.Written().empty()) << "Enter waited for the file";
  ASSERT_EQ(standIn_.Threads().size(), 1u);
  EXPECT_NE(standIn_.Threads()[0], GetCurrentThreadId());
  EXPECT_EQ(LearnedWritesBegun(), 1u);
  EXPECT_EQ(CompletionAfterTyping(L"", L'h', L"Th"), L"ursday at noon") << "learned at once";
  // A second Enter while the first write is held returns as well.
  LearnSentText(L"Friday");
  EXPECT_EQ(LearnedWritesBegun(), 1u);
  standIn_.Release();
  FinishSavingLearned();
  EXPECT_EQ(standIn_.Written(),
            (std::vector<Texts>{{L"Thursday at noon"}, {L"Thursday at noon", L"Friday"}}));
}

// Stopped at once after the last Enter, with the writer still busy: the
// file holds every text, and the next start reads them.
TEST_F(LearningWriterTest, NothingIsLostWhenStoppedRightAfterEnter) {
  standIn_.writeTheFile = true;
  StartLearning(path_, &StandIn::Save);
  standIn_.Hold();
  const Texts sent = {L"first text", L"second text", L"last text"};
  for (const std::wstring& text : sent) LearnSentText(text);
  std::thread release = standIn_.ReleaseLater(50);
  StopLearning();
  release.join();
  LearnedWords read;
  ASSERT_EQ(LoadWordsFile(path_, read), kWordsRead);
  EXPECT_EQ(read.texts, sent);
  StartLearning(path_);
  EXPECT_EQ(RecallableTexts(), sent);
}

// Forget while one write is under way and another waits: the one under way
// ends before the files are deleted, the waiting one is never written, and
// nothing learned before Forget comes back.
TEST_F(LearningWriterTest, ForgetWhileASaveIsUnderWayAndOneWaits) {
  standIn_.writeTheFile = true;
  StartLearning(path_, &StandIn::Save);
  standIn_.Hold();
  LearnSentText(L"under way");
  ASSERT_TRUE(standIn_.WaitUntilAWriteBegan());
  LearnSentText(L"waiting");
  std::thread release = standIn_.ReleaseLater(100);
  EXPECT_TRUE(ForgetLearned());
  release.join();
  EXPECT_EQ(standIn_.Written(), (std::vector<Texts>{{L"under way"}}));
  FinishSavingLearned();
  for (const wchar_t* suffix : {L"", L".tmp", L".bad"}) {
    EXPECT_FALSE(FileLeft(path_ + suffix)) << WideToUtf8(suffix);
  }
  // Learned after Forget: only that is written.
  LearnSentText(L"after");
  StopLearning();
  LearnedWords read;
  ASSERT_EQ(LoadWordsFile(path_, read), kWordsRead);
  EXPECT_EQ(read.texts, (Texts{L"after"}));
  StartLearning(path_);
  EXPECT_EQ(RecallableTexts(), (Texts{L"after"}));
}


// ---- A process that ends without stopping the plug-in -------------------------

// A save that never ends: the process ends while the writer is still in it.
HANDLE g_saveBegan = CreateEventW(nullptr, TRUE, FALSE, nullptr);
bool NeverEndingSave(const LearnedWords&, const std::wstring&) {
  SetEvent(g_saveBegan);
  Sleep(INFINITE);
  return true;
}

constexpr wchar_t kEndWithoutStopVariable[] = L"PARLIX_TEST_END_WITHOUT_STOP";

// A host may end its process without stopping the plug-in, with the writer
// in the middle of a write (by then the process's end has stopped the
// writer's thread, or is about to). The process must still end: the learning
// state's end may not wait for a writer that will never finish. The test runs
// itself again as that process, learning with a save that never ends.
TEST(WordsWriterAtTheProcessEnd, TheProcessEndsWithAWriteUnderWay) {
  wchar_t child[MAX_PATH] = {};
  if (GetEnvironmentVariableW(kEndWithoutStopVariable, child, MAX_PATH) > 0) {
    ReplaceSettings(Settings());  // LearnWords on
    StartLearning(std::wstring(child) + L"\\Parlix_words.json", &NeverEndingSave);
    LearnSentText(L"said just before the end");
    std::exit(WaitForSingleObject(g_saveBegan, kHoldLimitMs) == WAIT_OBJECT_0 ? 0 : 3);
  }
  ScratchDir dir(L"parlix-words-end");
  wchar_t self[MAX_PATH] = {};
  ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
  std::wstring command = L"\"" + std::wstring(self) +
                         L"\" --gtest_filter=WordsWriterAtTheProcessEnd.TheProcessEndsWithAWriteUnderWay";
  SetEnvironmentVariableW(kEndWithoutStopVariable, dir.path().c_str());
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  const BOOL started = CreateProcessW(self, &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                                      nullptr, &startup, &process);
  SetEnvironmentVariableW(kEndWithoutStopVariable, nullptr);
  ASSERT_TRUE(started);
  // Generous: a Wine process takes a second or two to start and end.
  const DWORD waited = WaitForSingleObject(process.hProcess, 60000);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  if (waited != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 9);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  ASSERT_EQ(waited, static_cast<DWORD>(WAIT_OBJECT_0)) << "the process hung at its end";
  EXPECT_EQ(code, 0u) << "the write had not begun before the end";
}

}  // namespace
