/*
 * Runs the settings dialog on a copy of the settings and returns that copy with a flag that tells
 * whether OK was accepted. One editor serves all voices: `selectedVoice` says which voice its
 * fields belong to, so the editor is stored before the selection moves and loaded again
 * afterwards. The list box has one row per voice in vector order, which lets row numbers serve as
 * voice indexes. Commands change the copy through the state kept in DWLP_USER, and the helpers
 * from SettingsEdits do the work that needs no window. Voices from downloads are also recorded
 * apart from the copy, so they outlast Cancel.
 */
#include "dialogs/SettingsDialog.h"

#include "dialogs/DialogParts.h"
#include "resources/resource.h"
#include "dialogs/DownloadDialog.h"
#include "dialogs/FileDialogs.h"
#include "dialogs/PronunciationsDialog.h"
#include "dialogs/SettingsEdits.h"
#include "util/WindowText.h"
#include "util/Log.h"
#include "util/text/TextUtil.h"
#include "voices/InstalledVoices.h"
#include "voices/ModelDirectory.h"

#include <utility>

namespace parlix {
namespace {

// ---- Texts and tables -------------------------------------------------------

constexpr wchar_t kWarningCaption[] = L"Settings";
// The limits stand here as text, while OnOk checks kMinThreads and kMaxThreads; a change of the
// limits needs both.
constexpr wchar_t kThreadsWarning[] = L"Number of threads: 1...16";
constexpr wchar_t kNoModelWarning[] = L"No .onnx model file found in selected directory.";
constexpr wchar_t kDataDirectoryLabel[] = L"Plugin data directory: ";

constexpr wchar_t kLibraryDirTitle[] =
    L"Select directory with sherpa-onnx-c-api.dll and onnxruntime.dll";
constexpr wchar_t kEspeakDataTitle[] = L"Select espeak-ng-data directory";
constexpr wchar_t kModelDirectoryTitle[] =
    L"Select model directory (extracted sherpa-onnx TTS model archive)";

// Description and pattern pairs; the literal's own NUL ends the list.
constexpr wchar_t kModelFilter[] = L"ONNX model (*.onnx)\0*.onnx\0All files\0*.*\0";
constexpr wchar_t kTokensFilter[] = L"Tokens (*.txt)\0*.txt\0All files\0*.*\0";
constexpr wchar_t kLexiconFilter[] = L"Lexicon (*.txt)\0*.txt\0All files\0*.*\0";
constexpr wchar_t kVoicesFilter[] = L"Voices (*.bin)\0*.bin\0All files\0*.*\0";

// Enough for any int32_t: "-2147483648" takes 11 characters and the NUL.
constexpr size_t kNumberChars = 32;

// Rows of the model type list, in order.
constexpr const char* kModelTypes[] = {"vits", "kokoro", "kitten"};
// Must equal the number of entries in kModelTypes: ModelTypeRow and StoreVoiceEditor use it as the
// bound when they index the table.
constexpr int kModelTypeCount = 3;

// The controls that show one voice; enabled exactly while a voice is selected.
constexpr int kVoiceEditorControls[] = {
    IDC_SET_VOICE_NAME,          IDC_SET_MODEL_TYPE,
    IDC_SET_FILL_FROM_DIRECTORY, IDC_SET_MODEL,
    IDC_SET_BROWSE_MODEL,        IDC_SET_TOKENS,
    IDC_SET_BROWSE_TOKENS,       IDC_SET_DATA_DIR,
    IDC_SET_BROWSE_DATA_DIR,     IDC_SET_LEXICON,
    IDC_SET_BROWSE_LEXICON,      IDC_SET_VOICES_FILE,
    IDC_SET_BROWSE_VOICES_FILE,  IDC_SET_LANG,
    IDC_SET_SPEAKER_ID,          IDC_SET_SPEED,
    IDC_SET_REMOVE_VOICE,
};

// The editor's plain text fields, in the order they are stored.
struct TextField {
  int id;
  // A pointer to member, so that one loop can reach a different string of the voice for each
  // control.
  std::string VoiceConfig::*field;
};
// StoreVoiceEditor and LoadVoiceEditor both walk this table, so a field added here is saved and
// shown alike. Its control also belongs in kVoiceEditorControls, or it stays enabled while no
// voice is selected.
const TextField kVoiceTextFields[] = {
    {IDC_SET_MODEL, &VoiceConfig::Model},
    {IDC_SET_TOKENS, &VoiceConfig::Tokens},
    {IDC_SET_DATA_DIR, &VoiceConfig::DataDir},
    {IDC_SET_LEXICON, &VoiceConfig::Lexicon},
    {IDC_SET_VOICES_FILE, &VoiceConfig::VoicesFile},
    {IDC_SET_LANG, &VoiceConfig::Lang},
};

// Used both to show the check boxes and to read them on OK. A flag added here must also be copied
// in TakeDialogFields to reach the settings in use.
const CheckField kCheckFields[] = {
    {IDC_SET_ALWAYS_ON_TOP, &Settings::AlwaysOnTop},
    {IDC_SET_SEND_ON_ENTER, &Settings::SendOnEnter},
    {IDC_SET_SILENCE_MICROPHONE, &Settings::SilenceMicrophone},
    {IDC_SET_SHOW_VOICE_NAME, &Settings::ShowVoiceInHistory},
    {IDC_SET_PREPARE_SPEECH, &Settings::PrepareSpeech},
    {IDC_SET_LEARN_WORDS, &Settings::LearnWords},
    {IDC_SET_SAY_NUMBERS, &Settings::SayNumbersAsPeopleDo},
};

// Sets a flag for its lifetime.
class FlagScope {
 public:
  explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
  // Clears the flag on every way out, exceptions included. It doesn't restore an earlier value, so
  // an inner scope on the same flag would end the outer one's effect.
  ~FlagScope() { flag_ = false; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
};

// ---- Helpers ----------------------------------------------------------------

SettingsDialogState* StateOf(HWND dialog) {
  // Null before WM_INITDIALOG has stored the state.
  return reinterpret_cast<SettingsDialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

// The state may be const here and the settings still change, since they lie behind the `result`
// pointer.
Settings& Edited(const SettingsDialogState& state) { return state.result->edited; }

// The pointer goes straight into the Voices vector, so it must not be kept across adding or
// removing a voice. Null stands for no selection, including an index past the end.
VoiceConfig* SelectedVoice(const SettingsDialogState& state) {
  std::vector<VoiceConfig>& voices = Edited(state).Voices;
  const int32_t selected = state.selectedVoice;
  if (selected < 0 || static_cast<size_t>(selected) >= voices.size()) return nullptr;
  return &voices[static_cast<size_t>(selected)];
}

std::wstring TrimmedField(HWND dialog, int id) { return TrimBlanks(DialogItemText(dialog, id)); }

void SetField(HWND dialog, int id, const std::wstring& text) {
  SetDlgItemTextW(dialog, id, text.c_str());
}

void SetNumberField(HWND dialog, int id, int32_t value) {
  wchar_t text[kNumberChars];
  FormatWideText(text, kNumberChars, L"%d", static_cast<int>(value));
  SetField(dialog, id, text);
}

// Two decimals are shown, and StoreVoiceEditor reads the shown text back: a speed of 1.256 appears
// as 1.26 and is then stored as 1.26.
void SetSpeedField(HWND dialog, int id, double speed) {
  wchar_t text[kNumberChars];
  FormatWideText(text, kNumberChars, L"%.2f", speed);
  SetField(dialog, id, text);
}

// A type that isn't in the table maps to row 0, "vits". As the list then has a selection, the next
// StoreVoiceEditor writes "vits" into the voice.
int ModelTypeRow(const std::string& modelType) {
  for (int row = 0; row < kModelTypeCount; ++row) {
    if (modelType == kModelTypes[row]) return row;
  }
  return 0;
}

void Warn(HWND dialog, const wchar_t* text) {
  MessageBoxW(dialog, text, kWarningCaption, MB_ICONWARNING);
}

// The chosen path goes into the field, relative to the data directory when
// inside it.
void BrowseFolderInto(HWND dialog, const SettingsDialogState& state, int fieldId,
                      const wchar_t* title) {
  std::wstring folder;
  if (ChooseFolder(dialog, title, folder)) {
    SetField(dialog, fieldId, MakeDataRelative(state.dataDirectory, folder));
  }
}

// Browsing starts from the folder of the path now in the field. The choice changes just the field;
// the voice receives it when the editor is next stored. A cancelled dialog leaves the field alone.
void BrowseFileInto(HWND dialog, const SettingsDialogState& state, int fieldId,
                    const wchar_t* filter) {
  const std::wstring start =
      BrowseStartDirectory(state.dataDirectory, DialogItemText(dialog, fieldId));
  std::wstring file;
  if (ChooseFileToOpen(dialog, filter, start, file)) {
    SetField(dialog, fieldId, MakeDataRelative(state.dataDirectory, file));
  }
}

// ---- Commands ---------------------------------------------------------------

void OnVoiceListSelection(HWND dialog, SettingsDialogState& state) {
  // LB_GETCURSEL gives -1 when no row is selected, which is also the state's value for no voice.
  const int32_t row =
      static_cast<int32_t>(SendDlgItemMessageW(dialog, IDC_SET_VOICE_LIST, LB_GETCURSEL, 0, 0));
  // A click on the row already selected must not reload the editor.
  if (row == state.selectedVoice) return;
  StoreVoiceEditor(dialog, state);  // into the voice that was selected
  state.selectedVoice = row;
  LoadVoiceEditor(dialog, state);
}

void OnAddVoice(HWND dialog, SettingsDialogState& state) {
  // Must come before `selectedVoice` moves to the new voice, or the typed values would land in
  // that one.
  StoreVoiceEditor(dialog, state);
  VoiceConfig voice;
  voice.Name = WideToUtf8(kNewVoiceName);
  std::vector<VoiceConfig>& voices = Edited(state).Voices;
  voices.push_back(std::move(voice));
  state.selectedVoice = static_cast<int32_t>(voices.size()) - 1;
  FillVoiceListBox(dialog, state);
  LoadVoiceEditor(dialog, state);
  HWND name = GetDlgItem(dialog, IDC_SET_VOICE_NAME);
  // WM_NEXTDLGCTL moves the focus the way the dialog manager does, which keeps the default
  // button's look right; SetFocus alone would not. TRUE says that wParam is a window handle.
  SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(name), TRUE);
  // Selects the whole placeholder name, so that typing replaces it.
  SendMessageW(name, EM_SETSEL, 0, -1);
}

// The editor's contents go with the voice.
void OnRemoveVoice(HWND dialog, SettingsDialogState& state) {
  // RemoveVoice also corrects `selectedVoice`, so the list and the editor below already show the
  // neighbour that takes over, or nothing after the last voice is gone.
  if (!RemoveVoice(Edited(state), state.selectedVoice)) return;
  FillVoiceListBox(dialog, state);
  LoadVoiceEditor(dialog, state);
}

void OnFillFromDirectory(HWND dialog, SettingsDialogState& state) {
  std::wstring folder;
  if (!ChooseFolder(dialog, kModelDirectoryTitle, folder)) return;
  VoiceConfig voice;
  // Name and speaker are taken from the fields as typed, not from the stored voice. The other
  // fields of the editor are not read: the detected voice replaces the whole record.
  if (!VoiceFromModelDirectory(state.dataDirectory, folder,
                               DialogItemText(dialog, IDC_SET_VOICE_NAME),
                               DialogItemText(dialog, IDC_SET_SPEAKER_ID), voice)) {
    Warn(dialog, kNoModelWarning);
    return;
  }
  VoiceConfig* selected = SelectedVoice(state);
  if (selected == nullptr) return;  // the button is disabled then
  *selected = std::move(voice);
  // Filling the Name field here sends EN_CHANGE while `updating` is set, so the list row doesn't
  // follow by itself and needs the explicit refresh after it.
  LoadVoiceEditor(dialog, state);
  RefreshVoiceListName(dialog, state);
}

// The editor is stored first: the download dialog may add voices and change
// the selection. Installed voices are remembered, so Cancel keeps them.
void OnDownloadVoices(HWND dialog, SettingsDialogState& state) {
  StoreVoiceEditor(dialog, state);
  std::vector<std::wstring> installed;
  RunDownloadDialog(state.instance, dialog, state.dataDirectory, installed);
  AddDownloadedVoices(dialog, state, installed);
}

void OnOk(HWND dialog, SettingsDialogState& state) {
  // Values go into the edited copy before the thread check below. When that check stops OK, the
  // copy may be partly updated, but `accepted` is still false and a later OK reads the fields
  // again.
  StoreVoiceEditor(dialog, state);
  Settings& edited = Edited(state);
  ReadCheckFields(dialog, kCheckFields, edited);
  const int32_t embed = ReadNumberText(DialogItemText(dialog, IDC_SET_EMBED_BUTTON_ID), 0);
  // An empty field and a negative number both give 0.
  edited.EmbedButtonId = embed < 0 ? 0 : embed;
  // An empty field means the default number, but text without leading digits reads as 0. An entry
  // of 20 brings the warning and leaves NumThreads as it was.
  const int32_t threads =
      ReadNumberText(DialogItemText(dialog, IDC_SET_NUM_THREADS), kDefaultThreads);
  if (threads < kMinThreads || threads > kMaxThreads) {
    Warn(dialog, kThreadsWarning);
    return;  // the dialog stays open
  }
  edited.NumThreads = threads;
  edited.LibraryDir = WideToUtf8(TrimmedField(dialog, IDC_SET_LIBRARY_DIR));
  // The voice selected in the list becomes the current voice.
  if (state.selectedVoice >= 0) edited.CurrentVoice = state.selectedVoice;
  // Needed when voices were removed: with none left `selectedVoice` is -1, the line above keeps
  // the old index, and this one resets it to 0.
  if (edited.CurrentVoice >= static_cast<int32_t>(edited.Voices.size())) edited.CurrentVoice = 0;
  state.result->accepted = true;
  EndDialog(dialog, IDOK);
}

// Returns true when the control is one handled here, even if the particular notification is
// ignored; the dialog procedure passes that on to the system.
bool OnCommand(HWND dialog, SettingsDialogState& state, WORD id, WORD notification) {
  switch (id) {
    case IDOK: OnOk(dialog, state); return true;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); return true;
    case IDC_SET_BROWSE_LIBRARY_DIR:
      BrowseFolderInto(dialog, state, IDC_SET_LIBRARY_DIR, kLibraryDirTitle);
      return true;
    case IDC_SET_VOICE_LIST:
      if (notification == LBN_SELCHANGE) OnVoiceListSelection(dialog, state);
      return true;
    case IDC_SET_ADD_VOICE: OnAddVoice(dialog, state); return true;
    case IDC_SET_REMOVE_VOICE: OnRemoveVoice(dialog, state); return true;
    case IDC_SET_VOICE_NAME:
      // EN_CHANGE also arrives when the program sets the text, which is why RefreshVoiceListName
      // checks `updating`.
      if (notification == EN_CHANGE) RefreshVoiceListName(dialog, state);
      return true;
    case IDC_SET_BROWSE_MODEL: BrowseFileInto(dialog, state, IDC_SET_MODEL, kModelFilter); return true;
    case IDC_SET_BROWSE_TOKENS:
      BrowseFileInto(dialog, state, IDC_SET_TOKENS, kTokensFilter);
      return true;
    case IDC_SET_BROWSE_DATA_DIR:
      BrowseFolderInto(dialog, state, IDC_SET_DATA_DIR, kEspeakDataTitle);
      return true;
    case IDC_SET_BROWSE_LEXICON:
      BrowseFileInto(dialog, state, IDC_SET_LEXICON, kLexiconFilter);
      return true;
    case IDC_SET_BROWSE_VOICES_FILE:
      BrowseFileInto(dialog, state, IDC_SET_VOICES_FILE, kVoicesFilter);
      return true;
    case IDC_SET_FILL_FROM_DIRECTORY: OnFillFromDirectory(dialog, state); return true;
    case IDC_SET_DOWNLOAD_VOICES: OnDownloadVoices(dialog, state); return true;
    case IDC_SET_PRONUNCIATIONS:
      // Works on the edited copy, so an OK in the nested dialog still depends on OK in this one.
      RunPronunciationsDialog(state.instance, dialog, Edited(state).Pronunciations);
      return true;
    default: return false;
  }
}

BOOL OnInitDialog(HWND dialog, SettingsDialogState* state) {
  // Stored before any field is filled, because setting a field's text already sends WM_COMMAND to
  // this dialog, and the handler looks the state up here.
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
  Settings& edited = Edited(*state);
  ShowCheckFields(dialog, kCheckFields, edited);
  SetNumberField(dialog, IDC_SET_EMBED_BUTTON_ID, edited.EmbedButtonId);
  SetNumberField(dialog, IDC_SET_NUM_THREADS, edited.NumThreads);
  SetField(dialog, IDC_SET_LIBRARY_DIR, Utf8ToWide(edited.LibraryDir));
  SetField(dialog, IDC_SET_DATA_DIRECTORY, kDataDirectoryLabel + state->dataDirectory);
  // Rows are added in table order, so that a row number is an index into kModelTypes when the
  // editor is stored.
  for (const char* type : kModelTypes) {
    SendDlgItemMessageW(dialog, IDC_SET_MODEL_TYPE, CB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(Utf8ToWide(type).c_str()));
  }
  // With no voice configured, the list starts with the voices found by a scan. They go into the
  // copy and aren't recorded as downloads, so Cancel drops them.
  if (edited.Voices.empty()) {
    edited.Voices = ScanInstalledVoices(state->dataDirectory);
    edited.CurrentVoice = 0;
  }
  // An out-of-range CurrentVoice may pass through here; SelectedVoice then gives null and the
  // editor is disabled.
  state->selectedVoice = edited.Voices.empty() ? -1 : edited.CurrentVoice;
  FillVoiceListBox(dialog, *state);
  LoadVoiceEditor(dialog, *state);
  return TRUE;
}

INT_PTR CALLBACK SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // An exception must not travel through the system code that calls this procedure.
  try {
    switch (message) {
      case WM_INITDIALOG:
        return OnInitDialog(dialog, reinterpret_cast<SettingsDialogState*>(lParam));
      case WM_COMMAND: {
        SettingsDialogState* state = StateOf(dialog);
        if (state == nullptr) return FALSE;
        return OnCommand(dialog, *state, LOWORD(wParam), HIWORD(wParam)) ? TRUE : FALSE;
      }
      default: return FALSE;
    }
  } catch (...) {
    // Nothing half-edited is applied; voices already installed are kept.
    return CancelAfterError(dialog, "settings dialog");
  }
}

}  // namespace

