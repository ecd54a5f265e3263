#!/usr/bin/env bash
# Builds everything and runs every test under Wine in a virtual X display,
# after the check of setup's apt entry derivation (quiet unless it fails).
# Prints CTest's summary, then the total of GoogleTest cases.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${PARLIX_BUILD_DIR:-$ROOT/build}"

bash "$ROOT/scripts/build.sh"
rm -rf "$BUILD/test-results"
mkdir -p "$BUILD/test-results"
status=0
bash "$ROOT/scripts/test_apt_sources.sh" >"$BUILD/test-results/apt-sources.log" 2>&1 || {
  cat "$BUILD/test-results/apt-sources.log"
  status=1
}
# As many tests at once as this process has cores (nproc follows taskset),
# at most 8: the tests share one Wine server and display, and the real-voice
# tests run several processes each. PARLIX_TEST_JOBS sets another number.
jobs=$(nproc)
if [ "$jobs" -gt 8 ]; then jobs=8; fi
jobs="${PARLIX_TEST_JOBS:-$jobs}"
(cd "$BUILD" && xvfb-run -a -s "-screen 0 1280x1024x24" \
   ctest --output-on-failure -j "$jobs" "$@") || status=$?
/usr/bin/python3 "$ROOT/scripts/test_summary.py" "$BUILD/test-results" || status=1
exit $status
