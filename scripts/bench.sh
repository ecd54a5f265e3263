#!/usr/bin/env bash
# Runs the speech benchmark with the real sherpa-onnx 1.13.8 library and a
# generated voice, then the download and installation benchmark with a large
# generated voice archive and the local servers of the download tests (which
# need root, see tests/net/run_with_servers.py). Prints ratios measured side
# by side in one run.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${PARLIX_BUILD_DIR:-$ROOT/build}"
VOICE="${1:-vits-piper-en_US-parlix-test}"
REPEATS="${2:-5}"

bash "$ROOT/scripts/build.sh" >/dev/null
winpath() { local p="${1//\//\\}"; echo "Z:$p"; }
export PARLIX_WINEPREFIX="$BUILD/wineprefix"
"$ROOT/scripts/wine-run.sh" "$BUILD/bin/parlix-speech-bench.exe" \
  "$(winpath "$ROOT/.cache/npm/sherpa-onnx-win-ia32-1.13.8/package")" \
  "$(winpath "$BUILD/test-voices/$VOICE")" "$REPEATS"

echo
ARCHIVE="$BUILD/bench/vits-piper-en_US-bench.tar.bz2"
/usr/bin/python3 "$ROOT/scripts/make_bench_archive.py" "$ARCHIVE"
DISPLAY_RUN=()
if [ -z "${DISPLAY:-}" ]; then DISPLAY_RUN=(xvfb-run -a -s "-screen 0 1280x1024x24"); fi
"${DISPLAY_RUN[@]}" /usr/bin/python3 "$ROOT/tests/net/run_with_servers.py" \
  "$ROOT/scripts/wine-run.sh" "$BUILD/bin/parlix-download-bench.exe" \
  "$(winpath "$ARCHIVE")" "$(winpath "$BUILD/bench/work")" "${DOWNLOAD_REPEATS:-3}"
