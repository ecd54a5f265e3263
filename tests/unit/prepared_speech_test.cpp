// Speech made ahead of time against the stand-in sherpa-onnx DLL: a
// preparation waits behind every request and gives way to one, Stop leaves it
// alone until it is adopted, a long first sentence comes as its first clause
// first, and a thousand preparations leave nothing behind.
//
// Every test acts while the worker runs and asserts only after Finish() has
// stopped it (the rule is explained in SpeechHarness.h).
#include "speech/worker/SpeechWorker.h"

#include "ProcessCounts.h"
#include "SpeechHarness.h"
#include "TestSupport.h"
#include "settings/CurrentSettings.h"
#include "conversation/ahead/PreparedSpeech.h"
#include "conversation/SpeakRequests.h"
#include "conversation/VoiceLoaded.h"
#include "util/RunningPlugin.h"
#include "util/text/TextUtil.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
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
  // The keeper of speech made ahead between the worker and this window, with
  // the voices given (the first current) and the voice loaded; only loads
  // reach the window.
  bool UseKeeper(const std::vector<VoiceConfig>& voices) {
    settings_.Voices = voices;
    ReplaceSettings(settings_);
    PluginPaths paths;
    paths.dataDirectory = scratch_.path();
    SetCurrentPaths(paths);
    window_.SetFilter([](std::unique_ptr<SpeechResult> result) {
      NoteLoadResult(*result);
      std::unique_ptr<SpeechResult> rest = KeepPreparedSpeech(std::move(result));
      return rest && rest->kind == kRequestLoad ? std::move(rest) : nullptr;
    });
    return LoadVoice();
  }
  bool LoadVoice() {
    LoadCurrentVoice();
    return window_.WaitFor([] { return CurrentVoiceLoaded(); });
  }
  // The worker has handled everything queued before now.
  bool Settle() {
    SpeechRequest load;
    std::wstring name;
    BuildSpeakRequest(L"", -1, load, name);
    return window_.WaitForId(Submit(MakeLoadRequest(load.config)));
  }
  // The syntheses asked for since the `from`th, as "a.onnx sid=0 speed=1.00
  // text=...".
  std::vector<std::string> MadeSince(size_t from) const {
    std::vector<std::string> made;
    const std::vector<std::string> lines = journal_.Filter({"generate "});
    for (size_t i = from; i < lines.size(); ++i) {
      const std::string& line = lines[i];
      const size_t numbers = line.find(" sid=");
      const size_t name = line.rfind('\\', numbers);
      made.push_back(line.substr(name == std::string::npos ? 9 : name + 1));
    }
    return made;
  }
  size_t MadeCount() const { return journal_.Filter({"generate "}).size(); }
  // Pumps until `done` holds, looking every few milliseconds (for what no
  // message announces, such as a journal line).
  bool PollFor(const std::function<bool()>& done) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 60000) {
      window_.Drain();
      if (done()) return true;
      Sleep(5);
    }
    return false;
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
  Submit(MakeLoadRequest(slow));  // speech is made ahead only with a loaded model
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
  Submit(MakeLoadRequest(slow));  // speech is made ahead only with a loaded model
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

