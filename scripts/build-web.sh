#!/usr/bin/env bash
# Builds the web page into build-web/ (or $KTRB_WEB_BUILD_DIR) with Debian's
# Emscripten: the core and the presenter as WebAssembly, through CMake with
# Emscripten's toolchain file. The static site lands in build-web/site/
# (index.html, ktrb583.js, ktrb583.wasm, the logo and the lamps); any static
# web server can serve that folder. Arguments go to the configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh web
# Debian's Emscripten finds its node modules only here.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
build_dir="${KTRB_WEB_BUILD_DIR:-build-web}"
toolchain=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DKTRB_WERROR=ON "$@" >/dev/null
cmake --build "$build_dir"  # CMAKE_BUILD_PARALLEL_LEVEL limits the jobs
ls "$build_dir/site"
