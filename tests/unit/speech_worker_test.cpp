// The speech worker against the stand-in sherpa-onnx DLL: request order,
// cancellation, the two-model cache, library directory changes, unloading,
// failures and stopping. Results are collected by a real message-only window.
//
// Every test acts while the worker runs and asserts only after Finish() has
// stopped it (the rule is explained in SpeechHarness.h).
#include "speech/worker/SpeechWorker.h"

#include "ImportPatch.h"
#include "SpeechHarness.h"
#include "TestSupport.h"
#include "util/text/TextUtil.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

using namespace parlix;
using namespace testing_support;

namespace {

// Half of the 16-bit full scale, 0.5 * 32767 = 16383.5, with the fraction dropped. Tests compare
// samples with this exact value, so a conversion that rounded up or scaled by 32768 would give
// 16384 and fail them.
constexpr int16_t kStandinPcm = 16383;  // the stand-in's 0.5f samples
const std::string kNormal = "sample_rate=22050\nsamples_per_char=10\n";

// rfind with start position 0 can match only at the very beginning, so the rest of the text is not
// searched.
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// A message queue that refuses speech results now and then: the next
// `g_refusedParts` sentences and the next `g_refusedEnds` last parts.
std::atomic<int> g_refusedParts{0};
std::atomic<int> g_refusedEnds{0};
using PostFn = BOOL(WINAPI*)(HWND, UINT, WPARAM, LPARAM);
const PostFn g_realPost = reinterpret_cast<PostFn>(
    reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "PostMessageW")));
BOOL WINAPI RefusingPost(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SPEECH_RESULT) {
    const bool last = reinterpret_cast<const SpeechResult*>(lParam)->lastPart;
    std::atomic<int>& refused = last ? g_refusedEnds : g_refusedParts;
    if (refused.fetch_sub(1) > 0) return FALSE;
  }
  return g_realPost(window, message, wParam, lParam);
}

class SpeechWorkerTest : public ::testing::Test {
 protected:
  // The library directory has to be in settings_ before a test calls Voice(), because
  // BuildEngineConfig takes it from there. A failed assertion here makes GoogleTest skip the test
  // body.
  void SetUp() override {
    ASSERT_TRUE(SilenceDebuggerOutput());
    settings_.LibraryDir = WideToUtf8(StandinLibraryDir(L"full"));
    ASSERT_EQ(StartSpeechWorker(window_.handle(), WM_SPEECH_RESULT), kWorkerStarted);
  }
  // Needed when an assertion leaves a test before Finish(): the worker must be gone before the
  // window and journal members are destroyed. After a normal Finish() this is a second stop with
  // no worker running.
  void TearDown() override { StopSpeechWorker(); }

  // Stops the worker and collects what it posted; assertions may follow.
  void Finish() {
    // Stop first, drain second: once the worker has ended it can post nothing more, so the drain
    // collects the complete set of results. The other way round, a result posted in between would
    // be missed.
    StopSpeechWorker();
    window_.Drain();
    EXPECT_TRUE(allSubmitted_);
  }

