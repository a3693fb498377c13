#!/usr/bin/env bash
# Sets up, builds, checks the layout of the code and runs every test: the
# README's test command, and what CI runs.
#   --quick   for everyday work: the build and the Linux tests only (no web
#             page, Windows cross-build or Wine, sanitizers, fuzzing or packages)
set -euo pipefail
cd "$(dirname "$0")/.."
quick=false
case "${1:-}" in
  --quick) quick=true ;;
  "") ;;
  *) echo "usage: scripts/test.sh [--quick]" >&2; exit 2 ;;
esac
scripts/build.sh
scripts/check-format.sh
# Three tests per core: most of them wait on a line or a timer, not on the
# CPU ($KTRB_TEST_JOBS overrides). Each test has its own time-out (a minute).
test_jobs="${KTRB_TEST_JOBS:-$((3 * $(nproc)))}"
(cd build && ctest --output-on-failure --parallel "$test_jobs")
if $quick; then
  exit 0
fi
# The web page: its site is built once here (build-web/) and packaged below.
scripts/test-web.sh
# The Windows code must at least compile: cross-build the programs (the CLI and the desktop program).
scripts/cross-windows.sh
# Robustness: the Windows tests under Wine, the sanitizer build, a short fuzzing run.
KTRB_WIN_BUILD_DIR=build-mingw scripts/test-windows.sh  # reuses the cross-build above
scripts/test-sanitize.sh
KTRB_FUZZ_SECONDS=10 scripts/test-fuzz.sh  # a short run: each target 10 s
# Installable: the .deb (made from build/, whose flags are the packager's),
# the Windows zip and the web page's zip, built and checked as users get them.
KTRB_PKG_BUILD_DIR=build scripts/test-package.sh
