/*
 * Builds each name afresh from the state passed in, keeping none of its own, and flattens the
 * variable text to one line before adding a fixed prefix.
 */
#include "controls/ControlNames.h"

#include "util/text/TextUtil.h"

namespace parlix {
namespace {

// Names are read as one line: line breaks and tabs become spaces.
std::wstring OneLine(std::wstring text) {
  for (wchar_t& c : text) {
    // Replaced one for one, so the length stays the same and a CR LF pair becomes two spaces.
    if (c == L'\r' || c == L'\n' || c == L'\t') c = L' ';
  }
  return text;
}

}  // namespace

std::wstring StatusLineName(const std::wstring& status) {
  return status.empty() ? L"Status" : L"Status: " + OneLine(status);
}

std::wstring ActivityLineName(const std::wstring& activity, bool hasLastItem,
                              const std::wstring& lastItemText) {
  // Current activity goes first: the last item is named only once this text is empty.
  if (!activity.empty()) return L"Activity: " + OneLine(activity);
  if (hasLastItem) return L"Activity: finished speaking: " + OneLine(lastItemText);
  return L"Activity: idle";
}

std::wstring StopButtonName(bool busy, const std::wstring& playingText) {
  // A playing text wins over busy, which matters only when nothing plays.
  if (!playingText.empty()) return L"Stop speaking: " + OneLine(playingText);
  return busy ? L"Stop generating speech" : L"Stop";
}

std::wstring RepeatButtonName(bool hasLastItem, const std::wstring& lastItemText) {
  return hasLastItem ? L"Repeat: " + OneLine(lastItemText) : L"Repeat";
}

std::wstring QuickTextButtonName(const QuickText& quickText) {
  if (quickText.Text.empty()) return L"Empty quick text - click to define text";
  return OneLine(Utf8ToWide(quickText.Text));
}

std::wstring QuickTextButtonShortcut(size_t index) {
  // The index counts from 0, so index 0 gives "Ctrl+1".
  return L"Ctrl+" + std::to_wstring(index + 1);
}

}  // namespace parlix
