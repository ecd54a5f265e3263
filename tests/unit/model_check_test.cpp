// The models the speech library would end the process on, refused before
// they reach it. Every refused case runs through LoadModel with the real
// sherpa-onnx 1.13.8 library loaded: had the check let one through, the
// library would have exited this test program (exit code 255) instead of
// returning. The broken voices come from scripts/make_test_voices.py
// (test-voices\broken\<name>); crafted models are made here from the
// generated ones, and from a real voice when tests/real/model_check_real.py
// runs this program. The ONNX metadata reader and writer are tested here too.
#include "download/piper/PiperImport.h"
#include "speech/check/ModelCheck.h"
#include "speech/SpeechEngine.h"
#include "util/files/FileUtil.h"
#include "util/files/OnnxMetadata.h"
#include "util/text/TextUtil.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <functional>
#include <string>
#include <vector>

using namespace parlix;
using testing_support::ReadFileBytes;
using testing_support::ScratchDir;
using testing_support::TestVoicesDir;
using testing_support::WriteTextFile;

namespace {

std::wstring Voice(const std::wstring& relative) { return TestVoicesDir() + L"\\" + relative; }
std::wstring Broken(const std::string& name) { return Voice(L"broken\\" + Utf8ToWide(name)); }
std::wstring GoodEspeakData() { return Voice(L"vits-piper-en_US-parlix-test\\espeak-ng-data"); }
std::wstring PiperModel() { return Voice(L"vits-piper-en_US-parlix-test\\en_US-parlix-test.onnx"); }
std::string Utf8(const std::wstring& text) { return WideToUtf8(text); }

enum class Family { kPiper, kCoqui, kKokoro, kKitten };

EngineConfig BrokenConfig(const std::string& name, Family family) {
  const std::wstring dir = Broken(name);
  EngineConfig config;
  config.numThreads = 1;
  config.model = dir + L"\\model.onnx";
  config.tokens = dir + L"\\tokens.txt";
  switch (family) {
    case Family::kPiper:
      config.modelType = "vits";
      config.dataDir = GoodEspeakData();
      break;
    case Family::kCoqui:
      config.modelType = "vits";
      break;
    case Family::kKokoro:
      config.modelType = "kokoro";
      config.dataDir = GoodEspeakData();
      config.voicesFile = dir + L"\\voices.bin";
      break;
    case Family::kKitten:
      config.modelType = "kitten";
      config.dataDir = GoodEspeakData();
      config.voicesFile = dir + L"\\voices.bin";
      break;
  }
  return config;
}

struct Refused {
  std::string name;
  EngineConfig config;
  std::string error;
};

std::string ModelOf(const EngineConfig& config) { return "model " + Utf8(config.model); }
std::string TokensOf(const EngineConfig& config) { return "tokens file " + Utf8(config.tokens); }

// Every fatal case of each family, with the text that refuses it.
std::vector<Refused> RefusedCases() {
  std::vector<Refused> cases;
  auto add = [&cases](const std::string& name, Family family,
                      const std::function<std::string(const EngineConfig&)>& error) {
    const EngineConfig config = BrokenConfig(name, family);
    cases.push_back({name, config, error(config)});
  };
  const struct {
    const char* family;
    Family id;
    const char* kind;
    std::vector<const char*> keys;
  } required[] = {
      {"piper", Family::kPiper, "Piper voice", {"sample_rate", "n_speakers", "language"}},
      {"kokoro", Family::kKokoro, "Kokoro voice", {"sample_rate", "n_speakers", "has_espeak",
                                                   "style_dim"}},
      {"kitten", Family::kKitten, "Kitten voice", {"model_type", "sample_rate", "n_speakers",
                                                   "has_espeak", "style_dim"}},
  };
  for (const auto& family : required) {
    for (const char* key : family.keys) {
      for (const char* how : {"-no-", "-empty-"}) {
        const std::string kind = family.kind;
        add(family.family + std::string(how) + key, family.id, [=](const EngineConfig& c) {
          return ModelOf(c) + " lacks the metadata '" + key + "' that a " + kind + " needs";
        });
      }
    }
  }
  // Without a comment the model is no Piper voice to the library either.
  for (const char* name : {"piper-no-comment", "piper-empty-comment"}) {
    add(name, Family::kPiper, [](const EngineConfig& c) {
      return ModelOf(c) + " lacks the metadata 'comment' that a VITS voice needs";
    });
  }
  add("piper-negative-n_speakers", Family::kPiper, [](const EngineConfig& c) {
    return ModelOf(c) + " has the invalid metadata value n_speakers=-1";
  });
  add("piper-negative-version", Family::kPiper, [](const EngineConfig& c) {
    return ModelOf(c) + " has the invalid metadata value version=-2";
  });
  // A repeated key counts with its last value.
  add("piper-repeated-sample_rate-last-empty", Family::kPiper, [](const EngineConfig& c) {
    return ModelOf(c) + " lacks the metadata 'sample_rate' that a Piper voice needs";
  });
  const size_t phonemeLines = 84;  // the generated Piper-style tokens.txt
  add("piper-duplicate-token", Family::kPiper, [&](const EngineConfig& c) {
    return TokensOf(c) + " line " + std::to_string(phonemeLines + 1) +
           ": the symbol a is there twice";
  });
  add("piper-long-token", Family::kPiper, [&](const EngineConfig& c) {
    return TokensOf(c) + " line " + std::to_string(phonemeLines + 1) +
           ": the symbol ab is more than one character";
  });
  add("piper-token-line", Family::kPiper, [&](const EngineConfig& c) {
    return TokensOf(c) + " line " + std::to_string(phonemeLines + 1) +
           " is not a symbol and a number: z 90 91";
  });
  add("coqui-duplicate-token", Family::kCoqui, [](const EngineConfig& c) {
    return TokensOf(c) + " line 35: the symbol a is there twice";
  });
  add("kokoro-voices-size", Family::kKokoro, [](const EngineConfig& c) {
    return "voices file " + Utf8(c.voicesFile) +
           " has 48964 bytes, but the model's metadata needs 48960";
  });
  add("kokoro-style_dim-middle", Family::kKokoro, [](const EngineConfig& c) {
    return ModelOf(c) + " has the invalid metadata value style_dim: its middle number must be 1";
  });
  add("kokoro-style_dim-huge", Family::kKokoro, [](const EngineConfig& c) {
    return "voices file " + Utf8(c.voicesFile) +
           " has 48960 bytes, but the model's metadata needs more than the library can count";
  });
  add("kokoro-v2", Family::kKokoro, [](const EngineConfig& c) {
    return ModelOf(c) + " is a multi-language Kokoro voice (version 2) but has neither a "
                        "lexicon nor a language (Lang)";
  });
  add("kitten-voices-size", Family::kKitten, [](const EngineConfig& c) {
    return "voices file " + Utf8(c.voicesFile) + " has 127 bytes, but the model's metadata needs 128";
  });
  add("kitten-wrong-model_type", Family::kKitten, [](const EngineConfig& c) {
    return ModelOf(c) + " is not a Kitten voice: its model_type is kitten, not kitten-tts";
  });
  add("kitten-has_espeak-0", Family::kKitten, [](const EngineConfig& c) {
    return ModelOf(c) + " is a Kitten voice without has_espeak=1";
  });
  add("kitten-speed-priors", Family::kKitten, [](const EngineConfig& c) {
    return ModelOf(c) + " has the invalid metadata value speaker_speed_priors=1.0,0.9";
  });
  add("melo-version-1", Family::kPiper, [](const EngineConfig& c) {
    return ModelOf(c) + " is a MeloTTS voice older than version 2";
  });
  // Frontends that read a lexicon, given none.
  const struct {
    const char* name;
    const char* kind;
    const char* why;
  } lexicon[] = {{"piper-jieba", "Piper voice", "jieba=1"},
                 {"piper-has_g2pw", "Piper voice", "has_g2pw=1"},
                 {"melo-english", "VITS voice", "a MeloTTS voice in English"}};
  for (const auto& l : lexicon) {
    const std::string kind = l.kind;
    const std::string why = l.why;
    add(l.name, Family::kPiper, [=](const EngineConfig& c) {
      return ModelOf(c) + " is a " + kind + " that needs a lexicon (" + why +
             "), and none is configured";
    });
  }
  // A good Piper voice handed over without espeak-ng data and without a lexicon.
  EngineConfig noEspeak;
  noEspeak.numThreads = 1;
  noEspeak.modelType = "vits";
  noEspeak.model = PiperModel();
  noEspeak.tokens = Voice(L"vits-piper-en_US-parlix-test\\tokens.txt");
  cases.push_back({"Piper voice without espeak-ng data", noEspeak,
                   ModelOf(noEspeak) + " is a Piper voice but has neither espeak-ng data nor a lexicon"});
  return cases;
}

class ModelCheckTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    loadCode_ = LoadSpeechLibrary(testing_support::SherpaLibraryDir(), error);
    loadError_ = error;
  }
  void SetUp() override { ASSERT_EQ(loadCode_, kLibraryLoaded) << loadError_; }

  static int32_t loadCode_;
  static std::string loadError_;
};

