#!/usr/bin/env bash
# Installs what is missing, checks that every C++ file is formatted by .clang-format, builds the
# debug configuration (address and undefined-behaviour sanitizers) and runs every test, then runs
# the table-reader fuzz target for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
bash tools/check_format.sh
cmake --preset debug >/dev/null
cmake --build --preset debug
QT_QPA_PLATFORM=offscreen ctest --preset debug
bash tools/fuzz.sh "${VELM_FUZZ_SECONDS:-60}"
