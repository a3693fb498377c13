#!/usr/bin/env bash
# The main job, for a first look: installs what building and running the
# programs needs (scripts/install-deps.sh programs), builds the three programs
# into build/ (no tests, no benchmarks), then writes the bundled sample
# firmware into a simulated radio that runs inside the writer, on a
# pseudo-terminal. Ends with where the programs are, how to start the
# desktop program on the same simulated radio, and where to read on.
# CMAKE_BUILD_PARALLEL_LEVEL limits the build's jobs (default: one per core).
set -euo pipefail
cd "$(dirname "$0")/.."
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"  # jobs of every build step (README)
scripts/install-deps.sh programs
source scripts/release-flags.sh
cmake -S . -B build -G Ninja "${release_flags[@]}" -DKTRB_BUILD_TESTS=OFF -DKTRB_BUILD_BENCH=OFF >/dev/null
cmake --build build --target ktrb583 ktrb583-cli ktrb583-sim ktrb583-samples
build/ktrb583-cli write build/samples/QP318_V0001.SFL --simulate
echo
echo "Programs: build/ktrb583 (desktop), build/ktrb583-cli (command line), build/ktrb583-sim (simulated radio)"
echo "Desktop program on the same simulated radio: scripts/try-desktop.sh"
echo "Read on: README.md (\"Desktop program\", \"Command-line tool\"); build/ktrb583-cli --help"
