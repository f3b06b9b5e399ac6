#!/usr/bin/env bash
# Measures zek against find, du, fd, grep and ripgrep on generated trees,
# each job with a warm page cache, and prints a Markdown table of medians
# and of the ratio zek / peer. Before a job is timed, the hit counts of
# every command in it are checked against each other and against what the
# tree generator wrote into its manifest; a job whose counts disagree is
# reported and not timed, and the script then ends with status 1. The
# micro-benchmarks of bench/*_bench.cpp (Google Benchmark) run after the
# jobs whenever zek is built here. The paired jobs then time zek and one
# peer in turn (A B A B ...) and give the median of the ratios pair by pair:
# the walk against fdfind and the walk floor, the content search on a copy
# of real files and on a tree of a million small files against ripgrep,
# and the system calls per directory.
#
# usage: bench/run.sh [--work DIR] [--scale S] [--runs N] [--zek BINARY]
#                     [--peers-only] [--cold] [--pairs N] [--threads LIST]
#                     [--floor DIR] [--real-from DIRS] [--paired-only]
#   --work DIR    trees, results and the jobs' working directory
#                 (default /tmp/zek-bench); the trees are made once and
#                 reused while their manifests exist
#   --scale S     tree size relative to the full one (default 1: about
#                 200,000 entries, 1 GB of text, and 1,000,000 small files
#                 of 2.4 GB)
#   --runs N      timed runs per command after 2 warm-up runs (default 5)
#   --zek BINARY  use this zek instead of building build-release/zek
#   --peers-only  leave zek out: build nothing of it, time only the peers
#   --cold        also time the walk with a cold page cache (the caches are
#                 dropped before every run; needs root, skipped otherwise)
#   --pairs N     paired runs per ratio (default 13)
#   --threads LIST  thread counts of the paired jobs besides the default,
#                 comma-separated (default 8,15)
#   --floor DIR   where walkfloor.c and readfloor.c are (or ZEK_BENCH_FLOOR);
#                 built into the work directory; without it their rows are
#                 left out
#   --real-from DIRS  the directories copied once into the work directory
#                 as the real tree, colon-separated (default
#                 /usr/include:/usr/share)
#   --paired-only leave out the jobs timed with hyperfine
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
work=/tmp/zek-bench
scale=1
runs=5
zek=
peers_only=0
cold=0
pairs=13
thread_counts=8,15
floor_dir=${ZEK_BENCH_FLOOR:-}
real_from=/usr/include:/usr/share
paired_only=0
while (($#)); do
  case $1 in
    --work) work=$2; shift 2 ;;
    --scale) scale=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --zek) zek=$2; shift 2 ;;
    --peers-only) peers_only=1; shift ;;
    --cold) cold=1; shift ;;
    --pairs) pairs=$2; shift 2 ;;
    --threads) thread_counts=$2; shift 2 ;;
    --floor) floor_dir=$2; shift 2 ;;
    --real-from) real_from=$2; shift 2 ;;
    --paired-only) paired_only=1; shift ;;
    *) sed -n '/^# usage/,/^set -e/{/^set -e/d;s/^# \{0,1\}//p}' "$0" >&2
       exit 2 ;;
  esac
done
work=$(realpath -m "$work")
case $work in / | /tmp | "$HOME" | "$repo"*)
  echo "run.sh: choose a work directory of its own, not $work" >&2; exit 2 ;;
esac

# The tools see one locale; zek reads options from ZEK and refuses to
# start when PROMPT mentions it.
export LC_ALL=C.UTF-8
unset ZEK PROMPT

log() { printf '%s\n' "$*" >&2; }

# --- What the benchmark needs ----------------------------------------------
need=()
command -v hyperfine > /dev/null || need+=(hyperfine)
command -v rg > /dev/null || need+=(ripgrep)
command -v fdfind > /dev/null || need+=(fd-find)
command -v jq > /dev/null || need+=(jq)
[[ -x /usr/bin/time ]] || need+=(time)
command -v strace > /dev/null || need+=(strace)
micro=0
if ((!peers_only && !paired_only)) && [[ -z $zek ]]; then
  micro=1
  [[ -f /usr/include/benchmark/benchmark.h ]] || need+=(libbenchmark-dev)