  EngineConfig Voice(const std::string& name, const std::string& behaviour = kNormal) {
    return BuildEngineConfig(WriteStandinVoice(scratch_.path(), name, behaviour), settings_,
                             scratch_.path());
  }
  // "slow.onnx": synthesis runs until cancelled and sets `generating` first.
  EngineConfig SlowSpeechVoice(const TestEvent& generating) {
    return Voice("slow", "generate=slow\ngenerate_started=" + generating.token());
  }
  std::string ModelPath(const std::string& name) const {
    return WideToUtf8(scratch_.path()) + "\\" + name + ".onnx";
  }
  // The id the request was given; 0 (and a failure noted) when it was dropped.
  uint32_t Submit(const SpeechRequest& request) {
    const uint32_t id = SubmitSpeechRequest(request);
    // The failure is only noted here because the worker is still running; Finish() turns the flag
    // into a test failure after the stop.
    if (id == 0) allSubmitted_ = false;
    return id;
  }
  // Journal lines of the given kinds, with the scratch directory cut from the
  // model paths ("create a.onnx").
  std::vector<std::string> Events(const std::vector<std::string>& prefixes) const {
    std::vector<std::string> events = journal_.Filter(prefixes);
    const std::string directory = WideToUtf8(scratch_.path()) + "\\";
    for (std::string& event : events) {
      const size_t at = event.find(directory);
      if (at != std::string::npos) event.erase(at, directory.size());
    }
    return events;
  }
  // Creations and destructions in the order they happened. This is how the cache is observed: a
  // hit adds no line, an eviction adds a "destroy".
  std::vector<std::string> ModelEvents() const { return Events({"create ", "destroy "}); }
  // Counts the synthesis calls that reached the library, which can be fewer than the speak
  // requests submitted.
  size_t Generations() const { return journal_.Filter({"generate "}).size(); }
  // Returns the id even if the wait failed. A test must therefore check allArrived_ before it
  // dereferences what Find() gives for this id.
  uint32_t SpeakAndWait(const EngineConfig& voice, const std::string& text) {
    const uint32_t id = Submit(MakeSpeakRequest(voice, text));
    if (!window_.WaitForId(id)) allArrived_ = false;
    return id;
  }

  // Members are built in this order and destroyed in reverse: journal_ takes its path from
  // scratch_, so scratch_ has to come first.
  ScratchDir scratch_{L"parlix-worker"};
  FakeHost log_;
  StandinJournal journal_{scratch_ / L"journal.txt"};
  ResultWindow window_;
  Settings settings_;
  bool allSubmitted_ = true;
  // Like allSubmitted_, this only changes from true to false, so one check covers all earlier
  // waits. Finish() does not check it; each test that relies on it does so itself.
  bool allArrived_ = true;
};

// Results come back one per request, in submission order, with their own ids.
TEST_F(SpeechWorkerTest, ResultsArriveInSubmissionOrder) {
  const EngineConfig voice = Voice("order");
  // The texts differ in length (3, 5 and 6 characters, so 30, 50 and 60 samples), which makes a
  // result paired with the wrong request show up in the sample count too.
  const std::vector<std::string> texts = {"one", "three", "eleven"};
  std::vector<uint32_t> ids;
  for (const std::string& text : texts) ids.push_back(Submit(MakeSpeakRequest(voice, text)));
  const bool arrived = window_.WaitForResults(texts.size());
  // Read before Finish(), because stopping the worker releases the model and would add a "destroy
  // order.onnx" line.
  const std::vector<std::string> models = ModelEvents();
  Finish();

  ASSERT_TRUE(arrived);
  EXPECT_EQ(window_.Ids(), ids);
  for (size_t i = 0; i < texts.size(); ++i) {
    const SpeechResult& result = *window_.results()[i];
    EXPECT_EQ(result.kind, kRequestSpeak) << texts[i];
    EXPECT_EQ(result.status, kSpeechDone) << texts[i];
    EXPECT_EQ(result.error, "") << texts[i];
    EXPECT_EQ(result.sampleRate, 22050) << texts[i];
    EXPECT_EQ(result.samples, std::vector<int16_t>(texts[i].size() * 10, kStandinPcm)) << texts[i];
  }
  EXPECT_EQ(models, std::vector<std::string>{"create order.onnx"});
}