// The typed text kept sentence by sentence: after a change only the sentences
// it touched are made again, and every sentence is matched on all that makes
// its speech, so nothing made before a change of voice, speed, speaker or
// pronunciations is kept for it.
TEST_F(PreparedSpeechTest, OnlyTheSentencesAChangeTouchesAreMadeAgain) {
  const VoiceConfig a = VoiceRecord("a", kNormal + "num_speakers=2\n");
  const VoiceConfig b = VoiceRecord("b");
  const std::wstring typed = L"Good morning. How are you? See you soon";
  const struct {
    const char* name;
    std::function<void(Settings&)> change;
    const wchar_t* text;
    std::vector<std::string> made;
  } cases[] = {
      {"nothing changed", nullptr, typed.c_str(), {}},
      {"the sentence being typed grows", nullptr, L"Good morning. How are you? See you soon!",
       {"a.onnx sid=0 speed=1.00 text=See you soon!"}},
      {"a sentence in the middle edited", nullptr, L"Good morning. How is it? See you soon",
       {"a.onnx sid=0 speed=1.00 text=How is it?"}},
      {"the first sentence edited", nullptr, L"Hello. How are you? See you soon",
       {"a.onnx sid=0 speed=1.00 text=Hello."}},
      {"a sentence taken out", nullptr, L"Good morning. See you soon", {}},
      {"another speed", [](Settings& s) { s.Voices[0].Speed = 1.5; }, typed.c_str(),
       {"a.onnx sid=0 speed=1.50 text=Good morning.", "a.onnx sid=0 speed=1.50 text=How are you?",
        "a.onnx sid=0 speed=1.50 text=See you soon"}},
      {"another speaker", [](Settings& s) { s.Voices[0].SpeakerId = 1; }, typed.c_str(),
       {"a.onnx sid=1 speed=1.00 text=Good morning.", "a.onnx sid=1 speed=1.00 text=How are you?",
        "a.onnx sid=1 speed=1.00 text=See you soon"}},
      {"a pronunciation", [](Settings& s) { s.Pronunciations = {{"you", "yoo"}}; },
       typed.c_str(),
       {"a.onnx sid=0 speed=1.00 text=How are yoo?", "a.onnx sid=0 speed=1.00 text=See yoo soon"}},
      {"another voice", [](Settings& s) { s.CurrentVoice = 1; }, typed.c_str(),
       {"b.onnx sid=0 speed=1.00 text=Good morning.", "b.onnx sid=0 speed=1.00 text=How are you?",
        "b.onnx sid=0 speed=1.00 text=See you soon"}},
  };
  const Settings start = settings_;
  std::vector<std::vector<std::string>> first;
  std::vector<std::vector<std::string>> made;
  std::vector<PreparedSpeechFigures> kept;
  bool allDone = true;
  for (const auto& c : cases) {
    ForgetPreparedSpeech();
    settings_ = start;
    allDone = allDone && UseKeeper({a, b});
    const size_t before = MadeCount();
    PrepareTypedText(typed);
    allDone = allDone && window_.WaitFor([] { return CurrentPreparedSpeech().typedReady; });
    first.push_back(MadeSince(before));
    const size_t changed = MadeCount();
    if (c.change) {
      Settings next = CurrentSettings();
      c.change(next);
      ReplaceSettings(next);
      if (next.CurrentVoice != start.CurrentVoice) allDone = allDone && LoadVoice();
    }
    PrepareTypedText(c.text);
    allDone = allDone && window_.WaitFor([] { return CurrentPreparedSpeech().typedReady; });
    allDone = allDone && Settle();
    made.push_back(MadeSince(changed));
    kept.push_back(CurrentPreparedSpeech());
  }
  Finish();

  EXPECT_TRUE(allDone);
  ASSERT_EQ(made.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(first[i], (std::vector<std::string>{"a.onnx sid=0 speed=1.00 text=Good morning.",
                                                  "a.onnx sid=0 speed=1.00 text=How are you?",
                                                  "a.onnx sid=0 speed=1.00 text=See you soon"}));
    EXPECT_EQ(made[i], cases[i].made);
    EXPECT_TRUE(kept[i].typedReady);
  }
}

// The sentence being typed waits for the pause, and a fragment shorter than a
// word is never made; a finished sentence is made at once.
TEST_F(PreparedSpeechTest, TheSentenceBeingTypedWaitsForThePauseAndAWholeWord) {
  const bool loaded = UseKeeper({VoiceRecord("a")});
  const size_t before = MadeCount();
  KeepTypedOnlyFor(L"Yes. See yo");
  const bool finishedMade = window_.WaitFor([] { return CurrentPreparedSpeech().typedReady; });
  PrepareTypedText(L"Yes. S");
  const PreparedSpeechFigures afterFragment = CurrentPreparedSpeech();
  PrepareTypedText(L"Yes. See yo");
  const bool paused = window_.WaitFor([] { return CurrentPreparedSpeech().typedReady; });
  const std::vector<std::string> made = MadeSince(before);
  Finish();

  EXPECT_TRUE(loaded);
  EXPECT_TRUE(finishedMade);
  EXPECT_TRUE(paused);
  EXPECT_EQ(afterFragment.preparations, 1u) << "nothing is made of \"S\"";
  EXPECT_EQ(made, (std::vector<std::string>{"a.onnx sid=0 speed=1.00 text=Yes.",
                                            "a.onnx sid=0 speed=1.00 text=See yo"}));
}