int32_t ModelCheckTest::loadCode_ = -1;
std::string ModelCheckTest::loadError_;

// espeak-ng starts once per process, from the first data directory it is
// given, and the library exits the process when that start fails. So this
// runs first, before any voice of this program has started espeak-ng.
TEST_F(ModelCheckTest, EspeakDataThatTheLibraryCannotStartFromIsRefused) {
  const struct {
    const char* what;
    size_t offset;      // into phondata: the version (0) or the sample rate (4)
    uint32_t value;     // little-endian
    const char* found;  // as the error text gives it
  } cases[] = {
      {"another data version", 0, 0x014800, "version 0x014800 at 22050 Hz"},
      {"another sample rate", 4, 16000, "version 0x014801 at 16000 Hz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir scratch{L"parlix-espeak-data"};
    const std::wstring data = scratch / L"espeak-ng-data";
    ASSERT_TRUE(testing_support::CopyTree(GoodEspeakData(), data));
    std::string phondata;
    ASSERT_TRUE(ReadFileBytes(data + L"\\phondata", phondata));
    ASSERT_GE(phondata.size(), 8u);
    for (size_t i = 0; i < 4; ++i) {
      phondata[c.offset + i] = static_cast<char>((c.value >> (8 * i)) & 0xFF);
    }
    ASSERT_TRUE(WriteTextFile(data + L"\\phondata", phondata));
    EngineConfig config;
    config.numThreads = 1;
    config.modelType = "vits";
    config.model = PiperModel();
    config.tokens = Voice(L"vits-piper-en_US-parlix-test\\tokens.txt");
    config.dataDir = data;
    SpeechEngine engine;
    std::string error;
    EXPECT_EQ(LoadModel(engine, config, error), kModelBadConfig);
    EXPECT_EQ(error, "espeak-ng data " + Utf8(data) + " is not what the speech library reads: "
                     "its phondata has " + c.found + ", the library needs version 0x014801 at "
                     "22050 Hz");
    EXPECT_EQ(engine.tts, nullptr);
  }
}

TEST_F(ModelCheckTest, EveryFatalCaseIsRefusedAndTheProcessLivesOn) {
  const std::vector<Refused> cases = RefusedCases();
  ASSERT_GE(cases.size(), 40u);
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.name);
    SpeechEngine engine;
    std::string error;
    EXPECT_EQ(LoadModel(engine, c.config, error), kModelBadConfig);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(engine.tts, nullptr);
  }
  // The library is still there and still works after all of them.
  EngineConfig good;
  good.numThreads = 1;
  good.modelType = "vits";
  good.model = PiperModel();
  good.tokens = Voice(L"vits-piper-en_US-parlix-test\\tokens.txt");
  good.dataDir = GoodEspeakData();
  SpeechEngine engine;
  std::string error;
  EXPECT_EQ(LoadModel(engine, good, error), kModelLoaded) << error;
}

