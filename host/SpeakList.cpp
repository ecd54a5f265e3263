/*
 * Speaks a list of texts through the plug-in's window as a user would and measures what reaches
 * the call. ReadSpeakList turns a UTF-8 file into items, SpeakList sends them one after the other,
 * and WriteSpeakManifest stores the results. Items must not overlap: each one's requests and
 * played files are found by comparing the host's records with their sizes before sending.
 */
#include "SpeakList.h"

#include "SimJson.h"
#include "UiDriver.h"
#include "resource.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace hostsim {

namespace {

constexpr char kQuickPrefix[] = "quick:";

// The same counter as HostRequest::arrival, so the readings can be compared. At 10,000,000 counts
// per second, a difference of 25,000 is 2.5 ms.
int64_t Now() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

int64_t CountsPerSecond() {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return frequency.QuadPart;
}

// Counts line ends, not lines: "a\r\nb" gives 1, so a line still without its end is not counted.
int CountLines(const std::string& text) {
  int lines = 0;
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) {
    ++lines;
  }
  return lines;
}

// The history's last line without its time stamp ("[hh:mm:ss] ").
std::string LastHistoryLine(const std::string& history) {
  std::string text = history;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  const size_t start = text.rfind('\n');
  std::string line = start == std::string::npos ? text : text.substr(start + 1);
  // Cuts at the first "] " only, so brackets later in the text survive: "[12:00:05] a [b] c"
  // becomes "a [b] c".
  const size_t stamp = line.find("] ");
  return stamp == std::string::npos ? line : line.substr(stamp + 2);
}

// Sends the item (typing and Enter, or the quick text button); the counter
// reading just before the key or the click.
bool SendItem(HWND window, const SpeakItem& item, int64_t& sentAt) {
  if (item.quickText > 0) {
    // Quick texts count from 1 and their control ids are consecutive, so number 3 is
    // IDC_QUICK_TEXT_FIRST + 2.
    HWND button = GetDlgItem(window, IDC_QUICK_TEXT_FIRST + item.quickText - 1);
    std::printf("clicking quick text %d\n", item.quickText);
    sentAt = Now();
    return button != nullptr && ClickButton(button);
  }
  HWND input = GetDlgItem(window, IDC_INPUT_BOX);
  if (input == nullptr) return false;
  std::printf("typing: %s\n", ToUtf8(item.text).c_str());
  TypeText(input, item.text);
  // Read after the typing, so that the time spent on typing is not measured.
  sentAt = Now();
  PressEnter(input);
  return true;
}

}  // namespace

// One item per line, with empty lines skipped and LF or CRLF accepted. A file that cannot be
// opened leaves `items` unchanged; a bad quick text number leaves the items read before it.
bool ReadSpeakList(const std::wstring& path, std::vector<SpeakItem>& items, std::string* error) {
  FILE* file = _wfopen(path.c_str(), L"rb");
  if (file == nullptr) {
    if (error) *error = "cannot open " + ToUtf8(path);
    return false;
  }
  std::string content;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) content.append(buffer, n);
  std::fclose(file);
  items.clear();
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    // A last line without a line feed ends at the end of the content; `start` then passes the size
    // and the loop stops.
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    SpeakItem item;
    // sizeof counts the terminating zero, hence the - 1: six characters are compared. "quick:3"
    // gives 3, while "quick:x" gives 0 from atoi and is refused by the range check.
    if (line.compare(0, sizeof kQuickPrefix - 1, kQuickPrefix) == 0) {
      item.quickText = std::atoi(line.c_str() + sizeof kQuickPrefix - 1);
      if (item.quickText < 1 || item.quickText > parlix_ui::kQuickTextButtonCount) {
        if (error) *error = "no quick text button " + line.substr(sizeof kQuickPrefix - 1);
        return false;
      }
    } else {
      item.text = ToWide(line);
    }
    items.push_back(item);
  }
  return true;
}

