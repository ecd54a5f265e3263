/*
 * Holds the words and matching rules that the readers look up, as constant tables. Some tables are
 * indexed by value, so the place of an entry is its meaning; the others are lists of rows, each
 * with a count taken from its own size. Adding a row to a list therefore needs no other change,
 * while the indexed tables must keep their length and order.
 */
#include "normalise/SpeechRules.h"

namespace parlix {
namespace rules {

// Works only where the full array is visible. The header declares the lists without a size, so the
// counts have to be worked out here, after each table.
#define PARLIX_COUNT(table) (sizeof(table) / sizeof((table)[0]))

// The index is the number itself. UnderThousand also takes the hundreds digit from here, and
// DigitWords each single digit.
const char* const kOnes[20] = {"zero",    "one",     "two",       "three",    "four",
                               "five",    "six",     "seven",     "eight",    "nine",
                               "ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                               "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
// The two empty entries keep index and tens digit equal; values below 20 are worded from kOnes and
// never reach them.
const char* const kTens[10] = {"",      "",      "twenty",  "thirty", "forty",
                               "fifty", "sixty", "seventy", "eighty", "ninety"};
// Entry 0 serves the value 0 alone; 100 or 2000 get "th" added to their cardinal words instead.
const char* const kOrdinalOnes[20] = {
    "zeroth",     "first",      "second",      "third",       "fourth",
    "fifth",      "sixth",      "seventh",     "eighth",      "ninth",
    "tenth",      "eleventh",   "twelfth",     "thirteenth",  "fourteenth",
    "fifteenth",  "sixteenth",  "seventeenth", "eighteenth",  "nineteenth"};
// For exact tens only: 30 is "thirtieth" from index 3, whereas 31 is built from kTens and
// kOrdinalOnes as "thirty-first".
const char* const kOrdinalTens[10] = {"",          "",          "twentieth", "thirtieth",
                                      "fortieth",  "fiftieth",  "sixtieth",  "seventieth",
                                      "eightieth", "ninetieth"};
// The index is the number of three-digit groups to the right, and the units group has no word. The
// length must agree with kScaleCount, from which CardinalWords sizes its groups.
const char* const kScales[6] = {"", "thousand", "million", "billion", "trillion", "quadrillion"};

// The order is fixed by the month numbers in kDateWords, which count from 0.
const char* const kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November",
                                 "December"};

// Two spellings may share a month, as "Sep" and "Sept" both carry 8. Full month names stand here
// as well and map to themselves, so one list covers both ways of writing a month. Weekdays have
// only short forms.
const DateWord kDateWords[] = {
    {"Jan", 0, "January", false},   {"Feb", 1, "February", true},  {"Mar", 2, "March", false},
    {"Apr", 3, "April", true},      {"Jun", 5, "June", false},     {"Jul", 6, "July", false},
    {"Aug", 7, "August", true},     {"Sep", 8, "September", true}, {"Sept", 8, "September", true},
    {"Oct", 9, "October", true},    {"Nov", 10, "November", true}, {"Dec", 11, "December", true},
    {"January", 0, "January", true},   {"February", 1, "February", true},
    {"March", 2, "March", true},       {"April", 3, "April", true},
    {"May", 4, "May", true},           {"June", 5, "June", true},
    {"July", 6, "July", true},         {"August", 7, "August", true},
    {"September", 8, "September", true}, {"October", 9, "October", true},
    {"November", 10, "November", true},  {"December", 11, "December", true},
    {"Mon", -1, "Monday", true},    {"Tue", -1, "Tuesday", true},   {"Tues", -1, "Tuesday", true},
    {"Wed", -1, "Wednesday", false}, {"Thu", -1, "Thursday", true}, {"Thur", -1, "Thursday", true},
    {"Thurs", -1, "Thursday", true}, {"Fri", -1, "Friday", true},   {"Sat", -1, "Saturday", false},
    {"Sun", -1, "Sunday", false},
};
const size_t kDateWordCount = PARLIX_COUNT(kDateWords);

// Each row asks for exact case, so "dr" or "MS" does not match. "St" and "Dr" stand here and in
// kAddressWords with other meanings, which is why the two lists are kept apart.
const Abbreviation kTitles[] = {
    {"Dr", "Doctor", true, true},     {"Mr", "Mister", true, true},
    {"Mrs", "Missus", true, true},    {"Ms", "Miz", true, true},
    {"Prof", "Professor", true, true}, {"Capt", "Captain", true, true},
    {"Sgt", "Sergeant", true, true},  {"Rev", "Reverend", true, true},
    {"St", "Saint", true, true},      {"Mt", "Mount", true, true},
};
const size_t kTitleCount = PARLIX_COUNT(kTitles);

// Here "St" is "Street" and "Dr" is "Drive", against "Saint" and "Doctor" among the titles.
// Merging the lists would lose that choice.
const Abbreviation kAddressWords[] = {
    {"St", "Street", true, true},     {"Rd", "Road", true, true},
    {"Ave", "Avenue", true, true},    {"Blvd", "Boulevard", true, true},
    {"Ln", "Lane", true, true},       {"Dr", "Drive", true, true},
    {"Sq", "Square", true, true},     {"Hwy", "Highway", true, true},
    {"Pl", "Place", true, true},      {"Ct", "Court", true, true},
    {"Jr", "Junior", true, true},     {"Sr", "Senior", true, true},
};
const size_t kAddressWordCount = PARLIX_COUNT(kAddressWords);

// Forms that could be words or codes are held tighter than the rest. "e.g" and "i.e" are written
// without their last dot, because that dot is the one required after the match. "tel" needs a dot
// in whatever case, while the "Tel" row lets the capitalised form go without one. "u" and "ur"
// match in small letters only, so a capital "U" stays a letter.
const Abbreviation kShorthand[] = {
    {"Apt", "Apartment", true, true},
    {"Ste", "Suite", true, false},
    {"Bldg", "Building", true, true},
    {"thx", "thanks", false, true},
    {"thanx", "thanks", false, true},
    {"pls", "please", false, true},
    {"plz", "please", false, true},
    {"asap", "as soon as possible", false, true},
    {"btw", "by the way", false, true},
    {"appt", "appointment", false, true},
    {"appts", "appointments", false, true},
    {"approx", "approximately", false, true},
    {"etc", "et cetera", false, true},
    {"e.g", "for example", false, false},
    {"eg", "for example", false, false},
    {"i.e", "that is", false, false},
    {"ie", "that is", false, false},
    {"vs", "versus", false, true},
    {"tmrw", "tomorrow", false, true},
    {"tmrrw", "tomorrow", false, true},
    {"tmr", "tomorrow", false, true},
    {"tmw", "tomorrow", false, true},
    {"2moro", "tomorrow", false, true},
    {"2day", "today", false, true},
    {"2nite", "tonight", false, true},
    {"tonite", "tonight", false, true},
    {"b4", "before", false, true},
    {"msg", "message", false, true},
    {"msgs", "messages", false, true},
    {"ppl", "people", false, true},
    {"abt", "about", false, true},
    {"dept", "department", false, true},
    {"govt", "government", false, true},
    {"hrs", "hours", false, true},
    {"hr", "hour", false, true},
    {"mins", "minutes", false, true},
    {"secs", "seconds", false, true},
    {"wk", "week", false, true},
    {"wks", "weeks", false, true},
    {"yr", "year", false, true},
    {"yrs", "years", false, true},
    {"omw", "on my way", false, true},
    {"brb", "be right back", false, true},
    {"idk", "I don't know", false, true},
    {"ty", "thank you", false, true},
    {"np", "no problem", false, true},
    {"tel", "telephone", false, false},
    {"Tel", "telephone", true, true},
    {"u", "you", true, true},
    {"ur", "your", true, true},
};
const size_t kShorthandCount = PARLIX_COUNT(kShorthand);

// Case matters, so spellings such as "l" and "L" or "kB" and "KB" need a row each. Forms already
// written as plurals, such as "lbs" and "mins", carry the plural in both columns. The degree
// literals are split before "C" and "F" because both are hexadecimal digits: unsplit, the escape
// would swallow the letter.
const Unit kUnits[] = {
    {"kg", "kilogram", "kilograms"},     {"g", "gram", "grams"},
    {"mg", "milligram", "milligrams"},   {"km", "kilometer", "kilometers"},
    {"m", "meter", "meters"},            {"cm", "centimeter", "centimeters"},
    {"mm", "millimeter", "millimeters"}, {"mi", "mile", "miles"},
    {"ft", "foot", "feet"},              {"lb", "pound", "pounds"},
    {"lbs", "pounds", "pounds"},         {"oz", "ounce", "ounces"},
    {"l", "liter", "liters"},            {"L", "liter", "liters"},
    {"ml", "milliliter", "milliliters"}, {"mL", "milliliter", "milliliters"},
    {"\xC2\xB0" "C", "degree Celsius", "degrees Celsius"},
    {"\xC2\xB0" "F", "degree Fahrenheit", "degrees Fahrenheit"},
    {"\xC2\xB0", "degree", "degrees"},
    {"mph", "mile per hour", "miles per hour"},
    {"km/h", "kilometer per hour", "kilometers per hour"},
    {"kph", "kilometer per hour", "kilometers per hour"},
    {"hrs", "hours", "hours"},           {"hr", "hour", "hours"},
    {"h", "hour", "hours"},              {"mins", "minutes", "minutes"},
    {"min", "minute", "minutes"},        {"secs", "seconds", "seconds"},
    {"sec", "second", "seconds"},        {"s", "second", "seconds"},
    {"ms", "millisecond", "milliseconds"},
    {"GB", "gigabyte", "gigabytes"},     {"MB", "megabyte", "megabytes"},
    {"kB", "kilobyte", "kilobytes"},     {"KB", "kilobyte", "kilobytes"},
    {"x", "times", "times"},
};
const size_t kUnitCount = PARLIX_COUNT(kUnits);

// `before` decides which part of ReadMoney looks at a row: signs are matched at the start, codes
// after the amount. A currency without minor units must have empty strings there and not null,
// since ReadMoney reads the first character of minorMany. The yen is such a case, and its decimals
// are said with "point".
const Currency kCurrencies[] = {
    {"$", true, "dollar", "dollars", "cent", "cents"},
    {"\xC2\xA3", true, "pound", "pounds", "penny", "pence"},
    {"\xE2\x82\xAC", true, "euro", "euros", "cent", "cents"},
    {"\xC2\xA5", true, "yen", "yen", "", ""},
    {"USD", false, "dollar", "dollars", "cent", "cents"},
    {"EUR", false, "euro", "euros", "cent", "cents"},
    {"GBP", false, "pound", "pounds", "penny", "pence"},
    {"CHF", false, "Swiss franc", "Swiss francs", "centime", "centimes"},
    {"JPY", false, "yen", "yen", "", ""},
    {"CAD", false, "Canadian dollar", "Canadian dollars", "cent", "cents"},
    {"AUD", false, "Australian dollar", "Australian dollars", "cent", "cents"},
};
const size_t kCurrencyCount = PARLIX_COUNT(kCurrencies);

// ReadMoney tries these only on a whole amount with the letter glued to it, and compares exactly:
// "5p" is "five pence", "5P" is not matched. The minor columns stay empty, as these units are the
// minor ones.
const Currency kMinorCurrencies[] = {
    {"p", false, "penny", "pence", "", ""},
    {"c", false, "cent", "cents", "", ""},
};
const size_t kMinorCurrencyCount = PARLIX_COUNT(kMinorCurrencies);

// Compared with case ignored, so "pin" also covers "PIN". A word added here changes how English
// reads a lone number of three or more digits after it: with "gate" listed, "gate 204" is "two
// zero four" and not "two hundred four".
const char* const kDigitWords[] = {
    "number",   "numbers",  "no",       "phone",        "telephone", "tel",     "mobile",
    "cell",     "fax",      "call",     "dial",         "ring",      "account",
    "acct",     "card",     "pin",      "code",         "zip",       "postcode", "extension",
    "ext",      "flight",   "room",     "gate",         "ref",     "reference",
    "ticket",   "booking",  "confirmation", "policy",   "customer",  "id",      "serial",
    "passcode", "platform", "seat",     "route",        "bus",       "hotline", "iban",
    "sort",     "member",   "membership", "invoice",    "tracking",  "parcel",  "badge",
};
const size_t kDigitWordCount = PARLIX_COUNT(kDigitWords);

// A filler such as "on" only lets the search go further back: "call on 204" reaches "call", while
// "on 204" alone finds nothing. Any word that is in neither list stops the search.
const char* const kDigitFillers[] = {"is", "was", "are", "me", "us", "on", "at", "to", "it's",
                                     "number", "no", "code", "of", "my", "our", "your", "the",
                                     "back", "him", "her", "them"};
const size_t kDigitFillerCount = PARLIX_COUNT(kDigitFillers);

// Matched against the whole text of a single number, in English only, and without a digit word
// before it.
const char* const kDigitNumbers[] = {"911"};
const size_t kDigitNumberCount = PARLIX_COUNT(kDigitNumbers);

// "to" and "and" let the second year of a pair be read like the first, as in "from 1914 to 1918".
// Such common words also stand before plain amounts, so each word added here makes more numbers
// from 1100 to 2099 sound like years.
const char* const kYearWords[] = {"in",   "since", "until", "till", "from",  "by",    "born",
                                  "year", "of",    "during", "before", "after", "around",
                                  "circa", "to",   "and",   "summer", "winter", "spring",
                                  "autumn", "fall", "class"};
const size_t kYearWordCount = PARLIX_COUNT(kYearWords);

// For running text, where "~" means "about"; "-", "." and "/" have no entry here.
const Symbol kSymbols[] = {
    {"&", "and"}, {"@", "at"}, {"+", "plus"}, {"=", "equals"}, {"~", "about"},
};
const size_t kSymbolCount = PARLIX_COUNT(kSymbols);

// In an address each mark has to be heard, so the list is longer and "~" is named "tilde" instead
// of "about".
const Symbol kAddressSymbols[] = {
    {".", "dot"}, {"@", "at"}, {"-", "dash"}, {"_", "underscore"}, {"/", "slash"},
    {":", "colon"}, {"+", "plus"}, {"~", "tilde"}, {"#", "hash"}, {"?", "question mark"},
    {"=", "equals"}, {"&", "and"}, {"%", "percent"},
};
const size_t kAddressSymbolCount = PARLIX_COUNT(kAddressSymbols);

const Symbol kLetterNames[] = {{"A", "eigh"}, {"P", "pee"}};
const size_t kLetterNameCount = PARLIX_COUNT(kLetterNames);

// ReadNumber gives up on a denominator that is not listed, such as 7 or 9. The numerator picks the
// column: 1/8 is "one eighth", 3/8 "three eighths".
const Denominator kDenominators[] = {
    {2, "half", "halves"},    {3, "third", "thirds"},  {4, "quarter", "quarters"},
    {5, "fifth", "fifths"},   {6, "sixth", "sixths"},  {8, "eighth", "eighths"},
    {10, "tenth", "tenths"},
};
const size_t kDenominatorCount = PARLIX_COUNT(kDenominators);

#undef PARLIX_COUNT

}  // namespace rules
}  // namespace parlix
