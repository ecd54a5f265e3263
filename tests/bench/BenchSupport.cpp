/*
 * Drives an installed plug-in from the benchmark's own thread and measures how it behaves.
 * PluginBench copies the files, starts the simulated host and waits for the voice; the waits run
 * through MessageLoop, which times the gap between one message taken and the next. TypingSession
 * hooks a ResultWatch into that loop, so speech results are seen just before their window gets
 * them. MeasureProcess and HeapCensus take figures at two moments, and the Print functions show
 * the values or their differences. Loop, session and plug-in belong on one thread, since the
 * messages arrive in that thread's queue.
 */
#include "BenchSupport.h"

#include "DialogDriver.h"
#include "ProcessCounts.h"
#include "SpokenParts.h"
#include "UiDriver.h"
#include "resource.h"

#include "speech/worker/SpeechWorker.h"

#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace bench {

namespace {

// Posted without a window, so DispatchMessageW has nowhere to send it; its whole effect is that
// the loop takes a message.
constexpr UINT WM_TICK = WM_APP + 50;
constexpr DWORD kTickMs = 5;
constexpr DWORD kLoadTimeoutMs = 300000;  // a model load under emulation; guards hangs only
// Wine's GDI handle table: 16-bit slots; a handle without its upper half
// names the slot whatever its generation.
constexpr uintptr_t kGdiSlots = 0x10000;

bool OfThisProcess(HWND window) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  return process == GetCurrentProcessId();
}

BOOL CALLBACK CountChild(HWND, LPARAM count) {
  ++*reinterpret_cast<int*>(count);
  return TRUE;
}

// Counts the window and its descendants through the int that `count` points to: a dialog with
// three buttons adds 4. Returning TRUE keeps the enumeration going past windows of other
// processes.
BOOL CALLBACK CountTopLevel(HWND window, LPARAM count) {
  if (!OfThisProcess(window)) return TRUE;
  ++*reinterpret_cast<int*>(count);
  EnumChildWindows(window, &CountChild, count);  // all descendants
  return TRUE;
}

int CountWindows() {
  int count = 0;
  EnumWindows(&CountTopLevel, reinterpret_cast<LPARAM>(&count));
  // Message-only windows are not top-level windows of the desktop.
  for (HWND window = FindWindowExW(HWND_MESSAGE, nullptr, nullptr, nullptr); window != nullptr;
       window = FindWindowExW(HWND_MESSAGE, window, nullptr, nullptr)) {
    if (OfThisProcess(window)) CountTopLevel(window, reinterpret_cast<LPARAM>(&count));
  }
  return count;
}

int CountGdiSlots() {
  int count = 0;
  // Slot 0 is left out because it would be the null handle. GetObjectType answers 0 for a value
  // that names no GDI object, so a nonzero type marks a slot in use.
  for (uintptr_t slot = 1; slot < kGdiSlots; ++slot) {
    if (GetObjectType(reinterpret_cast<HGDIOBJ>(slot)) != 0) ++count;
  }
  return count;
}

// The snapshot lists the threads of the whole system whatever process id is passed, hence the test
// of the owner. -1 means that no snapshot could be taken, which a count cannot be.
int CountThreads() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  THREADENTRY32 entry = {};
  // Thread32First fails unless the size is set beforehand.
  entry.dwSize = sizeof(entry);
  int count = 0;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
  }
  CloseHandle(snapshot);
  return count;
}

// Walks the address space region by region: VirtualQuery describes the run of alike pages from
// `address`, and the next query starts where that run ends. Reserved pages, mapped files and
// loaded images are left out of the sum.
uint64_t CommittedPrivateBytes() {
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  uint64_t total = 0;
  auto* address = static_cast<const char*>(system.lpMinimumApplicationAddress);
  const auto* end = static_cast<const char*>(system.lpMaximumApplicationAddress);
  MEMORY_BASIC_INFORMATION region;
  while (address < end && VirtualQuery(address, &region, sizeof(region)) == sizeof(region)) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += region.RegionSize;
    const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
    // A region that ends at the top of the address space can make the sum wrap to 0; without this
    // test the walk would start over.
    if (next <= address) break;
    address = next;
  }
  return total;
}

