#!/usr/bin/env bash
# Runs a Windows program under 32-bit Wine with the project's own prefix, which
# lives in the build tree (created on first use). Used by CTest as the
# cross-compiling emulator and by the demo.
#
# Sound: the program gets a sound device that accepts audio and plays it in real
# time, also on machines without a sound card: a PulseAudio server with a null
# sink, private to this run, reached through Wine's PulseAudio driver. (ALSA's
# null device needs no server but swallows samples as fast as they come, so a
# synchronous PlaySoundW returns long before the sound's length.) Wine's ALSA
# and OSS drivers are off: a real sound card never plays test sounds, and the
# user's own sound configuration plays no part.
#
# PARLIX_SOUND=none runs the program without any sound device instead; then
# waveOutGetNumDevs() is 0 and a synchronous PlaySoundW returns FALSE.
#
# PARLIX_OWN_DISPLAY=1 runs the program in a virtual X display of its own,
# which ends with it. Keys typed through the message queue reach only the
# focused window of the foreground process, and a window that another program
# shows on the same display and Wine server takes the foreground: the tests
# that type so run with their own display and their own prefix (and with it
# their own Wine server), beside the other tests.
#
# PARLIX_WINE_DPI=144 (or any DPI) makes a new prefix show everything at that
# DPI (the prefix's LogPixels, which Wine reads when a program starts); the
# high-DPI tests have a prefix of their own for each DPI. An existing prefix
# with another DPI is set to it too.
set -euo pipefail

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# Thread priorities take effect under Wine (see nice_limit.sh) when this
# starts the prefix's server.
# shellcheck source=nice_limit.sh
. "$HERE/nice_limit.sh"
raise_nice_limit
export WINEPREFIX="${PARLIX_WINEPREFIX:-$HERE/../build/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"

case "${PARLIX_SOUND:-null}" in
  null) AUDIO_OFF="winealsa.drv,wineoss.drv=d" ;;
  none) AUDIO_OFF="winepulse.drv,winealsa.drv,wineoss.drv=d" ;;
  *) echo "wine-run.sh: PARLIX_SOUND is null (default) or none, not \"$PARLIX_SOUND\"" >&2; exit 2 ;;
esac
# No menu entries or file associations in the user's desktop; no Gecko/Mono.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-winemenubuilder.exe=d;mscoree=d;mshtml=d};$AUDIO_OFF"

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  # Several tests may start at once: one of them creates the prefix.
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i >/dev/null 2>&1 || true
    # A crashing test must end at once instead of waiting in the debugger.
    for view in /reg:32 /reg:64; do
      wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
        /v Debugger /d '' /f "$view" >/dev/null 2>&1 || true
    done
    wineserver -w || true
  fi
  flock -u 9
fi

# The DPI is checked on every run: reading the registry file is cheap, and a
# prefix made without the setting (or with another one) must not pass for it.
desktop_dpi() {
  awk '/^\[/ { desktop = ($0 ~ /^\[Control Panel\\\\Desktop\]/) }
       desktop && /^"LogPixels"=/ { print }' "$WINEPREFIX/user.reg"
}
if [ -n "${PARLIX_WINE_DPI:-}" ]; then
  want=$(printf '"LogPixels"=dword:%08x' "$PARLIX_WINE_DPI")
  if [ "$(desktop_dpi)" != "$want" ]; then
    exec 9>"$WINEPREFIX.lock"
    flock 9
    if [ "$(desktop_dpi)" != "$want" ]; then
      wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD \
        /d "$PARLIX_WINE_DPI" /f >/dev/null 2>&1 || true
      wineserver -w || true
    fi
    flock -u 9
  fi
fi

SOUND_DIR=""
SOUND_PID=""
WATCH_PID=""

# Waits until the server WHAT (process PID, writing LOG) is ready, as the
# command READY tells; gives up with its log when it has ended or after 10 s.
wait_for_start() {
  local what=$1 pid=$2 log=$3 ready=$4 tries=0
  until "$ready"; do
    tries=$((tries + 1))
    if ! kill -0 "$pid" 2>/dev/null || [ "$tries" -gt 200 ]; then
      echo "wine-run.sh: $what did not start:" >&2
      cat "$log" >&2
      exit 1
    fi
    sleep 0.05
  done
}

stop_sound() {
  if [ -n "$WATCH_PID" ]; then kill "$WATCH_PID" 2>/dev/null || true; fi
  if [ -n "$SOUND_PID" ]; then
    kill "$SOUND_PID" 2>/dev/null || true
    wait "$SOUND_PID" 2>/dev/null || true
  fi
  if [ -n "$SOUND_DIR" ]; then rm -rf "$SOUND_DIR"; fi
}

