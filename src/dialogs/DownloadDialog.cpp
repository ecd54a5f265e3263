/*
 * Shows the downloadable voices and runs list fetches, downloads and installations on a worker
 * thread, one job at a time. RunDownloadDialog keeps the dialog's state on its stack, and the
 * window reaches it through DWLP_USER. A command builds a DownloadJob, and StartJob hands it to
 * the thread. The worker answers with posted messages, whose heap payloads HandleMessage adopts
 * and passes to the On... functions. OnFinished joins the thread, which makes the dialog idle
 * again; until then StartJob refuses further jobs.
 */
#include "dialogs/DownloadDialog.h"

#include "dialogs/FileDialogs.h"
#include "download/DownloadWorker.h"
#include "resources/resource.h"
#include "util/Log.h"
#include "util/Owners.h"
#include "util/PathUtil.h"
#include "util/PostedPayload.h"
#include "util/text/TextUtil.h"
#include "util/WindowText.h"

#include <commctrl.h>

#include <atomic>
#include <memory>
#include <utility>

namespace parlix {
namespace {

constexpr size_t kArchiveSuffixChars = 8;  // ".tar.bz2"
constexpr size_t kLocaleFilterChars = 5;   // "en-US"
constexpr size_t kNumberTextChars = 64;

constexpr wchar_t kDialogCaption[] = L"Download voices";
constexpr wchar_t kArchiveFilter[] =
    L"Voice archive or Piper voice (*.tar.bz2, *.onnx)\0*.tar.bz2;*.onnx\0"
    L"Voice archive (*.tar.bz2)\0*.tar.bz2\0Piper voice (*.onnx)\0*.onnx\0All files\0*.*\0";
constexpr wchar_t kFolderTitle[] = L"Folder of a Piper voice (NAME.onnx with NAME.onnx.json)";
constexpr wchar_t kEspeakQuestion[] =
    L"A Piper voice needs espeak-ng data, and none of the installed voices has it.\n\n"
    L"Download espeak-ng-data.tar.bz2 (%u MB) from the voice list now and then install the voice?";
constexpr wchar_t kNoEspeakData[] =
    L": a Piper voice needs espeak-ng data, and none of the installed voices has it. The voice "
    L"list offers none just now (it may not have been fetched): install a voice from the list (or "
    L"its archive with \"Install from file\") first, or refresh the list and try again.";
constexpr wchar_t kSelectHint[] = L"Select voice(s) to download (Ctrl / Shift + click: more voices)";

// One per open dialog; owned by RunDownloadDialog, reachable from the dialog
// window's DWLP_USER slot. UI thread only, except `cancel`, which the worker
// reads.
struct DownloadDialogState {
  std::wstring dataDirectory;
  // The caller's vector, not owned; OnVoiceDone appends to it as each voice is installed.
  std::vector<std::wstring>* installedDirectories = nullptr;
  HWND dialog = nullptr;
  std::vector<RemoteVoice> catalogue;
  std::vector<int32_t> indexMap;  // catalogue index of each list line
  HandlePtr worker;               // null while idle
  // The job carries a pointer to this flag, so the state must outlive the worker thread.
  std::atomic<int32_t> cancel{0};
  // Set by a second press of Cancel during a job and acted on in OnFinished.
  bool closeWhenDone = false;
  std::wstring installedNames;  // joined by ", "; only grows
  RemoteVoice espeakData;       // the listing's espeak-ng data archive; url empty when none
  std::wstring waitingForEspeak;  // a Piper voice to install once espeak-ng data is there
};

// Null until OnInitDialog has filled the slot; messages can arrive before that.
DownloadDialogState* StateOf(HWND dialog) {
  return reinterpret_cast<DownloadDialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

HWND Control(const DownloadDialogState& state, int id) { return GetDlgItem(state.dialog, id); }

void SetStatus(const DownloadDialogState& state, const std::wstring& text) {
  SetDlgItemTextW(state.dialog, IDC_DOWNLOAD_STATUS, text.c_str());
}

// A negative percent shows as an empty bar.
void SetProgress(const DownloadDialogState& state, int percent) {
  SendMessageW(Control(state, IDC_DOWNLOAD_PROGRESS), PBM_SETPOS, percent < 0 ? 0 : percent, 0);
}

// Derives the buttons from the worker handle and the catalogue, so it has to run again after
// either changes. The IDCANCEL button closes the dialog when idle and stops the job otherwise.
void UpdateButtons(const DownloadDialogState& state) {
  const bool idle = state.worker == nullptr;
  EnableWindow(Control(state, IDC_DOWNLOAD_SELECTED), idle && !state.catalogue.empty());
  EnableWindow(Control(state, IDC_DOWNLOAD_REFRESH), idle);
  EnableWindow(Control(state, IDC_DOWNLOAD_FROM_FILE), idle);
  EnableWindow(Control(state, IDC_DOWNLOAD_FROM_FOLDER), idle);
  SetDlgItemTextW(state.dialog, IDCANCEL, idle ? L"Close" : L"Cancel");
}

bool Contains(const std::wstring& text, const std::wstring& part) {
  return text.find(part) != std::wstring::npos;
}

// Selections do not survive a refill.
void RefillVoiceList(DownloadDialogState& state) {
  HWND list = Control(state, IDC_DOWNLOAD_LIST);
  // Redrawing is off while the lines are added, so a long list does not flicker; the
  // InvalidateRect at the end paints the result once.
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  state.indexMap.clear();
  const std::wstring filter =
      LowerCase(TrimBlanks(DialogItemText(state.dialog, IDC_DOWNLOAD_FILTER)));
  const bool int8Only = IsDlgButtonChecked(state.dialog, IDC_DOWNLOAD_INT8) == BST_CHECKED;
  for (size_t i = 0; i < state.catalogue.size(); ++i) {
    const RemoteVoice& voice = state.catalogue[i];
    const std::wstring lowerName = LowerCase(Utf8ToWide(voice.name));
    // Both sides are in lower case, so the preselected "en_US" finds names with "en_us" in any
    // case. An empty filter lets every name through.
    if (!filter.empty() && !Contains(lowerName, filter)) continue;
    if (int8Only && !Contains(lowerName, L"int8")) continue;
    const std::wstring line = VoiceListLine(voice, state.dataDirectory);
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    state.indexMap.push_back(static_cast<int32_t>(i));
  }
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
}

// ---- Jobs ------------------------------------------------------------------

// Starts the worker on `job`; false (job dropped) when one already runs, the
// data directory cannot be created or no thread starts.
bool StartJob(DownloadDialogState& state, std::unique_ptr<DownloadJob> job) {
  if (state.worker != nullptr) return false;
  if (!DirectoryExists(state.dataDirectory) &&
      !CreateDirectoryW(state.dataDirectory.c_str(), nullptr)) {
    SetStatus(state, L"Cannot create directory " + state.dataDirectory);
    return false;
  }
  // Cleared before the thread starts: a flag left at 1 by an earlier cancelled job would stop the
  // new one too.
  state.cancel.exchange(0);
  job->window = state.dialog;
  job->dataDirectory = state.dataDirectory;
  job->cancel = &state.cancel;
  // The job stays owned here until the thread is known to exist, so a failed start frees it. After
  // a successful start it must not be touched again, because the worker may already have freed it.
  HandlePtr thread(CreateThread(nullptr, 0, DownloadWorker, job.get(), 0, nullptr));
  if (!thread) return false;
  job.release();  // the worker owns it now
  // The worker's messages cannot be handled before this is set, since they wait for the UI thread,
  // which is still busy here.
  state.worker = std::move(thread);
  UpdateButtons(state);
  return true;
}

std::unique_ptr<DownloadJob> NewJob(JobKind kind) {
  auto job = std::make_unique<DownloadJob>();
  job->kind = kind;
  return job;
}

void StartListFetch(DownloadDialogState& state) {
  // The texts below are set after the start but still come before any progress of the worker,
  // whose messages wait in the queue until this returns.
  if (!StartJob(state, NewJob(JobKind::FetchList))) return;
  SetStatus(state, L"Getting list of voices from GitHub...");
  SetProgress(state, 0);
}

void StartDownloadSelected(DownloadDialogState& state) {
  HWND list = Control(state, IDC_DOWNLOAD_LIST);
  const LRESULT count = SendMessageW(list, LB_GETSELCOUNT, 0, 0);
  // Covers both an empty selection and LB_ERR, which is negative.
  if (count <= 0) {
    SetStatus(state, kSelectHint);
    return;
  }
  std::vector<int> lines(static_cast<size_t>(count));
  const LRESULT got =
      SendMessageW(list, LB_GETSELITEMS, lines.size(), reinterpret_cast<LPARAM>(lines.data()));
  // Cut to the number of lines really delivered; an error leaves none.
  lines.resize(got < 0 ? 0 : static_cast<size_t>(got));
  auto job = NewJob(JobKind::DownloadVoices);
  for (int line : lines) {
    if (line >= 0 && static_cast<size_t>(line) < state.indexMap.size()) {
      // Copies the entry, so the worker never reads the catalogue, which belongs to the UI thread.
      job->voices.push_back(state.catalogue[static_cast<size_t>(state.indexMap[line])]);
    }
  }
  StartJob(state, std::move(job));
}

// An archive, a Piper voice's model or description, or a folder holding one.
void StartInstall(DownloadDialogState& state, const std::wstring& path,
                  const RemoteVoice& espeakData) {
  auto job = NewJob(JobKind::InstallFile);
  job->archivePath = path;
  job->espeakData = espeakData;
  StartJob(state, std::move(job));
}

void InstallFromFile(DownloadDialogState& state) {
  std::wstring archive;
  if (!ChooseFileToOpen(state.dialog, kArchiveFilter, std::wstring(), archive)) return;
  // An empty espeakData offers the worker no archive to fetch; if the data turns out to be
  // missing, OfferEspeakData starts the installation again with the listing's archive.
  StartInstall(state, archive, RemoteVoice());
}

void InstallFromFolder(DownloadDialogState& state) {
  std::wstring folder;
  if (!ChooseFolder(state.dialog, kFolderTitle, folder)) return;
  StartInstall(state, folder, RemoteVoice());
}

// Asked once the job that found espeak-ng data missing has ended: the
// listing's archive is fetched first and the voice installed after it.
void OfferEspeakData(DownloadDialogState& state) {
  const std::wstring voice = std::move(state.waitingForEspeak);
  // A moved-from string has no specified value, and OnFinished tests this one for being empty.
  state.waitingForEspeak.clear();
  // Without its trailing separators a folder such as "C:\voices\one\" still yields the name "one".
  const std::wstring name = LastPathComponent(WithoutTrailingSeparators(voice));
  if (state.espeakData.url.empty()) {
    const std::wstring message = name + kNoEspeakData;
    LogMessage("Voice installation failed: %s\n", WideToUtf8(message).c_str());
    MessageBoxW(state.dialog, message.c_str(), kDialogCaption, MB_ICONERROR);
    return;
  }
  wchar_t question[512];
  // Adding 524288, half of 1048576, before the shift rounds to whole MB: 1572864 bytes (1.5 MB)
  // become 2097152 and give 2.
  FormatWideText(question, 512, kEspeakQuestion,
                 static_cast<unsigned>((state.espeakData.size + 524288) >> 20));
  if (MessageBoxW(state.dialog, question, kDialogCaption, MB_ICONQUESTION | MB_YESNO) != IDYES) {
    return;
  }
  // Works only because OnFinished has already joined the previous worker; StartJob would refuse
  // the job otherwise.
  StartInstall(state, voice, state.espeakData);
}

// A first press asks the job to stop; a second one also closes the dialog
// once it has stopped.
void OnCancel(DownloadDialogState& state) {
  if (state.worker == nullptr) {
    EndDialog(state.dialog, IDCANCEL);
    return;
  }
  // Tested before the flag is set: the first press finds 0 and only asks the job to stop, the
  // second finds 1 and also sets closeWhenDone.
  if (state.cancel.load() != 0) state.closeWhenDone = true;
  state.cancel.exchange(1);
  SetStatus(state, L"Cancelling...");
}

// The worker has posted its last message or is about to end.
void JoinWorker(DownloadDialogState& state) {
  // Does nothing when idle, so it can be called more than once for the same job.
  if (state.worker == nullptr) return;
  // Blocks the UI thread until the worker has ended. Resetting the handle afterwards is what marks
  // the dialog as idle.
  WaitForSingleObject(state.worker.get(), INFINITE);
  state.worker.reset();
}

// Waits for a worker whose dialog goes away and frees what it posted, while
// the window still exists (the system discards the queued messages of a
// destroyed window, and their payloads with them would leak).
void StopWorkerAndDrain(DownloadDialogState& state) {
  if (state.worker == nullptr) return;
  state.cancel.exchange(1);
  // The join comes before the draining: a worker still running could post another payload after
  // the queue had been emptied.
  JoinWorker(state);
  DrainWorkerMessages(state.dialog);
}

// ---- Messages --------------------------------------------------------------

void SelectFilterFromLocale(DownloadDialogState& state) {
  wchar_t locale[LOCALE_NAME_MAX_LENGTH] = {};
  std::wstring filter;
  // The call returns 0 on failure; the filter then stays empty and the whole list is shown.
  if (GetUserDefaultLocaleName(locale, LOCALE_NAME_MAX_LENGTH) > 0) {
    filter = FilterFromLocaleName(locale);
  }
  SetDlgItemTextW(state.dialog, IDC_DOWNLOAD_FILTER, filter.c_str());  // refills the list
}

INT_PTR OnInitDialog(HWND dialog, LPARAM lParam) {
  auto* state = reinterpret_cast<DownloadDialogState*>(lParam);
  // Must precede SelectFilterFromLocale: setting the filter text sends EN_CHANGE back to this
  // dialog, and OnCommand needs the state to handle it.
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
  state->dialog = dialog;
  SelectFilterFromLocale(*state);
  SendMessageW(Control(*state, IDC_DOWNLOAD_PROGRESS), PBM_SETRANGE32, 0, 100);
  // StartJob updates the buttons only when it succeeds, so this call leaves them right if the
  // first fetch cannot start.
  UpdateButtons(*state);
  StartListFetch(*state);
  return TRUE;
}

INT_PTR OnCommand(DownloadDialogState& state, WPARAM wParam) {
  const int id = LOWORD(wParam);
  const int notification = HIWORD(wParam);
  switch (id) {
    case IDC_DOWNLOAD_FILTER:
      if (notification == EN_CHANGE) RefillVoiceList(state);
      return TRUE;
    case IDC_DOWNLOAD_INT8:
      RefillVoiceList(state);
      return TRUE;
    case IDC_DOWNLOAD_REFRESH:
      StartListFetch(state);
      return TRUE;
    case IDC_DOWNLOAD_LIST:
      if (notification == LBN_DBLCLK) StartDownloadSelected(state);
      return TRUE;
    case IDC_DOWNLOAD_SELECTED:
      StartDownloadSelected(state);
      return TRUE;
    case IDC_DOWNLOAD_FROM_FILE:
      InstallFromFile(state);
      return TRUE;
    case IDC_DOWNLOAD_FROM_FOLDER:
      InstallFromFolder(state);
      return TRUE;
    case IDCANCEL:
      OnCancel(state);
      return TRUE;
    default:
      return FALSE;
  }
}

void OnList(DownloadDialogState& state, std::unique_ptr<CatalogueReply> reply) {
  // A failed fetch keeps the catalogue and the espeak-ng entry of the last good one, so those
  // voices stay available.
  if (!reply->error.empty()) {
    SetStatus(state, L"Failed to get list of voices: " + Utf8ToWide(reply->error));
  } else {
    state.catalogue = std::move(reply->catalogue);
    state.espeakData = reply->espeakData;
    wchar_t text[kNumberTextChars];
    FormatWideText(text, kNumberTextChars, L"%u voices available",
                   static_cast<unsigned>(state.catalogue.size()));
    SetStatus(state, text);
  }
  reply.reset();
  // Also renews indexMap, whose numbers refer to the catalogue just replaced. The download button
  // follows later, when OnFinished calls UpdateButtons.
  RefillVoiceList(state);
}

void OnProgress(DownloadDialogState& state, WPARAM wParam, std::unique_ptr<std::wstring> text) {
  SetStatus(state, *text);
  SetProgress(state, static_cast<int>(wParam));
}

void OnVoiceDone(DownloadDialogState& state, std::unique_ptr<InstallOutcome> outcome) {
  switch (outcome->result) {
    case ResultCode::Ok: {
      state.installedDirectories->push_back(outcome->installedPath);
      if (!state.installedNames.empty()) state.installedNames += L", ";
      state.installedNames += LastPathComponent(outcome->installedPath);
      LogMessage("Voice installed: %s\n", WideToUtf8(outcome->installedPath).c_str());
      break;
    }
    case ResultCode::Cancelled:
      break;
    case ResultCode::Error: {
      if (outcome->needsEspeakData) {
        // Nothing is asked here because the worker is still running. A later voice with the same
        // need replaces this path.
        state.waitingForEspeak = outcome->sourcePath;  // asked about when the job has ended
        break;
      }
      // The box runs its own message loop; the worker goes on meanwhile.
      const std::wstring message = outcome->archiveName + L": " + Utf8ToWide(outcome->error);
      // The message holds its own copy of the texts, so the payload is freed before the box opens
      // and not kept for as long as it stays open.
      outcome.reset();
      LogMessage("Voice installation failed: %s\n", WideToUtf8(message).c_str());
      MessageBoxW(state.dialog, message.c_str(), kDialogCaption, MB_ICONERROR);
      break;
    }
  }
}

void OnFinished(DownloadDialogState& state) {
  // Comes first: UpdateButtons and StartJob, both used below, take a null worker as the sign of an
  // idle dialog.
  JoinWorker(state);
  if (state.closeWhenDone) {
    EndDialog(state.dialog, IDCANCEL);
    return;
  }
  SetProgress(state, 0);
  // A cancelled job shows "Cancelled" even if some of its voices were installed; those stay in
  // installedDirectories.
  if (state.cancel.load() != 0) {
    SetStatus(state, L"Cancelled");
  } else if (!state.installedNames.empty()) {
    SetStatus(state, L"Installed: " + state.installedNames + L" (added to voice list)");
  }
  if (!state.catalogue.empty()) RefillVoiceList(state);  // the "[installed]" marks
  UpdateButtons(state);
  if (!state.waitingForEspeak.empty() && state.cancel.load() == 0) OfferEspeakData(state);
  // After a cancelled job the path is dropped here, so no later job brings up the question about
  // it.
  state.waitingForEspeak.clear();
}

// The worker's payloads are adopted first, so they are freed whatever the
// state of the dialog.
INT_PTR HandleMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Handled before StateOf is used, as this message is what puts the state into the slot.
  if (message == WM_INITDIALOG) return OnInitDialog(dialog, lParam);
  DownloadDialogState* state = StateOf(dialog);
  switch (message) {
    case WM_DOWNLOAD_LIST: {
      auto reply = AdoptPosted<CatalogueReply>(lParam);
      if (state != nullptr) OnList(*state, std::move(reply));
      return TRUE;
    }
    case WM_DOWNLOAD_PROGRESS: {
      auto text = AdoptPosted<std::wstring>(lParam);
      if (state != nullptr) OnProgress(*state, wParam, std::move(text));
      return TRUE;
    }
    case WM_DOWNLOAD_VOICE_DONE: {
      auto outcome = AdoptPosted<InstallOutcome>(lParam);
      if (state != nullptr) OnVoiceDone(*state, std::move(outcome));
      return TRUE;
    }
    case WM_DOWNLOAD_FINISHED:
      if (state != nullptr) OnFinished(*state);
      return TRUE;
    case WM_COMMAND:
      return state != nullptr ? OnCommand(*state, wParam) : FALSE;
    case WM_DESTROY:
      // The window still exists during WM_DESTROY, so the posted payloads can still be taken from
      // its queue.
      if (state != nullptr) StopWorkerAndDrain(*state);
      return FALSE;
    default:
      return FALSE;
  }
}

INT_PTR CALLBACK DownloadDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // An exception must not pass through the system's code that calls this procedure, so each one
  // ends here and the dialog stays open.
  try {
    return HandleMessage(dialog, message, wParam, lParam);
  } catch (const std::exception& e) {
    LogMessage("Download dialog: %s\n", e.what());
  } catch (...) {
    LogMessage("Download dialog: unexpected error\n");
  }
  return FALSE;
}

}  // namespace