// The heap a C runtime DLL of the process allocates from, or null.
HANDLE RuntimeHeap(const wchar_t* runtime) {
  // GetModuleHandleW finds a DLL that is already loaded and neither loads it nor holds it, so
  // asking does not change the process being measured.
  HMODULE module = GetModuleHandleW(runtime);
  if (module == nullptr) return nullptr;
  using HeapHandleFunction = intptr_t(__cdecl*)();
  const auto function = reinterpret_cast<HeapHandleFunction>(
      reinterpret_cast<void*>(GetProcAddress(module, "_get_heap_handle")));
  return function != nullptr ? reinterpret_cast<HANDLE>(function()) : nullptr;
}

// One heap can have several owners, so the names add up, as in "heap ... (process heap,
// ucrtbase)". A runtime that is not loaded gives null, which matches no real heap.
std::string HeapName(HANDLE heap) {
  std::string name;
  if (heap == GetProcessHeap()) name = "process heap";
  if (heap == RuntimeHeap(L"msvcrt.dll")) name += name.empty() ? "msvcrt" : ", msvcrt";
  if (heap == RuntimeHeap(L"ucrtbase.dll")) name += name.empty() ? "ucrtbase" : ", ucrtbase";
  char text[64];
  std::snprintf(text, sizeof(text), "heap %p%s%s%s", heap, name.empty() ? "" : " (",
                name.c_str(), name.empty() ? "" : ")");
  return text;
}

// "voices\amy" gives "amy"; a path without a separator comes back whole, and one that ends in a
// separator gives an empty name.
std::wstring BaseName(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

double Kib(uint64_t bytes) { return static_cast<double>(bytes) / 1024.0; }

}  // namespace

// --- MessageLoop ---

// "message 0x0113 (id 1) to Vrel_Parlix_msg", "thread message 0x8032".
std::string DescribeMessage(const MSG& msg) {
  char text[160];
  if (msg.hwnd == nullptr) {
    std::snprintf(text, sizeof(text), "thread message 0x%04X", msg.message);
    return text;
  }
  // Zeroed because the window may be gone by the time its message is described: GetClassNameW then
  // fails and the name prints as empty.
  wchar_t name[64] = {};
  GetClassNameW(msg.hwnd, name, 64);
  std::snprintf(text, sizeof(text), "message 0x%04X (wParam %lu) to %ls", msg.message,
                static_cast<unsigned long>(msg.wParam), name);
  return text;
}

// Puts the gap down to whatever ran before it: the action named by Restart, or else the last
// message dispatched. The text is built just for a new longest gap, and of two equal gaps the
// first stays.
void MessageLoop::NoteGap(double gap) {
  if (gap <= longestGap_) return;
  longestGap_ = gap;
  longestCause_ = lastAction_ != nullptr ? lastAction_ : DescribeMessage(lastDispatched_);
}

void MessageLoop::Restart(const char* what) {
  lastMessage_ = NowMs();
  lastAction_ = what;
}

void MessageLoop::TakeMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    const double now = NowMs();
    // Noted before `lastDispatched_` changes, so the cause is the previous message and not the one
    // that ended the gap. The clock restarts before the dispatch below, so a handler that takes 80
    // ms shows up in the next gap.
    NoteGap(now - lastMessage_);
    lastMessage_ = now;
    lastDispatched_ = msg;
    lastAction_ = nullptr;
    if (observer_) observer_(msg);
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

bool MessageLoop::RunUntil(const std::function<bool()>& done, double timeoutMs) {
  const double start = NowMs();
  for (;;) {
    // The queue is emptied before the wait because MsgWaitForMultipleObjects wakes for new input,
    // not for messages an earlier peek has already seen. `done` is tested before the time, so a
    // condition met at the last moment still counts.
    TakeMessages();
    if (done()) return true;
    const double left = timeoutMs - (NowMs() - start);
    if (left <= 0) return false;
    // Waits 21 ms at most, so a condition that changes without a message is still noticed. The
    // added 1 keeps the last fraction from becoming a zero wait that spins: 0.4 ms left waits 1
    // ms.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min(left, 20.0)) + 1,
                              QS_ALLINPUT);
  }
}

void MessageLoop::RunFor(double milliseconds) {
  RunUntil([] { return false; }, milliseconds);
}

// --- Ticker ---

Ticker::Ticker() {
  // Read here, on the constructing thread; inside the lambda it would name the ticker's own
  // thread.
  const DWORD target = GetCurrentThreadId();
  thread_ = std::thread([this, target] {
    while (!stop_.load()) {
      PostThreadMessageW(target, WM_TICK, 0, 0);
      Sleep(kTickMs);
    }
  });
}

Ticker::~Ticker() {
  // Set before the join, which would otherwise never return. The thread sees it after its current
  // sleep, so this takes about one tick.
  stop_ = true;
  thread_.join();
}

