#!/usr/bin/env bash
# Installs the dependencies and builds everything into build/ (or $KTRB_BUILD_DIR):
# a Release build with the packager's flags (scripts/release-flags.sh; arguments
# go to the configure step: -DCMAKE_BUILD_TYPE=RelWithDebInfo for debug information).
set -euo pipefail
cd "$(dirname "$0")/.."
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"  # jobs of every build step (README)
scripts/install-deps.sh
source scripts/release-flags.sh
build_dir="${KTRB_BUILD_DIR:-build}"
cmake -S . -B "$build_dir" -G Ninja "${release_flags[@]}" -DKTRB_BUILD_TESTS=ON -DKTRB_BUILD_BENCH=ON "$@" >/dev/null
cmake --build "$build_dir"
