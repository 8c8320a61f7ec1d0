#!/usr/bin/env bash
# One checking lane: configures its preset, builds only the programs the lane
# runs (and the libraries they link), then runs them. Any sanitizer report or
# fuzzer crash fails the lane. Prints the build and run wall times.
#   scripts/lane.sh sanitize  AddressSanitizer and UndefinedBehaviorSanitizer
#                             (asan preset, build-asan/): tests labelled `sanitize`
#   scripts/lane.sh threads   ThreadSanitizer (tsan preset, build-tsan/):
#                             tests labelled `threads`
#   scripts/lane.sh fuzz      the libFuzzer targets (fuzz preset, build-fuzz/),
#                             each for its fixed number of inputs
set -euo pipefail
cd "$(dirname "$0")/.."

case "${1:-}" in
  sanitize) preset=asan target=sanitize_tests ;;
  threads) preset=tsan target=threads_tests ;;
  fuzz) preset=fuzz target=fuzz_targets ;;
  *) echo "usage: $0 sanitize|threads|fuzz" >&2; exit 2 ;;
esac
lane=$1
jobs=${JOBS:-$(nproc)}

start=$(date +%s)
cmake --preset "$preset" > /dev/null
cmake --build --preset "$preset" -j "$jobs" --target "$target"
built=$(date +%s)

status=0
./scripts/ctest_cases.sh --preset "$preset" -L "$lane" -j "$jobs" --timeout 900 || status=$?
ran=$(date +%s)

echo "time: $lane build $((built - start)) s, $lane run $((ran - built)) s"
exit $status
