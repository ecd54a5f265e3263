#!/usr/bin/env bash
# Fails when a lower layer of src/ includes a header of a higher one.
# Layers from the bottom: util; settings, voices, speech, download; the host
# wire of plugin/ (HostApi.h, HostInterface, HostMethods); playback and ui;
# the plug-in frame (plugin/Entry, plugin/Lifecycle).
set -euo pipefail
SRC="$(cd "$(dirname "${BASH_SOURCE[0]}")/../src" && pwd)"
status=0

forbid() { # folder-or-file regex-of-included-path reason
  local hits
  hits=$(grep -rnE "#include \"$2" "$SRC/$1" 2>/dev/null || true)
  if [ -n "$hits" ]; then
    echo "$1/ must not include $3:"
    echo "$hits"
    status=1
  fi
}

forbid util '(settings|voices|speech|download|plugin|playback|ui)/' "any other layer"
for lower in settings voices speech download; do
  forbid "$lower" '(plugin|playback|ui)/' "plugin/, playback/ or ui/"
done
for middle in playback ui; do
  forbid "$middle" 'plugin/(Lifecycle|Entry)' "the plug-in frame"
done
for wire in HostInterface HostMethods; do
  forbid "plugin/$wire.h" '(settings|voices|speech|download|playback|ui)/' "higher layers"
  forbid "plugin/$wire.cpp" '(settings|voices|speech|download|playback|ui)/' "higher layers"
done
[ "$status" = 0 ] && echo "layers ok"
exit $status
