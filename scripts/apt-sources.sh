#!/usr/bin/env bash
# Derives an apt entry that Parlix needs from the entries already configured on
# this machine, so the project follows whatever Debian mirror the machine uses
# and never names one itself:
#
#   apt-sources.sh deb-src   [APT_ETC_DIR]   source packages of Debian's main archive
#   apt-sources.sh backports [APT_ETC_DIR]   bookworm-backports of that archive
#
# The base is the first enabled entry that serves Debian's main archive for
# bookworm (type deb, suite bookworm, component main, and a Release file whose
# Origin is "Debian", as apt recorded it at its last update). The derived entry
# keeps its URIs, keyring (Signed-By) and other options; only the type or the
# suite differ. Files apt ignores (other extensions such as .disabled or .save),
# entries with "Enabled: no", commented-out lines and third-party repositories
# are skipped, and so are the files setup writes itself (parlix-*).
#
# Prints the entry in deb822 form and exits 0; exits 3 when an enabled entry
# already provides it (nothing to add), 4 when no entry serves Debian's main
# archive, 5 when candidates exist but apt has not fetched their Release files
# yet (run apt-get update first).
#
# APT_ETC_DIR reads sources.list and sources.list.d/ from another directory (a
# copy to try the parsing on); by default apt's own configuration is used.
# PARLIX_APT_ORIGINS names a file of "URI<TAB>suite<TAB>origin" lines to use
# instead of apt's record of Release origins.
set -euo pipefail

CODENAME=bookworm

usage() { echo "usage: $0 {deb-src|backports} [APT_ETC_DIR]" >&2; exit 2; }

[ $# -ge 1 ] && [ $# -le 2 ] || usage
case $1 in deb-src|backports) ;; *) usage ;; esac
WANT=$1

