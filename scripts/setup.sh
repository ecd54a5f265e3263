#!/usr/bin/env bash
# Installs everything Parlix needs to build and test on a fresh Debian 12
# machine, then fetches the pinned third-party sources and the sherpa-onnx
# DLLs into the git-ignored cache. Safe to run again: every step checks first.
#
# The apt entries it adds (Debian's source packages, and bookworm-backports
# where qemu is needed) are derived from the machine's own apt sources by
# scripts/apt-sources.sh, so setup follows whatever mirror the machine uses.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
CACHE="$ROOT/.cache"
export DEBIAN_FRONTEND=noninteractive

# Upstream versions of the third-party sources. The Debian revision is whatever
# the distribution serves for that upstream version.
JSONCPP_UPSTREAM=1.9.5
BZIP2_UPSTREAM=1.0.8
GOOGLETEST_UPSTREAM=1.12.1
SHERPA_VERSION=1.13.8
NPM_INTEGRITY="$ROOT/scripts/npm-integrity.txt"

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi

log() { printf '[setup] %s\n' "$*"; }
die() { printf '[setup] error: %s\n' "$*" >&2; exit 1; }

PACKAGES=(
  build-essential cmake ninja-build dpkg-dev
  mingw-w64 g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686
  wine wine32 wine64 xvfb xauth x11-apps imagemagick
  pulseaudio libpulse0:i386
  python3-onnx python3-numpy python3-venv espeak-ng-data
  ca-certificates openssl curl
)

eval "$(apt-config shell APT_PARTS Dir::Etc::sourceparts/d)"
APT_PARTS="${APT_PARTS%/}"
APT_CHANGED=0

need_install() {
  local p
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || return 0
  done
  return 1
}

apt_update() {
  $SUDO apt-get update -qq || die "apt-get update failed (see above)"
}

# Writes, rewrites or removes one of setup's own apt files so that it holds the
# entry derived from the machine's sources (kind: deb-src or backports).
sync_apt_entry() { # kind file
  local kind=$1 file=$2 entry status=0
  entry=$(bash "$ROOT/scripts/apt-sources.sh" "$kind") || status=$?
  if [ "$status" = 5 ]; then
    log "apt-get update: apt has not yet seen the Release files that identify Debian's archive"
    apt_update
    status=0
    entry=$(bash "$ROOT/scripts/apt-sources.sh" "$kind") || status=$?
  fi
  case $status in
    0)
      if [ -f "$file" ] && [ "$(cat "$file")" = "$entry" ]; then return; fi
      log "writing $file ($kind entry derived from the machine's Debian entry)"
      printf '%s\n' "$entry" | $SUDO tee "$file" >/dev/null
      APT_CHANGED=1 ;;
    3)
      if [ -f "$file" ]; then
        log "removing $file: the machine's own sources already have the $kind entry"
        $SUDO rm -f "$file"
        APT_CHANGED=1
      fi ;;
    4) die "no enabled apt entry serves Debian's main archive (type deb, suite bookworm, component main); add one to the apt sources (see sources.list(5)) and run again" ;;
    5) die "apt knows no Release file for the Debian entries even after an update: check the apt sources" ;;
    *) die "could not read the apt sources (scripts/apt-sources.sh $kind, status $status)" ;;
  esac
}

ensure_apt() {
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    log "adding the i386 architecture"
    $SUDO dpkg --add-architecture i386
    APT_CHANGED=1
  fi
  # Source packages come from the same archive as the machine's binary packages.
  sync_apt_entry deb-src "$APT_PARTS/parlix-deb-src.sources"
  if [ "$APT_CHANGED" = 1 ] || need_install || \
     ! ls /var/lib/apt/lists/ 2>/dev/null | grep -q '_source_Sources'; then
    log "apt-get update"
    apt_update
    APT_CHANGED=0
  fi
  if need_install; then
    log "installing packages"
    $SUDO apt-get install -y -qq --no-install-recommends "${PACKAGES[@]}" >/dev/null \
      || die "installing the packages failed"
  fi
  # npm fetches the sherpa-onnx DLL package; a machine may already carry its
  # own Node.js build (which bundles npm and conflicts with Debian's npm).
  if ! command -v npm >/dev/null; then
    log "installing npm"
    $SUDO apt-get install -y -qq --no-install-recommends nodejs npm >/dev/null \
      || die "installing npm failed"
  fi
}