// Cancel drops the queued speech, stops the running synthesis, keeps queued
// loads, and does not touch speech submitted after it.
TEST_F(SpeechWorkerTest, CancelDropsQueuedSpeechAndStopsTheRunningOne) {
  TestEvent generating;
  const EngineConfig slow = SlowSpeechVoice(generating);
  const EngineConfig normal = Voice("normal");
  const uint32_t running = Submit(MakeSpeakRequest(slow, "running"));
  const uint32_t queued1 = Submit(MakeSpeakRequest(normal, "queued one"));
  const uint32_t load = Submit(MakeLoadRequest(normal));
  const uint32_t queued2 = Submit(MakeSpeakRequest(normal, "queued two"));
  // The cancel must hit a synthesis that has begun. Without this wait the first request might
  // still be queued and would be dropped without a result, instead of reporting kSpeechCancelled.
  const bool started = generating.Wait();
  CancelSpeech();
  // Results come in submission order, so once this one has arrived, those of the running speech
  // and the load are there as well.
  const uint32_t later = SpeakAndWait(normal, "later");
  const size_t generations = Generations();
  Finish();

  ASSERT_TRUE(started && allArrived_);
  // The load was queued between two dropped speeches and still has its place between the cancelled
  // and the later result.
  ASSERT_EQ(window_.Ids(), (std::vector<uint32_t>{running, load, later}));
  EXPECT_EQ(window_.Find(queued1), nullptr);
  EXPECT_EQ(window_.Find(queued2), nullptr);
  const SpeechResult& cancelled = *window_.Find(running);
  EXPECT_EQ(cancelled.status, kSpeechCancelled);
  EXPECT_EQ(cancelled.error, "");
  EXPECT_TRUE(cancelled.samples.empty());
  EXPECT_EQ(window_.Find(load)->status, kSpeechDone);
  EXPECT_EQ(window_.Find(load)->sampleRate, 22050);
  EXPECT_EQ(window_.Find(later)->status, kSpeechDone);
  EXPECT_EQ(window_.Find(later)->samples.size(), 50u);
  // Only the running and the later text reached the library.
  EXPECT_EQ(generations, 2u);
}

// A cancel for one request drops it from the queue or stops it while it is
// synthesised, and leaves every other request alone.
TEST_F(SpeechWorkerTest, CancelForOneRequestStopsOnlyThatOne) {
  TestEvent generating;
  const EngineConfig slow = SlowSpeechVoice(generating);
  const EngineConfig normal = Voice("normal");
  const uint32_t running = Submit(MakeSpeakRequest(slow, "running"));
  const uint32_t queued1 = Submit(MakeSpeakRequest(normal, "queued one"));
  const uint32_t queued2 = Submit(MakeSpeakRequest(normal, "queued two"));
  const bool started = generating.Wait();
  CancelSpeechRequest(queued1);
  CancelSpeechRequest(queued2 + 100);  // no such request
  // The running synthesis goes on until it is cancelled by its own id.
  for (int i = 0; i < 25; ++i) {
    Sleep(20);
    window_.Drain();
  }
  const bool keptRunning = window_.Find(running) == nullptr;
  CancelSpeechRequest(running);
  const bool arrived = window_.WaitForId(queued2);
  Finish();

  ASSERT_TRUE(started && arrived);
  EXPECT_TRUE(keptRunning) << "a cancel for another request stopped the running one";
  ASSERT_EQ(window_.Ids(), (std::vector<uint32_t>{running, queued2}));
  EXPECT_EQ(window_.Find(running)->status, kSpeechCancelled);
  EXPECT_EQ(window_.Find(queued2)->status, kSpeechDone);
  EXPECT_EQ(window_.Find(queued2)->samples.size(), 100u);
}

// A sentence that cannot be posted fails its text at once: the rest is not
// synthesised, and the text's last part (tried again while the queue is
// full) says so.
TEST_F(SpeechWorkerTest, ASentenceThatCannotBePostedFailsItsText) {
  g_refusedParts = 1;
  g_refusedEnds = 3;
  ImportPatch post("PostMessageW", reinterpret_cast<const void*>(&RefusingPost));
  const bool patched = post.applied();
  const uint32_t id = Submit(MakeSpeakRequest(Voice("parts"), "One. Two. Three."));
  const bool arrived = window_.WaitForId(id);
  for (int i = 0; i < 10; ++i) {
    Sleep(20);
    window_.Drain();
  }
  const size_t generations = Generations();
  Finish();

  ASSERT_TRUE(patched && arrived);
  ASSERT_EQ(window_.results().size(), 1u) << "no sentence after the lost one";
  const SpeechResult& result = *window_.results()[0];
  EXPECT_TRUE(result.lastPart);
  EXPECT_EQ(result.status, kSpeechFailed);
  EXPECT_EQ(result.error, "speech generation failed: a sentence could not be handed over");
  EXPECT_EQ(generations, 1u);
}

