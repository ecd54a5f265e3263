// Text encoding and path helpers.
#include "util/PathUtil.h"
#include "util/text/TextUtil.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

#include <windows.h>

using namespace parlix;

namespace {

// Every row is converted in both directions. The last two rows pin less obvious rules: U+1F600 is
// four UTF-8 bytes but two wide units, D83D DE00, and the text with a zero inside is built with
// length 3, because a plain literal would end at "a". The conversions must therefore go by string
// length, not by a terminator.
TEST(TextUtil, Utf8RoundTrips) {
  struct Case {
    const char* name;
    std::string utf8;
    std::wstring wide;
  };
  const Case cases[] = {
      {"empty", "", L""},
      {"ascii", "Hello", L"Hello"},
      {"euro sign", "\xE2\x82\xAC", L"\u20AC"},
      {"accented", "caf\xC3\xA9", L"caf\u00E9"},
      {"cyrillic", "\xD0\x9F\xD1\x80\xD0\xB8", L"\u041F\u0440\u0438"},
      {"outside the BMP", "\xF0\x9F\x98\x80", L"\xD83D\xDE00"},
      {"embedded zero", std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8ToWide(c.utf8), c.wide);
    EXPECT_EQ(WideToUtf8(c.wide), c.utf8);
  }
}

// The literal is written in two pieces because "\xFFb" would be read as one hex escape that takes
// in the b.
TEST(TextUtil, MalformedUtf8GivesTheSystemSubstitution) {
  // Not reported: the system's replacement character stands in.
  const std::wstring wide = Utf8ToWide("a\xFF" "b");
  // Fatal, since the next checks index up to 2. One bad byte must become exactly one unit, with
  // its neighbours intact.
  ASSERT_EQ(wide.size(), 3u);
  EXPECT_EQ(wide[0], L'a');
  EXPECT_EQ(wide[2], L'b');
}

TEST(TextUtil, FitsAnsiCodePageFollowsTheProcessCodePage) {
  EXPECT_TRUE(FitsAnsiCodePage(L""));
  EXPECT_TRUE(FitsAnsiCodePage(L"C:\\voices\\model.onnx"));
  // The right answer depends on the machine, so the expectations branch on the active code page;
  // the two ASCII checks above hold in each case.
  const UINT codePage = GetACP();
  if (codePage == CP_UTF8) {
    EXPECT_TRUE(FitsAnsiCodePage(L"C:\\\u00C9t\u00E9"));
    EXPECT_TRUE(FitsAnsiCodePage(L"C:\\\u041C\u043E\u0434\u0435\u043B\u044C"));
    EXPECT_TRUE(FitsAnsiCodePage(L"C:\\\u4E2D\u6587"));
  } else if (codePage == 1252) {
    EXPECT_TRUE(FitsAnsiCodePage(L"C:\\\u00C9t\u00E9"));
    EXPECT_FALSE(FitsAnsiCodePage(L"C:\\\u041C\u043E\u0434\u0435\u043B\u044C"));
    EXPECT_FALSE(FitsAnsiCodePage(L"C:\\\u4E2D\u6587"));
    // Best-fit mappings (here: a Latin letter the code page lacks) count as lost.
    EXPECT_FALSE(FitsAnsiCodePage(L"C:\\\u0141\u00F3d\u017A"));
    // One byte is right only here: under UTF-8 the same letter takes two, C3 89.
    EXPECT_EQ(WideToAnsi(L"\u00C9"), "\xC9");
  } else {
    GTEST_SKIP() << "ANSI code page " << codePage << " is neither 1252 nor UTF-8";
  }
}

TEST(TextUtil, TrimBlanksRemovesOnlySpaceTabCrLf) {
  struct Case {
    const char* name;
    std::wstring in;
    std::wstring out;
  };
  const Case cases[] = {
      {"both ends", L"\t hello world \r\n", L"hello world"},
      {"only blanks", L" \t", L""},
      {"empty", L"", L""},
      {"inner kept", L"a \t\r\nb", L"a \t\r\nb"},
      {"no-break space kept", L"\u00A0x\u00A0", L"\u00A0x\u00A0"},
      {"form feed kept", L"\fx", L"\fx"},
  };
  // Trimming with iswspace could fail the last two rows, as it can count the no-break space and
  // does count the form feed as blank.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TrimBlanks(c.in), c.out);
  }
}

