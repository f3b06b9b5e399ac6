#!/usr/bin/env bash
# Builds zek into build/ (or the folder named by BUILD_DIR), without the
# tests, so GoogleTest is not needed. Extra arguments go to CMake, e.g.
# -DZEK_SANITIZE=ON, or -DZEK_TESTS=ON for the tests as well.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build
dir=${BUILD_DIR:-build}
cmake -S . -B "$dir" -DZEK_TESTS=OFF "$@" >/dev/null
cmake --build "$dir" -j"$(nproc)"
