// What one text became in a simulated call, read from the simulator's records
// of the time it was spoken: the speech files it was played in, where each
// lies in the call's recording and how it ended, the time from Enter (or the
// click) to the host's first "PlayAudioFile" for one of them, and the pauses
// between them.
//
// Besides speech the plug-in plays two sounds of its own into a call: the
// silence that stands in for the microphone and the typing sound while the
// user types. Neither is a part of a text: the typing sound starts before
// Enter and is cut by the speech, so counting it would give a text a part
// that "did not play to its end", a first "PlayAudioFile" before Enter, and
// the gaps between its clicks as pauses between sentences.
//
// No state; any thread.
#pragma once

#include "CallAudio.h"
#include "HostSim.h"

#include <cstdint>
#include <string>
#include <vector>

namespace hostsim {

// A file the plug-in writes a text's speech into: "<module>_<number>.wav"
// (the silence and the typing sound are "<module>_silence.wav" and
// "<module>_typing.wav").
bool IsSpeechFileName(const std::string& name);
// The "file" of a "PlayAudioFile" request's parameters; empty when there is
// none or the parameters are no JSON object.
std::string RequestedFile(const HostRequest& request);

// One part of a spoken text as the call heard it.
struct SpokenPart {
  std::string file;
  size_t start = 0;    // first sample in the call's recording (kRecordingRate)
  size_t samples = 0;  // samples of it that reached the call
  uint32_t fileMs = 0; // length of the whole file
  std::string end;     // "completed", "cut", "input restored", "call closed", "playing"
};

struct TextInCall {
  double enterToFirstPlayMs = -1;  // -1: no "PlayAudioFile" of a speech file came
  std::vector<SpokenPart> parts;   // speech files only, in the order they started
};

// `played`: the files the call started since just before the text was sent
// (typed); `plays`: the "PlayAudioFile" requests since then; `sentAt`: the
// performance counter just before Enter or the click; `countsPerSecond`: the
// counter's frequency.
TextInCall ReadTextInCall(const std::vector<PlayedFile>& played,
                          const std::vector<HostRequest>& plays, int64_t sentAt,
                          int64_t countsPerSecond);

// "completed", "cut", ... as SpokenPart::end names them.
std::string PlayEndName(PlayEnd end);

// The pause heard between each two consecutive parts, in milliseconds: from
// the last sample of the one that is not 0 to the first such sample of the
// next, in the call's recording. So the zeros at the ends of the files count,
// and the time between the two files; whatever played outside the parts
// (the typing sound) does not. A part without sound ends no pause.
std::vector<double> PausesBetweenParts(const std::vector<int16_t>& recording,
                                       const std::vector<SpokenPart>& parts);

}  // namespace hostsim
