// What the built Parlix.dll looks like from outside: its exports, imports,
// version information and icon.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

class DllImage : public testing::Test {
 protected:
  void SetUp() override {
    path_ = testing_support::BinDir() + L"\\Parlix.dll";
    module_ = LoadLibraryExW(path_.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(module_, nullptr);
    base_ = reinterpret_cast<const uint8_t*>(module_);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base_);
    nt_ = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base_ + dos->e_lfanew);
  }
  void TearDown() override {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  template <typename T>
  const T* At(DWORD rva) const { return reinterpret_cast<const T*>(base_ + rva); }
  const IMAGE_DATA_DIRECTORY& Directory(int index) const {
    return nt_->OptionalHeader.DataDirectory[index];
  }

  std::wstring path_;
  HMODULE module_ = nullptr;
  const uint8_t* base_ = nullptr;
  const IMAGE_NT_HEADERS32* nt_ = nullptr;
};

TEST_F(DllImage, Is32BitWithExactlyTheEntryPointUnderTwoNames) {
  EXPECT_EQ(nt_->FileHeader.Machine, IMAGE_FILE_MACHINE_I386);
  const auto* exports = At<IMAGE_EXPORT_DIRECTORY>(Directory(IMAGE_DIRECTORY_ENTRY_EXPORT).VirtualAddress);
  EXPECT_STREQ(At<char>(exports->Name), "Parlix.dll");
  EXPECT_EQ(exports->Base, 1u);
  ASSERT_EQ(exports->NumberOfFunctions, 2u);
  ASSERT_EQ(exports->NumberOfNames, 2u);
  const DWORD* names = At<DWORD>(exports->AddressOfNames);
  const WORD* ordinals = At<WORD>(exports->AddressOfNameOrdinals);
  const DWORD* functions = At<DWORD>(exports->AddressOfFunctions);
  std::vector<std::pair<std::string, DWORD>> byName;
  for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
    byName.emplace_back(At<char>(names[i]), ordinals[i] + exports->Base);
  }
  std::sort(byName.begin(), byName.end());
  const std::vector<std::pair<std::string, DWORD>> expected = {{"VrelPluginInit", 1},
                                                              {"VrelPluginInit@8", 2}};
  EXPECT_EQ(byName, expected);
  EXPECT_EQ(functions[0], functions[1]) << "both names lead to the same function";
}

TEST_F(DllImage, ImportsOnlyWindowsSystemDlls) {
  const std::set<std::string> system = {
      "kernel32.dll", "user32.dll", "gdi32.dll",   "comctl32.dll", "comdlg32.dll",
      "shell32.dll",  "ole32.dll",  "winmm.dll",   "winhttp.dll",  "msvcrt.dll",
      "advapi32.dll", "version.dll", "shlwapi.dll", "oleaut32.dll", "oleacc.dll",
  };
  const auto* import = At<IMAGE_IMPORT_DESCRIPTOR>(Directory(IMAGE_DIRECTORY_ENTRY_IMPORT).VirtualAddress);
  std::vector<std::string> dlls;
  for (; import->Name != 0; ++import) {
    std::string name = At<char>(import->Name);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    dlls.push_back(name);
    EXPECT_EQ(system.count(name), 1u) << "imports " << name;
  }
  EXPECT_FALSE(dlls.empty());
}

TEST_F(DllImage, CarriesVersionOneAndItsIcon) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path_.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<uint8_t> info(size);
  ASSERT_TRUE(GetFileVersionInfoW(path_.c_str(), 0, size, info.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
  wchar_t* text = nullptr;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\StringFileInfo\\040904b0\\InternalName",
                             reinterpret_cast<void**>(&text), &length));
  EXPECT_STREQ(text, L"Parlix.dll");

  // Icon group 100 with 16, 32 and 48 pixel images.
  HRSRC group = FindResourceW(module_, MAKEINTRESOURCEW(100), RT_GROUP_ICON);
  ASSERT_NE(group, nullptr);
  const uint8_t* dir = static_cast<const uint8_t*>(LockResource(LoadResource(module_, group)));
  ASSERT_NE(dir, nullptr);
  const WORD count = *reinterpret_cast<const WORD*>(dir + 4);
  std::set<int> sizes;
  for (WORD i = 0; i < count; ++i) sizes.insert(dir[6 + i * 14]);
  EXPECT_EQ(sizes, (std::set<int>{16, 32, 48}));
  for (int pixels : {16, 32, 48}) {
    HICON icon = static_cast<HICON>(
        LoadImageW(module_, MAKEINTRESOURCEW(100), IMAGE_ICON, pixels, pixels, 0));
    EXPECT_NE(icon, nullptr) << pixels;
    if (icon != nullptr) DestroyIcon(icon);
  }
}

}  // namespace