// What a cancel during a model load left behind (see CancelDuringLoadTest).
struct CancelledLoad {
  bool loadStarted = false;
  uint32_t id = 0;
  uint32_t after = 0;
  // Counted before the later speech is submitted, so it covers the cancelled request alone.
  size_t generations = 0;
  std::vector<std::string> models;
};

class CancelDuringLoadTest : public SpeechWorkerTest {
 protected:
  // Cancels while the stand-in holds the model load of a request of `kind`
  // open, then speaks with that model; stops the worker at the end.
  CancelledLoad Run(int32_t kind) {
    TestEvent loading;
    TestEvent gate;
    const EngineConfig gated = Voice(
        "gated", kNormal + "load_started=" + loading.token() + "\nload_gate=" + gate.token());
    // Both kinds use the same gated model; they differ in whether a synthesis would follow the
    // load.
    const SpeechRequest request =
        kind == kRequestLoad ? MakeLoadRequest(gated) : MakeSpeakRequest(gated, "text");
    CancelledLoad outcome;
    outcome.id = Submit(request);
    outcome.loadStarted = loading.Wait();
    CancelSpeech();
    gate.Set();
    if (!window_.WaitForId(outcome.id)) allArrived_ = false;
    outcome.generations = Generations();
    outcome.after = SpeakAndWait(gated, "after");
    // Taken before Finish(), whose stop would add the model's "destroy" line and hide whether the
    // cancel had already released it.
    outcome.models = ModelEvents();
    Finish();
    return outcome;
  }
  // The load finished and stayed cached: the later speech used it.
  void ExpectModelKept(const CancelledLoad& outcome) {
    // One "create" and no "destroy" for two requests: the second speech found the model in the
    // cache.
    EXPECT_EQ(outcome.models, std::vector<std::string>{"create gated.onnx"});
    const SpeechResult* after = window_.Find(outcome.after);
    // A fatal assertion in a helper leaves only the helper, not the calling test. That is enough
    // here, as the callers do nothing after this call.
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->status, kSpeechDone);
    EXPECT_EQ(after->samples.size(), 50u);
  }
};

// A cancel does not apply to load requests, even one in progress: it ends as done and reports the
// model's sample rate.
TEST_F(CancelDuringLoadTest, LoadRequestFinishes) {
  const CancelledLoad outcome = Run(kRequestLoad);
  ASSERT_TRUE(outcome.loadStarted && allArrived_);
  const SpeechResult& result = *window_.Find(outcome.id);
  EXPECT_EQ(result.status, kSpeechDone);
  EXPECT_EQ(result.sampleRate, 22050);
  ExpectModelKept(outcome);
}

// The cancel arrives before synthesis has begun and must still be noticed once the load returns.
// The model is kept although its request was cancelled.
TEST_F(CancelDuringLoadTest, SpeakRequestEndsCancelledWithoutSynthesis) {
  const CancelledLoad outcome = Run(kRequestSpeak);
  ASSERT_TRUE(outcome.loadStarted && allArrived_);
  const SpeechResult& result = *window_.Find(outcome.id);
  EXPECT_EQ(result.status, kSpeechCancelled);
  EXPECT_EQ(result.error, "");
  EXPECT_TRUE(result.samples.empty());
  EXPECT_EQ(outcome.generations, 0u);
  ExpectModelKept(outcome);
}

