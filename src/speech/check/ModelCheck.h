// What the speech library would end the whole process on, checked before a
// model reaches it. sherpa-onnx answers some faults of a model not with an
// error but by exiting the process (and the host with it): a required
// metadata value missing, empty or negative, a Piper-style voice with neither
// espeak-ng data nor a lexicon, a voices file of the wrong size, a
// multi-language Kokoro voice with neither a lexicon nor a language, a
// frontend that reads a lexicon (jieba, g2pw, MeloTTS) without one, a tokens
// file with a duplicate symbol or an unreadable line, espeak-ng data of
// another version or sample rate. The model's metadata is read from the
// file's top-level entries (util/files/OnnxMetadata.h) without loading its graph.
// Speech worker thread (any thread in tests); no state.
#pragma once

#include "speech/SpeechEngine.h"

#include <string>

namespace parlix {

// True when `config` (its files already checked to exist) is safe to hand
// to the library; otherwise false with `error` (UTF-8) saying what the model
// lacks. A model that cannot be read to its end as protobuf reads it, or
// whose metadata cannot be judged, is refused too: the check never lets
// through what it could not see. The model is read once, front to back.
bool CheckModelForLibrary(const EngineConfig& config, std::string& error);

}  // namespace parlix
