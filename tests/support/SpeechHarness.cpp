/*
 * Lets a test hand out speech work and wait for what comes back. The functions at the end build
 * voice files and requests; results arrive as window messages that carry ownership of a
 * SpeechResult, and ResultWindow stores them while one of its waits pumps messages. StandinJournal
 * and TestEvent work beside that window, through a file named in the environment and an event
 * handle passed as text. A ResultWindow must be created and waited on by the same thread, since
 * messages are fetched only from the calling thread's queue.
 */
#include "SpeechHarness.h"

#include "TestSupport.h"
#include "util/text/TextUtil.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace testing_support {

namespace {

constexpr DWORD kSafetyLimitMs = 120000;
constexpr wchar_t kResultWindowClass[] = L"ParlixTestResultWindow";
constexpr char kLogPrefix[] = "Parlix: ";

}  // namespace

// ---- Log lines --------------------------------------------------------------

size_t CountLines(const FakeHost& log, const std::string& text) {
  const std::vector<std::string> lines = log.lines();
  // The whole line must match after the prefix: the text "ready" counts "Parlix: ready" but not
  // "Parlix: ready now".
  return static_cast<size_t>(std::count(lines.begin(), lines.end(), kLogPrefix + text));
}

size_t CountLinesContaining(const FakeHost& log, const std::string& fragment) {
  const std::vector<std::string> lines = log.lines();
  return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
    return l.find(fragment) != std::string::npos;
  }));
}

// ---- ResultWindow -----------------------------------------------------------

ResultWindow::ResultWindow() {
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = &ResultWindow::Proc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = kResultWindowClass;
  RegisterClassExW(&windowClass);  // a second registration fails harmlessly
  window_ = CreateWindowExW(0, kResultWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

ResultWindow::~ResultWindow() {
  // Queued messages still own their results, which DestroyWindow would drop without freeing.
  Drain();
  DestroyWindow(window_);
}

LRESULT CALLBACK ResultWindow::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == parlix::WM_SPEECH_RESULT) {
    // Ownership is taken before anything else is checked, so each way out frees a result that is
    // not stored.
    std::unique_ptr<parlix::SpeechResult> result(reinterpret_cast<parlix::SpeechResult*>(lParam));
    auto* self = reinterpret_cast<ResultWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) return 0;
    if (self->filter_) result = self->filter_(std::move(result));
    if (result) self->results_.push_back(std::move(result));
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

template <typename Done>
bool ResultWindow::PumpUntil(Done done) {
  const DWORD start = GetTickCount();
  for (;;) {
    // Draining comes before the check, so a result already queued counts, and done is tried once
    // more after the limit has passed.
    Drain();
    if (done()) return true;
    const DWORD elapsed = GetTickCount() - start;
    if (elapsed >= kSafetyLimitMs) return false;
    // Only a message ends this wait early. After 50000 ms it sleeps up to 70000 more, so a
    // condition that changes without a message is not noticed sooner.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, kSafetyLimitMs - elapsed, QS_ALLINPUT);
  }
}

// The count covers all results still stored, including those from earlier waits.
bool ResultWindow::WaitForResults(size_t count) {
  return PumpUntil([&] { return results_.size() >= count; });
}

bool ResultWindow::WaitFor(const std::function<bool()>& done) { return PumpUntil(done); }

bool ResultWindow::WaitForId(uint32_t id) {
  return PumpUntil([&] { return Find(id) != nullptr; });
}

void ResultWindow::Drain() {
  MSG msg;
  while (PeekMessageW(&msg, window_, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

// Returns the first match in order of arrival. The pointer survives later arrivals, because a
// growing vector moves the owners and not the results.
const parlix::SpeechResult* ResultWindow::Find(uint32_t id) const {
  for (const auto& result : results_) {
    if (result->id == id) return result.get();
  }
  return nullptr;
}

std::vector<uint32_t> ResultWindow::Ids() const {
  std::vector<uint32_t> ids;
  for (const auto& result : results_) ids.push_back(result->id);
  return ids;
}

// ---- StandinJournal ---------------------------------------------------------

StandinJournal::StandinJournal(const std::wstring& path) : path_(path) {
  // Lines left at this path by an earlier journal would otherwise be read as part of this one.
  DeleteFileW(path_.c_str());
  SetEnvironmentVariableW(L"PARLIX_STANDIN_JOURNAL", path_.c_str());
}

StandinJournal::~StandinJournal() { SetEnvironmentVariableW(L"PARLIX_STANDIN_JOURNAL", nullptr); }

// Reads the file anew on each call. An empty line in the middle is kept, a final newline adds no
// extra line, and a last line without a newline still counts.
std::vector<std::string> StandinJournal::Lines() const {
  std::string content;
  ReadFileBytes(path_, content);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    lines.push_back(content.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> StandinJournal::Filter(const std::vector<std::string>& prefixes) const {
  std::vector<std::string> kept;
  for (const std::string& line : Lines()) {
    for (const std::string& prefix : prefixes) {
      if (line.compare(0, prefix.size(), prefix) == 0) {
        kept.push_back(line);
        break;
      }
    }
  }
  return kept;
}

// ---- TestEvent --------------------------------------------------------------

TestEvent::TestEvent() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

TestEvent::~TestEvent() { CloseHandle(event_); }

// The handle value in decimal, such as 420 for 0x1A4; it has a meaning only within this process.
std::string TestEvent::token() const {
  return std::to_string(reinterpret_cast<uintptr_t>(event_));
}

// The event is manual-reset, so it stays set and later waits return at once.
void TestEvent::Set() { SetEvent(event_); }

bool TestEvent::Wait() { return WaitForSingleObject(event_, kSafetyLimitMs) == WAIT_OBJECT_0; }

// ---- Voices and requests ----------------------------------------------------

parlix::VoiceConfig WriteStandinVoice(const std::wstring& directory, const std::string& name,
                                      const std::string& behaviour) {
  MakeDirectories(directory);
  WriteTextFile(directory + L"\\" + parlix::Utf8ToWide(name) + L".onnx", StandinModel(behaviour));
  // Voices in one directory share this file, and each call writes the same content again.
  WriteTextFile(directory + L"\\tokens.txt", "a 1\n");
  parlix::VoiceConfig voice;
  voice.Name = name;
  voice.ModelType = "vits";
  // Names the file written above without its directory: the name amy gives amy.onnx.
  voice.Model = name + ".onnx";
  voice.Tokens = "tokens.txt";
  return voice;
}

// Text, speaker and speed are not set here and keep the defaults of SpeechRequest.
parlix::SpeechRequest MakeLoadRequest(const parlix::EngineConfig& config) {
  parlix::SpeechRequest request;
  request.kind = parlix::kRequestLoad;
  request.config = config;
  return request;
}

parlix::SpeechRequest MakeSpeakRequest(const parlix::EngineConfig& config, const std::string& text,
                                       int32_t speaker, float speed) {
  parlix::SpeechRequest request;
  request.kind = parlix::kRequestSpeak;
  request.config = config;
  request.text = text;
  request.speaker = speaker;
  request.speed = speed;
  return request;
}

parlix::SpeechRequest MakeUnloadRequest() {
  parlix::SpeechRequest request;
  request.kind = parlix::kRequestUnload;
  return request;
}

}  // namespace testing_support