TEST(TextUtil, FormatTextNeverWritesPastTheBuffer) {
  char buffer[8];
  std::memset(buffer, 'x', sizeof(buffer));
  // The size passed is 6 although the array holds 8, so five characters and the terminator fit,
  // and buffer[6] must still hold the filler set above.
  FormatText(buffer, 6, "%s", "abcdefghij");
  EXPECT_STREQ(buffer, "abcde");
  EXPECT_EQ(buffer[6], 'x');
  wchar_t wide[6];
  // The size counts wide characters, not bytes: 4 leaves room for three digits and the terminator.
  FormatWideText(wide, 4, L"%d", 123456);
  EXPECT_STREQ(wide, L"123");
}

TEST(PathUtil, IsAbsolutePath) {
  struct Case {
    const wchar_t* path;
    bool absolute;
  };
  // "C:file" and "\x" depend on the current directory or drive in Windows, yet count as absolute
  // here: a base directory must not be put in front of them.
  const Case cases[] = {
      {L"", false},           {L"C:\\x", true},    {L"C:file", true},  {L"\\x", true},
      {L"/x", true},          {L"\\\\srv\\s", true}, {L"voices\\a", false}, {L"a", false},
      {L".\\a", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << WideToUtf8(c.path));
    EXPECT_EQ(IsAbsolutePath(c.path), c.absolute);
  }
}

TEST(PathUtil, ResolvePath) {
  struct Case {
    const wchar_t* base;
    const wchar_t* path;
    const wchar_t* expected;
  };
  // A separator is added only if the base does not end in one, and either slash counts. An empty
  // path stays empty instead of becoming the base, and an empty base adds no leading backslash.
  const Case cases[] = {
      {L"C:\\Data", L"voices\\a.onnx", L"C:\\Data\\voices\\a.onnx"},
      {L"C:\\Data\\", L"x", L"C:\\Data\\x"},
      {L"C:/Data/", L"x", L"C:/Data/x"},
      {L"C:\\Data", L"D:\\y", L"D:\\y"},
      {L"C:\\Data", L"\\y", L"\\y"},
      {L"", L"x", L"x"},
      {L"C:\\Data", L"", L""},
      {L"C:\\Data", L"..\\x", L"C:\\Data\\..\\x"},  // never normalised
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << WideToUtf8(c.base) << " + " << WideToUtf8(c.path));
    EXPECT_EQ(ResolvePath(c.base, c.path), c.expected);
  }
}

TEST(PathUtil, ReplaceExtension) {
  struct Case {
    const wchar_t* path;
    const wchar_t* expected;
  };
  // Only a dot after the last separator starts an extension, so the one in "a.b\file" is left
  // alone and ".cfg" is appended. Of several dots in a file name, the last counts.
  const Case cases[] = {
      {L"C:\\x\\Parlix.dll", L"C:\\x\\Parlix.cfg"},
      {L"C:\\a.b\\file", L"C:\\a.b\\file.cfg"},
      {L"C:/a.b/file", L"C:/a.b/file.cfg"},
      {L"C:\\x\\a.b.dll", L"C:\\x\\a.b.cfg"},
      {L"noext", L"noext.cfg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << WideToUtf8(c.path));
    EXPECT_EQ(ReplaceExtension(c.path, L".cfg"), c.expected);
  }
}

TEST(PathUtil, FileAndDirectoryExistence) {
  testing_support::ScratchDir dir;
  const std::wstring file = dir / L"f.txt";
  ASSERT_TRUE(testing_support::WriteTextFile(file, "x"));
  // Each helper must answer false for the other kind of entry, not just for a missing one.
  EXPECT_TRUE(FileExists(file));
  EXPECT_FALSE(DirectoryExists(file));
  EXPECT_TRUE(DirectoryExists(dir.path()));
  EXPECT_FALSE(FileExists(dir.path()));
  EXPECT_FALSE(FileExists(dir / L"missing"));
  EXPECT_FALSE(DirectoryExists(dir / L"missing"));
}

TEST(PathUtil, ModulePathOfThisProgram) {
  // In a test program the "own module" is the program itself.
  const std::wstring path = GetModulePath();
  ASSERT_FALSE(path.empty());
  wchar_t expected[1024] = {};
  GetModuleFileNameW(nullptr, expected, 1024);
  EXPECT_EQ(path, expected);
  // Putting the pieces together again shows that the directory comes without a trailing backslash
  // and the base name without its extension.
  EXPECT_EQ(GetModuleDirectory() + L"\\" + GetModuleBaseName() + L".exe", path);
  EXPECT_EQ(GetOwnModule(), GetModuleHandleW(nullptr));
}

}  // namespace
