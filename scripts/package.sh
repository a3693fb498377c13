#!/usr/bin/env bash
# Builds the packages:
#   build-pkg/ktrb583_<version>_<arch>.deb  a Release build with Debian's
#       compiler flags (scripts/release-flags.sh), without tests
#       ($KTRB_PKG_BUILD_DIR; the test command names build/, whose flags
#       are the same, and packages its programs);
#   build-mingw/ktrb583-<version>-win64.zip  from the MinGW cross-build of
#       scripts/cross-windows.sh ($KTRB_MINGW_BUILD_DIR), with the sample
#       firmware of a host build ($KTRB_SAMPLES_DIR; by default that of the
#       .deb's build, made here if it is not there yet);
#   build-mingw/ktrb583-<version>-setup.exe  (installer) the Windows setup
#       program: what the zip holds, installed by NSIS's makensis
#       (packaging/windows/installer.nsi); it makes the zip first;
#   build-web/ktrb583-<version>-web.zip  the web page's site, from the
#       Emscripten build of scripts/build-web.sh ($KTRB_WEB_BUILD_DIR).
#
# The .deb holds the web page too: the site of build-web/ (made here when
# it is not there yet; the test command has made it already).
#
#   scripts/package.sh [deb|zip|web|installer] [-- CMAKE_ARGS...]
#
# Without a kind it makes the .deb, the zip and the web page's zip.
# CMAKE_ARGS go to the configure steps (for instance
# -DKTRB_PACKAGE_MAINTAINER="Name <mail>"). Prints the paths of the packages
# it made. Installs what it needs (scripts/install-deps.sh with the kind);
# CMAKE_BUILD_PARALLEL_LEVEL limits the build's jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"  # jobs of every build step (README)

kinds=(deb zip web)
if [[ $# -gt 0 && "$1" != "--" ]]; then
  kinds=("$1")
  shift
fi
[[ "${1:-}" == "--" ]] && shift
for kind in "${kinds[@]}"; do
  [[ "$kind" == deb || "$kind" == zip || "$kind" == web || "$kind" == installer ]] ||
    { echo "package.sh: deb, zip, web or installer, not $kind" >&2; exit 2; }
  scripts/install-deps.sh "$kind"
done
source scripts/release-flags.sh
# The manual pages' date: the last commit's, so that a rebuild gives the same pages.
if [[ -z "${SOURCE_DATE_EPOCH:-}" ]] && SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null); then
  export SOURCE_DATE_EPOCH
fi

web_dir="${KTRB_WEB_BUILD_DIR:-build-web}"
# The web page's site, brought up to date once for both packages that hold
# it (nothing to do when the test command has built it).
web_built=""
BuildWebSite() {
  [[ -n "$web_built" ]] || KTRB_WEB_BUILD_DIR="$web_dir" scripts/build-web.sh >/dev/null
  web_built=yes
}

for kind in "${kinds[@]}"; do
  case "$kind" in
    deb)
      BuildWebSite
      site="$(cd "$web_dir/site" && pwd)"
      build_dir="${KTRB_PKG_BUILD_DIR:-build-pkg}"
      # A build made here holds the programs alone; an existing one keeps its
      # tests (they install nothing).
      only_programs=()
      [[ -f "$build_dir/CMakeCache.txt" ]] ||
        only_programs=(-DKTRB_BUILD_TESTS=OFF -DKTRB_BUILD_BENCH=OFF -DKTRB_BUILD_FUZZ=OFF)
      cmake -S . -B "$build_dir" -G Ninja "${release_flags[@]}" -DCMAKE_INSTALL_PREFIX=/usr -DKTRB_BUILD_GUI=ON \
        -DKTRB_WEB_SITE_DIR="$site" "${only_programs[@]}" "$@" >/dev/null
      cmake --build "$build_dir"
      rm -f "$build_dir"/ktrb583_*.deb
      (cd "$build_dir" && cpack -G DEB >/dev/null)
      ls "$build_dir"/ktrb583_*.deb
      ;;
    zip)
      samples="${KTRB_SAMPLES_DIR:-}"
      if [[ -z "$samples" ]]; then
        # The cross-build cannot run the generator: the host build of the .deb makes the samples.
        host_dir="${KTRB_PKG_BUILD_DIR:-build-pkg}"
        [[ -f "$host_dir/CMakeCache.txt" ]] ||
          cmake -S . -B "$host_dir" -G Ninja "${release_flags[@]}" -DKTRB_BUILD_GUI=OFF \
            -DKTRB_BUILD_TESTS=OFF -DKTRB_BUILD_BENCH=OFF -DKTRB_BUILD_FUZZ=OFF "$@" >/dev/null
        cmake --build "$host_dir" --target ktrb583-samples >/dev/null
        samples="$host_dir/samples"
      fi
      samples="$(cd "$samples" && pwd)"
      build_dir="${KTRB_MINGW_BUILD_DIR:-build-mingw}"
      KTRB_MINGW_BUILD_DIR="$build_dir" scripts/cross-windows.sh -DKTRB_ZIP_SAMPLES_DIR="$samples" "$@" >/dev/null
      rm -f "$build_dir"/ktrb583-*-win*.zip
      (cd "$build_dir" && cpack -G ZIP >/dev/null)
      ls "$build_dir"/ktrb583-*-win*.zip
      ;;
    installer)
      build_dir="${KTRB_MINGW_BUILD_DIR:-build-mingw}"
      bash scripts/package.sh zip -- "$@" >/dev/null
      # What the zip holds, as the setup program installs it, and the list of
      # those files for its uninstaller.
      work="$build_dir/installer"
      rm -rf "$work"
      cmake --install "$build_dir" --prefix "$work/stage" --strip >/dev/null
      (
        cd "$work/stage"
        find . -type f | sed 's|^\./||' | sort | while read -r file; do
          printf 'Delete "$INSTDIR\\%s"\n' "${file//\//\\}"
        done
        find . -mindepth 1 -type d | sed 's|^\./||' | sort -r | while read -r dir; do
          printf 'RMDir "$INSTDIR\\%s"\n' "${dir//\//\\}"
        done
      ) >"$work/uninstall-files.nsh"
      version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build_dir/CPackConfig.cmake")
      # Four numbers for the version resource: 0.01 gives 0.1.0.0.
      IFS=. read -r -a parts <<<"$version"
      file_version=""
      for i in 0 1 2 3; do file_version+="${file_version:+.}$((10#${parts[i]:-0}))"; done
      setup="$build_dir/ktrb583-$version-setup.exe"
      rm -f "$build_dir"/ktrb583-*-setup.exe
      makensis -V2 -NOCD -DVERSION="$version" -DFILE_VERSION="$file_version" -DSTAGE_DIR="$work/stage" \
        -DUNINSTALL_LIST="$work/uninstall-files.nsh" -DICON="$build_dir/src/shell/win32/ktrb583.ico" \
        -DOUT_FILE="$setup" packaging/windows/installer.nsi >/dev/null
      ls "$setup"
      ;;
    web)
      BuildWebSite
      rm -f "$web_dir"/ktrb583-*-web.zip
      (cd "$web_dir" && cpack -G ZIP >/dev/null)
      ls "$web_dir"/ktrb583-*-web.zip
      ;;
    *)
      echo "package.sh: deb, zip, web or installer, not $kind" >&2
      exit 2
      ;;
  esac
done
