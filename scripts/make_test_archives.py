#!/usr/bin/python3
"""Writes the voice archives for the installer tests: make_test_archives.py OUTPUT_DIR

Made with the real tools, as archives in the wild are: GNU tar (ustar, GNU and
pax formats, links, absolute and dot-dot names kept with --absolute-names) and
Python's tarfile (names that tar would clean up). Archives that no tool writes
(wrong checksums, odd number fields) are built by the test program itself.

Every archive holds small files; the test program knows what each one must
give. Run with /usr/bin/python3.
"""

import bz2
import io
import os
import shutil
import subprocess
import sys
import tarfile
import tempfile

TAR = "/usr/bin/tar"
# A path longer than the 100-byte name field: needs the ustar prefix, a GNU
# long name or a pax path record.
DEEP = "vits-piper-en_US-deep/espeak-ng-data/" + "/".join(["level-%02d-directory" % i
                                                           for i in range(6)]) + "/phondata"


def write(path, content):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(content.encode("utf-8") if isinstance(content, str) else content)


def gnu_tar(out, cwd, members, *options):
    subprocess.run([TAR, "--sort=name", *options, "-cjf", out, *members], cwd=cwd, check=True,
                   stderr=subprocess.DEVNULL)


def staged_voice(stage, name="vits-piper-en_US-deep"):
    root = os.path.join(stage, name)
    write(os.path.join(root, "model.onnx"), "model")
    write(os.path.join(root, "tokens.txt"), "tokens")
    write(os.path.join(stage, DEEP), "deep file")
    return name


def tool_archives(out, stage):
    voice = staged_voice(stage)
    for fmt in ("ustar", "gnu", "pax"):
        gnu_tar(os.path.join(out, f"gnu-{fmt}-deep.tar.bz2"), stage, [voice], f"--format={fmt}")

    links = os.path.join(stage, "links")
    write(os.path.join(links, "vits-links/model.onnx"), "model")
    os.symlink("model.onnx", os.path.join(links, "vits-links/symlink.onnx"))
    os.symlink("/etc/passwd", os.path.join(links, "vits-links/outside"))
    os.link(os.path.join(links, "vits-links/model.onnx"), os.path.join(links, "vits-links/hard.onnx"))
    gnu_tar(os.path.join(out, "gnu-links.tar.bz2"), links, ["vits-links"], "--format=gnu")
    os.symlink("/etc", os.path.join(links, "only-link"))
    gnu_tar(os.path.join(out, "gnu-only-links.tar.bz2"), links, ["only-link"], "--format=gnu")

    # --absolute-names keeps what tar would otherwise strip.
    escape = os.path.join(stage, "escape")
    write(os.path.join(escape, "inner/voice/model.onnx"), "model")
    write(os.path.join(escape, "outside.txt"), "outside")
    gnu_tar(os.path.join(out, "gnu-dotdot.tar.bz2"), os.path.join(escape, "inner"),
            ["voice/model.onnx", "voice/../../outside.txt"], "--absolute-names", "--format=gnu")
    gnu_tar(os.path.join(out, "gnu-absolute.tar.bz2"), escape,
            [os.path.join(escape, "outside.txt")], "--absolute-names", "--format=gnu")

    cases = os.path.join(stage, "cases")
    write(os.path.join(cases, "Voice/a.txt"), "a")
    write(os.path.join(cases, "voice/b.txt"), "b")
    gnu_tar(os.path.join(out, "gnu-two-tops-case.tar.bz2"), cases, ["Voice", "voice"])

    names = {"gnu-device-con.tar.bz2": "vits-dev/con.txt",
             "gnu-device-lpt1.tar.bz2": "vits-dev/Lpt1.log",
             "gnu-device-com-superscript.tar.bz2": "vits-dev/COM\u00b9.dat",
             "gnu-device-blank-extension.tar.bz2": "vits-dev/Aux .txt",
             "gnu-trailing-dot.tar.bz2": "vits-dev/model.",
             "gnu-trailing-blank.tar.bz2": "vits-dev/model ",
             "gnu-control-char.tar.bz2": "vits-dev/a\x01b.txt",
             "gnu-colon.tar.bz2": "vits-dev/model.onnx:stream"}
    for archive, name in names.items():
        directory = os.path.join(stage, archive)
        write(os.path.join(directory, name), "x")
        gnu_tar(os.path.join(out, archive), directory, [name.split("/")[0]])

    # Not what the installer reads: a gzip archive.
    subprocess.run([TAR, "-czf", os.path.join(out, "gnu-gzip.tar.bz2"), voice], cwd=stage,
                   check=True)


def tar_bytes(entries, fmt=tarfile.GNU_FORMAT, end=True):
    """A tar stream of (name, type, data) entries; without the end blocks
    when `end` is false."""
    buffer = io.BytesIO()
    with tarfile.open(fileobj=buffer, mode="w", format=fmt) as archive:
        for name, kind, data in entries:
            info = tarfile.TarInfo(name)
            info.type = kind
            info.mtime = 1700000000
            if kind == tarfile.SYMTYPE or kind == tarfile.LNKTYPE:
                info.linkname = data
                archive.addfile(info)
            elif kind == tarfile.DIRTYPE:
                archive.addfile(info)
            else:
                info.size = len(data)
                archive.addfile(info, io.BytesIO(data))
    data = buffer.getvalue()
    if not end:  # tarfile pads to 10240 bytes after the two zero blocks
        data = data.rstrip(b"\0")
        data += b"\0" * (-len(data) % 512)
    return data


