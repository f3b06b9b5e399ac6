#!/usr/bin/env bash
# Checks the benchmark tree generator on a small scale: two runs give the
# same trees byte for byte, the manifests agree with what find and grep
# count, every DOS path fits 64 characters, and the planted texts sit
# where the plant list says (the boundary ones across offset 60064 or
# 120064). Usage: bench/check_gen.sh [SCALE]   (default 0.01)
set -euo pipefail
export LC_ALL=C

scale=${1:-0.01}
repo=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/zek-gen-check.XXXXXX")
trap 'rm -rf "$work"' EXIT

failures=0
check() {  # check WHAT EXPECTED ACTUAL (lists are shown by their length)
  local shown=$3
  [[ $3 == *$'\n'* ]] && shown="$(grep -c . <<< "$3") lines"
  if [[ "$2" == "$3" ]]; then
    echo "ok   $1 ($shown)"
  else
    echo "FAIL $1: expected $2, got $3"
    failures=$((failures + 1))
  fi
}
exists() { if grep -q . <<< "$1"; then echo yes; else echo no; fi; }
manifest() { sed -n "s/^$2=//p" "$1"; }
sum() { awk '{s += $1} END {printf "%.0f", s}'; }

g++ -std=c++20 -O2 -Wall -Wextra -Werror -o "$work/gen_tree" \
  "$repo/bench/gen_tree.cpp"

for run in 1 2; do
  mkdir "$work/$run"
  "$work/gen_tree" names "$work/$run/names" --scale "$scale" > /dev/null
  "$work/gen_tree" content "$work/$run/content" --scale "$scale" > /dev/null
done

# Everything that describes an entry: path, type, size, mode, time, link;
# and the bytes of the content tree (the name tree's files are all holes).
fingerprint() {
  (cd "$1" && find . -printf '%p|%y|%s|%m|%T@|%l\n' | sort | sha256sum &&
    if [[ $1 == */content ]]; then
      find . -type f -exec sha256sum {} + | sort | sha256sum
    fi) | sha256sum | cut -c1-16
}
for tree in names content; do
  check "$tree tree the same on two runs" "$(fingerprint "$work/1/$tree")" \
    "$(fingerprint "$work/2/$tree")"
  check "$tree manifest the same on two runs" \
    "$(sha256sum < "$work/1/$tree.manifest")" \
    "$(sha256sum < "$work/2/$tree.manifest")"
done
cmp -s "$work/1/content.plants" "$work/2/content.plants" &&
  check "plant lists the same" same same ||
  check "plant lists the same" same different

# --- The name tree ---------------------------------------------------------
n=$work/1/names
m=$work/1/names.manifest
check "files (non-directories)" "$(manifest "$m" files)" \
  "$(find "$n" -mindepth 1 ! -type d | wc -l)"
check "directories" "$(manifest "$m" dirs)" \
  "$(find "$n" -mindepth 1 -type d | wc -l)"
check "symbolic links" "$(manifest "$m" symlinks)" \
  "$(find "$n" -type l | wc -l)"
check "*.txt entries" "$(manifest "$m" txt_files)" \
  "$(find "$n" ! -type d -iname '*.txt' | wc -l)"
check "no directory named *.txt" 0 \
  "$(find "$n" -type d -iname '*.txt' | wc -l)"
check "bytes of the non-directories" "$(manifest "$m" file_bytes)" \
  "$(find "$n" ! -type d -printf '%s\n' | sum)"
check "no files in the root and at depth 1" 0 \
  "$(find "$n" -mindepth 1 -maxdepth 2 ! -type d | wc -l)"
check "deepest directory" 6 \
  "$(find "$n" -type d -printf '%d\n' | sort -n | tail -1)"
check "directories of depth 2" "$(manifest "$m" depth2_dirs)" \
  "$(find "$n" -mindepth 2 -maxdepth 2 -type d | wc -l)"
check "depth 1 and 2 names plain 8.3 without extension" 0 \
  "$(find "$n" -mindepth 1 -maxdepth 2 -type d -printf '%f\n' |
     grep -cvE '^[A-Za-z0-9_-]{1,8}$' || true)"
check "depth 1 and 2 names unique after upper-casing" 0 \
  "$(find "$n" -mindepth 1 -maxdepth 2 -type d -printf '%h/%f\n' |
     tr a-z A-Z | sort | uniq -d | wc -l)"
check "entries with hidden names" yes "$(exists "$(find "$n" -name '.*')")"
check "long names with blanks and several dots" yes \
  "$(exists "$(find "$n" -name '* *.*.*')")"
check "names colliding after upper-casing" yes \
  "$(exists "$(find "$n" ! -type d -printf '%h/%f\n' | tr a-z A-Z | sort |
               uniq -d)")"
check "times from 1990 to 2026" "631152000 1798761599 ok" \
  "$(find "$n" -mindepth 1 -printf '%T@\n' | sort -n | sed -n '1p;$p' |
     awk 'NR == 1 {lo = $1} NR == 2 {hi = $1}
          END {print "631152000 1798761599",
               (lo >= 631152000 && hi <= 1798761599) ? "ok" : lo " " hi}')"
check "disk use of the sparse files (KB) below 1 MB per 1000 files" ok \
  "$(du -sk "$n" | awk -v f="$(manifest "$m" files)" \
     '{print ($1 < f + 1000) ? "ok" : $1 " KB"}')"