// --- Process figures ---

ProcessFigures MeasureProcess() {
  ProcessFigures figures;
  HANDLE self = GetCurrentProcess();
  figures.guiUserObjects = GetGuiResources(self, GR_USEROBJECTS);
  figures.guiGdiObjects = GetGuiResources(self, GR_GDIOBJECTS);
  figures.windows = CountWindows();
  figures.gdiSlots = CountGdiSlots();
  GetProcessHandleCount(self, &figures.handles);
  figures.listedHandles = testing_support::CountListedHandles();
  figures.threads = CountThreads();
  PROCESS_MEMORY_COUNTERS_EX memory = {};
  // The size tells GetProcessMemoryInfo that this is the extended structure with PrivateUsage. If
  // the call fails, both figures stay 0.
  memory.cb = sizeof(memory);
  if (GetProcessMemoryInfo(self, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                           sizeof(memory))) {
    figures.privateUsage = memory.PrivateUsage;
    figures.pagefileUsage = memory.PagefileUsage;
  }
  figures.committedPrivate = CommittedPrivateBytes();
  figures.heapBusy = testing_support::HeapBusyBytes();
  return figures;
}

HeapCensus::HeapCensus() {
  // One block holds both tables, the heaps first and the size slots right behind them. If it
  // cannot be had, Take does nothing and the census lists no heaps.
  const size_t bytes = kMaxHeaps * sizeof(Heap) + kSlots * sizeof(SizeCount);
  memory_ = VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (memory_ == nullptr) return;
  heaps_ = static_cast<Heap*>(memory_);
  slots_ = reinterpret_cast<SizeCount*>(heaps_ + kMaxHeaps);
  std::memset(memory_, 0, bytes);  // touched now, not during a census
}

HeapCensus::~HeapCensus() {
  if (memory_ != nullptr) VirtualFree(memory_, 0, MEM_RELEASE);
}

// Finds the slot for this heap and size, or the empty one where it belongs; a null heap marks a
// slot as empty. Callers have to check which of the two they got. Slots are not freed one by one,
// so an empty slot proves that the pair is not in the table.
HeapCensus::SizeCount* HeapCensus::Slot(HANDLE heap, size_t size) const {
  size_t index = (size * 2654435761u ^ reinterpret_cast<uintptr_t>(heap) >> 16) & (kSlots - 1);
  // The mask wraps the probe from 65535 to 0, which works because the number of slots is a power
  // of two.
  for (size_t probe = 0; probe < kSlots; ++probe, index = (index + 1) & (kSlots - 1)) {
    SizeCount& slot = slots_[index];
    if (slot.heap == nullptr || (slot.heap == heap && slot.size == size)) return &slot;
  }
  return nullptr;  // full
}

int HeapCensus::Count(HANDLE heap, size_t size) const {
  const SizeCount* slot = Slot(heap, size);
  // An empty slot has a null heap and fails this comparison, so a size not seen counts as 0.
  return slot != nullptr && slot->heap == heap ? slot->count : 0;
}

const HeapCensus::Heap* HeapCensus::FindHeap(HANDLE heap) const {
  for (size_t i = 0; i < heapCount_; ++i) {
    if (heaps_[i].handle == heap) return &heaps_[i];
  }
  return nullptr;
}

void HeapCensus::Take() {
  if (memory_ == nullptr) return;
  HANDLE handles[kMaxHeaps];
  const DWORD listed = GetProcessHeaps(kMaxHeaps, handles);
  heapCount_ = std::min<size_t>(listed, kMaxHeaps);
  for (size_t i = 0; i < heapCount_; ++i) {
    Heap& heap = heaps_[i];
    heap = Heap{handles[i], 0, 0};
    // Holds off other threads' allocations from this heap until HeapUnlock, so that the blocks do
    // not change under the walk. Nothing in the loop may allocate from it either. A heap that
    // cannot be locked stays listed with zero bytes and blocks.
    if (!HeapLock(heap.handle)) continue;
    // HeapWalk starts at the first block when the entry is zeroed and then uses the same entry to
    // find the next, so it must not be changed in the loop.
    PROCESS_HEAP_ENTRY entry = {};
    while (HeapWalk(heap.handle, &entry)) {
      if (!(entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)) continue;
      heap.bytes += entry.cbData;
      ++heap.blocks;
      SizeCount* slot = Slot(heap.handle, entry.cbData);
      // With the table full, the block still counts in the heap's totals and is missing from the
      // sizes alone.
      if (slot == nullptr) continue;
      *slot = SizeCount{heap.handle, entry.cbData, slot->count + 1};
    }
    HeapUnlock(heap.handle);
  }
}

