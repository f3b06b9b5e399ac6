#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each of them for FUZZ_SECONDS
# (default 30), at most FUZZ_JOBS (default 6) at once. Each starts from its
# seed corpus in fuzz/corpus/<target> and grows a working corpus in the
# build directory. A finding is kept in build-fuzz/findings/<target>/ and
# makes the script fail.
#
#   fuzz/run.sh                 every target, 30 seconds each
#   FUZZ_SECONDS=600 fuzz/run.sh names_fuzz keys_fuzz
set -euo pipefail
cd "$(dirname "$0")/.."
build=${FUZZ_BUILD_DIR:-build-fuzz}
mkdir -p "$build"
# The harnesses change the working directory: every path given is absolute.
build=$(cd "$build" && pwd)
src=$(pwd)
seconds=${FUZZ_SECONDS:-30}
jobs=${FUZZ_JOBS:-6}

# clang with its libFuzzer and sanitizer runtimes.
if ! command -v clang++ > /dev/null ||
   ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a \
     > /dev/null 2>&1; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq clang libclang-rt-dev
fi

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEK_FUZZ=ON > /dev/null
cmake --build "$build" --target fuzz_targets -j8 > /dev/null

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/*_fuzz.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi

run_one() {
  local t=$1 work="$build/corpus/$1" found="$build/findings/$1"
  mkdir -p "$work" "$found"
  [ -d "$src/fuzz/corpus/$t" ] && cp -n "$src/fuzz/corpus/$t"/* "$work"/ 2>/dev/null || true
  if "$build/fuzz/$t" "$work" -max_total_time="$seconds" -timeout=10 \
       -rss_limit_mb=2048 -artifact_prefix="$found/" -print_final_stats=1 \
       > "$build/findings/$t.log" 2>&1; then
    echo "$t: $(grep -E '^stat::number_of_executed_units' "$build/findings/$t.log" | awk '{print $2}') runs, no finding"
  else
    echo "$t: FINDING, see $found/ and $build/findings/$t.log"
    return 1
  fi
}

failed=0
running=0
pids=()
for t in "${targets[@]}"; do
  run_one "$t" &
  pids+=($!)
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit "$failed"
