#!/usr/bin/env bash
# Starts the desktop program under Xvfb on a temporary folder of sample
# firmware and saves a PNG of its main window.
#
#   scripts/screenshot.sh [OUTPUT.png] [-- program arguments, e.g. -M]
#
# Uses the build in $KTRB_BUILD_DIR (default build/); builds ktrb583 and the
# sample generator there when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build_dir="${KTRB_BUILD_DIR:-build}"
output="${1:-$build_dir/screenshot-main.png}"
[[ $# -gt 0 ]] && shift
[[ "${1:-}" == "--" ]] && shift
[[ "$output" = /* ]] || output="$root/$output"

for tool in xvfb-run import xwininfo; do
  command -v "$tool" >/dev/null || { echo "screenshot.sh: $tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done
if [[ ! -x "$build_dir/ktrb583" || ! -x "$build_dir/tools/samplegen/ktrb583-samplegen" ]]; then
  cmake -S . -B "$build_dir" -G Ninja -DKTRB_BUILD_GUI=ON >/dev/null
  cmake --build "$build_dir" --target ktrb583 ktrb583-samplegen >/dev/null
fi
program=$(realpath "$build_dir/ktrb583")
samplegen=$(realpath "$build_dir/tools/samplegen/ktrb583-samplegen")

work=$(mktemp -d -t ktrb583-shot.XXXXXX)
trap 'rm -rf "$work"' EXIT
firmware="$work/firmware"
mkdir -p "$firmware" "$work/dev"

# A few versions of the sample firmware, each a day newer than the last, and
# a settings file that names COM3 (no port is probed: the device root is empty).
for version in 0001 0002 0003 0004; do
  "$samplegen" "$firmware" --name "QP318_V$version" --seed "$((10#$version))" >/dev/null
  touch -d "2026-03-0$((10#$version)) 1$((10#$version)):2$((10#$version)):14" "$firmware/QP318_V$version.SFL" "$firmware/QP318_V$version.mot"
done
printf 3 >"$firmware/KTRB583.ini"

cat >"$work/run.sh" <<SCRIPT
#!/usr/bin/env bash
set -euo pipefail
cd "$firmware"
KTRB583_DEV_ROOT="$work/dev" LANG=en_GB.UTF-8 "$program" "\$@" &
pid=\$!
title="KTRB583 for QV-614 Series"
id=""
for _ in \$(seq 1 100); do
  id=\$(xwininfo -root -tree 2>/dev/null | awk -v t="\"\$title\"" 'index(\$0, t) { print \$1; exit }')
  [[ -n "\$id" ]] && break
  sleep 0.1
done
if [[ -z "\$id" ]]; then
  echo "screenshot.sh: the main window did not appear" >&2
  kill "\$pid"; exit 1
fi
sleep 1   # let the window paint
import -window "\$id" "$output"
kill "\$pid"
wait "\$pid" 2>/dev/null || true
SCRIPT
chmod +x "$work/run.sh"
xvfb-run -a -s "-screen 0 1024x768x24" "$work/run.sh" "$@"
echo "$output"
