#!/usr/bin/env bash
# Installs the dependencies and builds everything into build/ (or $KTRB_BUILD_DIR):
# a Release build (arguments go to the configure step: -DCMAKE_BUILD_TYPE=RelWithDebInfo
# for debug information).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build_dir="${KTRB_BUILD_DIR:-build}"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKTRB_BUILD_BENCH=ON -DKTRB_WERROR=ON "$@" >/dev/null
cmake --build "$build_dir" --parallel "$(nproc)"