TEST_F(ModelCheckTest, WhatTheLibraryNeedsLetsAVoiceThrough) {
  // An empty value that a later one of the same key replaces.
  {
    const EngineConfig repeated =
        BrokenConfig("piper-repeated-sample_rate-first-empty", Family::kPiper);
    SpeechEngine engine;
    std::string error;
    EXPECT_EQ(LoadModel(engine, repeated, error), kModelLoaded) << error;
    EXPECT_EQ(engine.sampleRate, 22050);
  }
  // Multi-language Kokoro with a language, or with a lexicon, is safe; the
  // check alone says so (the generated voice has no multi-language frontend).
  EngineConfig withLang = BrokenConfig("kokoro-v2", Family::kKokoro);
  withLang.lang = "en-us";
  std::string error;
  EXPECT_TRUE(CheckModelForLibrary(withLang, error)) << error;
  EngineConfig withLexicon = BrokenConfig("kokoro-v2", Family::kKokoro);
  withLexicon.lexicon = withLexicon.tokens;
  EXPECT_TRUE(CheckModelForLibrary(withLexicon, error)) << error;
  // A Piper-style voice with a lexicon instead of espeak-ng data.
  EngineConfig lexicon = BrokenConfig("piper-duplicate-token", Family::kPiper);
  lexicon.dataDir.clear();
  lexicon.lexicon = lexicon.tokens;
  EXPECT_TRUE(CheckModelForLibrary(lexicon, error)) << error;
  // A graph the library cannot parse, the rest readable: the library throws (caught).
  EngineConfig damaged;
  damaged.modelType = "vits";
  damaged.model = Voice(L"damaged-graph-parlix-test\\model.onnx");
  damaged.tokens = Voice(L"damaged-graph-parlix-test\\tokens.txt");
  EXPECT_TRUE(CheckModelForLibrary(damaged, error)) << error;
  SpeechEngine engine;
  EXPECT_EQ(LoadModel(engine, damaged, error), kModelException);
  // A file that is no ONNX model at all is refused before the library sees it.
  EngineConfig corrupt = damaged;
  corrupt.model = Voice(L"corrupt-model-parlix-test\\model.onnx");
  EXPECT_FALSE(CheckModelForLibrary(corrupt, error));
  EXPECT_EQ(error, ModelOf(corrupt) + " cannot be checked: not an ONNX model Parlix can read");
}

// ---- Crafted models: whatever the file holds, a clear refusal or a voice -----------
// Each case is a good generated Piper model (or one without sample_rate) with
// bytes added, cut or changed; every one goes through LoadModel with the real
// library. A case the check misjudged would end this program.

