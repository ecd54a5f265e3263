// The main window's layout at 96 DPI for a client area of w x h with the
// quick text row shown, with or without the row of predicted words, written
// out: where each control goes but the voice
// selector (whose window is only as tall as its closed box) and the quick
// text buttons. The unit test of the layout and the integration test of the
// real window hold their results against this one table.
#pragma once

#include "resources/resource.h"

#include <windows.h>

#include <vector>

namespace testing_support {

struct PlacedControl {
  int id;
  RECT rect;
};

// With the row of predicted words, the row lies where the quick text row
// was, just above the input box, in five cells of equal width, and what lay
// above it is 28 pixels higher.
inline std::vector<PlacedControl> ExpectedLayoutAt96Dpi(int w, int h, bool predictionRow = false) {
  const int u = predictionRow ? 28 : 0;
  std::vector<PlacedControl> places = {
      {IDC_STATUS_LABEL, {240, 8, 240 + w - 232 - 44, 26}},
      {IDC_MENU_BUTTON, {w - 32, 4, w - 4, 26}},
      {IDC_HISTORY_LOG, {4, 30, w - 4, h - 144 - u}},
      {IDC_STOP_BUTTON, {w - 64, h - 140 - u, w - 4, h - 116 - u}},
      {IDC_REPEAT_BUTTON, {w - 128, h - 140 - u, w - 68, h - 116 - u}},
      {IDC_CLEAR_LOG_BUTTON, {w - 202, h - 140 - u, w - 132, h - 116 - u}},
      {IDC_ACTIVITY_LABEL, {4, h - 136 - u, w - 206, h - 118 - u}},
      {IDC_INPUT_BOX, {4, h - 84, w - 68, h - 32}},
      {IDC_SEND_BUTTON, {w - 64, h - 84, w - 4, h - 32}},
      {IDC_SEND_ON_ENTER_CHECK, {4, h - 28, 109, h - 4}},
      {IDC_SIDETONE_CHECK, {113, h - 28, 188, h - 4}},
      {IDC_SIDETONE_SLIDER, {188, h - 28, 348, h - 4}},
  };
  if (predictionRow) {
    const int width = (w - 24) / 5;
    for (int i = 0; i < 5; ++i) {
      const int left = 4 + i * (width + 4);
      places.push_back({IDC_PREDICTION_FIRST + i, {left, h - 112, left + width, h - 88}});
    }
  }
  return places;
}

}  // namespace testing_support