// Stops at the first item that could not be sent or was not spoken. That item is still added, so
// the result can be shorter than `items` and its last entry tells where it ended.
std::vector<SpokenItem> SpeakList(HostSimulator& host, HWND window, uint32_t call,
                                  const std::vector<SpeakItem>& items, DWORD timeoutMs) {
  std::vector<SpokenItem> results;
  const auto history = [window] { return ControlTextUtf8(window, IDC_HISTORY_LOG); };
  for (const SpeakItem& item : items) {
    SpokenItem result;
    result.item = item;
    // These three sizes must be taken before the item is sent, as everything beyond them is
    // credited to it.
    const std::optional<CallRecord> before = host.Call(call);
    const size_t playedBefore = before ? before->played.size() : 0;
    const size_t requestsBefore = host.RequestsFor("PlayAudioFile").size();
    const int linesBefore = CountLines(history());
    int64_t sentAt = 0;
    if (!SendItem(window, item, sentAt)) {
      results.push_back(result);
      break;
    }
    // The history line is written when the text's last part has ended.
    HostSimulator::WaitUntil([&] { return CountLines(history()) > linesBefore; }, timeoutMs);
    const std::string now = history();
    // After a timeout there is no new line, so the history stays empty and the item counts as not
    // spoken. A line starting with "! " also counts as not spoken.
    result.history = CountLines(now) > linesBefore ? LastHistoryLine(now) : std::string();
    result.spoken = !result.history.empty() && result.history.compare(0, 2, "! ") != 0;
    std::vector<HostRequest> plays = host.RequestsFor("PlayAudioFile");
    plays.erase(plays.begin(),
                plays.begin() + static_cast<std::ptrdiff_t>(std::min(requestsBefore, plays.size())));
    std::vector<PlayedFile> played;
    if (const std::optional<CallRecord> record = host.Call(call)) {
      // The record can be shorter than before, for example after SetCalls replaced the calls; the
      // limit keeps the iterator inside the vector.
      const size_t from = std::min(playedBefore, record->played.size());
      played.assign(record->played.begin() + static_cast<std::ptrdiff_t>(from),
                    record->played.end());
    }
    TextInCall heard = ReadTextInCall(played, plays, sentAt, CountsPerSecond());
    result.enterToFirstPlayMs = heard.enterToFirstPlayMs;
    result.parts = std::move(heard.parts);
    std::printf("%s: %s, %u speech part(s), Enter to the first \"PlayAudioFile\" of its speech "
                "%.0f ms\n",
                result.spoken ? "spoken" : "not spoken", result.history.c_str(),
                static_cast<unsigned>(result.parts.size()), result.enterToFirstPlayMs);
    results.push_back(result);
    if (!result.spoken) break;
  }
  return results;
}

// Writes one JSON object per line, a line for each result in order, then a last line with the
// recording rate.
bool WriteSpeakManifest(const std::wstring& path, const std::vector<SpokenItem>& results) {
  std::string text;
  for (const SpokenItem& result : results) {
    Json::Value line(Json::objectValue);
    line["text"] = ToUtf8(result.item.text);
    line["quick"] = result.item.quickText;
    line["spoken"] = result.spoken;
    line["history"] = result.history;
    line["enter_to_first_play_ms"] = result.enterToFirstPlayMs;
    Json::Value parts(Json::arrayValue);
    for (const SpokenPart& part : result.parts) {
      Json::Value entry(Json::objectValue);
      entry["file"] = part.file;
      entry["start"] = static_cast<Json::UInt64>(part.start);
      entry["samples"] = static_cast<Json::UInt64>(part.samples);
      entry["file_ms"] = part.fileMs;
      entry["end"] = part.end;
      parts.append(entry);
    }
    line["parts"] = parts;
    text += WriteJson(line) + "\n";
  }
  Json::Value rate(Json::objectValue);
  rate["recording_rate"] = kRecordingRate;
  text += WriteJson(rate) + "\n";
  FILE* file = _wfopen(path.c_str(), L"wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // fclose comes first in the condition so that the file is closed even after a short write. Its
  // result matters too, because buffered data may fail to reach the disk only then.
  return std::fclose(file) == 0 && written;
}

}  // namespace hostsim