def tarfile_archives(out):
    long_dir = "vits-smuggle/" + "x" * 120
    hostile = {
        "tarfile-pax-dotdot.tar.bz2": ([(long_dir + "/../../../escape.txt", tarfile.REGTYPE, b"x")],
                                       tarfile.PAX_FORMAT),
        "tarfile-gnu-longname-dotdot.tar.bz2": ([(long_dir + "/../../../escape.txt",
                                                  tarfile.REGTYPE, b"x")], tarfile.GNU_FORMAT),
        "tarfile-drive-letter.tar.bz2": ([("C:/Windows/escape.txt", tarfile.REGTYPE, b"x")],
                                         tarfile.GNU_FORMAT),
        "tarfile-drive-relative.tar.bz2": ([("C:escape.txt", tarfile.REGTYPE, b"x")],
                                           tarfile.GNU_FORMAT),
        "tarfile-backslash-root.tar.bz2": ([("\\escape.txt", tarfile.REGTYPE, b"x")],
                                           tarfile.GNU_FORMAT),
        "tarfile-backslash-dotdot.tar.bz2": ([("vits-a\\..\\..\\escape.txt", tarfile.REGTYPE, b"x")],
                                             tarfile.GNU_FORMAT),
        "tarfile-unc.tar.bz2": ([("//server/share/escape.txt", tarfile.REGTYPE, b"x")],
                                tarfile.GNU_FORMAT),
        "tarfile-device-conin.tar.bz2": ([("vits-a/conin$.txt", tarfile.REGTYPE, b"x")],
                                         tarfile.GNU_FORMAT),
        "tarfile-dotdot-dir.tar.bz2": ([("vits-a/", tarfile.DIRTYPE, b""),
                                        ("vits-a/..", tarfile.DIRTYPE, b"")], tarfile.GNU_FORMAT),
        "tarfile-second-top.tar.bz2": ([("vits-a/model.onnx", tarfile.REGTYPE, b"m"),
                                        ("vits-b/model.onnx", tarfile.REGTYPE, b"m")],
                                       tarfile.USTAR_FORMAT),
        "tarfile-working-folder.tar.bz2": ([(".install-old/model.onnx", tarfile.REGTYPE, b"m")],
                                           tarfile.GNU_FORMAT),
        "tarfile-file-at-top.tar.bz2": ([("sherpa-onnx-c-api.dll", tarfile.REGTYPE, b"MZ")],
                                        tarfile.GNU_FORMAT),
    }
    for archive, (entries, fmt) in hostile.items():
        write(os.path.join(out, archive), bz2.compress(tar_bytes(entries, fmt)))

    good = [("./vits-good//", tarfile.DIRTYPE, b""),
            ("./vits-good//model.onnx", tarfile.REGTYPE, b"model data"),
            ("vits-good/espeak-ng-data/", tarfile.DIRTYPE, b""),
            ("vits-good/espeak-ng-data/phontab", tarfile.REGTYPE, b"p" * 3000),
            ("vits-good/empty.txt", tarfile.REGTYPE, b""),
            ("vits-good/COM10.txt", tarfile.REGTYPE, b"not a device"),
            ("vits-good/CONSOLE.txt", tarfile.REGTYPE, b"not a device"),
            ("vits-good/link", tarfile.SYMTYPE, "model.onnx")]
    whole = tar_bytes(good)
    write(os.path.join(out, "tarfile-good.tar.bz2"), bz2.compress(whole))
    without_end = tar_bytes(good, end=False)
    write(os.path.join(out, "tarfile-no-end-blocks.tar.bz2"), bz2.compress(without_end))
    # Two streams: the installer reads the first only.
    second = tar_bytes([("vits-other/../../escape.txt", tarfile.REGTYPE, b"x")])
    write(os.path.join(out, "tarfile-second-stream.tar.bz2"),
          bz2.compress(without_end) + bz2.compress(second))
    write(os.path.join(out, "tarfile-one-zero-block.tar.bz2"), bz2.compress(b"\0" * 512))
    compressed = bz2.compress(whole)
    write(os.path.join(out, "truncated-compressed.tar.bz2"), compressed[:len(compressed) // 2])
    write(os.path.join(out, "truncated-mid-block.tar.bz2"), bz2.compress(without_end[:700]))
    # Ends at a block boundary inside the data of phontab (3000 bytes).
    phontab_data = without_end.index(b"p" * 512)
    write(os.path.join(out, "truncated-in-data.tar.bz2"),
          bz2.compress(without_end[:phontab_data + 1024]))
    text = ("This is not an archive. " * 40).encode("ascii")
    write(os.path.join(out, "text.tar.bz2"), text)
    write(os.path.join(out, "text-compressed.tar.bz2"), bz2.compress(text))
    write(os.path.join(out, "empty.tar.bz2"), b"")


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    out = os.path.abspath(sys.argv[1])
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    stage = tempfile.mkdtemp(prefix="parlix-archives-")
    try:
        tool_archives(out, stage)
        tarfile_archives(out)
    finally:
        shutil.rmtree(stage, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
