#!/usr/bin/env bash
# Installs what is missing, builds the release configuration and starts the application on
# its default installation folder ($HOME/Velmarcorine), or on the folder given with --root.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target velmarcorine
exec build/release/src/app/velmarcorine "$@"