// Goes by the heaps of the later census: one that is new since `from` is compared with zero and
// counts as all growth, and one that has since been destroyed is not mentioned.
void HeapCensus::PrintGrowthSince(const HeapCensus& from, size_t topSizes) const {
  for (size_t i = 0; i < heapCount_; ++i) {
    const Heap& now = heaps_[i];
    const Heap* then = from.FindHeap(now.handle);
    const Heap none{now.handle, 0, 0};
    if (then == nullptr) then = &none;
    // Converted before subtracting, because the unsigned difference of a heap that shrank would
    // wrap to a huge number.
    const double bytes = static_cast<double>(now.bytes) - static_cast<double>(then->bytes);
    if (bytes == 0 && now.blocks == then->blocks) continue;
    std::printf("  %s: %+.0f bytes in %+d blocks", HeapName(now.handle).c_str(), bytes,
                now.blocks - then->blocks);
    // The sizes whose new blocks add the most bytes.
    std::vector<std::pair<double, size_t>> grown;
    for (size_t s = 0; s < kSlots; ++s) {
      const SizeCount& slot = slots_[s];
      if (slot.heap != now.handle) continue;
      const int added = slot.count - from.Count(slot.heap, slot.size);
      // Ranked by bytes added, not by blocks: 10 new blocks of 100 bytes (1000) come before one of
      // 500. Sizes with fewer blocks than before are left out, so the list need not add up to the
      // heap's total.
      if (added > 0) grown.emplace_back(static_cast<double>(added) * slot.size, slot.size);
    }
    // Sorting through reverse iterators puts the largest first; equal byte counts fall back to the
    // larger block size.
    std::sort(grown.rbegin(), grown.rend());
    if (!grown.empty()) std::printf("; most:");
    for (size_t g = 0; g < grown.size() && g < topSizes; ++g) {
      const size_t size = grown[g].second;
      std::printf(" %+d x %u bytes", Count(now.handle, size) - from.Count(now.handle, size),
                  static_cast<unsigned>(size));
    }
    std::printf("\n");
  }
}

void PrintFiguresHeader() {
  std::printf(
      "columns: USER, GDI: GetGuiResources; windows: windows of the process (enumerated); "
      "GDI slots: GetObjectType over the 65,536 handle slots (Wine's table takes a bare slot "
      "number); handles: GetProcessHandleCount; listed: the process's entries in the "
      "system's handle list; private: PrivateUsage; commit: PagefileUsage (the commit "
      "charge); committed: committed private regions (VirtualQuery); heap: busy heap blocks "
      "(HeapWalk); history: units in the history log. Memory in KiB.\n");
  // The columns must keep step with the widths in PrintFiguresRow. "GDI slots" is nine letters and
  // overruns its %5s, which matches the %9d there.
  std::printf("%-24s %4s %4s %7s %5s %7s %6s %7s %7s %7s %9s %7s %7s\n", "", "USER", "GDI",
              "windows", "GDI slots", "handles", "listed", "threads", "private", "commit",
              "committed", "heap", "history");
}

void PrintFiguresRow(const char* label, const ProcessFigures& f, size_t historyUnits) {
  std::printf("%-24s %4lu %4lu %7d %9d %7lu %6d %7d %7.0f %7.0f %9.0f %7.0f %7u\n", label,
              static_cast<unsigned long>(f.guiUserObjects),
              static_cast<unsigned long>(f.guiGdiObjects), f.windows, f.gdiSlots,
              static_cast<unsigned long>(f.handles), f.listedHandles, f.threads,
              Kib(f.privateUsage), Kib(f.pagefileUsage), Kib(f.committedPrivate),
              Kib(f.heapBusy), static_cast<unsigned>(historyUnits));
  // Pushes the row out at once, so that it is not lost in the buffer if the run ends abruptly
  // later.
  std::fflush(stdout);
}

