#include "ui/MainLayout.h"

#include "resources/resource.h"
#include "settings/Settings.h"
#include "ui/Dpi.h"

#include <algorithm>

namespace parlix {
namespace {

// Sizes at 96 DPI.
constexpr int kMargin = 4;
constexpr int kTopRow = 30;            // where the history log begins
constexpr int kComboDropHeight = 300;  // the combo box with its open list
constexpr int kLineHeight = 18;
constexpr int kButtonHeight = 24;
constexpr int kBottomRow = 28;         // check boxes and slider, from the bottom
constexpr int kInputTop = 84;          // input box and Send, from the bottom
constexpr int kQuickTextTop = 112;     // quick text row, from the bottom
constexpr int kButtonRowWithQuickTexts = 140;
constexpr int kQuickTextButtonMin = 10;

// Adds a place; negative sizes (a window too small) become 0.
void Add(MainLayout& layout, int id, int x, int y, int width, int height) {
  layout.places.push_back(ControlPlace{id, x, y, std::max(width, 0), std::max(height, 0)});
}

}  // namespace

int VoiceListWidth(int clientWidth, UINT dpi) {
  const auto s = [dpi](int value) { return ScaleForDpi(value, dpi); };
  if (3 * clientWidth < s(800)) return s(160);
  if (3 * clientWidth > s(1604)) return s(320);
  return 3 * clientWidth / 5;
}

MainLayout ComputeMainLayout(int w, int h, UINT dpi, bool showQuickTexts) {
  const auto s = [dpi](int value) { return ScaleForDpi(value, dpi); };
  MainLayout layout;
  layout.quickTextsShown = showQuickTexts;
  const int voiceList = VoiceListWidth(w, dpi);
  Add(layout, IDC_VOICE_COMBO, s(kMargin), s(kMargin), voiceList, s(kComboDropHeight));
  Add(layout, IDC_STATUS_LABEL, voiceList + s(8), s(8), w - voiceList - s(44), s(kLineHeight));
  Add(layout, IDC_MENU_BUTTON, w - s(32), s(kMargin), s(28), s(22));

  const int row = h - s(showQuickTexts ? kButtonRowWithQuickTexts : kQuickTextTop);
  Add(layout, IDC_HISTORY_LOG, s(kMargin), s(kTopRow), w - s(8), row - s(34));
  Add(layout, IDC_STOP_BUTTON, w - s(64), row, s(60), s(kButtonHeight));
  Add(layout, IDC_REPEAT_BUTTON, w - s(128), row, s(60), s(kButtonHeight));
  Add(layout, IDC_CLEAR_LOG_BUTTON, w - s(202), row, s(70), s(kButtonHeight));
  Add(layout, IDC_ACTIVITY_LABEL, s(kMargin), row + s(4), w - s(210), s(kLineHeight));

  Add(layout, IDC_INPUT_BOX, s(kMargin), h - s(kInputTop), w - s(72), s(52));
  Add(layout, IDC_SEND_BUTTON, w - s(64), h - s(kInputTop), s(60), s(52));

  const int bottom = h - s(kBottomRow);
  Add(layout, IDC_SEND_ON_ENTER_CHECK, s(kMargin), bottom, s(105), s(kButtonHeight));
  Add(layout, IDC_SIDETONE_CHECK, s(113), bottom, s(75), s(kButtonHeight));
  Add(layout, IDC_SIDETONE_SLIDER, s(188), bottom, std::min(std::max(w - s(192), 0), s(160)),
      s(kButtonHeight));

  if (showQuickTexts) {
    // Six equal buttons with margins between them and at both ends.
    const int width = w > s(87) ? (w - s(28)) / 6 : s(kQuickTextButtonMin);
    for (size_t i = 0; i < QuickTextCount; ++i) {
      const int index = static_cast<int>(i);
      Add(layout, IDC_QUICK_TEXT_FIRST + index, s(kMargin) + index * (width + s(kMargin)),
          h - s(kQuickTextTop), width, s(kButtonHeight));
    }
  }
  return layout;
}

}  // namespace parlix
