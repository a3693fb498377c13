#!/usr/bin/env bash
# Sets up, builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
cd build
ctest --output-on-failure --parallel "$(nproc)" --timeout 300
# A packager's build: Release (-O3) of the core and the CLI (with the
# simulated radio it links), warnings as errors; about 2.5 minutes on 2 cores.
cd ..
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKTRB_BUILD_GUI=OFF -DKTRB_BUILD_TESTS=OFF \
  -DKTRB_WERROR=ON >/dev/null
cmake --build build-release --parallel "$(nproc)" --target ktrb583-cli
# The Windows code must at least compile: cross-build the core and the CLI.
scripts/cross-windows.sh
# Robustness: the Windows tests under Wine, the sanitizer build, a short fuzzing run.
KTRB_WIN_BUILD_DIR=build-mingw scripts/test-windows.sh  # reuses the cross-build above
scripts/test-sanitize.sh
scripts/test-fuzz.sh
# Installable: the .deb and the Windows zip, built and checked as users get them.
scripts/test-package.sh
