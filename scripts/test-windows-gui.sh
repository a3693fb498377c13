#!/usr/bin/env bash
# The Windows desktop program ktrb583.exe under Wine on Xvfb, as a person
# uses it, with real keys and mouse clicks, against the simulated radio
# behind a Wine COM port:
#   - started in a folder of sample firmware, its window has the title and
#     the 617x397 client area (screenshot: gui-main.png);
#   - a second copy, started meanwhile, ends at once with exit code 0;
#   - Alt+C opens the configuration dialog (gui-config.png); Alt+P moves to
#     the port list, whose Up and Down move the choice (gui-config-alt-p.png),
#     and no Alt key arms a menu; the first Escape closes it; its Alt+C is
#     its Cancel; Alt+R reloads the list;
#   - three writes, each ended with a mouse click, after which the
#     instruction text (Label1, read by ktrb583-window-probe.exe) is exactly
#     what the write procedure leaves there:
#     a radio that refuses block 5: the "Problem on COM port" box
#     (gui-problem.png), Cancel clicked (gui-problem-after.png): the failure
#     instructions; Alt+W and Cancel clicked in the progress window once
#     blocks went out (gui-writing.png, gui-cancelled.png): "... write it
#     again"; a click on WRITE and a good write: the "Ok ?" box (gui-ok.png),
#     OK clicked (gui-ok-after.png): both sums and the completion
#     instructions, and the simulated radio's flash equals the file's image;
#   - Alt+O (Close) ends the program.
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
probe="$build_dir/tests/shell/win32/ktrb583-window-probe.exe"
shots="${KTRB_GUI_SHOTS:-$build_dir/gui-shots}"

for tool in xvfb-run xdotool xwininfo import; do
  if ! command -v "$tool" >/dev/null; then
    echo "test-windows-gui.sh: $tool is missing (scripts/install-deps.sh installs it): not run"
    exit 0
  fi
done
for program in "$exe" "$sim" "$cli" "$samplegen" "$probe"; do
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

# What Label1 must hold after each box or window closes (CR LF between lines).
sum=$("$cli" sum "$work/firmware/QP318_V0003.SFL")
printf '%s' "No acknowledgement from the radio.  Please do the following procedure again.
1. Disconnect the DC cable.
2. Connect a USB cable.
3. Connect the DC cable while pressing [TXW] and [SPLIT] button.
4. Click on the OK button on the screen." | sed 's/$/\r/' | head -c -1 >"$work/expect-failed.txt"
printf '%s' "Writing was cancelled. The radio is not completely written: write it again." >"$work/expect-cancelled.txt"
printf '%s' "CHECKSUM
        $sum (PC)
        $sum (CPU)
The writing procedure is completed.  To terminate the writing procedure, follow the steps below.
1. Disconnect the DC cable.
2. Disconnect a USB cable from the radio.
3. Click on the OK button on the screen." | sed 's/$/\r/' | head -c -1 >"$work/expect-completed.txt"

# COM9 is the simulated radio's link (Wine reads its port map at start-up).
link="$work/ttySIM"
wineprefix=$(sed -n 's/^export WINEPREFIX="\([^"]*\)".*/\1/p' "$runner")
wineserver="$(dirname "${KTRB_WINE:-/usr/lib/wine/wine64}")/wineserver"
"$runner" reg add 'HKLM\Software\Wine\Ports' /v COM9 /d "$link" /f >/dev/null 2>&1
# Wine draws the windows' frames, title bars and system menus itself, as it
# does under a window manager that leaves them to it or in Wine's own
# desktop: so the system menu that a lone Alt arms is there to be caught.
"$runner" reg add 'HKCU\Software\Wine\AppDefaults\ktrb583.exe\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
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
gone() { ! xdotool search --onlyvisible --name "^\$1\\\$" >/dev/null 2>&1; }
shoot() { import -window root "\$1"; }
probe() { "$runner" "$probe" "\$@" | tr -d '\r'; }
# A click as a person makes it, on control ID of the visible window of class
# CLASS (TfrmMain, TfrmMsg; a box: #32770).
click_control() {
  local at
  at=\$(probe point "\$1" "\$2") || fail "no control \$2 in a window of class \$1"
  xdotool mousemove \$at click 1
}
main_enabled() { [[ \$(probe enabled) == 1 ]]; }
progress_at_least() { [[ \$(probe progress) -ge \$1 ]]; }
no_menu() { [[ \$(probe menu) == 0 ]]; }
# Label1 once the window takes input again and the system has sent what it
# sends when a window closes over it (the pointer rests where it clicked).
expect_instruction() {
  poll 30 main_enabled || fail "\$2: the main window stayed disabled"
  sleep 1
  "$runner" "$probe" text >"$work/instruction.txt"
  cmp -s "$work/instruction.txt" "\$1" ||
    fail "\$2: Label1 reads \"\$(tr '\r\n' '  ' <"$work/instruction.txt")\", expected \"\$(tr '\r\n' '  ' <"\$1")\""
  echo "\$2: Label1 is as the write procedure leaves it"
}

title="KTRB583 for QV-614 Series"
# Three attempts: the first meets a refused block, the second is cancelled, the third writes.
"$sim" --link "$link" --line-rate --nak-block 5 --sessions 3 --dump "$work/flash.bin" >"$work/sim.log" 2>&1 &
sim=\$!
poll 10 test -e "$link" || fail "the simulated radio did not start"