// A sentence ended by its mark at the very end of the text (Enter may well
// come next) is made at once, without the pause; a full stop that ends no
// sentence (an abbreviation, an initial) or a text without a mark waits for
// the pause.
TEST_F(PreparedSpeechTest, AMarkAtTheEndMakesTheSentenceWithoutThePause) {
  const struct {
    const wchar_t* text;
    std::vector<std::string> made;  // the library's texts
  } cases[] = {
      {L"How are you?", {"How are you?"}},
      {L"See you soon!", {"See you soon!"}},
      {L"It costs 3.", {"It costs 3."}},
      {L"Good. Thank you.", {"Good.", "Thank you."}},
      {L"Please ask Dr.", {}},
      {L"Bring fruit, e.g.", {}},
      {L"Signed J.", {}},
      {L"The rate is 3.5", {}},
      {L"See you soon", {}},
  };
  const bool loaded = UseKeeper({VoiceRecord("a")});
  std::vector<size_t> kept;
  std::vector<std::vector<std::string>> made;
  bool allDone = true;
  for (const auto& c : cases) {
    DropTypedSpeech();
    allDone = allDone && Settle();
    const size_t before = MadeCount();
    KeepTypedOnlyFor(c.text);
    if (!c.made.empty()) {
      allDone = allDone && window_.WaitFor([] { return CurrentPreparedSpeech().typedReady; });
    }
    allDone = allDone && Settle();
    kept.push_back(CurrentPreparedSpeech().preparations);
    made.push_back(MadeSince(before));
  }
  Finish();

  EXPECT_TRUE(loaded);
  EXPECT_TRUE(allDone);
  ASSERT_EQ(made.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(WideToUtf8(cases[i].text));
    std::vector<std::string> expected;
    for (const std::string& text : cases[i].made) {
      expected.push_back("a.onnx sid=0 speed=1.00 text=" + text);
    }
    EXPECT_EQ(made[i], expected);
    EXPECT_EQ(kept[i], expected.size());
  }
}

// The typed text's speech stays within 120 s for all its sentences together,
// and the memory goes when the box is emptied.
TEST_F(PreparedSpeechTest, TheTypedTextsSpeechIsBoundedAndGoesWithTheText) {
  // One second of speech per byte: each sentence is 46 s.
  const bool loaded =
      UseKeeper({VoiceRecord("long", "sample_rate=16000\nsamples_per_char=16000\n")});
  const std::wstring sentence = L"This sentence takes forty six seconds to say..";
  ASSERT_EQ(sentence.size(), 46u);
  const uint64_t heapBefore = HeapBusyBytes();
  PrepareTypedText(sentence + L" " + sentence.substr(0, 45) + L"! " + sentence.substr(0, 45) +
                   L"?");
  const bool settled = window_.WaitFor([] {
    const PreparedSpeechFigures figures = CurrentPreparedSpeech();
    return figures.preparations == 3 && figures.running == 0;
  });
  const PreparedSpeechFigures full = CurrentPreparedSpeech();
  KeepTypedOnlyFor(L"");
  const PreparedSpeechFigures emptied = CurrentPreparedSpeech();
  const bool settledAgain = Settle();
  const uint64_t heapAfter = HeapBusyBytes();
  Finish();

  EXPECT_TRUE(loaded);
  EXPECT_TRUE(settled);
  EXPECT_TRUE(settledAgain);
  EXPECT_EQ(full.preparations, 3u);
  EXPECT_FALSE(full.typedReady) << "the third sentence is not kept";
  EXPECT_EQ(full.bytes, 2u * 46 * 16000 * 2);
  EXPECT_EQ(emptied.preparations, 0u);
  EXPECT_EQ(emptied.bytes, 0u);
  EXPECT_LT(heapAfter, heapBefore + 256 * 1024) << heapBefore << " -> " << heapAfter;
}

