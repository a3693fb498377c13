#!/usr/bin/env bash
# Installs the Debian 12 packages that a task needs. Quick when everything
# is already there; uses sudo when not run as root.
#
#   scripts/install-deps.sh [programs|deb|zip|all]
#
#   programs  building and running the three programs (scripts/demo.sh)
#   web, deb, zip, installer
#             those and what the web page, the .deb, the Windows zip or the
#             Windows setup program needs (scripts/package.sh, build-web.sh)
#   all       everything, the tests, benchmarks and their tools too (the default;
#             scripts/build.sh and scripts/test.sh)
set -euo pipefail

set_name="${1:-all}"
programs=(
  cmake ninja-build g++ libcli11-dev qt6-base-dev
  fonts-liberation2  # the faces the desktop program's layout was made for
)
web=(emscripten)                                     # the web page (WebAssembly); the .deb holds it too
deb=(help2man librsvg2-bin dpkg-dev file)           # manual pages, icons, the package's flags and tools (CPack needs file)
zip=(g++-mingw-w64-x86-64 librsvg2-bin imagemagick)  # the Windows programs and their icon
installer=(nsis)                                     # the Windows setup program
tests=(
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-utils fonts-dejavu-core fonts-ipafont-gothic fonts-wine  # windows on a display of their own
  srecord
  clang-14 libclang-rt-14-dev googletest wine64  # fuzzing; GoogleTest for MinGW; Windows tests under Wine
  clang-format-14  # the layout of the code
  lintian desktop-file-utils appstream man-db unzip  # the packages' checks
  chromium  # the web page's tests in a real browser
)
case "$set_name" in
  programs) packages=("${programs[@]}") ;;
  web) packages=("${programs[@]}" "${web[@]}") ;;
  deb) packages=("${programs[@]}" "${web[@]}" "${deb[@]}") ;;
  zip) packages=("${programs[@]}" "${deb[@]}" "${zip[@]}") ;;  # the zip's samples come from a host build
  installer) packages=("${programs[@]}" "${deb[@]}" "${zip[@]}" "${installer[@]}") ;;
  all) packages=("${programs[@]}" "${web[@]}" "${deb[@]}" "${zip[@]}" "${installer[@]}" "${tests[@]}") ;;
  *)
    echo "install-deps.sh: programs, web, deb, zip, installer or all, not $set_name" >&2
    exit 2
    ;;
esac
if [[ "${KTRB_EXTRA_PACKAGES:-}" != "" ]]; then
  read -r -a extra <<<"$KTRB_EXTRA_PACKAGES"
  packages+=("${extra[@]}")
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"
echo "Installing with apt-get (and what they need): ${missing[*]}"
# apt's long account goes to a file; it is shown when apt fails.
log=$(mktemp -t ktrb583-apt.XXXXXX)
if ! { $sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq \
         --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
  tail -n 30 "$log" >&2
  echo "install-deps.sh: apt-get failed (the whole account: $log)" >&2
  exit 1
fi
rm -f "$log"
