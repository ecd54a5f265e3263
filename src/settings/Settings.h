// The settings record with its voices and quick texts, and the few operations
// on it. All texts are UTF-8. The global record is used on the UI thread only;
// the speech worker and download threads get copies of what they need.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace parlix {

constexpr size_t QuickTextCount = 6;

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
  double Speed = 1.0;
};

struct QuickText {
  std::string Caption;
  std::string Text;
  std::string Voice;  // Name of the voice to speak with; empty: the current voice
};

struct Settings {
  int32_t X = 30;
  int32_t Y = 30;
  int32_t Width = 420;
  int32_t Height = 360;
  bool Maximized = false;
  bool AlwaysOnTop = false;
  bool SendOnEnter = true;
  bool ShowVoiceInHistory = true;
  std::string LibraryDir;
  int32_t NumThreads = 2;
  std::vector<VoiceConfig> Voices;
  int32_t CurrentVoice = 0;
  bool SilenceMicrophone = true;
  bool Sidetone = false;
  int32_t SidetoneLevel = 50;
  int32_t EmbedButtonId = 0;
  std::vector<QuickText> QuickTexts = std::vector<QuickText>(QuickTextCount);
  bool ShowQuickTexts = true;
  bool QuickTextClickSends = true;
};

// The process-wide record (UI thread only).
extern Settings GlobalSettings;

// The voice at CurrentVoice, or null when the index is not valid.
const VoiceConfig* GetCurrentVoice(const Settings& settings);

// True when both voices load the same model (name, speaker and speed aside).
bool VoiceMatchesForEngine(const VoiceConfig& a, const VoiceConfig& b);

// Index of the last voice named `name` (byte comparison), or -1.
int FindVoiceByName(const Settings& settings, const std::string& name);

bool operator==(const VoiceConfig& a, const VoiceConfig& b);
bool operator==(const QuickText& a, const QuickText& b);
bool operator==(const Settings& a, const Settings& b);

}  // namespace parlix
