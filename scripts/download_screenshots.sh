#!/usr/bin/env bash
# Takes the README's pictures of the "Download voices" dialog into docs/ as
# PNG: the dialog runs in a virtual X display against the local servers of
# the download tests (which need root, see tests/net/run_with_servers.py).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${PARLIX_BUILD_DIR:-$ROOT/build}"

bash "$ROOT/scripts/build.sh" >/dev/null
winpath() { local p="${1//\//\\}"; echo "Z:$p"; }
export PARLIX_WINEPREFIX="$BUILD/wineprefix"
OUT="$BUILD/screens"
rm -rf "$OUT" && mkdir -p "$OUT" "$ROOT/docs"
# In a Wine virtual desktop, which draws the window frames itself.
xvfb-run -a -s "-screen 0 1280x1024x24" /usr/bin/python3 "$ROOT/tests/net/run_with_servers.py" \
  "$ROOT/scripts/wine-run.sh" explorer /desktop=ParlixScreens,800x600 \
  "$(winpath "$BUILD/bin/parlix-download-screens.exe")" "$(winpath "$OUT")"
for picture in download-dialog-list download-dialog-progress download-dialog-installed; do
  convert "$OUT/$picture.bmp" "$ROOT/docs/$picture.png"
  echo "docs/$picture.png"
done
