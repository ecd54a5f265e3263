// The main window's layout and the names its controls carry, as plain
// arithmetic and text: the layout at 96 DPI is the one the window has always
// had, at other DPIs it is the same layout scaled, and no two controls meet.
#include "controls/ControlNames.h"
#include "controls/Dpi.h"
#include "controls/MainLayout.h"
#include "resources/resource.h"
#include "settings/Settings.h"

#include "MainLayout96.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace parlix;

namespace {

const ControlPlace* Find(const MainLayout& layout, int id) {
  for (const ControlPlace& place : layout.places) {
    if (place.id == id) return &place;
  }
  return nullptr;
}

RECT RectOf(const ControlPlace& place) {
  return RECT{place.x, place.y, place.x + place.width, place.y + place.height};
}

bool IsQuickTextButton(int id) {
  return id >= IDC_QUICK_TEXT_FIRST && id < IDC_QUICK_TEXT_FIRST + static_cast<int>(QuickTextCount);
}

// Every expected control is in the layout, exactly where it is expected.
void ExpectPlaces(const MainLayout& layout,
                  const std::vector<testing_support::PlacedControl>& expected) {
  for (const auto& e : expected) {
    SCOPED_TRACE(e.id);
    const ControlPlace* place = Find(layout, e.id);
    ASSERT_NE(place, nullptr);
    const RECT rect = RectOf(*place);
    EXPECT_EQ(rect.left, e.rect.left);
    EXPECT_EQ(rect.top, e.rect.top);
    EXPECT_EQ(rect.right, e.rect.right);
    EXPECT_EQ(rect.bottom, e.rect.bottom);
  }
}

TEST(Dpi, ScalesSizesWrittenFor96Dpi) {
  struct Case {
    int value;
    UINT dpi;
    int expected;
  };
  const Case cases[] = {
      {300, 96, 300},  {300, 144, 450}, {300, 192, 600}, {28, 120, 35},
      {1, 144, 2},     // half a pixel rounds up
      {-44, 144, -66}, {0, 192, 0},
      {420, 0, 420},   // an unknown DPI counts as 96
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " at " + std::to_string(c.dpi));
    EXPECT_EQ(ScaleForDpi(c.value, c.dpi), c.expected);
  }
}

TEST(MainLayout, VoiceListGrowsBetweenItsLimits) {
  struct Case {
    int width;
    UINT dpi;
    int expected;
  };
  const Case cases[] = {
      {266, 96, 160}, {267, 96, 160}, {400, 96, 240}, {534, 96, 320}, {535, 96, 320},
      {600, 96, 320},
      // At 150 % the same window, one and a half times as wide.
      {400, 144, 240}, {600, 144, 360}, {900, 144, 480},
      {533, 192, 320}, {1200, 192, 640},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " at " + std::to_string(c.dpi));
    EXPECT_EQ(VoiceListWidth(c.width, c.dpi), c.expected);
  }
}

// The layout at 96 DPI for a client area of 388 x 400, written out.
TEST(MainLayout, At96DpiEveryControlHasItsPlace) {
  const int w = 388;
  const int h = 400;
  const MainLayout layout = ComputeMainLayout(w, h, 96, true);
  std::vector<testing_support::PlacedControl> expected =
      testing_support::ExpectedLayoutAt96Dpi(w, h);
  expected.push_back({IDC_VOICE_COMBO, {4, 4, 236, 304}});  // with its dropped-down list
  ExpectPlaces(layout, expected);
  for (int i = 0; i < static_cast<int>(QuickTextCount); ++i) {
    const ControlPlace* button = Find(layout, IDC_QUICK_TEXT_FIRST + i);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->x, 4 + 64 * i);
    EXPECT_EQ(button->y, h - 112);
    EXPECT_EQ(button->width, 60);
  }
  // Without the quick text row the row of Stop goes down to where it was.
  const MainLayout without = ComputeMainLayout(w, h, 96, false);
  EXPECT_FALSE(without.quickTextsShown);
  EXPECT_EQ(Find(without, IDC_QUICK_TEXT_FIRST), nullptr);
  EXPECT_EQ(Find(without, IDC_STOP_BUTTON)->y, h - 112);
  EXPECT_EQ(RectOf(*Find(without, IDC_HISTORY_LOG)).bottom, h - 112 - 34 + 30);
  // Narrow windows: the quick text buttons keep a width of 10.
  EXPECT_EQ(Find(ComputeMainLayout(87, 300, 96, true), IDC_QUICK_TEXT_FIRST)->width, 10);
  EXPECT_EQ(Find(ComputeMainLayout(88, 300, 96, true), IDC_QUICK_TEXT_FIRST)->width, 10);
  EXPECT_EQ(Find(ComputeMainLayout(40, 40, 96, true), IDC_HISTORY_LOG)->height, 0)
      << "never negative";
}