std::string Varint(uint64_t value) {
  std::string out;
  while (value >= 0x80) {
    out.push_back(static_cast<char>((value & 0x7F) | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
  return out;
}
std::string Tag(uint32_t number, uint32_t wire) { return Varint((uint64_t{number} << 3) | wire); }
std::string Length(uint32_t number, const std::string& payload) {
  return Tag(number, 2) + Varint(payload.size()) + payload;
}
std::string Group(uint32_t number, const std::string& inside) {
  return Tag(number, 3) + inside + Tag(number, 4);
}
// A metadata entry with extra fields of its own before its key and value.
std::string EntryWith(const std::string& inside) { return Length(14, inside); }
std::string Entry(const std::string& key, const std::string& value) {
  return EncodeMetadataField({key, value});
}
const std::string kMiB(1u << 20, 'p');

std::string GoodModel() {
  std::string bytes;
  EXPECT_TRUE(ReadFileBytes(PiperModel(), bytes));
  return bytes;
}
std::string NoSampleRateModel() {
  std::string bytes;
  EXPECT_TRUE(ReadFileBytes(Broken("piper-no-sample_rate") + L"\\model.onnx", bytes));
  return bytes;
}

enum class Outcome { kLoads, kRefused, kEither };

struct Crafted {
  std::string name;
  std::function<std::string()> bytes;
  Outcome outcome;
  // Refused: the error after "model PATH"; loads: the sample rate it reports.
  std::string error;
  int32_t sampleRate;
};

const char kCannotBeChecked[] = " cannot be checked: not an ONNX model Parlix can read";
const char kLacksRate[] = " lacks the metadata 'sample_rate' that a Piper voice needs";

Crafted Loads(std::string name, std::function<std::string()> bytes, int32_t rate = 22050) {
  return {name, std::move(bytes), Outcome::kLoads, "", rate};
}
Crafted Refused(std::string name, std::function<std::string()> bytes, const std::string& error) {
  return {name, std::move(bytes), Outcome::kRefused, error, 0};
}

std::vector<Crafted> CraftedModels() {
  std::vector<Crafted> cases = {
      // Unknown fields of every wire type are skipped as protobuf skips them.
      Refused("EmptyGroupAfterAModelWithoutRate",
              [] { return NoSampleRateModel() + Group(100, ""); }, kLacksRate),
      Refused("MetadataFieldAsVarintAfterAModelWithoutRate",
              [] { return NoSampleRateModel() + Tag(14, 0) + Varint(1); }, kLacksRate),
      Refused("EntryInsideAnUnknownGroupIsNoMetadata",
              [] { return NoSampleRateModel() + Group(100, Entry("sample_rate", "22050")); },
              kLacksRate),
      Loads("EveryWireTypeSkippedThenARate",
            [] {
              return NoSampleRateModel() + Tag(200, 0) + Varint(uint64_t{1} << 40) + Tag(201, 1) +
                     "12345678" + Tag(202, 5) + "1234" + Length(203, "skipped") +
                     Group(204, Tag(1, 0) + Varint(3) + Group(5, Length(14, "x"))) +
                     Tag(7, 0) + Varint(9) + Entry("sample_rate", "16000");
            },
            16000),
      // The last value of a key is the one the library reads, whatever the entry's size.
      Refused("EmptyRatePaddedWithAMebibyte",
              [] {
                return GoodModel() +
                       EntryWith(Length(3, kMiB) + Length(1, "sample_rate") + Length(2, ""));
              },
              kLacksRate),
      Refused("NegativeAddBlankPaddedWithAMebibyte",
              [] {
                return GoodModel() +
                       EntryWith(Length(1, "add_blank") + Length(2, "-1") + Length(5, kMiB));
              },
              " has the invalid metadata value add_blank=-1"),
      Refused("RateEndingAtANulByte",
              [] { return GoodModel() + Entry("sample_rate", std::string("\0" "22050", 6)); },
              kLacksRate),
      Loads("RateBeforeANulAndAMebibyte",
            [] { return GoodModel() + Entry("sample_rate", std::string("16000\0", 6) + kMiB); },
            16000),
      Refused("RateValueWrittenAsAVarint",
              [] {
                return GoodModel() + EntryWith(Length(1, "sample_rate") + Tag(2, 0) + Varint(5));
              },
              kLacksRate),
      Refused("KeyGivenTwiceInOneEntryCountsLast",
              [] {
                return GoodModel() + EntryWith(Length(1, "comment") + Length(1, "sample_rate") +
                                               Length(2, ""));
              },
              kLacksRate),
      Loads("AMebibyteKeyNobodyReads", [] { return GoodModel() + Entry(kMiB, "x"); }),
      Refused("AMebibyteCommentCannotBeJudged",
              [] { return GoodModel() + Entry("comment", kMiB + "piper"); },
              " cannot be checked: its metadata value 'comment' is longer than Parlix reads"),
      // Fields repeated: the header's, and the metadata with a new last value.
      Loads("MetadataGivenTwice",
            [] {
              ModelMetadata metadata;
              EXPECT_EQ(ReadOnnxMetadata(PiperModel(), metadata), OnnxFileCode::kOk);
              std::string again;
              for (const MetadataEntry& entry : metadata) again += EncodeMetadataField(entry);
              return GoodModel() + again;
            }),
      Loads("RateRepeatedWithAnotherValue",
            [] { return GoodModel() + Entry("sample_rate", "16000"); }, 16000),
      Loads("IrVersionRepeatedAtTheEnd", [] { return GoodModel() + Tag(1, 0) + Varint(7); }),
      // What protobuf cannot read to its end.
      Refused("AStrayEndOfGroup", [] { return GoodModel() + Tag(100, 4); }, kCannotBeChecked),
      Refused("AGroupClosedByAnother", [] { return GoodModel() + Tag(100, 3) + Tag(101, 4); },
              kCannotBeChecked),
      Refused("AGroupNeverClosed", [] { return GoodModel() + Tag(100, 3) + Tag(1, 0) + Varint(1); },
              kCannotBeChecked),
      Refused("GroupsNestedTooDeep",
              [] {
                std::string nested;
                for (int i = 0; i < 200; ++i) nested = Group(100, nested);
                return GoodModel() + nested;
              },
              kCannotBeChecked),
      Refused("WireTypeSix", [] { return GoodModel() + Tag(100, 6); }, kCannotBeChecked),
      Refused("FieldNumberZero", [] { return GoodModel() + Tag(0, 0) + Varint(1); },
              kCannotBeChecked),
      Refused("ALengthBeyondTheFile", [] { return GoodModel() + Tag(100, 2) + Varint(1000); },
              kCannotBeChecked),
      Refused("AnEntryOverrunByItsField",
              [] { return GoodModel() + Tag(14, 2) + Varint(3) + Tag(1, 2) + Varint(5) + "ab"; },
              kCannotBeChecked),
      Refused("CutInTheMiddle", [] { return GoodModel().substr(0, GoodModel().size() / 2); },
              kCannotBeChecked),
      Refused("CutOneByteShort", [] { return GoodModel().substr(0, GoodModel().size() - 1); },
              kCannotBeChecked),
      Refused("CutAfterTheFirstByte", [] { return GoodModel().substr(0, 1); }, kCannotBeChecked),
      Refused("Empty", [] { return std::string(); }, kCannotBeChecked),
      Refused("NoGraph", [] { return Entry("comment", "piper"); }, kCannotBeChecked),
  };
  // Bytes of the header flipped one at a time: whatever protobuf makes of
  // them, a refusal with a text or a voice.
  for (size_t offset = 0; offset < 24; ++offset) {
    cases.push_back({"HeaderByte" + std::to_string(offset) + "Flipped",
                     [offset] {
                       std::string m = GoodModel();
                       m[offset] = static_cast<char>(m[offset] ^ 0xFF);
                       return m;
                     },
                     Outcome::kEither, "", 0});
  }
  return cases;
}

// Writes the case's model over `config.model` and loads it.
void ExpectRefusedWithATextOrLoaded(const Crafted& c, const EngineConfig& config) {
  ASSERT_TRUE(WriteTextFile(config.model, c.bytes()));
  SpeechEngine engine;
  std::string error;
  const LoadModelCode code = LoadModel(engine, config, error);
  switch (c.outcome) {
    case Outcome::kLoads:
      ASSERT_EQ(code, kModelLoaded) << error;
      EXPECT_EQ(engine.sampleRate, c.sampleRate);
      break;
    case Outcome::kRefused:
      EXPECT_EQ(code, kModelBadConfig);
      EXPECT_EQ(error, ModelOf(config) + c.error);
      EXPECT_EQ(engine.tts, nullptr);
      break;
    case Outcome::kEither:
      if (code != kModelLoaded) {
        EXPECT_FALSE(error.empty()) << code;
      }
      break;
  }
}

class CraftedModelTest : public ModelCheckTest, public ::testing::WithParamInterface<Crafted> {};

TEST_P(CraftedModelTest, IsRefusedWithATextOrLoads) {
  ScratchDir scratch{L"parlix-crafted"};
  EngineConfig config;
  config.numThreads = 1;
  config.modelType = "vits";
  config.model = scratch / L"model.onnx";
  config.tokens = Voice(L"vits-piper-en_US-parlix-test\\tokens.txt");
  config.dataDir = GoodEspeakData();
  ExpectRefusedWithATextOrLoaded(GetParam(), config);
}

INSTANTIATE_TEST_SUITE_P(Table, CraftedModelTest, ::testing::ValuesIn(CraftedModels()),
                         [](const ::testing::TestParamInfo<Crafted>& info) {
                           return info.param.name;
                         });

// ---- A real voice's header ---------------------------------------------------------
// A Piper voice from the model hub (tests/real/model_check_real.py fetches it
// and names it in PARLIX_REAL_PIPER_VOICE), imported as a user imports it,
// then cut, flipped and given fields twice.

// Where the top-level field `number` starts (the model's size when it has none).
size_t FieldStart(const std::string& model, uint32_t number) {
  size_t at = 0;
  auto varint = [&]() {
    uint64_t value = 0;
    for (int shift = 0; at < model.size(); shift += 7) {
      const uint8_t byte = static_cast<uint8_t>(model[at++]);
      value |= static_cast<uint64_t>(byte & 0x7F) << shift;
      if ((byte & 0x80) == 0) break;
    }
    return value;
  };
  while (at < model.size()) {
    const size_t start = at;
    const uint64_t tag = varint();
    if (tag >> 3 == number) return start;
    const uint64_t length = (tag & 7) == 2 ? varint() : (tag & 7) == 1 ? 8 : (tag & 7) == 5 ? 4 : 0;
    if ((tag & 7) == 0) varint();
    at += static_cast<size_t>(length);
  }
  return model.size();
}

std::vector<Crafted> RealVoiceMutations(const std::string& real) {
  const std::string* m = &real;
  std::vector<Crafted> cases = {
      Refused("CutAfterOneByte", [m] { return m->substr(0, 1); }, kCannotBeChecked),
      Refused("CutInTheHeader", [m] { return m->substr(0, 16); }, kCannotBeChecked),
      Refused("CutInTheGraph", [m] { return m->substr(0, m->size() / 2); }, kCannotBeChecked),
      Refused("CutOneByteShort", [m] { return m->substr(0, m->size() - 1); }, kCannotBeChecked),
      Refused("AStrayEndOfGroup", [m] { return *m + Tag(100, 4); }, kCannotBeChecked),
      Refused("EmptyRatePaddedWithAMebibyte",
              [m] {
                return *m + EntryWith(Length(3, kMiB) + Length(1, "sample_rate") + Length(2, ""));
              },
              kLacksRate),
      Loads("RateRepeatedWithAnotherValue", [m] { return *m + Entry("sample_rate", "16000"); },
            16000),
      Loads("HeaderFieldsRepeatedAtTheEnd",
            [m] { return *m + m->substr(0, FieldStart(*m, 7)); }),
      Loads("MetadataGivenTwice",
            [m] { return *m + m->substr(FieldStart(*m, 14)); }),
  };
  for (size_t offset = 0; offset < 16; ++offset) {
    cases.push_back({"HeaderByte" + std::to_string(offset) + "Flipped",
                     [m, offset] {
                       std::string flipped = *m;
                       flipped[offset] = static_cast<char>(flipped[offset] ^ 0xFF);
                       return flipped;
                     },
                     Outcome::kEither, "", 0});
  }
  return cases;
}

class RealVoiceHeader : public ModelCheckTest {};

TEST_F(RealVoiceHeader, EveryMutationIsRefusedWithATextOrLoads) {
  const wchar_t* voice = _wgetenv(L"PARLIX_REAL_PIPER_VOICE");
  if (voice == nullptr || *voice == L'\0') {
    GTEST_SKIP() << "needs a real Piper voice: tests/real/model_check_real.py runs it";
  }
  ScratchDir data{L"parlix-real-check"};
  ASSERT_TRUE(testing_support::CopyTree(Voice(L"vits-piper-en_US-parlix-test"),
                                        data / L"vits-piper-en_US-parlix-test"));
  std::wstring top;
  std::string error;
  bool needsEspeakData = false;
  ASSERT_EQ(ImportPiperVoice(voice, data.path(), top, nullptr, nullptr, nullptr, error,
                             needsEspeakData),
            ResultCode::Ok)
      << error;
  const std::wstring dir = data / top;
  const std::wstring name = top.substr(wcslen(L"vits-piper-"));
  std::string real;
  ASSERT_TRUE(ReadFileBytes(dir + L"\\" + name + L".onnx", real));
  ASSERT_GT(real.size(), 1u << 20);
  EngineConfig config;
  config.numThreads = 1;
  config.modelType = "vits";
  config.model = data / L"mutated.onnx";
  config.tokens = dir + L"\\tokens.txt";
  config.dataDir = dir + L"\\espeak-ng-data";
  for (const Crafted& c : RealVoiceMutations(real)) {
    SCOPED_TRACE(c.name);
    ExpectRefusedWithATextOrLoaded(c, config);
  }
  // The voice itself, after all of them.
  config.model = dir + L"\\" + name + L".onnx";
  SpeechEngine engine;
  EXPECT_EQ(LoadModel(engine, config, error), kModelLoaded) << error;
  EXPECT_EQ(engine.sampleRate, 22050);
}

// ---- The ONNX metadata reader and writer ------------------------------------------

std::string MetadataText(const ModelMetadata& metadata) {
  std::string text;
  for (const MetadataEntry& entry : metadata) text += entry.key + "=" + entry.value + ";";
  return text;
}

TEST(OnnxMetadata, ReadsTheTopLevelEntriesOfAGeneratedModel) {
  ModelMetadata metadata;
  ASSERT_EQ(ReadOnnxMetadata(PiperModel(), metadata), OnnxFileCode::kOk);
  EXPECT_EQ(MetadataText(metadata),
            "comment=piper;language=English;voice=en-us;version=1;has_espeak=1;"
            "model_type=vits;sample_rate=22050;n_speakers=1;");
  EXPECT_EQ(MetadataValues(metadata, "comment"), std::vector<std::string>{"piper"});
  EXPECT_TRUE(MetadataValues(metadata, "lexicon").empty());
}

TEST(OnnxMetadata, EntriesAppendedAtTheEndAreReadLikeAnyOther) {
  ScratchDir scratch;
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(PiperModel(), bytes));
  bytes += EncodeMetadataField({"added", "at the end"});
  ASSERT_TRUE(WriteTextFile(scratch / L"m.onnx", bytes));
  ModelMetadata metadata;
  ASSERT_EQ(ReadOnnxMetadata(scratch / L"m.onnx", metadata), OnnxFileCode::kOk);
  EXPECT_EQ(MetadataValues(metadata, "added"), std::vector<std::string>{"at the end"});
  EXPECT_EQ(metadata.size(), 9u);
}

TEST(OnnxMetadata, WhatIsNotAnOnnxModelIsToldApart) {
  ScratchDir scratch;
  std::string model;
  ASSERT_TRUE(ReadFileBytes(PiperModel(), model));
  std::string corrupt;
  ASSERT_TRUE(ReadFileBytes(Voice(L"corrupt-model-parlix-test\\model.onnx"), corrupt));
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"random bytes", corrupt},
      {"JSON text", "{\"phoneme_id_map\": {}}"},
      {"cut in the middle", model.substr(0, model.size() / 2)},
      {"no graph", EncodeMetadataField({"comment", "piper"})},
      {"a stray end of group", model + std::string("\x0C", 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteTextFile(scratch / L"x.onnx", c.bytes));
    ModelMetadata metadata;
    EXPECT_EQ(ReadOnnxMetadata(scratch / L"x.onnx", metadata), OnnxFileCode::kNotOnnx);
  }
  ModelMetadata metadata;
  EXPECT_EQ(ReadOnnxMetadata(scratch / L"missing.onnx", metadata), OnnxFileCode::kCannotOpen);
}

TEST(OnnxMetadata, UnknownFieldsAreSkippedAsProtobufSkipsThem) {
  // A known field with another wire type is an unknown field too.
  const std::string added = Tag(14, 0) + Varint(1) + Group(300, Entry("in", "group")) +
                            Tag(14, 5) + "abcd" + Entry("after", "them");
  ScratchDir scratch;
  ASSERT_TRUE(WriteTextFile(scratch / L"m.onnx", GoodModel() + added));
  ModelMetadata metadata;
  ASSERT_EQ(ReadOnnxMetadata(scratch / L"m.onnx", metadata), OnnxFileCode::kOk);
  EXPECT_EQ(MetadataText(metadata),
            "comment=piper;language=English;voice=en-us;version=1;has_espeak=1;"
            "model_type=vits;sample_rate=22050;n_speakers=1;after=them;");
}

TEST(OnnxMetadata, OnlyTheLastValueOfEachWantedKeyIsKept) {
  ScratchDir scratch;
  std::string added;
  for (int i = 0; i < 1000; ++i) added += Entry("sample_rate", std::to_string(i));
  added += Entry("n_speakers", "3") + Entry(std::string(100000, 'k'), "long key");
  ASSERT_TRUE(WriteTextFile(scratch / L"m.onnx", GoodModel() + added));
  ModelMetadata metadata;
  const std::vector<std::string> wanted = {"sample_rate", "n_speakers", "absent"};
  ASSERT_EQ(ReadOnnxMetadata(scratch / L"m.onnx", metadata, &wanted), OnnxFileCode::kOk);
  EXPECT_EQ(MetadataText(metadata), "sample_rate=999;n_speakers=3;");
  // Without a choice every entry is kept; a key too long to hold, in part.
  ASSERT_EQ(ReadOnnxMetadata(scratch / L"m.onnx", metadata), OnnxFileCode::kOk);
  ASSERT_EQ(metadata.size(), 8u + 1000u + 2u);
  EXPECT_FALSE(metadata.back().keyWhole);
  EXPECT_TRUE(metadata.back().valueWhole);
  EXPECT_EQ(metadata.back().value, "long key");
}

// A long value is held in part wherever it stands in the file: its first
// bytes are kept whether the reading has them at hand or must fetch them.
TEST(OnnxMetadata, ALongValueIsHeldInPartWhereverItStarts) {
  ScratchDir scratch;
  const std::string value = std::string("16000\0", 6) + kMiB;
  const std::string entry = Entry("sample_rate", value);
  const size_t valueAt = entry.find(value.substr(0, 6));
  for (size_t start : {size_t{1} << 16, size_t{2} << 16, size_t{3} << 16}) {
    for (size_t shift = 0; shift < 8; ++shift) {
      SCOPED_TRACE(start - 4 + shift);
      const std::string model = GoodModel();
      // An unknown field of n bytes takes 5 more here (a 2-byte tag, a 3-byte length).
      const size_t n = start - 4 + shift - model.size() - valueAt - 5;
      const std::string bytes = model + Length(300, std::string(n, 'x')) + entry;
      ASSERT_EQ(bytes.find(value.substr(0, 6)), start - 4 + shift);
      ASSERT_TRUE(WriteTextFile(scratch / L"m.onnx", bytes));
      ModelMetadata metadata;
      const std::vector<std::string> wanted = {"sample_rate"};
      ASSERT_EQ(ReadOnnxMetadata(scratch / L"m.onnx", metadata, &wanted), OnnxFileCode::kOk);
      ASSERT_EQ(metadata.size(), 1u);
      EXPECT_FALSE(metadata[0].valueWhole);
      // Compared in pieces: a 64 KiB text in a failure says nothing.
      EXPECT_EQ(metadata[0].value.substr(0, 6), value.substr(0, 6));
      EXPECT_EQ(metadata[0].value.size(), kMaxHeldMetadataBytes);
      EXPECT_TRUE(metadata[0].value == value.substr(0, kMaxHeldMetadataBytes));
    }
  }
}

// A model of millions of tiny fields is read front to back in large chunks:
// the check takes about as long as one plain read of the file, never a seek
// per field. The figures go to the test's output; the bound is loose, so
// that only a check that works field by field on the file fails it.
TEST(OnnxMetadata, AModelOfTinyFieldsIsCheckedAboutAsFastAsItIsRead) {
  ScratchDir scratch;
  const std::string tiny = Tag(1, 0) + Varint(7) + Entry("k", "v") + Tag(300, 5) + "abcd";
  std::string bytes = GoodModel();
  const size_t target = 32u << 20;
  bytes.reserve(target + tiny.size());
  while (bytes.size() < target) bytes += tiny;
  const std::wstring path = scratch / L"tiny.onnx";
  ASSERT_TRUE(WriteTextFile(path, bytes));
  EngineConfig config;
  config.numThreads = 1;
  config.modelType = "vits";
  config.model = path;
  config.tokens = Voice(L"vits-piper-en_US-parlix-test\\tokens.txt");
  config.dataDir = GoodEspeakData();
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  auto milliseconds = [&](const std::function<void()>& run) {
    double best = 1e12;
    for (int i = 0; i < 3; ++i) {
      LARGE_INTEGER start;
      LARGE_INTEGER end;
      QueryPerformanceCounter(&start);
      run();
      QueryPerformanceCounter(&end);
      best = std::min(best, 1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) /
                                static_cast<double>(frequency.QuadPart));
    }
    return best;
  };
  const double read = milliseconds([&] {
    std::string copy;
    EXPECT_TRUE(ReadWholeFile(path, copy));
    EXPECT_EQ(copy.size(), bytes.size());
  });
  const double check = milliseconds([&] {
    std::string error;
    EXPECT_TRUE(CheckModelForLibrary(config, error)) << error;
  });
  printf("%.1f MiB of tiny fields: plain read %.1f ms, check %.1f ms, ratio %.1f\n",
         static_cast<double>(bytes.size()) / (1 << 20), read, check, check / read);
  EXPECT_LT(check, 10 * read + 1500);
}

