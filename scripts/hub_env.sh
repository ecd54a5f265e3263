#!/usr/bin/env bash
# Installs, once, the Python environment of the real-voice tooling into the
# git-ignored .cache/hub-venv: the model hub's client (huggingface_hub) and
# the recogniser's runtime (onnxruntime, numpy), as listed in
# scripts/hub-requirements.txt, from the package index the machine's pip uses.
# A second run only checks the stamp written after a complete installation.
#
#   bash scripts/hub_env.sh          # installs if needed; prints .../bin/python
#   bash scripts/hub_env.sh --check  # exit 0 when installed, 1 otherwise
#
# A failure removes the environment again (exit 1, the reason on stderr); the
# real-voice tests then report themselves skipped with that reason.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
VENV="$ROOT/.cache/hub-venv"
REQUIREMENTS="$ROOT/scripts/hub-requirements.txt"
STAMP="$VENV/.installed"

want=$(sha256sum "$REQUIREMENTS" | cut -d' ' -f1)
installed() { [ -x "$VENV/bin/python" ] && [ -f "$STAMP" ] && [ "$(cat "$STAMP")" = "$want" ]; }

if [ "${1:-}" = --check ]; then installed; exit; fi
if installed; then echo "$VENV/bin/python"; exit 0; fi

log() { printf '[hub-env] %s\n' "$*" >&2; }
fail() { rm -rf "$VENV"; log "error: $*"; exit 1; }
log "installing the hub client and the recogniser's runtime into ${VENV#"$ROOT"/}"
rm -rf "$VENV"
mkdir -p "$(dirname "$VENV")"
/usr/bin/python3 -m venv "$VENV" >&2 || fail "cannot create a Python virtual environment (python3-venv)"
"$VENV/bin/python" -m pip install -q -r "$REQUIREMENTS" >&2 \
  || fail "pip could not install the packages of ${REQUIREMENTS#"$ROOT"/}"
printf '%s\n' "$want" >"$STAMP"
"$VENV/bin/python" -m pip list --format=freeze 2>/dev/null \
  | grep -i -E '^(huggingface.hub|onnxruntime|numpy)==' | sed 's/^/[hub-env] /' >&2 || true
echo "$VENV/bin/python"
