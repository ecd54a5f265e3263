#!/usr/bin/env bash
# Runs the benchmarks with the real sherpa-onnx 1.13.8 library and generated
# voices. Each prints figures measured side by side in one run:
#   1. the speech benchmark (VOICE, REPEATS runs),
#   2. Enter in the plug-in's window to the host's "PlayAudioFile" request
#      against the bare library synthesis (Piper-style voice, REPEATS runs),
#   3. the first words of a six-sentence text: Enter to its first
#      "PlayAudioFile" of speech against its first sentence alone and against
#      the bare synthesis of the whole text, and the pauses between its speech
#      parts in the call (the heavy Piper-style voice, REPEATS runs),
#   4. a history line appended to a full log against a short one,
#   5. downloading and installing a large generated voice archive from the
#      local servers of the download tests (which need root, see
#      tests/net/run_with_servers.py), DOWNLOAD_REPEATS runs (default 3),
#   6. speech prepared ahead: Enter or a click to "PlayAudioFile" with
#      PrepareSpeech on against off, for a text typed at 10 words a minute, a
#      quick text and a 40-word first sentence, with a real voice (the hub's
#      reference voice installed through the import, or the voice directory
#      in PARLIX_REAL_VOICE; left out when neither is there) and the heavy
#      Piper-style voice, REPEATS runs each,
#   7. the normaliser: a call text of 200 characters full of numbers and
#      shorthand normalised, against the pronunciations alone and against
#      200 characters of plain words,
#   8. keystrokes: two scripted fortnights of calls typed with recall, the
#      inline offer, the row of predicted words and the start list against
#      every character, and the time of the offer and the row and of a
#      character typed into the input box with the words file at its bounds,
#   9. the real voices from the model hub (PARLIX_REAL_VOICES, default all
#      three), each installed through "Install from file...": model load
#      time, real-time factor, Enter to the first "PlayAudioFile" for one and
#      six sentences, the pauses between parts in the call's recording, the
#      host's memory before and with the voice loaded, and the word error rate
#      of what a recogniser heard (scripts/real_voice_bench.py, REPEATS runs
#      of the first-words benchmark each); skipped without the hub,
#   10. the soak: SOAK_TEXTS short texts through the window into a simulated
#      call (default 1000; each plays in real time: about 1.4 s a text, so
#      some 25 minutes under qemu; pass a smaller count for a quick look).
#
#   bash scripts/bench.sh [VOICE] [REPEATS] [SOAK_TEXTS]
#
# The plug-in runs with the settings a user has: the typing sound, speech
# prepared ahead and the cut after a long first sentence's first clause are
# on. Only the plug-in's speech files count as a text's parts: the typing
# sound and the silence it plays around them are not measured as speech.
#
# PARLIX_BENCH_ONLY=NAME runs one of them: speech, enter, first-words,
# history, download, prepare, sentences, keystrokes, normalise, soak or real.
# "sentences": speech made ahead by sentence with the real voice (rows of
# PARLIX_SENTENCE_ROWS, e.g. rows=1:3; default all nine), the share of a
# program at normal priority beside it, and the gaps between the parts of
# texts sent at once (also for the voice directories in PARLIX_PART_VOICES).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${PARLIX_BUILD_DIR:-$ROOT/build}"
VOICE="${1:-vits-piper-en_US-parlix-test}"
REPEATS="${2:-5}"
SOAK_TEXTS="${3:-1000}"
ENTER_REPEATS=$((REPEATS > 11 ? REPEATS : 11))
HISTORY_APPENDS=50

# Everything runs in one virtual display (the plug-in's window and the
# history's EDIT controls need one): a Wine server left from another display
# or none would keep its desktop, and windows could not be created.
if [ -z "${PARLIX_BENCH_DISPLAY:-}" ]; then
  bash "$ROOT/scripts/build.sh" >/dev/null
  PARLIX_BENCH_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" \
    bash "${BASH_SOURCE[0]}" "$@"
fi
# Priorities below normal must work as on Windows (the share of a program
# beside speech made ahead): every Wine server of this run gets the limit
# that lets it nice threads, or a notice says that it could not.
export PARLIX_WINE_NICE="${PARLIX_WINE_NICE:-1}"
# shellcheck source=nice_limit.sh
. "$ROOT/scripts/nice_limit.sh"
raise_nice_limit
winpath() { local p="${1//\//\\}"; echo "Z:$p"; }
# A prefix of its own (PARLIX_WINEPREFIX) lets the benchmarks run beside the
# tests, which use the build's.
export PARLIX_WINEPREFIX="${PARLIX_WINEPREFIX:-$BUILD/wineprefix}"
LIBRARY="$(winpath "$ROOT/.cache/npm/sherpa-onnx-win-ia32-1.13.8/package")"
PIPER="$(winpath "$BUILD/test-voices/vits-piper-en_US-parlix-test")"
HEAVY="$(winpath "$BUILD/test-voices/vits-piper-en_US-parlix-heavy")"
DLL="$(winpath "$BUILD/bin/Parlix.dll")"
WINEPREFIX="$PARLIX_WINEPREFIX" wineserver -w 2>/dev/null || true

status=0
# Wine's remark about the missing Direct3D device.
quiet_wine() { grep -v -e '^Failed to create DXGI factory' >&2; }
run() { "$@" 2> >(quiet_wine) || status=1; }
run_wine() { run "$ROOT/scripts/wine-run.sh" "$@"; }
wanted() { [ -z "${PARLIX_BENCH_ONLY:-}" ] || [ "$PARLIX_BENCH_ONLY" = "$1" ]; }

if wanted speech; then
  echo "== Speech: speak request round trip against the bare library call"
  run_wine "$BUILD/bin/parlix-speech-bench.exe" "$LIBRARY" \
    "$(winpath "$BUILD/test-voices/$VOICE")" "$REPEATS"
  echo
