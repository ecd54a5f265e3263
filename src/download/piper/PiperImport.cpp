/*
 * Installs a Piper voice from local files by building a complete voice folder in a temporary place
 * and then swapping it into the data directory. One state object passes through the steps: checks
 * that write nothing, the model copy with new metadata, the tokens, description and espeak-ng
 * data, and last the swap. Each step runs only if the one before it succeeded. The temporary
 * folder is removed however the import ends, so the steps leave their partial output behind.
 */
#include "download/piper/PiperImport.h"

#include "download/ArchiveInstaller.h"
#include "util/files/DirectoryTree.h"
#include "util/files/FileUtil.h"
#include "util/files/OnnxMetadata.h"
#include "util/PathUtil.h"
#include "util/text/TextUtil.h"

#include <windows.h>

#include <vector>

namespace parlix {
namespace {

// The model lands in the built folder as NAME.onnx, beside tokens.txt and the espeak-ng-data
// folder.
constexpr wchar_t kModelSuffix[] = L".onnx";
constexpr wchar_t kEspeakDirName[] = L"espeak-ng-data";
constexpr wchar_t kTokensName[] = L"tokens.txt";

std::string Utf8Name(const std::wstring& path) { return WideToUtf8(LastPathComponent(path)); }

// The metadata the library reads for a Piper voice. The copy of the model
// keeps none of the model's own entries, so these are the only ones.
ModelMetadata LibraryMetadata(const PiperDescription& description) {
  // The values come from the checked description, so a stated rate of 22500 is written as "22050",
  // and a voice without num_speakers gets "1".
  return {{"model_type", "vits"},
          {"comment", "piper"},
          {"language", description.language},
          {"voice", description.espeakVoice},
          {"version", "1"},
          {"has_espeak", "1"},
          {"n_speakers", std::to_string(description.speakers)},
          {"sample_rate", std::to_string(description.sampleRate)}};
}

// The import's state: the files, where the voice is built, how to report.
struct Import : InstallReport {
  PiperVoiceFiles files;
  PiperDescription description;
  // The data folder of a voice already installed; it is only copied from.
  std::wstring espeakData;
  std::wstring top;     // "vits-piper-NAME"
  std::wstring tmpDir;  // the installer's temporary folder
  // Set only after Prepare, which determines top.
  std::wstring built;   // tmpDir\top
};

// Refuses what can be refused before a byte is written.
ResultCode Prepare(Import& x, const std::wstring& chosen, const std::wstring& dataDirectory,
                   bool& needsEspeakData) {
  // Finds the voice's name and files, on which the checks below depend.
  if (!FindPiperVoiceFiles(chosen, x.files, *x.error)) return ResultCode::Error;
  if (!PiperVoiceDirectoryName(x.files.name, x.top)) {
    return x.Fail("the voice name \"" + WideToUtf8(x.files.name) +
                  "\" cannot be a folder name inside the data directory");
  }
  if (!ReadPiperDescription(x.files, x.description, *x.error)) return ResultCode::Error;
  if (!FindInstalledEspeakData(dataDirectory, x.espeakData)) {
    // Set only on this path, so the caller can tell missing espeak-ng data from the other errors.
    needsEspeakData = true;
    return x.Fail("a Piper voice needs espeak-ng data, and no installed voice has it");
  }
  // espeak-ng is asked for this voice before every text; one it lacks (or a
  // path leading out of its data) would fail each of them.
  if (!HasEspeakVoice(x.espeakData, x.description.espeakVoice)) {
    return x.Fail(Utf8Name(x.files.description) + ": the espeak-ng voice \"" +
                  x.description.espeakVoice + "\" is not in the espeak-ng data " +
                  WideToUtf8(x.espeakData));
  }
  return ResultCode::Ok;
}

ResultCode CopyModel(Import& x) {
  uint64_t total = 0;
  FileSizeBytes(x.files.model, total);  // unknown size: progress without a total
  const std::wstring target = x.built + L"\\" + x.files.name + kModelSuffix;
  // The callback reports progress and also carries the cancel: returning false asks the copy to
  // stop. The total is the source model's size, while the copy differs from it by its metadata.
  const OnnxFileCode code = CopyOnnxWithMetadata(
      x.files.model, target, LibraryMetadata(x.description), [&x, total](uint64_t written) {
        if (x.progress != nullptr) x.progress(x.userData, written, total);
        return !IsCancelRequested(x.cancel);
      });
  switch (code) {
    case OnnxFileCode::kOk:
      return ResultCode::Ok;
    case OnnxFileCode::kCancelled:
      return x.Cancel();
    case OnnxFileCode::kNotOnnx:
      return x.Fail(Utf8Name(x.files.model) + " is not an ONNX model Parlix can read");
    case OnnxFileCode::kCannotOpen:
      return x.Fail("cannot read " + WideToUtf8(x.files.model));
    case OnnxFileCode::kCannotWrite:
      // Leaves the switch for the shared message below, which also covers a code that is not
      // listed.
      break;
  }
  return x.Fail("failed to write " + WideToUtf8(target));
}

ResultCode WriteCompanions(Import& x) {
  const std::string tokens = PiperTokensText(x.description);
  const std::wstring tokensPath = x.built + L"\\" + kTokensName;
  // The tokens are generated from the parsed map, so they hold one id for each symbol.
  if (WriteFileBytes(tokensPath, std::vector<uint8_t>(tokens.begin(), tokens.end())) != kWriteOk) {
    return x.Fail("failed to write " + WideToUtf8(tokensPath));
  }
  const std::wstring description = x.built + L"\\" + LastPathComponent(x.files.description);
  // Keeps the description's own file name; FALSE lets CopyFileW replace an existing file.
  if (!CopyFileW(x.files.description.c_str(), description.c_str(), FALSE)) {
    return x.Fail("failed to write " + WideToUtf8(description));
  }
  const bool copied = CopyDirectoryTree(x.espeakData, x.built + L"\\" + kEspeakDirName,
                                        [&x]() { return !IsCancelRequested(x.cancel); });
  // Looked at before the copy's result, so that a cancelled copy is reported as cancelled and not
  // as failed. A cancel that arrives just as the copy ends counts too.
  if (IsCancelRequested(x.cancel)) return x.Cancel();
  if (!copied) return x.Fail("cannot copy the espeak-ng data of " + WideToUtf8(x.espeakData));
  return ResultCode::Ok;
}

ResultCode Build(Import& x) {
  // Comes first because the temporary folder was removed at the start and the later steps write
  // straight into this one.
  if (!CreateDirectoryTree(x.built)) {
    return x.Fail("cannot create directory " + WideToUtf8(x.built));
  }
  ResultCode result = CopyModel(x);
  if (result == ResultCode::Ok) result = WriteCompanions(x);
  return result;
}

}  // namespace

// The top directory is named only after a successful swap; on failure it stays empty and the error
// tells why.
ResultCode ImportPiperVoice(const std::wstring& chosen, const std::wstring& dataDirectory,
                            std::wstring& topDirectory, ProgressCallback progress, void* userData,
                            CancelFlag cancel, std::string& error, bool& needsEspeakData) {
  topDirectory.clear();
  needsEspeakData = false;
  Import x;
  x.progress = progress;
  x.userData = userData;
  x.cancel = cancel;
  // Has to be set before Prepare, which dereferences it.
  x.error = &error;
  x.tmpDir = InstallTmpDir(dataDirectory);
  RemoveDirectoryTree(x.tmpDir);  // a leftover of an interrupted run
  ResultCode result = ResultCode::Error;
  try {
    result = Prepare(x, chosen, dataDirectory, needsEspeakData);
    // After a failed Prepare the top may be empty, but then the path is not used.
    x.built = x.tmpDir + L"\\" + x.top;
    if (result == ResultCode::Ok) result = Build(x);
    // The data directory gets the voice only here, once all its files are complete.
    if (result == ResultCode::Ok) result = SwapIntoPlace(dataDirectory, x.tmpDir, x.top, error);
    if (result == ResultCode::Ok) topDirectory = x.top;
  } catch (...) {
    // A throw, such as from a failed allocation, would skip the removal below, so the folder is
    // removed here before the exception goes on to the caller.
    RemoveDirectoryTree(x.tmpDir);
    throw;
  }
  RemoveDirectoryTree(x.tmpDir);
  return result;
}

}  // namespace parlix
