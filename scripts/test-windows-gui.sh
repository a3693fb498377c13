#!/usr/bin/env bash
# The Windows desktop program ktrb583.exe under Wine on Xvfb, as a person
# uses it, against the simulated radio behind a Wine COM port:
#   - started in a folder of sample firmware, its window has the title and
#     the 617x397 client area (screenshot: gui-main.png);
#   - a click on WRITE writes the newest file (screenshot of the progress
#     window: gui-writing.png), the "Ok ?" box comes (gui-ok.png) and Enter
#     answers it; the simulated radio's flash then equals the file's image;
#   - a second copy, started meanwhile, ends at once with exit code 0;
#   - the configuration dialog opens on Alt+C (gui-config.png) and Escape closes it;
#   - Close ends the program.
# Screenshots go to $KTRB_GUI_SHOTS (default <windows build>/gui-shots/).
#
#   scripts/test-windows-gui.sh WINDOWS-BUILD-DIR WINE-RUNNER HOST-BUILD-DIR
#
# WINE-RUNNER runs a Windows program in the build's Wine prefix
# (scripts/test-windows.sh writes it). HOST-BUILD-DIR holds the Linux
# ktrb583-sim, ktrb583-cli and ktrb583-samplegen. Without them, Xvfb or
# xdotool the test says so and passes.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=$(cd "$1" && pwd)
runner=$(realpath "$2")
host_build=$(cd "$3" && pwd)
exe="$build_dir/ktrb583.exe"
sim="$host_build/ktrb583-sim"
cli="$host_build/ktrb583-cli"
samplegen="$host_build/tools/samplegen/ktrb583-samplegen"
shots="${KTRB_GUI_SHOTS:-$build_dir/gui-shots}"

for tool in xvfb-run xdotool xwininfo import; do
  if ! command -v "$tool" >/dev/null; then
    echo "test-windows-gui.sh: $tool is missing (scripts/install-deps.sh installs it): not run"
    exit 0
  fi
done
for program in "$exe" "$sim" "$cli" "$samplegen"; do
  if [[ ! -x "$program" ]]; then
    echo "test-windows-gui.sh: $program is missing: not run"
    exit 0
  fi
done

work="$build_dir/gui"
rm -rf "$work"
mkdir -p "$work/firmware" "$shots"
# Three versions of the sample, each a day newer than the last: the newest
# is listed first and is the one written. The settings name COM9.
# The written one holds the first 600 data records of a sample (150 blocks,
# a few seconds at the radio's line rate, so that the progress shows).
for version in 1 2 3; do
  "$samplegen" "$work/firmware" --name "QP318_V000$version" --seed "$version" >/dev/null
done
awk '/^S2/ { if (++n > 600) next } /^S8/ { print; exit } { print }' "$work/firmware/QP318_V0003.mot" \
  >"$work/firmware/QP318_V0003.SFL"
for version in 1 2 3; do
  touch -d "2026-03-0$version 1$version:20:14" "$work/firmware/QP318_V000$version".*
done
printf 9 >"$work/firmware/KTRB583.ini"
"$cli" image "$work/firmware/QP318_V0003.SFL" -o "$work/expected.bin" >/dev/null

# COM9 is the simulated radio's link (Wine reads its port map at start-up).
link="$work/ttySIM"
wineprefix=$(sed -n 's/^export WINEPREFIX="\([^"]*\)".*/\1/p' "$runner")
wineserver="$(dirname "${KTRB_WINE:-/usr/lib/wine/wine64}")/wineserver"
"$runner" reg add 'HKLM\Software\Wine\Ports' /v COM9 /d "$link" /f >/dev/null 2>&1
WINEPREFIX="$wineprefix" "$wineserver" -k 2>/dev/null || true
WINEPREFIX="$wineprefix" "$wineserver" -w 2>/dev/null || true

cat >"$work/run.sh" <<SCRIPT
#!/usr/bin/env bash
# Runs inside xvfb-run: the display is ours alone.
set -euo pipefail
fail() { echo "test-windows-gui.sh: \$*" >&2; exit 1; }

