// Speech made ahead of time against the stand-in sherpa-onnx DLL: a
// preparation waits behind every request and gives way to one, Stop leaves it
// alone until it is adopted, a long first sentence comes as its first clause
// first, and a thousand preparations leave nothing behind.
//
// Every test acts while the worker runs and asserts only after Finish() has
// stopped it (the rule is explained in SpeechHarness.h).
#include "speech/SpeechWorker.h"

#include "ProcessCounts.h"
#include "SpeechHarness.h"
#include "TestSupport.h"
#include "settings/CurrentSettings.h"
#include "conversation/PreparedSpeech.h"
#include "conversation/SpeakRequests.h"
#include "util/RunningPlugin.h"
#include "util/text/TextUtil.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

using namespace parlix;
using namespace testing_support;

namespace {

const std::string kNormal = "sample_rate=16000\nsamples_per_char=10\n";

class PreparedSpeechTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SilenceDebuggerOutput());
    settings_.LibraryDir = WideToUtf8(StandinLibraryDir(L"full"));
    ASSERT_EQ(StartSpeechWorker(window_.handle(), WM_SPEECH_RESULT), kWorkerStarted);
  }
  void TearDown() override {
    StopSpeechWorker();
    ForgetPreparedSpeech();
  }

  void Finish() {
    StopSpeechWorker();
    window_.Drain();
    EXPECT_TRUE(allSubmitted_);
  }

  VoiceConfig VoiceRecord(const std::string& name, const std::string& behaviour = kNormal) {
    return WriteStandinVoice(scratch_.path(), name, behaviour);
  }
  EngineConfig Voice(const std::string& name, const std::string& behaviour = kNormal) {
    return BuildEngineConfig(VoiceRecord(name, behaviour), settings_, scratch_.path());
  }
  uint32_t Check(uint32_t id) {
    if (id == 0) allSubmitted_ = false;
    return id;
  }
  uint32_t Submit(const SpeechRequest& request) { return Check(SubmitSpeechRequest(request)); }
  uint32_t Prepare(const SpeechRequest& request, bool ahead = false) {
    return Check(SubmitPreparation(request, ahead));
  }
  // The worker is busy loading "gated" until `gate` is set.
  void HoldWorker(const TestEvent& gate) {
    Submit(MakeLoadRequest(Voice("gated", "load_gate=" + gate.token() + "\n")));
  }
  // The last part of request `id` (null until it came).
  const SpeechResult* LastPart(uint32_t id) const {
    for (const auto& result : window_.results()) {
      if (result->id == id && result->lastPart) return result.get();
    }
    return nullptr;
  }
  bool WaitForLastPart(uint32_t id) {
    return window_.WaitFor([this, id] { return LastPart(id) != nullptr; });
  }
  // The texts the library was asked to speak, in order.
  std::vector<std::string> Spoken() const {
    std::vector<std::string> texts;
    for (const std::string& line : journal_.Filter({"generate "})) {
      texts.push_back(line.substr(line.find(" text=") + 6));
    }
    return texts;
  }

  ScratchDir scratch_{L"parlix-prepared"};
  FakeHost log_;
  StandinJournal journal_{scratch_ / L"journal.txt"};
  ResultWindow window_;
  Settings settings_;
  bool allSubmitted_ = true;
};

TEST_F(PreparedSpeechTest, APreparationWaitsBehindRequestsAndOneAheadGoesBeforeTheOthers) {
  const EngineConfig voice = Voice("voice");
  TestEvent gate;
  HoldWorker(gate);
  const uint32_t behind = Prepare(MakeSpeakRequest(voice, "behind"));
  const uint32_t ahead = Prepare(MakeSpeakRequest(voice, "ahead"), true);
  const uint32_t request = Submit(MakeSpeakRequest(voice, "request"));
  gate.Set();
  const bool arrived = WaitForLastPart(behind) && WaitForLastPart(ahead) && WaitForLastPart(request);
  Finish();

  EXPECT_TRUE(arrived);
  EXPECT_EQ(Spoken(), (std::vector<std::string>{"request", "ahead", "behind"}));
  for (uint32_t id : {behind, ahead, request}) {
    ASSERT_NE(LastPart(id), nullptr);
    EXPECT_EQ(LastPart(id)->status, kSpeechDone);
    EXPECT_EQ(LastPart(id)->samples.size(), (id == request ? 7u : id == ahead ? 5u : 6u) * 10);
  }
}

