#!/usr/bin/env bash
# Checks scripts/apt-sources.sh against small apt configurations: deb822 and
# one-line files, disabled files and entries, third-party repositories, an
# embedded keyring, entries that already exist. Needs only bash and awk; the
# Release origins come from a fixture instead of this machine's apt state.
set -uo pipefail

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# Origins as apt records them after an update (URI, suite, Origin). The
# archives are local directories (file: URIs); the parsing is the same for any.
MIRROR=file:/srv/mirror/debian
export PARLIX_APT_ORIGINS="$WORK/origins"
printf '%s\t%s\t%s\n' \
  "$MIRROR/" bookworm Debian \
  "$MIRROR/" bookworm-updates Debian \
  "$MIRROR/" bookworm-backports "Debian Backports" \
  "file:/srv/mirror/debian-security/" bookworm-security Debian \
  "file:/srv/vendor/apt/" bookworm Vendor >"$PARLIX_APT_ORIGINS"

failures=0
# check NAME KIND EXPECTED_STATUS EXPECTED_LINE...: runs apt-sources.sh on the
# configuration in $WORK/NAME and compares the status and every line given.
check() {
  local name=$1 kind=$2 want_status=$3 out status=0 line
  shift 3
  out=$(bash "$HERE/apt-sources.sh" "$kind" "$WORK/$name" 2>&1) || status=$?
  if [ "$status" != "$want_status" ]; then
    echo "FAIL $name $kind: status $status, expected $want_status"; echo "$out" | sed 's/^/  | /'
    failures=$((failures + 1)); return
  fi
  for line in "$@"; do
    if ! grep -qxF -- "$line" <<<"$out"; then
      echo "FAIL $name $kind: no line \"$line\""; echo "$out" | sed 's/^/  | /'
      failures=$((failures + 1)); return
    fi
  done
  echo "ok   $name $kind"
}
# lacks NAME KIND TEXT: the derived entry does not contain TEXT.
lacks() {
  local out
  out=$(bash "$HERE/apt-sources.sh" "$2" "$WORK/$1" 2>&1)
  if grep -qF -- "$3" <<<"$out"; then
    echo "FAIL $1 $2: contains \"$3\""; failures=$((failures + 1))
  else
    echo "ok   $1 $2 without \"$3\""
  fi
}
config() { mkdir -p "$WORK/$1/sources.list.d"; cat >"$WORK/$1/$2"; }

# Debian's default deb822 file, a third-party repository before it, leftovers
# apt ignores and an older setup's file with another address.
config deb822 sources.list.d/a-vendor.sources <<EOF
Types: deb
URIs: file:/srv/vendor/apt
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/vendor.gpg
EOF
config deb822 sources.list.d/debian.sources <<EOF
Types: deb
# a comment inside the paragraph
URIs: $MIRROR
Suites: bookworm bookworm-updates
Components: main non-free-firmware
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: file:/srv/mirror/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
config deb822 sources.list.d/old.sources.disabled <<EOF
Types: deb deb-src
URIs: file:/srv/other/debian
Suites: bookworm bookworm-backports
Components: main
EOF
config deb822 sources.list.d/parlix-deb-src.sources <<EOF
Types: deb-src
URIs: file:/srv/old/debian
Suites: bookworm
Components: main
EOF
check deb822 deb-src 0 "Types: deb-src" "URIs: $MIRROR" "Suites: bookworm bookworm-updates" \
  "Components: main" "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg"
check deb822 backports 0 "Types: deb" "URIs: $MIRROR" "Suites: bookworm-backports" "Components: main" \
  "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg"
lacks deb822 deb-src vendor
lacks deb822 backports /srv/other

# The classic one-line sources.list with options, a commented-out line, the
# updates suite on its own line and a trailing comment.
config oneline sources.list <<EOF
# deb cdrom:[Debian GNU/Linux 12 _Bookworm_]/ bookworm main
#deb-src $MIRROR bookworm main
deb [arch=amd64,i386 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg check-valid-until=no] $MIRROR/ bookworm main contrib
deb $MIRROR/ bookworm-updates main # the updates
deb file:/srv/mirror/debian-security bookworm-security main
EOF
check oneline deb-src 0 "Types: deb-src" "URIs: $MIRROR/" "Suites: bookworm bookworm-updates" \
  "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" "check-valid-until: no"
check oneline backports 0 "URIs: $MIRROR/" "Suites: bookworm-backports" "Architectures: amd64 i386"
lacks oneline deb-src "Architectures"

# One-line entries in a .list part, options spaced inside the brackets, no keyring.
config listpart sources.list.d/debian.list <<EOF
deb [ arch=amd64 ] $MIRROR bookworm main
EOF
check listpart backports 0 "URIs: $MIRROR" "Suites: bookworm-backports" "Architectures: amd64"
lacks listpart backports "Signed-By"
check listpart deb-src 0 "Suites: bookworm"

# A keyring embedded in the entry is copied with its continuation lines.
config embedded sources.list.d/debian.sources <<EOF
Types: deb
URIs: $MIRROR
Suites: bookworm
Components: main
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBGPL0BUBEADmW5NlGyzf
 -----END PGP PUBLIC KEY BLOCK-----
EOF
check embedded backports 0 "Signed-By:" " -----BEGIN PGP PUBLIC KEY BLOCK-----" " ." \
  " mQINBGPL0BUBEADmW5NlGyzf" " -----END PGP PUBLIC KEY BLOCK-----"

# Source entries and backports that the machine already has: nothing to add.
config present sources.list.d/debian.sources <<EOF
Types: deb deb-src
URIs: $MIRROR
Suites: bookworm bookworm-updates bookworm-backports
Components: main
EOF
check present deb-src 3
check present backports 3

# Disabled with "Enabled: no": as if it were not there.
config disabled sources.list.d/debian.sources <<EOF
Types: deb
URIs: $MIRROR
Suites: bookworm
Components: main
Enabled: no
EOF
check disabled deb-src 4

# Only third-party repositories (one of them with a Release file saying so).
config vendor sources.list.d/vendor.list <<EOF
deb file:/srv/vendor/apt bookworm main
deb file:/srv/download/linux/debian bookworm stable
EOF
check vendor backports 4

# Debian's entry with no Release file fetched yet.
config unfetched sources.list <<EOF
deb file:/srv/unfetched/debian bookworm main
EOF
check unfetched deb-src 5

if [ "$failures" -gt 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "all passed"
