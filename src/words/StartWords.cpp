/*
 * Turns the text of the start list into tables for lookup. One pass over the lines collects words
 * until the pairs marker and followers after it; then the words are sorted and freed of
 * duplicates, and the total, the frequency order and the pair counts are derived from them. These
 * steps depend on their order, since `byCount` holds positions in the finished word list. A failed
 * load leaves the list empty.
 */
#include "words/StartWords.h"

#include "util/files/FileUtil.h"
#include "util/text/TextUtil.h"

#include <algorithm>
#include <sstream>

namespace parlix {
namespace {

// Accepts digits only, at most 20 of them, and refuses zero, so a listed entry has a count of at
// least 1.
bool ReadCount(const std::wstring& text, uint32_t& count) {
  if (text.empty() || text.size() > 20) return false;
  uint64_t value = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') return false;
    value = value * 10 + static_cast<uint64_t>(c - L'0');
    // Cutting after each digit keeps the next multiplication far inside 64 bits: "5000000000" ends
    // as 4294967295.
    if (value > UINT32_MAX) value = UINT32_MAX;
  }
  count = static_cast<uint32_t>(value);
  return count != 0;
}

std::vector<std::wstring> Fields(const std::wstring& line) {
  std::vector<std::wstring> fields;
  // Splitting at white space also drops the carriage return of a line that ends in CR LF.
  std::wistringstream stream(line);
  std::wstring field;
  while (stream >> field) fields.push_back(field);
  return fields;
}

}  // namespace

bool ParseStartWords(const std::string& text, StartWords& start) {
  start = StartWords();
  const std::wstring all = Utf8ToWide(text);
  bool inPairs = false;
  size_t at = 0;
  while (at < all.size()) {
    size_t end = all.find(L'\n', at);
    if (end == std::wstring::npos) end = all.size();
    const std::wstring line = all.substr(at, end - at);
    at = end + 1;
    // Only the first six characters are compared, so trailing characters do no harm. There is no
    // way back to words after this line.
    if (line.compare(0, 6, L"#pairs") == 0) {
      inPairs = true;
      continue;
    }
    const std::vector<std::wstring> fields = Fields(line);
    uint32_t count = 0;
    if (!inPairs && fields.size() == 2 && ReadCount(fields[0], count)) {
      start.words.push_back({LowerCase(fields[1]), fields[1], count});
    } else if (inPairs && fields.size() == 3 && ReadCount(fields[0], count)) {
      Followers& followers = start.next[LowerCase(fields[1])];
      followers.words.push_back({LowerCase(fields[2]), fields[2], count});
      followers.total += count;
    }
  }
  // The order by key serves the binary searches in Ranking. Being stable, the sort leaves
  // duplicates in file order, so the erase below keeps the first listed and drops the counts of
  // the others.
  std::stable_sort(start.words.begin(), start.words.end(),
                   [](const NextWord& a, const NextWord& b) { return a.key < b.key; });
  start.words.erase(std::unique(start.words.begin(), start.words.end(),
                                [](const NextWord& a, const NextWord& b) { return a.key == b.key; }),
                    start.words.end());
  // Summed after the duplicates are gone, so that the words' shares of the total add up to 1.
  for (const NextWord& word : start.words) start.total += word.count;
  start.byCount.resize(start.words.size());
  for (size_t i = 0; i < start.byCount.size(); ++i) start.byCount[i] = static_cast<uint32_t>(i);
  std::stable_sort(start.byCount.begin(), start.byCount.end(), [&start](uint32_t a, uint32_t b) {
    return start.words[a].count > start.words[b].count;
  });
  // Puts followers most frequent first, which the callers that stop at the first fitting ones rely
  // on.
  for (auto& entry : start.next) {
    std::stable_sort(entry.second.words.begin(), entry.second.words.end(),
                     [](const NextWord& a, const NextWord& b) { return a.count > b.count; });
    for (const NextWord& word : entry.second.words) {
      uint32_t& count = start.pairCounts[entry.first + L'\x1F' + word.key];
      // A pair listed twice adds up here, stopping at the largest count instead of wrapping round
      // to a small one.
      count = count > UINT32_MAX - word.count ? UINT32_MAX : count + word.count;
    }
  }
  return !start.words.empty();
}

bool LoadStartWords(const std::wstring& path, StartWords& start) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) {
    start = StartWords();
    return false;
  }
  return ParseStartWords(bytes, start);
}

}  // namespace parlix
