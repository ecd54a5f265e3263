// What Parlix.dll looks like from outside: its exports, imports, version
// information and icon, both as the build leaves it and as the release zip
// ships it; and what sets the shipped one apart: stripped of its debug
// information, small, and naming the debug file that symbolises it.
#include "TestConfig.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

// The path helpers are plain functions rather than constants, so each path is built when a test
// asks for it.
std::wstring BuiltDll() { return testing_support::BinDir() + L"\\Parlix.dll"; }
// Unpacked from the release zips by the release_package test.
std::wstring ShippedDll() { return testing_support::ReleaseUnpackedDir() + L"\\plugins\\Parlix.dll"; }
// The debug file sits beside the shipped DLL in the unpacked tree, and the link test at the end
// computes its CRC over this file.
std::wstring ShippedDebugFile() {
  return testing_support::ReleaseUnpackedDir() + L"\\plugins\\Parlix.debug";
}

// One test parameter. It holds a function rather than a finished path, so registering the suite
// does not call into testing_support; SetUp does that when the test runs.
struct Image {
  const char* name;
  std::wstring (*path)();
};

// Maps the DLL named by the parameter and finds its PE headers, so that the tests can follow the
// image's own tables. The pointers handed out by At and Directory point into the mapping and end
// with TearDown.
class DllImage : public testing::TestWithParam<Image> {
 protected:
  void SetUp() override {
    path_ = GetParam().path();
    // This flag maps the file as an image, with sections at their virtual addresses, but neither
    // runs DllMain nor loads the imported DLLs. The tests therefore see the tables without
    // starting the plug-in.
    module_ = LoadLibraryExW(path_.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(module_, nullptr) << path_;
    base_ = reinterpret_cast<const uint8_t*>(module_);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base_);
    nt_ = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base_ + dos->e_lfanew);
  }
  void TearDown() override {
    // TearDown also runs after a fatal failure in SetUp, when there is no module to free.
    if (module_ != nullptr) FreeLibrary(module_);
  }
  // Turns an RVA into a pointer. This holds only for the mapped image: in the raw file a section's
  // offset can differ from its RVA, which is why ReadSections further down works with file offsets
  // instead. Nothing checks the range.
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

TEST_P(DllImage, Is32BitWithExactlyTheEntryPointUnderTwoNames) {
  EXPECT_EQ(nt_->FileHeader.Machine, IMAGE_FILE_MACHINE_I386);
  const auto* exports = At<IMAGE_EXPORT_DIRECTORY>(Directory(IMAGE_DIRECTORY_ENTRY_EXPORT).VirtualAddress);
  EXPECT_STREQ(At<char>(exports->Name), "Parlix.dll");
  EXPECT_EQ(exports->Base, 1u);
  // Both counts are asserted, not just expected, because the code below indexes functions[1] and
  // walks the names by count.
  ASSERT_EQ(exports->NumberOfFunctions, 2u);
  ASSERT_EQ(exports->NumberOfNames, 2u);
  const DWORD* names = At<DWORD>(exports->AddressOfNames);
  const WORD* ordinals = At<WORD>(exports->AddressOfNameOrdinals);
  const DWORD* functions = At<DWORD>(exports->AddressOfFunctions);
  std::vector<std::pair<std::string, DWORD>> byName;
  for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
    // The name ordinal table holds zero-based indexes into the function table; adding Base gives
    // the ordinal a caller would use. With Base 1, index 0 becomes ordinal 1.
    byName.emplace_back(At<char>(names[i]), ordinals[i] + exports->Base);
  }
  // Sorting makes the comparison independent of the order in the table. The undecorated name comes
  // first because it is a prefix of the other.
  std::sort(byName.begin(), byName.end());
  const std::vector<std::pair<std::string, DWORD>> expected = {{"VrelPluginInit", 1},
                                                              {"VrelPluginInit@8", 2}};
  EXPECT_EQ(byName, expected);
  // The entries are RVAs, so equal values mean one function exported twice, not two functions that
  // behave alike.
  EXPECT_EQ(functions[0], functions[1]) << "both names lead to the same function";
}

