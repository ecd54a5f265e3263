// History benchmark (not a test): one history line appended to a full log
// (65,536 units, so every append trims lines from the front) against one
// appended to a short log, in turns in one run. Uses the plug-in's own history
// code and main window linked into this program (the window as the plug-in
// makes it by default, 420 x 360); each time covers the append and the
// repaint that follows it. Before each turn the window is made anew over the
// log it needs, outside the times.
//
//   parlix-history-bench [APPENDS]
#include "BenchTiming.h"
#include "resources/resource.h"
#include "conversation/History.h"
#include "window/MainWindow.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using bench::Median;
using bench::NowMs;

// A line as the plug-in writes it for a spoken text, without the time.
constexpr wchar_t kLine[] = L"(en_US-parlix-test) Yes, that works for me, thank you.";
constexpr size_t kShortLines = 5;

void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

struct Side {
  std::vector<double> appendMs;
  std::vector<double> repaintMs;
};

// The history holds `lines` lines (or as many as fit, each further one
// trimming the front) and the window shows it. Lines are added while no
// window exists, so only the history text grows; the new window takes it in
// one piece.
void Prepare(size_t lines) {
  parlix::DestroyMainWindow();
  parlix::ClearHistory();
  for (size_t i = 0; i < lines; ++i) parlix::AppendHistoryLine(kLine);
  parlix::CreateMainWindow();
  Pump();
}

void TimeAppend(Side& side) {
  Pump();
  HWND log = parlix::MainWindowControl(IDC_HISTORY_LOG);
  const double start = NowMs();
  parlix::AppendHistoryLine(kLine);
  const double appended = NowMs();
  UpdateWindow(log);
  const double painted = NowMs();
  side.appendMs.push_back(appended - start);
  side.repaintMs.push_back(painted - start);
}

void PrintSide(const char* label, const Side& side) {
  std::printf("%s: append %.2f ms (min %.2f, max %.2f), with repaint %.2f ms (median)\n", label,
              Median(side.appendMs), *std::min_element(side.appendMs.begin(), side.appendMs.end()),
              *std::max_element(side.appendMs.begin(), side.appendMs.end()),
              Median(side.repaintMs));
}

// Lines of kLine (with its time stamp) after which every append trims.
size_t LinesToFill() {
  const size_t lineUnits = sizeof(kLine) / sizeof(wchar_t) - 1 + 13;  // "[hh:mm:ss] " and CR LF
  return parlix::kHistoryLimit / lineUnits + 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int appends = argc > 1 ? std::max(1, _wtoi(argv[1])) : 100;
  if (!parlix::RegisterMainWindowClass()) {
    std::fprintf(stderr, "cannot register the window class\n");
    return 1;
  }
  Side full;
  Side shortLog;
  size_t fullUnits = 0;
  for (int i = 0; i <= appends; ++i) {  // the first turn warms both up
    Prepare(LinesToFill());
    fullUnits = parlix::HistoryText().size();
    TimeAppend(full);
    Prepare(kShortLines);
    TimeAppend(shortLog);
    if (i == 0) {
      full = Side();
      shortLog = Side();
    }
  }
  parlix::DestroyMainWindow();
  parlix::UnregisterMainWindowClass();

  std::printf("%d appends each, in turns; full log %u units, short log %u lines\n", appends,
              static_cast<unsigned>(fullUnits), static_cast<unsigned>(kShortLines));
  PrintSide("full log  ", full);
  PrintSide("short log ", shortLog);
  std::printf("ratio full / short, append:              %.1f\n",
              Median(full.appendMs) / Median(shortLog.appendMs));
  std::printf("ratio full / short, append with repaint: %.1f\n",
              Median(full.repaintMs) / Median(shortLog.repaintMs));
  return 0;
}
