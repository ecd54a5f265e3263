// Finding a Piper voice's files: the model and its description chosen as a
// file or a folder, the folder the voice is installed as, and the espeak-ng
// data already in the data directory that it will share.
// Any thread; no state.
#pragma once

#include <string>

namespace parlix {

// The files of a Piper voice: NAME.onnx and NAME.onnx.json.
struct PiperVoiceFiles {
  std::wstring model;
  std::wstring description;
  std::wstring name;  // NAME
};

// True for a path the import handles rather than the archive installer: a
// file ending in ".onnx" or ".onnx.json" (any case), or a directory.
bool IsPiperVoiceChoice(const std::wstring& path);

// The voice files for a chosen file (either of the two) or a folder holding
// exactly one such pair. False with `error` when they are not there.
bool FindPiperVoiceFiles(const std::wstring& chosen, PiperVoiceFiles& files, std::string& error);

// "vits-piper-" + name, refused (false) when the name is empty or would not
// stay a single safe folder name inside the data directory.
bool PiperVoiceDirectoryName(const std::wstring& name, std::wstring& directory);

// An espeak-ng data directory already in the data directory: its own
// "espeak-ng-data" (installed from the release listing) or the one of an
// installed voice. False when there is none.
bool FindInstalledEspeakData(const std::wstring& dataDirectory, std::wstring& found);

// True when espeak-ng finds `voice` (UTF-8, e.g. "en-us", a variant after
// "+" left aside) in the data directory `espeakData`: a plain name (letters,
// digits, "-" and "_") that a voice file under its "lang" or "voices" folder
// bears, in any case. A path never is one.
bool HasEspeakVoice(const std::wstring& espeakData, const std::string& voice);

}  // namespace parlix