if [ $# -eq 2 ]; then
  LIST="$2/sources.list"
  PARTS="$2/sources.list.d"
else
  eval "$(apt-config shell LIST Dir::Etc::sourcelist/f PARTS Dir::Etc::sourceparts/d)"
fi

# apt reads sources.list, then the parts in name order; it ignores names that
# do not end in .list or .sources or hold other characters than these.
FILES=()
[ -f "$LIST" ] && FILES+=("$LIST")
if [ -d "$PARTS" ]; then
  while IFS= read -r name; do
    FILES+=("${PARTS%/}/$name")
  done < <(ls -1 "$PARTS" | LC_ALL=C grep -E '^[A-Za-z0-9_.-]+\.(list|sources)$' | LC_ALL=C sort)
fi

ORIGINS=$(mktemp)
trap 'rm -f "$ORIGINS"' EXIT
if [ -n "${PARLIX_APT_ORIGINS:-}" ]; then
  cat "$PARLIX_APT_ORIGINS" >"$ORIGINS"
else
  # Missing fields come back as the literal "$(ORIGIN)": the Release file has
  # not been fetched yet.
  apt-get indextargets --format '$(REPO_URI)	$(RELEASE)	$(ORIGIN)' 2>/dev/null \
    | grep -v '\$(ORIGIN)' | sort -u >"$ORIGINS" || true
fi

[ ${#FILES[@]} -gt 0 ] || exit 4

status=0
awk -v want="$WANT" -v codename="$CODENAME" -v origins="$ORIGINS" '
function trim(s) { sub(/^[ \t]+/, "", s); sub(/[ \t\r]+$/, "", s); return s }
function has_word(list, w,   a, i, count) {
  count = split(list, a, /[ \t]+/)
  for (i = 1; i <= count; i++) if (a[i] == w) return 1
  return 0
}
function first_word(list,   a) { split(trim(list), a, /[ \t]+/); return a[1] }
function norm_uri(u) { sub(/\/+$/, "", u); return u }
function is_own(f) { sub(/.*\//, "", f); return f ~ /^parlix-/ }

function new_entry() {
  n++
  file[n] = FILENAME; line[n] = FNR; enabled[n] = 1
  types[n] = uris[n] = suites[n] = comps[n] = opts[n] = ""
}

# One-line option names and their deb822 field names.
function field_name(opt,   base, suffix) {
  suffix = ""
  if (opt ~ /\+$/) { suffix = "-Add"; sub(/\+$/, "", opt) }
  else if (opt ~ /-$/) { suffix = "-Remove"; sub(/-$/, "", opt) }
  base = tolower(opt)
  if (base == "arch") return "Architectures" suffix
  if (base == "lang") return "Languages" suffix
  if (base == "target") return "Targets" suffix
  if (base == "signed-by") return "Signed-By" suffix
  if (base == "pdiffs") return "PDiffs" suffix
  if (base == "by-hash") return "By-Hash" suffix
  if (base == "inrelease-path") return "InRelease-Path" suffix
  return opt suffix
}

BEGIN {
  while ((getline l < origins) > 0) {
    split(l, f, "\t")
    origin[norm_uri(f[1]), f[2]] = f[3]
  }
}

FNR == 1 { in_para = 0; list_field = ""; opt_field = 0 }

# deb822: paragraphs of "Field: value" lines, continuation lines indented.
FILENAME ~ /\.sources$/ {
  if ($0 ~ /^#/) next
  if ($0 ~ /^[ \t\r]*$/) { in_para = 0; next }
  if ($0 ~ /^[ \t]/) {
    if (!in_para) next
    if (list_field == "types") types[n] = types[n] " " trim($0)
    else if (list_field == "uris") uris[n] = uris[n] " " trim($0)
    else if (list_field == "suites") suites[n] = suites[n] " " trim($0)
    else if (list_field == "components") comps[n] = comps[n] " " trim($0)
    else if (opt_field) opts[n] = opts[n] "\n" $0
    next
  }
  if (!in_para) { new_entry(); in_para = 1 }
  p = index($0, ":")
  if (p == 0) next
  name = tolower(trim(substr($0, 1, p - 1)))
  value = trim(substr($0, p + 1))
  list_field = ""; opt_field = 0
  if (name == "types") { types[n] = value; list_field = name }
  else if (name == "uris") { uris[n] = value; list_field = name }
  else if (name == "suites") { suites[n] = value; list_field = name }
  else if (name == "components") { comps[n] = value; list_field = name }
  else if (name == "enabled") enabled[n] = tolower(value) != "no"
  else { opts[n] = opts[n] (opts[n] == "" ? "" : "\n") trim($0); opt_field = 1 }
  next
}

# One-line: type [options] uri suite [component...]
{
  l = $0
  sub(/#.*/, "", l)
  l = trim(l)
  if (l == "") next
  count = split(l, t, /[ \t]+/)
  if (t[1] != "deb" && t[1] != "deb-src") next
  i = 2; optstr = ""
  if (substr(t[2], 1, 1) == "[") {
    for (; i <= count; i++) {
      optstr = optstr " " t[i]
      if (index(t[i], "]")) { i++; break }
    }
    gsub(/[\[\]]/, " ", optstr)
  }
  if (i + 1 > count) next
  new_entry()
  types[n] = t[1]; uris[n] = t[i]; suites[n] = t[i + 1]
  for (j = i + 2; j <= count; j++) comps[n] = comps[n] (j > i + 2 ? " " : "") t[j]
  m = split(trim(optstr), optv, /[ \t]+/)
  for (j = 1; j <= m; j++) {
    e = index(optv[j], "=")
    if (e == 0) continue
    value = substr(optv[j], e + 1)
    key = field_name(substr(optv[j], 1, e - 1))
    if (key ~ /^(Architectures|Languages|Targets|Signed-By)/) gsub(/,/, " ", value)
    opts[n] = opts[n] (opts[n] == "" ? "" : "\n") key ": " value
  }
}

function debian_origin(k,   o) {
  if (!((norm_uri(first_word(uris[k])), codename) in origin)) return ""
  return origin[norm_uri(first_word(uris[k])), codename]
}

function same_archive(a, b) { return norm_uri(first_word(uris[a])) == norm_uri(first_word(uris[b])) }

function print_entry(k, type, suite_list, keep_arch,   lines, count, i, skip) {
  print "# Written by the Parlix setup (scripts/setup.sh), derived from"
  print "# " file[k] " (line " line[k] "): the same archive, keyring and options,"
  print "# another type or suite. Rewritten or removed when that entry changes."
  print "Types: " type
  print "URIs: " trim(uris[k])
  print "Suites: " suite_list
  print "Components: main"
  count = split(opts[k], lines, "\n")
  skip = 0
  for (i = 1; i <= count; i++) {
    if (lines[i] !~ /^[ \t]/) skip = !keep_arch && tolower(lines[i]) ~ /^architectures/
    if (!skip) print lines[i]
  }
}

END {
  base = 0; unknown = 0
  for (k = 1; k <= n; k++) {
    if (!enabled[k] || is_own(file[k])) continue
    if (!has_word(types[k], "deb") || !has_word(suites[k], codename) || !has_word(comps[k], "main")) continue
    o = debian_origin(k)
    if (o == "") { unknown = 1; continue }
    if (o != "Debian") continue
    base = k
    break
  }
  if (!base) exit unknown ? 5 : 4

  if (want == "deb-src") {
    for (k = 1; k <= n; k++)
      if (enabled[k] && !is_own(file[k]) && has_word(types[k], "deb-src") && has_word(suites[k], codename) &&
          has_word(comps[k], "main") && same_archive(k, base)) exit 3
    # The updates suite often has its own line in the one-line format.
    list = codename
    for (k = 1; k <= n; k++)
      if (enabled[k] && !is_own(file[k]) && has_word(types[k], "deb") && has_word(suites[k], codename "-updates") &&
          has_word(comps[k], "main") && same_archive(k, base)) { list = list " " codename "-updates"; break }
    print_entry(base, "deb-src", list, 0)
  } else {
    wanted = codename "-backports"
    for (k = 1; k <= n; k++)
      if (enabled[k] && !is_own(file[k]) && has_word(types[k], "deb") && has_word(suites[k], wanted) &&
          has_word(comps[k], "main") && same_archive(k, base)) exit 3
    print_entry(base, "deb", wanted, 1)
  }
}
' "${FILES[@]}" || status=$?
exit $status
