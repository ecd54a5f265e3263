#include "TestSupport.h"

#include "ImportPatch.h"
#include "TestConfig.h"

#include <windows.h>

#include <cstdio>
#include <functional>

namespace testing_support {

namespace {

// Must keep the signature and calling convention of OutputDebugStringA, because callers reach it
// through the patched import.
void WINAPI IgnoreDebuggerOutput(LPCSTR) {}

}  // namespace

bool SilenceDebuggerOutput() {
  return ReplaceImport("OutputDebugStringA", reinterpret_cast<const void*>(&IgnoreDebuggerOutput));
}

ScratchDir::ScratchDir(const std::wstring& name) {
  wchar_t temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH, temp);
  static LONG counter = 0;
  // The process id separates test programs running at the same time, the serial separates objects
  // within one program.
  const LONG serial = InterlockedIncrement(&counter);
  path_ = std::wstring(temp) + name + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
          std::to_wstring(serial);
  // Windows reuses process ids, so an earlier program may have left a directory of this name.
  RemoveTree(path_);
  MakeDirectories(path_);
}

ScratchDir::~ScratchDir() { RemoveTree(path_); }

// The test helpers keep their own listing: integration tests link none of
// the plug-in's code.
std::vector<WIN32_FIND_DATAW> ListDirectory(const std::wstring& dir) {
  std::vector<WIN32_FIND_DATAW> entries;
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW((dir + L"\\*").c_str(), &entry);
  // A missing directory gives an empty list, so RemoveTree on a missing path does no harm.
  if (find == INVALID_HANDLE_VALUE) return entries;
  do {
    const std::wstring name = entry.cFileName;
    if (name != L"." && name != L"..") entries.push_back(entry);
  } while (FindNextFileW(find, &entry));
  FindClose(find);
  return entries;
}

bool IsDirectory(const WIN32_FIND_DATAW& entry) {
  return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

static void ForEachChild(const std::wstring& dir,
                         const std::function<void(const WIN32_FIND_DATAW&)>& visit) {
  for (const WIN32_FIND_DATAW& entry : ListDirectory(dir)) visit(entry);
}

void RemoveTree(const std::wstring& path) {
  ForEachChild(path, [&](const WIN32_FIND_DATAW& entry) {
    const std::wstring child = path + L"\\" + entry.cFileName;
    if (IsDirectory(entry)) {
      RemoveTree(child);
    } else {
      // DeleteFileW refuses a read-only file.
      SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(child.c_str());
    }
  });
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  // Comes last because RemoveDirectoryW takes only an empty directory.
  RemoveDirectoryW(path.c_str());
}

bool MakeDirectories(const std::wstring& path) {
  if (path.empty()) return false;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const size_t separator = path.find_last_of(L"\\/");
  // For "C:\a" the separator is at index 2, so the recursion stops before it would try to create
  // "C:".
  if (separator != std::wstring::npos && separator > 2) MakeDirectories(path.substr(0, separator));
  return CreateDirectoryW(path.c_str(), nullptr) != 0 || GetLastError() == ERROR_ALREADY_EXISTS;
}

bool WriteTextFile(const std::wstring& path, const std::string& content) {
  FILE* file = _wfopen(path.c_str(), L"wb");
  if (file == nullptr) return false;
  const bool ok = fwrite(content.data(), 1, content.size(), file) == content.size();
  // The file is closed even after a short write, and a failed close counts as failure because
  // buffered bytes may be written only then.
  return fclose(file) == 0 && ok;
}

bool ReadFileBytes(const std::wstring& path, std::string& content) {
  content.clear();
  FILE* file = _wfopen(path.c_str(), L"rb");
  if (file == nullptr) return false;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), file)) > 0) content.append(buffer, n);
  fclose(file);
  return true;
}

bool CopyTree(const std::wstring& from, const std::wstring& to) {
  const DWORD attributes = GetFileAttributesW(from.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  if (!MakeDirectories(to)) return false;
  bool ok = true;
  ForEachChild(from, [&](const WIN32_FIND_DATAW& entry) {
    const std::wstring source = from + L"\\" + entry.cFileName;
    const std::wstring target = to + L"\\" + entry.cFileName;
    if (IsDirectory(entry)) {
      // The call stands left of && so that one failure doesn't stop the remaining entries from
      // being copied.
      ok = CopyTree(source, target) && ok;
    } else {
      ok = CopyFileW(source.c_str(), target.c_str(), FALSE) && ok;
    }
  });
  return ok;
}

std::wstring SherpaPackageDir(const std::wstring& package, const std::wstring& version) {
  return std::wstring(PARLIX_SHERPA_PACKAGES_DIR) + L"\\" + package + L"-" + version +
         L"\\package";
}

std::wstring SherpaLibraryDir() { return SherpaPackageDir(L"sherpa-onnx-win-ia32", L"1.13.8"); }

std::wstring TestVoicesDir() { return PARLIX_TEST_VOICES_DIR; }

std::wstring StandinLibraryDir(const std::wstring& variant) {
  return std::wstring(PARLIX_STANDIN_DIR) + L"\\" + variant;
}

namespace {

std::string Varint(size_t value) {
  std::string out;
  // Seven bits at a time, lowest first, with the top bit set while more follow: 300 becomes 0xAC
  // 0x02.
  for (; value >= 0x80; value >>= 7) out.push_back(static_cast<char>((value & 0x7F) | 0x80));
  out.push_back(static_cast<char>(value));
  return out;
}

std::string LengthField(int number, const std::string& payload) {
  // A protobuf tag with wire type 2. It is one byte, so number must not exceed 15; field 14 gives
  // 0x72.
  return static_cast<char>(number << 3 | 2) + Varint(payload.size()) + payload;
}

}  // namespace

std::string StandinModel(const std::string& behaviour) {
  const char* const metadata[][2] = {{"comment", "coqui"},       {"language", "English"},
                                     {"frontend", "characters"}, {"sample_rate", "16000"},
                                     {"n_speakers", "1"}};
  std::string model;
  for (const auto& entry : metadata) {
    // Field 14 of an ONNX model is a metadata entry with the key in field 1 and the value in field
    // 2.
    model += LengthField(14, LengthField(1, entry[0]) + LengthField(2, entry[1]));
  }
  return model + LengthField(7, "\n" + behaviour + "\n");
}

std::wstring BinDir() { return PARLIX_BIN_DIR; }
std::wstring ReleaseUnpackedDir() { return PARLIX_RELEASE_UNPACKED_DIR; }

}  // namespace testing_support
