#!/usr/bin/env bash
# Builds the core, the CLI and the simulated radio with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/ (or $KTRB_ASAN_BUILD_DIR) and
# runs their tests. Any sanitizer report fails the test that caused it.
set -euo pipefail
cd "$(dirname "$0")/.."
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"  # jobs of every build step (README)

build_dir="${KTRB_ASAN_BUILD_DIR:-build-asan}"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Sanitize -DCMAKE_CXX_FLAGS_SANITIZE="-O0 -g1" \
  -DKTRB_SANITIZE=ON -DKTRB_BUILD_GUI=OFF -DKTRB_BUILD_TESTS=ON -DKTRB_WERROR=ON >/dev/null
cmake --build "$build_dir"

# halt_on_error: the first report ends the test with a failure instead of a note in its log.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:halt_on_error=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
cd "$build_dir"
# Three tests per core: most of them wait on a line or a timer, not on the
# CPU ($KTRB_TEST_JOBS overrides).
test_jobs="${KTRB_TEST_JOBS:-$((3 * $(nproc)))}"
# The write scenarios and the fault matrix run here once, on the cable in
# memory; their second run through the real driver on ptys (OnPty.) adds
# nothing that the driver's own tests under the sanitizers do not cover.
ctest --output-on-failure --parallel "$test_jobs" -E '^OnPty\.'
