#!/usr/bin/env bash
# Builds zek and its tests with ThreadSanitizer into build-tsan (or the
# folder named by BUILD_DIR) and runs the tests of the worker threads: the
# pool, the read-aheads' face, and one thread against many over random
# trees, the program itself running under the sanitizer (a race report
# changes its exit code).
set -euo pipefail
cd "$(dirname "$0")/.."
export BUILD_DIR=${BUILD_DIR:-build-tsan}
scripts/setup.sh
scripts/build.sh -DZEK_TESTS=ON -DZEK_TSAN=ON -DZEK_SANITIZE=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)" \
  -R 'WorkerPool|SpentDirs|DescriptorGate|DosDirTest.Large|ReadAheadFace|ThreadsRun|ContentRun|WalkRun|WalkSink|ThreadCount'
