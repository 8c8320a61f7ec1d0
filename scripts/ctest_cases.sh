#!/usr/bin/env bash
# Runs ctest with the arguments given, as CI does: a test program's cases run
# FENNIK_CASES_PER_PROCESS (32 unless set) to a process, each batch a test
# PROGRAM/N (cmake/CaseBatches.cmake, scripts/run_cases.py), for a start and
# an exit of the sanitizer build cost tens of milliseconds and a run has
# thousands of cases. A failed case is named in its batch's output, and with
# the cases that skipped after ctest's summary.
set -uo pipefail
export FENNIK_CASES_PER_PROCESS=${FENNIK_CASES_PER_PROCESS:-32}
verdicts=$(mktemp)
trap 'rm -f "$verdicts"' EXIT
export FENNIK_CASE_VERDICTS=$verdicts

ctest "$@"
status=$?
# After ctest's summary, which names batches: the cases themselves.
for what in failed crashed missed skipped; do
  names=$(sed -n "s/^$what //p" "$verdicts" | sort)
  if [ -n "$names" ]; then
    echo "Cases $what: $(echo "$names" | wc -l)"
    echo "$names" | sed 's/^/  /'
  fi
done
exit $status