# The DOS path of every entry: "C:", then "\" and the 8.3 name of each
# component; a name that is no valid 8.3 name gets an alias of at most 8
# characters, or 12 when it has an extension.
longest=$(find "$n" -mindepth 1 -printf '%P\n' | awk -F/ '
  function codepoints(s,   t) {
    t = s; gsub(/[\200-\277]/, "", t); return length(t)
  }
  function bound(c,   parts, rest, k, v) {
    v = "[A-Za-z0-9!#$%&'"'"'()@^_{}~`\200-\377-]+"
    if (c ~ ("^" v "(\\." v ")?$")) {
      k = split(c, parts, ".")
      if (codepoints(parts[1]) <= 8 && (k == 1 || codepoints(parts[2]) <= 3))
        return codepoints(c)
    }
    rest = c; sub(/^\.+/, "", rest)
    return index(rest, ".") ? 12 : 8
  }
  { len = 2; for (i = 1; i <= NF; i++) len += 1 + bound($i)
    if (len > max) max = len }
  END { print max }')
check "longest DOS path within 64" yes \
  "$( ((longest <= 64)) && echo yes || echo "no: $longest")"
check "longest DOS path as the generator says" "$(manifest "$m" max_dos_path)" \
  "$longest"

# --- The content tree ------------------------------------------------------
c=$work/1/content
m=$work/1/content.manifest
p=$work/1/content.plants
check "content files" "$(manifest "$m" files)" "$(find "$c" -type f | wc -l)"
check "content bytes" "$(manifest "$m" file_bytes)" \
  "$(find "$c" -type f -printf '%s\n' | sum)"

expected_files() {  # the files holding plants of kinds matching $1
  awk -v k="$1" '$2 ~ k {sub(/^[^ ]+ [^ ]+ [^ ]+ /, ""); print}' "$p" |
    sort -u
}
found_needle=$(cd "$c" && grep -rliF needle . | sed 's|^\./||' | sort)
check "files with needle in any case" "$(manifest "$m" needle_files)" \
  "$(printf '%s\n' "$found_needle" | grep -c .)"
check "needle exactly in the planted files" "$(expected_files '^needle_')" \
  "$found_needle"
check "rg agrees on needle" "$(manifest "$m" needle_files)" \
  "$(if command -v rg > /dev/null; then rg -j1 -uuu -l -i -F needle "$c" | wc -l
     else manifest "$m" needle_files; fi)"
printf 'n\303\244del\nn\303\204del\nn\204del\nn\216del\n' > "$work/umlaut.pat"
found_umlaut=$(cd "$c" && grep -rliF -f "$work/umlaut.pat" . |
               sed 's|^\./||' | sort)
check "files with the umlaut text" "$(manifest "$m" umlaut_files)" \
  "$(printf '%s\n' "$found_umlaut" | grep -c .)"
check "umlaut text exactly in the planted files" \
  "$(expected_files '^umlaut_')" "$found_umlaut"
check "near misses planted" yes \
  "$( (($(manifest "$m" near_miss_files) > 0)) && echo yes || echo no)"

# Each planted text that is alone in its file is read back at its offset;
# the boundary kinds must start before the boundary and end after it.
bad=0
across=""
while read -r offset kind hex path; do
  case $kind in near_miss | needle_inside) continue ;; esac
  len=$((${#hex} / 2))
  got=$(od -An -tx1 -j "$offset" -N "$len" "$c/$path" | tr -d ' \n')
  if [[ "$got" != "$hex" ]]; then
    echo "  $path: $hex expected at $offset, found $got"
    bad=$((bad + 1))
  fi
  case $kind in
    *across_60064) boundary=60064 ;;
    *across_120064) boundary=120064 ;;
    *) boundary= ;;
  esac
  if [[ $kind == umlaut_* ]] && ((offset > 0 && offset < 60064 &&
                                   offset + len > 60064)); then
    boundary=60064
  fi
  if [[ -n $boundary ]]; then
    if ! ((offset < boundary && offset + len > boundary)); then
      echo "  $path: $kind at $offset does not cross $boundary"
      bad=$((bad + 1))
    fi
    across+="$kind:$((boundary - offset)) "
  fi
  size=$(stat -c %s "$c/$path")
  if [[ $kind == needle_end ]] && ((offset + len != size)); then
    echo "  $path: needle_end at $offset, but the file has $size bytes"
    bad=$((bad + 1))
  fi
done < "$p"
check "planted texts where the plant list says" 0 "$bad"
check "needle across 60064 at 1 to 5 bytes before it" "1 2 3 4 5" \
  "$(tr ' ' '\n' <<< "$across" | sed -n 's/^needle_across_60064://p' |
     sort -nu | xargs)"
check "umlaut across 60064 with the boundary inside the UTF-8 ä" yes \
  "$(exists "$(tr ' ' '\n' <<< "$across" | grep -x 'umlaut_utf8:2')")"
check "umlaut across 60064 in CP437" yes \
  "$(exists "$(tr ' ' '\n' <<< "$across" | grep '^umlaut_cp437:')")"
check "umlaut across 60064 as the manifest says" \
  "$(manifest "$m" umlaut_across_60064)" \
  "$(tr ' ' '\n' <<< "$across" | grep -c '^umlaut_')"

echo
if ((failures)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
