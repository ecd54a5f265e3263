#!/usr/bin/env bash
# The plug-in's main job, end to end: builds everything, installs the plug-in
# into a simulated Vrel folder with the sherpa-onnx DLLs and a generated voice,
# and runs it in the host simulator with an established call.
#
# Where the model hub can be reached, the real Piper voice
# en_US-ljspeech-medium is fetched in its original form (NAME.onnx with
# NAME.onnx.json) and installed through Settings > Download voices > Install
# from file; the host types a few texts into the plug-in's window (and clicks
# a quick text), the real library speaks them with that voice into the
# simulated call, and a speech recogniser from the hub prints beside each
# typed text what it heard in the call's recording. Otherwise the demo says
# why, speaks with the generated voice, and installs a second generated voice
# from its .tar.bz2 archive through the same Install from file.
#
# It prints the history, the host requests and the plug-in's log, and saves
# the call's recording and pictures of the free-standing and the embedded
# window and of the dialogs in build/demo, and of the window and the dialogs
# once more at 144 DPI (150 %) in build/demo/144dpi.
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
REAL_VOICE=en_US-ljspeech-medium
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

# The real voice and the recogniser from the hub, or the reason they are not there.
REAL_MODEL=""
if HUB_PY=$(bash "$ROOT/scripts/hub_env.sh") && \
   REAL_MODEL=$("$HUB_PY" "$ROOT/scripts/hub_voices.py" voice "$REAL_VOICE" --dest "$DEMO/downloads" \
                2>"$DEMO/hub.log") && \
   "$HUB_PY" "$ROOT/scripts/hub_voices.py" recogniser >/dev/null 2>>"$DEMO/hub.log"; then
  echo "== Real voice: $REAL_VOICE from the model hub, installed through Install from file"
  printf '%s\n' "$TEXT" "My number is 555 0199, and my name is Anna." \
    "Could you call me back tomorrow morning? I will be at home." quick:5 >"$DEMO/texts.txt"
  MAIN="--install-first '$(winpath "$REAL_MODEL")' --speak-list '$(winpath "$DEMO/texts.txt")' \
        --manifest '$(winpath "$DEMO/manifest.jsonl")'"
else
  REAL_MODEL=""
  echo "== The model hub cannot be reached, so the demo speaks with the generated voice $VOICE"
  echo "   (which sounds like noise) and no recogniser listens: $(tail -1 "$DEMO/hub.log" 2>/dev/null)"
  MAIN="--text \"\$1\" --install '$(winpath "$ARCHIVE")' \
        --install-text 'And this is the voice just installed.'"
fi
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
  host --call 7 $MAIN --record '$(winpath "$DEMO/call-7.wav")' \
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
if [ -n "$REAL_MODEL" ] && [ -f "$DEMO/manifest.jsonl" ] && [ -f "$DEMO/call-7.wav" ]; then
  echo "== What the other side heard: each typed text and the recogniser's transcript of the call"
  "$HUB_PY" "$ROOT/scripts/call_check.py" "$DEMO/manifest.jsonl" "$DEMO/call-7.wav" || status=1
fi
echo "== Simulated profile directory:"
ls -l "$DEMO/profile"
exit $status
