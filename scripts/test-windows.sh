#!/usr/bin/env bash
# Cross-builds for Windows with MinGW-w64 (through scripts/cross-windows.sh)
# into build-win/ (or $KTRB_WIN_BUILD_DIR) what CMake declares for Windows,
# the tests included, and runs the tests under Wine: ctest runs each test
# program through CMAKE_CROSSCOMPILING_EMULATOR, a script that starts Wine.
# GoogleTest is built for the cross compiler from Debian's source package
# (googletest, /usr/src/googletest): libgtest-dev's libraries are Linux ones.
# Without Wine (/usr/lib/wine/wine64, Debian's wine64) the tests are only built.
set -euo pipefail
cd "$(dirname "$0")/.."
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"  # jobs of every build step (README)

build_dir="${KTRB_WIN_BUILD_DIR:-build-win}"
mkdir -p "$build_dir"
build_dir="$(cd "$build_dir" && pwd)"
wine="${KTRB_WINE:-/usr/lib/wine/wine64}"
toolchain="$PWD/cmake/mingw-w64.cmake"

# GoogleTest for Windows, once per build directory.
gtest_prefix="$build_dir/googletest"
if [[ ! -f "$gtest_prefix/lib/cmake/GTest/GTestConfig.cmake" ]]; then
  # The toolchain names only a C++ compiler; GoogleTest's project also enables C.
  mingw_cc="$(command -v x86_64-w64-mingw32-gcc-posix || command -v x86_64-w64-mingw32-gcc)"
  cmake -S /usr/src/googletest -B "$build_dir/googletest-build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_C_COMPILER="$mingw_cc" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$gtest_prefix" >/dev/null
  cmake --build "$build_dir/googletest-build" >/dev/null
  cmake --install "$build_dir/googletest-build" >/dev/null
fi

# Wine in a prefix of its own (created on first use), quiet; CMake runs test
# programs through it, both to list their cases and under ctest. Without Wine
# the runner does nothing, so the programs are built and list no cases.
runner="$build_dir/wine-run"
cat >"$runner" <<RUNNER
#!/bin/sh
# Runs a Windows program under Wine in the build's own prefix.
[ -x "$wine" ] || exit 0
export WINEPREFIX="$build_dir/wineprefix" WINEDEBUG="\${WINEDEBUG:--all}" WINEDLLOVERRIDES="mscoree,mshtml="
exec "$wine" "\$@"
RUNNER
chmod +x "$runner"
if [[ -x "$wine" ]]; then
  # Create the prefix once, before test programs start Wine side by side.
  KTRB_WINE="$wine" scripts/wine-prefix.sh "$build_dir/wineprefix"
fi

KTRB_MINGW_BUILD_DIR="$build_dir" scripts/cross-windows.sh \
  -DKTRB_BUILD_TESTS=ON -DGTest_DIR="$gtest_prefix/lib/cmake/GTest" -DCMAKE_CROSSCOMPILING_EMULATOR="$runner"

if [[ ! -x "$wine" ]]; then
  echo "Wine is not installed ($wine): the Windows tests were built, not run."
  exit 0
fi
# Cases left out on Windows, each for a reason of its own:
# - ListFirmwareFilesTest.HiddenFilesAndFoldersAreListed dates a folder with
#   std::filesystem::last_write_time, which MinGW's libstdc++ cannot do for a
#   directory ("cannot set file time: Permission denied").
wine_skipped='^ListFirmwareFilesTest\.HiddenFilesAndFoldersAreListed$'
echo "Left out on Windows: $wine_skipped"
# The Win32 views' tests make real windows: they run on a display of their
# own (Xvfb) where there is one, else they skip. Their windows are unmanaged:
# without a window manager, Wine would wait for one whenever a window hides.
"$runner" reg add 'HKCU\Software\Wine\AppDefaults\shell_win32_test.exe\X11 Driver' /v Managed /d N /f \
  >/dev/null 2>&1 || true
display=()
if command -v xvfb-run >/dev/null; then
  display=(xvfb-run -a -s "-screen 0 1024x768x24")