// At any DPI the layout is the 96 DPI layout of the window's size in 96 DPI
// pixels, scaled: every control lands within 2 pixels of that (the rest is
// rounding), the quick text row apart, whose buttons share the width.
TEST(MainLayout, AtOtherDpisTheLayoutIsScaled) {
  const UINT dpis[] = {120, 144, 168, 192, 288};
  const SIZE sizes96[] = {{292, 216}, {412, 326}, {600, 500}, {1000, 700}};
  for (UINT dpi : dpis) {
    for (const SIZE& size : sizes96) {
      SCOPED_TRACE(std::to_string(dpi) + " DPI, " + std::to_string(size.cx) + " x " +
                   std::to_string(size.cy));
      const int w = ScaleForDpi(size.cx, dpi);
      const int h = ScaleForDpi(size.cy, dpi);
      const MainLayout base = ComputeMainLayout(size.cx, size.cy, 96, true);
      const MainLayout scaled = ComputeMainLayout(w, h, dpi, true);
      ASSERT_EQ(scaled.places.size(), base.places.size());
      for (const ControlPlace& place : base.places) {
        if (IsQuickTextButton(place.id)) continue;
        SCOPED_TRACE(place.id);
        const ControlPlace* found = Find(scaled, place.id);
        ASSERT_NE(found, nullptr);
        EXPECT_LE(std::abs(found->x - ScaleForDpi(place.x, dpi)), 2);
        EXPECT_LE(std::abs(found->y - ScaleForDpi(place.y, dpi)), 2);
        EXPECT_LE(std::abs(found->width - ScaleForDpi(place.width, dpi)), 2);
        EXPECT_LE(std::abs(found->height - ScaleForDpi(place.height, dpi)), 2);
      }
      // The row: equal buttons, a scaled margin before the first and between
      // all of them, nothing beyond the right margin.
      const ControlPlace* first = Find(scaled, IDC_QUICK_TEXT_FIRST);
      ASSERT_NE(first, nullptr);
      EXPECT_EQ(first->x, ScaleForDpi(4, dpi));
      EXPECT_EQ(first->height, ScaleForDpi(24, dpi));
      for (int i = 1; i < static_cast<int>(QuickTextCount); ++i) {
        const ControlPlace* button = Find(scaled, IDC_QUICK_TEXT_FIRST + i);
        const ControlPlace* before = Find(scaled, IDC_QUICK_TEXT_FIRST + i - 1);
        EXPECT_EQ(button->width, first->width);
        EXPECT_EQ(button->x - (before->x + before->width), ScaleForDpi(4, dpi));
      }
      const ControlPlace* last = Find(scaled, IDC_QUICK_TEXT_FIRST + 5);
      EXPECT_LE(last->x + last->width, w - ScaleForDpi(4, dpi));
    }
  }
}

// The row of predicted words: five equal cells just above the input box,
// scaled with the DPI; the rows above it move up by one row.
TEST(MainLayout, ThePredictionRowLiesAboveTheInputBox) {
  const int w = 388;
  const int h = 400;
  const MainLayout layout = ComputeMainLayout(w, h, 96, true, true);
  EXPECT_TRUE(layout.predictionRowShown);
  ExpectPlaces(layout, testing_support::ExpectedLayoutAt96Dpi(w, h, true));
  EXPECT_EQ(Find(layout, IDC_QUICK_TEXT_FIRST)->y, h - 140);
  // (388 - 6 margins of 4) / 5 = 72 each: the last ends at 4 + 4 * 76 + 72.
  const ControlPlace* last = Find(layout, IDC_PREDICTION_FIRST + 4);
  EXPECT_EQ(last->x + last->width, 380);
  EXPECT_EQ(Find(ComputeMainLayout(w, h, 96, true, false), IDC_PREDICTION_FIRST), nullptr);
  for (UINT dpi : {144u, 192u}) {
    SCOPED_TRACE(dpi);
    const MainLayout scaled =
        ComputeMainLayout(ScaleForDpi(w, dpi), ScaleForDpi(h, dpi), dpi, true, true);
    const ControlPlace* cell = Find(scaled, IDC_PREDICTION_FIRST);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->x, ScaleForDpi(4, dpi));
    EXPECT_EQ(cell->y, ScaleForDpi(h, dpi) - ScaleForDpi(112, dpi));
    EXPECT_EQ(cell->height, ScaleForDpi(24, dpi));
    EXPECT_LE(std::abs(cell->width - ScaleForDpi(72, dpi)), 2);
  }
}