cd "$work/firmware"
"$runner" "$exe" >"$work/program.log" 2>&1 &
program=\$!
poll 60 named "\$title" || fail "no window titled \"\$title\""
size=\$(probe client)
[[ "\$size" == 617x397 ]] || fail "the client area is \$size, not 617x397"
echo "The window: \"\$title\", client area \$size"
sleep 1  # let it paint
shoot "$shots/gui-main.png"

# A second copy ends at once, showing nothing.
second=0
timeout 60 "$runner" "$exe" >"$work/second.log" 2>&1 || second=\$?
[[ \$second -eq 0 ]] || fail "the second copy exited with \$second"
[[ \$(named "\$title" | wc -l) -eq 1 ]] || fail "the second copy opened a window"
echo "A second copy ended at once with exit code 0"

# The configuration dialog: Alt+C opens it over the window; Alt+P moves to
# the port list (COM9, the last port, is chosen), where Up and Down move the
# choice; no Alt key arms the system menu, so the first Escape closes it.
xdotool key alt+c
poll 20 named Configuration || fail "Alt+C opened no configuration dialog"
sleep 0.5
shoot "$shots/gui-config.png"
chosen=\$(probe selection)
# As people often press it: Alt goes up before P.
xdotool keydown alt keydown p keyup alt keyup p
sleep 0.5
no_menu || fail "Alt+P in the configuration dialog armed a menu"
[[ \$(probe focus) == "ComboBox 100" ]] || fail "Alt+P left the focus on \$(probe focus), not on the port list"
xdotool key Up
sleep 0.5
[[ \$(probe selection) -eq \$((chosen - 1)) ]] || fail "Up after Alt+P chose entry \$(probe selection), not \$((chosen - 1))"
shoot "$shots/gui-config-alt-p.png"
xdotool key Down
sleep 0.5
no_menu || fail "Down after Alt+P opened a menu"
[[ \$(probe selection) -eq \$chosen ]] || fail "Down after Alt+P chose entry \$(probe selection), not \$chosen"
xdotool key Escape
poll 20 gone Configuration || fail "the first Escape left the dialog open"
echo "The configuration dialog: Alt+C opened it, Alt+P moved to the port list, Up and Down moved the choice, Escape closed it"
xdotool key alt+c
poll 20 named Configuration || fail "Alt+C opened no configuration dialog the second time"
sleep 0.5
xdotool key alt+c
poll 20 gone Configuration || fail "Alt+C in the dialog (its Cancel) left it open"
no_menu || fail "Alt+C in the dialog armed a menu"
xdotool key alt+r
sleep 0.5
no_menu || fail "Alt+R armed a menu"
echo "Alt+C in the dialog pressed its Cancel; Alt+R reloaded; no Alt key armed a menu"

# First attempt: the radio refuses block 5; Cancel is clicked in the "Problem on COM port" box (caption エラー).
click_control TfrmMain 105  # WRITE
poll 60 named エラー || fail "no \"Problem on COM port\" box: \$(tail -n 3 "$work/sim.log")"
sleep 0.5
shoot "$shots/gui-problem.png"
click_control '#32770' 103  # キャンセル
poll 20 gone エラー || fail "a click on Cancel did not answer the \"Problem on COM port\" box"
expect_instruction "$work/expect-failed.txt" "Cancel clicked in \"Problem on COM port\""
shoot "$shots/gui-problem-after.png"

# Second attempt, by Alt+W: Cancel clicked in the progress window once blocks went out.
xdotool key alt+w
poll 60 named KTRB583 || fail "no progress window after Alt+W"
poll 60 progress_at_least 3 || fail "no blocks went out in the second attempt"
shoot "$shots/gui-writing.png"
click_control TfrmMsg 100  # Cancel
poll 20 gone KTRB583 || fail "a click on Cancel did not end the write"
expect_instruction "$work/expect-cancelled.txt" "Cancel clicked in the progress window"
shoot "$shots/gui-cancelled.png"

# Third attempt: the whole file, then OK clicked in the "Ok ?" box (caption 確認).
click_control TfrmMain 105  # WRITE
poll 120 named 確認 || fail "no \"Ok ?\" box: \$(tail -n 3 "$work/sim.log")"
sleep 0.5
shoot "$shots/gui-ok.png"
click_control '#32770' 102  # OK
poll 20 gone 確認 || fail "a click on OK did not answer the \"Ok ?\" box"
expect_instruction "$work/expect-completed.txt" "OK clicked in \"Ok ?\""
shoot "$shots/gui-ok-after.png"
poll 30 bash -c "! kill -0 \$sim" || fail "the simulated radio is still waiting"
wait "\$sim" || true
cmp "$work/flash.bin" "$work/expected.bin" || fail "the simulated radio's flash differs from the image"
echo "WRITE: the simulated radio holds the exact image"

# Alt+O (Close) ends the program.
xdotool key alt+o
poll 30 bash -c "! kill -0 \$program" || fail "Alt+O (Close) did not end the program"
wait "\$program" || fail "the program exited with \$?"
echo "Alt+O (Close) ended the program"
SCRIPT
chmod +x "$work/run.sh"
start=$SECONDS
xvfb-run -a -s "-screen 0 1024x768x24" "$work/run.sh"
echo "The Windows desktop program under Wine: all checks passed in $((SECONDS - start)) s; screenshots in $shots/"