// Alternating between two voices loads each once; a third voice evicts the
// least recently used one before it loads.
TEST_F(SpeechWorkerTest, CacheKeepsTheTwoMostRecentlyUsedModels) {
  const EngineConfig a = Voice("a");
  const EngineConfig b = Voice("b");
  const EngineConfig c = Voice("c");
  uint32_t last = 0;
  // The first four requests need two loads. c then evicts a, since b was used last. The next b is
  // a hit and leaves c as the older entry, so the final a evicts c and not b.
  for (const EngineConfig* voice : {&a, &b, &a, &b, &c, &b, &a}) {
    last = Submit(MakeSpeakRequest(*voice, "hi"));
  }
  const bool arrived = window_.WaitForId(last);
  const std::vector<std::string> models = ModelEvents();
  Finish();

  ASSERT_TRUE(arrived);
  for (const auto& result : window_.results()) EXPECT_EQ(result->status, kSpeechDone);
  const std::vector<std::string> expected = {"create a.onnx",  "create b.onnx",  "destroy a.onnx",
                                             "create c.onnx",  "destroy c.onnx", "create a.onnx"};
  EXPECT_EQ(models, expected);
  // a was loaded at the start and again after its eviction, hence two log lines.
  EXPECT_EQ(CountLinesContaining(log_, "Model " + ModelPath("a") + " loaded in "), 2u);
}

// Name, speaker and speed are not part of the model; the thread count is.
TEST_F(SpeechWorkerTest, VoicesDifferingOnlyInNameSpeakerOrSpeedShareAModel) {
  const std::string behaviour = kNormal + "num_speakers=4\n";
  VoiceConfig first = WriteStandinVoice(scratch_.path(), "shared", behaviour);
  // The copy keeps the model and token paths; only fields that must not lead to a second load are
  // changed below.
  VoiceConfig second = first;
  second.Name = "other name";
  second.SpeakerId = 2;
  second.Speed = 1.5;
  // Builds the configuration anew on each call, so the thread count set further down takes effect
  // for the third speech.
  auto speak = [&](const VoiceConfig& voice, const std::string& text) {
    return Submit(MakeSpeakRequest(BuildEngineConfig(voice, settings_, scratch_.path()), text,
                                   voice.SpeakerId, static_cast<float>(voice.Speed)));
  };
  speak(first, "x");
  const uint32_t shared = speak(second, "y");
  const bool sharedArrived = window_.WaitForId(shared);
  const std::vector<std::string> sharedModels = ModelEvents();
  settings_.NumThreads = 3;
  const uint32_t threads = speak(first, "z");
  const bool threadsArrived = window_.WaitForId(threads);
  const std::vector<std::string> generations = journal_.Filter({"generate "});
  const std::vector<std::string> models = ModelEvents();
  Finish();

  ASSERT_TRUE(sharedArrived && threadsArrived);
  for (const auto& result : window_.results()) EXPECT_EQ(result->status, kSpeechDone);
  EXPECT_EQ(sharedModels, std::vector<std::string>{"create shared.onnx"});
  ASSERT_EQ(generations.size(), 3u);
  EXPECT_NE(generations[0].find(" sid=0 speed=1.00 text=x"), std::string::npos);
  EXPECT_NE(generations[1].find(" sid=2 speed=1.50 text=y"), std::string::npos);
  // The same file with another thread count is a separate cache entry. Both entries fit into the
  // cache of two, so there are two creations and no destruction.
  EXPECT_EQ(models, (std::vector<std::string>{"create shared.onnx", "create shared.onnx"}));
}

