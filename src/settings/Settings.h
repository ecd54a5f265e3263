// The settings record with its voices and quick texts, and the few operations
// on it. All texts are UTF-8. The plug-in's own record lives in
// settings/CurrentSettings.h; worker threads get copies of what they need.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace parlix {

constexpr size_t QuickTextCount = 6;

// Limits and defaults of the settings, for the file reader, the dialogs and
// the main window alike. Values outside a range fall back to the default.
constexpr double kMinSpeed = 0.25;
constexpr double kMaxSpeed = 4.0;
constexpr double kDefaultSpeed = 1.0;
constexpr int32_t kMinThreads = 1;
constexpr int32_t kMaxThreads = 16;
constexpr int32_t kDefaultThreads = 2;
constexpr int32_t kMinSidetoneLevel = 0;
constexpr int32_t kMaxSidetoneLevel = 200;
constexpr int32_t kDefaultSidetoneLevel = 50;
constexpr int32_t kDefaultWindowX = 30;
constexpr int32_t kDefaultWindowY = 30;
constexpr int32_t kDefaultWindowWidth = 420;
constexpr int32_t kDefaultWindowHeight = 360;
// A stored window size below these is not used; the default size is.
constexpr int32_t kMinStoredWindowWidth = 300;
constexpr int32_t kMinStoredWindowHeight = 220;
// The hold phrase waits this many seconds of typing; 0 switches it off.
constexpr int32_t kHoldPhraseOff = 0;
constexpr int32_t kMinHoldPhraseSeconds = 5;
constexpr int32_t kMaxHoldPhraseSeconds = 120;
constexpr char kDefaultGreeting[] =
    "Hello, I am typing my answers and a computer voice reads them out. Please give me a moment.";
constexpr char kDefaultHoldPhrase[] = "One moment, please. I am still typing.";

// 0 (off) or kMinHoldPhraseSeconds to kMaxHoldPhraseSeconds.
bool IsValidHoldPhraseSeconds(int32_t seconds);

struct VoiceConfig {
  std::string Name;
  std::string ModelType = "vits";  // "vits" (Piper), "kokoro" or "kitten"; empty counts as "vits"
  std::string Model;
  std::string Tokens;
  std::string DataDir;
  std::string Lexicon;
  std::string VoicesFile;
  std::string Lang;
  int32_t SpeakerId = 0;
  double Speed = kDefaultSpeed;
};

struct QuickText {
  std::string Caption;
  std::string Text;
  std::string Voice;  // Name of the voice to speak with; empty: the current voice
};

// A word the voice says wrongly, and how to spell it for the voice. Only the
// text handed to the speech library changes (settings/Pronunciations.h).
struct Pronunciation {
  std::string Write;
  std::string Say;
};

struct Settings {
  int32_t X = kDefaultWindowX;
  int32_t Y = kDefaultWindowY;
  int32_t Width = kDefaultWindowWidth;
  int32_t Height = kDefaultWindowHeight;
  bool Maximized = false;
  bool AlwaysOnTop = false;
  bool SendOnEnter = true;
  bool ShowVoiceInHistory = true;
  std::string LibraryDir;
  int32_t NumThreads = kDefaultThreads;
  std::vector<VoiceConfig> Voices;
  int32_t CurrentVoice = 0;
  bool SilenceMicrophone = true;
  bool Sidetone = false;
  int32_t SidetoneLevel = kDefaultSidetoneLevel;
  int32_t EmbedButtonId = 0;
  std::vector<QuickText> QuickTexts = std::vector<QuickText>(QuickTextCount);
  bool ShowQuickTexts = true;
  bool QuickTextClickSends = true;
  // What the caller hears while the user types ("Conversation").
  bool GreetOnCall = false;
  std::string Greeting = kDefaultGreeting;
  bool TypingCue = true;
  int32_t HoldPhraseSeconds = kHoldPhraseOff;
  std::string HoldPhrase = kDefaultHoldPhrase;
  bool SpeakEachSentence = false;
  std::vector<Pronunciation> Pronunciations;
  // Whether the texts sent are kept to be recalled and to complete words from.
  bool LearnWords = true;
  // A row of predicted words above the input box ("Conversation").
  bool PredictionRow = true;
  // Speech is made while the person types and for the quick texts before
  // they are clicked; a long first sentence starts with its first clause.
  bool PrepareSpeech = true;
  // Numbers, times, dates, money and shorthand are handed to the library as
  // a person says them (normalise/Normaliser.h).
  bool SayNumbersAsPeopleDo = true;
  // Each text handed to the library is written to the log (to see what the
  // voice was given; off, as it puts what was said into the host's log).
  bool LogTextForSpeech = false;
};

// The voice at CurrentVoice, or null when the index is not valid.
const VoiceConfig* GetCurrentVoice(const Settings& settings);

// True when both voices load the same model (name, speaker and speed aside).
bool VoiceMatchesForEngine(const VoiceConfig& a, const VoiceConfig& b);

// Index of the last voice named `name` (byte comparison), or -1.
int FindVoiceByName(const Settings& settings, const std::string& name);

bool operator==(const VoiceConfig& a, const VoiceConfig& b);
bool operator==(const QuickText& a, const QuickText& b);
bool operator==(const Pronunciation& a, const Pronunciation& b);
bool operator==(const Settings& a, const Settings& b);

}  // namespace parlix
