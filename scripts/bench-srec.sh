#!/usr/bin/env bash
# Times `ktrb583-cli image` against srec_cat (Debian's srecord) doing the same
# job: a plain S-record file that fills the whole image, converted to a
# 0xFF-filled 512 KiB binary. Checks that both write the same bytes.
#
#   scripts/bench-srec.sh [RUNS]        (build directory: build/ or $KTRB_BUILD_DIR)
#
# The runs of the two tools alternate, and medians are reported, so that a
# busy machine disturbs both alike. Starting a process costs the same for
# both; `ktrb583-cli --version` (start-up alone) is timed too, so that the
# conversion work itself can be compared; likewise `srec_cat --version`.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${KTRB_BUILD_DIR:-build}"
runs="${1:-31}"
cli="$build_dir/ktrb583-cli"
gen="$build_dir/tools/samplegen/ktrb583-samplegen"
for tool in "$cli" "$gen"; do
  [[ -x "$tool" ]] || { echo "missing $tool: build first (scripts/build.sh)" >&2; exit 2; }
done
command -v srec_cat >/dev/null || { echo "srec_cat missing: apt-get install srecord" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# No header lines: srec_cat reads S-records only.
"$gen" --full --no-header --name full "$work"
input="$work/full.mot"

# Wall time of one run in microseconds.
time_one() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}

: >"$work/ktrb"; : >"$work/srec"; : >"$work/start"; : >"$work/srecstart"
for ((i = 0; i < runs; i++)); do
  time_one "$cli" image "$input" -o "$work/ktrb.bin" >>"$work/ktrb"
  time_one srec_cat "$input" -fill 0xFF 0x00000 0x80000 -o "$work/srec.bin" -binary >>"$work/srec"
  time_one "$cli" --version >>"$work/start"
  time_one srec_cat --version >>"$work/srecstart"
done
cmp "$work/ktrb.bin" "$work/srec.bin"
[[ $(stat -c %s "$work/ktrb.bin") -eq 524288 ]]

median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ktrb=$(median "$work/ktrb")
srec=$(median "$work/srec")
start=$(median "$work/start")
srecstart=$(median "$work/srecstart")

echo "input: $(stat -c %s "$input") bytes of S2 records filling 512 KiB; $runs runs each; outputs identical"
awk -v k="$ktrb" -v s="$srec" -v st="$start" -v sst="$srecstart" 'BEGIN {
  printf "ktrb583-cli image      %8.2f ms (median wall time per run)\n", k / 1000
  printf "srec_cat               %8.2f ms\n", s / 1000
  printf "ktrb583-cli --version  %8.2f ms (start-up alone)\n", st / 1000
  printf "srec_cat --version     %8.2f ms (start-up alone)\n", sst / 1000
  printf "wall time:             ktrb583-cli %.1f times as fast\n", s / k
  if (k > st && s > sst) printf "beyond start-up:       ktrb583-cli %.1f times as fast\n", (s - sst) / (k - st)
}'
