#include "download/ArchiveInstaller.h"

#include "util/FindFiles.h"
#include "util/Owners.h"
#include "util/PathUtil.h"
#include "util/TextUtil.h"

#include <bzlib.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace parlix {
namespace {

constexpr size_t kBlockSize = 512;
constexpr uint64_t kMaxLongHeader = 65536;

// Header fields: offset and length.
constexpr size_t kNameOffset = 0, kNameLength = 100;
constexpr size_t kSizeOffset = 124, kSizeLength = 12;
constexpr size_t kChecksumOffset = 148, kChecksumLength = 8;
constexpr size_t kTypeOffset = 156;
constexpr size_t kMagicOffset = 257, kMagicLength = 6;
constexpr size_t kPrefixOffset = 345, kPrefixLength = 155;
constexpr char kUstarMagic[kMagicLength] = {'u', 's', 't', 'a', 'r', '\0'};

constexpr char kTypeLongName = 'L';
constexpr char kTypePax = 'x';
constexpr char kTypeDirectory = '5';

constexpr char kTruncatedText[] = "corrupted or truncated archive";
constexpr char kChecksumText[] = "corrupted archive (header checksum) or not a tar.bz2 file";
constexpr char kLongHeaderText[] = "corrupted archive (long header)";
constexpr char kCorruptedText[] = "corrupted archive";
constexpr char kUnsafePathText[] = "archive contains unsafe path: ";
constexpr char kTwoTopsText[] = "unexpected archive layout (more than one top directory)";
constexpr char kFileAtTopText[] = "unexpected archive layout (file outside the top directory)";
constexpr char kEmptyText[] = "empty archive";

constexpr wchar_t kInstallTmpName[] = L"\\.install-tmp";
constexpr wchar_t kInstallOldName[] = L"\\.install-old";

// ---- Decompression ---------------------------------------------------------

// Exact-size reads from the first bzip2 stream of the file; a second stream
// appended to the file is never read.
struct Bz2BlockReader {
  FILE* file = nullptr;
  BZFILE* bz = nullptr;
  bool endOfStream = false;
  bool error = false;
  size_t lastCount = 0;  // bytes delivered by the latest read request

  Bz2BlockReader() = default;
  Bz2BlockReader(const Bz2BlockReader&) = delete;
  Bz2BlockReader& operator=(const Bz2BlockReader&) = delete;
  ~Bz2BlockReader() { Close(); }

