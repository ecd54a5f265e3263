// The "Download voices" dialog (resource 300): lists the voices of the
// sherpa-onnx "tts-models" release with sizes and "[installed]" marks, filters
// them, downloads and installs the selected archives one after another, or
// installs a local archive. All network and disk work runs on one worker
// thread at a time (download/DownloadWorker.h); the dialog stays responsive
// and can cancel.
#pragma once

#include "download/VoiceCatalogue.h"

#include <windows.h>

#include <string>
#include <vector>

namespace parlix {

// Runs the dialog modally over `parent` (the settings dialog) and returns
// when it closes. `instance` is the module holding dialog resource 300.
// Voices are installed directly in `dataDirectory`.
//
// On return `installedDirectories` has, appended in the order the
// installations finished, the full path of every voice directory installed
// while the dialog was open (empty when none); the caller turns each into a
// voice. No worker thread outlives the call, and no exception leaves it.
//
// Thread: the UI thread (the one that owns `parent`).
void RunDownloadDialog(HINSTANCE instance, HWND parent, const std::wstring& dataDirectory,
                       std::vector<std::wstring>& installedDirectories);

// The filter preselected from a user locale name: a five-character name such
// as "en-US" gives "en_US" (the archives' spelling); any other gives "".
std::wstring FilterFromLocaleName(const std::wstring& localeName);

// One line of the voice list: the name without ".tar.bz2", the size in whole
// MB (rounded, halves up) and "[installed]" when dataDirectory holds a
// directory of that name.
std::wstring VoiceListLine(const RemoteVoice& voice, const std::wstring& dataDirectory);

}  // namespace parlix
