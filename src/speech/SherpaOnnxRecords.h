// Records of the sherpa-onnx 1.13.8 C API, 32-bit build, as the library
// lays them out. The library reads them by offset, so every offset is
// checked below: a wrong one would hand the library garbage pointers. Only
// the engine fills them; the function table (speech/SpeechLibrary.h) names
// them. Plain data; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace parlix {

// Eight members of four bytes each make 32 bytes in the 32-bit build, so num_threads follows at
// offset 32. The engine leaves dict_dir null.
struct SherpaOnnxOfflineTtsVitsModelConfig {
  const char* model;
  const char* lexicon;
  const char* tokens;
  const char* data_dir;
  float noise_scale;
  float noise_scale_w;
  float length_scale;
  const char* dict_dir;
};

// Also 32 bytes, from offset 76 to 108, but in another order than the VITS section: voices stands
// where VITS has lexicon, and lexicon comes after dict_dir. Fill it by member name; a positional
// list taken from the other section would put paths in the wrong place.
struct SherpaOnnxOfflineTtsKokoroModelConfig {
  const char* model;
  const char* voices;
  const char* tokens;
  const char* data_dir;
  float length_scale;
  const char* dict_dir;
  const char* lexicon;
  const char* lang;
};

// Five members, 20 bytes, from offset 108 to 128.
struct SherpaOnnxOfflineTtsKittenModelConfig {
  const char* model;
  const char* voices;
  const char* tokens;
  const char* data_dir;
  float length_scale;
};

// Holds the sections of all model families side by side, and no member says which one is meant;
// the engine fills one and leaves the others zero. The two byte arrays hold the place of sections
// that are not spelled out, so their sizes decide where the next members land: 44 + 32 = 76 for
// kokoro, 128 + 100 = 228 for rule_fsts.
struct SherpaOnnxOfflineTtsModelConfig {
  SherpaOnnxOfflineTtsVitsModelConfig vits;
  int32_t num_threads;
  int32_t debug;
  const char* provider;
  uint8_t matcha[32];  // Matcha section, unused here
  SherpaOnnxOfflineTtsKokoroModelConfig kokoro;
  SherpaOnnxOfflineTtsKittenModelConfig kitten;
  uint8_t further[100];  // ZipVoice, Pocket and Supertonic sections, unused here
};

// The model part takes 228 bytes and the four members after it 16, which gives the 244 checked
// below. The engine leaves both rule pointers null.
struct SherpaOnnxOfflineTtsConfig {
  SherpaOnnxOfflineTtsModelConfig model;
  const char* rule_fsts;
  int32_t max_num_sentences;
  const char* rule_fars;
  float silence_scale;
};

// Filled anew for each generation. The engine sets the first three members and leaves the rest
// zero, so the offset checks below cover those three, while the size check covers the record as a
// whole.
struct SherpaOnnxGenerationConfig {
  float silence_scale;
  float speed;
  int32_t sid;
  const float* reference_audio;
  int32_t reference_audio_len;
  int32_t reference_sample_rate;
  const char* reference_text;
  int32_t num_steps;
  const char* extra;
};

// Comes from the library and goes back to it to be freed; the engine copies the samples out before
// that. Here n is the number of floats in samples.
struct SherpaOnnxGeneratedAudio {
  const float* samples;
  int32_t n;
  int32_t sample_rate;
};

