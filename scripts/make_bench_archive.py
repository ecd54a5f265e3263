#!/usr/bin/python3
"""Writes a large voice archive for the download benchmark:
make_bench_archive.py OUTPUT [MODEL_MEGABYTES]

Laid out like a real Piper voice: one model of float32 weights (normally
distributed, so bzip2 shrinks it about as little as a real model), a tokens
file and Debian's espeak-ng-data directory (about 500 small files). With the
default 100 MB model it unpacks to about 113 MB. An existing archive newer than
this script is kept. Run with /usr/bin/python3 (needs python3-numpy).
"""

import io
import os
import sys
import tarfile

import numpy as np

TOP = "vits-piper-en_US-bench"
ESPEAK_SOURCES = ["/usr/lib/x86_64-linux-gnu/espeak-ng-data", "/usr/share/espeak-ng-data"]


def add_bytes(archive, name, data):
    info = tarfile.TarInfo(name)
    info.size = len(data)
    info.mtime = 1700000000
    archive.addfile(info, io.BytesIO(data))


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__)
        return 2
    out = sys.argv[1]
    megabytes = int(sys.argv[2]) if len(sys.argv) == 3 else 100
    if os.path.exists(out) and os.path.getmtime(out) > os.path.getmtime(__file__):
        return 0
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    rng = np.random.default_rng(20240601)
    partial = out + ".partial"
    with tarfile.open(partial, "w:bz2", format=tarfile.GNU_FORMAT) as archive:
        weights = rng.normal(0.0, 0.05, size=megabytes * 262144).astype(np.float32)
        add_bytes(archive, f"{TOP}/en_US-bench.onnx", weights.tobytes())
        add_bytes(archive, f"{TOP}/tokens.txt",
                  "".join(f"{chr(0x61 + i % 26)} {i}\n" for i in range(150)).encode())
        espeak = next((d for d in ESPEAK_SOURCES if os.path.isdir(d)), None)
        if espeak is not None:
            archive.add(espeak, arcname=f"{TOP}/espeak-ng-data")
    os.replace(partial, out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
