// The download dialog's worker: one thread per job (the list fetch, the
// download and installation of selected voices, or the installation of a
// local archive). It shares only the cancel flag with the UI thread; every
// result travels as a heap payload posted to the dialog window, whose
// ownership passes with the message (util/PostedPayload.h). The worker never
// touches the dialog's controls.
#pragma once

#include "download/HttpClient.h"
#include "download/VoiceCatalogue.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace parlix {

// Posted by the worker to the dialog window; the receiver frees the payload
// (the worker frees it when posting fails).
constexpr UINT WM_DOWNLOAD_LIST = WM_APP + 10;        // lParam: CatalogueReply
constexpr UINT WM_DOWNLOAD_PROGRESS = WM_APP + 11;    // wParam: percent or -1; lParam: std::wstring
constexpr UINT WM_DOWNLOAD_VOICE_DONE = WM_APP + 12;  // lParam: InstallOutcome
constexpr UINT WM_DOWNLOAD_FINISHED = WM_APP + 13;    // no payload; the job has ended

enum class JobKind : int32_t { FetchList = 0, DownloadVoices = 1, InstallFile = 2 };

// Allocated by the UI thread, owned and freed by the worker.
struct DownloadJob {
  JobKind kind = JobKind::FetchList;
  HWND window = nullptr;              // target of every posted message
  std::wstring dataDirectory;         // copy
  std::vector<RemoteVoice> voices;    // copies of the selected voices (DownloadVoices)
  std::wstring archivePath;           // InstallFile: an archive, a Piper voice file or a folder
  RemoteVoice espeakData;             // InstallFile: installed first when its url is set
  std::atomic<int32_t>* cancel = nullptr;  // the dialog's cancel flag
};

// Result of a FetchList job.
struct CatalogueReply {
  std::vector<RemoteVoice> catalogue;
  RemoteVoice espeakData;  // the listing's espeak-ng data archive; url empty when none
  std::string error;       // UTF-8; empty on success
};

// One archive of a DownloadVoices or InstallFile job.
struct InstallOutcome {
  std::wstring archiveName;    // file name, ".tar.bz2" included
  std::wstring installedPath;  // full path of the voice directory; empty unless installed
  ResultCode result = ResultCode::Error;
  std::string error;  // UTF-8
  std::wstring sourcePath;       // InstallFile: the chosen file or folder
  bool needsEspeakData = false;  // a Piper voice failed only for want of espeak-ng data
};

// Throttles the progress posts of one download or extraction.
struct ProgressContext {
  HWND window = nullptr;
  std::wstring prefix;
  int32_t lastPercent = -2;
  DWORD lastTick = 0;
};

// Thread procedure; takes ownership of the DownloadJob. Posts the job's
// results and, always at the end, WM_DOWNLOAD_FINISHED.
DWORD WINAPI DownloadWorker(LPVOID job);

// Progress callbacks (worker thread): at most one post per percent step or
// per 500 ms while downloading, one per 300 ms while extracting.
void DownloadProgress(void* context, uint64_t bytesDone, uint64_t bytesExpected);
void ExtractProgress(void* context, uint64_t bytesWritten, uint64_t bytesExpected);

// Frees the payloads of the worker's messages still queued for `window` on
// the calling thread (for a dialog that goes away while a job runs).
void DrainWorkerMessages(HWND window);

}  // namespace parlix
