#include "download/DownloadWorker.h"

#include "download/ArchiveInstaller.h"
#include "download/piper/PiperImport.h"
#include "util/Log.h"
#include "util/PathUtil.h"
#include "util/PostedPayload.h"
#include "util/text/TextUtil.h"

#include <exception>
#include <memory>
#include <utility>

namespace parlix {
namespace {

constexpr DWORD kDownloadPostIntervalMs = 500;
constexpr DWORD kExtractPostIntervalMs = 300;
constexpr double kBytesPerMegabyte = 1048576.0;
constexpr size_t kNumberTextChars = 64;
constexpr wchar_t kEspeakDataDirectory[] = L"espeak-ng-data";

// The text is copied to the heap because it has to outlive this call until the dialog reads it. A
// percent of -1 survives the cast to WPARAM and back.
void PostProgress(HWND window, const std::wstring& text, int32_t percent) {
  PostOwned(window, WM_DOWNLOAD_PROGRESS, static_cast<WPARAM>(percent),
            std::make_unique<std::wstring>(text));
}

// Installs `archive`; on success the outcome gets the installed directory.
void InstallStep(const DownloadJob& job, const std::wstring& archive, InstallOutcome& outcome,
                 const std::wstring& requiredTop = std::wstring()) {
  ProgressContext context;
  context.window = job.window;
  context.prefix = L"Extracting " + outcome.archiveName + L"...";
  std::wstring top;
  outcome.result = InstallArchive(archive, job.dataDirectory, top, ExtractProgress, &context,
                                  job.cancel, outcome.error, requiredTop);
  if (outcome.result == ResultCode::Ok) outcome.installedPath = job.dataDirectory + L"\\" + top;
}

// The ".part" file is deleted whatever happens: the archive is not kept.
class PartFile {
 public:
  explicit PartFile(std::wstring path) : path_(std::move(path)) {}
  // After a failed download the file is already gone; deleting it again merely fails and does no
  // harm.
  ~PartFile() { DeleteFileW(path_.c_str()); }
  // A copy would delete the file while the other object still refers to it.
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;
  const std::wstring& path() const { return path_; }