fi
if ((${#need[@]})); then
  log "installing ${need[*]}"
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${need[@]}" \
    > /dev/null
fi
bash "$repo/scripts/setup.sh" build

mkdir -p "$work/run" "$work/results"
if ((!peers_only)) && [[ -z $zek ]]; then
  log "building zek (Release) in build-release"
  if ! (cd "$repo" &&
        cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release \
          -DZEK_BENCHMARKS=ON -DZEK_TESTS=OFF &&
        cmake --build build-release -j"$(nproc)") \
       > "$work/results/build.log" 2>&1; then
    tail -30 "$work/results/build.log" >&2
    log "run.sh: the build failed (log: $work/results/build.log)"
    exit 1
  fi
  zek=$repo/build-release/zek
fi
if ((!peers_only)); then
  zek=$(realpath "$zek")
  [[ -x $zek ]] || { log "run.sh: no zek binary at $zek"; exit 1; }
fi

# --- The trees -------------------------------------------------------------
gen=$work/gen_tree
if [[ ! -x $gen || $repo/bench/gen_tree.cpp -nt $gen ]]; then
  g++ -std=c++20 -O2 -o "$gen" "$repo/bench/gen_tree.cpp"
fi
# A tree is reused only when it was made by this generator at this scale.
stamp="$(sha256sum < "$repo/bench/gen_tree.cpp" | cut -c1-16) $scale"
for kind in names content small million flat; do
  if [[ -f $work/$kind.manifest && -f $work/$kind.stamp &&
        $(< "$work/$kind.stamp") == "$stamp" ]]; then
    continue
  fi
  log "making the $kind tree in $work/$kind"
  rm -rf -- "${work:?}/$kind" "$work/$kind.manifest" "$work/$kind.plants" \
    "$work/$kind.stamp"
  "$gen" "$kind" "$work/$kind" --scale "$scale" > /dev/null
  printf '%s\n' "$stamp" > "$work/$kind.stamp"
done
names=$work/names
content=$work/content
small=$work/small
million=$work/million
flat=$work/flat
manifest() { sed -n "s/^$2=//p" "$work/$1.manifest"; }

log "warming the page cache"
du -sb "$names" "$content" "$small" "$million" "$flat" > /dev/null
find "$content" "$small" "$million" -type f -exec cat {} + > /dev/null

# --- Checks ----------------------------------------------------------------
failures=0
job_ok=1
expect() {  # expect WHAT EXPECTED ACTUAL
  if [[ "$2" == "$3" ]]; then
    printf '  ok    %s: %s\n' "$1" "$3" >&2
  else
    printf '  FAIL  %s: expected %s, got %s\n' "$1" "$2" "$3" >&2
    job_ok=0
    failures=$((failures + 1))
  fi
}
lines() { grep -c '' || true; }
sum() { awk '{s += $1} END {printf "%.0f", s}'; }

# Runs zek once over ROOT as drive C: from the jobs' working directory;
# its screen goes to zek.out, and ZEK.LST is made afresh.
zek_once() {  # zek_once ROOT ARGS...
  local root=$1
  shift
  (cd "$work/run" && rm -f ZEK.LST &&
    ZEK_DRIVES="C=$root" "$zek" "$@" < /dev/null > zek.out 2> zek.err) ||
    log "  zek ended with status $?: $(head -3 "$work/run/zek.err")"
}
# The two summary lines: "Ergebniss: D Verz. mit F Dateien (=M MB) ..."
# and "N File(s) mit X.XX KB gefunden" (or MB).
zek_summary() {
  local out=$work/run/zek.out n='\([0-9]*\)'
  z_walk=$(sed -n "s/.*Ergebniss: *$n Verz\. mit *$n Dateien (= *$n *MB).*/\1 \2 \3/p" \
           "$out" | tail -1)
  z_found=$(sed -n "s/^ *$n File(s) mit *\([0-9.]*\) \([KM]B\) gefunden.*/\1 \2 \3/p" \
            "$out" | tail -1)
}
# The second summary line's size as the program words it.
found_size() {
  awk -v b="$1" 'BEGIN {
    if (b > 10485760) printf "%.2f MB", b / 1048576
    else printf "%.2f KB", b / 1024 }'
}
zek_list_lines() { tr -d '\r' < "$work/run/ZEK.LST" 2> /dev/null | lines; }

# The peers' own figures, each checked against the generator's manifest.
n_dirs=$(find "$names" -mindepth 1 -type d | lines)
n_files=$(find "$names" -mindepth 1 ! -type d | lines)
n_bytes=$(find "$names" -mindepth 1 ! -type d -printf '%s\n' | sum)

# --- Timing ----------------------------------------------------------------
table=()
# One word for sh -c, whatever bytes it holds.
quote() { printf "'%s'" "${1//\'/\'\\\'\'}"; }
# time_job ID TITLE ROOT NAME COMMAND [NAME COMMAND]...: hyperfine over the
# commands, run from the working directory with ROOT as drive C:. The
# first command is zek, which the others are compared with (with
# --peers-only there is no ratio). PREPARE, when set, runs before each
# timed run.
prepare=()
time_job() {
  local id=$1 title=$2 root=$3
  shift 3
  ((!paired_only)) || return 0
  if ((!job_ok)); then
    table+=("| $title | hit counts differ (see above), not timed | | |")
    return
  fi
  local args=()
  while (($#)); do
    args+=(-n "$1" "$2")
    shift 2
  done
  log "timing job $id"
  if ! (cd "$work/run" &&
        ZEK_DRIVES="C=$root" hyperfine --style basic --output=pipe \
          --warmup 2 --runs "$runs" --export-json "$work/results/$id.json" \
          "${prepare[@]}" "${args[@]}") > "$work/results/$id.log" 2>&1; then
    cat "$work/results/$id.log" >&2
    table+=("| $title | hyperfine failed (see above) | | |")
    failures=$((failures + 1))
    return
  fi
  local first="" name median
  while IFS=$'\t' read -r median name; do
    name=${name//|/\\|}  # a bar would end the table cell
    if [[ -z $first ]]; then
      first=$median
      table+=("| $title | \`$name\` | $(printf '%.3f' "$median") | |")
    elif ((peers_only)); then
      table+=("| | \`$name\` | $(printf '%.3f' "$median") | |")
    else
      table+=("| | \`$name\` | $(printf '%.3f' "$median") | $(
        awk -v a="$first" -v b="$median" 'BEGIN {printf "%.2f", a / b}') |")
    fi
  done < <(jq -r '.results[] | "\(.median)\t\(.command)"' \
             "$work/results/$id.json")
}

z=$(quote "${zek:-zek}")
N=$(quote "$names")
C=$(quote "$content")
umlaut=$(manifest content umlaut)
# The umlaut text in UTF-8 (ä and Ä) and in CP437 (84h and 8Eh); the
# peers fold only the ASCII letters themselves.
printf 'n\303\244del\nn\303\204del\nn\204del\nn\216del\n' > "$work/umlaut.pat"
umlaut_rg='(?-u:n(?:\xC3[\xA4\x84]|[\x84\x8E])del)'

# Job 1: walk and sum every size.
log "job 1: walk and sum every size"
job_ok=1
expect "non-directories in the name tree" "$(manifest names files)" "$n_files"
expect "directories in the name tree" "$(manifest names dirs)" "$n_dirs"
expect "their bytes" "$(manifest names file_bytes)" "$n_bytes"
all_bytes=$(find "$names" -printf '%s\n' | sum)
expect "find -printf: one size per entry" "$((n_files + n_dirs + 1))" \
  "$(find "$names" -printf '%s\n' | lines)"
expect "du -sb: every entry's size" "$all_bytes" \
  "$(du -sb "$names" | cut -f1)"
if ((!peers_only)); then
  zek_once "$names" '*.*' /Q
  zek_summary
  expect "zek: directories, files, MB walked" \
    "$n_dirs $n_files $((n_bytes / 1048576))" "$z_walk"
  expect "zek: hits and their size" "$n_files $(found_size "$n_bytes")" \
    "$z_found"
  time_job 1 "1 walk, sum sizes" "$names" \
    "zek '*.*' /Q" "$z '*.*' /Q" \
    "ZEK_THREADS=1 zek '*.*' /Q" "ZEK_THREADS=1 $z '*.*' /Q" \
    "find ROOT -printf '%s\n'" "find $N -printf '%s\n'" \
    "du -sb ROOT" "du -sb $N" \
    "fdfind -u ROOT (all threads)" "fdfind -u . $N"
else
  time_job 1 "1 walk, sum sizes" "$names" \
    "find ROOT -printf '%s\n'" "find $N -printf '%s\n'" \
    "du -sb ROOT" "du -sb $N"
fi

# Job 2: a name mask.
log "job 2: the mask *.TXT"
job_ok=1
txt=$(manifest names txt_files)
expect "find -iname '*.txt'" "$txt" "$(find "$names" -iname '*.txt' | lines)"
expect "fdfind -u -j1 -g -i '*.txt'" "$txt" \
  "$(fdfind -u -j1 -g -i '*.txt' "$names" | lines)"
expect "fdfind -u -e txt" "$txt" "$(fdfind -u -e txt . "$names" | lines)"
peers2=("find ROOT -iname '*.txt'" "find $N -iname '*.txt'"
        "fdfind -u -j1 -g -i '*.txt' ROOT" "fdfind -u -j1 -g -i '*.txt' $N"
        "fdfind -u -e txt ROOT (all threads)" "fdfind -u -e txt . $N")
if ((!peers_only)); then
  zek_once "$names" '*.TXT' /Q
  zek_summary
  expect "zek: directories, files, MB walked" \
    "$n_dirs $n_files $((n_bytes / 1048576))" "$z_walk"
  expect "zek: hits" "$txt" "${z_found%% *}"
  time_job 2 "2 mask *.TXT" "$names" \
    "zek '*.TXT' /Q" "$z '*.TXT' /Q" \
    "zek '*.*' /Q (job 1)" "$z '*.*' /Q" "${peers2[@]}"
else
  time_job 2 "2 mask *.TXT" "$names" "${peers2[@]}"
fi

# Job 3 and 3b: content search, ignoring case.
# content_job ID TITLE TREE EXPECTED ZEK_WORD GREP RG RG_ALL: RG with one
# thread, RG_ALL with all.
content_job() {
  local id=$1 title=$2 tree=$3 expected=$4 word=$5 grep_cmd=$6 rg_cmd=$7
  local rg_all=$8 kind=${3##*/}
  local T
  T=$(quote "$tree")
  log "job $id: content search"
  job_ok=1
  expect "$grep_cmd" "$expected" "$(eval "$grep_cmd" | lines)"
  expect "$rg_cmd" "$expected" "$(eval "$rg_cmd" | lines)"
  expect "$rg_all" "$expected" "$(eval "$rg_all" | lines)"
  local shown_grep=${grep_cmd//"$T"/ROOT} shown_rg=${rg_cmd//"$T"/ROOT}
  local shown_all="${rg_all//"$T"/ROOT} (all threads)"
  shown_grep=${shown_grep//"$(quote "$work/umlaut.pat")"/PATTERNS}
  local peers=("$shown_grep" "$grep_cmd" "$shown_rg" "$rg_cmd"
               "$shown_all" "$rg_all")
  if ((!peers_only)); then
    local counts=()
    for threads in 1 ""; do
      ZEK_THREADS=$threads zek_once "$tree" '*.*' "$word" /@
      zek_summary
      expect "zek ${threads:+(one thread)}: files walked" \
        "$(manifest "$kind" files)" "$(cut -d' ' -f2 <<< "$z_walk")"
      expect "zek ${threads:+(one thread)}: hits" "$expected" "${z_found%% *}"
      expect "zek ${threads:+(one thread)}: lines of ZEK.LST" "$expected" \
        "$(zek_list_lines)"
      counts+=("$(md5sum < "$work/run/ZEK.LST")")
    done
    expect "zek: the same ZEK.LST with one thread and with all" \
      "${counts[0]}" "${counts[1]}"
    time_job "$id" "$title" "$tree" \
      "zek '*.*' '$word' /@" "$z '*.*' $(quote "$word") /@" \
      "ZEK_THREADS=1 zek (one thread)" \
      "ZEK_THREADS=1 $z '*.*' $(quote "$word") /@" "${peers[@]}"
  else
    time_job "$id" "$title" "$tree" "${peers[@]}"
  fi
}
S=$(quote "$small")
long_needle=$(manifest small long_needle)
content_job 3 "3 content, needle" "$content" \
  "$(manifest content needle_files)" '/F-"needle"' \
  "grep -rliF needle $C" "rg -j1 -uuu -l -i -F needle $C" \
  "rg -uuu -l -i -F needle $C"
# The generator counts no exact hits; the commands are checked against
# each other.
content_job 3a "3a content, exact needle" "$content" \
  "$(grep -rlF needle "$content" | lines)" '/F+"needle"' \
  "grep -rlF needle $C" "rg -j1 -uuu -l -F needle $C" \
  "rg -uuu -l -F needle $C"
content_job 3b "3b content, $umlaut" "$content" \
  "$(manifest content umlaut_files)" "/F-\"$umlaut\"" \
  "LC_ALL=C grep -rliF -f $(quote "$work/umlaut.pat") $C" \
  "rg -j1 -uuu -l -i '$umlaut_rg' $C" "rg -uuu -l -i '$umlaut_rg' $C"
content_job 3c "3c many small files, '$long_needle'" "$small" \
  "$(manifest small long_needle_files)" "/F-\"$long_needle\"" \
  "grep -rliF '$long_needle' $S" "rg -j1 -uuu -l -i -F '$long_needle' $S" \
  "rg -uuu -l -i -F '$long_needle' $S"

# Job 4: tree size to depth 2. The name tree has no files in its root or
# at depth 1, so each depth-2 directory's line covers exactly its own
# subtree, plus the parent directory itself in the first line of each
# parent; du's figures less the directories' own sizes are its bytes.
log "job 4: tree size to depth 2"
job_ok=1
du -b --max-depth=2 "$names" > "$work/results/du.txt"
expect "du lines: the root and the directories of depth 1 and 2" \
  "$((1 + $(find "$names" -mindepth 1 -maxdepth 2 -type d | lines)))" \
  "$(lines < "$work/results/du.txt")"
# KEY FILES DIRS KB: KEY the upper-cased path below the root.
find "$names" -mindepth 1 -printf '%y\t%s\t%P\n' |
  awk -F'\t' -v du="$work/results/du.txt" -v root="$names" '
    BEGIN {
      while ((getline line < du) > 0) {
        split(line, f, "\t")
        p = substr(f[2], length(root) + 2)
        if (p ~ /^[^\/]+\/[^\/]+$/) dub[p] = f[1]
      }
    }
    {
      n = split($3, c, "/")
      if (n == 1) { if ($1 == "d") top[c[1]] = 1; next }
      key = c[1] "/" c[2]
      if (n == 2 && $1 == "d") kids[c[1]]++
      if ($1 == "d") { dirs[key]++; dsize[key] += $2 }
      else { files[key]++; fbytes[key] += $2 }
    }
    END {
      for (k in dirs) {
        b = dub[k] - dsize[k]
        if (b != fbytes[k] + 0)
          printf "du-differs %s %.0f %.0f\n", k, b, fbytes[k]
        printf "%s %d %d %.0f\n", toupper(k), files[k], dirs[k], int(b / 1024)
      }
      for (t in top) if (!kids[t]) printf "%s 0 1 0\n", toupper(t)
    }' | sort > "$work/results/tree-expected.txt"
expect "du's bytes less the directories' sizes equal the files' bytes" 0 \
  "$(grep -c '^du-differs' "$work/results/tree-expected.txt" || true)"
if ((!peers_only)); then
  zek_once "$names" '*.*' /TS:2 /@
  zek_summary
  expect "zek: files walked" "$n_files" "$(cut -d' ' -f2 <<< "$z_walk")"
  expect "zek: ZEK.LST header" '"Dateien","Verzeichnisse","Summe","","Pfad"' \
    "$(head -1 "$work/run/ZEK.LST" 2> /dev/null | tr -d '\r')"
  tail -n +2 "$work/run/ZEK.LST" 2> /dev/null | tr -d '\r' |
    awk -F, '{
      p = $5; gsub(/"/, "", p); sub(/^C:\\/, "", p); gsub(/\\/, "/", p)
      print toupper(p), $1, $2, $3
    }' | sort > "$work/results/tree-zek.txt"
  cut -d' ' -f1,2,4 "$work/results/tree-expected.txt" > "$work/results/t1"
  cut -d' ' -f1,2,4 "$work/results/tree-zek.txt" > "$work/results/t2"
  expect "zek: lines with the files and KB of each directory of depth 2" \
    "$(lines < "$work/results/t1") of $(lines < "$work/results/t1")" \
    "$(comm -12 "$work/results/t1" "$work/results/t2" | lines) of $(
      lines < "$work/results/t2")"
  rm -f "$work/results/t1" "$work/results/t2"
  expect "zek: each line's directories are its own, or one more" 0 \
    "$(join "$work/results/tree-expected.txt" "$work/results/tree-zek.txt" |
       awk '{d = $6 - $3; if (d != 0 && d != 1) n++} END {print n + 0}')"
  expect "zek: all lines' directories" "$n_dirs" \
    "$(cut -d' ' -f3 "$work/results/tree-zek.txt" | sum)"
  if ((!job_ok)); then
    diff "$work/results/tree-expected.txt" "$work/results/tree-zek.txt" |
      head -10 >&2 || true
  fi
  time_job 4 "4 tree size, depth 2" "$names" \
    "zek '*.*' /TS:2 /@" "$z '*.*' /TS:2 /@" \
    "du -b --max-depth=2 ROOT" "du -b --max-depth=2 $N"
else
  time_job 4 "4 tree size, depth 2" "$names" \
    "du -b --max-depth=2 ROOT" "du -b --max-depth=2 $N"
fi

# Job 5: one directory of many entries.
log "job 5: one flat directory"
job_ok=1
F=$(quote "$flat")
expect "find: files in the flat directory" "$(manifest flat files)" \
  "$(find "$flat" -mindepth 1 | lines)"
if ((!peers_only)); then
  zek_once "$flat" '*.*' /Q
  zek_summary
  expect "zek: files walked" "0 $(manifest flat files) 0" "$z_walk"
  time_job 5 "5 one directory of $(manifest flat files) files" "$flat" \
    "zek '*.*' /Q" "$z '*.*' /Q" "du -sb ROOT" "du -sb $F" \
    "fdfind -u ROOT (all threads)" "fdfind -u . $F"
else
  time_job 5 "5 one directory of $(manifest flat files) files" "$flat" \
    "du -sb ROOT" "du -sb $F" "fdfind -u ROOT (all threads)" "fdfind -u . $F"
fi

# Job 1c: job 1 with a cold page cache.
cold_note=""
if ((cold)); then
  if [[ $(id -u) -eq 0 && -w /proc/sys/vm/drop_caches ]]; then
    log "job 1c: the walk with a cold page cache"
    job_ok=1
    prepare=(--prepare 'sync; echo 3 > /proc/sys/vm/drop_caches')
    if ((!peers_only)); then
      time_job 1c "1c walk, cold cache" "$names" \
        "zek '*.*' /Q" "$z '*.*' /Q" \
        "ZEK_THREADS=1 zek '*.*' /Q" "ZEK_THREADS=1 $z '*.*' /Q" \
        "du -sb ROOT" "du -sb $N" "fdfind -u ROOT (all threads)" "fdfind -u . $N"
    else
      time_job 1c "1c walk, cold cache" "$names" \
        "du -sb ROOT" "du -sb $N" "fdfind -u ROOT (all threads)" "fdfind -u . $N"
    fi
    prepare=()
    # The next jobs' trees are warm again.
    du -sb "$names" > /dev/null
  else
    cold_note="The cold-cache job was skipped: dropping the page cache needs root."
    log "$cold_note"
  fi
fi

# --- Paired jobs -------------------------------------------------------------
# Each ratio is the median, over --pairs pairs, of zek's time over the
# peer's, the two run one right after the other: a pair sees the same load
# on the machine, so the ratio holds even when the times themselves drift.
paired=()
paired_notes=()
# The real tree: files the project did not make, copied once.
real=$work/real
real_stamp="from $real_from"
if ((!peers_only)) &&
   ! [[ -f $work/real.stamp && $(< "$work/real.stamp") == "$real_stamp" ]]; then
  log "copying $real_from into $real"
  rm -rf -- "${real:?}" "$work/real.stamp"
  mkdir -p "$real"
  IFS=: read -ra real_dirs <<< "$real_from"
  for d in "${real_dirs[@]}"; do
    cp -a --no-preserve=ownership "$d" "$real/$(basename "$d")" 2> /dev/null ||
      true  # a file the user may not read stays out
  done
  printf '%s\n' "$real_stamp" > "$work/real.stamp"
fi
# The floor programs, from a directory given: not part of the project.
floor_dir=${floor_dir:+$(realpath "$floor_dir")}
walkfloor= readfloor=
if [[ -n $floor_dir ]]; then
  for f in walkfloor readfloor; do
    if [[ ! -x $work/$f || $floor_dir/$f.c -nt $work/$f ]]; then
      gcc -O2 -pthread -o "$work/$f" "$floor_dir/$f.c"
    fi
  done
  walkfloor=$work/walkfloor readfloor=$work/readfloor
else
  paired_notes+=("The walk floor and read floor rows were left out: no --floor"
                 "directory (or ZEK_BENCH_FLOOR) was given.")
fi
# A text no file of the real tree holds: every file is read to its end.
absent=zQx7Nirgends4Wv
# Seconds one run of COMMAND takes, its output through a pipe.
run_seconds() {  # run_seconds ROOT COMMAND
  local t0 t1
  t0=$EPOCHREALTIME
  (cd "$work/run" && ZEK_DRIVES="C=$1" sh -c "$2" < /dev/null 2> /dev/null |
    cat > /dev/null) || true
  t1=$EPOCHREALTIME
  awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.6f", b - a}'
}
median() { sort -g | awk '{v[NR] = $1} END {
  printf "%.3f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# pair_job TITLE ROOT ZEK_COMMAND PEER_NAME PEER_COMMAND: one warm-up run
# of each, then the pairs; a row with both medians and the median ratio.
# Left out when the last check failed.
pair_job() {
  local title=$1 root=$2 a=$3 name=$4 b=$5 i ta tb
  ((job_ok)) || return 0
  log "pairs: $title against $name"
  run_seconds "$root" "$a" > /dev/null
  run_seconds "$root" "$b" > /dev/null
  : > "$work/results/pairs.txt"
  for ((i = 0; i < pairs; i++)); do
    ta=$(run_seconds "$root" "$a")
    tb=$(run_seconds "$root" "$b")
    echo "$ta $tb" >> "$work/results/pairs.txt"
  done
  paired+=("| $title | \`${name//|/\\|}\` | $(
    cut -d' ' -f1 "$work/results/pairs.txt" | median) | $(
    cut -d' ' -f2 "$work/results/pairs.txt" | median) | $(
    awk '{print $1 / $2}' "$work/results/pairs.txt" | median) |")
}
# What each side of a pair finds must agree before it is timed.
# A failed check leaves out the pairs after it until job_ok is set again.
pair_check() {  # pair_check WHAT EXPECTED ACTUAL
  expect "$@"
  ((job_ok)) || paired+=("| $1 | counts differ (see above), not timed | | | |")
}
# System calls per directory: every call but the status calls on entry
# names, over the directories walked (the start directory counted).
calls_per_dir() {  # calls_per_dir ROOT DIRS THREADS
  (cd "$work/run" && ZEK_DRIVES="C=$1" ZEK_THREADS=$3 \
    strace -f -qq -o "$work/results/walk.strace" "$zek" '*.*' /Q \
      < /dev/null > /dev/null 2>&1) || true
  awk -v dirs="$2" '
    /^[0-9]+ +<\.\.\. [a-z_0-9]+ resumed>/ || /^[0-9]+ +(\+\+\+|---)/ {next}
    {all++}
    /^[0-9]+ +newfstatat\([^,]+, "[^"]/ {entries++}
    END {printf "%.2f", (all - entries) / dirs}' "$work/results/walk.strace"
}
if ((!peers_only)); then
  IFS=, read -ra counts <<< "$thread_counts"
  R=$(quote "$real")
  real_dirs_n=$(find "$real" -type d | lines)
  real_files_n=$(find "$real" ! -type d | lines)
  # The walk on the name tree and on the real tree.
  for tree in names real; do
    root=$work/$tree T=$(quote "$work/$tree")
    job_ok=1
    dirs_n=$(find "$root" -type d | lines)
    entries_n=$(find "$root" -mindepth 1 | lines)
    zek_once "$root" '*.*' /Q
    zek_summary
    pair_check "zek: directories and files of the $tree tree" \
      "$((dirs_n - 1)) $(find "$root" ! -type d | lines)" \
      "$(cut -d' ' -f1,2 <<< "$z_walk")"
    pair_check "fdfind -u: entries of the $tree tree" "$entries_n" \
      "$(fdfind -u . "$root" | lines)"
    pair_job "walk, $tree tree" "$root" "$z '*.*' /Q" \
      "fdfind -u . ROOT" "fdfind -u . $T"
    for n in "${counts[@]}"; do
      pair_check "fdfind -u -j $n: entries of the $tree tree" "$entries_n" \
        "$(fdfind -u -j "$n" . "$root" | lines)"
      pair_job "walk, $tree tree, $n threads" "$root" \
        "ZEK_THREADS=$n $z '*.*' /Q" "fdfind -u -j $n . ROOT" \
        "fdfind -u -j $n . $T"
      [[ -n $walkfloor ]] || continue
      pair_check "walkfloor -t $n: directories of the $tree tree" \
        "$((dirs_n - 1))" \
        "$("$walkfloor" -t "$n" "$root" | cut -d' ' -f1)"
      pair_job "walk, $tree tree, $n threads" "$root" \
        "ZEK_THREADS=$n $z '*.*' /Q" "walkfloor -t $n ROOT" \
        "$(quote "$walkfloor") -t $n $T"
    done
  done
  # The content search on the real tree, exact and in any case.
  job_ok=1
  zek_once "$real" '*.*' "/F+\"$absent\"" /Q
  zek_summary
  pair_check "zek /F+: hits in the real tree" 0 "${z_found%% *}"
  pair_check "rg -l -uuu -F: hits in the real tree" 0 \
    "$(rg -l -uuu -F "$absent" "$real" | lines)"
  for word in "/F+" "/F-"; do
    fold=${word#/F+}
    fold=${fold:+-i }
    zc="$z '*.*' $(quote "$word\"$absent\"") /Q"
    pair_job "content $word, real tree" "$real" "$zc" \
      "rg -l -uuu ${fold}-F TEXT ROOT" "rg -l -uuu ${fold}-F $absent $R"
    for n in "${counts[@]}"; do
      pair_job "content $word, real tree, $n threads" "$real" \
        "ZEK_THREADS=$n $zc" "rg -j $n -l -uuu ${fold}-F TEXT ROOT" \
        "rg -j $n -l -uuu ${fold}-F $absent $R"
      [[ -n $readfloor && -z $fold ]] || continue
      pair_job "content $word, real tree, $n threads" "$real" \
        "ZEK_THREADS=$n $zc" "readfloor -t $n -m memmem -s TEXT ROOT" \
        "$(quote "$readfloor") -t $n -m memmem -s $absent $R"
    done
  done
  # The same on the tree of a million small files, where opening and
  # closing weigh most; the planted text first, to check the hits.
  job_ok=1
  M=$(quote "$million")
  million_text=$(manifest million long_needle)
  zek_once "$million" '*.*' "/F-\"$million_text\"" /Q
  zek_summary
  pair_check "zek /F-: files walked and hits in the million tree" \
    "$(manifest million files) $(manifest million long_needle_files)" \
    "$(cut -d' ' -f2 <<< "$z_walk") ${z_found%% *}"
  pair_check "rg -l -uuu -i -F: hits in the million tree" \
    "$(manifest million long_needle_files)" \
    "$(rg -l -uuu -i -F "$million_text" "$million" | lines)"
  for word in "/F+" "/F-"; do
    fold=${word#/F+}
    fold=${fold:+-i }
    pair_job "content $word, million tree" "$million" \
      "$z '*.*' $(quote "$word\"$absent\"") /Q" \
      "rg -l -uuu ${fold}-F TEXT ROOT" "rg -l -uuu ${fold}-F $absent $M"
  done
  log "system calls per directory"
  dirs_n=$(find "$names" -type d | lines)
  calls=("one thread $(calls_per_dir "$names" "$dirs_n" 1)")
  calls+=("default threads $(calls_per_dir "$names" "$dirs_n" "")")
  paired_notes+=("System calls per directory in the walk of the name tree"
                 "(all but the status calls on entry names, over $dirs_n"
                 "directories): ${calls[0]}, ${calls[1]}.")
  paired_notes+=("The real tree: $real_files_n files in $real_dirs_n"
                 "directories, copied from $real_from.")
fi

# --- Peak memory -------------------------------------------------------------
peak_kb() {  # peak_kb ROOT COMMAND...: maximum resident set size in KB
  local root=$1
  shift
  (cd "$work/run" && ZEK_DRIVES="C=$root" /usr/bin/time -f '%M' -o peak.txt \
     "$@" < /dev/null > /dev/null 2>&1) || true
  cat "$work/run/peak.txt" 2> /dev/null | tail -1
}
memory=()
if ((!peers_only)); then
  memory+=("zek '*.*' /Q on the name tree ($n_files files): $(
    peak_kb "$names" "$zek" '*.*' /Q) KB")
  memory+=("the same with one thread: $(
    ZEK_THREADS=1 peak_kb "$names" "$zek" '*.*' /Q) KB")
  memory+=("zek '*.*' /Q on the content tree ($(manifest content files) files): $(
    peak_kb "$content" "$zek" '*.*' /Q) KB")
  memory+=("zek '*.*' '/F-\"needle\"' /@ on the content tree: $(
    peak_kb "$content" "$zek" '*.*' '/F-"needle"' /@) KB, one thread $(
    ZEK_THREADS=1 peak_kb "$content" "$zek" '*.*' '/F-"needle"' /@) KB")
fi
memory+=("du -sb on the name tree: $(peak_kb "$names" du -sb "$names") KB")

# --- Micro-benchmarks -------------------------------------------------------
micro_rows=()
if ((micro)); then
  log "micro-benchmarks"
  if "$repo/build-release/bench/zek_bench" --benchmark_time_unit=us \
       --benchmark_out="$work/results/micro.json" --benchmark_out_format=json \
       > /dev/null 2> "$work/results/micro.log"; then
    mapfile -t micro_rows < <(jq -r '.benchmarks[] |
      "| \(.name) | \(.real_time * 10 | round / 10) µs | \(
        if .items_per_second then "\(.items_per_second / 1e6 * 100 |
          round / 100) M items/s"
        elif .bytes_per_second then "\(.bytes_per_second / 1073741824 * 100 |
          round / 100) GiB/s"
        else "" end) |"' "$work/results/micro.json")
  else
    cat "$work/results/micro.log" >&2
    micro_rows=("| zek_bench failed (see above) | | |")
    failures=$((failures + 1))
  fi
fi

# --- Report ----------------------------------------------------------------
cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)
memory_gb=$(free -g | awk '/^Mem:/ {print $2}')
fs=$(findmnt -n -o FSTYPE -T "$work" 2> /dev/null || stat -f -c %T "$work")
text_mb=$(($(manifest content file_bytes) / 1048576))
{
  echo "Machine: ${cpu:-unknown CPU}, $(nproc) cores, $memory_gb GB,"
  echo "Linux $(uname -r), $fs under $work; warm page cache;"
  echo "$(hyperfine --version), $runs runs after 2 warm-up runs," \
    "output to a pipe."
  echo "Trees (bench/gen_tree.cpp, scale $scale):" \
    "$n_files files in $n_dirs directories;"
  echo "$(manifest content files) text files of $text_mb MB;" \
    "$(manifest small files) small text files of" \
    "$(($(manifest small file_bytes) / 1048576)) MB;" \
    "$(manifest million files) small text files of" \
    "$(($(manifest million file_bytes) / 1048576)) MB in" \
    "$(manifest million dirs) directories;" \
    "one directory of $(manifest flat files) empty files."
  [[ -z $cold_note ]] || echo "$cold_note"
  if ((${#table[@]})); then
    echo
    echo "| Job | Command | Median (s) | zek / this |"
    echo "|---|---|---:|---:|"
    printf '%s\n' "${table[@]}"
  fi
  if ((${#paired[@]})); then
    echo
    echo "Paired jobs: medians of $pairs pairs run in turn, the ratio taken"
    echo "pair by pair."
    echo
    echo "| Job | Peer | zek (s) | peer (s) | zek / peer |"
    echo "|---|---|---:|---:|---:|"
    printf '%s\n' "${paired[@]}"
  fi
  ((${#paired_notes[@]} == 0)) || { echo; echo "${paired_notes[*]}"; }
  echo
  echo "Peak memory (maximum resident set size):"
  printf -- '- %s\n' "${memory[@]}"
  if ((${#micro_rows[@]})); then
    echo
    echo "| Micro-benchmark | Time per run | Throughput |"
    echo "|---|---:|---:|"
    printf '%s\n' "${micro_rows[@]}"
  fi
} | tee "$work/results/table.md"
echo >&2
if ((failures)); then
  log "run.sh: $failures check(s) failed"
  exit 1
fi
log "results in $work/results"