void PrintGrowth(const char* label, const ProcessFigures& from, const ProcessFigures& to) {
  // Works in doubles so that a fall comes out negative: from 2048 to 1024 bytes prints as -1 KiB.
  const auto delta = [](uint64_t a, uint64_t b) {
    return (static_cast<double>(b) - static_cast<double>(a)) / 1024.0;
  };
  std::printf(
      "%s: USER %+ld, GDI %+ld, windows %+d, GDI slots %+d, handles %+ld, listed %+d, "
      "threads %+d, private %+.0f KiB, commit %+.0f KiB, committed %+.0f KiB, heap %+.0f KiB\n",
      label, static_cast<long>(to.guiUserObjects) - static_cast<long>(from.guiUserObjects),
      static_cast<long>(to.guiGdiObjects) - static_cast<long>(from.guiGdiObjects),
      to.windows - from.windows, to.gdiSlots - from.gdiSlots,
      static_cast<long>(to.handles) - static_cast<long>(from.handles),
      to.listedHandles - from.listedHandles, to.threads - from.threads,
      delta(from.privateUsage, to.privateUsage), delta(from.pagefileUsage, to.pagefileUsage),
      delta(from.committedPrivate, to.committedPrivate), delta(from.heapBusy, to.heapBusy));
}

// --- PluginBench ---

PluginBench::PluginBench(const InstallSources& sources)
    : sources_(sources),
      root_(L"parlix-bench"),
      pluginDir_(root_ / L"plugins"),
      dataDir_(pluginDir_ + L"\\Parlix"),
      profileDir_(root_ / L"profile") {}

// Stops at the first step that fails and leaves what was copied so far in place. CopyFileW is
// called with FALSE, so a file already there is overwritten.
bool PluginBench::Install() {
  using testing_support::CopyTree;
  using testing_support::MakeDirectories;
  if (!MakeDirectories(dataDir_) || !MakeDirectories(profileDir_)) return false;
  const std::wstring dll = pluginDir_ + L"\\Parlix.dll";
  if (!CopyFileW(sources_.dll.c_str(), dll.c_str(), FALSE)) return false;
  for (const wchar_t* file :
       {L"sherpa-onnx-c-api.dll", L"onnxruntime.dll", L"onnxruntime_providers_shared.dll"}) {
    const std::wstring from = sources_.libraryDir + L"\\" + file;
    const std::wstring to = dataDir_ + L"\\" + file;
    if (!CopyFileW(from.c_str(), to.c_str(), FALSE)) return false;
  }
  // No file is written for empty settings, which leaves the plug-in on its defaults.
  if (!settingsJson_.empty() &&
      !testing_support::WriteTextFile(profileDir_ + L"\\Parlix.cfg", settingsJson_)) {
    return false;
  }
  const std::wstring name =
      sources_.voiceName.empty() ? BaseName(sources_.voiceDir) : sources_.voiceName;
  return CopyTree(sources_.voiceDir, dataDir_ + L"\\" + name);
}

bool PluginBench::Start(MessageLoop& loop) {
  if (!Install()) {
    std::fprintf(stderr, "cannot install the plug-in, the library and the voice\n");
    return false;
  }
  // The profile directory and the call are set up before the plug-in is loaded, so both are there
  // when it starts.
  host_.SetProfileDirectory(profileDir_);
  host_.EstablishCall(kCall, hostsim::CallEvent::kNone);
  std::string error;
  // The order matters and stops at the first failure: Init runs after a successful Load, and Start
  // after Init has returned 0.
  if (!host_.Load(pluginDir_ + L"\\Parlix.dll", &error) || host_.Init() != 0 ||
      host_.Start() != 0) {
    std::fprintf(stderr, "the plug-in did not start: %s\n%s", error.c_str(),
                 host_.LogText().c_str());
    return false;
  }
  window_ = hostsim::FindProcessWindow(hostsim::parlix_ui::kMainWindowClass);
  // The loop keeps pumping during the load, so the plug-in's window and messages are served
  // meanwhile. The end of the load is read from the host's log, so this depends on the wording of
  // that line.
  const bool loaded = loop.RunUntil(
      [this] { return host_.LogText().find(" loaded in ") != std::string::npos; },
      kLoadTimeoutMs);
  if (window_ == nullptr || !loaded) {
    std::fprintf(stderr, "no window or the voice did not load:\n%s", host_.LogText().c_str());
    return false;
  }
  return true;
}

void PluginBench::Stop() {
  host_.Stop();
  // Controls looked up after this are null, as GetDlgItem finds nothing in a null window.
  window_ = nullptr;
}

int64_t PluginBench::SpeechFileArrival() const {
  for (const hostsim::HostRequest& request : host_.RequestsFor("PlayAudioFile")) {
    if (hostsim::IsSpeechFileName(hostsim::RequestedFile(request))) return request.arrival;
  }
  return 0;
}