TEST_P(DllImage, ImportsOnlyWindowsSystemDlls) {
  const std::set<std::string> system = {
      "kernel32.dll", "user32.dll", "gdi32.dll",   "comctl32.dll", "comdlg32.dll",
      "shell32.dll",  "ole32.dll",  "winmm.dll",   "winhttp.dll",  "msvcrt.dll",
      "advapi32.dll", "version.dll", "shlwapi.dll", "oleaut32.dll", "oleacc.dll",
  };
  const auto* import = At<IMAGE_IMPORT_DESCRIPTOR>(Directory(IMAGE_DIRECTORY_ENTRY_IMPORT).VirtualAddress);
  std::vector<std::string> dlls;
  // The descriptor array has no count; an entry with a zero Name ends it.
  for (; import->Name != 0; ++import) {
    std::string name = At<char>(import->Name);
    // DLL names are case-insensitive, so KERNEL32.dll has to match the lower-case set. The cast to
    // unsigned char keeps std::tolower defined for negative char values.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    dlls.push_back(name);
    EXPECT_EQ(system.count(name), 1u) << "imports " << name;
  }
  // Without this an empty import table would pass, since the loop would check nothing.
  EXPECT_FALSE(dlls.empty());
}

// Looks up one string of the version resource in the 040904b0 block only; a string stored under
// another block gives "(none)", which then shows in the failed comparison. The pointer from
// VerQueryValueW leads into info, and returning a wstring copies the text out.
std::wstring VersionText(const std::vector<uint8_t>& info, const wchar_t* name) {
  wchar_t* text = nullptr;
  UINT length = 0;
  const std::wstring key = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
  if (!VerQueryValueW(info.data(), key.c_str(), reinterpret_cast<void**>(&text), &length) ||
      text == nullptr) {
    return L"(none)";
  }
  return text;
}

// The version set in project(VERSION ...), in the fixed part and as text.
TEST_P(DllImage, CarriesTheProjectVersionAndItsIcon) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path_.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<uint8_t> info(size);
  ASSERT_TRUE(GetFileVersionInfoW(path_.c_str(), 0, size, info.data()));
  // Points into info after the query, so the buffer must outlive its use.
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  // The MS half packs the first two version numbers and the LS half the last two, 16 bits each:
  // 1.2 would be 0x00010002 in the MS half.
  EXPECT_EQ(fixed->dwFileVersionMS, PARLIX_PROJECT_VERSION_MS);
  EXPECT_EQ(fixed->dwFileVersionLS, PARLIX_PROJECT_VERSION_LS);
  EXPECT_EQ(fixed->dwProductVersionMS, PARLIX_PROJECT_VERSION_MS);
  EXPECT_EQ(fixed->dwProductVersionLS, PARLIX_PROJECT_VERSION_LS);
  EXPECT_EQ(VersionText(info, L"FileVersion"), L"" PARLIX_PROJECT_VERSION);
  EXPECT_EQ(VersionText(info, L"ProductVersion"), L"" PARLIX_PROJECT_VERSION);
  EXPECT_EQ(VersionText(info, L"InternalName"), L"Parlix.dll");

  // Icon group 100 with 16, 32 and 48 pixel images.
  HRSRC group = FindResourceW(module_, MAKEINTRESOURCEW(100), RT_GROUP_ICON);
  ASSERT_NE(group, nullptr);
  const uint8_t* dir = static_cast<const uint8_t*>(LockResource(LoadResource(module_, group)));
  ASSERT_NE(dir, nullptr);
  // An icon group starts with a 6-byte header whose last WORD, at offset 4, is the number of
  // images.
  const WORD count = *reinterpret_cast<const WORD*>(dir + 4);
  std::set<int> sizes;
  // Entries are 14 bytes long and begin with the width, so the third one is read at 6 + 2 * 14 =
  // 34. The set merges entries of equal width, such as several colour depths.
  for (WORD i = 0; i < count; ++i) sizes.insert(dir[6 + i * 14]);
  EXPECT_EQ(sizes, (std::set<int>{16, 32, 48}));
  for (int pixels : {16, 32, 48}) {
    // LoadImageW may scale another image to the wanted size, so this shows that the icon loads;
    // the set above shows that the exact sizes exist.
    HICON icon = static_cast<HICON>(
        LoadImageW(module_, MAKEINTRESOURCEW(100), IMAGE_ICON, pixels, pixels, 0));
    EXPECT_NE(icon, nullptr) << pixels;
    if (icon != nullptr) DestroyIcon(icon);
  }
}

