// The pure parts of the window's texts: history trimming, quick text
// captions and tips, the padded WAV of a playback item, the voice names shown
// in lists.
#include "conversation/History.h"
#include "entry/QuickTexts.h"
#include "playback/PlaybackController.h"
#include "playback/parts/PartFiles.h"
#include "settings/Settings.h"
#include "voices/ModelDirectory.h"

#include "TestMainWindow.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace parlix;

namespace {

// Checks the texts that the window shows and the WAV image of a playback item, mostly with tables
// of cases that run through one loop. The history tests first use AppendToHistory on a plain
// string and then the real log control, which must hold the same text as the stored history after
// every append that is checked. That stored history is shared by the whole process, so
// HistoryLogControl clears it before and after its test. The remaining tests need no window: they
// compare captions, tips, sample positions and voice names with fixed results.
std::wstring Line(size_t units, wchar_t fill) {
  // Line(4, L'a') gives two letters and the line end. units must be at least 2, because the
  // unsigned subtraction would wrap to a huge count.
  return std::wstring(units - 2, fill) + L"\r\n";  // units including the CR LF
}

TEST(History, AppendsWithinTheLimitAndTrimsWholeLinesFromTheFront) {
  struct Case {
    const char* name;
    std::wstring before;
    std::wstring line;
    size_t limit;
    bool trimmed;
    std::wstring after;
  };
  // In "one unit over", 10 + 3 units exceed 12 by 1, and the cut moves on to the end of the first
  // line, leaving 8. In "several lines", 12 + 6 exceed 10 by 8. That is exactly where the second
  // line ends, yet the third goes too: a cut on a line boundary takes the following line with it.
  const Case cases[] = {
      {"fits", Line(4, L'a'), Line(4, L'b'), 8, false, Line(4, L'a') + Line(4, L'b')},
      {"exactly the limit", Line(5, L'a'), Line(5, L'b'), 10, false,
       Line(5, L'a') + Line(5, L'b')},
      // One unit over: the first line goes as a whole.
      {"one unit over", Line(5, L'a') + Line(5, L'b'), Line(3, L'c'), 12, true,
       Line(5, L'b') + Line(3, L'c')},
      // The cut never splits a line: all lines older than the overflow go.
      {"several lines", Line(4, L'a') + Line(4, L'b') + Line(4, L'c'), Line(6, L'd'), 10, true,
       Line(6, L'd')},
      // A line longer than the limit cannot be kept whole: nothing is left.
      {"newest line too long", Line(4, L'a'), Line(12, L'x'), 10, true, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::wstring history = c.before;
    EXPECT_EQ(AppendToHistory(history, c.line, c.limit), c.trimmed);
    EXPECT_EQ(history, c.after);
    EXPECT_LE(history.size(), c.limit);
  }
}

TEST(History, FullLogKeepsTheNewestLinesWithinTheRealLimit) {
  std::wstring history;
  size_t appended = 0;
  // Stops with at most 40 units free. The five lines added next have 28 units each, 140 together,
  // so trimming must happen.
  while (history.size() < kHistoryLimit - 40) {
    AppendToHistory(history, L"[12:00:00] line " + std::to_wstring(appended++) + L"\r\n",
                    kHistoryLimit);
  }
  const std::wstring newest = L"[12:00:01] the newest line\r\n";
  for (int i = 0; i < 5; ++i) AppendToHistory(history, newest, kHistoryLimit);
  EXPECT_LE(history.size(), kHistoryLimit);
  // The older time stamp at the very front shows two things: the cut fell on a line start, and old
  // lines remain beside the new ones.
  EXPECT_EQ(history.compare(0, 11, L"[12:00:00] "), 0) << "begins at the start of a line";
  EXPECT_EQ(history.substr(history.size() - newest.size()), newest);
}

std::wstring ControlText(HWND window) {
  // One unit more than the reported length, for the terminating null that GetWindowTextW writes
  // but does not count. An empty text or a failed call returns 0 and gives an empty string.
  std::vector<wchar_t> text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1);
  const int length = GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
  return std::wstring(text.data(), static_cast<size_t>(length > 0 ? length : 0));
}

// The main window's history log, emptied for the test's lifetime.
class HistoryLogControl {
 public:
  // log is initialised from window_, which works because window_ is declared above it; moving log
  // to the first public section would read a window that is not built yet.
  HistoryLogControl() : log(window_.control(IDC_HISTORY_LOG)) { ClearHistory(); }
  // Runs while window_ still exists, since members are destroyed after the destructor's body.
  ~HistoryLogControl() { ClearHistory(); }
  HistoryLogControl(const HistoryLogControl&) = delete;
  HistoryLogControl& operator=(const HistoryLogControl&) = delete;