else
  echo "No xvfb-run: the Win32 views' tests skip"
fi
# Three tests per core: most of them wait on a line or a timer, not on the
# CPU ($KTRB_TEST_JOBS overrides).
test_jobs="${KTRB_TEST_JOBS:-$((3 * $(nproc)))}"
# One wine server for the whole run: test programs start and end side by
# side, and a server that shuts down as one ends and another starts loses
# that client ("recvmsg: Connection reset by peer"). Its first client starts
# Wine's services, which stay with the server and keep that client's output
# open: here, so that they hold no test's. No test is run twice: a failure
# is a failure.
WINEPREFIX="$build_dir/wineprefix" "$(dirname "$wine")/wineserver" -w  # the one reg add started
WINEPREFIX="$build_dir/wineprefix" "$(dirname "$wine")/wineserver" -p
"$runner" cmd /c exit >/dev/null 2>&1 </dev/null || true
wine_tests_start=$SECONDS
wine_rc=0
(cd "$build_dir" && "${display[@]}" ctest --output-on-failure --parallel "$test_jobs" -E "$wine_skipped") || wine_rc=$?
WINEPREFIX="$build_dir/wineprefix" "$(dirname "$wine")/wineserver" -k || true
WINEPREFIX="$build_dir/wineprefix" "$(dirname "$wine")/wineserver" -w || true
echo "The tests under Wine took $((SECONDS - wine_tests_start)) s"
[[ $wine_rc -eq 0 ]] || exit "$wine_rc"

# The Win32 driver end to end: ktrb583-cli.exe under Wine writes the sample
# firmware through COM9 into the simulated radio, a Linux program on a pty
# from the main build (build/, or $KTRB_HOST_BUILD_DIR). Wine maps COM9 to the
# pty's link through its registry; the pty refuses DTR and RTS, as on Linux.
host_build="${KTRB_HOST_BUILD_DIR:-build}"
sim="$host_build/ktrb583-sim"
host_cli="$host_build/ktrb583-cli"
samples="$host_build/samples"
if [[ ! -x "$sim" || ! -x "$host_cli" || ! -f "$samples/QP318_V0001.SFL" ]]; then
  echo "No simulated radio in $host_build/: the Win32 driver was not tried end to end."
  exit 0
fi
e2e="$build_dir/e2e"
mkdir -p "$e2e"
link="$e2e/ttySIM"
"$runner" reg add 'HKLM\Software\Wine\Ports' /v COM9 /d "$link" /f >/dev/null 2>&1
# COM9 is an FTDI cable as its driver registers it, with the driver's
# default latency timer of 16 ms.
ftdi_key='HKLM\SYSTEM\CurrentControlSet\Enum\FTDIBUS\VID_0403+PID_6001+KTRB0001A\0000\Device Parameters'
"$runner" reg add "$ftdi_key" /v PortName /d COM9 /f >/dev/null 2>&1
"$runner" reg add "$ftdi_key" /v LatencyTimer /t REG_DWORD /d 16 /f >/dev/null 2>&1
WINEPREFIX="$build_dir/wineprefix" "$(dirname "$wine")/wineserver" -k || true  # the next start maps COM9
WINEPREFIX="$build_dir/wineprefix" "$(dirname "$wine")/wineserver" -w || true
"$host_cli" image "$samples/QP318_V0001.SFL" -o "$e2e/expected.bin" >/dev/null

