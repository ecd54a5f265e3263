#!/usr/bin/env bash
# Installs everything Parlix needs to build and test on a fresh Debian 12
# machine, then fetches the pinned third-party sources and the sherpa-onnx
# DLLs into the git-ignored cache. Safe to run again: every step checks first.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
CACHE="$ROOT/.cache"
export DEBIAN_FRONTEND=noninteractive

JSONCPP_VERSION=1.9.5-4
BZIP2_VERSION=1.0.8-5
GOOGLETEST_VERSION=1.12.1-0.2
SHERPA_VERSION=1.13.8

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi

log() { printf '[setup] %s\n' "$*"; }

PACKAGES=(
  build-essential cmake ninja-build dpkg-dev
  mingw-w64 g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686
  wine wine32 wine64 xvfb xauth x11-apps imagemagick
  python3-onnx python3-numpy espeak-ng-data
  ca-certificates curl
)

need_install() {
  local p
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || return 0
  done
  return 1
}

ensure_apt() {
  local changed=0
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    log "adding the i386 architecture"
    $SUDO dpkg --add-architecture i386
    changed=1
  fi
  local src=/etc/apt/sources.list.d/parlix-deb-src.sources
  if [ ! -f "$src" ]; then
    log "adding deb-src entries"
    $SUDO tee "$src" >/dev/null <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
    changed=1
  fi
  if [ "$changed" = 1 ] || need_install || [ ! -d /var/lib/apt/lists ] || \
     ! ls /var/lib/apt/lists/ | grep -q '_source_Sources'; then
    log "apt-get update"
    $SUDO apt-get update -qq
  fi
  if need_install; then
    log "installing packages"
    $SUDO apt-get install -y -qq --no-install-recommends "${PACKAGES[@]}" >/dev/null
  fi
  # npm fetches the sherpa-onnx DLL package; a machine may already carry its
  # own Node.js build (which bundles npm and conflicts with Debian's npm).
  if ! command -v npm >/dev/null; then
    log "installing npm"
    $SUDO apt-get install -y -qq --no-install-recommends nodejs npm >/dev/null
  fi
}

fetch_source() { # name version
  local name=$1 version=$2 dir="$CACHE/src/$1"
  if [ -f "$dir/.done-$version" ]; then return; fi
  log "fetching $name $version sources"
  rm -rf "$dir" && mkdir -p "$dir"
  (cd "$dir" && apt-get source -qq --download-only "$name=$version" >/dev/null 2>&1 \
     && dpkg-source -x --no-check ./*.dsc unpacked >/dev/null)
  touch "$dir/.done-$version"
}

fetch_npm() { # package version
  local pkg=$1 version=$2 dir="$CACHE/npm/$1-$2"
  if [ -f "$dir/.done" ]; then return; fi
  log "fetching $pkg@$version"
  rm -rf "$dir" && mkdir -p "$dir"
  (cd "$dir" && npm pack --silent "$pkg@$version" >/dev/null && tar xzf ./*.tgz)
  touch "$dir/.done"
}

# Some virtual machines run no 32-bit x86 code natively (the kernel refuses
# 32-bit ELF files with "Exec format error"). There the 32-bit Wine loader runs
# under qemu's user-mode emulation, registered through binfmt_misc; 64-bit Wine
# keeps running natively for the prefix's system processes. Debian 12's qemu
# 7.2 crashes multi-threaded Wine programs, so the emulator comes from
# bookworm-backports (qemu 10).
QEMU_I386=/usr/bin/qemu-i386
ensure_i386_execution() {
  local registered=/proc/sys/fs/binfmt_misc/qemu-i386
  if [ ! -e "$registered" ] && /lib/ld-linux.so.2 --version >/dev/null 2>&1; then return; fi
  local backports=/etc/apt/sources.list.d/parlix-backports.sources
  if [ ! -f "$backports" ]; then
    log "adding bookworm-backports for qemu"
    $SUDO tee "$backports" >/dev/null <<'SRC'
Types: deb
URIs: http://deb.debian.org/debian
Suites: bookworm-backports
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
    $SUDO apt-get update -qq
  fi
  if ! dpkg-query -W -f='${Version}' qemu-user-static 2>/dev/null | grep -q 'bpo12'; then
    log "installing qemu user-mode emulation from bookworm-backports"
    $SUDO apt-get install -y -qq --no-install-recommends -t bookworm-backports qemu-user-static >/dev/null
  fi
  if [ ! -e /proc/sys/fs/binfmt_misc/register ]; then
    $SUDO mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
  fi
  if [ -e "$registered" ] && ! grep -qx "interpreter $QEMU_I386" "$registered"; then
    echo -1 | $SUDO tee "$registered" >/dev/null
  fi
  if [ ! -e "$registered" ]; then
    log "running 32-bit programs through $QEMU_I386"
    printf '%s' ":qemu-i386:M::\\x7fELF\\x01\\x01\\x01\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x02\\x00\\x03\\x00:\\xff\\xff\\xff\\xff\\xff\\xfe\\xfe\\x00\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xfe\\xff\\xff\\xff:$QEMU_I386:F" \
      | $SUDO tee /proc/sys/fs/binfmt_misc/register >/dev/null
  fi
  /lib/ld-linux.so.2 --version >/dev/null 2>&1 || { log "cannot run 32-bit programs"; exit 1; }
}

ensure_apt
ensure_i386_execution
mkdir -p "$CACHE"
fetch_source libjsoncpp "$JSONCPP_VERSION"
fetch_source bzip2 "$BZIP2_VERSION"
fetch_source googletest "$GOOGLETEST_VERSION"
fetch_npm sherpa-onnx-win-ia32 "$SHERPA_VERSION"
fetch_npm sherpa-onnx-win-ia32 1.13.7
fetch_npm sherpa-onnx-win-ia32 2.0.3
fetch_npm sherpa-onnx-win-x64 "$SHERPA_VERSION"
log "done"