// The stand-in's "slow" synthesis runs until it is told to stop.
TEST_F(PreparedSpeechTest, ARequestStopsThePreparationBeingSynthesisedAndGoesFirst) {
  TestEvent generating;
  const EngineConfig slow = Voice("slow", "generate=slow\ngenerate_started=" + generating.token());
  const EngineConfig voice = Voice("voice");
  const uint32_t prepared = Prepare(MakeSpeakRequest(slow, "made ahead"));
  const bool started = generating.Wait();
  const uint32_t request = Submit(MakeSpeakRequest(voice, "asked for"));
  const bool arrived = WaitForLastPart(request) && WaitForLastPart(prepared);
  Finish();

  EXPECT_TRUE(started);
  EXPECT_TRUE(arrived);
  ASSERT_NE(LastPart(prepared), nullptr);
  EXPECT_EQ(LastPart(prepared)->status, kSpeechCancelled);
  ASSERT_NE(LastPart(request), nullptr);
  EXPECT_EQ(LastPart(request)->status, kSpeechDone);
  EXPECT_EQ(Spoken(), (std::vector<std::string>{"made ahead", "asked for"}));
}

TEST_F(PreparedSpeechTest, StopLeavesAPreparationAloneUntilItIsAdopted) {
  TestEvent generating;
  const EngineConfig slow = Voice("slow", "generate=slow\ngenerate_started=" + generating.token());
  const uint32_t prepared = Prepare(MakeSpeakRequest(slow, "made ahead"));
  const bool started = generating.Wait();
  CancelSpeech();
  const bool adoptedAfterStop = AdoptPreparation(prepared);
  CancelSpeech();  // now it is a speak request like any other
  const bool arrived = WaitForLastPart(prepared);
  const bool adoptedWhenDone = AdoptPreparation(prepared);
  Finish();

  EXPECT_TRUE(started);
  EXPECT_TRUE(adoptedAfterStop) << "Stop must not touch a preparation";
  EXPECT_TRUE(arrived);
  ASSERT_NE(LastPart(prepared), nullptr);
  EXPECT_EQ(LastPart(prepared)->status, kSpeechCancelled);
  EXPECT_FALSE(adoptedWhenDone);
}

TEST_F(PreparedSpeechTest, AQueuedPreparationIsDroppedByItsIdOrAdoptedAsARequest) {
  const EngineConfig voice = Voice("voice");
  TestEvent gate;
  HoldWorker(gate);
  const uint32_t dropped = Prepare(MakeSpeakRequest(voice, "dropped"));
  const uint32_t stopped = Prepare(MakeSpeakRequest(voice, "stopped"));
  const uint32_t adopted = Prepare(MakeSpeakRequest(voice, "adopted"));
  const uint32_t kept = Prepare(MakeSpeakRequest(voice, "kept"));
  CancelSpeechRequest(dropped);
  const bool adoptedStopped = AdoptPreparation(stopped);
  CancelSpeech();  // drops the adopted request, as it drops every queued one
  const bool adoptedQueued = AdoptPreparation(adopted);
  const bool droppedAdopted = AdoptPreparation(dropped);
  gate.Set();
  const bool arrived = WaitForLastPart(adopted) && WaitForLastPart(kept);
  Finish();

  EXPECT_TRUE(adoptedStopped);
  EXPECT_TRUE(adoptedQueued);
  EXPECT_FALSE(droppedAdopted);
  EXPECT_TRUE(arrived);
  EXPECT_EQ(LastPart(dropped), nullptr);
  EXPECT_EQ(LastPart(stopped), nullptr);
  EXPECT_EQ(Spoken(), (std::vector<std::string>{"adopted", "kept"}))
      << "the adopted one is a request: before the preparations";
}