# The newest version the source entries offer for an upstream version.
source_version() { # package upstream
  local v u best=""
  while read -r v; do
    u=${v#*:}
    u=${u%-*}
    [ "$u" = "$2" ] || continue
    if [ -z "$best" ] || dpkg --compare-versions "$v" gt "$best"; then best=$v; fi
  done < <(apt-cache showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p')
  [ -n "$best" ] && printf '%s\n' "$best"
}

# Unpacks a Debian source package into .cache/src/<name>/unpacked (read by
# cmake/Dependencies.cmake). Nothing replaces the cache unless fetching and
# unpacking both succeed.
fetch_source() { # name upstream
  local name=$1 upstream=$2 dir="$CACHE/src/$1" version offered
  if ! version=$(source_version "$name" "$upstream"); then
    offered=$(apt-cache showsrc "$name" 2>/dev/null | sed -n 's/^Version: //p' | sort -u | tr '\n' ' ')
    die "$name $upstream is not offered by the apt source entries (offered: ${offered:-nothing})"
  fi
  if [ -f "$dir/.done-$version" ] && [ -d "$dir/unpacked" ]; then
    log "$name $upstream: Debian revision $version (present)"
    return
  fi
  log "$name $upstream: fetching Debian revision $version"
  local part="$dir.partial"
  rm -rf "$part" && mkdir -p "$part"
  if ! (cd "$part" && apt-get source -q --download-only "$name=$version") >"$part.log" 2>&1; then
    cat "$part.log" >&2
    rm -rf "$part" "$part.log"
    die "cannot fetch the source package $name=$version"
  fi
  if ! (cd "$part" && dpkg-source -x --no-check ./*.dsc unpacked) >"$part.log" 2>&1; then
    cat "$part.log" >&2
    rm -rf "$part" "$part.log"
    die "cannot unpack the source package $name=$version"
  fi
  rm -f "$part.log"
  touch "$part/.done-$version"
  rm -rf "$dir"
  mv "$part" "$dir"
}

pinned_integrity() { # package version
  awk -v p="$1" -v v="$2" '$1 == p && $2 == v { print $3; found = 1; exit } END { exit !found }' \
    "$NPM_INTEGRITY"
}

tarball_integrity() { # file
  printf 'sha512-%s\n' "$(openssl dgst -sha512 -binary "$1" | openssl base64 -A)"
}

# Unpacks an npm package into .cache/npm/<package>-<version>/package after
# checking its tarball against the integrity pinned in scripts/npm-integrity.txt.
# On a mismatch nothing of the package is left in the cache.
fetch_npm() { # package version
  local pkg=$1 version=$2 dir="$CACHE/npm/$1-$2" want got tarball
  want=$(pinned_integrity "$pkg" "$version") \
    || die "no integrity pinned for $pkg@$version in ${NPM_INTEGRITY#$ROOT/}"
  if [ -f "$dir/.done" ] && [ "$(cat "$dir/.done")" = "$want" ]; then return; fi
  log "fetching $pkg@$version"
  local part="$dir.partial"
  rm -rf "$dir" "$part" && mkdir -p "$part"
  if ! tarball=$(cd "$part" && npm pack --silent "$pkg@$version" 2>"$part.log"); then
    cat "$part.log" >&2
    rm -rf "$part" "$part.log"
    die "cannot fetch $pkg@$version from npm"
  fi
  rm -f "$part.log"
  got=$(tarball_integrity "$part/$tarball")
  if [ "$got" != "$want" ]; then
    rm -rf "$part"
    die "$pkg@$version: the tarball's integrity $got does not match the pinned $want; nothing unpacked"
  fi
  (cd "$part" && tar xzf "$tarball") || { rm -rf "$part"; die "cannot unpack $pkg@$version"; }
  printf '%s\n' "$want" >"$part/.done"
  mv "$part" "$dir"
}

# Some virtual machines run no 32-bit x86 code natively (the kernel refuses
# 32-bit ELF files with "Exec format error"). There the 32-bit Wine loader runs
# under qemu's user-mode emulation, registered through binfmt_misc; 64-bit Wine
# keeps running natively for the prefix's system processes. Debian 12's qemu
# 7.2 crashes multi-threaded Wine programs, so the emulator comes from
# bookworm-backports (qemu 10).
QEMU_I386=/usr/bin/qemu-i386
QEMU_REGISTERED=/proc/sys/fs/binfmt_misc/qemu-i386
BACKPORTS="$APT_PARTS/parlix-backports.sources"
needs_qemu() {
  [ -e "$QEMU_REGISTERED" ] || ! /lib/ld-linux.so.2 --version >/dev/null 2>&1
}
ensure_i386_execution() {
  local registered=$QEMU_REGISTERED
  # Whether qemu is needed shows only now: the 32-bit loader (libc6:i386)
  # comes with Wine.
  if needs_qemu || [ -f "$BACKPORTS" ]; then
    sync_apt_entry backports "$BACKPORTS"
  fi
  if [ "$APT_CHANGED" = 1 ]; then
    log "apt-get update"
    apt_update
    APT_CHANGED=0
  fi
  needs_qemu || return 0
  if ! dpkg-query -W -f='${Version}' qemu-user-static 2>/dev/null | grep -q 'bpo12'; then
    log "installing qemu user-mode emulation from bookworm-backports"
    $SUDO apt-get install -y -qq --no-install-recommends -t bookworm-backports qemu-user-static >/dev/null \
      || die "installing qemu-user-static from bookworm-backports failed"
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
  /lib/ld-linux.so.2 --version >/dev/null 2>&1 || die "cannot run 32-bit programs"
}

ensure_apt
ensure_i386_execution
mkdir -p "$CACHE"
fetch_source libjsoncpp "$JSONCPP_UPSTREAM"
fetch_source bzip2 "$BZIP2_UPSTREAM"
fetch_source googletest "$GOOGLETEST_UPSTREAM"
fetch_npm sherpa-onnx-win-ia32 "$SHERPA_VERSION"
fetch_npm sherpa-onnx-win-ia32 1.13.7
fetch_npm sherpa-onnx-win-ia32 2.0.3
fetch_npm sherpa-onnx-win-x64 "$SHERPA_VERSION"
# The model hub's client and the speech recogniser's runtime, for the tests,
# the demo and the benchmarks with real voices. Without them those report
# themselves skipped (with the reason), so a failure here does not stop setup.
if ! bash "$ROOT/scripts/hub_env.sh" >/dev/null; then
  log "warning: the hub environment could not be installed; the real-voice tests will be skipped"
fi
log "done"
