#!/usr/bin/env bash
# Builds zek with its tests and runs the whole test suite.
# Extra arguments go to CMake, e.g. -DZEK_SANITIZE=ON.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh -DZEK_TESTS=ON "$@"
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j"$(nproc)"