 private:
  std::wstring path_;
};

// Voice `index` (from 0) of `count`.
std::unique_ptr<InstallOutcome> DownloadVoice(const DownloadJob& job, const RemoteVoice& voice,
                                              size_t index, size_t count,
                                              const std::wstring& requiredTop = std::wstring()) {
  auto outcome = std::make_unique<InstallOutcome>();
  outcome->archiveName = Utf8ToWide(voice.name);
  PartFile part(job.dataDirectory + L"\\" + outcome->archiveName + L".part");
  wchar_t counter[kNumberTextChars];
  FormatWideText(counter, kNumberTextChars, L"(%u/%u) ", static_cast<unsigned>(index + 1),
                 static_cast<unsigned>(count));
  ProgressContext context;
  context.window = job.window;
  context.prefix = counter + (L"Downloading " + outcome->archiveName + L"...");
  outcome->result = DownloadToFile(voice.url, part.path(), DownloadProgress, &context, job.cancel,
                                   outcome->error);
  if (outcome->result == ResultCode::Ok) InstallStep(job, part.path(), *outcome, requiredTop);
  return outcome;
}

void FetchList(const DownloadJob& job) {
  auto reply = std::make_unique<CatalogueReply>();
  FetchVoiceCatalogue(reply->catalogue, job.cancel, reply->error, &reply->espeakData);
  PostOwned(job.window, WM_DOWNLOAD_LIST, 0, std::move(reply));
}

void DownloadVoices(const DownloadJob& job) {
  for (size_t i = 0; i < job.voices.size(); ++i) {
    if (IsCancelRequested(job.cancel)) break;
    PostOwned(job.window, WM_DOWNLOAD_VOICE_DONE, 0,
              DownloadVoice(job, job.voices[i], i, job.voices.size()));
  }
}

// A Piper voice in its original form becomes a library voice; the model is
// the long part, so progress shows its bytes against its size.
void ImportStep(const DownloadJob& job, InstallOutcome& outcome) {
  ProgressContext context;
  context.window = job.window;
  context.prefix = L"Importing " + outcome.archiveName + L"...";
  std::wstring top;
  outcome.result = ImportPiperVoice(job.archivePath, job.dataDirectory, top, DownloadProgress,
                                    &context, job.cancel, outcome.error, outcome.needsEspeakData);
  if (outcome.result == ResultCode::Ok) outcome.installedPath = job.dataDirectory + L"\\" + top;
}

// The espeak-ng data archive goes to the data directory itself, where the
// import finds it, and may hold nothing else (it must not replace a voice);
// only a failure is reported (it is not a voice).
bool InstallEspeakData(const DownloadJob& job) {
  std::unique_ptr<InstallOutcome> outcome =
      DownloadVoice(job, job.espeakData, 0, 1, kEspeakDataDirectory);
  if (outcome->result == ResultCode::Ok) return true;
  PostOwned(job.window, WM_DOWNLOAD_VOICE_DONE, 0, std::move(outcome));
  return false;
}

// The chosen file is never deleted.
void InstallFile(const DownloadJob& job) {
  if (!job.espeakData.url.empty() && !InstallEspeakData(job)) return;
  auto outcome = std::make_unique<InstallOutcome>();
  outcome->archiveName = LastPathComponent(WithoutTrailingSeparators(job.archivePath));
  outcome->sourcePath = job.archivePath;
  if (IsPiperVoiceChoice(job.archivePath)) {
    ImportStep(job, *outcome);
  } else {
    InstallStep(job, job.archivePath, *outcome);
  }
  PostOwned(job.window, WM_DOWNLOAD_VOICE_DONE, 0, std::move(outcome));
}

void RunJob(const DownloadJob& job) {
  switch (job.kind) {
    case JobKind::FetchList:
      FetchList(job);
      break;
    case JobKind::DownloadVoices:
      DownloadVoices(job);
      break;
    case JobKind::InstallFile:
      InstallFile(job);
      break;
  }
}

}  // namespace

DWORD WINAPI DownloadWorker(LPVOID parameter) {
  // Owned from the first statement, so the job is freed on every way out, but only after the last
  // post has read its window.
  std::unique_ptr<DownloadJob> job(static_cast<DownloadJob*>(parameter));
  // Nothing may leave a thread procedure; the dialog must still learn that
  // the job ended, or it would wait for it forever.
  try {
    RunJob(*job);
  } catch (const std::exception& e) {
    LogMessage("Download job failed: %s\n", e.what());
  } catch (...) {
    LogMessage("Download job failed\n");
  }
  // Messages posted by one thread to one window keep their order, so the dialog sees this one
  // after the job's results.
  PostMessageW(job->window, WM_DOWNLOAD_FINISHED, 0, 0);
  return 0;
}

void DownloadProgress(void* context, uint64_t bytesDone, uint64_t bytesExpected) {
  auto* progress = static_cast<ProgressContext*>(context);
  const int32_t percent =
      bytesExpected != 0 ? static_cast<int32_t>(bytesDone * 100 / bytesExpected) : -1;
  const DWORD now = GetTickCount();
  // A report is dropped only when the percent is unchanged and the interval has not passed.
  // lastPercent starts at -2, a value no report has, so the first is posted. The unsigned
  // difference stays right when the tick count wraps.
  if (percent == progress->lastPercent && now - progress->lastTick < kDownloadPostIntervalMs) {
    return;
  }
  progress->lastPercent = percent;
  progress->lastTick = now;
  wchar_t sizes[kNumberTextChars];
  if (bytesExpected != 0) {
    FormatWideText(sizes, kNumberTextChars, L" %.1f / %.1f MB", bytesDone / kBytesPerMegabyte,
                   bytesExpected / kBytesPerMegabyte);
  } else {
    FormatWideText(sizes, kNumberTextChars, L" %.1f MB", bytesDone / kBytesPerMegabyte);
  }
  PostProgress(progress->window, progress->prefix + sizes, percent);
}

void ExtractProgress(void* context, uint64_t bytesWritten, uint64_t /*bytesExpected*/) {
  auto* progress = static_cast<ProgressContext*>(context);
  const DWORD now = GetTickCount();
  // With no percent to compare, time alone limits the posts.
  if (now - progress->lastTick < kExtractPostIntervalMs) return;
  progress->lastTick = now;
  wchar_t size[kNumberTextChars];
  FormatWideText(size, kNumberTextChars, L" %.1f MB", bytesWritten / kBytesPerMegabyte);
  PostProgress(progress->window, progress->prefix + size, -1);
}

// Each message must be paired with the payload type it was posted with, as in HandleMessage, or
// the wrong destructor would run. Call it once the worker has ended, on the thread that owns the
// window.
void DrainWorkerMessages(HWND window) {
  DrainPosted<CatalogueReply>(window, WM_DOWNLOAD_LIST);
  DrainPosted<std::wstring>(window, WM_DOWNLOAD_PROGRESS);
  DrainPosted<InstallOutcome>(window, WM_DOWNLOAD_VOICE_DONE);
  MSG msg;
  // This message carries no payload, so removing it is enough.
  while (PeekMessageW(&msg, window, WM_DOWNLOAD_FINISHED, WM_DOWNLOAD_FINISHED, PM_REMOVE)) {
  }
}

}  // namespace parlix