#if defined(_WIN32) && !defined(_WIN64)
// The numbers hold only with four-byte pointers: in a 64-bit build vits.lexicon would move from 4
// to 8. The size alone would not reveal two swapped members of equal width, hence one check per
// offset.
static_assert(sizeof(SherpaOnnxOfflineTtsConfig) == 244, "config record is 244 bytes");
static_assert(offsetof(SherpaOnnxOfflineTtsConfig, model.vits.model) == 0, "vits.model");
static_assert(offsetof(SherpaOnnxOfflineTtsConfig, model.vits.lexicon) == 4, "vits.lexicon");
static_assert(offsetof(SherpaOnnxOfflineTtsConfig, model.vits.tokens) == 8, "vits.tokens");
static_assert(offsetof(SherpaOnnxOfflineTtsConfig, model.vits.data_dir) == 12, "vits.data_dir");
static_assert(offsetof(SherpaOnnxOfflineTtsConfig, model.vits.noise_scale) == 16, "noise_scale");
static_assert(offsetof(SherpaOnnxOfflineTtsConfig, model.vits.noise_scale_w) == 20, "noise_w");
static_assert(offsetof(SherpaOnnxOfflineTtsConfig, model.vits.length_scale) == 24, "length");
static_assert(offsetof(SherpaOnnxOfflineTtsConfig, model.vits.dict_dir) == 28, "vits.dict_dir");
static_assert(offsetof(SherpaOnnxOfflineTtsConfig, model.num_threads) == 32, "num_threads");
static_assert(offsetof(SherpaOnnxOfflineTtsConfig, model.debug) == 36, "debug");
static_assert(offsetof(SherpaOnnxOfflineTtsConfig, model.provider) == 40, "provider");
static_assert(offsetof(SherpaOnnxOfflineTtsConfig, model.matcha) == 44, "matcha");
static_assert(offsetof(SherpaOnnxOfflineTtsConfig, model.kokoro.model) == 76, "kokoro.model");
static_assert(offsetof(SherpaOnnxOfflineTtsConfig, model.kokoro.voices) == 80, "kokoro.voices");
static_assert(offsetof(SherpaOnnxOfflineTtsConfig, model.kokoro.tokens) == 84, "kokoro.tokens");
static_assert(offsetof(SherpaOnnxOfflineTtsConfig, model.kokoro.data_dir) == 88, "kokoro.data");
static_assert(offsetof(SherpaOnnxOfflineTtsConfig, model.kokoro.length_scale) == 92, "k.length");
static_assert(offsetof(SherpaOnnxOfflineTtsConfig, model.kokoro.dict_dir) == 96, "kokoro.dict");
static_assert(offsetof(SherpaOnnxOfflineTtsConfig, model.kokoro.lexicon) == 100, "kokoro.lex");
static_assert(offsetof(SherpaOnnxOfflineTtsConfig, model.kokoro.lang) == 104, "kokoro.lang");
static_assert(offsetof(SherpaOnnxOfflineTtsConfig, model.kitten.model) == 108, "kitten.model");
static_assert(offsetof(SherpaOnnxOfflineTtsConfig, model.kitten.voices) == 112, "kitten.voices");
static_assert(offsetof(SherpaOnnxOfflineTtsConfig, model.kitten.tokens) == 116, "kitten.tokens");
static_assert(offsetof(SherpaOnnxOfflineTtsConfig, model.kitten.data_dir) == 120, "kitten.data");
static_assert(offsetof(SherpaOnnxOfflineTtsConfig, model.kitten.length_scale) == 124, "kt.len");
static_assert(offsetof(SherpaOnnxOfflineTtsConfig, model.further) == 128, "further sections");
static_assert(offsetof(SherpaOnnxOfflineTtsConfig, rule_fsts) == 228, "rule_fsts");
static_assert(offsetof(SherpaOnnxOfflineTtsConfig, max_num_sentences) == 232, "max sentences");
static_assert(offsetof(SherpaOnnxOfflineTtsConfig, rule_fars) == 236, "rule_fars");
static_assert(offsetof(SherpaOnnxOfflineTtsConfig, silence_scale) == 240, "silence_scale");

static_assert(sizeof(SherpaOnnxGenerationConfig) == 36, "generation record is 36 bytes");
static_assert(offsetof(SherpaOnnxGenerationConfig, silence_scale) == 0, "silence_scale");
static_assert(offsetof(SherpaOnnxGenerationConfig, speed) == 4, "speed");
static_assert(offsetof(SherpaOnnxGenerationConfig, sid) == 8, "sid");

static_assert(sizeof(SherpaOnnxGeneratedAudio) == 12, "generated audio record is 12 bytes");
static_assert(offsetof(SherpaOnnxGeneratedAudio, samples) == 0, "samples");
static_assert(offsetof(SherpaOnnxGeneratedAudio, n) == 4, "n");
static_assert(offsetof(SherpaOnnxGeneratedAudio, sample_rate) == 8, "sample_rate");
#endif

}  // namespace parlix
