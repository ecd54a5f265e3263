#!/usr/bin/env bash
# Builds everything, installs the plug-in into a simulated Vrel folder with the
# sherpa-onnx DLLs and a generated voice, and runs it in the host simulator:
# start, load the voice, stop. Prints the plug-in's log and what it left in
# the simulated profile directory.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${PARLIX_BUILD_DIR:-$ROOT/build}"
SHERPA="$ROOT/.cache/npm/sherpa-onnx-win-ia32-1.13.8/package"
VOICE="${PARLIX_DEMO_VOICE:-vits-piper-en_US-parlix-test}"

bash "$ROOT/scripts/build.sh"

DEMO="$BUILD/demo"
rm -rf "$DEMO"
mkdir -p "$DEMO/plugins/Parlix" "$DEMO/profile"
cp "$BUILD/bin/Parlix.dll" "$DEMO/plugins/"
cp "$SHERPA"/sherpa-onnx-c-api.dll "$SHERPA"/onnxruntime.dll "$SHERPA"/onnxruntime_providers_shared.dll \
   "$DEMO/plugins/Parlix/"
if [ -d "$BUILD/test-voices/$VOICE" ]; then
  cp -r "$BUILD/test-voices/$VOICE" "$DEMO/plugins/Parlix/"
fi

winpath() { local p="${1//\//\\}"; echo "Z:$p"; }

echo "== Simulated Vrel folder: $DEMO"
export PARLIX_WINEPREFIX="$BUILD/wineprefix"
status=0
"$ROOT/scripts/wine-run.sh" "$BUILD/bin/parlix-host.exe" "$(winpath "$DEMO/plugins/Parlix.dll")" \
  --profile "$(winpath "$DEMO/profile")" --wait " loaded in " --timeout 180000 || status=$?
echo "== Simulated profile directory:"
ls -l "$DEMO/profile"
if [ -f "$DEMO/profile/Parlix.cfg" ]; then
  echo "== Parlix.cfg:"
  cat "$DEMO/profile/Parlix.cfg"
fi
exit $status
