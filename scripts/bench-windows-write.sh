#!/usr/bin/env bash
# The Windows driver's pace, under Wine: the MinGW build's ktrb583-cli.exe
# writes the sample firmware (4096 blocks) through COM9 into ktrb583-sim
# with line-rate emulation on a pty (Wine maps COM9 to it), and for
# comparison the Linux ktrb583-cli writes the same through the same kind of
# pty. From each write's --trace: the whole write (first to last byte) ÷ the
# ideal line time of every byte, and per programming block where the time
# goes beyond the line's own (from the block's hand-over to the driver to its
# acknowledge coming back, and from the acknowledge to the next block).
# A benchmark, not a test: nothing passes or fails on speed.
#
#   scripts/bench-windows-write.sh [RUNS] [-- WRITE-ARGS...]
#
# RUNS (default 1) writes per program. WRITE-ARGS go to both writes (for
# instance --poll=sleep). Builds: $KTRB_WIN_BUILD_DIR (default build-mingw,
# from scripts/cross-windows.sh) and $KTRB_HOST_BUILD_DIR (default build).
set -euo pipefail
cd "$(dirname "$0")/.."

runs=1
if [[ $# -gt 0 && "$1" != "--" ]]; then
  runs="$1"
  shift
fi
[[ "${1:-}" == "--" ]] && shift
win_build="${KTRB_WIN_BUILD_DIR:-build-mingw}"
host_build="${KTRB_HOST_BUILD_DIR:-build}"
wine="${KTRB_WINE:-/usr/lib/wine/wine64}"
cli_exe="$(cd "$win_build" 2>/dev/null && pwd)/ktrb583-cli.exe"
for needed in "$cli_exe" "$host_build/ktrb583-sim" "$host_build/ktrb583-cli" "$host_build/samples/QP318_V0001.SFL" "$wine"; do
  [[ -e "$needed" ]] || { echo "bench-windows-write.sh: $needed is missing" >&2; exit 2; }
done

work=$(mktemp -d -t ktrb583-bench-windows.XXXXXX)
trap 'rm -rf "$work"' EXIT
link="$work/ttySIM"
export WINEPREFIX="${KTRB_WINEPREFIX:-$PWD/$win_build/bench-wineprefix}" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineserver="$(dirname "$wine")/wineserver"
KTRB_WINE="$wine" scripts/wine-prefix.sh "$WINEPREFIX"
"$wine" reg add 'HKLM\Software\Wine\Ports' /v COM9 /d "$link" /f >/dev/null 2>&1
"$wineserver" -k || true  # the next start maps COM9
"$wineserver" -w || true

# report NAME TRACE: the figures of one write's trace.
report() {
  awk -v name="$1" '
    # "   0.012345 TX  9600 bit/s    1: 00"
    $4 == "bit/s" {
      t = $1; count = $5 + 0; line += count * 10 / $3
      if (first == "") first = t
      last = t
      if ($2 == "TX") {
        if (count == 134 && $6 == "50") {
          if (acked != "") { turnaround += t - acked; turns++ }
          sent = t; acked = ""; blocks++
        } else sent = ""
      } else if (sent != "") {
        wait += t - sent - 135 * 10 / 38400; waits++; acked = t; sent = ""
      }
    }
    END {
      printf "%-28s whole write %6.1f s, line time %6.1f s: %.4f of line time; %d blocks: acknowledge %.2f ms after the block'"'"'s line time, next block %.2f ms after the acknowledge\n",
        name, last - first, line, (last - first) / line, blocks, 1000 * wait / waits, 1000 * turnaround / turns
    }' "$2"
}

# sim_start: a fresh simulated radio with line-rate emulation behind the link.
sim_start() {
  rm -f "$link"
  "$host_build/ktrb583-sim" --link "$link" --line-rate >"$work/sim.log" 2>&1 &
  simpid=$!
  for _ in $(seq 50); do [[ -e "$link" ]] && break; sleep 0.1; done
}
sim_stop() {
  for _ in $(seq 50); do kill -0 "$simpid" 2>/dev/null || break; sleep 0.1; done
  kill "$simpid" 2>/dev/null || true
  wait "$simpid" 2>/dev/null || true
}

samples="$host_build/samples"
for run in $(seq "$runs"); do
  sim_start
  (cd "$samples" && "$wine" "$cli_exe" write QP318_V0001.SFL --port COM9 --trace "$work/win.txt" "$@") \
    >"$work/win.log" 2>&1 || { tail -n 5 "$work/win.log" >&2; echo "the Windows write failed" >&2; }
  sim_stop
  report "Win32 driver under Wine ($run)" <(tr -d '\r' <"$work/win.txt")

  sim_start
  "$host_build/ktrb583-cli" write "$samples/QP318_V0001.SFL" --port "$link" --trace "$work/linux.txt" "$@" \
    >"$work/linux.log" 2>&1 || { tail -n 5 "$work/linux.log" >&2; echo "the Linux write failed" >&2; }
  sim_stop
  report "Linux driver ($run)" "$work/linux.txt"
done
