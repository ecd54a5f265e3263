/*
 * Moves the learned words between memory and a JSON file. Loading checks the size, parses, reads
 * texts, words and pairs entry by entry, skipping those that do not fit, and finally applies the
 * bounds; a file that fails as a whole yields nothing. LoadLearnedWords adds the handling of an
 * unusable file on top of LoadWordsFile. Saving writes the same three members in the order held in
 * memory, so that order survives a round trip.
 */
#include "words/file/WordsFile.h"

#include "util/files/FileUtil.h"
#include "util/Json.h"
#include "util/Log.h"
#include "util/text/TextUtil.h"
#include "words/file/WordsFilePairs.h"

#include <cstdint>
#include <unordered_map>
#include <utility>

namespace parlix {
namespace {

// A words file within the bounds is far smaller (500 texts, 5,000 words); a
// larger one is not read into memory but set aside as unusable.
constexpr uint64_t kMaxWordsFileBytes = 4u << 20;

void ReadTexts(const Json::Value& texts, LearnedWords& learned) {
  // A missing member arrives as a null value, which is not an array, so it simply adds nothing.
  if (!texts.isArray()) return;
  for (Json::ArrayIndex i = 0; i < texts.size(); ++i) {
    if (!texts[i].isString()) continue;
    // A number that an older version kept is dropped, so the next save
    // leaves it out.
    const std::wstring text = NormalizeSentText(Utf8ToWide(texts[i].asString()));
    if (!text.empty() && !HoldsLongNumber(text)) learned.texts.push_back(text);
  }
}

// A word listed twice (a file edited by hand) counts once, with both counts.
void ReadWords(const Json::Value& words, LearnedWords& learned) {
  if (!words.isArray()) return;
  // Maps each key to its position in `learned.words`. Positions stay valid while the vector grows,
  // where pointers to its elements would not.
  std::unordered_map<std::wstring, size_t> positions;
  for (Json::ArrayIndex i = 0; i < words.size(); ++i) {
    const Json::Value& element = words[i];
    if (!element.isObject()) continue;
    const Json::Value& word = element["Word"];
    const Json::Value& count = element["Count"];
    // The type is checked as well because isUInt also accepts a real number without a fraction,
    // such as 3.0; isUInt then refuses negative numbers and those above 32 bits.
    const bool countKind = count.type() == Json::intValue || count.type() == Json::uintValue;
    if (!word.isString() || !countKind || !count.isUInt() || count.asUInt() == 0) continue;
    LearnedWord entry;
    entry.word = TrimBlanks(Utf8ToWide(word.asString()));
    if (entry.word.empty() || HoldsDigit(entry.word)) continue;
    entry.key = LowerCase(entry.word);
    entry.count = count.asUInt();
    const auto known = positions.find(entry.key);
    if (known != positions.end()) {
      // The first entry keeps its place and spelling and only its count grows, held at the
      // maximum: 4294967290 plus 10 gives 4294967295.
      uint32_t& total = learned.words[known->second].count;
      total = total > UINT32_MAX - entry.count ? UINT32_MAX : total + entry.count;
      continue;
    }
    // The size before the append is the position the entry will get, and its key must be used
    // before the entry is moved away.
    positions[entry.key] = learned.words.size();
    learned.words.push_back(std::move(entry));
  }
}

}  // namespace

WordsFileCode LoadWordsFile(const std::wstring& path, LearnedWords& learned) {
  learned = LearnedWords();
  uint64_t sizeBytes = 0;
  // When the size cannot be found the load goes on, and the read below decides whether the file
  // can be opened.
  if (FileSizeBytes(path, sizeBytes) && sizeBytes > kMaxWordsFileBytes) return kWordsInvalid;
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) return kWordsNotOpened;
  Json::Value root;
  if (!ParseJson(bytes, root) || !root.isObject()) return kWordsInvalid;
  try {
    // Looking up a missing member through a const reference gives a null value; through the
    // non-const `root` it would insert the member.
    const Json::Value& constRoot = root;
    ReadTexts(constRoot["Texts"], learned);
    ReadWords(constRoot["Words"], learned);
    ReadPairs(constRoot["Pairs"], learned);
  } catch (const Json::Exception&) {
    // Entries read before the exception are dropped, so an invalid file never yields half of its
    // contents.
    learned = LearnedWords();
    return kWordsInvalid;
  }
  KeepBounds(learned);
  return kWordsRead;
}

LearnedWords LoadLearnedWords(const std::wstring& path) {
  LearnedWords learned;
  // Only an invalid file is copied and logged. One that could not be opened, as on a first run,
  // quietly gives an empty result.
  if (LoadWordsFile(path, learned) == kWordsInvalid) {
    // The next save replaces the unusable file; the copy keeps it for the user.
    const std::wstring badPath = CopyAsideAsBad(path);
    learned = LearnedWords();
    LogMessage("Words file is invalid, starting without learned words; copy of the file: %s\n",
               WideToUtf8(badPath).c_str());
  }
  return learned;
}

bool SaveLearnedWords(const LearnedWords& learned, const std::wstring& path) {
  Json::Value root(Json::objectValue);
  // The reference stays valid while further members are added to `root`, so each array can be
  // filled in place.
  Json::Value& texts = root["Texts"] = Json::Value(Json::arrayValue);
  for (const std::wstring& text : learned.texts) texts.append(WideToUtf8(text));
  Json::Value& words = root["Words"] = Json::Value(Json::arrayValue);
  for (const LearnedWord& word : learned.words) {
    Json::Value entry(Json::objectValue);
    entry["Word"] = WideToUtf8(word.word);
    // Stored as an unsigned integer, one of the two kinds of number that ReadWords accepts.
    entry["Count"] = Json::Value(static_cast<Json::UInt>(word.count));
    words.append(entry);
  }
  root["Pairs"] = PairsToJson(learned);
  return ReplaceFileAtomically(path, WriteCompactJson(root), "words file");
}

}  // namespace parlix
