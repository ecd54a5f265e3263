// Installs a Piper voice in the form Piper publishes it, NAME.onnx with its
// description NAME.onnx.json, as a voice the speech library can use: the
// directory "vits-piper-NAME" in the data directory, holding the model with
// the library's metadata in place of its own (util/OnnxMetadata.h), a
// tokens.txt made from the description's phoneme map, the description
// itself and a copy of an espeak-ng data directory that the data directory
// already has (download/PiperVoiceFiles.h finds the files,
// download/PiperDescription.h reads the description).
//
// Everything is built in the installer's temporary folder and moved into
// place at the end, so a refused or failed import leaves nothing behind and
// an older copy of the voice stays as it was.
//
// Thread: the download worker (the cancel flag is raised by the UI thread).
// Shares the installer's temporary folder: one installation at a time.
#pragma once

#include "download/HttpClient.h"
#include "download/piper/PiperDescription.h"
#include "download/piper/PiperVoiceFiles.h"

#include <string>

namespace parlix {

// Imports the voice chosen as a file or folder. Ok: `topDirectory` names the
// installed directory. Error with `error` (UTF-8); `needsEspeakData` is then
// true when the only thing missing was an espeak-ng data directory.
// Cancelled: `error` is "cancelled". Progress reports the model bytes
// written (expected total: the model's size).
ResultCode ImportPiperVoice(const std::wstring& chosen, const std::wstring& dataDirectory,
                            std::wstring& topDirectory, ProgressCallback progress, void* userData,
                            CancelFlag cancel, std::string& error, bool& needsEspeakData);

}  // namespace parlix