// --- ResultWatch, TypingSession ---

void ResultWatch::Observe(const MSG& msg) {
  if (msg.message != parlix::WM_SPEECH_RESULT) return;
  wchar_t name[64] = {};
  GetClassNameW(msg.hwnd, name, 64);
  // Another window may use the same message number for something else, so the class is checked
  // before `lParam` is read as a pointer.
  if (std::wstring(name) != hostsim::parlix_ui::kMessageWindowClass) return;
  // Read before the dispatch, while the window's handler has not yet had the result; the pointer
  // is not kept.
  const auto* result = reinterpret_cast<const parlix::SpeechResult*>(msg.lParam);
  if (result->kind != parlix::kRequestSpeak) return;
  // A request enters the set with its first part and leaves with its last: three results for id 5
  // insert it, insert it again without effect, and erase it. A text of one part is never in the
  // set, and erasing it does nothing.
  if (result->lastPart) {
    open.erase(result->id);
  } else {
    open.insert(result->id);
  }
  lastResult = NowMs();
}

namespace {
constexpr double kQuietMs = 300;
constexpr double kRestMs = 500;
}  // namespace

TypingSession::TypingSession(PluginBench& plugin, MessageLoop& loop, double timeoutMs)
    : plugin_(plugin), loop_(loop), timeoutMs_(timeoutMs) {
  // Replaces the loop's observer and captures `this`, so a loop serves one session at a time and
  // has to outlive it.
  loop_.SetObserver([this](const MSG& msg) { watch_.Observe(msg); });
}

// Without this the loop would go on calling into a destroyed session.
TypingSession::~TypingSession() { loop_.SetObserver(nullptr); }

bool TypingSession::SetPrepareSpeech(bool on) {
  // The script is created before ShowSettings, so that it is ready to answer the dialog when it
  // opens.
  hostsim::DialogScript script({{L"Parlix settings", [on](HWND dialog) {
                                   // Sets the state outright instead of clicking, since a click
                                   // would toggle the box and the outcome would depend on how it
                                   // stood.
                                   SendMessageW(GetDlgItem(dialog, IDC_SET_PREPARE_SPEECH),
                                                BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
                                   hostsim::PostClick(dialog, IDOK);
                                 }}});
  plugin_.Host().ShowSettings(0);
  return script.Finished();
}

bool TypingSession::WaitSpoken() {
  loop_.Restart("waiting");
  return loop_.RunUntil(
      [this] {
        // An empty set alone is not enough: a request is unknown until its first result arrives.
        // The quiet time and the disabled Stop button cover that stretch.
        return watch_.open.empty() && NowMs() - watch_.lastResult > kQuietMs &&
               !IsWindowEnabled(plugin_.Control(IDC_STOP_BUTTON));
      },
      timeoutMs_);
}

bool TypingSession::Settle() {
  hostsim::ClickButton(plugin_.Control(IDC_STOP_BUTTON));
  const bool idle = WaitSpoken();
  // The rest follows even when the wait ran out of time; the caller learns of that from the
  // result.
  loop_.RunFor(kRestMs);
  return idle;
}

double TypingSession::UntilPlayed(double start) {
  if (!loop_.RunUntil([this] { return plugin_.SpeechFileArrival() != 0; }, timeoutMs_)) {
    return -1;
  }
  // Uses the arrival time the host recorded, so the loop's delay in noticing the request is not
  // counted. A request left in the records from before `start` would end the wait at once and give
  // a negative time.
  return CounterToMs(plugin_.SpeechFileArrival()) - start;
}

void TypingSession::TypeSlowly(const std::wstring& text, double characterMs, double afterLastMs) {
  HWND input = plugin_.Control(IDC_INPUT_BOX);
  for (size_t i = 0; i < text.size(); ++i) {
    hostsim::TypeText(input, text.substr(i, 1));
    loop_.Restart("typing a character");
    // "abc" with 100 and 500 waits 100, 100 and then 500 ms. An empty text returns at once,
    // without the last wait.
    loop_.RunFor(i + 1 < text.size() ? characterMs : afterLastMs);
  }
}

// A gap is noted when the next message is taken, so an empty queue gives 0 and a gap still open at
// the end is missed. The figure means something while a Ticker feeds the loop.
double TypingSession::IdleGap(double milliseconds) {
  loop_.Restart("idle");
  loop_.ResetLongestGap();
  loop_.RunFor(milliseconds);
  return loop_.LongestGap();
}

}  // namespace bench
