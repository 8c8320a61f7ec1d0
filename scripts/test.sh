#!/usr/bin/env bash
# Sets up, builds and runs every test, all of them under AddressSanitizer and
# UndefinedBehaviorSanitizer (the `asan` preset, in build-asan/): one build
# serves both the suite and the sanitizer checks, and a report fails its
# test. ctest runs through scripts/ctest_cases.sh: many cases to a process,
# each failed case named. The benchmarks are built there too, as a check
# that they compile; measure with the optimised `default` preset (build/).
# Prints build and test wall times.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${JOBS:-$(nproc)}

begin=$(date +%s)
./.ci/install-deps
start=$(date +%s)
cmake --preset asan > /dev/null
cmake --build --preset asan -j "$jobs"
built=$(date +%s)

status=0
./scripts/ctest_cases.sh --preset asan -j "$jobs" --timeout 900 || status=$?
tested=$(date +%s)

echo "time: install $((start - begin)) s, build $((built - start)) s, tests $((tested - built)) s"
exit $status