# Everything of the server (socket, cookie, state) stays in its own temporary
# directory; the user's PulseAudio configuration and home are not read.
start_sound() {
  if ! command -v pulseaudio >/dev/null; then
    echo "wine-run.sh: pulseaudio is missing: run scripts/setup.sh" >&2
    exit 1
  fi
  SOUND_DIR=$(mktemp -d "${TMPDIR:-/tmp}/parlix-sound.XXXXXX")
  printf 'autospawn = no\ncookie-file = %s/cookie\n' "$SOUND_DIR" >"$SOUND_DIR/client.conf"
  HOME="$SOUND_DIR" XDG_CONFIG_HOME="$SOUND_DIR" PULSE_RUNTIME_PATH="$SOUND_DIR" \
  PULSE_STATE_PATH="$SOUND_DIR" \
    pulseaudio -n --daemonize=no --use-pid-file=no --system=no --exit-idle-time=-1 \
      --realtime=no --high-priority=no --no-cpu-limit=yes --log-target=stderr \
      -L "module-null-sink sink_name=parlix_null" \
      -L "module-native-protocol-unix auth-anonymous=1 auth-cookie-enabled=0 socket=$SOUND_DIR/native" \
      >"$SOUND_DIR/server.log" 2>&1 &
  SOUND_PID=$!
  # Ends the server should this script be killed without its exit trap.
  (
    trap - EXIT
    while kill -0 $$ 2>/dev/null; do sleep 2; done
    kill "$SOUND_PID" 2>/dev/null
    rm -rf "$SOUND_DIR"
  ) </dev/null >/dev/null 2>&1 &
  WATCH_PID=$!

  export PULSE_SERVER="unix:$SOUND_DIR/native"
  export PULSE_CLIENTCONFIG="$SOUND_DIR/client.conf"
  export PULSE_RUNTIME_PATH="$SOUND_DIR"
  wait_for_start "the sound server" "$SOUND_PID" "$SOUND_DIR/server.log" sound_ready
}
sound_ready() { pactl info >/dev/null 2>&1; }

DISPLAY_DIR=""
DISPLAY_PID=""

# The prefix's Wine server (and the desktop process on this display) ends
# before the display does, so that the next program of the prefix starts a
# server of its own on its own display.
stop_display() {
  if [ -z "$DISPLAY_PID" ]; then return; fi
  timeout 20 wineserver -w || true
  kill "$DISPLAY_PID" 2>/dev/null || true
  wait "$DISPLAY_PID" 2>/dev/null || true
  rm -rf "$DISPLAY_DIR"
}

# Xvfb picks a free display number itself and writes it once it accepts
# connections.
start_display() {
  DISPLAY_DIR=$(mktemp -d "${TMPDIR:-/tmp}/parlix-display.XXXXXX")
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$DISPLAY_DIR/number" \
    >"$DISPLAY_DIR/log" 2>&1 &
  DISPLAY_PID=$!
  wait_for_start "the virtual display" "$DISPLAY_PID" "$DISPLAY_DIR/log" display_ready
  export DISPLAY=":$(display_number)"
}
display_number() { tr -d '[:space:]' <"$DISPLAY_DIR/number"; }
display_ready() { [ -n "$(display_number)" ]; }

trap 'stop_sound; stop_display' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
if [ "${PARLIX_SOUND:-null}" = null ]; then
  start_sound
fi
if [ -n "${PARLIX_OWN_DISPLAY:-}" ]; then
  start_display
fi

# The program's output goes through files, not straight to our own stdout and
# stderr: Wine processes the program starts on the way (the desktop's
# explorer.exe, services) inherit its descriptors and live on as long as any
# Wine program of the prefix runs, so a caller reading a pipe (CTest) would
# wait for every other test to end before this one counts as finished.
OUT_DIR=$(mktemp -d "${TMPDIR:-/tmp}/parlix-out.XXXXXX")
WINE_PID=""
stop_all() {
  if [ -n "$WINE_PID" ]; then kill "$WINE_PID" 2>/dev/null || true; fi
  stop_sound
  stop_display
  rm -rf "$OUT_DIR"
}
trap stop_all EXIT

status=0
: >"$OUT_DIR/out"
: >"$OUT_DIR/err"
wine "$@" >"$OUT_DIR/out" 2>"$OUT_DIR/err" &
WINE_PID=$!
tail -s 0.2 -n +1 -f --pid="$WINE_PID" "$OUT_DIR/out" &
OUT_TAIL=$!
tail -s 0.2 -n +1 -f --pid="$WINE_PID" "$OUT_DIR/err" >&2 &
ERR_TAIL=$!
wait "$WINE_PID" || status=$?
WINE_PID=""
wait "$OUT_TAIL" "$ERR_TAIL" || true
exit "$status"
