// The files beside a model that the speech library would end the process
// on: a voices file of another size than the model's metadata implies, a
// tokens file with a line it cannot read or a symbol it takes twice, and
// espeak-ng data of another version or sample rate. Each function passes a
// file it cannot open: the library reports that itself.
// Speech worker thread (any thread in tests); no state.
#pragma once

#include <cstdint>
#include <string>

namespace parlix {

// How the library reads the tokens file for a model: the two readers of
// single-symbol frontends exit on a duplicate; the symbol table of the
// multi-language Kokoro frontend keeps the first and exits only on a symbol
// of more than one character.
enum class TokenReader { kPhonemes, kCharacters, kSymbolTable, kNone };


// The styles of every speaker: floats [speakers][rows][dim], exactly.
bool VoicesFileFits(const std::wstring& voicesFile, int64_t rows, int64_t dim, int64_t speakers,
                    std::string& error);

// Every line of the tokens file as `reader` takes it.
bool TokensAreReadable(const std::wstring& tokensFile, TokenReader reader, std::string& error);

// The first bytes of the data's phondata: the version and rate espeak-ng and the library need.
bool EspeakDataStarts(const std::wstring& dataDir, std::string& error);

}  // namespace parlix
