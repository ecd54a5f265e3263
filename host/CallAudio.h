// The simulated softphone's calls: their states, what each call's audio
// input is, the files played into them, their audio error counters, sidetone,
// and a recording of everything played into each call.
//
// Time is passed in (ticks in milliseconds, as GetTickCount gives them) and
// the table advances lazily: every entry point of the simulator first calls
// Advance with the current tick, which ends the files whose duration has
// passed. So a file "plays in real time" without a thread of its own, and a
// hand-driven clock makes every position exact in tests.
//
// Not thread-safe: the HostSimulator keeps its CallTable behind its mutex.
#pragma once

#include "SimWav.h"

#include <windows.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace hostsim {

// Every call's recording is kept at this rate (mono, 16-bit), whatever the
// rates of the files played into it.
constexpr uint32_t kRecordingRate = 16000;

struct SimulatedCall {
  uint32_t uid = 0;
  std::string stateName;  // "ESTABLISHED", "CLOSED", ...
};

enum class AudioInput {
  kMicrophone,  // the configured input (initial; "SetAudioInput" configured)
  kFile,        // a file is playing into the call
  kSilence,     // a file played to its end; nothing comes until the input is reset
};

enum class PlayEnd {
  kPlaying,        // still playing
  kCompleted,      // played to its end (the error counter changed then)
  kCut,            // replaced by another file
  kInputRestored,  // "SetAudioInput" gave the call its microphone back
  kCallClosed,     // the call ended while it played
};

// One file played into a call.
struct PlayedFile {
  std::string name;
  DWORD startTick = 0;
  uint32_t sampleRate = 0;     // of the file
  uint32_t fileSamples = 0;    // samples in the file
  uint32_t durationMs = 0;     // of the whole file
  uint32_t playedSamples = 0;  // file samples that reached the call
  uint32_t playedMs = 0;       // the elapsed portion: playedSamples in milliseconds
  PlayEnd end = PlayEnd::kPlaying;
  bool audible = false;  // a non-zero sample among the played ones
  size_t recordingStart = 0;  // where it begins in the call's recording
};

// A stretch of a recording in which every sample is 0.
struct SilentStretch {
  size_t start = 0;  // sample index in the recording
  size_t length = 0;
  uint32_t Ms() const { return static_cast<uint32_t>(length * 1000 / kRecordingRate); }
};

// The silent stretches of at least `minMs` in a recording, in order.
std::vector<SilentStretch> FindSilences(const std::vector<int16_t>& recording, uint32_t minMs);
// The longest silent stretch among samples `from` to `to` (exclusive) of a
// recording, in milliseconds: what a listener waited at most in that time.
uint32_t LongestSilenceMs(const std::vector<int16_t>& recording, size_t from, size_t to);

// A copy of one call's state and records (plain data).
struct CallRecord {
  uint32_t uid = 0;
  std::string stateName;
  bool closed = false;  // ended by CloseCall; gone from "GetCalls"
  int32_t audioErrorCount = 0;
  AudioInput input = AudioInput::kMicrophone;
  bool sidetoneSet = false;  // a "Sidetone" request reached this call
  bool sidetoneOn = false;
  int32_t sidetoneLevel = 0;
  std::vector<PlayedFile> played;  // in the order they started
  // What the call heard from the start of its first file on, at
  // kRecordingRate: the played portions of the files, and silence (zeros)
  // for the time between two files, whatever the input was then.
  std::vector<int16_t> recording;

  std::vector<std::string> PlayedFileNames() const;
  // Where the moment `tick` lies in the recording (0 before its first file).
  size_t RecordingIndexAt(DWORD tick) const;
  bool RecordingHasSound() const;  // any non-zero sample
};

class CallTable {
 public:
  // Replaces all calls by fresh ones with the given states.
  void Reset(const std::vector<SimulatedCall>& calls);
  // A fresh call (also when a closed call had this uid); an existing live call
  // only changes its state.
  void SetState(uint32_t uid, const std::string& stateName);
  // Ends the call: a playing file is cut, the state becomes "CLOSED" and the
  // call leaves LiveCalls. False when no live call has this uid.
  bool Close(uint32_t uid, DWORD now);
  // Ends every file whose duration has passed by `now`; with `countErrors`
  // the call's audio error counter goes up by one for each of them.
  void Advance(DWORD now, bool countErrors);

  std::vector<SimulatedCall> LiveCalls() const;
  // The call the host considers current: the chosen one while it is live and
  // established, else the lowest established call; 0 when there is none.
  uint32_t CurrentCall() const;
  void ChooseCurrent(uint32_t uid) { chosenCurrent_ = uid; }

  // A live call or null.
  const CallRecord* Find(uint32_t uid) const;
  // Starts `sound` in a live call from `now`, cutting a file that plays.
  void Play(uint32_t uid, const std::string& name, PcmSound sound, DWORD now);
  // The microphone again; a playing file is cut. False for no live call.
  bool RestoreInput(uint32_t uid, DWORD now);
  bool SetSidetone(uint32_t uid, bool on, int32_t level);
  // false: ended files leave no recording behind, and a new file replaces the
  // played list (see HostSimulator::SetCallRecordsKept).
  void KeepRecords(bool keep) { keepRecords_ = keep; }
  // Live or closed.
  std::optional<CallRecord> Snapshot(uint32_t uid) const;

 private:
  struct Call {
    CallRecord record;
    PcmSound file;  // the file that plays while record.input is kFile
  };

  Call* FindLive(uint32_t uid);
  static void RecordSilenceUntil(CallRecord& record, DWORD now);
  static bool FileEnded(const Call& call, DWORD now);
  void EndFile(Call& call, DWORD now, PlayEnd how) const;

  std::map<uint32_t, Call> calls_;
  uint32_t chosenCurrent_ = 0;
  bool keepRecords_ = true;
};

}  // namespace hostsim