# wine_write NAME EXPECTED-EXIT SIM-OPTIONS...: one write against a fresh simulated radio.
wine_write() {
  local name="$1" expected="$2"
  shift 2
  rm -f "$link" "$e2e/flash.bin"
  "$sim" --link "$link" --dump "$e2e/flash.bin" "$@" >"$e2e/$name-sim.log" 2>&1 &
  local simpid=$! rc=0
  for _ in $(seq 50); do [[ -e "$link" ]] && break; sleep 0.1; done
  (cd "$samples" && timeout 300 "$runner" "$build_dir/ktrb583-cli.exe" write --port COM9 QP318_V0001.SFL) \
    >"$e2e/$name.log" 2>&1 || rc=$?
  for _ in $(seq 50); do kill -0 "$simpid" 2>/dev/null || break; sleep 0.1; done
  kill "$simpid" 2>/dev/null || true
  wait "$simpid" 2>/dev/null || true
  if [[ $rc -ne $expected ]]; then
    echo "Wine end to end, $name: ktrb583-cli.exe exited $rc, expected $expected" >&2
    grep -av '^[ 0-9a-fx]*:' "$e2e/$name.log" | tail -n 20 >&2
    return 1
  fi
  echo "Wine end to end, $name: exit $rc as expected"
}
wine_write good-radio 0
cmp "$e2e/flash.bin" "$e2e/expected.bin"
echo "Wine end to end: the simulated radio holds the exact image"

# The FTDI cable's latency timer: the write said once what it costs and how
# to lower it; ports shows it; latency --set lowers it (Wine runs elevated,
# so no prompt) and latency reads the new value.
cli_exe() { timeout 60 "$runner" "$build_dir/ktrb583-cli.exe" "$@" 2>&1 | tr -d '\r'; }
advice='COM9: the USB adapter holds each reply of the radio up to 16 ms (its latency timer)'
[[ $(grep -cF "$advice" "$e2e/good-radio.log") -eq 1 ]] || { echo "Wine: the write did not advise once on COM9's latency" >&2; exit 1; }
grep -qF '"ktrb583-cli latency COM9 --set 1" lowers it' "$e2e/good-radio.log" || { echo "Wine: no fix in the advice" >&2; exit 1; }
ports=$(cli_exe ports)
grep -q '^COM9 .*latency 16 ms$' <<<"$ports" || { echo "Wine: ports does not show COM9's latency: $ports" >&2; exit 1; }
grep -q '"name": "COM9".*"latencyMs": 16}' <<<"$(cli_exe ports --json)" || { echo "Wine: ports --json lacks latencyMs" >&2; exit 1; }
set_output=$(cli_exe latency COM9 --set 1)
[[ "$set_output" == "COM9: latency timer set to 1 ms; unplug the cable and plug it in again: the driver takes the new value then" ]] ||
  { echo "Wine: latency COM9 --set 1 said: $set_output" >&2; exit 1; }
[[ $(cli_exe latency COM9) == "COM9: latency 1 ms" ]] || { echo "Wine: latency COM9 after --set 1: $(cli_exe latency COM9)" >&2; exit 1; }
echo "Wine, COM9 an FTDI cable: the write advised once, ports and latency show 16 ms, --set 1 made it 1 ms"
wine_write cable-pulled 4 --unplug-after-block 100


# --simulate on Windows: the simulated radios sit on cables in memory inside
# ktrb583-cli.exe. One good radio and one that refuses a block: exit 4, and
# the JSON result says which radio was written and which failed where.
rc=0
(cd "$samples" && timeout 300 "$runner" "$build_dir/ktrb583-cli.exe" write QP318_V0001.SFL \
   --simulate "" --simulate nak-block=3 --json - 2>"$e2e/simulate.log") >"$e2e/simulate.json" || rc=$?
outcomes=$(tr -d '\r' <"$e2e/simulate.json" | grep -o '"outcome": "[a-z_]*"' | tr '\n' ' ')
if [[ $rc -ne 4 || "$outcomes" != '"outcome": "written" "outcome": "failed" ' ]] ||
   ! grep -q '"step": "ProgramImage"' "$e2e/simulate.json"; then
  echo "Wine, --simulate twice: exit $rc, outcomes: $outcomes" >&2
  tail -n 20 "$e2e/simulate.log" >&2
  exit 1
fi
echo "Wine, --simulate twice on cables in memory: one written, one failed in ProgramImage, exit 4"

# The desktop program ktrb583.exe under Wine on Xvfb: its window, a write
# through COM9 into the simulated radio, the configuration dialog, a second copy.
scripts/test-windows-gui.sh "$build_dir" "$runner" "$host_build"