 private:
  testing_support::TestMainWindow window_;

 public:
  HWND log = nullptr;
};

TEST(History, TheLogControlFollowsTheHistoryWhileLinesAreTrimmed) {
  HistoryLogControl control;
  ASSERT_NE(control.log, nullptr);
  size_t appended = 0;
  // Leaves at most 200 units free, so the 300-unit text below is certain to trim.
  while (HistoryText().size() < kHistoryLimit - 200) {
    AppendHistoryLine(L"line " + std::to_wstring(appended++));
  }
  EXPECT_EQ(ControlText(control.log), HistoryText());
  // Short and long lines, each trimming one or several lines from the front.
  const std::wstring texts[] = {L"short", std::wstring(300, L'x'), L"a\nbroken line",
                                std::wstring(2000, L'y'), L"short again"};
  for (const std::wstring& text : texts) {
    SCOPED_TRACE(text.size());
    AppendHistoryLine(text);
    EXPECT_LE(HistoryText().size(), kHistoryLimit);
    // Compared after each append, because a control that drifted from the history once would
    // otherwise be noticed only at the end, without the text that caused it.
    ASSERT_EQ(ControlText(control.log), HistoryText());
  }
  EXPECT_EQ(HistoryText().substr(0, 1), L"[") << "begins at a line start";
  const std::wstring last = L"short again\r\n";
  EXPECT_EQ(HistoryText().substr(HistoryText().size() - last.size()), last);
  // A line longer than the limit leaves nothing, in the control too.
  AppendHistoryLine(std::wstring(kHistoryLimit, L'z'));
  // The text alone fills the limit, and the stamp and line end push it over, so the cut runs to
  // the end of the new line.
  EXPECT_EQ(HistoryText(), L"");
  EXPECT_EQ(ControlText(control.log), L"");
  // The log must still accept lines after it was emptied this way.
  AppendHistoryLine(L"one");
  EXPECT_EQ(ControlText(control.log), HistoryText());
}

TEST(QuickTextCaptions, CaptionsAndTips) {
  struct Case {
    const char* name;
    QuickText quickText;
    std::wstring caption;
    std::wstring tip;  // for button 3
  };
  // The three strings are caption, text and voice. Without a caption the text is used: up to 11
  // units stay whole, while longer ones keep 9 units and get three dots, so 12 units become "Hello
  // wor...". Line breaks and tabs turn into one blank per character, which is why CR LF leaves
  // two; the tip keeps them as they are.
  const Case cases[] = {
      {"empty", {"", "", ""}, L"+", L"Empty - click to define text"},
      {"eleven units", {"", "Hello world", ""}, L"Hello world", L"Hello world\r\n[Ctrl+3]"},
      {"twelve units", {"", "Hello world!", ""}, L"Hello wor...", L"Hello world!\r\n[Ctrl+3]"},
      {"line breaks and tabs", {"", "a\nb\tc\r\nd", ""}, L"a b c  d", L"a\nb\tc\r\nd\r\n[Ctrl+3]"},
      {"caption wins, shown whole", {"A caption longer than eleven", "text", "Amy"},
       L"A caption longer than eleven", L"text\r\n(Amy)\r\n[Ctrl+3]"},
      {"voice but no text", {"Hi", "", "Amy"}, L"Hi", L"Empty - click to define text"},
      // Eleven UTF-16 units fit (the emoji takes two); twelve do not.
      {"non-ASCII, eleven units", {"", "\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80 fin!", ""},
       L"\u00E9t\u00E9 \xD83D\xDE00 fin!", L"\u00E9t\u00E9 \xD83D\xDE00 fin!\r\n[Ctrl+3]"},
      {"non-ASCII, twelve units", {"", "\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80 fine!", ""},
       L"\u00E9t\u00E9 \xD83D\xDE00 fi...", L"\u00E9t\u00E9 \xD83D\xDE00 fine!\r\n[Ctrl+3]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(QuickTextCaption(c.quickText), c.caption);
    // The index counts from 0, so 2 is the third button and the tip names Ctrl+3.
    EXPECT_EQ(QuickTextTip(c.quickText, 2), c.tip);
  }
}

TEST(PlaybackItems, PaddedWavAndDuration) {
  struct Case {
    const char* name;
    int32_t rate;
    size_t samples;
    uint32_t leadMs;
    uint32_t tailMs;
    size_t lead;
    size_t tail;
    uint32_t durationMs;
  };
  // Padding is rate * ms / 1000 samples: 22050 * 300 / 1000 = 6615 in front and 2205 behind. With
  // the 22050 samples of speech that makes 30870, or 1400 ms. A rate of 0 gives no padding and a
  // duration of 0, but the 10 samples are still written.
  const Case cases[] = {
      {"1 s local at 22050 Hz", 22050, 22050, 300, 100, 6615, 2205, 1400},
      {"1 s into a call at 16000 Hz", 16000, 16000, 150, 100, 2400, 1600, 1250},
      {"a part in between: no tail", 16000, 16000, 150, 0, 2400, 0, 1150},
      {"empty at 24000 Hz", 24000, 0, 150, 100, 3600, 2400, 250},
      {"no sample rate", 0, 10, 150, 100, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpeechPart part;
    part.sampleRate = c.rate;
    part.samples.assign(c.samples, 1000);
    std::vector<uint8_t> image;
    EXPECT_EQ(BuildPaddedWav(part, c.leadMs, c.tailMs, image), c.durationMs);
    const size_t total = c.lead + c.samples + c.tail;
    // 44 bytes of header, then two bytes for each mono sample.
    ASSERT_EQ(image.size(), 44 + 2 * total);
    uint32_t rate = 0;
    // The sample rate stands at byte 24 of the header. memcpy reads it without assuming that the
    // address is aligned.
    std::memcpy(&rate, image.data() + 24, 4);
    EXPECT_EQ(rate, static_cast<uint32_t>(c.rate));
    const auto sampleAt = [&](size_t i) {
      int16_t value = 0;
      std::memcpy(&value, image.data() + 44 + 2 * i, 2);
      return value;
    };
    // The checks sit on both sides of each border between silence and speech, so padding that is
    // off by one sample fails.
    if (c.lead > 0) {
      EXPECT_EQ(sampleAt(c.lead - 1), 0);
    }
    if (c.samples > 0) {
      EXPECT_EQ(sampleAt(c.lead), 1000);
      EXPECT_EQ(sampleAt(c.lead + c.samples - 1), 1000);
    }
    if (c.tail > 0) {
      EXPECT_EQ(sampleAt(c.lead + c.samples), 0);
    }
  }
}

TEST(VoiceNames, DisplayNamesMarkMissingModels) {
  testing_support::ScratchDir data;
  ASSERT_TRUE(testing_support::MakeDirectories(data / L"v"));
  // One byte is enough: the name depends on whether the file exists, not on whether it is a usable
  // model.
  ASSERT_TRUE(testing_support::WriteTextFile(data / L"v\\m.onnx", "x"));
  struct Case {
    const char* name;
    std::string voiceName;
    std::string model;
    std::wstring shown;
  };
  // Relative model paths are looked up below the data directory. A directory at that path counts
  // as missing, and so does an empty path, which would otherwise lead to the data directory
  // itself.
  const Case cases[] = {
      {"present, relative", "Amy", "v\\m.onnx", L"Amy"},
      {"unnamed and missing", "", "", L"(unnamed) (missing)"},
      {"a directory", "Dir", "v", L"Dir (missing)"},
      {"absent file", "Gone", "v\\gone.onnx", L"Gone (missing)"},
      {"UTF-8 name", "J\xC3\xB6rg", "v\\m.onnx", L"J\u00F6rg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VoiceConfig voice;
    voice.Name = c.voiceName;
    voice.Model = c.model;
    EXPECT_EQ(VoiceDisplayName(voice, data.path()), c.shown);
  }
}

}  // namespace