// State and result live on this stack frame; that is enough because DialogBoxParamW returns only
// after the dialog has ended. Voices added by downloads are in the result whether or not
// `accepted` is set.
SettingsDialogResult RunSettingsDialog(HINSTANCE instance, HWND owner, const Settings& settings,
                                       const std::wstring& dataDirectory) {
  SettingsDialogResult result;
  result.edited = settings;
  SettingsDialogState state;
  state.instance = instance;
  state.result = &result;
  state.dataDirectory = dataDirectory;
  // Cancel, the close box or no dialog at all leave `accepted` false.
  DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_SETTINGS), owner, &SettingsDialogProc,
                  reinterpret_cast<LPARAM>(&state));
  return result;
}

// Does nothing without a selected voice, so callers can store first without checking.
void StoreVoiceEditor(HWND dialog, SettingsDialogState& state) {
  VoiceConfig* voice = SelectedVoice(state);
  if (voice == nullptr) return;
  voice->Name = WideToUtf8(TrimmedField(dialog, IDC_SET_VOICE_NAME));
  const LRESULT row = SendDlgItemMessageW(dialog, IDC_SET_MODEL_TYPE, CB_GETCURSEL, 0, 0);
  // With no row selected (-1) the voice keeps its model type.
  if (row >= 0 && row < kModelTypeCount) voice->ModelType = kModelTypes[row];
  for (const TextField& text : kVoiceTextFields) {
    voice->*text.field = WideToUtf8(TrimmedField(dialog, text.id));
  }
  const int32_t speaker = ReadNumberText(DialogItemText(dialog, IDC_SET_SPEAKER_ID), 0);
  voice->SpeakerId = speaker < 0 ? 0 : speaker;
  // Outside 0.25 to 4.0, or no number: the speed stays as it was.
  ReadSpeedText(DialogItemText(dialog, IDC_SET_SPEED), voice->Speed);
}