  void Close() {
    if (bz != nullptr) {
      int status = BZ_OK;
      BZ2_bzReadClose(&status, bz);
      bz = nullptr;
    }
    if (file != nullptr) {
      fclose(file);
      file = nullptr;
    }
  }
};

bool OpenReader(Bz2BlockReader& reader, const std::wstring& path) {
  reader.file = _wfopen(path.c_str(), L"rb");
  if (reader.file == nullptr) return false;
  int status = BZ_OK;
  reader.bz = BZ2_bzReadOpen(&status, reader.file, 0, 0, nullptr, 0);
  if (status != BZ_OK) {
    // The handle is freed by libbzip2 itself when opening fails.
    reader.bz = nullptr;
    return false;
  }
  return reader.bz != nullptr;
}

bool ReadExact(Bz2BlockReader& reader, uint8_t* buffer, size_t count) {
  reader.lastCount = 0;
  if (reader.endOfStream || reader.error) return false;
  while (reader.lastCount < count) {
    int status = BZ_OK;
    const int wanted = static_cast<int>(count - reader.lastCount);
    const int got = BZ2_bzRead(&status, reader.bz, buffer + reader.lastCount, wanted);
    if (status != BZ_OK && status != BZ_STREAM_END) {
      reader.error = true;
      return false;
    }
    if (got > 0) reader.lastCount += static_cast<size_t>(got);
    if (status == BZ_STREAM_END) {
      reader.endOfStream = true;
      return reader.lastCount == count;
    }
  }
  return true;
}

// ---- Header fields ---------------------------------------------------------

std::string FieldText(const uint8_t* block, size_t offset, size_t length) {
  const char* field = reinterpret_cast<const char*>(block + offset);
  const void* nul = std::memchr(field, 0, length);
  return std::string(field, nul ? static_cast<const char*>(nul) - field : length);
}

bool IsZeroBlock(const uint8_t* block) {
  return std::all_of(block, block + kBlockSize, [](uint8_t byte) { return byte == 0; });
}

// Unsigned bytes, the checksum field counted as blanks. A header summed over
// signed bytes (an old tar bug) does not match for non-ASCII names.
bool ChecksumMatches(const uint8_t* block) {
  uint64_t sum = 0;
  for (size_t i = 0; i < kBlockSize; ++i) {
    const bool inChecksum = i >= kChecksumOffset && i < kChecksumOffset + kChecksumLength;
    sum += inChecksum ? 0x20u : block[i];
  }
  return ParseTarNumber(block + kChecksumOffset, kChecksumLength) == sum;
}

// The name field, joined to the prefix field of a POSIX ustar header (a GNU
// header has "ustar  " as its magic and no prefix).
std::string HeaderName(const uint8_t* block) {
  std::string name = FieldText(block, kNameOffset, kNameLength);
  if (std::memcmp(block + kMagicOffset, kUstarMagic, kMagicLength) == 0) {
    const std::string prefix = FieldText(block, kPrefixOffset, kPrefixLength);
    if (!prefix.empty()) name = prefix + "/" + name;
  }
  return name;
}

// Rounded up to whole blocks; a size beyond any stream saturates instead of
// wrapping around, so reading it fails as a truncated entry.
uint64_t PaddedLength(uint64_t size) {
  const uint64_t mask = kBlockSize - 1;
  if (size > UINT64_MAX - mask) return UINT64_MAX & ~mask;
  return (size + mask) & ~mask;
}

// The value of the first "path=" record of pax extended header data, or "".
// Records are "<length> key=value\n", the length counting the whole record;
// a malformed record ends the scan.
std::string PaxPath(const std::string& data) {
  static const std::string kPathKey = "path=";
  size_t position = 0;
  while (position < data.size()) {
    const size_t blank = data.find(' ', position);
    if (blank == std::string::npos) break;
    uint64_t length = 0;
    for (size_t i = position; i < data.size() && data[i] >= '0' && data[i] <= '9'; ++i) {
      length = length * 10 + static_cast<uint64_t>(data[i] - '0');
      if (length > data.size()) break;
    }
    if (length == 0 || length > data.size() - position) break;
    const size_t end = position + static_cast<size_t>(length);  // one past the newline
    if (blank >= end - 1 || data[end - 1] != '\n') break;
    const std::string record = data.substr(blank + 1, end - 1 - (blank + 1));
    if (record.compare(0, kPathKey.size(), kPathKey) == 0) return record.substr(kPathKey.size());
    position = end;
  }
  return std::string();
}

bool IsRegularFileType(char type) { return type == '0' || type == '\0' || type == '7'; }

// ---- Names -----------------------------------------------------------------

bool IsDeviceDigit(wchar_t c) {
  return (c >= L'0' && c <= L'9') || c == L'\u00B9' || c == L'\u00B2' || c == L'\u00B3';
}

// Windows opens a device for these base names whatever the extension; like
// Windows, blanks before the extension do not hide the name ("CON .txt").
bool IsReservedDeviceName(const std::wstring& component) {
  std::wstring base = component.substr(0, component.find(L'.'));
  while (!base.empty() && base.back() == L' ') base.pop_back();
  if (!base.empty()) CharUpperBuffW(&base[0], static_cast<DWORD>(base.size()));
  static const wchar_t* const kDevices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
  for (const wchar_t* device : kDevices) {
    if (base == device) return true;
  }
  return base.size() == 4 && (base.compare(0, 3, L"COM") == 0 || base.compare(0, 3, L"LPT") == 0) &&
         IsDeviceDigit(base[3]);
}

bool HasForbiddenCharacter(const std::wstring& component) {
  return std::any_of(component.begin(), component.end(), [](wchar_t c) {
    return c < 0x20 || std::wcschr(L"<>:\"|?*", c) != nullptr;
  });
}

// Empty and "." components are dropped by the caller and pass here.
bool IsSafeComponent(const std::wstring& component) {
  if (component.empty() || component == L".") return true;
  if (component == L"..") return false;
  if (component.back() == L' ' || component.back() == L'.') return false;
  if (IsReservedDeviceName(component)) return false;
  return !HasForbiddenCharacter(component);
}

std::wstring FirstComponent(const std::wstring& relative) {
  return relative.substr(0, relative.find(L'\\'));
}

// The installer's own working folders cannot be voices: the next
// installation would delete them.
bool IsWorkingFolderName(const std::wstring& top) {
  return CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, top.c_str(), -1, kInstallTmpName + 1,
                        -1) == CSTR_EQUAL ||
         CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, top.c_str(), -1, kInstallOldName + 1,
                        -1) == CSTR_EQUAL;
}

