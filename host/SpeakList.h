// A list of texts spoken one after another into one simulated call, for the
// real-voice tests and benchmarks: each text is typed into the plug-in's input
// box and sent with Enter, or sent by clicking a quick text button, and the
// next starts when the history shows the one before it as spoken. What each
// text became in the call is written as a manifest that scripts read with the
// call's recording: the parts (files) it was played in, where each lies in the
// recording and how it ended, and the time from Enter (or the click) to the
// first "PlayAudioFile" request for its speech; the typing sound and the
// silence played around it are no parts of it.
//
// Thread: the host's UI thread (it drives the plug-in's window).
#pragma once

#include "HostSim.h"
#include "SpokenParts.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace hostsim {

// One entry of the list file: a typed text, or quick text button 1 to 6.
struct SpeakItem {
  std::wstring text;   // typed; empty for a quick text
  int quickText = 0;   // 1..6 for "quick:N"
};

// Reads a UTF-8 list file: one entry a line, "quick:N" for quick text button
// N, anything else typed as it is; empty lines are skipped. False with a
// reason when the file cannot be read or names no quick text 1 to 6.
bool ReadSpeakList(const std::wstring& path, std::vector<SpeakItem>& items, std::string* error);

struct SpokenItem {
  SpeakItem item;
  bool spoken = false;         // the history shows it (no error line came)
  std::string history;         // the history line it got, without time stamp
  double enterToFirstPlayMs = -1;  // -1: no "PlayAudioFile" of a speech file came
  std::vector<SpokenPart> parts;   // its speech files (see SpokenParts.h)
};

// Speaks every item into call `call` (established) through the plug-in's
// main window, each waited for at most `timeoutMs`. Stops at the first item
// that was not spoken; the results hold the items done so far.
std::vector<SpokenItem> SpeakList(HostSimulator& host, HWND window, uint32_t call,
                                  const std::vector<SpeakItem>& items, DWORD timeoutMs);

// Writes the results as JSON lines, one object a text:
// {"text", "quick", "spoken", "history", "enter_to_first_play_ms",
//  "parts": [{"file", "start", "samples", "file_ms", "end"}]}, and a last line
// {"recording_rate": N}. False when the file cannot be written.
bool WriteSpeakManifest(const std::wstring& path, const std::vector<SpokenItem>& results);

}  // namespace hostsim
