/*
 * Tracks what plays into each simulated call and builds its recording from that. Play opens a
 * PlayedFile entry and keeps the samples; EndFile closes the entry, works out how much of the file
 * reached the call, and appends that part to the recording. Files end through Advance, or early
 * through Play, RestoreInput or Close. Advance has to run with the current tick before those
 * three, or a file that had already run out is recorded as cut short and its error is not counted.
 * Closed calls stay in the map, hidden from the live lookups but still open to Snapshot.
 */
#include "CallAudio.h"

#include <algorithm>

namespace hostsim {

namespace {

constexpr char kEstablished[] = "ESTABLISHED";
constexpr char kClosed[] = "CLOSED";

// `count` must not exceed the size of `samples`; a count of 0 gives false.
bool AnyNonZero(const std::vector<int16_t>& samples, size_t count) {
  return std::any_of(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(count),
                     [](int16_t sample) { return sample != 0; });
}

}  // namespace

// Works on runs between non-zero samples: {0, 0, 5, 0} with `minMs` 0 gives {0, 2} at i = 2 and
// {3, 1} at i = 4.
std::vector<SilentStretch> FindSilences(const std::vector<int16_t>& recording, uint32_t minMs) {
  // 100 ms become 1600 samples.
  const size_t minLength = static_cast<size_t>(minMs) * kRecordingRate / 1000;
  std::vector<SilentStretch> silences;
  size_t start = 0;
  // The loop goes one index past the end, so a run of zeros that reaches the end is closed by the
  // same code as the others.
  for (size_t i = 0; i <= recording.size(); ++i) {
    if (i < recording.size() && recording[i] == 0) continue;
    // With `minMs` 0 the first test also passes for empty runs, such as those between two adjacent
    // non-zero samples; the second test drops them.
    if (i - start >= minLength && i > start) silences.push_back(SilentStretch{start, i - start});
    start = i + 1;
  }
  return silences;
}

uint32_t LongestSilenceMs(const std::vector<int16_t>& recording, size_t from, size_t to) {
  to = std::min(to, recording.size());
  if (from >= to) return 0;
  // Searching a copy of the range cuts a silence at both borders, so only its share inside the
  // range counts.
  const std::vector<int16_t> part(recording.begin() + static_cast<std::ptrdiff_t>(from),
                                  recording.begin() + static_cast<std::ptrdiff_t>(to));
  uint32_t longest = 0;
  for (const SilentStretch& silence : FindSilences(part, 0)) {
    longest = std::max(longest, silence.Ms());
  }
  return longest;
}

size_t CallRecord::RecordingIndexAt(DWORD tick) const {
  if (played.empty()) return 0;
  // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFF00 to 0x100 it
  // is 512 ms, which is index 8192. Read as signed, a negative value means a moment before the
  // first file. The index is not limited to the recording's length.
  const DWORD since = tick - played.front().startTick;
  if (static_cast<int32_t>(since) < 0) return 0;
  return static_cast<size_t>(static_cast<uint64_t>(since) * kRecordingRate / 1000);
}

std::vector<std::string> CallRecord::PlayedFileNames() const {
  std::vector<std::string> names;
  for (const PlayedFile& file : played) names.push_back(file.name);
  return names;
}

bool CallRecord::RecordingHasSound() const { return AnyNonZero(recording, recording.size()); }

void CallTable::Reset(const std::vector<SimulatedCall>& calls) {
  calls_.clear();
  // The map is empty here, so each uid starts fresh; for a uid listed twice the later state wins.
  for (const SimulatedCall& call : calls) SetState(call.uid, call.stateName);
}

void CallTable::SetState(uint32_t uid, const std::string& stateName) {
  Call* live = FindLive(uid);
  if (live == nullptr) {
    Call fresh;
    fresh.record.uid = uid;
    // Overwrites the record of a closed call with this uid. Map elements keep their address, so
    // the pointer stays valid.
    live = &(calls_[uid] = std::move(fresh));
  }
  live->record.stateName = stateName;
}

bool CallTable::Close(uint32_t uid, DWORD now) {
  Call* call = FindLive(uid);
  if (call == nullptr) return false;
  // The file is ended while its entry and samples are still in place, so the part heard so far
  // reaches the recording.
  if (call->record.input == AudioInput::kFile) EndFile(*call, now, PlayEnd::kCallClosed);
  call->record.stateName = kClosed;
  call->record.closed = true;
  // Otherwise a later call that reuses this uid would inherit the choice.
  if (chosenCurrent_ == uid) chosenCurrent_ = 0;
  return true;
}

void CallTable::Advance(DWORD now, bool countErrors) {
  for (auto& entry : calls_) {
    Call& call = entry.second;
    if (call.record.closed || !FileEnded(call, now)) continue;
    // This also takes the input off kFile, so the next Advance does not count the same file again.
    EndFile(call, now, PlayEnd::kCompleted);
    if (countErrors) ++call.record.audioErrorCount;
  }
}

std::vector<SimulatedCall> CallTable::LiveCalls() const {
  std::vector<SimulatedCall> live;
  for (const auto& entry : calls_) {
    const CallRecord& record = entry.second.record;
    if (!record.closed) live.push_back(SimulatedCall{record.uid, record.stateName});
  }
  return live;
}

uint32_t CallTable::CurrentCall() const {
  const CallRecord* chosen = Find(chosenCurrent_);
  // A choice that is not established is passed over but not forgotten; it counts again once its
  // state returns.
  if (chosen != nullptr && chosen->stateName == kEstablished) return chosen->uid;
  for (const auto& entry : calls_) {  // ascending uids
    const CallRecord& record = entry.second.record;
    if (!record.closed && record.stateName == kEstablished) return record.uid;
  }
  return 0;
}

const CallRecord* CallTable::Find(uint32_t uid) const {
  auto found = calls_.find(uid);
  if (found == calls_.end() || found->second.record.closed) return nullptr;
  return &found->second.record;
}

// The `closed` flag decides, not the state name.
CallTable::Call* CallTable::FindLive(uint32_t uid) {
  auto found = calls_.find(uid);
  if (found == calls_.end() || found->second.record.closed) return nullptr;
  return &found->second;
}

void CallTable::Play(uint32_t uid, const std::string& name, PcmSound sound, DWORD now) {
  Call* call = FindLive(uid);
  if (call == nullptr) return;
  // The order matters from here: the old file must be in the recording before silence is added up
  // to `now`, and only then is the recording's size the new file's start.
  if (call->record.input == AudioInput::kFile) EndFile(*call, now, PlayEnd::kCut);
  // EndFile has just written to the last entry, so the list can go only now; the swap also
  // releases its memory.
  if (!keepRecords_) std::vector<PlayedFile>().swap(call->record.played);
  if (keepRecords_) RecordSilenceUntil(call->record, now);
  PlayedFile entry;
  entry.recordingStart = call->record.recording.size();
  entry.name = name;
  entry.startTick = now;
  entry.sampleRate = sound.sampleRate;
  entry.fileSamples = static_cast<uint32_t>(sound.samples.size());
  entry.durationMs = DurationMs(sound.samples.size(), sound.sampleRate);
  call->record.played.push_back(entry);
  call->record.input = AudioInput::kFile;
  // Moved last, because the entry above reads the sound's rate and size.
  call->file = std::move(sound);
}

bool CallTable::RestoreInput(uint32_t uid, DWORD now) {
  Call* call = FindLive(uid);
  if (call == nullptr) return false;
  if (call->record.input == AudioInput::kFile) EndFile(*call, now, PlayEnd::kInputRestored);
  // Needed for a call whose file had already ended, where the input is kSilence and EndFile does
  // not run.
  call->record.input = AudioInput::kMicrophone;
  return true;
}

bool CallTable::SetSidetone(uint32_t uid, bool on, int32_t level) {
  Call* call = FindLive(uid);
  if (call == nullptr) return false;
  call->record.sidetoneSet = true;
  call->record.sidetoneOn = on;
  call->record.sidetoneLevel = level;
  return true;
}

std::optional<CallRecord> CallTable::Snapshot(uint32_t uid) const {
  auto found = calls_.find(uid);
  if (found == calls_.end()) return std::nullopt;
  return found->second.record;
}

bool CallTable::FileEnded(const Call& call, DWORD now) {
  if (call.record.input != AudioInput::kFile) return false;
  // Play adds an entry whenever it sets kFile, so the list is not empty here.
  const PlayedFile& entry = call.record.played.back();
  const uint64_t elapsedMs = static_cast<DWORD>(now - entry.startTick);
  // Multiplying instead of dividing avoids rounding: 1001 samples at 8000 Hz are still playing
  // after 125 ms (1,000,000 < 1,001,000) and have ended after 126 ms.
  return elapsedMs * entry.sampleRate >= static_cast<uint64_t>(entry.fileSamples) * 1000;
}

// The time since the last file ended, as zeros: the recording stays in step
// with the clock from the start of the call's first file.
void CallTable::RecordSilenceUntil(CallRecord& record, DWORD now) {
  if (record.played.empty()) return;
  const uint64_t sinceFirstMs = static_cast<DWORD>(now - record.played.front().startTick);
  const size_t due = static_cast<size_t>(sinceFirstMs * kRecordingRate / 1000);
  // If the first file began at tick 1000 and lasted 500 ms (8000 samples), a file at tick 1700
  // makes 11200 due, so 3200 zeros are added. A recording already that long is left as it is.
  if (record.recording.size() < due) record.recording.resize(due, 0);
}

// Moves the played part of the current file into the records and frees it.
void CallTable::EndFile(Call& call, DWORD now, PlayEnd how) const {
  PlayedFile& entry = call.record.played.back();
  uint32_t played = entry.fileSamples;
  // A completed file counts in full however late Advance noticed it. Otherwise the clock decides:
  // 250 ms at 8000 Hz are 2000 samples, limited to the file's length.
  if (how != PlayEnd::kCompleted) {
    const uint64_t elapsedMs = static_cast<DWORD>(now - entry.startTick);
    const uint64_t reached = elapsedMs * entry.sampleRate / 1000;
    played = static_cast<uint32_t>(std::min<uint64_t>(reached, entry.fileSamples));
  }
  entry.playedSamples = played;
  entry.playedMs = DurationMs(played, entry.sampleRate);
  entry.end = how;
  // This and the resampling below read the samples, so both must come before the file is freed.
  entry.audible = AnyNonZero(call.file.samples, played);
  if (keepRecords_) {
    const std::vector<int16_t> resampled =
        Resample(call.file.samples.data(), played, entry.sampleRate, kRecordingRate);
    call.record.recording.insert(call.record.recording.end(), resampled.begin(), resampled.end());
  }
  call.file = PcmSound();
  call.record.input =
      how == PlayEnd::kInputRestored ? AudioInput::kMicrophone : AudioInput::kSilence;
}

}  // namespace hostsim