fi

if wanted enter; then
  echo "== Main job: Enter to \"PlayAudioFile\" against the bare library synthesis"
  run_wine "$BUILD/bin/parlix-enter-bench.exe" "$DLL" "$LIBRARY" "$PIPER" "$ENTER_REPEATS"
  echo
fi

if wanted first-words; then
  echo "== First words: a six-sentence text against its first sentence and its bare synthesis"
  run_wine "$BUILD/bin/parlix-first-words-bench.exe" "$DLL" "$LIBRARY" "$HEAVY" "$REPEATS"
  echo
fi

if wanted history; then
  echo "== History: append to a full log against an append to a short log"
  run_wine "$BUILD/bin/parlix-history-bench.exe" "$HISTORY_APPENDS"
  echo
fi

if wanted normalise; then
  echo "== Normaliser: a call text of 200 characters against the pronunciations alone"
  run_wine "$BUILD/bin/parlix-normalise-bench.exe"
  echo
fi

if wanted keystrokes; then
  echo "== Keystrokes: recall, offer and predicted words against typing every character"
  run_wine "$BUILD/bin/parlix-keystrokes-bench.exe" \
    --start-list "$(winpath "$ROOT/data/start-words-en.txt")" \
    "$(winpath "$ROOT/tests/bench/conversation.txt")" \
    "$(winpath "$ROOT/tests/bench/conversation-casual.txt")"
  echo
fi

if wanted download; then
  echo "== Download and installation of a large voice archive"
  ARCHIVE="$BUILD/bench/vits-piper-en_US-bench.tar.bz2"
  /usr/bin/python3 "$ROOT/scripts/make_bench_archive.py" "$ARCHIVE"
  run /usr/bin/python3 "$ROOT/tests/net/run_with_servers.py" \
    "$ROOT/scripts/wine-run.sh" "$BUILD/bin/parlix-download-bench.exe" \
    "$(winpath "$ARCHIVE")" "$(winpath "$BUILD/bench/work")" "${DOWNLOAD_REPEATS:-3}"
  echo
fi

if wanted prepare; then
  echo "== Speech prepared ahead: PrepareSpeech on against off"
  VOICES=()
  REAL_VOICE="${PARLIX_REAL_VOICE:-}"
  # Without a voice given, the reference voice of the hub, installed through
  # the plug-in's own import.
  if [ -z "$REAL_VOICE" ] && PY=$(bash "$ROOT/scripts/hub_env.sh"); then
    REAL_VOICE=$("$PY" "$ROOT/scripts/prepare_real_voice.py" --build "$BUILD" \
      --work "$BUILD/bench/prepare-real" 2> >(quiet_wine)) || REAL_VOICE=""
  fi
  if [ -n "$REAL_VOICE" ]; then
    VOICES+=("$(winpath "$REAL_VOICE")")
  else
    echo "(no real voice: the hub cannot be reached and PARLIX_REAL_VOICE is not set)"
  fi
  VOICES+=("$HEAVY")
  run_wine "$BUILD/bin/parlix-prepare-bench.exe" "$DLL" "$LIBRARY" "$REPEATS" "${VOICES[@]}"
  echo
fi

if wanted sentences; then
  echo "== Speech made ahead by sentence: processor time, Enter, the loop, gaps between parts, share"
  REAL_VOICE="${PARLIX_REAL_VOICE:-}"
  if [ -z "$REAL_VOICE" ] && PY=$(bash "$ROOT/scripts/hub_env.sh"); then
    REAL_VOICE=$("$PY" "$ROOT/scripts/prepare_real_voice.py" --build "$BUILD" \
      --work "$BUILD/bench/prepare-real" 2> >(quiet_wine)) || REAL_VOICE=""
  fi
  SENTENCE_VOICE="$HEAVY"
  [ -n "$REAL_VOICE" ] && SENTENCE_VOICE="$(winpath "$REAL_VOICE")"
  run_wine "$BUILD/bin/parlix-sentence-bench.exe" "$DLL" "$LIBRARY" \
    "${PARLIX_SENTENCE_ROWS:-rows}" "$SENTENCE_VOICE"
  run_wine "$BUILD/bin/parlix-sentence-bench.exe" "$DLL" "$LIBRARY" share "$SENTENCE_VOICE"
  run_wine "$BUILD/bin/parlix-sentence-bench.exe" "$DLL" "$LIBRARY" \
    "parts=$(winpath "$ROOT/tests/real/call-texts.txt")" "$SENTENCE_VOICE" \
    ${PARLIX_PART_VOICES:-}
  echo
fi

if wanted real; then
  echo "== Real voices from the model hub, installed through the import"
  if PY=$(bash "$ROOT/scripts/hub_env.sh"); then
    real_status=0
    # shellcheck disable=SC2086
    "$PY" "$ROOT/scripts/real_voice_bench.py" --build "$BUILD" --repeats "$REPEATS" \
      ${PARLIX_REAL_VOICES:-} 2> >(quiet_wine) || real_status=$?
    [ "$real_status" = 0 ] || [ "$real_status" = 77 ] || status=1
  else
    echo "real voices skipped: the hub environment could not be installed (scripts/hub_env.sh)"
  fi
  echo
fi

if wanted soak; then
  echo "== Soak: $SOAK_TEXTS texts through the window into a simulated call"
  run_wine "$BUILD/bin/parlix-soak-bench.exe" "$DLL" "$LIBRARY" "$PIPER" "$SOAK_TEXTS"
fi
# The display goes when this script ends: let Wine's processes end first.
WINEPREFIX="$PARLIX_WINEPREFIX" wineserver -w 2>/dev/null || true
exit $status
