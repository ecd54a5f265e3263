#!/usr/bin/env bash
# Runs a Windows program under 32-bit Wine with the project's own prefix, which
# lives in the build tree (created on first use). Used by CTest as the
# cross-compiling emulator and by the demo.
set -euo pipefail

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
export WINEPREFIX="${PARLIX_WINEPREFIX:-$HERE/../build/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
# No menu entries or file associations in the user's desktop; no Gecko/Mono.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-winemenubuilder.exe=d;mscoree=d;mshtml=d}"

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

exec wine "$@"
