#!/usr/bin/env bash
# Installs the dependencies and builds everything into build/ (or $KTRB_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build_dir="${KTRB_BUILD_DIR:-build}"
cmake -S . -B "$build_dir" -G Ninja -DKTRB_BUILD_BENCH=ON -DKTRB_WERROR=ON "$@" >/dev/null
cmake --build "$build_dir" --parallel "$(nproc)"
