#!/usr/bin/env bash
# Builds zek into build/ (or the folder named by BUILD_DIR).
# Extra arguments go to CMake, e.g. -DZEK_SANITIZE=ON.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
dir=${BUILD_DIR:-build}
cmake -S . -B "$dir" "$@" >/dev/null
cmake --build "$dir" -j"$(nproc)"