// A new library directory releases every model and the old DLL before the new
// DLL loads.
TEST_F(SpeechWorkerTest, LibraryDirectoryChangeUnloadsEverythingFirst) {
  const std::wstring otherDir = scratch_ / L"other-library";
  const bool copied = CopyTree(StandinLibraryDir(L"full"), otherDir);
  const EngineConfig a = Voice("a");
  const EngineConfig b = Voice("b");
  // Model and voice fields stay equal to those of a, whose cache key is therefore the same. A
  // reload can only come from the changed library directory.
  EngineConfig aElsewhere = a;
  aElsewhere.libraryDir = otherDir;
  Submit(MakeSpeakRequest(a, "a"));
  Submit(MakeSpeakRequest(b, "b"));
  const uint32_t moved = SpeakAndWait(aElsewhere, "a");
  // Taken while the worker still runs, so the stop's own "destroy" and "detach" lines are not in
  // the list and the last event is the creation under the new library.
  const std::vector<std::string> events = Events({"attach ", "detach ", "create ", "destroy "});
  Finish();

  ASSERT_TRUE(copied && allArrived_);
  EXPECT_EQ(window_.Find(moved)->status, kSpeechDone);
  // Events() shortened the copy's path to the scratch directory's contents.
  const auto newAttach = std::find_if(events.begin(), events.end(), [](const std::string& e) {
    // Compared without regard to case, as Windows paths are not case-sensitive and the journal may
    // spell the path differently.
    return lstrcmpiA(e.c_str(), "attach other-library\\sherpa-onnx-c-api.dll") == 0;
  });
  // Fatal on purpose: with newAttach at the end, the counts below would cover the whole list and
  // say nothing about the order.
  ASSERT_NE(newAttach, events.end());
  auto countBefore = [&](const char* prefix) {
    return std::count_if(events.begin(), newAttach,
                         [&](const std::string& e) { return StartsWith(e, prefix); });
  };
  EXPECT_EQ(countBefore("create "), 2);
  EXPECT_EQ(countBefore("destroy "), 2);
  EXPECT_EQ(countBefore("detach "), 1);
  EXPECT_EQ(events.back(), "create a.onnx");
  EXPECT_EQ(CountLines(log_, "Loaded " + WideToUtf8(otherDir) + "\\sherpa-onnx-c-api.dll, version 1.13.8\n"),
            1u);
}

// An unload request releases everything; the next speak loads both again.
TEST_F(SpeechWorkerTest, UnloadRequestThenSpeakLoadsAgain) {
  const EngineConfig voice = Voice("voice");
  Submit(MakeSpeakRequest(voice, "first"));
  const uint32_t unload = Submit(MakeUnloadRequest());
  const uint32_t again = SpeakAndWait(voice, "again");
  // Expected order: attach, create, destroy, detach, attach, create. The indices 3 and 4 used
  // below refer to this list.
  const std::vector<std::string> events = Events({"attach ", "detach ", "create ", "destroy "});
  Finish();

  ASSERT_TRUE(allArrived_);
  ASSERT_EQ(window_.results().size(), 3u);
  EXPECT_EQ(window_.results()[1]->kind, kRequestUnload);
  EXPECT_EQ(window_.results()[1]->id, unload);
  EXPECT_EQ(window_.results()[1]->status, kSpeechDone);
  EXPECT_EQ(window_.Find(again)->status, kSpeechDone);
  const std::vector<std::string> expected = {"create voice.onnx", "destroy voice.onnx",
                                             "create voice.onnx"};
  std::vector<std::string> models;
  // Attach and detach lines carry the library's full path, so they are filtered out here and
  // checked by prefix and position instead.
  std::copy_if(events.begin(), events.end(), std::back_inserter(models),
               [](const std::string& e) { return !StartsWith(e, "attach ") && !StartsWith(e, "detach "); });
  EXPECT_EQ(models, expected);
  ASSERT_EQ(events.size(), 6u);
  EXPECT_TRUE(StartsWith(events[3], "detach "));  // the library went after its model
  EXPECT_TRUE(StartsWith(events[4], "attach "));  // and came back for the next speech
}

