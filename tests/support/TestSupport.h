// Small helpers shared by the tests: scratch directories, file contents and
// the places of the build's artefacts. Independent of the plug-in's code, so
// integration tests can use them and still reach the plug-in only through the
// built DLL.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// A fresh directory under the temp folder, removed with everything in it.
class ScratchDir {
 public:
  explicit ScratchDir(const std::wstring& name = L"parlix-test");
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::wstring& path() const { return path_; }
  std::wstring operator/(const std::wstring& relative) const { return path_ + L"\\" + relative; }

 private:
  std::wstring path_;
};

// The entries of a directory other than "." and "..", in listing order.
std::vector<WIN32_FIND_DATAW> ListDirectory(const std::wstring& dir);
bool IsDirectory(const WIN32_FIND_DATAW& entry);

void RemoveTree(const std::wstring& path);
bool MakeDirectories(const std::wstring& path);
bool WriteTextFile(const std::wstring& path, const std::string& content);
bool ReadFileBytes(const std::wstring& path, std::string& content);
bool CopyTree(const std::wstring& from, const std::wstring& to);

// Directory of an unpacked sherpa-onnx npm package, e.g.
// SherpaPackageDir(L"sherpa-onnx-win-ia32", L"1.13.8").
std::wstring SherpaPackageDir(const std::wstring& package, const std::wstring& version);
// The real 32-bit 1.13.8 library directory.
std::wstring SherpaLibraryDir();
// Root of the generated test voices.
std::wstring TestVoicesDir();
// Directory of a stand-in sherpa-onnx DLL pair built for the tests: "full",
// "no-generate" (without SherpaOnnxOfflineTtsGenerateWithConfig) or
// "missing-two" (without SherpaOnnxOfflineTtsNumSpeakers and
// SherpaOnnxDestroyOfflineTtsGeneratedAudio).
std::wstring StandinLibraryDir(const std::wstring& variant);
// A model file for the stand-in library: its behaviour lines (see
// standin/StandinSherpa.cpp) inside the frame of an ONNX model that the
// plug-in's model check reads as a character voice (the metadata such a
// voice needs, and a graph field holding the lines, each on a line of its
// own, where the stand-in finds them).
std::string StandinModel(const std::string& behaviour);
// Makes OutputDebugStringA a no-op for this test program. GoogleTest sends
// every failure there too, which raises an exception in the calling thread;
// under the qemu user-mode emulation that runs the tests, an exception on the
// main thread after any other thread has existed crashes the process, so a
// failing worker test would end its program instead of reporting. Call before
// starting a worker. Returns false when the import was not found.
bool SilenceDebuggerOutput();

// Build output directory (Parlix.dll and the test programs).
std::wstring BinDir();
// Both release zips unpacked into one folder (by the release_package test).
std::wstring ReleaseUnpackedDir();

}  // namespace testing_support
