#!/usr/bin/env python3
"""What the release command leaves, checked from the outside: the two zips
and SHA256SUMS, what each zip holds, its texts, the debug information that
symbolises the shipped DLL, and the third-party notices against the licence
files of the components and the DLL's link map.

    release_test.py --source DIR --build DIR --cache DIR --version VERSION

Runs after the release_package test (its CTest fixture), which made the zips
in BUILD/release and unpacked them into BUILD/release/unpacked.
"""
import argparse
import hashlib
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zipfile

ARGS = None
ADDR2LINE = "i686-w64-mingw32-addr2line"
SHERPA_PACKAGE = "npm/sherpa-onnx-win-ia32-1.13.8/package"


def release_dir():
    return os.path.join(ARGS.build, "release")


def zip_name(debug=False):
    return f"Parlix-{ARGS.version}-win32{'.debug' if debug else ''}.zip"


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def read_text(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def expected_contents():
    """{zip name: [files]} from tests/release/zip-contents.txt."""
    contents, current = {}, None
    for line in read_text(os.path.join(os.path.dirname(__file__), "zip-contents.txt")).splitlines():
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        if line.startswith("["):
            current = line.strip("[]").replace("@VERSION@", ARGS.version)
            contents[current] = []
        else:
            contents[current].append(line)
    return contents


# ---- PE files ----------------------------------------------------------------------


def pe_sections(data):
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    count, = struct.unpack_from("<H", data, pe + 6)
    optional_size, = struct.unpack_from("<H", data, pe + 20)
    table = pe + 24 + optional_size
    sections = []
    for i in range(count):
        _, vsize, rva, raw_size, raw_at = struct.unpack_from("<8sIIII", data, table + 40 * i)
        sections.append((rva, max(vsize, raw_size), raw_at))
    return pe, sections


def rva_to_offset(sections, rva):
    for start, size, raw_at in sections:
        if start <= rva < start + size:
            return raw_at + rva - start
    raise ValueError(f"RVA {rva:#x} in no section")


def export_address(data):
    """The virtual address of the DLL's first export (VrelPluginInit)."""
    pe, sections = pe_sections(data)
    image_base, = struct.unpack_from("<I", data, pe + 24 + 28)
    export_rva, = struct.unpack_from("<I", data, pe + 24 + 96)
    functions_rva, = struct.unpack_from("<I", data, rva_to_offset(sections, export_rva) + 28)
    first, = struct.unpack_from("<I", data, rva_to_offset(sections, functions_rva))
    return image_base + first


def file_version(data):
    """The FileVersion text of a DLL's version resource."""
    key = "FileVersion\0".encode("utf-16-le")
    at = data.index(key) + len(key)
    at += -at % 4  # the value starts on a 32-bit boundary
    end = at
    while data[end:end + 2] != b"\0\0":
        end += 2
    return data[at:end].decode("utf-16-le")


# ---- The release folder and the zips ---------------------------------------------------


class ReleaseFolder(unittest.TestCase):
    def test_holds_the_two_zips_and_their_checksums(self):
        made = {name for name in os.listdir(release_dir())
                if os.path.isfile(os.path.join(release_dir(), name))}
        self.assertEqual(made, {zip_name(), zip_name(debug=True), "SHA256SUMS"})

    def test_checksums_list_both_zips_as_sha256sum_checks_them(self):
        listed = {}
        for line in read_text(os.path.join(release_dir(), "SHA256SUMS")).splitlines():
            digest, name = re.fullmatch(r"([0-9a-f]{64})  (\S+)", line).groups()
            listed[name] = digest
        self.assertEqual(set(listed), {zip_name(), zip_name(debug=True)})
        for name, digest in listed.items():
            with self.subTest(name):
                actual = hashlib.sha256(read_bytes(os.path.join(release_dir(), name))).hexdigest()
                self.assertEqual(digest, actual)


class ZipContents(unittest.TestCase):
    def entries(self, name):
        with zipfile.ZipFile(os.path.join(release_dir(), name)) as z:
            return z.infolist()

    def test_each_zip_holds_exactly_the_expected_files(self):
        for name, expected in expected_contents().items():
            with self.subTest(name):
                entries = self.entries(name)
                files = sorted(e.filename for e in entries if not e.is_dir())
                self.assertEqual(files, sorted(expected), "a stray or a missing file")
                parents = {"/".join(f.split("/")[:i]) + "/"
                           for f in expected for i in range(1, f.count("/") + 1)}
                folders = {e.filename for e in entries if e.is_dir()}
                self.assertLessEqual(folders, parents, "an empty or stray folder")
                for entry in entries:
                    self.assertFalse(entry.filename.startswith("/") or ".." in entry.filename
                                     or "\\" in entry.filename, entry.filename)

    def test_the_speech_library_is_the_npm_packages_own(self):
        package = os.path.join(ARGS.cache, SHERPA_PACKAGE)
        with zipfile.ZipFile(os.path.join(release_dir(), zip_name())) as z:
            for dll in ("sherpa-onnx-c-api.dll", "onnxruntime.dll"):
                with self.subTest(dll):
                    self.assertEqual(z.read("plugins/Parlix/" + dll),
                                     read_bytes(os.path.join(package, dll)))

    def test_texts_have_windows_line_ends_and_say_when_they_are_utf8(self):
        with zipfile.ZipFile(os.path.join(release_dir(), zip_name())) as z:
            for name in ("Parlix-README.txt", "LICENSE.txt", "THIRD-PARTY-NOTICES.txt"):
                with self.subTest(name):
                    data = z.read(name)
                    self.assertNotRegex(data, rb"(?<!\r)\n", "a line ends without CR")
                    self.assertTrue(data.endswith(b"\r\n"))
                    has_bom = data.startswith(b"\xef\xbb\xbf")
                    text = data.decode("utf-8-sig")
                    self.assertEqual(has_bom, not text.isascii())

    def test_licence_is_the_apache_license(self):
        with zipfile.ZipFile(os.path.join(release_dir(), zip_name())) as z:
            shipped = z.read("LICENSE.txt").decode("utf-8").replace("\r\n", "\n")
        self.assertEqual(shipped, read_text(os.path.join(ARGS.source, "LICENSE")))
        self.assertEqual(shipped, read_text("/usr/share/common-licenses/Apache-2.0"))

    def test_readme_is_the_user_guide_as_plain_text(self):
        guide = read_text(os.path.join(ARGS.source, "docs", "user-guide.md"))
        with zipfile.ZipFile(os.path.join(release_dir(), zip_name())) as z:
            readme = z.read("Parlix-README.txt").decode("utf-8-sig").replace("\r\n", "\n")
        self.assertEqual(readme, release_text.markdown_to_text(guide), "not the current guide")
        for mark in ("![", "](", "**", "`", "\n#"):
            self.assertNotIn(mark, readme)
        for level, title in re.findall(r"^(#{1,3}) (.+)$", guide, re.MULTILINE):
            underline = {"#": "=", "##": "-", "###": "~"}[level] * len(title)
            self.assertIn(f"\n{title}\n{underline}\n", "\n" + readme)
        pictures = re.findall(r"!\[([^\]]+)\]", guide)
        self.assertGreaterEqual(len(pictures), 8)
        for alt in pictures:
            self.assertIn(f"[Picture: {alt}]", readme)


# ---- The user guide's plain-text form --------------------------------------------------


class PlainTextGuide(unittest.TestCase):
    CASES = [
        ("headings are underlined by level",
         "# Guide\n\n## Installing\n\n### Proxy\n",
         "Guide\n=====\n\nInstalling\n----------\n\nProxy\n~~~~~\n"),
        ("a picture becomes its description",
         "![The main window](main-window.png)\n", "[Picture: The main window]\n"),
        ("a link out keeps its address",
         "See [the voices](https://example.org/v) now.\n",
         "See the voices (https://example.org/v) now.\n"),
        ("an address shown as its own text is not doubled",
         "[https://example.org/v](https://example.org/v)\n", "https://example.org/v\n"),
        ("a link to a section keeps its text only",
         "see [Where the settings live](#where-the-settings-live)\n",
         "see Where the settings live\n"),
        ("brackets before a link stay as they are",
         "Untick **[Enter] to send**, see [Stop](#stop).\n", "Untick [Enter] to send, see Stop.\n"),
        ("emphasis and code marks go, also over a line break",
         "click **Change system\nlocale...**, `Ctrl+1` and *this*\n",
         "click Change system\nlocale..., Ctrl+1 and this\n"),
        ("no emphasis across a blank line",
         "a **b\n\nc** d\n", "a **b\n\nc** d\n"),
        ("underscores in names stay",
         "`onnxruntime_providers_shared.dll` and en_US\n",
         "onnxruntime_providers_shared.dll and en_US\n"),
        ("code blocks are indented and keep their text",
         "Files:\n\n```\nplugins\\Parlix.dll   **x**\n```\n",
         "Files:\n\n    plugins\\Parlix.dll   **x**\n"),
        ("comments are dropped, blank lines collapse",
         "a\n<!-- note\nmore -->\n\n\n\nb\n", "a\n\nb\n"),
    ]

    def test_cases(self):
        for name, markdown, expected in self.CASES:
            with self.subTest(name):
                self.assertEqual(release_text.markdown_to_text(markdown), expected)


# ---- Symbolising a crash -------------------------------------------------------------


class DebugInformation(unittest.TestCase):
    def addr2line(self, dll, address):
        result = subprocess.run([ADDR2LINE, "-f", "-e", dll, f"{address:#x}"],
                                capture_output=True, text=True, check=True)
        return result.stdout

    def test_the_debug_zip_symbolises_the_shipped_dll(self):
        unpacked = os.path.join(release_dir(), "unpacked", "plugins")
        dll = read_bytes(os.path.join(unpacked, "Parlix.dll"))
        address = export_address(dll)
        with tempfile.TemporaryDirectory() as alone:
            shutil.copy(os.path.join(unpacked, "Parlix.dll"), alone)
            self.assertIn("??", self.addr2line(os.path.join(alone, "Parlix.dll"), address),
                          "the shipped DLL still carries its own line information")
        # Both zips unpacked into one folder: the debug link finds Parlix.debug.
        found = self.addr2line(os.path.join(unpacked, "Parlix.dll"), address)
        self.assertIn("VrelPluginInit", found)
        self.assertRegex(found, r"src/plugin/Entry\.cpp:\d+")


# ---- Third-party notices -----------------------------------------------------------


def normalized(text):
    """Text with line ends, trailing blanks and runs of blank lines made uniform."""
    lines = [line.rstrip() for line in text.replace("\r\n", "\n").split("\n")]
    return re.sub(r"\n{3,}", "\n\n", "\n".join(lines)).strip("\n")


def between(path, start, end):
    text = read_text(path)
    begin = text.index(start)
    return text[begin:text.index(end, begin)]


def debian_paragraph(path, first_line):
    """The paragraph of a Debian copyright file that begins with first_line."""
    for paragraph in read_text(path).split("\n\n"):
        if paragraph.startswith(first_line):
            return paragraph
    raise AssertionError(f"{path} has no paragraph {first_line!r}")


GCC_COPYRIGHT = "/usr/share/doc/gcc-mingw-w64-base/copyright"
MINGW_COPYRIGHT = "/usr/share/doc/mingw-w64-i686-dev/copyright"

# The components whose own licence files are on this machine, and the part of
# each file that the notices must quote.
QUOTES = [
    ("JsonCpp", lambda: read_text(os.path.join(ARGS.cache, "src/libjsoncpp/unpacked/LICENSE"))),
    ("bzip2", lambda: read_text(os.path.join(ARGS.cache, "src/bzip2/unpacked/LICENSE"))),
    ("GCC runtime libraries",
     lambda: between(GCC_COPYRIGHT, "GCC is Copyright (C)", "The libbacktrace library")),
    ("GCC Runtime Library Exception",
     lambda: between(GCC_COPYRIGHT, "GCC RUNTIME LIBRARY EXCEPTION", "libquadmath/")),
] + [
    (f"mingw-w64: {first}", lambda first=first: debian_paragraph(MINGW_COPYRIGHT, first))
    for first in ("Files: *", "Files: mingw-w64-crt/crt/*", "Files: mingw-w64-crt/gdtoa/*",
                  "Files: mingw-w64-crt/gdtoa/qnan.c", "Files: mingw-w64-crt/misc/basename.c",
                  "Files: mingw-w64-libraries/winpthreads/*",
                  "Files: mingw-w64-libraries/winpthreads/include/pthread.h",
                  "Files: mingw-w64-libraries/winpthreads/src/clock.c",
                  "License: expat", "License: public-domain")
] + [
    ("Apache License 2.0", lambda: read_text("/usr/share/common-licenses/Apache-2.0")),
    ("GNU GPL 3", lambda: read_text("/usr/share/common-licenses/GPL-3")),
    ("Mozilla Public License 2.0", lambda: read_text("/usr/share/common-licenses/MPL-2.0")),
]

# Where the code of each library in Parlix.dll's link map comes from: the
# heading of its section in the notices, or None for Parlix's own code and for
# import libraries of Windows system DLLs (only references to the DLLs).
LINKED = {
    "libparlix_core.a": None,
    "libjsoncpp.a": "1. JsonCpp",
    "libparlix_bz2.a": "2. bzip2 and libbzip2",
    "libstdc++.a": "3. GCC runtime libraries",
    "libgcc.a": "3. GCC runtime libraries",
    "libgcc_eh.a": "3. GCC runtime libraries",
    "crtbegin.o": "3. GCC runtime libraries",
    "crtend.o": "3. GCC runtime libraries",
    "dllcrt2.o": "4. mingw-w64 runtime",
    "libmingw32.a": "4. mingw-w64 runtime",
    "libmingwex.a": "4. mingw-w64 runtime",
    "libmoldname.a": "4. mingw-w64 runtime",
    "libmsvcrt.a": "4. mingw-w64 runtime",  # also holds some of mingw-w64's own code
    "libpthread.a": "4. mingw-w64 runtime (start-up code, support functions, winpthreads)",
    "libwinpthread.a": "4. mingw-w64 runtime (start-up code, support functions, winpthreads)",
}
SYSTEM_IMPORTS = {f"lib{name}.a" for name in (
    "kernel32", "user32", "gdi32", "comctl32", "comdlg32", "shell32", "ole32", "oleaut32",
    "oleacc", "winmm", "winhttp", "advapi32", "winspool", "uuid", "version", "shlwapi")}


def linked_inputs(map_text):
    """Base names of the archives and objects the linker took code from."""
    inputs = set()
    members = map_text.split("Archive member included to satisfy reference by file (symbol)")[1]
    members = re.split(r"\n(?:Discarded input sections|Allocating common symbols|Memory Configuration)",
                       members)[0]
    for archive in re.findall(r"^(\S+?\.a)\(", members, re.MULTILINE):
        inputs.add(os.path.basename(archive))
    for loaded in re.findall(r"^LOAD (\S+)", map_text, re.MULTILINE):
        if loaded.endswith(".o"):
            inputs.add(os.path.basename(loaded))
    return inputs


class ThirdPartyNotices(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.notices = normalized(read_text(os.path.join(ARGS.source, "THIRD-PARTY-NOTICES.txt")))

    def test_quotes_each_licence_as_the_component_states_it(self):
        for what, source in QUOTES:
            with self.subTest(what):
                self.assertTrue(normalized(source()) in self.notices, f"{what} is not quoted")

    def test_covers_every_library_linked_into_the_dll(self):
        map_text = read_text(os.path.join(ARGS.build, "bin", "Parlix.map"))
        inputs = linked_inputs(map_text)
        self.assertIn("libjsoncpp.a", inputs, "the link map was not read")
        for name in sorted(inputs):
            with self.subTest(name):
                if name in SYSTEM_IMPORTS or name.endswith(".obj") or name.endswith(".res"):
                    continue
                self.assertIn(name, LINKED, "linked into Parlix.dll, but no notice is known for it")
                if LINKED[name] is not None:
                    self.assertIn("\n" + LINKED[name], self.notices)

    def test_names_the_shipped_dlls_at_their_versions(self):
        package = os.path.join(ARGS.cache, SHERPA_PACKAGE)
        onnxruntime = file_version(read_bytes(os.path.join(package, "onnxruntime.dll")))
        self.assertRegex(onnxruntime, r"^\d+\.\d+\.\d+$")
        self.assertIn(f"ONNX Runtime {onnxruntime}", self.notices)
        sherpa = re.search(r'"version": "([^"]+)"', read_text(os.path.join(package, "package.json")))
        self.assertIn(f"sherpa-onnx {sherpa.group(1)}", self.notices)
        for files in expected_contents().values():
            for name in files:
                if name.endswith(".dll"):
                    self.assertIn(name, self.notices)


def main():
    global ARGS, ADDR2LINE
    parser = argparse.ArgumentParser()
    for option in ("--source", "--build", "--cache", "--version"):
        parser.add_argument(option, required=True)
    parser.add_argument("--addr2line", default=ADDR2LINE)
    ARGS, rest = parser.parse_known_args()
    ADDR2LINE = ARGS.addr2line
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
    import release_text  # noqa: E402
    main()
