#!/usr/bin/env bash
# Installs what is missing, configures and builds everything into build/.
# Warnings in our own code are errors here, as in CI. Arguments go to
# `cmake --build`, e.g. `--target parlix_release_files` for fewer targets.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${PARLIX_BUILD_DIR:-$ROOT/build}"

# The test voices need Debian's interpreter (python3-onnx); another python3 may
# come first on PATH.
SETTINGS=(
  -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-i686.cmake"
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
  -DPARLIX_WARNINGS_AS_ERRORS:BOOL=ON
  -DPython3_EXECUTABLE:FILEPATH=/usr/bin/python3
)

# Configured when the build files are missing (a failed first configure leaves
# a cache but no build.ninja) or the cache holds other settings than these.
configured() {
  local cache="$BUILD/CMakeCache.txt"
  [ -f "$BUILD/build.ninja" ] && [ -f "$cache" ] || return 1
  grep -qx 'PARLIX_WARNINGS_AS_ERRORS:BOOL=ON' "$cache" &&
    grep -qx 'Python3_EXECUTABLE:FILEPATH=/usr/bin/python3' "$cache"
}

bash "$ROOT/scripts/setup.sh"
if ! configured; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja "${SETTINGS[@]}"
fi
cmake --build "$BUILD" -j "$(nproc)" "$@"