// Failed requests report the library's or the engine's text and log it once;
// the worker carries on.
TEST_F(SpeechWorkerTest, FailuresGiveStatusTwoWithTheErrorLoggedOnce) {
  const EngineConfig good = Voice("good");
  // Each failing configuration is a copy of the good one with a single path broken, so the error
  // can have only that cause.
  EngineConfig missingModel = good;
  missingModel.model = scratch_ / L"missing.onnx";
  EngineConfig missingLibrary = good;
  missingLibrary.libraryDir = scratch_ / L"no-library";
  struct Case {
    const char* name;
    SpeechRequest request;
    std::string error;
    uint32_t next;
    uint32_t id;
  };
  Case cases[] = {
      {"speak with a missing model", MakeSpeakRequest(missingModel, "text"),
       "model not found: " + WideToUtf8(missingModel.model), 0, 0},
      {"load from a directory without the library", MakeLoadRequest(missingLibrary),
       "sherpa-onnx library not found: " + WideToUtf8(missingLibrary.libraryDir) +
           "\\sherpa-onnx-c-api.dll",
       0, 0},
  };
  // The cases are not const because their ids are filled in here, while the worker runs; the
  // checks follow in a second loop after Finish(). A good speech after each failure shows that the
  // worker still serves requests and can return to the working library directory.
  for (Case& c : cases) {
    c.id = Submit(c.request);
    c.next = SpeakAndWait(good, "next");
  }
  Finish();

  ASSERT_TRUE(allArrived_);
  for (const Case& c : cases) {
    const SpeechResult* failed = window_.Find(c.id);
    ASSERT_NE(failed, nullptr) << c.name;
    EXPECT_EQ(failed->status, kSpeechFailed) << c.name;
    EXPECT_EQ(failed->error, c.error) << c.name;
    EXPECT_TRUE(failed->samples.empty()) << c.name;
    EXPECT_EQ(failed->sampleRate, 0) << c.name;
    // The count of exactly one catches both a missing log line and the same error being logged at
    // two levels.
    EXPECT_EQ(CountLines(log_, c.error + "\n"), 1u) << c.name;
    EXPECT_EQ(window_.Find(c.next)->status, kSpeechDone) << c.name;
  }
}

// Stop drops queued requests without results, ends the running synthesis and
// releases the library; nothing is accepted until a new start, which works.
TEST_F(SpeechWorkerTest, StopDropsQueuedRequestsAndReleasesTheLibrary) {
  TestEvent generating;
  const EngineConfig slow = SlowSpeechVoice(generating);
  const EngineConfig normal = Voice("normal");
  const uint32_t running = Submit(MakeSpeakRequest(slow, "running"));
  const uint32_t queuedSpeak = Submit(MakeSpeakRequest(normal, "queued"));
  const uint32_t queuedLoad = Submit(MakeLoadRequest(normal));
  // Once the slow synthesis has begun it occupies the worker, so the other two requests are
  // certainly still queued when the stop comes.
  const bool started = generating.Wait();
  Finish();
  // Read after Finish() here, unlike in the other tests: the destruction and the detach that
  // belong to the stop are what is being tested.
  const std::vector<std::string> models = ModelEvents();
  const size_t detaches = journal_.Filter({"detach "}).size();
  // Calls SubmitSpeechRequest directly because 0 is the expected answer. Submit() would clear
  // allSubmitted_ and make the second Finish() below fail.
  const uint32_t droppedWhileStopped = SubmitSpeechRequest(MakeSpeakRequest(normal, "dropped"));

  ASSERT_TRUE(started);
  EXPECT_FALSE(SpeechWorkerRunning());
  EXPECT_EQ(window_.Find(queuedSpeak), nullptr);
  EXPECT_EQ(window_.Find(queuedLoad), nullptr);
  // The running synthesis may still report its cancellation, nothing else.
  for (const auto& result : window_.results()) {
    EXPECT_EQ(result->id, running);
    EXPECT_EQ(result->status, kSpeechCancelled);
  }
  EXPECT_EQ(models, (std::vector<std::string>{"create slow.onnx", "destroy slow.onnx"}));
  EXPECT_EQ(detaches, 1u);
  EXPECT_EQ(droppedWhileStopped, 0u);

  // The restart uses the same window, and TearDown() or the second Finish() stops this worker as
  // well.
  ASSERT_EQ(StartSpeechWorker(window_.handle(), WM_SPEECH_RESULT), kWorkerStarted);
  const uint32_t restarted = SpeakAndWait(normal, "restarted");
  Finish();
  ASSERT_TRUE(allArrived_);
  EXPECT_EQ(window_.Find(restarted)->status, kSpeechDone);
}

