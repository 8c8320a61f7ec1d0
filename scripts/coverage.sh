#!/usr/bin/env bash
# What no test runs: builds the tree with GCC's coverage instrumentation at
# -O0 (the `coverage` preset, build-coverage/; no debug information, which
# the counts do not need), runs the test suite through ctest as CI does and
# writes, for the project's own code, the lines and branches no test ran,
# per folder, file and function (gcovr; docs/testing.md says how to read it).
# Not part of CI: coverage finds where a test is worth writing, it is no
# target.
#   scripts/coverage.sh              build, run every test, report
#   scripts/coverage.sh -R REGEX     run only the tests ctest -R selects,
#                                    adding to the counts already there
#   scripts/coverage.sh --report     report the counts already there
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${JOBS:-$(nproc)}
out=build-coverage/report
run=1
select=()
while [ $# -gt 0 ]; do
  case "$1" in
    -R) select=(-R "$2"); shift 2 ;;
    --report) run=0; shift ;;
    *) echo "usage: $0 [-R REGEX] [--report]" >&2; exit 2 ;;
  esac
done

if [ $run -eq 1 ]; then
  export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
  cmake --preset coverage > /dev/null
  cmake --build --preset coverage -j "$jobs"
  # A run of the whole suite starts from no counts; one of a few tests adds
  # to those there.
  if [ ${#select[@]} -eq 0 ]; then find build-coverage -name '*.gcda' -delete; fi
  # A test that fails still counts what it ran; the report says so.
  ./scripts/ctest_cases.sh --preset coverage -j "$jobs" --timeout 1800 "${select[@]}" ||
    echo "coverage: some tests failed; the counts hold what they ran"
fi

mkdir -p "$out/html"
# Branches taken only when an exception is thrown are left out: every call
# that may throw has one, and no test is meant to reach them all.
gcovr --root . --object-directory build-coverage -j "$jobs" \
  --exclude 'tests/' --exclude 'bench/' --exclude 'build-coverage/' \
  --exclude-throw-branches --exclude-unreachable-branches --gcov-ignore-parse-errors \
  --json "$out/coverage.json" --html-details "$out/html/index.html" \
  --print-summary > "$out/summary.txt"
python3 scripts/coverage_report.py "$out/coverage.json" "$out"
cat "$out/summary.txt"
echo "coverage: $out/folders.txt, files.txt, functions.txt, html/index.html"
