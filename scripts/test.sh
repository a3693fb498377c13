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
# The browser tests and the tests under Wine mostly wait on a simulated
# radio's line: each runs beside the next build, which keeps the cores busy
# meanwhile. Its output comes when it has ended, and its failure fails the
# command. It runs as a process group of its own (setsid), ended with the
# command should the command end first.
beside_pid=""
beside_log=""
trap 'if [[ -n $beside_pid ]]; then kill -- -"$beside_pid" "$beside_pid" 2>/dev/null || true; fi' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
start_beside() {
  beside_log="$1"
  shift
  setsid "$@" >"$beside_log" 2>&1 &
  beside_pid=$!
}
finish_beside() {
  local rc=0
  wait "$beside_pid" || rc=$?
  beside_pid=""
  cat "$beside_log"
  [[ $rc -eq 0 ]] || { echo "test.sh: the step above failed (exit $rc)" >&2; exit "$rc"; }
}
# The web page: its site is built once here (build-web/) and packaged below.
start_beside build/test-web.log scripts/test-web.sh
# The Windows code must at least compile: cross-build the programs (the CLI and the desktop program).
scripts/cross-windows.sh
finish_beside
# Robustness: the Windows tests under Wine, the sanitizer build, a short fuzzing run.
start_beside build/test-windows.log env KTRB_WIN_BUILD_DIR=build-mingw scripts/test-windows.sh  # reuses the cross-build above
scripts/test-sanitize.sh
finish_beside
KTRB_FUZZ_SECONDS=10 scripts/test-fuzz.sh  # a short run: each target 10 s
# Installable: the .deb (made from build/, whose flags are the packager's),
# the Windows zip and the web page's zip, built and checked as users get them.
KTRB_PKG_BUILD_DIR=build scripts/test-package.sh
