// The main window's layout at 96 DPI for a client area of w x h with the
// quick text row shown, written out: where each control goes but the voice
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

inline std::vector<PlacedControl> ExpectedLayoutAt96Dpi(int w, int h) {
  return {
      {IDC_STATUS_LABEL, {240, 8, 240 + w - 232 - 44, 26}},
      {IDC_MENU_BUTTON, {w - 32, 4, w - 4, 26}},
      {IDC_HISTORY_LOG, {4, 30, w - 4, h - 144}},
      {IDC_STOP_BUTTON, {w - 64, h - 140, w - 4, h - 116}},
      {IDC_REPEAT_BUTTON, {w - 128, h - 140, w - 68, h - 116}},
      {IDC_CLEAR_LOG_BUTTON, {w - 202, h - 140, w - 132, h - 116}},
      {IDC_ACTIVITY_LABEL, {4, h - 136, w - 206, h - 118}},
      {IDC_INPUT_BOX, {4, h - 84, w - 68, h - 32}},
      {IDC_SEND_BUTTON, {w - 64, h - 84, w - 4, h - 32}},
      {IDC_SEND_ON_ENTER_CHECK, {4, h - 28, 109, h - 4}},
      {IDC_SIDETONE_CHECK, {113, h - 28, 188, h - 4}},
      {IDC_SIDETONE_SLIDER, {188, h - 28, 348, h - 4}},
  };
}

}  // namespace testing_support
