#!/usr/bin/env bash
# Starts the desktop program under Xvfb on a temporary folder of sample
# firmware and saves PNGs of it:
#   OUTPUT.png            the main window at rest (default build/screenshot-main.png)
#   screenshot-writing.png  a write against the simulated radio, mid-transfer,
#                           with the progress window (beside OUTPUT.png)
#   screenshot-ok.png       the same write done: the sums and the "Ok ?" box
#
#   scripts/screenshot.sh [OUTPUT.png] [-- program arguments, e.g. -M]
#
# Uses the build in $KTRB_BUILD_DIR (default build/); builds ktrb583, the
# simulated radio and the sample generator there when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"  # jobs of every build step (README)
root=$PWD
build_dir="${KTRB_BUILD_DIR:-build}"
output="${1:-$build_dir/screenshot-main.png}"
[[ $# -gt 0 ]] && shift
[[ "${1:-}" == "--" ]] && shift
[[ "$output" = /* ]] || output="$root/$output"
output_dir=$(dirname "$output")
writing_png="$output_dir/screenshot-writing.png"
ok_png="$output_dir/screenshot-ok.png"
mkdir -p "$output_dir"

for tool in xvfb-run import xwininfo xdotool; do
  command -v "$tool" >/dev/null || { echo "screenshot.sh: $tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done
if [[ ! -x "$build_dir/ktrb583" || ! -x "$build_dir/tools/samplegen/ktrb583-samplegen" || ! -x "$build_dir/ktrb583-sim" ]]; then
  cmake -S . -B "$build_dir" -G Ninja -DKTRB_BUILD_GUI=ON -DKTRB_WERROR=ON >/dev/null
  cmake --build "$build_dir" --target ktrb583 ktrb583-samplegen ktrb583-sim >/dev/null
fi
program=$(realpath "$build_dir/ktrb583")
samplegen=$(realpath "$build_dir/tools/samplegen/ktrb583-samplegen")
simulator=$(realpath "$build_dir/ktrb583-sim")

work=$(mktemp -d -t ktrb583-shot.XXXXXX)
trap 'rm -rf "$work"' EXIT
firmware="$work/firmware"
mkdir -p "$firmware" "$work/dev" "$work/write" "$work/runtime"
chmod 700 "$work/runtime"

# A few versions of the sample firmware, each a day newer than the last, and
# a settings file that names COM3 (no port is probed: the device root is empty).
for version in 0001 0002 0003 0004; do
  "$samplegen" "$firmware" --name "QP318_V$version" --seed "$((10#$version))" >/dev/null
  touch -d "2026-03-0$((10#$version)) 1$((10#$version)):2$((10#$version)):14" "$firmware/QP318_V$version.SFL" "$firmware/QP318_V$version.mot"
done
printf 3 >"$firmware/KTRB583.ini"

# The write: the first 600 data records of a sample (150 blocks, about five
# seconds at the radio's line rate) as plain firmware, and COM33, behind
# which the simulated radio waits (ttyUSB0 under the device root).
"$samplegen" "$work" --name QP318_V0005 --seed 5 >/dev/null
awk '/^S2/ { if (++n > 600) next } /^S8/ { print; exit } { print }' "$work/QP318_V0005.mot" >"$work/write/QP318_V0005.SFL"
touch -d "2026-03-05 15:25:14" "$work/write/QP318_V0005.SFL"
printf 33 >"$work/write/KTRB583.ini"

cat >"$work/run.sh" <<SCRIPT
#!/usr/bin/env bash
set -euo pipefail
export KTRB583_DEV_ROOT="$work/dev" LANG=en_GB.UTF-8 XDG_RUNTIME_DIR="$work/runtime"
title="KTRB583 for QV-614 Series"

# The id of the first window with this name, waiting up to ten seconds.
window_named() {
  local id=""
  for _ in \$(seq 1 100); do
    id=\$(xwininfo -root -tree 2>/dev/null | awk -v t="\"\$1\"" 'index(\$0, t) { print \$1; exit }')
    [[ -n "\$id" ]] && { echo "\$id"; return 0; }
    sleep 0.1
  done
  return 1
}

# The main window alone, with whatever lies over it.
shoot_main() {
  local geometry
  geometry=\$(xwininfo -id "\$1" | awk '/Absolute upper-left X/ { x = \$4 } /Absolute upper-left Y/ { y = \$4 }
    /Width:/ { w = \$2 } /Height:/ { h = \$2 } END { printf "%dx%d+%d+%d", w, h, x, y }')
  import -window root -crop "\$geometry" +repage "\$2"
}

# 1. The main window at rest.
cd "$firmware"
"$program" "\$@" &
pid=\$!
id=\$(window_named "\$title") || { echo "screenshot.sh: the main window did not appear" >&2; kill "\$pid"; exit 1; }
sleep 1   # let the window paint
import -window "\$id" "$output"
kill "\$pid"
wait "\$pid" 2>/dev/null || true

# 2. A write against the simulated radio, at the line's real pace.
"$simulator" --link "$work/dev/ttyUSB0" --line-rate --sessions 1 >/dev/null &
sim=\$!
cd "$work/write"
"$program" &
pid=\$!
id=\$(window_named "\$title") || { echo "screenshot.sh: the main window did not appear" >&2; kill "\$pid" "\$sim"; exit 1; }
sleep 1
xdotool mousemove --window "\$id" 417 159 click 1   # WRITE
# The progress window shows when the attempt starts; the blocks follow the handshake.
timeout 10 xdotool search --sync --name '^KTRB583\$' >/dev/null
sleep 2
shoot_main "\$id" "$writing_png"
# The attempt is over when the progress window hides; the "Ok ?" box follows.
for _ in \$(seq 1 300); do
  xdotool search --onlyvisible --name '^KTRB583\$' >/dev/null || break
  sleep 0.1
done
sleep 0.5
shoot_main "\$id" "$ok_png"
kill "\$pid" "\$sim" 2>/dev/null || true
wait 2>/dev/null || true
SCRIPT
chmod +x "$work/run.sh"
xvfb-run -a -s "-screen 0 1024x768x24" "$work/run.sh" "$@"
echo "$output"
echo "$writing_png"
echo "$ok_png"