std::wstring FilterFromLocaleName(const std::wstring& localeName) {
  // Only the length is checked: "en-US" has five characters and becomes "en_US", while "en" or
  // "zh-Hans-CN" gives no filter.
  if (localeName.size() != kLocaleFilterChars) return std::wstring();
  std::wstring filter = localeName;
  filter[2] = L'_';
  return filter;
}

std::wstring VoiceListLine(const RemoteVoice& voice, const std::wstring& dataDirectory) {
  std::wstring name = Utf8ToWide(voice.name);
  // Cut by length, without comparing the ending: "voice-a.tar.bz2" has 15 characters and keeps the
  // first 7, "voice-a". A name of 8 characters or fewer stays whole.
  if (name.size() > kArchiveSuffixChars) name.resize(name.size() - kArchiveSuffixChars);
  wchar_t size[kNumberTextChars];
  FormatWideText(size, kNumberTextChars, L"   (%u MB)",
                 static_cast<unsigned>((voice.size + 524288) >> 20));
  std::wstring line = name + size;
  // The mark is looked up on disk for each line built, which is why OnFinished refills the list
  // after a job.
  if (DirectoryExists(dataDirectory + L"\\" + name)) line += L"   [installed]";
  return line;
}

void RunDownloadDialog(HINSTANCE instance, HWND parent, const std::wstring& dataDirectory,
                       std::vector<std::wstring>& installedDirectories) {
  try {
    // The progress bar's window class has to be registered before the dialog template that uses it
    // is loaded.
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    DownloadDialogState state;
    state.dataDirectory = dataDirectory;
    state.installedDirectories = &installedDirectories;
    DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_DOWNLOAD), parent, DownloadDialogProc,
                    reinterpret_cast<LPARAM>(&state));
    StopWorkerAndDrain(state);  // a dialog that was destroyed by other means
  } catch (const std::exception& e) {
    LogMessage("Download dialog: %s\n", e.what());
  }
}

}  // namespace parlix
