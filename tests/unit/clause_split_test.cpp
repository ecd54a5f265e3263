// Where a long first sentence is cut: after its first clause, only when the
// sentence is long and both sides keep at least two words.
#include "speech/ClauseSplit.h"
#include "speech/worker/PartPlan.h"

#include <gtest/gtest.h>

#include <string>

using parlix::FirstClauseEnd;

namespace {

struct Case {
  const char* text;
  const char* firstClause;  // empty: not cut
};

const Case kCases[] = {
    // Thirteen words and a comma: cut after the comma.
    {"When you get this message, please call me back as soon as you possibly can.",
     "When you get this message,"},
    // Twelve words are not long.
    {"When you get this, please call me back as soon as possible.", ""},
    {"I would like to book a table for two; at eight tonight if you still can.",
     "I would like to book a table for two;"},
    {"Here is the address: forty two Long Street, just behind the old railway station.",
     "Here is the address:"},
    {"My daughter will come later \xE2\x80\x94 she is still at work and the traffic is bad.",
     "My daughter will come later \xE2\x80\x94"},
    {"My daughter will come later - she is still at work and the traffic is bad today.",
     "My daughter will come later -"},
    // A hyphen inside a word is no boundary; a single word before a mark is
    // too short a clause, so the next mark counts.
    {"Well, my doctor told me, very kindly, that I should rest for three or four more days.",
     "Well, my doctor told me,"},
    {"Well, the well-known doctor said that I should rest for another three or four days.", ""},
    {"The well-known doctor said that I should rest for another three or four days now.", ""},
    // Only the first sentence counts: a short one is left alone, and a mark in
    // a later sentence is not in the first.
    {"Yes, please. I would like to book a table for two, at eight tonight if you can.", ""},
    {"I would like to book a table for two at eight tonight if you still can. Yes, please.", ""},
    // The mark must leave two words after it in the sentence.
    {"I would like to book a table for two at eight tonight if you still can, yes.", ""},
    // A mark counts only with a blank after it: never inside a number, and
    // the clause after a number is cut where a blank follows the mark.
    {"The invoice for 2,500 dollars was sent to your office on Monday morning by the courier",
     ""},
    {"The meeting at 10:30 tomorrow is in the small room next to the kitchen, as it always is.",
     "The meeting at 10:30 tomorrow is in the small room next to the kitchen,"},
    {"The coffee costs 3,50 euros in the little shop by the station, and more at the airport.",
     "The coffee costs 3,50 euros in the little shop by the station,"},
    {"We will pay 1,200,000 dollars for the old house at 10:30:15 on Friday if the bank agrees",
     ""},
    {"At 10:30, the doctor will see you in the small room next to the kitchen on the left.",
     "At 10:30,"},
    // An abbreviation's full stop does not end the first sentence.
    {"Please ask Dr. Smith to call me back, because the test results came in this morning.",
     "Please ask Dr. Smith to call me back,"},
    {"Mr. and Mrs. J. Brown will come at noon with their son, who has just come back from Rome.",
     "Mr. and Mrs. J. Brown will come at noon with their son,"},
    {"", ""},
    {",,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,", ""},
};

TEST(ClauseSplit, CutsALongFirstSentenceAfterItsFirstClause) {
  for (const Case& c : kCases) {
    const std::string text = c.text;
    const size_t end = FirstClauseEnd(text);
    const std::string expected = c.firstClause;
    const std::string got = end == 0 ? std::string() : text.substr(0, end);
    if (expected.empty()) {
      EXPECT_EQ(end, 0u) << text;
    } else {
      EXPECT_EQ(got, expected) << text;
    }
  }
}

}  // namespace

// The first part of a text, planned by the voice's pace so that each later
// sentence is made before the parts before it have played.
namespace {

using parlix::FirstPartEnd;
using parlix::SpeechPace;

SpeechPace Pace(double synthesisPerSpeech) {
  SpeechPace pace;
  pace.Note(synthesisPerSpeech * 1000, 1000);
  return pace;
}

// A short first clause (7 words) and a long rest of its sentence (33 words).
const std::string kLong =
    "When you have a moment later today, please call the pharmacy on the corner and ask them "
    "whether my new prescription is ready, because I would like to pick it up on my way home "
    "tomorrow before they close.";
const std::string kShortThenLong =
    "Hello. I am calling about the invoice for the repairs we had done in March, which has not "
    "reached us yet, although your office said it would be sent within two weeks.";
const std::string kEvenSentences =
    "Thank you for calling. We will call you back. Please leave a message now.";

TEST(PartPlan, TheFirstPartGrowsUntilTheRestKeepsUp) {
  const size_t clause = parlix::FirstClauseEnd(kLong);
  const size_t firstSentence = kShortThenLong.find(". ") + 1;
  const struct {
    const char* name;
    const std::string& text;
    bool splitFirstClause;
    double pace;  // 0: not measured yet
    size_t expected;
  } cases[] = {
      {"not measured: the first clause", kLong, true, 0, clause},
      {"not measured, no cut: the library's sentences", kLong, false, 0, 0},
      {"a fast voice keeps the clause", kLong, true, 0.1, clause},
      // At half real time the 33 words after a clause of 7 take longer to
      // make than the clause to play: the sentence stays whole.
      {"a slow voice: the whole first sentence", kLong, true, 0.5, 0},
      {"a short first sentence and a long one, fast", kShortThenLong, false, 0.02, 0},
      {"a short first sentence and a long one, slow: both in one part", kShortThenLong, false,
       0.5, kShortThenLong.size()},
      {"even sentences at half real time: the library's sentences", kEvenSentences, true, 0.5,
       0},
  };
  ASSERT_GT(clause, 0u);
  ASSERT_GT(firstSentence, 0u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SpeechPace pace = c.pace > 0 ? Pace(c.pace) : SpeechPace();
    EXPECT_EQ(FirstPartEnd(c.text, c.splitFirstClause, pace), c.expected);
  }
}

// Three sentences where the third is long: at this pace the first two go
// together, and the third is made while they play.
TEST(PartPlan, AStopAtASentenceEndInsideTheText) {
  const std::string text =
      "Yes. That is right. And then we would like to move the meeting to the following week, "
      "if that is possible for everybody.";
  const size_t second = text.find("right.") + 6;
  EXPECT_EQ(FirstPartEnd(text, false, Pace(0.14)), second);
  // A little faster, the second sentence is made while the first plays.
  EXPECT_EQ(FirstPartEnd(text, false, Pace(0.12)), 0u);
}

TEST(PartPlan, ThePaceFollowsTheLatestSyntheses) {
  SpeechPace pace;
  EXPECT_EQ(pace.synthesisPerSpeech, 0);
  pace.Note(500, 1000);
  EXPECT_DOUBLE_EQ(pace.synthesisPerSpeech, 0.5);
  pace.Note(100, 1000);
  EXPECT_DOUBLE_EQ(pace.synthesisPerSpeech, 0.3);
  pace.Note(100, 0);  // no speech: nothing learned
  EXPECT_DOUBLE_EQ(pace.synthesisPerSpeech, 0.3);
}

}  // namespace

