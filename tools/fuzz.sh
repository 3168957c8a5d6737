#!/usr/bin/env bash
# Builds the fuzz configuration (clang, libFuzzer) and runs the table reader's fuzz target for
# a bounded time, in seconds (default 60), on a scratch copy of the seed corpus, so the inputs
# it discovers never land in the repository. Exits non-zero when the target crashes; the
# crashing input is kept in the scratch folder, whose path is printed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || ((seconds < 1)); then
  echo "usage: tools/fuzz.sh [SECONDS]" >&2
  exit 2
fi
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
scratch="$(mktemp -d "${TMPDIR:-/tmp}/velm-fuzz-XXXXXX")"
mkdir -p "$scratch/corpus" "$scratch/crashes"
cp tests/fuzz/corpus/* "$scratch/corpus/"
status=0
build/fuzz/tests/fuzz/fuzz_table_reader -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="$scratch/crashes/" "$scratch/corpus" >"$scratch/fuzz.log" 2>&1 || status=$?
grep -E "DONE|^stat::number_of_executed_units|ERROR|SUMMARY|Test unit written" "$scratch/fuzz.log" || true
if ((status != 0)) || compgen -G "$scratch/crashes/*" >/dev/null; then
  echo "fuzz_table_reader failed (exit $status); log and inputs in $scratch" >&2
  exit 1
fi
echo "no crash in ${seconds} s"
rm -rf "$scratch"
