#!/usr/bin/env bash
# Installs the Debian 12 packages that building and testing need. Quick when
# everything is already there; uses sudo when not run as root.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev
  qt6-base-dev
  xvfb xauth xdotool x11-utils fonts-dejavu-core fonts-liberation2 fonts-ipafont-gothic imagemagick
  srecord
  g++-mingw-w64-x86-64
  clang-14 libclang-rt-14-dev googletest wine64  # fuzzing; GoogleTest for MinGW; Windows tests under Wine
  clang-format-14  # the layout of the code
  help2man librsvg2-bin dpkg-dev lintian desktop-file-utils appstream man-db unzip  # manual pages, icons, packages and their checks
  emscripten chromium  # the web page (WebAssembly) and its tests in a real browser
)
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
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
