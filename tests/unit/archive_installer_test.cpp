// The tar.bz2 installer: number fields, the path rules, archives written by
// GNU tar and Python's tarfile (scripts/make_test_archives.py, run as a test
// fixture) and archives built here byte by byte, the swap that replaces an
// older copy, cancellation, progress, and the two directory helpers.
//
// After every installation, nothing may exist outside the data directory's
// temporary folder that was not there before, except the installed voice
// directory, and the temporary and old folders must be gone.
#include "download/ArchiveInstaller.h"
#include "download/SafeNames.h"
#include "download/TarReader.h"

#include "ArchiveBuilder.h"
#include "DownloadTestSupport.h"
#include "TestSupport.h"
#include "util/files/DirectoryTree.h"
#include "util/PathUtil.h"
#include "util/text/TextUtil.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

using namespace parlix;
using namespace testing_support;

namespace {

// Followed by the entry's name as the archive spells it, with its own slashes and not the
// converted Windows path.
const char kUnsafe[] = "archive contains unsafe path: ";
const char kTwoTops[] = "unexpected archive layout (more than one top directory)";
const char kFileAtTop[] = "unexpected archive layout (file outside the top directory)";
const char kTruncated[] = "corrupted or truncated archive";
const char kChecksum[] = "corrupted archive (header checksum) or not a tar.bz2 file";
const char kCorrupted[] = "corrupted archive";
const char kLongHeader[] = "corrupted archive (long header)";
const char kEmpty[] = "empty archive";

// ---- Number fields and names --------------------------------------------------

TEST(ParseTarNumber, Fields) {
  // The expected values are C++ octal literals, so 0644 is 420. A field that must contain NUL
  // bytes is built with an explicit length, since a plain literal would end at its first NUL.
  // "12\0" and "777" are separate literals because "\0777" would be read as the escape \077
  // followed by a 7. In "1892" the 8 and 9 are skipped, which leaves octal 12, or 10. The base-256
  // form is chosen by the top bit of the first byte.
  const struct {
    const char* name;
    std::string field;
    uint64_t value;
  } cases[] = {
      {"octal, NUL-terminated", std::string("0000644\0", 8), 0644},
      {"octal, blank-terminated", "0000644 ", 0644},
      {"leading blanks", "    644\0", 0644},
      {"blanks inside are skipped", "6 4 4", 0644},
      {"other bytes are skipped", "6x4-4", 0644},
      {"stops at the first NUL", std::string("12\0" "777", 6), 012},
      {"eight and nine are not digits", "1892", 012},
      {"empty", "", 0},
      {"all NUL", std::string(12, '\0'), 0},
      {"eleven digits", "77777777777", 077777777777ull},
      {"base-256", std::string("\x80\0\0\0\0\0\0\0\0\x01\x02\x03", 12), 0x010203},
      {"base-256 ignores the first byte's other bits",
       std::string("\xFF\0\0\0\0\0\0\0\0\0\0\x05", 12), 5},
      {"base-256 keeps the low 64 bits",
       std::string("\x80\x11\x22\x33\x01\x02\x03\x04\x05\x06\x07\x08", 12), 0x0102030405060708ull},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The size is passed along because a field need not be terminated: "77777777777" uses all of
    // its eleven bytes as digits.
    EXPECT_EQ(ParseTarNumber(reinterpret_cast<const uint8_t*>(c.field.data()), c.field.size()),
              c.value);
  }
}

TEST(MakeSafeRelativePath, Accepted) {
  // Both kinds of slash separate components, and empty or "." components are dropped:
  // "voice/./model.onnx" splits into voice, "." and model.onnx and comes out as voice\model.onnx.
  // Many names here lie just beside a forbidden one. "a..b" contains two dots but is no dot-dot
  // component, and COM10 begins like a device but has a second digit.
  const struct {
    std::string name;
    std::wstring relative;
  } cases[] = {
      {"voice", L"voice"},
      {"voice/model.onnx", L"voice\\model.onnx"},
      {"voice\\model.onnx", L"voice\\model.onnx"},
      {"./voice/model.onnx", L"voice\\model.onnx"},
      {"voice//model.onnx", L"voice\\model.onnx"},
      {"voice/./model.onnx", L"voice\\model.onnx"},
      {"voice/", L"voice"},
      {"./voice/", L"voice"},
      {"voice/.hidden", L"voice\\.hidden"},
      {"voice/a..b", L"voice\\a..b"},
      {"voice/...a", L"voice\\...a"},
      {"voice/COM10", L"voice\\COM10"},
      {"voice/LPT10.txt", L"voice\\LPT10.txt"},
      {"voice/COMA", L"voice\\COMA"},
      {"voice/CONSOLE", L"voice\\CONSOLE"},
      {"voice/con-tts.txt", L"voice\\con-tts.txt"},
      {"voice/nul_", L"voice\\nul_"},
      {"voice/xCON", L"voice\\xCON"},
      {"voice/COM\xC2\xBC", L"voice\\COM\u00BC"},  // one quarter is no digit
      {"voice/ a", L"voice\\ a"},                   // a leading blank is kept
      {"vits-piper-\xC3\xA9t\xC3\xA9/\xD0\xBC", L"vits-piper-\u00E9t\u00E9\\\u043C"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A value that must disappear, so the test also notices a function that appends to the output
    // or never sets it.
    std::wstring relative = L"untouched";
    EXPECT_TRUE(MakeSafeRelativePath(c.name, relative));
    EXPECT_EQ(relative, c.relative);
  }
}

TEST(MakeSafeRelativePath, Rejected) {
  // One bad component is enough to refuse the whole name, whether it is a directory or the last
  // part. Device names are compared without regard to case and only up to the first dot, so
  // "nul.tar.gz" counts as NUL; the superscripts one to three count as digits after COM and LPT. A
  // name from which nothing remains once dots and slashes are dropped, such as "./", is refused
  // like an empty one.
  const struct {
    const char* why;
    std::string name;
  } cases[] = {
      {"empty", ""},
      {"NUL inside", std::string("voice/a\0b", 9)},
      {"absolute", "/etc/passwd"},
      {"absolute, backslash", "\\Windows\\x"},
      {"UNC", "//server/share/x"},
      {"dot-dot", ".."},
      {"dot-dot first", "../x"},
      {"dot-dot inside", "voice/../../x"},
      {"dot-dot last", "voice/.."},
      {"dot-dot, backslashes", "voice\\..\\..\\x"},
      {"trailing dot", "voice/model."},
      {"trailing dots", "voice/..."},
      {"trailing blank", "voice/model "},
      {"directory with trailing dot", "voice./x"},
      {"CON", "voice/CON"},
      {"con", "con/x"},
      {"Con with extension", "voice/Con.txt"},
      {"NUL with two extensions", "voice/nul.tar.gz"},
      {"PRN", "voice/prn.x"},
      {"AUX", "voice/aux"},
      {"CONIN$", "voice/CONIN$"},
      {"conout$ with extension", "voice/conout$.log"},
      {"COM1", "voice/COM1"},
      {"com9 with extension", "voice/com9.txt"},
      {"COM0", "voice/COM0"},
      {"LPT1", "voice/LPT1"},
      {"lpt5 with extension", "voice/lpt5.dat"},
      {"COM superscript one", "voice/COM\xC2\xB9"},
      {"LPT superscript two", "voice/LPT\xC2\xB2.x"},
      {"COM superscript three", "voice/com\xC2\xB3"},
      // Windows drops blanks before the extension when it looks for devices.
      {"device with blank before the extension", "voice/CON .txt"},
      {"device with blanks before the extension", "voice/com1  .log"},
      {"less-than", "voice/a<b"},
      {"greater-than", "voice/a>b"},
      {"colon (stream)", "voice/model.onnx:stream"},
      {"drive letter", "C:/Windows/x"},
      {"drive-relative", "C:x"},
      {"double quote", "voice/a\"b"},
      {"vertical bar", "voice/a|b"},
      {"question mark", "voice/a?b"},
      {"asterisk", "voice/*"},
      {"control character", "voice/a\x01"},
      {"tab", "voice/a\tb"},
      {"unit separator", "voice/a\x1F"},
      {"only a dot", "."},
      {"only dots and slashes", "./"},
      {"only slashes after a dot", ".//./"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::wstring relative = L"untouched";
    EXPECT_FALSE(MakeSafeRelativePath(c.name, relative));
    // On refusal the output must keep its old value, so a caller never receives a half-built path.
    EXPECT_EQ(relative, L"untouched");
  }
}

// ---- Installations ---------------------------------------------------------

struct ExpectedFile {
  std::wstring path;  // inside the installed directory
  std::string content;
};

// What one InstallArchive call returned and reported: progress holds the byte count of each report
// in order, so a test can check both the number of chunks and their sizes.
struct Installation {
  ResultCode result = ResultCode::Error;
  std::wstring top;
  std::string error;
  std::vector<uint64_t> progress;
};

// The user data of RecordProgress. With cancelAfter set, the callback raises that flag at report
// number cancelAt; this counts reports and not bytes.
struct ProgressLog {
  std::vector<uint64_t> written;
  bool unexpectedTotal = false;
  std::atomic<int32_t>* cancelAfter = nullptr;
  size_t cancelAt = 0;
};

// Runs inside InstallArchive, on each progress report. The installer is expected to pass 0 as the
// total, so another value is noted here and checked by Install() afterwards.
void RecordProgress(void* userData, uint64_t written, uint64_t expected) {
  auto* log = static_cast<ProgressLog*>(userData);
  log->written.push_back(written);
  if (expected != 0) log->unexpectedTotal = true;
  // The report was already added above, so cancelAt 1 means the first report, and 0 never raises
  // the flag.
  if (log->cancelAfter != nullptr && log->written.size() == log->cancelAt) {
    log->cancelAfter->exchange(1);
  }
}

struct ArchiveCase {
  const char* name;
  ResultCode result;
  std::string error;  // exact, or a prefix when it ends with "*"
  std::wstring top;
  std::vector<ExpectedFile> files;
};

// A failed installation is expected to leave top empty. As Install() starts it at "untouched", the
// installer has to clear it itself.
ArchiveCase Fails(const char* name, const std::string& error) {
  return {name, ResultCode::Error, error, L"", {}};
}

// Success also requires an empty error text and exactly these files, no more and no fewer.
ArchiveCase Installs(const char* name, const std::wstring& top,
                     const std::vector<ExpectedFile>& files) {
  return {name, ResultCode::Ok, "", top, files};
}

// A data directory among neighbours that an archive must not touch: files
// beside it and above it, the speech library inside it and another voice.
class InstallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes first because WriteTextFile creates no directories. It also makes the parent folder
    // "data" that neighbour.txt goes into.
    ASSERT_TRUE(MakeDirectories(data_));
    ASSERT_TRUE(WriteTextFile(scratch_ / L"outside.txt", "outside"));
    ASSERT_TRUE(WriteTextFile(scratch_ / L"data\\neighbour.txt", "neighbour"));
    ASSERT_TRUE(WriteTextFile(data_ + L"\\sherpa-onnx-c-api.dll", "library"));
    ASSERT_TRUE(MakeDirectories(data_ + L"\\vits-other"));
    ASSERT_TRUE(WriteTextFile(data_ + L"\\vits-other\\model.onnx", "other voice"));
    // Taken last, so that the neighbours written above belong to the state every later comparison
    // starts from. Whatever a test adds to the tree after this point counts as a change.
    before_ = ListTree(scratch_.path());
  }

  Installation Install(const std::wstring& archive, std::atomic<int32_t>* cancel = nullptr,
                       ProgressLog* log = nullptr) {
    Installation installation;
    // Shows whether the installer sets the name on each path, including the failing ones.
    installation.top = L"untouched";
    ProgressLog local;
    // Callers that need no cancelling pass no log; their reports go to the local one, so the check
    // of the total below still covers them.
    ProgressLog& progress = log != nullptr ? *log : local;
    installation.result = InstallArchive(archive, data_, installation.top, RecordProgress,
                                         &progress, cancel, installation.error);
    installation.progress = progress.written;
    // EXPECT and not ASSERT, because an ASSERT returns without a value and so can't be used in a
    // function that returns something.
    EXPECT_FALSE(progress.unexpectedTotal);
    return installation;
  }

  // Installs with the cancel flag raised after `chunks` progress reports.
  Installation InstallCancelledAfter(const std::wstring& archive, size_t chunks) {
    // The flag and the log live only for this call. That is enough because InstallArchive has
    // finished reporting when Install() returns.
    std::atomic<int32_t> cancel{0};
    ProgressLog log;
    log.cancelAfter = &cancel;
    log.cancelAt = chunks;
    return Install(archive, &cancel, &log);
  }

  // Beside the watched tree, so the archives are no change in it.
  std::wstring WriteArchive(const std::string& bytes) {
    // The counter gives each archive of a test its own file name, so a test can write several, as
    // the loop over the hand-built cases does.
    const std::wstring path =
        archiveDir_ / (L"archive-" + std::to_wstring(++archives_) + L".tar.bz2");
    EXPECT_TRUE(WriteTextFile(path, bytes));
    return path;
  }

  // The scratch tree is as it was, apart from `top` inside the data
  // directory (the whole of it when `installed`).
  void ExpectOnlyChange(const std::wstring& top, bool installed) {
    // Both working folders must be gone after failures and cancellations too, not only after
    // success.
    EXPECT_FALSE(DirectoryExists(InstallTmpDir(data_)));
    EXPECT_FALSE(DirectoryExists(InstallOldDir(data_)));
    // The closing backslash makes the match end at a whole folder name: for vits-a the prefix is
    // data\Parlix\vits-a\, which does not match an entry below vits-ab. The entry of the folder
    // itself matches as well, since directories are listed with a backslash at the end.
    const std::wstring prefix = L"data\\Parlix\\" + top + L"\\";
    auto inTop = [&](const std::wstring& entry) {
      return !top.empty() && entry.compare(0, prefix.size(), prefix) == 0;
    };
    std::vector<std::wstring> after = ListTree(scratch_.path());
    std::vector<std::wstring> expected = before_;
    // Entries below top are left out only after a success, and from both lists, since an older
    // copy may have been there before. After a failure nothing is left out, so a partly installed
    // voice shows up as a difference.
    if (installed) {
      expected.erase(std::remove_if(expected.begin(), expected.end(), inTop), expected.end());
      after.erase(std::remove_if(after.begin(), after.end(), inTop), after.end());
    }
    EXPECT_EQ(after, expected);
  }

  void ExpectFiles(const std::wstring& top, const std::vector<ExpectedFile>& files) {
    std::vector<std::wstring> listed;
    for (const std::wstring& entry : ListTree(data_ + L"\\" + top)) {
      // Directories end with a backslash in the listing and are skipped; only files are compared.
      if (entry.back() != L'\\') listed.push_back(entry);
    }
    std::vector<std::wstring> wanted;
    for (const ExpectedFile& file : files) {
      wanted.push_back(file.path);
      std::string content;
      EXPECT_TRUE(ReadFileBytes(data_ + L"\\" + top + L"\\" + file.path, content))
          << WideToUtf8(file.path);
      // Compares inside EXPECT_TRUE, so a failure names the path without printing the content,
      // which can be thousands of bytes.
      EXPECT_TRUE(content == file.content) << WideToUtf8(file.path);
    }
    // The comparison below depends on order; sorting here lets the case tables name their files in
    // any order.
    std::sort(wanted.begin(), wanted.end());
    // Comparing the complete lists also catches a file that was installed but not expected, which
    // the loop above can't see.
    EXPECT_EQ(listed, wanted);
  }

  // Installs, compares with `expected`, checks that nothing else changed and
  // removes the installed voice again.
  void ExpectInstallation(const std::wstring& archive, const ArchiveCase& expected);

  ScratchDir scratch_{L"parlix-install"};
  // A directory apart from scratch_, since archives written into the watched tree would make every
  // ExpectOnlyChange fail.
  ScratchDir archiveDir_{L"parlix-archives"};
  // Must stay below scratch_: members are initialized in the order of declaration, and this one
  // uses its path.
  const std::wstring data_ = scratch_ / L"data\\Parlix";
  std::vector<std::wstring> before_;
  int archives_ = 0;
};

void ExpectError(const std::string& error, const std::string& expected) {
  // The test for an empty text comes first because back() must not be called on an empty string.
  if (!expected.empty() && expected.back() == '*') {
    // rfind with position 0 can match only at the very start, so this is a test for the prefix.
    // The star itself is cut off first.
    EXPECT_EQ(error.rfind(expected.substr(0, expected.size() - 1), 0), 0u) << error;
  } else {
    EXPECT_EQ(error, expected);
  }
}

// The order matters: the files are compared and the surroundings checked while the voice is still
// installed, and only then is it removed. Each case of a table therefore starts from the tree that
// before_ describes.
void InstallerTest::ExpectInstallation(const std::wstring& archive, const ArchiveCase& expected) {
  const Installation installation = Install(archive);
  EXPECT_EQ(installation.result, expected.result);
  ExpectError(installation.error, expected.error);
  EXPECT_EQ(installation.top, expected.top);
  const bool installed = expected.result == ResultCode::Ok;
  if (installed) ExpectFiles(expected.top, expected.files);
  ExpectOnlyChange(expected.top, installed);
  // The test for an empty name is essential. Without it a failing case would call RemoveTree on
  // the data directory itself and delete the neighbours that the next cases need.
  if (!expected.top.empty()) RemoveTree(data_ + L"\\" + expected.top);
}

// With the top folder vits-piper-en_US-deep in front, this name is 159 characters long. A tar
// header's name field holds 100, so it can be stored only with the ustar prefix, a GNU long name
// or a pax record, and each of the three deep archives covers one of them.
const std::wstring kDeep =
    L"espeak-ng-data\\level-00-directory\\level-01-directory\\level-02-directory\\"
    L"level-03-directory\\level-04-directory\\level-05-directory\\phondata";
const std::vector<ExpectedFile> kDeepFiles = {
    {L"model.onnx", "model"}, {L"tokens.txt", "tokens"}, {kDeep, "deep file"}};
// Besides the two names that merely resemble devices, this covers an empty file, which has no data
// blocks, and one of 3000 bytes, which doesn't fill its last 512-byte block.
const std::vector<ExpectedFile> kGoodFiles = {{L"model.onnx", "model data"},
                                              {L"espeak-ng-data\\phontab", std::string(3000, 'p')},
                                              {L"empty.txt", ""},
                                              {L"COM10.txt", "not a device"},
                                              {L"CONSOLE.txt", "not a device"}};
// The dot-dot parts begin only after 133 characters. The 100 bytes of the plain name field would
// show vits-smuggle/ and 87 times x, so the name is refused only if the path rules are applied to
// the complete long name.
const std::string kSmuggle = "vits-smuggle/" + std::string(120, 'x') + "/../../../escape.txt";

TEST_F(InstallerTest, ArchivesWrittenByTools) {
  // Each name is the stem of a file in TestArchivesDir(), so a new case needs an archive of the
  // same name there. The absolute name is compared only as a prefix because the rest of that path
  // differs from run to run. Control characters are written as split literals, "a\x01" "b.txt",
  // because the b would otherwise be read as a further hexadecimal digit.
  const ArchiveCase cases[] = {
      // Long paths: the ustar prefix, GNU long names and pax path records.
      Installs("gnu-ustar-deep", L"vits-piper-en_US-deep", kDeepFiles),
      Installs("gnu-gnu-deep", L"vits-piper-en_US-deep", kDeepFiles),
      Installs("gnu-pax-deep", L"vits-piper-en_US-deep", kDeepFiles),
      // Symbolic and hard links are skipped.
      Installs("gnu-links", L"vits-links", {{L"hard.onnx", "model"}}),
      Fails("gnu-only-links", kEmpty),
      Fails("gnu-dotdot", std::string(kUnsafe) + "voice/../../outside.txt"),
      Fails("gnu-absolute", std::string(kUnsafe) + "/tmp/parlix-archives-*"),
      Fails("gnu-two-tops-case", kTwoTops),
      Fails("gnu-device-con", std::string(kUnsafe) + "vits-dev/con.txt"),
      Fails("gnu-device-lpt1", std::string(kUnsafe) + "vits-dev/Lpt1.log"),
      Fails("gnu-device-com-superscript", std::string(kUnsafe) + "vits-dev/COM\xC2\xB9.dat"),
      Fails("gnu-device-blank-extension", std::string(kUnsafe) + "vits-dev/Aux .txt"),
      Fails("gnu-trailing-dot", std::string(kUnsafe) + "vits-dev/model."),
      Fails("gnu-trailing-blank", std::string(kUnsafe) + "vits-dev/model "),
      Fails("gnu-control-char", std::string(kUnsafe) + "vits-dev/a\x01" "b.txt"),
      Fails("gnu-colon", std::string(kUnsafe) + "vits-dev/model.onnx:stream"),
      Fails("gnu-gzip", kTruncated),
      Fails("tarfile-pax-dotdot", kUnsafe + kSmuggle),
      Fails("tarfile-gnu-longname-dotdot", kUnsafe + kSmuggle),
      Fails("tarfile-drive-letter", std::string(kUnsafe) + "C:/Windows/escape.txt"),
      Fails("tarfile-drive-relative", std::string(kUnsafe) + "C:escape.txt"),
      Fails("tarfile-backslash-root", std::string(kUnsafe) + "\\escape.txt"),
      Fails("tarfile-backslash-dotdot", std::string(kUnsafe) + "vits-a\\..\\..\\escape.txt"),
      Fails("tarfile-unc", std::string(kUnsafe) + "//server/share/escape.txt"),
      Fails("tarfile-device-conin", std::string(kUnsafe) + "vits-a/conin$.txt"),
      Fails("tarfile-dotdot-dir", std::string(kUnsafe) + "vits-a/../"),
      Fails("tarfile-second-top", kTwoTops),
      // The installer's own working folders are no voices.
      Fails("tarfile-working-folder", std::string(kUnsafe) + ".install-old/model.onnx"),
      // A lone file would land beside the speech library, or replace it.
      Fails("tarfile-file-at-top", kFileAtTop),
      Installs("tarfile-good", L"vits-good", kGoodFiles),
      Installs("tarfile-no-end-blocks", L"vits-good", kGoodFiles),
      // The second stream would be refused; it is never read.
      Installs("tarfile-second-stream", L"vits-good", kGoodFiles),
      Fails("tarfile-one-zero-block", kEmpty),
      Fails("truncated-compressed", kTruncated),
      Fails("truncated-mid-block", kTruncated),
      Fails("truncated-in-data", kCorrupted),
      Fails("text", kTruncated),
      Fails("text-compressed", kChecksum),
      Fails("empty", kTruncated),
  };
  for (const ArchiveCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring archive = TestArchivesDir() + L"\\" + Utf8ToWide(c.name) + L".tar.bz2";
    std::string original;
    // ASSERT, because without the archive the installer's error would only say that it can't be
    // opened and the comparison after the installation would mean nothing.
    ASSERT_TRUE(ReadFileBytes(archive, original));
    ExpectInstallation(archive, c);
    std::string after;
    EXPECT_TRUE(ReadFileBytes(archive, after));
    EXPECT_TRUE(after == original);  // the archive itself is never changed
  }
}

TEST_F(InstallerTest, ArchiveThatCannotBeOpened) {
  const std::wstring missing = archiveDir_ / L"missing.tar.bz2";
  const Installation installation = Install(missing);
  EXPECT_EQ(installation.result, ResultCode::Error);
  // The message carries the complete path, converted to UTF-8.
  EXPECT_EQ(installation.error, "cannot open archive " + WideToUtf8(missing));
  EXPECT_EQ(installation.top, L"");
  ExpectOnlyChange(L"", false);
}

// The espeak-ng data archive may hold only its own folder: another top
// directory, even that of an installed voice, is refused before anything moves.
TEST_F(InstallerTest, ARequiredTopDirectoryRefusesEveryOther) {
  // SetUp() has already placed a voice named vits-other in the data directory, so this archive
  // would replace it if the required name were not enforced.
  const std::wstring archive = WriteArchive(
      Bzip2(TarBuilder().File("vits-other/model.onnx", "replaced").ZeroBlocks(2).bytes()));
  Installation installation;
  // The last argument names the only top directory that is accepted. The callback, its user data
  // and the cancel flag are null here, so this test also covers a call without progress reports or
  // cancellation.
  installation.result = InstallArchive(archive, data_, installation.top, nullptr, nullptr,
                                       nullptr, installation.error, L"espeak-ng-data");
  EXPECT_EQ(installation.result, ResultCode::Error);
  EXPECT_EQ(installation.error,
            "unexpected archive layout (vits-other instead of espeak-ng-data)");
  EXPECT_EQ(installation.top, L"");
  ExpectOnlyChange(L"", false);
  const std::wstring espeak = WriteArchive(
      Bzip2(TarBuilder().File("espeak-ng-data/phontab", "p").ZeroBlocks(2).bytes()));
  // The same call with a matching folder succeeds, which shows that the refusal above came from
  // the name alone.
  installation.result = InstallArchive(espeak, data_, installation.top, nullptr, nullptr,
                                       nullptr, installation.error, L"espeak-ng-data");
  EXPECT_EQ(installation.result, ResultCode::Ok) << installation.error;
  EXPECT_EQ(installation.top, L"espeak-ng-data");
  ExpectOnlyChange(L"espeak-ng-data", true);
}

// Leaves the other header fields at their defaults; the tests below change single ones, such as
// the prefix or the checksum, before they pass the header to TarBuilder.
TarHeader Header(const std::string& name, char type, const std::string& data = "") {
  TarHeader header;
  header.name = name;
  header.type = type;
  header.data = data;
  return header;
}

TEST_F(InstallerTest, ArchivesBuiltByHand) {
  // 120 characters with the top folder, so the name doesn't fit into the 100-byte field and needs
  // a GNU long name entry.
  const std::string longDir = "vits-long/" + std::string(110, 'd');
  TarHeader prefixed = Header("model.onnx", '0', "in prefix");
  // The full name is the prefix, a slash and the name: vits-p/deep/model.onnx. The top folder
  // therefore comes from the prefix.
  prefixed.prefix = "vits-p/deep";
  TarHeader gnuMagic = Header("vits-g/model.onnx", '0', "gnu");
  // Without the ustar magic these bytes have another meaning and must be ignored. If they were
  // used, the voice would land in a folder called evil and not in vits-g.
  gnuMagic.prefix = "evil";
  gnuMagic.ustarMagic = false;
  TarHeader base256 = Header("vits-b/model.onnx", '0', std::string(1000, 'b'));
  base256.base256Size = true;
  // Bytes below 0x80 have the same value signed or unsigned, so both ways of summing a header
  // agree for a pure ASCII name.
  TarHeader signedAscii = Header("vits-s/model.onnx", '0', "ascii");
  signedAscii.signedChecksum = true;
  // The two bytes of the accented letter, 0xC3 and 0xA9, each count 256 less when read as signed.
  // The stored sum is thus 512 lower than the unsigned one, and the header is refused.
  TarHeader signedUtf8 = Header("vits-\xC3\xA9/model.onnx", '0', "accent");
  signedUtf8.signedChecksum = true;
  TarHeader offByOne = Header("vits-c/model.onnx", '0', "x");
  offByOne.checksumDelta = 1;
  // "65536 comment=ccc...\n": 5 digits, a blank, "comment=", the value and
  // the newline make exactly 64 KiB with a value of 65521 bytes.
  const std::string paxMax = PaxRecord("comment", std::string(65521, 'c'));
  // One byte more in the value gives a record of 65537 bytes, the smallest that is over the limit.
  const std::string paxOver = PaxRecord("comment", std::string(65522, 'c'));

  // A long name or pax path belongs to the next entry only, even if that entry is skipped. In the
  // symbolic link case the link uses up the dot-dot name, so the file after it installs under its
  // own name. Malformed pax records are ignored and the header's name is used: "99
  // path=vits-p/x\n" claims 99 bytes but has 17, and in "17 path=vits-p/xy " the 17th byte is the
  // y where a newline belongs.
  const struct {
    // The raw archive before compression. Two zero blocks in a row end it, so the 512 bytes of g
    // after them are never parsed as a header, while a single zero block is passed over. The case
    // cut by substr(0, 1024) keeps the 512-byte header and 512 of the 700 data bytes, so the
    // stream ends while the directory's data is being skipped.
    std::string tar;
    // The error for a stream that ends early depends on where it ends. Inside a header it counts
    // as truncated, inside an entry's data as corrupted. Between entries the missing end blocks
    // are forgiven if at least one file was read; after nothing but skipped entries they are not.
    ArchiveCase expected;
  } cases[] = {
      {TarBuilder().Add(prefixed).ZeroBlocks(2).bytes(),
       Installs("ustar prefix and name are joined", L"vits-p", {{L"deep\\model.onnx", "in prefix"}})},
      {TarBuilder().Add(gnuMagic).ZeroBlocks(2).bytes(),
       Installs("a GNU header has no prefix", L"vits-g", {{L"model.onnx", "gnu"}})},
      {TarBuilder().Add(base256).ZeroBlocks(2).bytes(),
       Installs("base-256 size", L"vits-b", {{L"model.onnx", std::string(1000, 'b')}})},
      {TarBuilder().LongName(longDir + "/").Directory("ignored/")
           .LongName(longDir + "/tokens.txt").File("ignored", "tokens").ZeroBlocks(2).bytes(),
       Installs("GNU long names for a directory and a file", L"vits-long", {{Utf8ToWide(std::string(110, 'd')) + L"\\tokens.txt", "tokens"}})},
      {TarBuilder().LongName("vits-a/../../escape").Symlink("vits-a/link", "model.onnx")
           .File("vits-a/model.onnx", "m").ZeroBlocks(2).bytes(),
       Installs("a long name goes to the next entry even when it is skipped", L"vits-a", {{L"model.onnx", "m"}})},
      {TarBuilder().File("vits-a/model.onnx", "m").LongName("vits-a/../../escape.txt")
           .File("vits-a/harmless", "x").ZeroBlocks(2).bytes(),
       Fails("GNU long name with dot-dot", std::string(kUnsafe) + "vits-a/../../escape.txt")},
      {TarBuilder().Entry("././@LongLink", 'L', std::string(65537, 'a')).bytes(),
       Fails("GNU long name over 64 KiB", kLongHeader)},
      {TarBuilder().Pax(paxMax).File("vits-x/model.onnx", "m").ZeroBlocks(2).bytes(),
       Installs("pax header of exactly 64 KiB", L"vits-x", {{L"model.onnx", "m"}})},
      {TarBuilder().Pax(paxOver).File("vits-x/model.onnx", "m").ZeroBlocks(2).bytes(),
       Fails("pax header over 64 KiB", kLongHeader)},
      {TarBuilder().Pax(PaxRecord("path", "vits-a/../../escape.txt"))
           .File("vits-a/harmless", "x").ZeroBlocks(2).bytes(),
       Fails("pax path with dot-dot", std::string(kUnsafe) + "vits-a/../../escape.txt")},
      {TarBuilder().Pax(PaxRecord("mtime", "1700000000.5") + PaxRecord("path", "vits-p/real.txt"))
           .File("vits-p/ignored", "d").ZeroBlocks(2).bytes(),
       Installs("pax path after other records", L"vits-p", {{L"real.txt", "d"}})},
      {TarBuilder().Pax(PaxRecord("path", "vits-p/first") + PaxRecord("path", "vits-p/second"))
           .File("vits-p/own", "d").ZeroBlocks(2).bytes(),
       Installs("the first pax path wins", L"vits-p", {{L"first", "d"}})},
      {TarBuilder().Pax(PaxRecord("mtime", "1")).File("vits-p/own.txt", "d").ZeroBlocks(2).bytes(),
       Installs("pax header without a path", L"vits-p", {{L"own.txt", "d"}})},
      {TarBuilder().Pax("99 path=vits-p/x\n").File("vits-p/own.txt", "d").ZeroBlocks(2).bytes(),
       Installs("pax record longer than the data", L"vits-p", {{L"own.txt", "d"}})},
      {TarBuilder().Pax("17 path=vits-p/xy ").File("vits-p/own.txt", "d").ZeroBlocks(2).bytes(),
       Installs("pax record without its newline", L"vits-p", {{L"own.txt", "d"}})},
      {TarBuilder().Pax("path=vits-p/x\n").File("vits-p/own.txt", "d").ZeroBlocks(2).bytes(),
       Installs("pax record without a length", L"vits-p", {{L"own.txt", "d"}})},
      {TarBuilder().Pax(PaxRecord("path", std::string("vits-p/a\0b", 10)))
           .File("vits-p/own.txt", "d").ZeroBlocks(2).bytes(),
       Fails("pax path with a NUL", kUnsafe + std::string("vits-p/a\0b", 10))},
      {TarBuilder().Entry("pax_global_header", 'g', PaxRecord("path", "../escape"))
           .File("vits-p/own.txt", "d").ZeroBlocks(2).bytes(),
       Installs("a global pax header is skipped", L"vits-p", {{L"own.txt", "d"}})},
      {TarBuilder().Entry("././@LongLink", 'K', "../../target")
           .File("vits-p/own.txt", "d").ZeroBlocks(2).bytes(),
       Installs("GNU long link names are skipped", L"vits-p", {{L"own.txt", "d"}})},
      {TarBuilder().Entry("vits-t/hard", '1').Entry("vits-t/char", '3')
           .Entry("vits-t/block", '4').Entry("vits-t/fifo", '6')
           .Entry("../../escape", '2').File("vits-t/model.onnx", "m").ZeroBlocks(2).bytes(),
       Installs("links, devices and FIFOs are skipped", L"vits-t", {{L"model.onnx", "m"}})},
      {TarBuilder().Entry("vits-t/old", '\0', "old").Entry("vits-t/contiguous", '7', "c")
           .ZeroBlocks(2).bytes(),
       Installs("NUL and '7' are regular files", L"vits-t", {{L"old", "old"}, {L"contiguous", "c"}})},
      {TarBuilder().Entry("vits-d/", '5', std::string(700, 'z')).File("vits-d/m", "m")
           .ZeroBlocks(2).bytes(),
       Installs("a directory's data is skipped", L"vits-d", {{L"m", "m"}})},
      {TarBuilder().File("vits-d/m", "first").File("vits-d/m", "second").ZeroBlocks(2).bytes(),
       Installs("the last copy of a file wins", L"vits-d", {{L"m", "second"}})},
      {TarBuilder().File("vits-z/a", "a").ZeroBlocks(1).File("vits-z/b", "b").ZeroBlocks(2).bytes(),
       Installs("one zero block between entries", L"vits-z", {{L"a", "a"}, {L"b", "b"}})},
      {TarBuilder().File("vits-z/a", "a").ZeroBlocks(2).Raw(std::string(512, 'g')).bytes(),
       Installs("two zero blocks end the archive", L"vits-z", {{L"a", "a"}})},
      {TarBuilder().Add(signedAscii).ZeroBlocks(2).bytes(),
       Installs("checksum over signed bytes, ASCII name (the same sum)", L"vits-s", {{L"model.onnx", "ascii"}})},
      {TarBuilder().Add(signedUtf8).ZeroBlocks(2).bytes(),
       Fails("checksum over signed bytes, non-ASCII name", kChecksum)},
      {TarBuilder().Add(offByOne).ZeroBlocks(2).bytes(),
       Fails("checksum off by one", kChecksum)},
      {TarBuilder().File("vits-c/a", "a").File("Vits-c/b", "b").ZeroBlocks(2).bytes(),
       Fails("two top directories differing in case", kTwoTops)},
      {TarBuilder().Directory("vits-a/x/").File("vits-a/x", "d").ZeroBlocks(2).bytes(),
       Fails("a file where a directory is", "cannot create file " + WideToUtf8(InstallTmpDir(data_)) + "\\vits-a\\x")},
      {TarBuilder().File("vits-a/f", "d").File("vits-a/f/g", "d").ZeroBlocks(2).bytes(),
       Fails("a file below a file", "cannot create directory for vits-a\\f\\g")},
      {TarBuilder().File("vits-a/f", "d").Directory("vits-a/f/sub/").ZeroBlocks(2).bytes(),
       Fails("a directory below a file", "cannot create directory vits-a\\f\\sub")},
      {TarBuilder().File("onnxruntime.dll", "MZ").ZeroBlocks(2).bytes(),
       Fails("a file at the top", kFileAtTop)},
      {TarBuilder().File("vits-a/f", "d").Raw(std::string(100, 'h')).bytes(),
       Fails("stream ends inside a header", kTruncated)},
      {TarBuilder().Entry("vits-d/", '5', std::string(700, 'z')).bytes().substr(0, 1024),
       Fails("stream ends inside a skipped directory's data", kCorrupted)},
      {TarBuilder().File("vits-a/f", "d").Symlink("vits-a/link", "f").bytes(),
       Installs("stream ends after a skipped entry once a file was read", L"vits-a", {{L"f", "d"}})},
      {TarBuilder().Symlink("vits-a/link", "f").Entry("vits-a/fifo", '6').bytes(),
       Fails("stream ends after nothing but skipped entries", kTruncated)},
      {std::string(),
       Fails("stream ends before any entry", kTruncated)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected.name);
    // Each case gets an archive file of its own, and ExpectInstallation removes the voice again,
    // so the cases don't depend on their order even where they share a top folder.
    ExpectInstallation(WriteArchive(Bzip2(c.tar)), c.expected);
  }
}

// ---- Replacing an installed voice -----------------------------------------

class ReplaceTest : public InstallerTest {
 protected:
  void SetUp() override {
    // The older voice must exist before the base class runs, because its SetUp() ends with the
    // snapshot. Created afterwards, the voice would count as a change in every test that expects
    // it to be kept.
    ASSERT_TRUE(MakeDirectories(data_ + L"\\vits-good\\espeak-ng-data"));
    ASSERT_TRUE(WriteTextFile(data_ + L"\\vits-good\\model.onnx", "old model"));
    // The new archive has no such file. It must vanish when the voice is replaced and remain when
    // the replacement fails, which tells a swap of whole folders from a merge.
    ASSERT_TRUE(WriteTextFile(data_ + L"\\vits-good\\old-only.txt", "old"));
    InstallerTest::SetUp();
    archive_ = TestArchivesDir() + L"\\tarfile-good.tar.bz2";
  }
  // Checks a file that both versions have, by its content, and one that only the old version has.
  // Together they show that the old folder is complete and that nothing of the new one was mixed
  // in.
  void ExpectOldVoice() {
    std::string content;
    EXPECT_TRUE(ReadFileBytes(data_ + L"\\vits-good\\model.onnx", content));
    EXPECT_EQ(content, "old model");
    EXPECT_TRUE(FileExists(data_ + L"\\vits-good\\old-only.txt"));
  }
  std::wstring archive_;
};

TEST_F(ReplaceTest, ReplacesTheOlderCopy) {
  // Leftovers of an interrupted run are cleared first.
  ASSERT_TRUE(MakeDirectories(InstallTmpDir(data_) + L"\\stale"));
  // Both working folders are filled, since a run may have been interrupted while unpacking or in
  // the middle of the swap.
  ASSERT_TRUE(MakeDirectories(InstallOldDir(data_) + L"\\stale"));
  const Installation installation = Install(archive_);
  EXPECT_EQ(installation.result, ResultCode::Ok) << installation.error;
  EXPECT_EQ(installation.top, L"vits-good");
  // Also shows that old-only.txt is gone, because the file lists must match exactly.
  ExpectFiles(L"vits-good", kGoodFiles);
  std::vector<std::wstring> expected = before_;
  expected.erase(std::remove_if(expected.begin(), expected.end(),
                                [](const std::wstring& e) {
                                  return e.find(L".install-") != std::wstring::npos;
                                }),
                 expected.end());
  before_ = expected;
  ExpectOnlyChange(L"vits-good", true);
}

TEST_F(ReplaceTest, KeepsAVoiceThatIsInUse) {
  // The voice directory is held open without delete sharing, as a program
  // working in it does; Windows and Wine then refuse to move it.
  HANDLE held = CreateFileW((data_ + L"\\vits-good").c_str(), FILE_LIST_DIRECTORY,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const Installation installation = Install(archive_);
  // Released before the checks, and in time for the fixture's cleanup, which could not delete the
  // folder while the handle is open.
  CloseHandle(held);
  EXPECT_EQ(installation.result, ResultCode::Error);
  EXPECT_EQ(installation.error,
            "cannot replace existing " + WideToUtf8(data_) + "\\vits-good (files in use?)");
  EXPECT_EQ(installation.top, L"");
  // The new voice was already unpacked when the move was refused, so this checks that the old one
  // stayed in place or was put back.
  ExpectOldVoice();
  ExpectOnlyChange(L"", false);
}

TEST_F(ReplaceTest, NeverReplacesAFile) {
  RemoveTree(data_ + L"\\vits-good");
  // A file now has the name that the archive's top folder needs.
  ASSERT_TRUE(WriteTextFile(data_ + L"\\vits-good", "a file, not a voice"));
  // The snapshot from SetUp() still lists the folder removed above, so it has to be taken again
  // before the installation.
  before_ = ListTree(scratch_.path());
  const Installation installation = Install(archive_);
  EXPECT_EQ(installation.result, ResultCode::Error);
  EXPECT_EQ(installation.error,
            "cannot replace existing " + WideToUtf8(data_) + "\\vits-good (not a directory)");
  std::string content;
  EXPECT_TRUE(ReadFileBytes(data_ + L"\\vits-good", content));
  EXPECT_EQ(content, "a file, not a voice");
  ExpectOnlyChange(L"", false);
}

TEST_F(ReplaceTest, CancelKeepsTheOlderCopy) {
  // The flag goes up at the first report, when data has already been written to the temporary
  // folder but the old voice has not yet been moved.
  const Installation installation = InstallCancelledAfter(archive_, 1);
  EXPECT_EQ(installation.result, ResultCode::Cancelled);
  EXPECT_EQ(installation.error, "cancelled");
  ExpectOldVoice();
  ExpectOnlyChange(L"", false);
}

// ---- Cancelling and progress -----------------------------------------------

TEST_F(InstallerTest, CancelledBeforeTheFirstHeader) {
  // The flag is raised before the call, so the installer must look at it before it writes
  // anything; the empty progress list below confirms this.
  std::atomic<int32_t> cancel{1};
  const Installation installation =
      Install(TestArchivesDir() + L"\\tarfile-good.tar.bz2", &cancel);
  EXPECT_EQ(installation.result, ResultCode::Cancelled);
  EXPECT_EQ(installation.error, "cancelled");
  EXPECT_EQ(installation.top, L"");
  EXPECT_TRUE(installation.progress.empty());
  ExpectOnlyChange(L"", false);
}

TEST_F(InstallerTest, CancelledInTheMiddleOfALargeFile) {
  // One MiB is 16 chunks of 65536 bytes, so a cancellation at the second report falls well inside
  // the file.
  std::string big(1 << 20, '\0');
  // Gives changing bytes without a random source, so each run builds the same archive: the first
  // values are 0, 30 and 61. Where size_t has 32 bits the product wraps around, which is well
  // defined for unsigned numbers.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) >> 8);
  const std::wstring archive =
      WriteArchive(Bzip2(TarBuilder().File("vits-big/model.onnx", big).ZeroBlocks(2).bytes()));
  const Installation installation = InstallCancelledAfter(archive, 2);
  EXPECT_EQ(installation.result, ResultCode::Cancelled);
  EXPECT_EQ(installation.error, "cancelled");
  // Exactly two reports: the flag is looked at before another chunk is written, so there is no
  // third one of 196608.
  EXPECT_EQ(installation.progress, (std::vector<uint64_t>{65536, 131072}));
  EXPECT_FALSE(DirectoryExists(data_ + L"\\vits-big"));
  ExpectOnlyChange(L"", false);
}

TEST_F(InstallerTest, ReportsBytesWrittenAfterEachChunk) {
  const std::string tar = TarBuilder()
                              .File("vits-p/a", std::string(100000, 'a'))
                              .File("vits-p/empty", "")
                              .File("vits-p/b", std::string(70000, 'b'))
                              .ZeroBlocks(2)
                              .bytes();
  // The count runs on from one file to the next and does not start again, so b begins at 100000
  // and its first full chunk reports 165536.
  const Installation installation = Install(WriteArchive(Bzip2(tar)));
  ASSERT_EQ(installation.result, ResultCode::Ok) << installation.error;
  // a: 65536 + 34464 (its padded rest holds 352 zero bytes not written);
  // the empty file reads nothing; b: 65536 + 4464.
  EXPECT_EQ(installation.progress,
            (std::vector<uint64_t>{65536, 100000, 165536, 170000}));
}

// ---- Directory helpers -----------------------------------------------------

TEST(RemoveDirectoryTree, RemovesEverythingBelow) {
  ScratchDir scratch(L"parlix-remove");
  const std::wstring tree = scratch / L"tree";
  ASSERT_TRUE(MakeDirectories(tree + L"\\a\\b\\c"));
  ASSERT_TRUE(WriteTextFile(tree + L"\\a\\b\\c\\file", "x"));
  ASSERT_TRUE(WriteTextFile(tree + L"\\top.txt", "x"));
  ASSERT_TRUE(WriteTextFile(tree + L"\\a\\read-only.txt", "x"));
  // Windows refuses to delete a read-only file, so the function has to clear the attribute first.
  // Otherwise this file would keep its folder, and with it the whole tree, from being removed.
  ASSERT_TRUE(SetFileAttributesW((tree + L"\\a\\read-only.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(WriteTextFile(scratch / L"beside.txt", "x"));
  RemoveDirectoryTree(tree);
  // Asks for the attributes directly, so that neither a directory nor a file may be left under
  // this name.
  EXPECT_EQ(GetFileAttributesW(tree.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(FileExists(scratch / L"beside.txt"));
}

TEST(RemoveDirectoryTree, LeavesFilesShortPathsAndMissingPathsAlone) {
  ScratchDir scratch(L"parlix-remove");
  ASSERT_TRUE(WriteTextFile(scratch / L"file.txt", "x"));
  // A path that names a file is left alone, although the function could find and delete it.
  RemoveDirectoryTree(scratch / L"file.txt");
  EXPECT_TRUE(FileExists(scratch / L"file.txt"));
  RemoveDirectoryTree(scratch / L"missing");
  // A drive root is shorter than 4 characters; so is a relative "ab".
  wchar_t previous[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, previous);
  // The short path has to be relative to reach a folder made by this test, hence the change of
  // directory. It applies to the whole process, so the old one is noted above and restored below.
  ASSERT_TRUE(SetCurrentDirectoryW(scratch.path().c_str()));
  ASSERT_TRUE(MakeDirectories(scratch / L"ab"));
  ASSERT_TRUE(WriteTextFile(scratch / L"ab\\keep.txt", "x"));
  RemoveDirectoryTree(L"ab");
  // Restored before the scratch directory goes out of scope, because Windows does not remove a
  // directory that is a process's current one.
  SetCurrentDirectoryW(previous);
  EXPECT_TRUE(FileExists(scratch / L"ab\\keep.txt"));
}

// Makes `link` a junction to `target`; false where the system cannot (Wine
// 8 has no reparse points).
bool MakeJunction(const std::wstring& link, const std::wstring& target) {
  // A junction is an ordinary empty directory that receives a reparse point, so the directory has
  // to be created first. The call also fails if something of that name exists.
  if (!CreateDirectoryW(link.c_str(), nullptr)) return false;
  // Backup semantics are needed to open a directory at all, and the reparse flag opens the link
  // itself and not what it points to.
  HANDLE handle = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  // The system follows the substitute name as an NT path, so it needs this prefix and an absolute
  // target. The scratch paths used here are absolute.
  const std::wstring substitute = L"\\??\\" + target;
  const WORD substituteBytes = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
  // Eight bytes for the tag, the data length and a reserved field, eight for two offset and length
  // pairs, then the name and two terminating NULs. For a target of 10 characters the substitute
  // name has 14, or 28 bytes; the buffer is 48 bytes, the data length 40 and the print name offset
  // 30.
  std::vector<BYTE> buffer(8 + 8 + substituteBytes + 2 * sizeof(wchar_t), 0);
  // Copies the bytes instead of writing through a cast pointer, so alignment and aliasing play no
  // part.
  auto put16 = [&](size_t at, WORD value) { memcpy(&buffer[at], &value, sizeof(value)); };
  const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
  memcpy(&buffer[0], &tag, sizeof(tag));
  put16(4, static_cast<WORD>(buffer.size() - 8));  // data length
  put16(8, 0);                                      // substitute name offset
  put16(10, substituteBytes);                       // and length
  put16(12, static_cast<WORD>(substituteBytes + sizeof(wchar_t)));  // print name offset
  // The print name is only for display and stays empty; its offset still points behind the first
  // name's terminator.
  put16(14, 0);
  memcpy(&buffer[16], substitute.data(), substituteBytes);
  DWORD returned = 0;
  const BOOL set = DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, buffer.data(),
                                   static_cast<DWORD>(buffer.size()), nullptr, 0, &returned,
                                   nullptr);
  // The handle was opened without sharing, so it must be closed before the directory can be
  // removed.
  CloseHandle(handle);
  // Takes back the directory made above, so that a failed attempt leaves no plain folder that
  // looks like a link.
  if (!set) RemoveDirectoryW(link.c_str());
  // A reported success is not enough: the link counts only if the system also shows it as a
  // reparse point. Otherwise the test would run against an ordinary empty folder and prove
  // nothing.
  return set && (GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

TEST(RemoveDirectoryTree, NeverEntersAJunction) {
  ScratchDir scratch(L"parlix-remove");
  ASSERT_TRUE(MakeDirectories(scratch / L"elsewhere"));
  ASSERT_TRUE(WriteTextFile(scratch / L"elsewhere\\precious.txt", "x"));
  ASSERT_TRUE(MakeDirectories(scratch / L"tree"));
  // Two positions are tried with the same target: a junction met while clearing a tree, and a
  // junction passed as the path itself.
  if (!MakeJunction(scratch / L"tree\\link", scratch / L"elsewhere") ||
      !MakeJunction(scratch / L"junction", scratch / L"elsewhere")) {
    GTEST_SKIP() << "this system cannot make junctions";
  }
  RemoveDirectoryTree(scratch / L"tree");
  EXPECT_EQ(GetFileAttributesW((scratch / L"tree").c_str()), INVALID_FILE_ATTRIBUTES);
  RemoveDirectoryTree(scratch / L"junction");  // only unlinked
  EXPECT_EQ(GetFileAttributesW((scratch / L"junction").c_str()), INVALID_FILE_ATTRIBUTES);
  // Checked once after both removals, since following either junction would have deleted this
  // file.
  EXPECT_TRUE(FileExists(scratch / L"elsewhere\\precious.txt"));
}

TEST(CreateDirectoryTree, Cases) {
  ScratchDir scratch(L"parlix-create");
  // An empty path counts as already existing, unlike in the helper MakeDirectories, which returns
  // false for it.
  EXPECT_TRUE(CreateDirectoryTree(L""));
  EXPECT_TRUE(CreateDirectoryTree(scratch / L"a\\b\\c"));
  EXPECT_TRUE(DirectoryExists(scratch / L"a\\b\\c"));
  EXPECT_TRUE(CreateDirectoryTree(scratch / L"a\\b"));  // already there
  ASSERT_TRUE(WriteTextFile(scratch / L"file", "x"));
  // A file stands where a parent folder is needed, so nothing can be created below it.
  EXPECT_FALSE(CreateDirectoryTree(scratch / L"file\\sub"));
  // The name exists but as a file; only an existing directory counts as success.
  EXPECT_FALSE(CreateDirectoryTree(scratch / L"file"));
}

}  // namespace
