#include "controls/MainLayout.h"

#include "controls/Dpi.h"
#include "resources/resource.h"
#include "settings/Settings.h"
#include "words/Prediction.h"

#include <algorithm>

namespace parlix {
namespace {

// Sizes at 96 DPI.
constexpr int kMargin = 4;
constexpr int kComboDropHeight = 300;  // the combo box with its open list
constexpr int kButtonRowWithQuickTexts = 140;  // the row of Stop, from the bottom
constexpr int kQuickTextRow = 112;             // from the bottom
constexpr int kRowHeight = 24;
constexpr int kQuickTextButtonMin = 10;

// A place by its edges, each already scaled: scaling the edges rather than
// the sizes keeps controls that touch at 96 DPI from overlapping by a
// rounded pixel at other DPIs. Negative sizes (a window too small) become 0.
void Add(MainLayout& layout, int id, int left, int top, int right, int bottom) {
  layout.places.push_back(
      ControlPlace{id, left, top, std::max(right - left, 0), std::max(bottom - top, 0)});
}

}  // namespace

int VoiceListWidth(int clientWidth, UINT dpi) {
  const auto s = [dpi](int value) { return ScaleForDpi(value, dpi); };
  if (3 * clientWidth < s(800)) return s(160);
  if (3 * clientWidth > s(1604)) return s(320);
  return 3 * clientWidth / 5;
}

MainLayout ComputeMainLayout(int w, int h, UINT dpi, bool showQuickTexts,
                             bool showPredictionRow) {
  // s(): a distance from the left or top edge; w - s(), h - s(): from the
  // right or bottom edge.
  const auto s = [dpi](int value) { return ScaleForDpi(value, dpi); };
  MainLayout layout;
  layout.quickTextsShown = showQuickTexts;
  layout.predictionRowShown = showPredictionRow;
  // The height the row of predicted words takes from what lies above it.
  const int up = showPredictionRow ? kRowHeight + kMargin : 0;
  const int list = VoiceListWidth(w, dpi);
  Add(layout, IDC_VOICE_COMBO, s(kMargin), s(kMargin), s(kMargin) + list,
      s(kMargin + kComboDropHeight));
  Add(layout, IDC_STATUS_LABEL, list + s(8), s(8), w - s(36), s(26));
  Add(layout, IDC_MENU_BUTTON, w - s(32), s(kMargin), w - s(kMargin), s(26));

  // The row of Clear log, Repeat and Stop, and the activity line beside it.
  const int row = (showQuickTexts ? kButtonRowWithQuickTexts : kQuickTextRow) + up;
  Add(layout, IDC_HISTORY_LOG, s(kMargin), s(30), w - s(kMargin), h - s(row + kMargin));
  Add(layout, IDC_STOP_BUTTON, w - s(64), h - s(row), w - s(kMargin), h - s(row - kRowHeight));
  Add(layout, IDC_REPEAT_BUTTON, w - s(128), h - s(row), w - s(68), h - s(row - kRowHeight));
  Add(layout, IDC_CLEAR_LOG_BUTTON, w - s(202), h - s(row), w - s(132),
      h - s(row - kRowHeight));
  Add(layout, IDC_ACTIVITY_LABEL, s(kMargin), h - s(row - 4), w - s(206), h - s(row - 22));

  Add(layout, IDC_INPUT_BOX, s(kMargin), h - s(84), w - s(68), h - s(32));
  Add(layout, IDC_SEND_BUTTON, w - s(64), h - s(84), w - s(kMargin), h - s(32));

  Add(layout, IDC_SEND_ON_ENTER_CHECK, s(kMargin), h - s(28), s(109), h - s(kMargin));
  Add(layout, IDC_SIDETONE_CHECK, s(113), h - s(28), s(188), h - s(kMargin));
  // The slider ends at the right margin, or 160 pixels on.
  Add(layout, IDC_SIDETONE_SLIDER, s(188), h - s(28),
      std::max(std::min(w - s(kMargin), s(348)), s(188)), h - s(kMargin));

  if (showQuickTexts) {
    // Six equal buttons with margins between them and at both ends.
    const int width = w > s(87) ? (w - s(28)) / 6 : s(kQuickTextButtonMin);
    for (size_t i = 0; i < QuickTextCount; ++i) {
      const int left = s(kMargin) + static_cast<int>(i) * (width + s(kMargin));
      Add(layout, IDC_QUICK_TEXT_FIRST + static_cast<int>(i), left, h - s(kQuickTextRow + up),
          left + width, h - s(kQuickTextRow + up - kRowHeight));
    }
  }
  if (showPredictionRow) {
    // Five equal cells like the quick text buttons, just above the input box.
    const int cells = static_cast<int>(kPredictedWordCount);
    const int width = std::max((w - s(kMargin) * (cells + 1)) / cells, s(kQuickTextButtonMin));
    for (int i = 0; i < cells; ++i) {
      const int left = s(kMargin) + i * (width + s(kMargin));
      Add(layout, IDC_PREDICTION_FIRST + i, left, h - s(kQuickTextRow), left + width,
          h - s(kQuickTextRow - kRowHeight));
    }
  }
  return layout;
}

}  // namespace parlix
