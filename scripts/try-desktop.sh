#!/usr/bin/env bash
# Starts the desktop program on the simulated radio: ktrb583-sim on a
# pseudo-terminal behind COM33 (ttyUSB0 under a device root of its own) and
# build/ktrb583 in a folder with the sample firmware and a settings file
# that names COM33. WRITE writes into the simulated radio; it serves up to
# 100 attempts. When the window closes, the simulated radio stops and the
# folders go.
#
#   scripts/try-desktop.sh [SIM-OPTIONS...]    for example --line-rate, --nak-block 5
#
# Uses the build in $KTRB_BUILD_DIR (default build/, made by scripts/demo.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=$(cd "${KTRB_BUILD_DIR:-build}" && pwd)
for program in ktrb583 ktrb583-sim; do
  [[ -x "$build_dir/$program" ]] || { echo "try-desktop.sh: $build_dir/$program is missing: run scripts/demo.sh" >&2; exit 1; }
done
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "try-desktop.sh: no display (DISPLAY and WAYLAND_DISPLAY are empty): start it in a desktop session" >&2
  exit 1
fi

work=$(mktemp -d -t ktrb583-try.XXXXXX)
sim=""
cleanup() {
  [[ -n "$sim" ]] && kill "$sim" 2>/dev/null && wait "$sim" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/dev" "$work/firmware"
cp "$build_dir"/samples/QP318_V0001.* "$work/firmware/"
printf 33 >"$work/firmware/KTRB583.ini"
"$build_dir/ktrb583-sim" --link "$work/dev/ttyUSB0" --sessions 100 "$@" >"$work/sim.log" 2>&1 &
sim=$!
for _ in $(seq 50); do [[ -e "$work/dev/ttyUSB0" ]] && break; sleep 0.1; done
[[ -e "$work/dev/ttyUSB0" ]] || { cat "$work/sim.log" >&2; exit 1; }
echo "The simulated radio waits behind COM33; the window lists the sample firmware."
cd "$work/firmware"
KTRB583_DEV_ROOT="$work/dev" "$build_dir/ktrb583"
