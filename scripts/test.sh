#!/usr/bin/env bash
# Sets up, builds, checks the layout of the code and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
scripts/check-format.sh
cd build
ctest --output-on-failure --parallel "$(nproc)" --timeout 300
cd ..
# The Windows code must at least compile: cross-build the programs (the CLI and the desktop program).
scripts/cross-windows.sh
# Robustness: the Windows tests under Wine, the sanitizer build, a short fuzzing run.
KTRB_WIN_BUILD_DIR=build-mingw scripts/test-windows.sh  # reuses the cross-build above
scripts/test-sanitize.sh
scripts/test-fuzz.sh
# Installable: the .deb (a packager's Release build, warnings as errors) and the
# Windows zip, built and checked as users get them.
scripts/test-package.sh
