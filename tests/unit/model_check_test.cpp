// The models the speech library would end the process on, refused before
// they reach it. Every refused case runs through LoadModel with the real
// sherpa-onnx 1.13.8 library loaded: had the check let one through, the
// library would have exited this test program (exit code 255) instead of
// returning. The broken voices come from scripts/make_test_voices.py
// (test-voices\broken\<name>); the ONNX metadata reader and writer are
// tested here too, on the generated models.
#include "speech/ModelCheck.h"
#include "speech/SpeechEngine.h"
#include "util/files/OnnxMetadata.h"
#include "util/TextUtil.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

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
  // A file that is not ONNX is left to the library, which throws (caught).
  EngineConfig corrupt;
  corrupt.modelType = "vits";
  corrupt.model = Voice(L"corrupt-model-parlix-test\\model.onnx");
  corrupt.tokens = Voice(L"corrupt-model-parlix-test\\tokens.txt");
  EXPECT_TRUE(CheckModelForLibrary(corrupt, error)) << error;
  SpeechEngine engine;
  EXPECT_EQ(LoadModel(engine, corrupt, error), kModelException);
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
      {"a metadata field that is a number", model + std::string("\x70\x01", 2)},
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

TEST(OnnxMetadata, ACopyReplacesTheEntriesItSetsAndKeepsEverythingElse) {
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
  EXPECT_EQ(MetadataText(after), "author=parlix;comment=piper;sample_rate=22050;");
  // Everything but the replaced entries is copied byte for byte, then the new ones follow.
  std::string source;
  std::string copy;
  ASSERT_TRUE(ReadFileBytes(original, source));
  ASSERT_TRUE(ReadFileBytes(scratch / L"copy.onnx", copy));
  const std::string tail = EncodeMetadataField(entries[0]) + EncodeMetadataField(entries[1]);
  ASSERT_GT(copy.size(), tail.size());
  EXPECT_EQ(copy.substr(copy.size() - tail.size()), tail);
  EXPECT_EQ(lastReport, copy.size() - tail.size());
  EXPECT_LT(copy.size() - tail.size(), source.size());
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
