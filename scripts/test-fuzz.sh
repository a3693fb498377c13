#!/usr/bin/env bash
# Builds the libFuzzer targets with clang++-14 into build-fuzz/ (or
# $KTRB_FUZZ_BUILD_DIR) and runs each for a bounded time: KTRB_FUZZ_SECONDS
# (default 20) per target, one target per core at a time. Names given as
# arguments run only those targets.
# Inputs found interesting are kept in <build dir>/corpus/<target>/ for the
# next run; a crash leaves its input in <build dir>/artifacts/<target>/ and
# fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"  # jobs of every build step (README)

build_dir="${KTRB_FUZZ_BUILD_DIR:-build-fuzz}"
seconds="${KTRB_FUZZ_SECONDS:-20}"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKTRB_BUILD_FUZZ=ON -DKTRB_BUILD_GUI=OFF -DKTRB_BUILD_TESTS=OFF -DKTRB_WERROR=ON >/dev/null
cmake --build "$build_dir" --target ktrb_fuzz

targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  mapfile -t targets <"$build_dir/fuzz/targets.txt"  # every target fuzz/CMakeLists.txt declares
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
# fuzz TARGET: one bounded run; its log in <build dir>/TARGET.log.
fuzz() {
  local t="$1" dict=()
  local corpus="$build_dir/corpus/$t" artifacts="$build_dir/artifacts/$t"
  mkdir -p "$corpus" "$artifacts"
  case "$t" in fuzz_image_*) dict=(-dict=fuzz/srec.dict) ;; esac
  "$build_dir/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "${dict[@]}" "$corpus" "fuzz/corpus/$t" \
    >"$build_dir/$t.log" 2>&1
}

# One target per core at a time (each run is single-threaded).
declare -A running=()
failed=()
finish_one() {
  local pid t
  wait -n -p pid "${!running[@]}" && rc=0 || rc=$?
  t="${running[$pid]}"
  unset "running[$pid]"
  if [[ $rc -ne 0 ]]; then
    echo "== $t: failed"
    tail -n 40 "$build_dir/$t.log"
    failed+=("$t")
  else
    echo "== $t: $(grep -E '^stat::(number_of_executed_units|new_units_added)' "$build_dir/$t.log" | tr '\n' ' ')"
  fi
}
echo "Fuzzing ${#targets[@]} targets for ${seconds} s each, $(nproc) at a time"
for t in "${targets[@]}"; do
  while [[ ${#running[@]} -ge $(nproc) ]]; do finish_one; done
  fuzz "$t" &
  running[$!]="$t"
done
while [[ ${#running[@]} -gt 0 ]]; do finish_one; done

if [[ ${#failed[@]} -gt 0 ]]; then
  echo "Fuzzing found faults in: ${failed[*]} (inputs in $build_dir/artifacts/)" >&2
  exit 1
fi
