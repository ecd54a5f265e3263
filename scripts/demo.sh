#!/usr/bin/env bash
# The plug-in's main job, end to end: builds everything, installs the plug-in
# into a simulated Vrel folder with the sherpa-onnx DLLs and a generated voice,
# and runs it in the host simulator with an established call. The host types a
# text into the plug-in's window and presses Enter; the real library speaks it
# and the speech is played into the simulated call. Prints the history, the
# host requests and the plug-in's log. Then it installs a second generated
# voice from its .tar.bz2 archive through Settings > Download voices > Install
# from file, chooses it and speaks with it. It saves the call's recording and
# pictures of the free-standing and the embedded window and of the dialogs in
# build/demo, and of the window and the dialogs once more at 144 DPI (150 %)
# in build/demo/144dpi.
#
#   bash scripts/demo.sh ["text to speak"]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${PARLIX_BUILD_DIR:-$ROOT/build}"
SHERPA="$ROOT/.cache/npm/sherpa-onnx-win-ia32-1.13.8/package"
VOICE="${PARLIX_DEMO_VOICE:-vits-piper-en_US-parlix-test}"
TEXT="${1:-Hello, this is Parlix speaking into the call.}"

bash "$ROOT/scripts/build.sh"

DEMO="$BUILD/demo"
rm -rf "$DEMO"
mkdir -p "$DEMO/plugins/Parlix" "$DEMO/profile" "$DEMO/144dpi"
cp "$BUILD/bin/Parlix.dll" "$DEMO/plugins/"
cp "$SHERPA"/sherpa-onnx-c-api.dll "$SHERPA"/onnxruntime.dll "$SHERPA"/onnxruntime_providers_shared.dll \
   "$DEMO/plugins/Parlix/"
cp -r "$BUILD/test-voices/$VOICE" "$DEMO/plugins/Parlix/"
ARCHIVE="$BUILD/test-voices/archives/vits-coqui-en-parlix-test.tar.bz2"
# A few quick texts, so that the row of quick text buttons has something to show.
cat > "$DEMO/profile/Parlix.cfg" <<'CFG'
{ "Tts": { "QuickTexts": [
  { "Caption": "Hello", "Text": "Hello, this is Anna. I type, and my computer speaks for me." },
  { "Text": "Please give me a moment to type my answer." },
  { "Caption": "Yes", "Text": "Yes." },
  { "Caption": "No", "Text": "No." },
  { "Caption": "Repeat?", "Text": "Could you repeat that, please?" },
  { "Caption": "Bye", "Text": "Thank you, goodbye." } ] } }
CFG

winpath() { local p="${1//\//\\}"; echo "Z:$p"; }
export PARLIX_WINEPREFIX="$BUILD/wineprefix"
host() { "$ROOT/scripts/wine-run.sh" "$BUILD/bin/parlix-host.exe" "$(winpath "$DEMO/plugins/Parlix.dll")" \
           --profile "$(winpath "$DEMO/profile")" --wait " loaded in " "$@"; }
png() { convert "$1" "${1%.bmp}.png" && rm -f "$1" && echo "== Screenshot: ${1%.bmp}.png"; }

echo "== Simulated Vrel folder: $DEMO"
echo "== The main job: a typed text spoken into call 7"
status=0
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c "$(declare -f host winpath); \
  ROOT='$ROOT' BUILD='$BUILD' DEMO='$DEMO' PARLIX_WINEPREFIX='$PARLIX_WINEPREFIX'; \
  export PARLIX_WINEPREFIX; \
  host --call 7 --text \"\$1\" --record '$(winpath "$DEMO/call-7.wav")' \
       --install '$(winpath "$ARCHIVE")' --install-text 'And this is the voice just installed.' \
       --dialogs '$(winpath "$DEMO")' --screenshot '$(winpath "$DEMO/window.bmp")' && \
  echo '== The same at 144 DPI (150 %), in a Wine prefix of that DPI' && \
  PARLIX_WINEPREFIX='$BUILD/wineprefix-144dpi' PARLIX_WINE_DPI=144 \
  host --call 7 --text 'The same window at one and a half times the size.' \
       --dialogs '$(winpath "$DEMO/144dpi")' --screenshot '$(winpath "$DEMO/144dpi/window.bmp")' && \
  sed -i 's/\"EmbedButtonId\" : 0/\"EmbedButtonId\" : 1/' '$DEMO/profile/Parlix.cfg' && \
  echo '== The same window embedded in host button 1' && \
  host --button 1 --text 'Also at home in a button of the softphone.' \
       --screenshot '$(winpath "$DEMO/embedded.bmp")'" demo "$TEXT" || status=$?
for shot in "$DEMO"/*.bmp "$DEMO"/144dpi/*.bmp; do [ -f "$shot" ] && png "$shot"; done
if [ -f "$DEMO/call-7.wav" ]; then echo "== Call recording: $DEMO/call-7.wav"; fi
echo "== Simulated profile directory:"
ls -l "$DEMO/profile"
exit $status