// ---- Extraction ------------------------------------------------------------

struct Extraction {
  Bz2BlockReader reader;
  std::wstring tmpDir;
  std::wstring topName;
  std::string pendingLongName;
  std::vector<uint8_t> chunk = std::vector<uint8_t>(ReadBufferSize);
  uint64_t bytesWritten = 0;
  ProgressCallback progress = nullptr;
  void* userData = nullptr;
  CancelFlag cancel = nullptr;
  std::string* error = nullptr;

  ResultCode Fail(const std::string& text) {
    *error = text;
    return ResultCode::Error;
  }
  ResultCode Cancel() {
    *error = kCancelledText;
    return ResultCode::Cancelled;
  }
};

// Reads and drops an entry's data.
ResultCode SkipData(Extraction& x, uint64_t padded) {
  while (padded > 0) {
    const size_t count = static_cast<size_t>(std::min<uint64_t>(x.chunk.size(), padded));
    if (!ReadExact(x.reader, x.chunk.data(), count)) return x.Fail(kCorruptedText);
    padded -= count;
  }
  return ResultCode::Ok;
}

// A GNU long name or a pax header: it names the next entry.
ResultCode ReadLongHeader(Extraction& x, char type, uint64_t size, uint64_t padded) {
  if (size > kMaxLongHeader) return x.Fail(kLongHeaderText);
  std::string data(static_cast<size_t>(padded), '\0');
  if (padded > 0 &&
      !ReadExact(x.reader, reinterpret_cast<uint8_t*>(&data[0]), static_cast<size_t>(padded))) {
    return x.Fail(kCorruptedText);
  }
  data.resize(static_cast<size_t>(size));
  if (type == kTypeLongName) {
    x.pendingLongName = data.substr(0, data.find('\0'));
  } else {
    x.pendingLongName = PaxPath(data);
  }
  return ResultCode::Ok;
}

// Every entry must share one top directory, compared exactly (two names
// differing only in case are two directories in the archive but one on
// Windows), and files belong inside it.
ResultCode CheckTopDirectory(Extraction& x, const std::wstring& relative, bool isFile,
                             const std::string& name) {
  const std::wstring top = FirstComponent(relative);
  if (IsWorkingFolderName(top)) return x.Fail(kUnsafePathText + name);
  if (x.topName.empty()) {
    x.topName = top;
  } else if (x.topName != top) {
    return x.Fail(kTwoTopsText);
  }
  if (isFile && top.size() == relative.size()) return x.Fail(kFileAtTopText);
  return ResultCode::Ok;
}

ResultCode ExtractFile(Extraction& x, const std::wstring& relative, uint64_t size,
                       uint64_t padded) {
  const std::wstring target = x.tmpDir + L"\\" + relative;
  const size_t separator = target.rfind(L'\\');
  if (!CreateDirectoryTree(target.substr(0, separator))) {
    return x.Fail("cannot create directory for " + WideToUtf8(relative));
  }
  FilePtr file(_wfopen(target.c_str(), L"wb"));
  if (!file) return x.Fail("cannot create file " + WideToUtf8(target));
  bool writeFailed = false;
  while (padded > 0 && !writeFailed) {
    const size_t count = static_cast<size_t>(std::min<uint64_t>(x.chunk.size(), padded));
    if (!ReadExact(x.reader, x.chunk.data(), count)) return x.Fail(kCorruptedText);
    const size_t toWrite = static_cast<size_t>(std::min<uint64_t>(count, size));
    size_t written = 0;
    if (toWrite > 0) {
      written = fwrite(x.chunk.data(), 1, toWrite, file.get());
      if (written != toWrite) {
        *x.error = "failed to write " + WideToUtf8(target);
        writeFailed = true;
      }
    }
    padded -= count;
    size -= written;
    x.bytesWritten += written;
    if (x.progress != nullptr) x.progress(x.userData, x.bytesWritten, 0);
    if (IsCancelRequested(x.cancel)) return x.Cancel();
  }
  const bool closed = fclose(file.release()) == 0;
  if (writeFailed) return ResultCode::Error;
  if (!closed) return x.Fail("failed to write " + WideToUtf8(target));
  return ResultCode::Ok;
}

