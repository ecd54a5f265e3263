// A worker that does not stop within 20 s (a model load that takes 25 s) is
// abandoned: the time-out is logged, the module pinned, the worker marked
// stuck, and no later start is allowed. Kept in its own program because it
// waits more than 20 s.
#include "speech/worker/SpeechWorker.h"

#include "SpeechHarness.h"
#include "TestSupport.h"
#include "util/text/TextUtil.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

using namespace parlix;
using namespace testing_support;

namespace {

constexpr DWORD kAbandonedWorkerLimitMs = 120000;  // a guard against hangs only

TEST(SpeechWorkerStuck, StopTimesOutDuringALongLoadAndRefusesLaterStarts) {
  ASSERT_TRUE(SilenceDebuggerOutput());
  ScratchDir scratch(L"parlix-stuck");
  FakeHost log;
  StandinJournal journal(scratch / L"journal.txt");
  ResultWindow window;
  TestEvent loading;
  Settings settings;
  settings.LibraryDir = WideToUtf8(StandinLibraryDir(L"full"));
  const EngineConfig slowLoad = BuildEngineConfig(
      WriteStandinVoice(scratch.path(), "slow-load",
                        "load_delay_ms=25000\nload_started=" + loading.token() + "\n"),
      settings, scratch.path());

  ASSERT_EQ(StartSpeechWorker(window.handle(), WM_SPEECH_RESULT), kWorkerStarted);
  const uint32_t submitted = SubmitSpeechRequest(MakeLoadRequest(slowLoad));
  const bool started = loading.Wait();
  StopSpeechWorker();
  const bool stuck = SpeechWorkerStuck();
  const bool runningAfterStop = SpeechWorkerRunning();
  const uint32_t submittedWhenStuck = SubmitSpeechRequest(MakeLoadRequest(slowLoad));
  const int32_t restart = StartSpeechWorker(window.handle(), WM_SPEECH_RESULT);
  const bool runningAfterRestart = SpeechWorkerRunning();

  // The abandoned worker finishes its load, then releases model and library
  // on its own and posts nothing. Assertions wait until it is gone.
  const DWORD start = GetTickCount();
  while (journal.Filter({"detach "}).empty() && GetTickCount() - start < kAbandonedWorkerLimitMs) {
    Sleep(200);
  }
  window.Drain();

  ASSERT_NE(submitted, 0u);
  ASSERT_TRUE(started);
  EXPECT_EQ(CountLines(log, "Worker thread did not stop in time - plugin DLL stays loaded, restart "
                      "Vrel to use plugin again\n"),
            1u);
  EXPECT_TRUE(stuck);
  EXPECT_FALSE(runningAfterStop);
  EXPECT_EQ(submittedWhenStuck, 0u);
  EXPECT_EQ(restart, kWorkerStuck);
  EXPECT_EQ(CountLines(log, "Previous worker thread still running - restart Vrel\n"), 1u);
  EXPECT_FALSE(runningAfterRestart);
  EXPECT_EQ(journal.Filter({"create ", "destroy ", "detach "}).size(), 3u);
  EXPECT_TRUE(window.results().empty());
}

}  // namespace
