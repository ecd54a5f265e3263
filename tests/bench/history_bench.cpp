// History benchmark (not a test): one history line appended to a full log
// (65,536 units, so every append trims lines from the front) against one
// appended to a short log, in turns in one run. Uses the plug-in's own history
// code linked into this program, with real EDIT controls made like the
// plug-in's history log (style, font, size) in visible windows; each time
// covers the append and the repaint that follows it.
//
//   parlix-history-bench [APPENDS]
#include "BenchTiming.h"
#include "ui/MainWindow.h"
#include "ui/TextEntry.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using bench::Median;
using bench::NowMs;
using parlix::HistoryText;
using parlix::MainControls;

// A line as the plug-in writes it for a spoken text, without the time.
constexpr wchar_t kLine[] = L"(en_US-parlix-test) Yes, that works for me, thank you.";
constexpr size_t kShortLines = 5;   // a short log holds 5 to 20 lines
constexpr size_t kShortLimit = 20;
// The plug-in's default window is 420 x 360; its log spans the width.
constexpr int kWindowWidth = 420;
constexpr int kWindowHeight = 360;
constexpr int kLogHeight = 190;

void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

HFONT MessageFont() {
  NONCLIENTMETRICSW metrics = {};
  metrics.cbSize = 504;  // as the plug-in asks: the size without iPaddedBorderWidth
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0)) return nullptr;
  return CreateFontIndirectW(&metrics.lfMessageFont);
}

// One log with its own text: a visible window holding an EDIT control as the
// plug-in creates its history log.
struct Log {
  HWND window = nullptr;
  HWND edit = nullptr;
  std::wstring text;
  std::vector<double> appendMs;
  std::vector<double> repaintMs;
};

bool CreateLog(Log& log, int x, HFONT font) {
  log.window = CreateWindowExW(0, L"ParlixHistoryBench", L"history", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               x, 0, kWindowWidth, kWindowHeight, nullptr, nullptr, nullptr,
                               nullptr);
  if (log.window == nullptr) return false;
  log.edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                             WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY |
                                 WS_VSCROLL,
                             4, 30, kWindowWidth - 8 - 16, kLogHeight, log.window, nullptr, nullptr,
                             nullptr);
  if (log.edit == nullptr) return false;
  if (font != nullptr) SendMessageW(log.edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  SendMessageW(log.edit, EM_SETLIMITTEXT, 0, 0);
  return true;
}

// Makes `log` the plug-in's history log (text and control) for a moment.
class AsHistory {
 public:
  explicit AsHistory(Log& log) : log_(log) {
    HistoryText.swap(log_.text);
    MainControls.historyLog = log_.edit;
  }
  ~AsHistory() {
    HistoryText.swap(log_.text);
    MainControls.historyLog = nullptr;
  }
  AsHistory(const AsHistory&) = delete;
  AsHistory& operator=(const AsHistory&) = delete;

 private:
  Log& log_;
};

void Fill(Log& log, size_t lines) {
  AsHistory history(log);
  parlix::ClearHistory();
  for (size_t i = 0; i < lines; ++i) parlix::AppendHistoryLine(kLine);
  Pump();
}

// Fills the log until every further line trims the front.
void FillToLimit(Log& log) {
  std::wstring text;
  const std::wstring line = std::wstring(L"[12:00:00] ") + kLine + L"\r\n";
  while (!parlix::AppendToHistory(text, line, parlix::kHistoryLimit)) {
  }
  AsHistory history(log);
  HistoryText = text;
  SetWindowTextW(log.edit, HistoryText.c_str());
  const int length = GetWindowTextLengthW(log.edit);
  SendMessageW(log.edit, EM_SETSEL, length, length);
  SendMessageW(log.edit, EM_SCROLLCARET, 0, 0);
  Pump();
}

void TimeAppend(Log& log) {
  Pump();
  AsHistory history(log);
  const double start = NowMs();
  parlix::AppendHistoryLine(kLine);
  const double appended = NowMs();
  UpdateWindow(log.edit);
  const double painted = NowMs();
  log.appendMs.push_back(appended - start);
  log.repaintMs.push_back(painted - start);
}

void PrintSide(const char* label, const Log& log) {
  std::printf("%s: append %.2f ms (min %.2f, max %.2f), with repaint %.2f ms (median)\n", label,
              Median(log.appendMs), *std::min_element(log.appendMs.begin(), log.appendMs.end()),
              *std::max_element(log.appendMs.begin(), log.appendMs.end()),
              Median(log.repaintMs));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int appends = argc > 1 ? std::max(1, _wtoi(argv[1])) : 100;

  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = L"ParlixHistoryBench";
  RegisterClassW(&windowClass);
  HFONT font = MessageFont();
  Log full;
  Log shortLog;
  if (!CreateLog(full, 0, font) || !CreateLog(shortLog, kWindowWidth + 10, font)) {
    std::fprintf(stderr, "cannot create the windows\n");
    return 1;
  }
  FillToLimit(full);
  Fill(shortLog, kShortLines);

  for (int i = 0; i <= appends; ++i) {  // the first turn warms both up
    TimeAppend(full);
    TimeAppend(shortLog);
    if (shortLog.text.size() > kShortLimit * (sizeof(kLine) / sizeof(wchar_t) + 12)) {
      Fill(shortLog, kShortLines);
    }
    if (i == 0) {
      full.appendMs.clear();
      full.repaintMs.clear();
      shortLog.appendMs.clear();
      shortLog.repaintMs.clear();
    }
  }

  std::printf("%d appends each, in turns; full log %u units, short log %u to %u lines\n", appends,
              static_cast<unsigned>(full.text.size()), static_cast<unsigned>(kShortLines),
              static_cast<unsigned>(kShortLimit));
  PrintSide("full log  ", full);
  PrintSide("short log ", shortLog);
  std::printf("ratio full / short, append:              %.1f\n",
              Median(full.appendMs) / Median(shortLog.appendMs));
  std::printf("ratio full / short, append with repaint: %.1f\n",
              Median(full.repaintMs) / Median(shortLog.repaintMs));
  DestroyWindow(full.window);
  DestroyWindow(shortLog.window);
  if (font != nullptr) DeleteObject(font);
  return 0;
}
