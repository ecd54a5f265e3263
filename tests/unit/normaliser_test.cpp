// The normaliser's readings: typed -> spoken for English voices of both
// regions and for voices of other languages (only digit strings split), the
// texts it must leave alone, the language of a voice, where it stands among
// the pronunciations and the setting, and input that must neither crash nor
// hang it.
#include "normalise/Normaliser.h"
#include "settings/CurrentSettings.h"
#include "settings/Settings.h"
#include "conversation/SpeakRequests.h"
#include "util/text/TextUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace parlix {
namespace {

// One row of a reading table: a whole text and what a single NormaliseForSpeech call must make of
// it. Rows share no state, so their order carries no meaning and a new one can go anywhere in the
// table of its language.
struct Case {
  // Also the label of the row in a failure message, so a text is best kept distinct within its
  // table.
  const char* typed;
  // Compared in full, punctuation and capitals included: "Thx!" must give "thanks!" with a small
  // t, and "Elm Dr." must keep its closing dot as "Elm Drive.".
  const char* spoken;  // kSame: handed on as typed
};
// A null pointer and not a text, so it has to be tested for before a std::string is built from the
// field; constructing one from null is undefined behaviour. It spares the rows that expect no
// change from repeating the typed text, where a typing slip could creep in.
const char* const kSame = nullptr;

// Many rows come in pairs that pin where a rule stops. "Room 301" is read digit by digit but
// "There are 365 days." stays, and "in 1900" is a year while "1958 people" is not. Separators
// decide the commas: "555-0199" has two groups and gives "five five five, zero one nine nine",
// whereas the unbroken "1234567" gives seven digits with no comma. When a rule is widened, the
// kSame rows beside it are the ones likely to fail first.
const Case kAmericanEnglish[] = {
    // Phone numbers and other digit strings; plain numbers stay for the voice.
    {"Call me on 555-123-4567.", "Call me on five five five, one two three, four five six seven."},
    {"Call 555.123.4567 now", "Call five five five, one two three, four five six seven now"},
    {"(555) 123-4567", "five five five, one two three, four five six seven"},
    {"+1 555 123 4567", "plus one, five five five, one two three, four five six seven"},
    {"+44 20 7946 0958", "plus four four, two zero, seven nine four six, zero nine five eight"},
    {"020 7946 0018", "zero two zero, seven nine four six, zero zero one eight"},
    {"555 0199", "five five five, zero one nine nine"},
    {"555-0199", "five five five, zero one nine nine"},
    {"My number is 555 0199.", "My number is five five five, zero one nine nine."},
    {"Dial 911.", "Dial nine one one."},
    {"Call 999 now", "Call nine nine nine now"},
    {"Call 112 in Europe.", "Call one one two in Europe."},
    {"There are 365 days.", kSame},
    {"I need 12 tablets for 3 weeks.", kSame},
    {"My PIN is 4821.", "My PIN is four eight two one."},
    {"PIN: 0000", "PIN: zero zero zero zero"},
    {"Code 1234", "Code one two three four"},
    {"The code is 0077.", "The code is zero zero seven seven."},
    {"Zip 90210", "Zip nine zero two one zero"},
    {"ZIP code 10001", "ZIP code one zero zero zero one"},
    {"postcode 2000", "postcode two zero zero zero"},
    {"Extension 2041", "Extension two zero four one"},
    {"ext 12", kSame},
    {"Flight 4521 is late.", "Flight four five two one is late."},
    {"Room 301", "Room three zero one"},
    {"Account number 12345678", "Account number one two three four five six seven eight"},
    {"Card number 4111 1111 1111 1111", "Card number four one one one, one one one one, one one one one, one one one one"},
    {"Order 200 boxes.", kSame},
    {"It is 007.", "It is zero zero seven."},
    {"Agent 007", "Agent zero zero seven"},
    {"1234567", "one two three four five six seven"},
    {"Ref 12345", "Ref one two three four five"},
    {"Call me at 5.", kSame},
    {"3 people came.", kSame},
    {"I have 100 apples.", kSame},
    {"We have 2 dogs and 3 cats.", kSame},
    // Times.
    {"See you at 1:05.", "See you at one oh five."},
    {"See you at 12:00.", "See you at twelve o'clock."},
    {"at 3:30", "at three thirty"},
    {"at 10:05", "at ten oh five"},
    {"15:45", "fifteen forty-five"},
    {"at 9:00", "at nine o'clock"},
    {"at 0:30", "at zero thirty"},
    {"23:59", "twenty-three fifty-nine"},
    {"9am", "nine AM"},
    {"9 am", "nine AM"},
    {"5 pm", "five PM"},
    {"5pm", "five PM"},
    {"10:30 am", "ten thirty AM"},
    {"10:30 pm", "ten thirty PM"},
    {"3:00 pm", "three PM"},
    {"12 noon", kSame},
    {"at noon", kSame},
    {"7 a.m.", "seven AM"},
    {"The score was 3:2", kSame},
    {"John 3:16", "John three sixteen"},
    {"10:61", kSame},
    {"25:00", kSame},
    {"12:30:45", kSame},
    // Dates (month first) and years.
    {"Jan 5th", "January fifth"},
    {"Jan 5", "January fifth"},
    {"Sept 30", "September thirtieth"},
    {"Sep 1st", "September first"},
    {"March 2027", "March twenty twenty-seven"},
    {"5 May", "the fifth of May"},
    {"5th of June", "the fifth of June"},
    {"the 21st of December", "the twenty-first of December"},
    {"Dec 25, 2027", "December twenty-fifth, twenty twenty-seven"},
    {"Oct 3rd 1990", "October third, nineteen ninety"},
    {"January 1, 2000", "January first, two thousand"},
    {"3/12/2027", "March twelfth, twenty twenty-seven"},
    {"12/25/1960", "December twenty-fifth, nineteen sixty"},
    {"25/12/1960", "December twenty-fifth, nineteen sixty"},
    {"03.11.1958", "March eleventh, nineteen fifty-eight"},
    {"2027-03-12", "March twelfth, twenty twenty-seven"},
    {"1999-12-31", "December thirty-first, nineteen ninety-nine"},
    {"12-25-1960", "December twenty-fifth, nineteen sixty"},
    {"1/2/03", "January second, oh three"},
    {"I was born in 1958.", "I was born in nineteen fifty-eight."},
    {"We moved here in 2027.", "We moved here in twenty twenty-seven."},
    {"since 2005", "since two thousand five"},
    {"from 1999-2000", "from nineteen ninety-nine to two thousand"},
    {"in the 1990s", "in the nineteen nineties"},
    {"the 80s", "the eighties"},
    {"in 1900", "in nineteen hundred"},
    {"by 2010", "by twenty ten"},
    {"1958 people", kSame},
    {"He is 2000 years old.", kSame},
    // Money.
    {"$12.49", "twelve dollars and forty-nine cents"},
    {"$5.50", "five dollars and fifty cents"},
    {"It's $5.50.", "It's five dollars and fifty cents."},
    {"$1", "one dollar"},
    {"$1.01", "one dollar and one cent"},
    {"$0.50", "fifty cents"},
    {"$0.01", "one cent"},
    {"$100", "one hundred dollars"},
    {"$2,400", "two thousand four hundred dollars"},
    {"$3 million", "three million dollars"},
    {"$3m", "three million dollars"},
    {"$5k", "five thousand dollars"},
    {"$1.5 billion", "one point five billion dollars"},
    {"£120", "one hundred twenty pounds"},
    {"£4.99", "four pounds and ninety-nine pence"},
    {"£1", "one pound"},
    {"€15", "fifteen euros"},
    {"€2.50", "two euros and fifty cents"},
    {"¥500", "five hundred yen"},
    {"30 EUR", "thirty euros"},
    {"10 USD", "ten dollars"},
    {"1 GBP", "one pound"},
    {"25 CHF", "twenty-five Swiss francs"},
    {"5p", "five pence"},
    {"1p", "one penny"},
    {"50c", "fifty cents"},
    {"1c", "one cent"},
    {"a 5p coin", "a five pence coin"},
    // Numbers: thousands, decimals, fractions, percentages, ranges, signs, ordinals.
    {"2,400", "two thousand four hundred"},
    {"1,000,000", "one million"},
    {"12,345", "twelve thousand three hundred forty-five"},
    {"1,2,3", kSame},
    {"1.5", "one point five"},
    {"0.25", "zero point two five"},
    {"3.14159", "three point one four one five nine"},
    {"1/2", "one half"},
    {"2/3", "two thirds"},
    {"3/4", "three quarters"},
    {"1/4", "one quarter"},
    {"5/8", "five eighths"},
    {"7/10", "seven tenths"},
    {"4/3", kSame},
    {"24/7", kSame},
    {"see you 3/12", kSame},
    {"15%", "fifteen percent"},
    {"15 %", "fifteen percent"},
    {"0.5%", "zero point five percent"},
    {"100%", "one hundred percent"},
    {"2-3 weeks", "two to three weeks"},
    {"5-10 mg", "five to ten milligrams"},
    {"9-5", "nine to five"},
    {"10–12 people", "ten to twelve people"},
    {"-5", "minus five"},
    {"-3.5", "minus three point five"},
    {"it was -5 degrees", "it was minus five degrees"},
    {"~5 minutes", "about five minutes"},
    {"1st", "first"},
    {"2nd", "second"},
    {"3rd", "third"},
    {"4th", "fourth"},
    {"11th", "eleventh"},
    {"12th", "twelfth"},
    {"13th", "thirteenth"},
    {"21st", "twenty-first"},
    {"22nd", "twenty-second"},
    {"23rd", "twenty-third"},
    {"100th", "one hundredth"},
    {"101st", "one hundred first"},
    {"1000th", "one thousandth"},
    {"She came 3rd.", "She came third."},
    // Numbers with units.
    {"2.5 mg", "two point five milligrams"},
    {"1 kg", "one kilogram"},
    {"1.5 kg", "one point five kilograms"},
    {"10 kg", "ten kilograms"},
    {"5kg", "five kilograms"},
    {"500 g", "five hundred grams"},
    {"1 g", "one gram"},
    {"2 km", "two kilometers"},
    {"10km", "ten kilometers"},
    {"1 m", "one meter"},
    {"3 m", "three meters"},
    {"50 cm", "fifty centimeters"},
    {"4 mm", "four millimeters"},
    {"5 mi", "five miles"},
    {"10 lb", "ten pounds"},
    {"10 lbs", "ten pounds"},
    {"8 oz", "eight ounces"},
    {"2 l", "two liters"},
    {"1 L", "one liter"},
    {"500 ml", "five hundred milliliters"},
    {"20°C", "twenty degrees Celsius"},
    {"20 °C", "twenty degrees Celsius"},
    {"-4°F", "minus four degrees Fahrenheit"},
    {"90°", "ninety degrees"},
    {"30 mph", "thirty miles per hour"},
    {"50 km/h", "fifty kilometers per hour"},
    {"6 hrs", "six hours"},
    {"1 hr", "one hour"},
    {"2 h", "two hours"},
    {"45 mins", "forty-five minutes"},
    {"1 min", "one minute"},
    {"30 secs", "thirty seconds"},
    {"10 s", "ten seconds"},
    {"5 GB", "five gigabytes"},
    {"2x", "two times"},
    {"every 6 hrs", "every six hours"},
    // Titles and the words of addresses.
    {"Dr. John", "Doctor John"},
    {"Call Dr. Brown now", "Call Doctor Brown now"},
    {"Dr John", "Doctor John"},
    {"Dr. Smith is in.", "Doctor Smith is in."},
    {"Elm Dr.", "Elm Drive."},
    {"12 Elm Dr", "12 Elm Drive"},
    {"Mr. Brown", "Mister Brown"},
    {"Mr Brown", "Mister Brown"},
    {"Mrs. Green", "Missus Green"},
    {"Ms. White", "Miz White"},
    {"Prof. Black", "Professor Black"},
    {"John Smith Jr.", "John Smith Junior."},
    {"St. Mark's Road", "Saint Mark's Road"},
    {"St Paul", "Saint Paul"},
    {"Baker St.", "Baker Street."},
    {"221 Baker St.", "221 Baker Street."},
    {"Main St is closed", "Main Street is closed"},
    {"5th Ave.", "fifth Avenue."},
    {"Elm Rd.", "Elm Road."},
    {"Sunset Blvd.", "Sunset Boulevard."},
    {"Apt. 4B", "Apartment four B"},
    {"Apt 12", "Apartment 12"},
    {"No. 5", "number 5"},
    {"no. 10", "number 10"},
    {"No. I won't.", kSame},
    {"Say no.", kSame},
    // Weekdays and months; the words they also are stay.
    {"Mon", "Monday"},
    {"Tue", "Tuesday"},
    {"Tues.", "Tuesday."},
    {"Wed", kSame},
    {"Wed 5", "Wednesday 5"},
    {"Thu", "Thursday"},
    {"Thurs", "Thursday"},
    {"Fri", "Friday"},
    {"Sat", kSame},
    {"Sat.", "Saturday."},
    {"Sun", kSame},
    {"Sun 12", "Sunday 12"},
    {"on Mon at 3pm", "on Monday at three PM"},
    {"I sat down.", kSame},
    {"the Sun rose", kSame},
    {"Jan is my friend.", kSame},
    {"Jan.", "January."},
    {"Feb", "February"},
    {"Aug", "August"},
    {"Nov", "November"},
    // The shorthand of typed messages.
    {"thx", "thanks"},
    {"Thx!", "thanks!"},
    {"pls", "please"},
    {"plz", "please"},
    {"asap", "as soon as possible"},
    {"ASAP", "as soon as possible"},
    {"btw", "by the way"},
    {"appt", "appointment"},
    {"approx.", "approximately."},
    {"approx", "approximately"},
    {"etc.", "et cetera."},
    {"etc", "et cetera"},
    {"e.g.", "for example."},
    {"i.e.", "that is."},
    {"vs.", "versus."},
    {"vs", "versus"},
    {"tmrw", "tomorrow"},
    {"tmr", "tomorrow"},
    {"msg", "message"},
    {"ppl", "people"},
    {"abt", "about"},
    {"dept", "department"},
    {"wk", "week"},
    {"yrs", "years"},
    {"omw", "on my way"},
    {"brb", "be right back"},
    {"idk", "I don't know"},
    {"ty", "thank you"},
    {"np", "no problem"},
    {"u ok?", "you ok?"},
    {"ur late", "your late"},
    {"b4", "before"},
    {"2moro", "tomorrow"},
    // Symbols.
    {"tom & jerry", "tom and jerry"},
    {"A & B", "A and B"},
    {"Item #5", "Item number five"},
    {"#1", "number one"},
    {"#12345", "number one two three four five"},
    {"me@home", "me at home"},
    {"a + b", "a plus b"},
    {"2 + 2 = 4", "2 plus 2 equals 4"},
    {"1+1", "1 plus 1"},
    {"x = 5", "x equals 5"},
    // E-mail and web addresses.
    {"email me at anna.smith@example.com", "email me at anna dot smith at example dot com"},
    {"john_doe99@mail.co.uk", "john underscore doe nine nine at mail dot co dot uk"},
    {"Visit www.example.com today.", "Visit w w w dot example dot com today."},
    {"Go to https://example.org/path?q=1.", "Go to example dot org slash path question mark q equals one."},
    {"See example.com", kSame},
    // Codes of letters and digits.
    {"K9P-31C", "K nine pee, three one C"},
    {"LH 442", "L H four four two"},
    {"BA 2490", "B eigh two four nine zero"},
    {"EC1A 1BB", "E C one eigh one B B"},
    {"SW1A 2AA", "S W one eigh two eigh eigh"},
    {"7C", "seven C"},
    {"4B", "four B"},
    {"mp3", "M pee three"},
    {"COVID19", "C O V I D one nine"},
    {"A1", "eigh one"},
    {"B2B", "B two B"},
    {"UK 2", "U K two"},
    // Texts where nothing may change, in several scripts.
    {"Hello world.", kSame},
    {"Yes.", kSame},
    {"No, thank you.", kSame},
    {"OK", kSame},
    {"I'm fine, thanks.", kSame},
    {"It's ten o'clock.", kSame},
    {"Please call me back.", kSame},
    {"Can you hear me?", kSame},
    {"The cat sat on the mat.", kSame},
    {"I like it.", kSame},
    {"Don't worry.", kSame},
    {"café", kSame},
    {"Müller", kSame},
    {"naïve résumé", kSame},
    {"Привет", kSame},
    {"你好", kSame},
    {"こんにちは 555-1234", "こんにちは five five five, one two three four"},
    {"مرحبا", kSame},
};
// Rows where the region shows, next to some where it must not. "3/12/2027" becomes the third of
// December, but "12/25/1960" has no month 25, so its parts are taken the other way round. The
// year-first "2027-03-12" names the same day as in American English and differs just in wording.
// "And" joins hundreds to a smaller rest, as in "one hundred and twenty"; "2,400" ends on its
// hundreds and gets none.
const Case kBritishEnglish[] = {
    {"3/12/2027", "the third of December, twenty twenty-seven"},
    {"12/25/1960", "the twenty-fifth of December, nineteen sixty"},
    {"03.11.1958", "the third of November, nineteen fifty-eight"},
    {"2027-03-12", "the twelfth of March, twenty twenty-seven"},
    {"£120", "one hundred and twenty pounds"},
    {"$125", "one hundred and twenty-five dollars"},
    {"2,400", "two thousand four hundred"},
    {"101", kSame},
    {"Jan 5th", "January fifth"},
    {"5 May", "the fifth of May"},
    {"Call 020 7946 0018", "Call zero two zero, seven nine four six, zero zero one eight"},
    {"1 kg", "one kilogram"},
};
// Split digits stay digits, with a space between them and a comma where the typed groups met:
// "0171 2345678" gives "0 1 7 1, 2 3 4 5 6 7 8". The plus of "+49" is kept as a sign and not
// turned into a word. "PLZ 10115" and "thx" stay although English reads "Zip 90210" digit by digit
// and expands "thx", so the English cue words and shorthand must not leak into this path.
const Case kGerman[] = {
    {"Ruf mich an: 0171 2345678", "Ruf mich an: 0 1 7 1, 2 3 4 5 6 7 8"},
    {"Meine Nummer ist 555-123-4567.", "Meine Nummer ist 5 5 5, 1 2 3, 4 5 6 7."},
    {"Es kostet 5 Euro.", kSame},
    {"Um 15:30 Uhr", kSame},
    {"Am 03.11.1958", kSame},
    {"Dr. Müller", kSame},
    {"Es sind 365 Tage.", kSame},
    {"+49 30 123456", "+ 4 9, 3 0, 1 2 3 4 5 6"},
    {"PLZ 10115", kSame},
    {"007", "0 0 7"},
    {"12,50 €", kSame},
    {"thx", kSame},
};
// A phone number typed in pairs keeps its pairs: "01 23" becomes "0 1, 2 3". The digits of "10h30"
// are joined to a letter and must not be taken for a digit string or a code.
const Case kFrench[] = {
    {"Appelez le 01 23 45 67 89.", "Appelez le 0 1, 2 3, 4 5, 6 7, 8 9."},
    {"Il est 10h30.", kSame},
    {"Le prix est 15 €.", kSame},
};

// Runs one table against the language of a voice code. The count is passed in because an array
// given as a pointer no longer knows its length.
void ExpectReadings(const Case* cases, size_t count, const char* code) {
  // Resolved through the same function that voices' codes go through, so a mistake in
  // LanguageFromCode shows up here as many failing rows at once; LanguageOfACode is the test to
  // look at first in that case.
  const SpeechLanguage language = LanguageFromCode(code);
  for (size_t i = 0; i < count; ++i) {
    // Lives for one pass of the loop, so a failure names the code and typed text of its own row
    // and no other. Without it the report would point at the same line for the whole table.
    SCOPED_TRACE(std::string(code) + ": " + cases[i].typed);
    // The comparison is of pointers, against null, and picks the typed text before any string is
    // made from the field.
    const std::string expected = cases[i].spoken == kSame ? cases[i].typed : cases[i].spoken;
    // EXPECT and not ASSERT, so that one wrong reading does not hide the rows after it.
    EXPECT_EQ(NormaliseForSpeech(cases[i].typed, language), expected);
  }
}

// The same letters can need different words by their surroundings: "Dr. John" is a doctor and "Elm
// Dr." a drive, "St Paul" a saint and "Main St" a street. For all-number dates the month comes
// first unless that is impossible, so "12/25/1960" and "25/12/1960" both give December
// twenty-fifth, while "3/12/2027" gives March twelfth.
TEST(Normaliser, AmericanEnglish) {
  // Dividing the two sizes gives the row count at compile time, so added rows are picked up
  // without a number to keep in step. It works here because the table is still an array and not
  // yet a pointer.
  ExpectReadings(kAmericanEnglish, sizeof(kAmericanEnglish) / sizeof(Case), "en_US");
}

// Day first, "and" in numbers; the rest as in American English.
TEST(Normaliser, BritishEnglish) {
  ExpectReadings(kBritishEnglish, sizeof(kBritishEnglish) / sizeof(Case), "en_GB");
}

// Only digit strings are split, for the voice to read single digits in its
// own language; words, prices, times and dates are its own to read.
TEST(Normaliser, OtherLanguagesOnlySplitDigitStrings) {
  ExpectReadings(kGerman, sizeof(kGerman) / sizeof(Case), "de_DE");
  // Written in small letters with a hyphen, unlike "de_DE", so the table also passes through the
  // other common spelling of a code.
  ExpectReadings(kFrench, sizeof(kFrench) / sizeof(Case), "fr-fr");
}

// Covers both separators and either case, since codes reach the function in several spellings. A
// bare "en" and Canada are month first; Britain, Australia and Ireland are day first. The word
// "English" must count as English too, although it is not a code.
TEST(Normaliser, LanguageOfACode) {
  struct Row {
    const char* code;
    bool english;
    // Expected to be false in the rows of other languages: their dates are handed on as typed, so
    // no order is chosen for them.
    bool dayFirst;
  };
  const Row rows[] = {
      {"en_US", true, false}, {"en-us", true, false}, {"en", true, false},   {"", true, false},
      {"EN_CA", true, false}, {"en_GB", true, true},  {"en-gb", true, true}, {"en_AU", true, true},
      {"en_IE", true, true},  {"de_DE", false, false}, {"fr", false, false}, {"es-mx", false, false},
      {"zh", false, false},   {"English", true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    const SpeechLanguage language = LanguageFromCode(row.code);
    EXPECT_EQ(language.english, row.english);
    EXPECT_EQ(language.dayFirst, row.dayFirst);
  }
}

// Builds a voice from the three fields the tests vary and leaves the rest at VoiceConfig's
// defaults. Lang comes last with a default because just the Kokoro voice needs to state its
// language.
VoiceConfig Voice(const char* name, const char* model, const char* lang = "") {
  VoiceConfig voice;
  voice.Name = name;
  voice.Model = model;
  voice.Lang = lang;
  return voice;
}

// The text handed to the library: the pronunciations first (the person's
// own word wins over the rules), then the rules of the voice's language; the
// setting off hands on the pronunciations' text alone.
TEST(TextForTheLibrary, PronunciationsThenTheVoicesLanguageUnlessSwitchedOff) {
  Settings settings;
  // "thx" is also a shorthand the English rules know, and "Q1" has the shape of a code they would
  // spell out, like "A1". Both therefore show which step came first: "cheers" and "the first
  // quarter" can appear only if the pronunciations ran before the rules.
  settings.Pronunciations = {{"thx", "cheers"}, {"Q1", "the first quarter"}};
  // The voices below carry their language in different places. For this one, the British and the
  // German one it stands in the model path, with backslashes, forward slashes or no folder at all,
  // and the display name gives no hint.
  const VoiceConfig american = Voice("Amy", "voices\\vits-piper-en_US-amy-low\\en_US-amy-low.onnx");
  const VoiceConfig british = Voice("Cori", "C:/voices/en_GB-cori-high.onnx");
  const VoiceConfig german = Voice("Thorsten", "de_DE-thorsten-medium.onnx");
  // The model's file name says nothing about the language here, so the code has to be found in the
  // voice's name.
  const VoiceConfig byName = Voice("en_GB-alan-low", "model.onnx");
  // Neither name nor path holds a code, which leaves the Lang field as the one source.
  const VoiceConfig kokoro = Voice("Kokoro", "kokoro/model.onnx", "de");
  // The same typed text goes to the American and the British voice, so the differing date can come
  // only from the voice's language.
  EXPECT_EQ(SpokenTextFor(L"thx, see you 3/12/2027", american, settings),
            "cheers, see you March twelfth, twenty twenty-seven");
  EXPECT_EQ(SpokenTextFor(L"thx, see you 3/12/2027", british, settings),
            "cheers, see you the third of December, twenty twenty-seven");
  // 31 cannot be a month, so the day would be recognised in either region; it is the wording, "the
  // thirty-first of March", that proves the voice was taken as British.
  EXPECT_EQ(SpokenTextFor(L"Q1 ends 31/03/2027", byName, settings),
            "the first quarter ends the thirty-first of March, twenty twenty-seven");
  // "thx" changes even for a German voice, because pronunciations are applied whatever the
  // language. The German rules by themselves leave it alone, as their table shows.
  EXPECT_EQ(SpokenTextFor(L"Ruf 0171 2345678 an, thx", german, settings),
            "Ruf 0 1 7 1, 2 3 4 5 6 7 8 an, cheers");
  // The untouched "15:30" proves that German was used: an English reading would have made it
  // "fifteen thirty". The phone number is split into digits and not into words for the same
  // reason.
  EXPECT_EQ(SpokenTextFor(L"Um 15:30, Tel. 555-0199", kokoro, settings),
            "Um 15:30, Tel. 5 5 5, 0 1 9 9");
  // The settings are handed over with each call, so the change takes effect on the next one.
  // "cheers" must still appear afterwards, while the number and the time stay as typed.
  settings.SayNumbersAsPeopleDo = false;
  EXPECT_EQ(SpokenTextFor(L"thx, call 555-0199 at 1:05", american, settings),
            "cheers, call 555-0199 at 1:05");
}

// Every speak request (Enter, a quick text, the speech prepared while typing,
// which is matched on the request) carries the normalised text; the voice
// name stays for the history.
TEST(TextForTheLibrary, SpeakRequestsCarryTheNormalisedText) {
  Settings settings;
  settings.Voices = {Voice("en_GB-cori-high", "voices/en_GB-cori-high.onnx")};
  // BuildSpeakRequest is not given any settings and works from the current ones, so the voice has
  // to be installed before the first request is built.
  ReplaceSettings(settings);
  SpeechRequest request;
  std::wstring voiceName;
  // ASSERT, since the checks on the request and the voice name mean nothing if no request was
  // built.
  ASSERT_TRUE(BuildSpeakRequest(L"Dr. Lee, 03/04/2027 at 10:05, thx", -1, request, voiceName));
  // Several rules meet in one text. "Dr." stands before a name and becomes "Doctor", 03/04 is the
  // third of April because the voice is British, and "thx" becomes "thanks", not "cheers", as
  // these settings hold no pronunciations.
  EXPECT_EQ(request.text, "Doctor Lee, the third of April, twenty twenty-seven at ten oh five, thanks");
  EXPECT_EQ(voiceName, L"en_GB-cori-high");
  // Edits the current settings in place, so the voice installed above stays and only the reading
  // changes.
  ChangeSettings([](Settings& s) { s.SayNumbersAsPeopleDo = false; });
  // Uses the same request object again; the check below therefore also shows that its text is
  // replaced and not added to.
  ASSERT_TRUE(BuildSpeakRequest(L"Dr. Lee, 03/04/2027 at 10:05, thx", -1, request, voiceName));
  EXPECT_EQ(request.text, "Dr. Lee, 03/04/2027 at 10:05, thx");
  // The current settings outlive this test. Putting defaults back keeps its voice and the
  // switched-off reading from reaching tests that run later in the same process.
  ReplaceSettings(Settings());
}

// "Dr." and "No." lose their dot, so that neither the first-clause cut nor
// the library's sentence split ends a sentence there; a dot that ends the
// text stays.
TEST(Normaliser, AbbreviationsLeaveNoSentenceEndInside) {
  const SpeechLanguage us = LanguageFromCode("en_US");
  // The dot after "today" is a real sentence end and has to survive, while those of "Dr." and
  // "No." go. The 5 stays a digit, as plain numbers are left to the voice.
  EXPECT_EQ(NormaliseForSpeech("Got a call from Dr. John today. He said No. 5 is fine.", us),
            "Got a call from Doctor John today. He said number 5 is fine.");
  // "Rd." is followed by more of its sentence and loses the dot; "etc." is followed by a new
  // sentence and keeps it, though neither stands at the end of the text.
  EXPECT_EQ(NormaliseForSpeech("Meet me on St. Mark's Rd. at 5 pm, etc. Then home.", us),
            "Meet me on Saint Mark's Road at five PM, et cetera. Then home.");
}

// Bad input gets an answer of bounded size and never a crash or a hang (the
// test finishing is the check of the hang; the rules walk each run of
// numbers and codes a bounded number of times).
TEST(Normaliser, BadInputIsReadOrPassedOn) {
  const SpeechLanguage us = LanguageFromCode("en_US");
  // The piece is 55 bytes long, so the loop stops after 182 copies, at 10010 bytes.
  std::string prose;
  while (prose.size() < 10000) prose += "Call 555-0199 at 1:05 on Jan 5th, $12.49 & 2.5 kg thx. ";
  // Cuts the last copy short: 181 whole pieces make 9955 bytes, and the remaining 45 end in "&
  // 2.", a decimal broken off after its point at the very end of the text.
  prose.resize(10000);
  const std::string spokenProse = NormaliseForSpeech(prose, us);
  EXPECT_NE(spokenProse.find("five five five, zero one nine nine at one oh five on January fifth"),
            std::string::npos);
  // Words are longer than the figures they replace, so some growth is normal: "$12.49" is 6 bytes
  // and its reading 35, nearly six times as long. The limit of eight leaves room for that and
  // still catches text that is repeated or piles up.
  EXPECT_LT(spokenProse.size(), 8 * prose.size());

  // Far too long for any built-in integer type, so the run has to be read digit by digit and not
  // converted to a number first.
  const std::string digits(10000, '7');
  const std::string spokenDigits = NormaliseForSpeech(digits, us);
  // 17 is the length of "seven seven seven", three words of five letters and two spaces.
  EXPECT_EQ(spokenDigits.substr(0, 17), "seven seven seven");
  // Checks the whole run: a rule that gave up part of the way would leave figures in the rest.
  EXPECT_EQ(spokenDigits.find_first_of("0123456789"), std::string::npos);

  std::string spaced;
  // Gives "2 1-2 1-2 ...", one long chain of single digits with spaces and hyphens in turn, which
  // could be taken for phone groups, ranges or plain numbers at every step. No exact reading is
  // required, just that an answer comes back.
  for (int i = 0; i < 5000; ++i) spaced += i % 2 ? "1-" : "2 ";
  EXPECT_FALSE(NormaliseForSpeech(spaced, us).empty());

  std::string symbols;
  while (symbols.size() < 10000) symbols += "!?.,;:-_/\\()[]{}<>*'\"^`|";
  // None of these signs has a spoken form when it stands among other signs, even those that matter
  // between digits, such as the colon, slash, point and hyphen.
  EXPECT_EQ(NormaliseForSpeech(symbols, us), symbols);
  // Standing alone, the first four signs are words in their own right. The last three mean
  // something only next to a number, as in "#1", "15%" and "~5 minutes", and so stay.
  EXPECT_EQ(NormaliseForSpeech("& @ + = # % ~", us), "and at plus equals # % ~");

  // An unpaired surrogate comes from the input box's UTF-16 as the converter
  // makes it; broken UTF-8 passes byte for byte.
  const std::string lone = WideToUtf8(std::wstring(L"5 kg ") + wchar_t(0xD800) + L" 5 kg");
  const std::string spokenLone = NormaliseForSpeech(lone, us);
  // 13 is the length of "five kilogram", so this covers the reading before the bad unit without
  // depending on what comes after it.
  EXPECT_EQ(spokenLone.substr(0, 13), "five kilogram");
  // The search starts at position 10, past the start of the first reading at 0, so it can succeed
  // only if the second "5 kg", behind the bad unit, was read as well.
  EXPECT_NE(spokenLone.find("five kilograms", 10), std::string::npos);
  // Three kinds of broken UTF-8: an encoded surrogate, two bytes that occur in no valid text, and
  // a lead byte whose partner is missing because the text ends. The last must not make the reader
  // step past the end. "3rd" between them is still read, so bad bytes do not switch the rules off.
  EXPECT_EQ(NormaliseForSpeech("\xED\xA0\x80 \xFF\xFE 3rd \xC3", us), "\xED\xA0\x80 \xFF\xFE third \xC3");

  // Mixed scripts: the other scripts' words pass whole, even glued to digits.
  EXPECT_EQ(NormaliseForSpeech("\xD0\x9C\xD0\xB8\xD1\x80 5 kg, \xE4\xBD\xA0\xE5\xA5\xBD" "5", us),
            "\xD0\x9C\xD0\xB8\xD1\x80 five kilograms, \xE4\xBD\xA0\xE5\xA5\xBD" "5");
  EXPECT_EQ(NormaliseForSpeech("", us), "");
}

}  // namespace
}  // namespace parlix
