#!/usr/bin/env bash
# The Linux desktop program ktrb583 ended by the system, as a logout, a
# closed terminal or `kill` end it: the real program on Xvfb, writing into
# the simulated radio (ktrb583-sim) behind COM33, with the port's UUCP lock
# file in a folder of its own:
#   - SIGTERM while blocks go out: the write stops as by Cancel (the radio
#     got some blocks and no end block), the program ends with exit code 143
#     and the lock file is gone;
#   - SIGTERM while the "Ok ?" box is open (the port still held): 143, the
#     lock file gone, the radio written whole;
#   - SIGHUP while the "Problem on COM port" box is open: 129;
#   - SIGTERM with the configuration dialog open, and SIGHUP with nothing
#     open: 143 and 129.
# Each case starts the program afresh; a signal the program did not handle
# would end it with the same code but leave the lock file behind.
#
#   scripts/test-qt-gui.sh [BUILD-DIR]      (default build/)
#
# Exit code 77 (CTest: skipped) without xvfb-run or xdotool.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=$(cd "${1:-build}" && pwd)
program="$build_dir/ktrb583"
sim="$build_dir/ktrb583-sim"
samplegen="$build_dir/tools/samplegen/ktrb583-samplegen"
for tool in xvfb-run xdotool; do
  command -v "$tool" >/dev/null || { echo "test-qt-gui.sh: $tool is missing (scripts/install-deps.sh installs it)"; exit 77; }
done
for file in "$program" "$sim" "$samplegen"; do
  [[ -x "$file" ]] || { echo "test-qt-gui.sh: $file is missing"; exit 77; }
done

work=$(mktemp -d -t ktrb583-qt-gui.XXXXXX)
trap 'rm -rf "$work"' EXIT
# The firmware: the first 600 data records of a sample (150 blocks, about
# five seconds at the line's pace).
"$samplegen" "$work" --name QP318_V0001 --seed 7 >/dev/null
awk '/^S2/ { if (++n > 600) next } /^S8/ { print; exit } { print }' "$work/QP318_V0001.mot" >"$work/QP318_V0001.SFL"

cat >"$work/run.sh" <<SCRIPT
#!/usr/bin/env bash
# Runs inside xvfb-run: the display is ours alone.
set -euo pipefail
fail() { echo "test-qt-gui.sh: \$*" >&2; exit 1; }
poll() {
  local tries=\$((\$1 * 10))
  shift
  for _ in \$(seq "\$tries"); do "\$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}
shown() { xdotool search --onlyvisible --name "^\$1\\\$" >/dev/null 2>&1; }
locked() { compgen -G "\$case_dir/locks/LCK..*" >/dev/null; }

# start CASE SIM-OPTIONS...: the simulated radio and the program in a fresh folder.
start() {
  case_dir="$work/\$1"
  shift
  mkdir -p "\$case_dir/dev" "\$case_dir/locks" "\$case_dir/firmware"
  cp "$work/QP318_V0001.SFL" "\$case_dir/firmware/"
  printf 33 >"\$case_dir/firmware/KTRB583.ini"
  "$sim" --link "\$case_dir/dev/ttyUSB0" --line-rate --report "\$case_dir/report.json" "\$@" >"\$case_dir/sim.log" 2>&1 &
  sim=\$!
  poll 10 test -e "\$case_dir/dev/ttyUSB0" || fail "the simulated radio did not start"
  (cd "\$case_dir/firmware" && KTRB583_DEV_ROOT="\$case_dir/dev" KTRB583_LOCK_DIRS="\$case_dir/locks" \\
     XDG_RUNTIME_DIR="\$case_dir" exec "$program") >"\$case_dir/program.log" 2>&1 &
  program=\$!
  poll 30 shown "KTRB583 for QV-614 Series" || fail "no main window"
  window=\$(xdotool search --onlyvisible --name "^KTRB583 for QV-614 Series\\\$" | head -n 1)
  sleep 0.5
}
write() { xdotool mousemove --window "\$window" 417 159 click 1; }

# finish NAME SIGNAL EXPECTED-CODE: sends the signal, then checks how the program ended.
finish() {
  kill -"\$2" "\$program"
  local rc=0
  timeout 30 tail --pid="\$program" -f /dev/null || fail "\$1: the program did not end after SIG\$2"
  wait "\$program" || rc=\$?
  [[ \$rc -eq \$3 ]] || fail "\$1: exit code \$rc after SIG\$2, expected \$3 (\$(tail -n 2 "\$case_dir/program.log"))"
  ! locked || fail "\$1: the lock file stayed: \$(ls "\$case_dir/locks")"
  kill "\$sim" 2>/dev/null || true
  wait "\$sim" 2>/dev/null || true
  echo "\$1: SIG\$2 ended the program with exit code \$rc, the port's lock file is gone"
}
report() { tr -d ' \n' <"\$case_dir/report.json"; }

start writing
write
poll 30 locked || fail "no lock file while writing"
sleep 2.5  # the handshake, then blocks
finish "during a write" TERM 143
[[ \$(report) =~ \"blocks\":([0-9]+) && \${BASH_REMATCH[1]} -gt 0 && \${BASH_REMATCH[1]} -lt 150 ]] &&
  [[ \$(report) == *'"endBlockSeen":false'* ]] || fail "the write did not stop half way: \$(report)"
echo "  the radio got \${BASH_REMATCH[1]} of 150 blocks and no end block"

start ok-box --sessions 1
write
poll 60 shown 確認 || fail "no \"Ok ?\" box"
locked || fail "the port was free while the \"Ok ?\" box was open"
finish "with the \"Ok ?\" box open" TERM 143
[[ \$(report) == *'"endBlockSeen":true'* ]] || fail "the radio was not written whole: \$(report)"

start problem-box --nak-block 3
write
poll 60 shown エラー || fail "no \"Problem on COM port\" box"
finish "with the \"Problem on COM port\" box open" HUP 129

start configuration
xdotool mousemove --window "\$window" 553 24 click 1  # Configure
poll 10 shown Configuration || fail "Configure opened no configuration dialog"
finish "with the configuration dialog open" TERM 143

start idle
finish "with nothing open" HUP 129
SCRIPT
chmod +x "$work/run.sh"
xvfb-run -a -s "-screen 0 1024x768x24" "$work/run.sh"
