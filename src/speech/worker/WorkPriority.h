// The priority of every thread that makes speech: the worker and the threads
// the library starts for a model (onnxruntime's pool). Speech made ahead of
// time runs below normal priority, so that the softphone's own work (its
// audio above all) always comes first; a text that was sent runs at normal
// priority. Registered by the worker thread; the priority is set by the
// worker when it takes a request and by the UI thread when a preparation
// becomes a sent text. Any thread; one lock of its own.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace parlix {

// The ids of the process's threads now.
std::vector<DWORD> ProcessThreadIds();
// The threads in `after` that are not in `before` work on speech from now on
// (the library started them while a model loaded); they get the priority in
// force.
void AddLibraryThreads(const std::vector<DWORD>& before, const std::vector<DWORD>& after);
// The calling thread (the worker) works on speech.
void AddWorkerThread();
// The library's threads are gone (it was unloaded); the worker's ends.
void ForgetLibraryThreads();
void ForgetWorkerThread();
// Below normal for a preparation, normal for a sent text: every thread that
// works on speech.
void SetSpeechPriority(bool ahead);

}  // namespace parlix