# poll SECONDS COMMAND...: runs the command every tenth of a second until it succeeds.
poll() {
  local tries=\$((\$1 * 10))
  shift
  for _ in \$(seq "\$tries"); do "\$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}
# The ids of the visible windows with this exact name.
named() { xdotool search --onlyvisible --name "^\$1\\\$" 2>/dev/null; }
# The window's geometry as xwininfo sees it: WIDTHxHEIGHT+X+Y.
geometry() {
  xwininfo -id "\$1" | awk '/Absolute upper-left X/ { x = \$4 } /Absolute upper-left Y/ { y = \$4 }
    /Width:/ { w = \$2 } /Height:/ { h = \$2 } END { printf "%dx%d+%d+%d", w, h, x, y }'
}
shoot() { import -window root "\$1"; }
# A click as a person makes it, at a point of the window's client area.
click() { xdotool mousemove --window "\$1" "\$2" "\$3" click 1; }

title="KTRB583 for QV-614 Series"
"$sim" --link "$link" --line-rate --sessions 1 --dump "$work/flash.bin" >"$work/sim.log" 2>&1 &
sim=\$!
poll 10 test -e "$link" || fail "the simulated radio did not start"

cd "$work/firmware"
"$runner" "$exe" >"$work/program.log" 2>&1 &
program=\$!
poll 60 named "\$title" || fail "no window titled \"\$title\""
main=\$(named "\$title" | head -n 1)
size=\$(geometry "\$main")
[[ "\$size" == 617x397+* ]] || fail "the client area is \${size%%+*}, not 617x397"
echo "The window: \"\$title\", client area \${size%%+*}"
sleep 1  # let it paint
shoot "$shots/gui-main.png"

# A second copy ends at once, showing nothing.
second=0
timeout 60 "$runner" "$exe" >"$work/second.log" 2>&1 || second=\$?
[[ \$second -eq 0 ]] || fail "the second copy exited with \$second"
[[ \$(named "\$title" | wc -l) -eq 1 ]] || fail "the second copy opened a window"
echo "A second copy ended at once with exit code 0"

# The configuration dialog: Alt+C opens it over the window, Escape closes it.
xdotool key alt+c
poll 20 named Configuration || fail "Alt+C opened no configuration dialog"
sleep 0.5
shoot "$shots/gui-config.png"
xdotool key Escape
poll 20 bash -c "! xdotool search --onlyvisible --name '^Configuration\\\$'" || fail "Escape left the dialog open"
echo "The configuration dialog opened on Alt+C and closed on Escape"

# WRITE: the progress window (its caption is the product name) during the
# transfer, then the "Ok ?" box (caption 確認: confirmation).
click "\$main" 417 159
poll 60 named KTRB583 || fail "no progress window after WRITE"
sleep 2  # the handshake, then blocks on the bar: for the screenshot only
shoot "$shots/gui-writing.png"
poll 120 named 確認 || fail "no \"Ok ?\" box: \$(tail -n 3 "$work/sim.log")"
sleep 0.5
shoot "$shots/gui-ok.png"
box=\$(named 確認 | head -n 1)
xdotool windowfocus --sync "\$box" key Return
poll 20 bash -c "! xdotool search --onlyvisible --name '^確認\\\$'" || fail "Enter did not answer the \"Ok ?\" box"
poll 30 bash -c "! kill -0 \$sim" || fail "the simulated radio is still waiting"
wait "\$sim" || true
cmp "$work/flash.bin" "$work/expected.bin" || fail "the simulated radio's flash differs from the image"
echo "WRITE: the progress window, the \"Ok ?\" box; the simulated radio holds the exact image"

# Close ends the program.
click "\$main" 551 159
poll 30 bash -c "! kill -0 \$program" || fail "Close did not end the program"
wait "\$program" || fail "the program exited with \$?"
echo "Close ended the program"
SCRIPT
chmod +x "$work/run.sh"
start=$SECONDS
xvfb-run -a -s "-screen 0 1024x768x24" "$work/run.sh"
echo "The Windows desktop program under Wine: all checks passed in $((SECONDS - start)) s; screenshots in $shots/"
