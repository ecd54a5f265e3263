#!/usr/bin/env bash
# Fails when a folder of src/ includes a folder of equal or higher rank.
# Includes within a folder are free; resources/ is a leaf that anyone may
# include and that includes nothing of src/.
#
#   rank 0  util
#   rank 1  settings, words, normalise
#   rank 2  voices, speech, download
#   rank 3  hostapi      the host's tables and the host method wire
#   rank 4  playback
#   rank 5  controls     reaching the window's controls: lookup, layout, DPI,
#                        accessible names, keyboard navigation
#   rank 6  dialogs      settings, pronunciations, download, quick text and
#                        conversation dialogs
#   rank 7  typing       typing aids: completion, recall, learning, sentences
#   rank 8  conversation what is spoken and what is said about it: speak
#                        requests, speech made ahead, greeting and hold
#                        phrase, history, status lines, the events
#   rank 9  entry        the input box, the quick texts, the voice selector
#   rank 10 window       the window itself: forms, placement, menus and
#                        commands, embedding; applying the settings
#   rank 11 plugin       the frame: entry, start and stop, message window
#
# Usage: check_layers.sh [SRC_DIR]   (default: the repository's src/)
set -euo pipefail
SRC="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../src" && pwd)}"

declare -A RANK=(
  [util]=0
  [settings]=1 [words]=1 [normalise]=1
  [voices]=2 [speech]=2 [download]=2
  [hostapi]=3
  [playback]=4
  [controls]=5
  [dialogs]=6
  [typing]=7
  [conversation]=8
  [entry]=9
  [window]=10
  [plugin]=11
)
LEAF=resources

status=0
report() { echo "$1"; status=1; }

for dir in "$SRC"/*/; do
  folder=$(basename "$dir")
  if [ "$folder" != "$LEAF" ] && [ -z "${RANK[$folder]+set}" ]; then
    report "src/$folder/ has no rank: add it to the table in $(basename "$0")"
  fi
done

# Every quoted include of a src/ folder, as "file:line:folder".
while IFS=: read -r file line included; do
  folder=${file#"$SRC"/}
  folder=${folder%%/*}
  [ "$included" = "$folder" ] && continue
  where="src/${file#"$SRC"/}:$line"
  if [ "$folder" = "$LEAF" ]; then
    report "$where: $LEAF/ is a leaf and includes $included/"
    continue
  fi
  [ "$included" = "$LEAF" ] && continue
  if [ -z "${RANK[$included]+set}" ]; then
    report "$where: includes $included/, which has no rank"
  elif [ "${RANK[$included]}" -ge "${RANK[$folder]}" ]; then
    report "$where: $folder/ (rank ${RANK[$folder]}) includes $included/ (rank ${RANK[$included]})"
  fi
done < <(grep -rnoE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[A-Za-z0-9_]+/' "$SRC" |
         sed -E 's/^([^:]+):([0-9]+):.*"([A-Za-z0-9_]+)\/$/\1:\2:\3/')

[ "$status" = 0 ] && echo "layers ok"
exit $status