// Speech made ahead runs below normal priority on every thread that makes
// it, the library's own included; a sent text, an adopted preparation among
// them, at normal priority. The stand-in reads the priorities back while it
// synthesises.
TEST_F(PreparedSpeechTest, SpeechMadeAheadRunsBelowNormalPriorityOnEveryThread) {
  TestEvent generating;
  const EngineConfig slow = Voice("slow", "library_thread=1\ngenerate=slow\ngenerate_started=" +
                                              generating.token() + "\n");
  const EngineConfig voice = Voice("voice", kNormal + "library_thread=1\n");
  Submit(MakeLoadRequest(slow));
  const uint32_t prepared = Prepare(MakeSpeakRequest(slow, "made ahead"));
  const bool started = generating.Wait();
  auto priorities = [this] { return journal_.Filter({"priority "}); };
  const bool below = PollFor([&] { return priorities().size() >= 1; });
  const bool adopted = AdoptPreparation(prepared);
  const bool raised = PollFor([&] { return priorities().size() >= 2; });
  CancelSpeech();
  const bool ended = WaitForLastPart(prepared);
  const uint32_t sent = Submit(MakeSpeakRequest(voice, "sent"));
  const bool spoken = WaitForLastPart(sent);
  const uint32_t ahead = Prepare(MakeSpeakRequest(voice, "ahead again"));
  const bool madeAhead = WaitForLastPart(ahead);
  const uint32_t again = Submit(MakeSpeakRequest(voice, "sent again"));
  const bool spokenAgain = WaitForLastPart(again);
  Finish();

  EXPECT_TRUE(started && below && adopted && raised && ended);
  EXPECT_TRUE(spoken && madeAhead && spokenAgain);
  const std::string belowNormal = "priority worker=" + std::to_string(THREAD_PRIORITY_BELOW_NORMAL) +
                                  " library=" + std::to_string(THREAD_PRIORITY_BELOW_NORMAL);
  const std::string normal = "priority worker=" + std::to_string(THREAD_PRIORITY_NORMAL) +
                             " library=" + std::to_string(THREAD_PRIORITY_NORMAL);
  EXPECT_EQ(priorities(), (std::vector<std::string>{belowNormal, normal, normal, belowNormal,
                                                    normal}));
}

// A sent text adopts a preparation that still waits in its queue: the
// preparation under way gives way to it as it would to any request.
TEST_F(PreparedSpeechTest, AdoptingAQueuedPreparationMakesTheRunningOneGiveWay) {
  TestEvent generating;
  const EngineConfig slow = Voice("slow", "generate=slow\ngenerate_started=" + generating.token());
  const EngineConfig voice = Voice("voice");
  Submit(MakeLoadRequest(voice));
  Submit(MakeLoadRequest(slow));
  const uint32_t running = Prepare(MakeSpeakRequest(slow, "made ahead"));
  const bool started = generating.Wait();
  const uint32_t queued = Prepare(MakeSpeakRequest(voice, "sent now"));
  const bool adopted = AdoptPreparation(queued);
  const bool arrived = WaitForLastPart(queued) && WaitForLastPart(running);
  Finish();

  EXPECT_TRUE(started);
  EXPECT_TRUE(adopted);
  EXPECT_TRUE(arrived);
  ASSERT_NE(LastPart(running), nullptr);
  EXPECT_EQ(LastPart(running)->status, kSpeechCancelled);
  ASSERT_NE(LastPart(queued), nullptr);
  EXPECT_EQ(LastPart(queued)->status, kSpeechDone);
  EXPECT_EQ(Spoken(), (std::vector<std::string>{"made ahead", "sent now"}));
}

// Speech made ahead for a voice whose model no request has loaded would make
// the next real request wait for that load: it is made only once a request
// has loaded the model.
TEST_F(PreparedSpeechTest, APreparationNeverLoadsAModel) {
  const EngineConfig current = Voice("current");
  const EngineConfig other = Voice("other");
  Submit(MakeLoadRequest(current));
  const uint32_t early = Prepare(MakeSpeakRequest(other, "not yet"));
  const uint32_t mine = Prepare(MakeSpeakRequest(current, "mine"));
  const bool earlyCame = WaitForLastPart(early) && WaitForLastPart(mine);
  const std::vector<std::string> createdBefore = journal_.Filter({"create "});
  const uint32_t request = Submit(MakeSpeakRequest(other, "asked for"));
  const bool requestCame = WaitForLastPart(request);
  const uint32_t late = Prepare(MakeSpeakRequest(other, "now it may"));
  const bool lateCame = WaitForLastPart(late);
  Finish();

  EXPECT_TRUE(earlyCame);
  EXPECT_TRUE(requestCame);
  EXPECT_TRUE(lateCame);
  ASSERT_EQ(createdBefore.size(), 1u);
  EXPECT_NE(createdBefore[0].find("current.onnx"), std::string::npos) << createdBefore[0];
  EXPECT_EQ(Spoken(), (std::vector<std::string>{"mine", "asked for", "now it may"}));
  ASSERT_NE(LastPart(late), nullptr);
  EXPECT_EQ(LastPart(late)->status, kSpeechDone);
  ASSERT_NE(LastPart(early), nullptr);
  EXPECT_NE(LastPart(early)->status, kSpeechDone);
  EXPECT_TRUE(LastPart(early)->samples.empty());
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
    NoteLoadResult(*result);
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
