// How typed texts are spelt for the voice: whole words only, case ignored,
// punctuation around words, letters of every script.
#include "settings/Pronunciations.h"
#include "util/text/TextUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace parlix;

namespace {

struct Case {
  const char* name;
  std::vector<Pronunciation> list;
  const wchar_t* typed;
  const wchar_t* spoken;
};

const std::vector<Pronunciation> kSiobhan = {{"Siobhan", "Shivawn"}};

const Case kCases[] = {
    {"a whole word", kSiobhan, L"Siobhan is here", L"Shivawn is here"},
    {"case ignored", kSiobhan, L"SIOBHAN and siobhan", L"Shivawn and Shivawn"},
    {"inside a longer word: kept", kSiobhan, L"Siobhans Siobhanne xSiobhan", L"Siobhans Siobhanne xSiobhan"},
    {"punctuation around", kSiobhan, L"(Siobhan), \"Siobhan\"! Siobhan's Siobhan-Anne.",
     L"(Shivawn), \"Shivawn\"! Shivawn's Shivawn-Anne."},
    {"digits continue a word", kSiobhan, L"Siobhan2 2Siobhan", L"Siobhan2 2Siobhan"},
    {"at the ends, across lines", kSiobhan, L"Siobhan\r\nSiobhan", L"Shivawn\r\nShivawn"},
    {"nothing listed", {}, L"Siobhan", L"Siobhan"},
    {"blank Write skipped", {{" ", "x"}, {"", "y"}}, L"a b", L"a b"},
    {"Write trimmed", {{" Niamh ", "Neeve"}}, L"Niamh?", L"Neeve?"},
    {"accented letters are letters", {{"Zo\xC3\xAB", "Zoey"}}, L"Zo\u00EB, Zo\u00CB, Zo\u00EBs",
     L"Zoey, Zoey, Zo\u00EBs"},
    {"a combining mark continues the word", {{"Zoe", "Zoey"}}, L"Zoe\u0308 Zoe", L"Zoe\u0308 Zoey"},
    {"Cyrillic, case ignored", {{"\xD0\x90\xD0\xBD\xD0\xBD\xD0\xB0", "Anna"}},
     L"\u0410\u043D\u043D\u0430 \u0410\u041D\u041D\u0410 \u0410\u043D\u043D\u0430\u043C",
     L"Anna Anna \u0410\u043D\u043D\u0430\u043C"},
    {"Greek", {{"\xCE\xA3\xCE\xAC\xCE\xBC\xCE\xBF\xCF\x82", "Samos"}}, L"\u03C3\u03AC\u03BC\u03BF\u03C2.",
     L"Samos."},
    {"a Say with other letters", {{"\xC3\x98rjan", "\xC3\x96rjan"}}, L"\u00D8rjan", L"\u00D6rjan"},
    {"phrases, the longest first", {{"New", "Noo"}, {"new york", "Nyork"}},
     L"New York is new", L"Nyork is Noo"},
    {"what Say brings in is not matched again", {{"Al", "Al Al"}, {"Al Al", "no"}}, L"Al",
     L"Al Al"},
    {"a sign at the edge of Write", {{"C#", "C sharp"}}, L"C# and C#x and aC#", L"C sharp and C sharpx and aC#"},
    // An apostrophe followed by a letter continues the word, so a Write does
    // not match inside a contraction; a possessive "'s" keeps the name's
    // spelling, and a quote around a word is no part of it.
    {"an apostrophe and a letter continue the word", {{"Don", "Dawn"}},
     L"I don't know Don, Don's car, 'Don' and don\u2019t",
     L"I don't know Dawn, Dawn's car, 'Dawn' and don\u2019t"},
    {"a contraction listed whole", {{"can't", "cannot"}}, L"I can't, can", L"I cannot, can"},
    // A Write in capitals is an abbreviation: it matches only capitals.
    {"capitals match only capitals", {{"US", "U S"}}, L"call us back, the US team, Us and uS",
     L"call us back, the U S team, Us and uS"},
    {"a Write with small letters ignores case", {{"Nasa", "nassa"}}, L"NASA nasa", L"nassa nassa"},
    {"an emoji next to a word does not join it", kSiobhan, L"Siobhan\U0001F600", L"Shivawn\U0001F600"},
};

TEST(Pronunciations, WholeWordsCaseAndLettersOfEveryScript) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ApplyPronunciations(c.typed, c.list), std::wstring(c.spoken));
  }
}

TEST(Pronunciations, TheLibraryGetsUtf8) {
  EXPECT_EQ(TextForSpeech(L"Hi Zo\u00EB", {{"zo\xC3\xAB", "Z\xC3\xB6y"}}), "Hi Z\xC3\xB6y");
  EXPECT_EQ(TextForSpeech(L"Hi \u00D8", {}), "Hi \xC3\x98");
}

}  // namespace