TEST_F(PreparedSpeechTest, ALongFirstSentenceComesAsItsFirstClauseFirst) {
  const EngineConfig voice = Voice("voice");
  const std::string clause = "When you get this message,";
  const std::string rest = "please call me back as soon as you possibly can. Thanks.";
  SpeechRequest split = MakeSpeakRequest(voice, clause + " " + rest);
  split.splitFirstClause = true;
  SpeechRequest whole = split;
  whole.splitFirstClause = false;
  const uint32_t splitId = Submit(split);
  const uint32_t wholeId = Submit(whole);
  const bool arrived = WaitForLastPart(splitId) && WaitForLastPart(wholeId);
  Finish();

  EXPECT_TRUE(arrived);
  std::vector<size_t> splitParts;
  std::vector<size_t> wholeParts;
  for (const auto& result : window_.results()) {
    if (result->id == splitId) splitParts.push_back(result->samples.size());
    if (result->id == wholeId) wholeParts.push_back(result->samples.size());
  }
  // The stand-in speaks 10 samples per byte and hands over every sentence.
  EXPECT_EQ(splitParts, (std::vector<size_t>{260, 480, 80}));
  EXPECT_EQ(wholeParts, (std::vector<size_t>{750, 80}));
  EXPECT_EQ(Spoken(), (std::vector<std::string>{clause, rest, clause + " " + rest}));
}

// The typed text's preparations through the UI's keeper, as the typing pause
// makes them: every second one is discarded at once (while queued or being
// made), the others are finished and replaced by the next.
TEST_F(PreparedSpeechTest, AThousandPreparationsLeaveNoHandlesAndNoMemoryBehind) {
  settings_.Voices = {VoiceRecord("voice", "sample_rate=16000\nsamples_per_char=100\n")};
  ReplaceSettings(settings_);
  PluginPaths paths;
  paths.dataDirectory = scratch_.path();
  SetCurrentPaths(paths);
  window_.SetFilter([](std::unique_ptr<SpeechResult> result) {
    std::unique_ptr<SpeechResult> rest = KeepPreparedSpeech(std::move(result));
    // Only loads are kept: they mark the points where the worker is idle.
    return rest && rest->kind == kRequestLoad ? std::move(rest) : nullptr;
  });
  auto settle = [this] {
    SpeechRequest load;
    std::wstring name;
    BuildSpeakRequest(L"", -1, load, name);
    return window_.WaitForId(Submit(MakeLoadRequest(load.config)));
  };
  LoadCurrentVoice();
  bool allReady = window_.WaitForResults(1) && CurrentVoiceLoaded();
  auto run = [&](int from, int to) {
    for (int i = from; i < to && allReady; ++i) {
      PrepareTypedText(L"the text typed so far, number " + std::to_wstring(i));
      if (i % 2 != 0) {
        KeepTypedOnlyFor(L"");
        continue;
      }
      allReady = window_.WaitFor([] { return CurrentPreparedSpeech().typedReady; });
    }
    KeepTypedOnlyFor(L"");
    return settle();
  };
  const bool warmed = run(0, 50);
  const int handlesBefore = CountListedHandles();
  const uint64_t heapBefore = HeapBusyBytes();
  const bool ran = run(50, 1050);
  const int handlesAfter = CountListedHandles();
  const uint64_t heapAfter = HeapBusyBytes();
  const PreparedSpeechFigures left = CurrentPreparedSpeech();
  const size_t generated = Spoken().size();
  Finish();
  ForgetPreparedSpeech();

  EXPECT_TRUE(warmed);
  EXPECT_TRUE(ran);
  EXPECT_TRUE(allReady);
  EXPECT_GE(generated, 525u) << "every finished one was synthesised";
  EXPECT_EQ(left.preparations, 0u);
  EXPECT_EQ(left.bytes, 0u);
  EXPECT_GE(handlesBefore, 0);
  EXPECT_LE(handlesAfter, handlesBefore);
  // One lost part of one preparation would be some 6 KB; a thousand of them
  // several MB.
  EXPECT_LT(heapAfter, heapBefore + 256 * 1024) << heapBefore << " -> " << heapAfter;
}

}  // namespace