// The names become part of the test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(BuiltAndShipped, DllImage,
                         testing::Values(Image{"Built", BuiltDll}, Image{"Shipped", ShippedDll}),
                         [](const testing::TestParamInfo<Image>& info) { return info.param.name; });

// ---- The file itself: sections as the file holds them ------------------------

struct Section {
  std::string name;  // long names resolved through the COFF string table
  std::string data;  // the raw bytes in the file
};

// The sections of a PE file read from disk (not mapped: the section names
// longer than eight characters live in the string table, which is not loaded).
std::optional<std::vector<Section>> ReadSections(const std::string& file) {
  if (file.size() < sizeof(IMAGE_DOS_HEADER)) return std::nullopt;
  IMAGE_DOS_HEADER dos;
  std::memcpy(&dos, file.data(), sizeof dos);
  IMAGE_FILE_HEADER header;
  // The file header follows the 4-byte PE signature that e_lfanew points to.
  const size_t headerAt = static_cast<size_t>(dos.e_lfanew) + 4;
  if (headerAt + sizeof header > file.size()) return std::nullopt;
  std::memcpy(&header, file.data() + headerAt, sizeof header);
  // The string table directly follows the symbol table, whose records take 18 bytes: a table at
  // 4096 with 10 symbols puts the strings at 4276.
  const size_t strings = header.PointerToSymbolTable + header.NumberOfSymbols * 18u;
  size_t at = headerAt + sizeof header + header.SizeOfOptionalHeader;
  std::vector<Section> sections;
  for (WORD i = 0; i < header.NumberOfSections; ++i, at += sizeof(IMAGE_SECTION_HEADER)) {
    IMAGE_SECTION_HEADER raw;
    if (at + sizeof raw > file.size()) return std::nullopt;
    std::memcpy(&raw, file.data() + at, sizeof raw);
    Section section;
    // A name of exactly eight characters has no terminating NUL, so the length is bounded by the
    // field.
    section.name.assign(reinterpret_cast<const char*>(raw.Name),
                        strnlen(reinterpret_cast<const char*>(raw.Name), IMAGE_SIZEOF_SHORT_NAME));
    // A long name is stored as a slash and a decimal offset into the string table: "/4" means the
    // text 4 bytes after the table's start.
    if (!section.name.empty() && section.name[0] == '/') {
      const size_t offset = strings + std::stoul(section.name.substr(1));
      if (header.PointerToSymbolTable == 0 || offset >= file.size()) return std::nullopt;
      section.name = file.c_str() + offset;
    }
    // Checked before substr, which throws when the start lies beyond the end of the file.
    if (static_cast<size_t>(raw.PointerToRawData) + raw.SizeOfRawData > file.size()) return std::nullopt;
    section.data = file.substr(raw.PointerToRawData, raw.SizeOfRawData);
    sections.push_back(section);
  }
  return sections;
}

// Gives the first section of that name, or null. The pointer refers into the caller's vector and
// must not outlive it.
const Section* Find(const std::vector<Section>& sections, const std::string& name) {
  for (const Section& section : sections) {
    if (section.name == name) return &section;
  }
  return nullptr;
}

