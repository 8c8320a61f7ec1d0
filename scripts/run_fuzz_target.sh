#!/usr/bin/env bash
# Runs one fuzz target for a fixed number of inputs, starting from its seed
# corpus (which it only reads). A failing input is printed in base64, so that
# a CI log alone is enough to reproduce it:
#   base64 -d > crash.bin   (paste)   then   <target> crash.bin
#   run_fuzz_target.sh TARGET SEED_DIR MAX_LEN RUNS [libFuzzer flags...]
set -uo pipefail
target=$1 seeds=$2 max_len=$3 runs=$4
shift 4

# A target may keep the tokens of its grammar beside its seeds.
dict=()
if [ -f "${seeds%/}.dict" ]; then dict=(-dict="${seeds%/}.dict"); fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus"

# New inputs go to the scratch corpus (the first folder), never the seeds;
# what the code under test prints to stdout is dropped.
"$target" -runs="$runs" -max_len="$max_len" -seed=1 -timeout=20 -close_fd_mask=1 -print_final_stats=1 \
  -artifact_prefix="$work/" "${dict[@]}" "$@" "$work/corpus" "$seeds"
status=$?

for input in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-* "$work"/slow-unit-*; do
  [ -e "$input" ] || continue
  echo "failing input $(basename "$input") ($(stat -c %s "$input") bytes), base64:"
  base64 "$input"
done
exit $status