// The copy is what the speech library's own converter makes: none of the
// model's entries stays (whatever key they have, a later reader may read it),
// the new ones follow everything else, which is copied byte for byte.
TEST(OnnxMetadata, ACopyDropsTheModelsEntriesAndKeepsEverythingElse) {
  ScratchDir scratch;
  const std::wstring original = Voice(L"piper-original\\en_US-parlix-orig\\en_US-parlix-orig.onnx");
  ModelMetadata before;
  ASSERT_EQ(ReadOnnxMetadata(original, before), OnnxFileCode::kOk);
  ASSERT_EQ(MetadataText(before), "sample_rate=;comment=exported by parlix;author=parlix;");
  uint64_t lastReport = 0;
  const ModelMetadata entries = {{"comment", "piper"}, {"sample_rate", "22050"}};
  ASSERT_EQ(CopyOnnxWithMetadata(original, scratch / L"copy.onnx", entries,
                                 [&](uint64_t written) {
                                   lastReport = written;
                                   return true;
                                 }),
            OnnxFileCode::kOk);
  ModelMetadata after;
  ASSERT_EQ(ReadOnnxMetadata(scratch / L"copy.onnx", after), OnnxFileCode::kOk);
  EXPECT_EQ(MetadataText(after), "comment=piper;sample_rate=22050;");
  // The generated model's entries are its last fields: the copy is the model
  // up to them, then the new entries.
  std::string source;
  std::string copy;
  ASSERT_TRUE(ReadFileBytes(original, source));
  ASSERT_TRUE(ReadFileBytes(scratch / L"copy.onnx", copy));
  std::string old;
  for (const MetadataEntry& entry : before) old += EncodeMetadataField(entry);
  ASSERT_GT(source.size(), old.size());
  ASSERT_EQ(source.substr(source.size() - old.size()), old);
  const std::string kept = source.substr(0, source.size() - old.size());
  EXPECT_EQ(copy, kept + EncodeMetadataField(entries[0]) + EncodeMetadataField(entries[1]));
  EXPECT_EQ(lastReport, kept.size());
}

TEST(OnnxMetadata, AStoppedOrRefusedCopyLeavesNoTarget) {
  ScratchDir scratch;
  EXPECT_EQ(CopyOnnxWithMetadata(PiperModel(), scratch / L"stopped.onnx", {},
                                 [](uint64_t) { return false; }),
            OnnxFileCode::kCancelled);
  EXPECT_EQ(GetFileAttributesW((scratch / L"stopped.onnx").c_str()), INVALID_FILE_ATTRIBUTES);
  ASSERT_TRUE(WriteTextFile(scratch / L"text.onnx", "not a model"));
  EXPECT_EQ(CopyOnnxWithMetadata(scratch / L"text.onnx", scratch / L"refused.onnx", {}, nullptr),
            OnnxFileCode::kNotOnnx);
  EXPECT_EQ(GetFileAttributesW((scratch / L"refused.onnx").c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
