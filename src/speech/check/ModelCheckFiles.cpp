#include "speech/check/ModelCheckFiles.h"

#include "util/files/FileUtil.h"
#include "util/Owners.h"
#include "util/text/TextUtil.h"

#include <cstdio>
#include <set>
#include <sstream>

namespace parlix {
namespace {

bool SkippedByReader(TokenReader reader, const std::string& symbol) {
  if (reader == TokenReader::kPhonemes) return symbol == "<BLNK>";
  if (reader == TokenReader::kCharacters) {
    return symbol == "<PAD>" || symbol == "<EOS>" || symbol == "<BOS>" || symbol == "<BLNK>";
  }
  return false;
}

std::string TrimmedLine(const std::string& line) {
  const char* blanks = " \t\n\v\f\r";
  const size_t first = line.find_first_not_of(blanks);
  if (first == std::string::npos) return std::string();
  return line.substr(first, line.find_last_not_of(blanks) - first + 1);
}

// One line as the library's stream reading takes it: a symbol and a number,
// or a number alone for the space; anything after the number is fatal.
bool ReadTokenLine(const std::string& line, std::string& symbol) {
  std::istringstream in(line);
  in >> symbol;  // a blank line leaves the previous symbol, and counts as the space
  if (in.eof()) {
    symbol = " ";
    return true;
  }
  int32_t id = 0;
  in >> id;
  in >> std::ws;
  return in.eof();
}

// espeak-ng starts from the first eight bytes of its phoneme data: the data
// version (little-endian) and the sample rate. Another version ends the
// process inside espeak-ng, another rate inside the library, which expects
// 22050 Hz of it. A directory without the file the library refuses itself
// (it returns no engine).
constexpr uint32_t kEspeakDataVersion = 0x014801;
constexpr uint32_t kEspeakSampleRate = 22050;
constexpr size_t kPhondataHeaderBytes = 8;

std::string HexNumber(uint32_t value) {
  char text[16];
  FormatText(text, sizeof(text), "0x%06X", value);
  return text;
}

}  // namespace

// The styles of every speaker: floats [speakers][rows][dim], exactly. A
// count beyond 32 bits (which the library's arithmetic would wrap) never fits.
bool VoicesFileFits(const std::wstring& voicesFile, int64_t rows, int64_t dim, int64_t speakers,
                    std::string& error) {
  uint64_t size = 0;
  if (!FileSizeBytes(voicesFile, size)) return true;  // the library reports an unreadable file
  const double floats = static_cast<double>(rows) * static_cast<double>(dim) *
                        static_cast<double>(speakers);
  const bool countable = floats >= 0 && floats <= INT32_MAX;
  const uint64_t expected = countable ? static_cast<uint64_t>(floats) * sizeof(float) : 0;
  if (countable && size == expected) return true;
  error = "voices file " + WideToUtf8(voicesFile) + " has " + std::to_string(size) +
          " bytes, but the model's metadata needs " +
          (countable ? std::to_string(expected) : std::string("more than the library can count"));
  return false;
}

bool TokensAreReadable(const std::wstring& tokensFile, TokenReader reader, std::string& error) {
  std::string bytes;
  if (!ReadWholeFile(tokensFile, bytes)) return true;  // the library reports that itself
  std::istringstream in(bytes);
  const std::string file = WideToUtf8(tokensFile);
  std::set<std::string> seen;
  std::string line;
  std::string symbol;
  for (size_t number = 1; std::getline(in, line); ++number) {
    const std::string where = "tokens file " + file + " line " + std::to_string(number);
    if (reader == TokenReader::kSymbolTable) line = TrimmedLine(line);
    if (!ReadTokenLine(line, symbol)) {
      error = where + " is not a symbol and a number: " + line;
      return false;
    }
    if (SkippedByReader(reader, symbol)) continue;
    if (CountCodePoints(symbol) != 1) {
      error = where + ": the symbol " + symbol + " is more than one character";
      return false;
    }
    if (reader == TokenReader::kSymbolTable) continue;
    if (!seen.insert(symbol).second) {
      error = where + ": the symbol " + (symbol == " " ? "for the space" : symbol) +
              " is there twice";
      return false;
    }
  }
  return true;
}

bool EspeakDataStarts(const std::wstring& dataDir, std::string& error) {
  if (dataDir.empty()) return true;
  FilePtr file(_wfopen((dataDir + L"\\phondata").c_str(), L"rb"));
  if (!file) return true;
  unsigned char header[kPhondataHeaderBytes] = {};
  const size_t count = fread(header, 1, sizeof(header), file.get());
  uint32_t version = 0;
  uint32_t rate = 0;
  for (size_t i = 0; i < 4; ++i) {
    version |= static_cast<uint32_t>(header[i]) << (8 * i);
    rate |= static_cast<uint32_t>(header[i + 4]) << (8 * i);
  }
  if (count == sizeof(header) && version == kEspeakDataVersion && rate == kEspeakSampleRate) {
    return true;
  }
  const std::string found = count == sizeof(header)
                                ? "version " + HexNumber(version) + " at " +
                                      std::to_string(rate) + " Hz"
                                : std::string("fewer than 8 bytes");
  error = "espeak-ng data " + WideToUtf8(dataDir) + " is not what the speech library reads: "
          "its phondata has " + found + ", the library needs version " +
          HexNumber(kEspeakDataVersion) + " at " + std::to_string(kEspeakSampleRate) + " Hz";
  return false;
}

}  // namespace parlix