void LoadVoiceEditor(HWND dialog, SettingsDialogState& state) {
  // Held until the last field is filled: the voice's list row would otherwise be rewritten by the
  // Name field's EN_CHANGE.
  FlagScope updating(state.updating);
  const VoiceConfig* selected = SelectedVoice(state);
  for (int id : kVoiceEditorControls) EnableWindow(GetDlgItem(dialog, id), selected != nullptr);
  // Without a voice, a default VoiceConfig clears the previous voice's values from the disabled
  // fields.
  const VoiceConfig voice = selected != nullptr ? *selected : VoiceConfig();
  SetField(dialog, IDC_SET_VOICE_NAME, Utf8ToWide(voice.Name));
  SendDlgItemMessageW(dialog, IDC_SET_MODEL_TYPE, CB_SETCURSEL,
                      static_cast<WPARAM>(ModelTypeRow(voice.ModelType)), 0);
  for (const TextField& text : kVoiceTextFields) {
    SetField(dialog, text.id, Utf8ToWide(voice.*text.field));
  }
  SetNumberField(dialog, IDC_SET_SPEAKER_ID, voice.SpeakerId);
  SetSpeedField(dialog, IDC_SET_SPEED, voice.Speed);
}

// Rebuilds all rows after voices were added or removed. LB_SETCURSEL sends no LBN_SELCHANGE, so
// this doesn't run OnVoiceListSelection, and an index of -1 clears the selection.
void FillVoiceListBox(HWND dialog, const SettingsDialogState& state) {
  HWND list = GetDlgItem(dialog, IDC_SET_VOICE_LIST);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  for (const VoiceConfig& voice : Edited(state).Voices) {
    const std::wstring name = VoiceDisplayName(voice, state.dataDirectory);
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  }
  SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(state.selectedVoice), 0);
}