std::vector<std::string> DebugSectionNames(const std::vector<Section>& sections) {
  std::vector<std::string> names;
  for (const Section& section : sections) {
    // rfind with position 0 is a prefix test. It catches .debug_info and the compressed .zdebug_
    // form, but not .gnu_debuglink, which the shipped DLL must keep.
    if (section.name.rfind(".debug", 0) == 0 || section.name.rfind(".zdebug", 0) == 0) {
      names.push_back(section.name);
    }
  }
  return names;
}

// The CRC-32 that a .gnu_debuglink section carries (the zlib polynomial).
uint32_t Crc32(const std::string& data) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : data) {
    crc ^= byte;
    // Does one bit without a branch: a low bit of 1 turns 0 - 1 into an all-ones mask and applies
    // the polynomial, a low bit of 0 gives an empty mask and only the shift remains.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Reads both DLLs as plain bytes and splits them into sections, so that each test can set the
// shipped file against the built one.
class ShippedDllFile : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing_support::ReadFileBytes(ShippedDll(), shipped_)) << "no shipped DLL";
    ASSERT_TRUE(testing_support::ReadFileBytes(BuiltDll(), built_));
    std::optional<std::vector<Section>> shipped = ReadSections(shipped_);
    std::optional<std::vector<Section>> built = ReadSections(built_);
    ASSERT_TRUE(shipped && built) << "unreadable section table";
    shippedSections_ = *shipped;
    builtSections_ = *built;
  }
  std::string shipped_;
  std::string built_;
  std::vector<Section> shippedSections_;
  std::vector<Section> builtSections_;
};

TEST_F(ShippedDllFile, HasNoDebugSectionsUnlikeTheBuiltOne) {
  // The reader does find debug sections where there are some.
  EXPECT_NE(Find(builtSections_, ".debug_info"), nullptr);
  EXPECT_EQ(DebugSectionNames(shippedSections_), std::vector<std::string>{});
}

TEST_F(ShippedDllFile, IsAtMostTwoMegabytes) {
  EXPECT_LE(shipped_.size(), 2u * 1024 * 1024);
  EXPECT_GT(shipped_.size(), 0u);
}

// Ties the zip to this build: stripping removes debug sections but leaves the code bytes alone. A
// stale zip with different code fails here.
TEST_F(ShippedDllFile, HoldsTheBuiltCode) {
  const Section* shippedCode = Find(shippedSections_, ".text");
  const Section* builtCode = Find(builtSections_, ".text");
  ASSERT_TRUE(shippedCode != nullptr && builtCode != nullptr);
  EXPECT_TRUE(shippedCode->data == builtCode->data) << "the shipped DLL is not this build's";
}

// A debugger (or addr2line) finds the debug information through this link:
// the debug file's name, NUL-padded to four bytes, then its CRC-32.
TEST_F(ShippedDllFile, LinksToTheDebugFileOfTheDebugZip) {
  const Section* link = Find(shippedSections_, ".gnu_debuglink");
  ASSERT_NE(link, nullptr);
  const std::string name = link->data.c_str();
  EXPECT_EQ(name, "Parlix.debug");
  // Rounds the name with its NUL up to a multiple of four. "Parlix.debug" has 12 characters, so 13
  // bytes become 16 and the section needs at least 20.
  const size_t crcAt = (name.size() + 4) & ~size_t{3};
  ASSERT_GE(link->data.size(), crcAt + 4);
  uint32_t crc = 0;
  std::memcpy(&crc, link->data.data() + crcAt, 4);
  std::string debugFile;
  ASSERT_TRUE(testing_support::ReadFileBytes(ShippedDebugFile(), debugFile));
  EXPECT_EQ(crc, Crc32(debugFile));
  std::optional<std::vector<Section>> debugSections = ReadSections(debugFile);
  ASSERT_TRUE(debugSections.has_value());
  EXPECT_NE(Find(*debugSections, ".debug_info"), nullptr);
}

// Guards the helper itself, so that a mismatch in the link test points at the files and not at the
// CRC. For empty input the start value is merely inverted, which gives 0.
TEST(Crc32, MatchesTheKnownCheckValue) {
  EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(Crc32(""), 0u);
}

}  // namespace