ResultCode ExtractEntry(Extraction& x, char type, const std::string& name, uint64_t size,
                        uint64_t padded) {
  std::wstring relative;
  if (!MakeSafeRelativePath(name, relative)) return x.Fail(kUnsafePathText + name);
  const bool isDirectory = type == kTypeDirectory;
  const ResultCode top = CheckTopDirectory(x, relative, !isDirectory, name);
  if (top != ResultCode::Ok) return top;
  if (!isDirectory) return ExtractFile(x, relative, size, padded);
  if (!CreateDirectoryTree(x.tmpDir + L"\\" + relative)) {
    return x.Fail("cannot create directory " + WideToUtf8(relative));
  }
  return SkipData(x, padded);
}

ResultCode HandleHeader(Extraction& x, const uint8_t* block) {
  if (!ChecksumMatches(block)) return x.Fail(kChecksumText);
  const uint64_t size = ParseTarNumber(block + kSizeOffset, kSizeLength);
  std::string name = HeaderName(block);
  if (!x.pendingLongName.empty()) {
    name.swap(x.pendingLongName);
    x.pendingLongName.clear();
  }
  const uint64_t padded = PaddedLength(size);
  const char type = static_cast<char>(block[kTypeOffset]);
  if (type == kTypeLongName || type == kTypePax) return ReadLongHeader(x, type, size, padded);
  if (!IsRegularFileType(type) && type != kTypeDirectory) return SkipData(x, padded);
  return ExtractEntry(x, type, name, size, padded);
}

ResultCode EndOfArchive(Extraction& x) {
  if (x.topName.empty()) return x.Fail(kEmptyText);
  return ResultCode::Ok;
}

// The archive ends with two zero blocks, or (written by tools that stop
// early) where the compressed stream ends after an entry or a zero block.
ResultCode ExtractEntries(Extraction& x) {
  uint8_t block[kBlockSize];
  int zeroBlocks = 0;
  for (;;) {
    if (IsCancelRequested(x.cancel)) return x.Cancel();
    if (!ReadExact(x.reader, block, kBlockSize)) {
      if (x.reader.error || x.reader.lastCount > 0) return x.Fail(kTruncatedText);
      if (zeroBlocks == 1 || !x.topName.empty()) return EndOfArchive(x);
      return x.Fail(kTruncatedText);
    }
    if (IsZeroBlock(block)) {
      if (++zeroBlocks == 2) return EndOfArchive(x);
      continue;
    }
    const ResultCode result = HandleHeader(x, block);
    if (result != ResultCode::Ok) return result;
    zeroBlocks = 0;
  }
}

ResultCode Extract(Extraction& x, const std::wstring& archivePath) {
  if (!OpenReader(x.reader, archivePath)) {
    return x.Fail("cannot open archive " + WideToUtf8(archivePath));
  }
  if (!CreateDirectoryTree(x.tmpDir)) {
    return x.Fail("cannot create directory " + WideToUtf8(x.tmpDir));
  }
  const ResultCode result = ExtractEntries(x);
  x.reader.Close();
  return result;
}

// Moves the extracted directory to dataDirectory\<top>. An existing voice
// directory is moved aside first and restored when the second move fails.
// Only directories are ever replaced: a file of the data directory (the
// speech library, say) is never moved or deleted by an archive.
ResultCode SwapIntoPlace(const std::wstring& dataDirectory, const std::wstring& tmpDir,
                         const std::wstring& top, std::string& error) {
  const std::wstring target = dataDirectory + L"\\" + top;
  const std::wstring oldDir = InstallOldDir(dataDirectory);
  const DWORD attributes = GetFileAttributesW(target.c_str());
  const bool replacing = attributes != INVALID_FILE_ATTRIBUTES;
  if (replacing) {
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      error = "cannot replace existing " + WideToUtf8(target) + " (not a directory)";
      return ResultCode::Error;
    }
    RemoveDirectoryTree(oldDir);
    if (!MoveFileW(target.c_str(), oldDir.c_str())) {
      error = "cannot replace existing " + WideToUtf8(target) + " (files in use?)";
      return ResultCode::Error;
    }
  }
  const std::wstring extracted = tmpDir + L"\\" + top;
  if (!MoveFileW(extracted.c_str(), target.c_str())) {
    error = "cannot move extracted files to " + WideToUtf8(target);
    if (replacing) MoveFileW(oldDir.c_str(), target.c_str());
    return ResultCode::Error;
  }
  if (replacing) RemoveDirectoryTree(oldDir);
  return ResultCode::Ok;
}

}  // namespace

