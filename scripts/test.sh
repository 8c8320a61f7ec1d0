#!/usr/bin/env bash
# Sets up, builds and runs every test. Prints build and test wall times.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${BUILD_DIR:-build}
jobs=${JOBS:-$(nproc)}

begin=$(date +%s)
./.ci/install-deps
start=$(date +%s)
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build_dir" -j "$jobs"
built=$(date +%s)

status=0
ctest --test-dir "$build_dir" -j "$jobs" --output-on-failure --timeout 600 || status=$?
tested=$(date +%s)

echo "time: install $((start - begin)) s, build $((built - start)) s, tests $((tested - built)) s"
exit $status
