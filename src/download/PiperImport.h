// Installs a Piper voice in the form Piper publishes it, NAME.onnx with its
// description NAME.onnx.json, as a voice the speech library can use: the
// directory "vits-piper-NAME" in the data directory, holding the model with
// the library's metadata appended (util/files/OnnxMetadata.h), a tokens.txt made
// from the description's phoneme map, the description itself and a copy of
// an espeak-ng data directory that the data directory already has.
//
// Everything is built in the installer's temporary folder and moved into
// place at the end, so a refused or failed import leaves nothing behind and
// an older copy of the voice stays as it was.
//
// Thread: the download worker (the cancel flag is raised by the UI thread).
// Shares the installer's temporary folder: one installation at a time.
#pragma once

#include "download/HttpClient.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace parlix {

// The files of a Piper voice: NAME.onnx and NAME.onnx.json.
struct PiperVoiceFiles {
  std::wstring model;
  std::wstring description;
  std::wstring name;  // NAME
};

// What the library needs, taken from a Piper voice description.
struct PiperDescription {
  std::vector<std::pair<std::string, int32_t>> tokens;  // symbol (UTF-8), id; by symbol
  int32_t sampleRate = 0;
  int32_t speakers = 1;
  std::string espeakVoice;  // e.g. "en-us"
  std::string language;     // the language's English name, e.g. "English"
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

// Reads a description's JSON text. False with `error` (naming `fileName`)
// when it has no usable phoneme map (missing, a symbol of more than one
// character or given twice, an id that is not a number, no "_", "^" or "$")
// or lacks the sample rate or the espeak-ng voice.
bool ParsePiperDescription(const std::string& json, const std::string& fileName,
                           PiperDescription& description, std::string& error);

// tokens.txt for the library: "SYMBOL ID" per line, the space as " ID".
std::string PiperTokensText(const PiperDescription& description);

// An espeak-ng data directory already in the data directory: its own
// "espeak-ng-data" (installed from the release listing) or the one of an
// installed voice. False when there is none.
bool FindInstalledEspeakData(const std::wstring& dataDirectory, std::wstring& found);

// Imports the voice chosen as a file or folder. Ok: `topDirectory` names the
// installed directory. Error with `error` (UTF-8); `needsEspeakData` is then
// true when the only thing missing was an espeak-ng data directory.
// Cancelled: `error` is "cancelled". Progress reports the model bytes
// written (expected total: the model's size).
ResultCode ImportPiperVoice(const std::wstring& chosen, const std::wstring& dataDirectory,
                            std::wstring& topDirectory, ProgressCallback progress, void* userData,
                            CancelFlag cancel, std::string& error, bool& needsEspeakData);

}  // namespace parlix