std::wstring InstallTmpDir(const std::wstring& dataDirectory) {
  return dataDirectory + kInstallTmpName;
}

std::wstring InstallOldDir(const std::wstring& dataDirectory) {
  return dataDirectory + kInstallOldName;
}

uint64_t ParseTarNumber(const uint8_t* field, size_t length) {
  uint64_t value = 0;
  if (length == 0) return 0;
  if (field[0] & 0x80) {
    for (size_t i = 1; i < length; ++i) value = (value << 8) | field[i];
    return value;
  }
  for (size_t i = 0; i < length && field[i] != 0; ++i) {
    if (field[i] >= '0' && field[i] <= '7') value = value * 8 + (field[i] - '0');
  }
  return value;
}

bool MakeSafeRelativePath(const std::string& name, std::wstring& relative) {
  if (name.empty() || name.find('\0') != std::string::npos) return false;
  std::wstring path = Utf8ToWide(name);
  if (path.empty()) return false;
  std::replace(path.begin(), path.end(), L'/', L'\\');
  if (path[0] == L'\\') return false;
  std::wstring joined;
  size_t start = 0;
  for (;;) {
    const size_t end = path.find(L'\\', start);
    const std::wstring component = path.substr(start, end - start);
    if (!IsSafeComponent(component)) return false;
    if (!component.empty() && component != L".") {
      if (!joined.empty()) joined += L'\\';
      joined += component;
    }
    if (end == std::wstring::npos) break;
    start = end + 1;
  }
  if (joined.empty()) return false;
  relative = joined;
  return true;
}

void RemoveDirectoryTree(const std::wstring& path) {
  if (path.size() < 4) return;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    std::vector<WIN32_FIND_DATAW> entries;
    ForEachFindEntry(path + L"\\*", [&entries](const WIN32_FIND_DATAW& entry) {
      const std::wstring name = entry.cFileName;
      if (name != L"." && name != L"..") entries.push_back(entry);
      return true;
    });
    for (const WIN32_FIND_DATAW& entry : entries) {
      const std::wstring child = path + L"\\" + entry.cFileName;
      if (IsDirectoryEntry(entry) && !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        RemoveDirectoryTree(child);
      } else {
        SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(child.c_str());
      }
    }
  }
  RemoveDirectoryW(path.c_str());
}

bool CreateDirectoryTree(const std::wstring& path) {
  if (path.empty() || DirectoryExists(path)) return true;
  const size_t separator = path.rfind(L'\\');
  if (separator != std::wstring::npos && separator >= 3) {
    if (!CreateDirectoryTree(path.substr(0, separator))) return false;
  }
  if (CreateDirectoryW(path.c_str(), nullptr)) return true;
  // Made meanwhile by someone else is fine; a file of that name is not.
  return GetLastError() == ERROR_ALREADY_EXISTS && DirectoryExists(path);
}

ResultCode InstallArchive(const std::wstring& archivePath, const std::wstring& dataDirectory,
                          std::wstring& topDirectory, ProgressCallback progress, void* userData,
                          CancelFlag cancel, std::string& error) {
  const std::wstring tmpDir = InstallTmpDir(dataDirectory);
  RemoveDirectoryTree(tmpDir);  // a leftover of an interrupted run
  topDirectory.clear();
  ResultCode result;
  try {
    Extraction x;
    x.tmpDir = tmpDir;
    x.progress = progress;
    x.userData = userData;
    x.cancel = cancel;
    x.error = &error;
    result = Extract(x, archivePath);
    if (result == ResultCode::Ok) result = SwapIntoPlace(dataDirectory, tmpDir, x.topName, error);
    if (result == ResultCode::Ok) topDirectory = x.topName;
  } catch (...) {
    RemoveDirectoryTree(tmpDir);
    throw;
  }
  RemoveDirectoryTree(tmpDir);
  return result;
}

}  // namespace parlix
