// Where the main window's controls go for a client area and a DPI: plain
// arithmetic, no windows, so the rules can be checked on their own. The
// numbers are pixels at 96 DPI, scaled to the window's DPI (controls/Dpi.h).
#pragma once

#include <windows.h>

#include <vector>

namespace parlix {

struct ControlPlace {
  int id = 0;  // control id (resources/resource.h)
  int x = 0;
  int y = 0;
  int width = 0;   // never negative
  int height = 0;  // never negative
};

struct MainLayout {
  // Every control but the quick text buttons, then the buttons when shown,
  // then the row of predicted words when shown.
  std::vector<ControlPlace> places;
  bool quickTextsShown = false;
  bool predictionRowShown = false;
};

// The layout of a client area of `width` x `height` pixels at `dpi`. The row
// of predicted words, when shown, lies just above the input box, and
// everything above it moves up by one row.
MainLayout ComputeMainLayout(int width, int height, UINT dpi, bool showQuickTexts,
                             bool showPredictionRow = false);

// Width of the voice list: grows with the window between two limits.
int VoiceListWidth(int clientWidth, UINT dpi);

}  // namespace parlix
