#!/usr/bin/env bash
# Runs the benchmarks with the real sherpa-onnx 1.13.8 library and generated
# voices. Each prints figures measured side by side in one run:
#   1. the speech benchmark (VOICE, REPEATS runs),
#   2. Enter in the plug-in's window to the host's "PlayAudioFile" request
#      against the bare library synthesis (Piper-style voice, REPEATS runs),
#   3. a history line appended to a full log against a short one,
#   4. the soak: SOAK_TEXTS short texts through the window into a simulated
#      call (default 1000; each plays in real time: about 1.4 s a text, so
#      some 25 minutes under qemu; pass a smaller count for a quick look).
#
#   bash scripts/bench.sh [VOICE] [REPEATS] [SOAK_TEXTS]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${PARLIX_BUILD_DIR:-$ROOT/build}"
VOICE="${1:-vits-piper-en_US-parlix-test}"
REPEATS="${2:-5}"
SOAK_TEXTS="${3:-1000}"
ENTER_REPEATS=$((REPEATS > 11 ? REPEATS : 11))
HISTORY_APPENDS=50

bash "$ROOT/scripts/build.sh" >/dev/null
winpath() { local p="${1//\//\\}"; echo "Z:$p"; }
export PARLIX_WINEPREFIX="$BUILD/wineprefix"
LIBRARY="$(winpath "$ROOT/.cache/npm/sherpa-onnx-win-ia32-1.13.8/package")"
PIPER="$(winpath "$BUILD/test-voices/vits-piper-en_US-parlix-test")"
DLL="$(winpath "$BUILD/bin/Parlix.dll")"

status=0
# Wine's remarks about the missing Direct3D device and the display closing.
quiet_wine() { grep -v -e '^Failed to create DXGI factory' -e '^X connection to .* broken' >&2; }
# The plug-in's window and the history's EDIT controls need a display.
on_display() {
  xvfb-run -a -s "-screen 0 1280x1024x24" "$ROOT/scripts/wine-run.sh" "$@" \
    2> >(quiet_wine) || status=1
}

echo "== Speech: speak request round trip against the bare library call"
"$ROOT/scripts/wine-run.sh" "$BUILD/bin/parlix-speech-bench.exe" \
  "$LIBRARY" "$(winpath "$BUILD/test-voices/$VOICE")" "$REPEATS" 2> >(quiet_wine) || status=1

echo
echo "== Main job: Enter to \"PlayAudioFile\" against the bare library synthesis"
on_display "$BUILD/bin/parlix-enter-bench.exe" "$DLL" "$LIBRARY" "$PIPER" "$ENTER_REPEATS"

echo
echo "== History: append to a full log against an append to a short log"
on_display "$BUILD/bin/parlix-history-bench.exe" "$HISTORY_APPENDS"

echo
echo "== Soak: $SOAK_TEXTS texts through the window into a simulated call"
on_display "$BUILD/bin/parlix-soak-bench.exe" "$DLL" "$LIBRARY" "$PIPER" "$SOAK_TEXTS"
exit $status