void RefreshVoiceListName(HWND dialog, const SettingsDialogState& state) {
  if (state.updating || state.selectedVoice < 0) return;
  std::wstring text = TrimmedField(dialog, IDC_SET_VOICE_NAME);
  if (text.empty()) text = L"(unnamed)";
  // The stored model decides, not the model field being edited.
  const VoiceConfig* voice = SelectedVoice(state);
  if (voice != nullptr && !ModelFileExists(state.dataDirectory, *voice)) text += L" (missing)";
  HWND list = GetDlgItem(dialog, IDC_SET_VOICE_LIST);
  // A list box has no message to change a row's text, so the row is deleted and inserted again at
  // the same index. Deleting the selected row loses the selection, which is why it is set once
  // more.
  const WPARAM row = static_cast<WPARAM>(state.selectedVoice);
  SendMessageW(list, LB_DELETESTRING, row, 0);
  SendMessageW(list, LB_INSERTSTRING, row, reinterpret_cast<LPARAM>(text.c_str()));
  SendMessageW(list, LB_SETCURSEL, row, 0);
}

void AddDownloadedVoices(HWND dialog, SettingsDialogState& state,
                         const std::vector<std::wstring>& installedDirectories) {
  // Stores under the old selection, since TakeDownloadedVoices may move `selectedVoice`. With no
  // directories the steps below just show the same voices again.
  StoreVoiceEditor(dialog, state);
  TakeDownloadedVoices(Edited(state), state.result->voicesAddedByDownloads, state.selectedVoice,
                       state.dataDirectory, installedDirectories);
  FillVoiceListBox(dialog, state);
  LoadVoiceEditor(dialog, state);
}

}  // namespace parlix
