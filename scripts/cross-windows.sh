#!/usr/bin/env bash
# Cross-builds for Windows with MinGW-w64 whatever CMake declares for Windows
# (the core libraries, the presenter, ktrb583-cli, the desktop program
# ktrb583.exe with its Win32 views, the simulated radio's library; no Qt, no
# pseudo-terminals), without the tests unless the arguments ask for them:
# the proof that the Win32 code compiles. Build directory: build-mingw/ (or
# $KTRB_MINGW_BUILD_DIR). Extra arguments go to cmake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"  # jobs of every build step (README)
build_dir="${KTRB_MINGW_BUILD_DIR:-build-mingw}"
mkdir -p "$build_dir"
build_dir="$(cd "$build_dir" && pwd)"

# CLI11 is header-only: offer the host's headers to the cross build through a
# prefix of their own, so that the host's /usr/include (glibc) stays out.
cli11_prefix="$build_dir/host-header-packages"
if [[ -d /usr/include/CLI && -f /usr/share/cmake/CLI11/CLI11Config.cmake ]]; then
  mkdir -p "$cli11_prefix/include" "$cli11_prefix/share/cmake/CLI11"
  ln -sfn /usr/include/CLI "$cli11_prefix/include/CLI"
  cp /usr/share/cmake/CLI11/CLI11Config*.cmake "$cli11_prefix/share/cmake/CLI11/"
fi

cmake -S . -B "$build_dir" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DKTRB_BUILD_GUI=ON -DKTRB_BUILD_TESTS=OFF -DKTRB_BUILD_BENCH=OFF -DKTRB_BUILD_FUZZ=OFF -DKTRB_WERROR=ON \
  -DCLI11_DIR="$cli11_prefix/share/cmake/CLI11" \
  "$@" >/dev/null

cmake --build "$build_dir"
echo "Windows cross-build done in $build_dir"
