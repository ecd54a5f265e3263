#!/usr/bin/env bash
# Runs the speech benchmark with the real sherpa-onnx 1.13.8 library and a
# generated voice. Prints ratios measured side by side in one run.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${PARLIX_BUILD_DIR:-$ROOT/build}"
VOICE="${1:-vits-piper-en_US-parlix-test}"
REPEATS="${2:-5}"

bash "$ROOT/scripts/build.sh" >/dev/null
winpath() { local p="${1//\//\\}"; echo "Z:$p"; }
export PARLIX_WINEPREFIX="$BUILD/wineprefix"
exec "$ROOT/scripts/wine-run.sh" "$BUILD/bin/parlix-speech-bench.exe" \
  "$(winpath "$ROOT/.cache/npm/sherpa-onnx-win-ia32-1.13.8/package")" \
  "$(winpath "$BUILD/test-voices/$VOICE")" "$REPEATS"
