/*
 * Turns a JSON list of word pairs into learned pairs and back. Reading checks one element at a
 * time, folds the previous word and the key to lower case, and uses a map from folded pair to
 * position in `learned.pairs` to add repeats to the entry already there. Writing keeps the order
 * of the vector.
 */
#include "words/file/WordsFilePairs.h"

#include "util/text/TextUtil.h"
#include "words/LearnedPairs.h"

#include <cstdint>
#include <unordered_map>
#include <utility>

namespace parlix {
namespace {

bool PositiveCount(const Json::Value& count) {
  // isUInt also accepts a real such as 3.0, so the stored type is tested first. -1 and 5000000000
  // are integers but fail isUInt.
  const bool integer = count.type() == Json::intValue || count.type() == Json::uintValue;
  return integer && count.isUInt() && count.asUInt() != 0;
}

// A word as the file holds it, or empty when it cannot be one.
std::wstring UsableWord(const Json::Value& value) {
  if (!value.isString()) return std::wstring();
  const std::wstring word = TrimBlanks(Utf8ToWide(value.asString()));
  return HasDigit(word) ? std::wstring() : word;
}

}  // namespace

void ReadPairs(const Json::Value& pairs, LearnedWords& learned) {
  if (!pairs.isArray()) return;
  // Holds this call's pairs only; entries already in `learned` are not merged with.
  std::unordered_map<std::wstring, size_t> positions;
  for (Json::ArrayIndex i = 0; i < pairs.size(); ++i) {
    const Json::Value& element = pairs[i];
    if (!element.isArray() || element.size() != 3) continue;
    const std::wstring previous = UsableWord(element[0u]);
    const std::wstring word = UsableWord(element[1u]);
    const Json::Value& count = element[2u];
    if (previous.empty() || word.empty() || !PositiveCount(count)) continue;
    LearnedPair entry;
    entry.previous = LowerCase(previous);
    entry.word = word;
    entry.key = LowerCase(word);
    entry.count = count.asUInt();
    // The separator keeps "ab" + "c" apart from "a" + "bc".
    const std::wstring both = entry.previous + L'\x1F' + entry.key;
    const auto known = positions.find(both);
    if (known != positions.end()) {
      uint32_t& total = learned.pairs[known->second].count;
      // Tested by subtraction because the sum could wrap: 4294967290 and 10 give 4294967295, not
      // 4.
      total = total > UINT32_MAX - entry.count ? UINT32_MAX : total + entry.count;
      continue;
    }
    positions[both] = learned.pairs.size();
    learned.pairs.push_back(std::move(entry));
  }
}

Json::Value PairsToJson(const LearnedWords& learned) {
  Json::Value pairs(Json::arrayValue);
  pairs.resize(static_cast<Json::ArrayIndex>(learned.pairs.size()));
  Json::ArrayIndex at = 0;
  for (const LearnedPair& pair : learned.pairs) {
    Json::Value& entry = pairs[at++] = Json::Value(Json::arrayValue);
    entry.append(WideToUtf8(pair.previous));
    entry.append(WideToUtf8(pair.word));
    entry.append(Json::Value(static_cast<Json::UInt>(pair.count)));
  }
  return pairs;
}

}  // namespace parlix