// The key joins the model fields with '|' in a fixed order, the thread count last. '|' is not
// allowed in Windows file names, so neighbouring paths cannot run together. The library directory
// can stay out because a change of it releases every cached model anyway.
TEST(EngineCacheKey, HoldsEveryModelFieldButNotTheLibraryDirectory) {
  EngineConfig base;
  base.libraryDir = L"C:\\lib";
  base.numThreads = 2;
  base.modelType = "kokoro";
  base.model = L"C:\\v\\model.onnx";
  base.tokens = L"C:\\v\\tokens.txt";
  base.dataDir = L"C:\\v\\espeak-ng-data";
  base.lexicon = L"C:\\v\\lexicon.txt";
  base.voicesFile = L"C:\\v\\voices.bin";
  base.lang = "en-us";
  EXPECT_EQ(EngineCacheKey(base),
            L"kokoro|C:\\v\\model.onnx|C:\\v\\tokens.txt|C:\\v\\espeak-ng-data|C:\\v\\lexicon.txt|"
            L"C:\\v\\voices.bin|en-us|2");
  EngineConfig otherLibrary = base;
  otherLibrary.libraryDir = L"D:\\elsewhere";
  EXPECT_EQ(EngineCacheKey(otherLibrary), EngineCacheKey(base));
}

TEST(BuildEngineConfig, ResolvesPathsAgainstTheDataDirectory) {
  Settings settings;
  settings.NumThreads = 4;
  VoiceConfig voice;
  voice.ModelType = "kitten";
  voice.Model = "kitten\\model.onnx";
  voice.Tokens = "D:\\abs\\tokens.txt";
  voice.VoicesFile = "kitten/voices.bin";
  voice.Lang = "en";
  const std::wstring data = L"C:\\data";
  EngineConfig config = BuildEngineConfig(voice, settings, data);
  // LibraryDir was not set in these settings, and the result is the data directory itself.
  EXPECT_EQ(config.libraryDir, data);
  EXPECT_EQ(config.numThreads, 4);
  EXPECT_EQ(config.modelType, "kitten");
  EXPECT_EQ(config.model, L"C:\\data\\kitten\\model.onnx");
  EXPECT_EQ(config.tokens, L"D:\\abs\\tokens.txt");
  // Paths the voice leaves unset stay empty and do not turn into the data directory, so an unused
  // option remains recognisable as unused.
  EXPECT_EQ(config.dataDir, L"");
  EXPECT_EQ(config.lexicon, L"");
  // Only the joining separator is a backslash; a forward slash inside the configured path is kept
  // as written.
  EXPECT_EQ(config.voicesFile, L"C:\\data\\kitten/voices.bin");
  EXPECT_EQ(config.lang, "en");

  struct Case {
    const char* name;
    std::string libraryDir;
    std::wstring expected;
  };
  const Case cases[] = {
      {"relative", "sherpa", L"C:\\data\\sherpa"},
      {"absolute", "E:\\sherpa", L"E:\\sherpa"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settings.LibraryDir = c.libraryDir;
    EXPECT_EQ(BuildEngineConfig(voice, settings, data).libraryDir, c.expected);
  }
}

}  // namespace
