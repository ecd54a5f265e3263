#!/usr/bin/env bash
# Makes the release: installs what is missing, builds what the zips hold (the
# plug-in and its texts, nothing else) and packs them with CPack. Leaves in
# build/release/:
#   Parlix-<version>-win32.zip        unzipped into Vrel's folder it is the installation
#   Parlix-<version>-win32.debug.zip  Parlix.debug, the stripped DLL's debug information
#   SHA256SUMS                        both files' SHA-256, for `sha256sum -c`
# The version is the one in project(VERSION ...) of CMakeLists.txt.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${PARLIX_BUILD_DIR:-$ROOT/build}"

bash "$ROOT/scripts/build.sh" --target parlix_release_files
cmake -DBUILD_DIR="$BUILD" -P "$ROOT/cmake/MakeRelease.cmake"
echo "== Release in $BUILD/release:"
ls -l "$BUILD/release"/*.zip "$BUILD/release/SHA256SUMS"
(cd "$BUILD/release" && sha256sum -c SHA256SUMS)