// From the smallest client area the window allows upwards, with and without
// the quick text row and the row of predicted words, no two controls overlap (the voice list's height
// includes its drop-down list and is left out) and all lie inside the window.
TEST(MainLayout, NoTwoControlsOverlap) {
  const UINT dpis[] = {96, 120, 144, 192};
  const SIZE sizes96[] = {{292, 216}, {350, 300}, {412, 326}, {800, 600}, {1600, 1000}};
  for (UINT dpi : dpis) {
    for (const SIZE& size : sizes96) {
      for (int form = 0; form < 4; ++form) {
        const bool quickTexts = (form & 1) == 0;
        const bool row = (form & 2) != 0;
        SCOPED_TRACE(std::to_string(dpi) + " DPI, " + std::to_string(size.cx) + " x " +
                     std::to_string(size.cy) + (quickTexts ? ", quick texts" : "") +
                     (row ? ", predicted words" : ""));
        const int w = ScaleForDpi(size.cx, dpi);
        const int h = ScaleForDpi(size.cy, dpi);
        const MainLayout layout = ComputeMainLayout(w, h, dpi, quickTexts, row);
        std::vector<std::pair<int, RECT>> rects;
        for (const ControlPlace& place : layout.places) {
          RECT rect = RectOf(place);
          if (place.id == IDC_VOICE_COMBO) rect.bottom = rect.top + ScaleForDpi(22, dpi);
          EXPECT_GE(rect.left, 0) << place.id;
          EXPECT_GE(rect.top, 0) << place.id;
          EXPECT_LE(rect.right, w) << place.id;
          EXPECT_LE(rect.bottom, h) << place.id;
          rects.emplace_back(place.id, rect);
        }
        for (size_t a = 0; a < rects.size(); ++a) {
          for (size_t b = a + 1; b < rects.size(); ++b) {
            RECT common;
            EXPECT_FALSE(IntersectRect(&common, &rects[a].second, &rects[b].second))
                << rects[a].first << " and " << rects[b].first;
          }
        }
      }
    }
  }
}

TEST(ControlNames, SayWhatTheControlsShowAndWouldDo) {
  struct Case {
    const char* name;
    std::wstring actual;
    std::wstring expected;
  };
  QuickText empty;
  QuickText longText;
  longText.Caption = "Hi";
  longText.Text = "Please give me a moment\nto type my answer.";
  const Case cases[] = {
      {"status empty", StatusLineName(L""), L"Status"},
      {"status", StatusLineName(L"Loading..."), L"Status: Loading..."},
      {"activity playing", ActivityLineName(L"Playing: hello (+1 waiting)", true, L"hello"),
       L"Activity: Playing: hello (+1 waiting)"},
      {"activity generating", ActivityLineName(L"Generating...", false, L""),
       L"Activity: Generating..."},
      // Nothing plays any more: the name says which text has ended.
      {"activity finished", ActivityLineName(L"", true, L"hello\r\nworld"),
       L"Activity: finished speaking: hello  world"},
      {"activity idle", ActivityLineName(L"", false, L""), L"Activity: idle"},
      {"stop playing", StopButtonName(true, L"hello"), L"Stop speaking: hello"},
      {"stop generating", StopButtonName(true, L""), L"Stop generating speech"},
      {"stop idle", StopButtonName(false, L""), L"Stop"},
      {"repeat", RepeatButtonName(true, L"hello"), L"Repeat: hello"},
      {"repeat nothing", RepeatButtonName(false, L""), L"Repeat"},
      // The whole text, not the caption, in one line.
      {"quick text", QuickTextButtonName(longText),
       L"Please give me a moment to type my answer."},
      {"quick text empty", QuickTextButtonName(empty), L"Empty quick text - click to define text"},
      {"quick text shortcut", QuickTextButtonShortcut(0), L"Ctrl+1"},
      {"last quick text shortcut", QuickTextButtonShortcut(5), L"Ctrl+6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.actual, c.expected);
  }
}

}  // namespace
