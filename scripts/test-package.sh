#!/usr/bin/env bash
# Builds the packages (scripts/package.sh) and checks them as a user gets them.
#
# The .deb: lintian finds no error or warning; the menu entry and the
# AppStream metainfo validate; its changelog and metainfo name the package's
# version. Unpacked with dpkg-deb -x into a scratch folder, its ktrb583-cli
# writes its sample firmware into the simulated radio, its ktrb583-sim and
# its desktop program (without a display) answer --help, and its manual
# pages render without a warning.
#
# The web page: the .deb holds its site in /usr/share/ktrb583/web, and the
# web zip the same files with the licences, nothing else.
#
# The zip: it holds the programs (ktrb583.exe and ktrb583-cli.exe), the sample
# firmware, the README and the licence texts; its programs are stripped and
# import Windows system DLLs only; under Wine (/usr/lib/wine/wine64 or
# $KTRB_WINE) its ktrb583-cli.exe reads its sample as the Linux program does
# and writes it into the simulated radio, as its README suggests. Without Wine
# that last part is left out.
#
# Arguments go to the packages' configure steps (scripts/package.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS

pkg_dir="${KTRB_PKG_BUILD_DIR:-build-pkg}"
mingw_dir="${KTRB_MINGW_BUILD_DIR:-build-mingw}"
web_dir="${KTRB_WEB_BUILD_DIR:-build-web}"
wine="${KTRB_WINE:-/usr/lib/wine/wine64}"
app_id=io.github.ktrb583.ktrb583

fail() {
  echo "test-package.sh: $*" >&2
  exit 1
}

scratch=$(mktemp -d -t ktrb583-package.XXXXXX)
trap 'rm -rf "$scratch"' EXIT

scripts/package.sh deb -- "$@"
scripts/package.sh zip -- "$@"
scripts/package.sh web -- "$@"
debs=("$pkg_dir"/ktrb583_*.deb)
zips=("$mingw_dir"/ktrb583-*-win*.zip)
web_zips=("$web_dir"/ktrb583-*-web.zip)
[[ ${#debs[@]} -eq 1 && -f "${debs[0]}" ]] || fail "expected one .deb in $pkg_dir/"
[[ ${#zips[@]} -eq 1 && -f "${zips[0]}" ]] || fail "expected one zip in $mingw_dir/"
[[ ${#web_zips[@]} -eq 1 && -f "${web_zips[0]}" ]] || fail "expected one web zip in $web_dir/"
deb="${debs[0]}"
zip="${zips[0]}"
web_zip="${web_zips[0]}"
version=$(dpkg-deb --field "$deb" Version)
echo "== $deb: $(du -k "$deb" | cut -f1) KiB, Installed-Size $(dpkg-deb --field "$deb" Installed-Size) KiB"
echo "   Depends: $(dpkg-deb --field "$deb" Depends)"
[[ $(dpkg-deb --field "$deb" Depends) == *libqt6widgets6* ]] || fail "Depends lacks the Qt libraries"

# Debian's own checks. Informational tags are allowed (an extra licence
# file: the licence sits beside the README as for every other install).
lintian_status=0
lintian_report=$(lintian --fail-on error,warning --tag-display-limit 0 "$deb" 2>&1) || lintian_status=$?
grep -v 'root privileges' <<<"$lintian_report" || true
[[ $lintian_status -eq 0 ]] || fail "lintian reports errors or warnings"
echo "lintian: no errors, no warnings"

root="$scratch/deb"
dpkg-deb -x "$deb" "$root"
for program in ktrb583 ktrb583-cli ktrb583-sim; do
  [[ -x "$root/usr/bin/$program" ]] || fail "/usr/bin/$program is missing"
  [[ -s "$root/usr/share/man/man1/$program.1.gz" ]] || fail "the manual page of $program is missing"
done
for file in share/applications/$app_id.desktop share/metainfo/$app_id.metainfo.xml \
    share/icons/hicolor/scalable/apps/$app_id.svg share/icons/hicolor/48x48/apps/$app_id.png \
    share/doc/ktrb583/README.md share/doc/ktrb583/LICENSE share/doc/ktrb583/copyright \
    share/doc/ktrb583/changelog.gz share/ktrb583/samples/QP318_V0001.SFL share/ktrb583/samples/QP318_V0001.mot; do
  [[ -s "$root/usr/$file" ]] || fail "/usr/$file is missing"
done

desktop-file-validate "$root/usr/share/applications/$app_id.desktop" || fail "the desktop entry is not valid"
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$root/usr/share/metainfo/$app_id.metainfo.xml" || fail "the metainfo is not valid"
fi
changelog_version=$(zcat "$root/usr/share/doc/ktrb583/changelog.gz" | sed -n '1s/^ktrb583 (\([^)]*\)).*/\1/p')
[[ "$changelog_version" == "$version" ]] ||
  fail "packaging/debian/changelog: the first entry is for ${changelog_version:-nothing}, the package is $version"
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/$app_id.metainfo.xml" ||
  fail "packaging/$app_id.metainfo.xml names no release $version"

# Manual pages: rendered as man does, with groff's warnings on.
for page in "$root"/usr/share/man/man1/*.1.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  [[ -z "$warnings" ]] || fail "$(basename "$page"): $warnings"
done
cli_page=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$root/usr/share/man/man1/ktrb583-cli.1.gz")
for command in $("$root/usr/bin/ktrb583-cli" --help | sed -n '/^Subcommands:/,/^$/s/^  \([a-z]*\) .*/\1/p'); do
  grep -q "^   $command \[OPTIONS\]" <<<"$cli_page" || fail "ktrb583-cli(1) does not describe the command $command"
done

# The unpacked programs.
cli="$root/usr/bin/ktrb583-cli"
samples="$root/usr/share/ktrb583/samples"
[[ $("$cli" --version) == "KTRB583 $version" ]] || fail "ktrb583-cli --version: $("$cli" --version)"
"$cli" write "$samples/QP318_V0001.SFL" --simulate >"$scratch/write.log" 2>&1 ||
  { cat "$scratch/write.log" >&2; fail "the packaged ktrb583-cli did not write the packaged sample"; }
grep -q "The sums match" "$scratch/write.log" || fail "the simulated write did not end with matching sums"
"$root/usr/bin/ktrb583-sim" --help >/dev/null || fail "ktrb583-sim --help failed"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/ktrb583" --help | grep -q '^Usage: ktrb583' ||
  fail "ktrb583 --help without a display failed"
echo "The .deb: installed files, desktop entry, metainfo, manual pages and programs are right"

# The web page.
Files() { (cd "$1" && find . -type f | sed 's|^\./||' | LC_ALL=C sort | tr '\n' ' '); }
site_files="index.html ktrb583.js ktrb583.wasm lamp-green.svg lamp-red.svg lamp-yellow.svg logo.svg"
[[ $(Files "$root/usr/share/ktrb583/web") == "$site_files " ]] ||
  fail "/usr/share/ktrb583/web holds $(Files "$root/usr/share/ktrb583/web"), not $site_files"
echo "== $web_zip: $(du -k "$web_zip" | cut -f1) KiB"
unzip -q "$web_zip" -d "$scratch/web"
web_top="$scratch/web/$(basename "$web_zip" .zip)"
[[ $(Files "$web_top") == "index.html ktrb583.js ktrb583.wasm lamp-green.svg lamp-red.svg lamp-yellow.svg \
licenses/Emscripten.txt licenses/KTRB583.txt logo.svg " ]] ||
  fail "the web zip holds $(Files "$web_top")"
for file in $site_files; do
  cmp -s "$web_top/$file" "$root/usr/share/ktrb583/web/$file" || fail "the web zip's $file differs from the .deb's"
done
grep -q "ktrb583_${version}_amd64.deb" "$web_top/index.html" || fail "index.html does not link the packages of version $version"
echo "The web page: the same site in the .deb and in the web zip, with its licences"

# The zip.
echo "== $zip: $(du -k "$zip" | cut -f1) KiB"
unzip -q "$zip" -d "$scratch/zip"
top="$scratch/zip/$(basename "$zip" .zip)"
for file in ktrb583.exe ktrb583-cli.exe samples/QP318_V0001.SFL samples/QP318_V0001.mot README.txt LICENSE.txt \
    licenses/GCC-runtime.txt licenses/mingw-w64.txt licenses/CLI11.txt; do
  [[ -s "$top/$file" ]] || fail "the zip lacks $file"
done
# Only the DLLs that come with Windows: the C++ runtime is linked in.
system_dlls='^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|comctl32|comdlg32|version|msvcrt|ucrtbase|shlwapi|uxtheme|dwmapi|imm32|winmm|ws2_32|setupapi|cfgmgr32|bcrypt|ntdll|shcore|api-ms-win-.*)\.dll$'
for exe in "$top"/*.exe; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
  others=$(grep -viE "$system_dlls" <<<"$dlls" || true)
  [[ -z "$others" ]] || fail "$(basename "$exe") needs DLLs that Windows does not have: $others"
  [[ -z $(x86_64-w64-mingw32-nm "$exe" 2>/dev/null | head -n 1) ]] || fail "$(basename "$exe") is not stripped"
  echo "$(basename "$exe") imports: $(tr '\n' ' ' <<<"$dlls")"
done
if [[ -x "$wine" ]]; then
  export WINEPREFIX="${KTRB_WINEPREFIX:-$PWD/$mingw_dir/wineprefix}" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  wine_version=$("$wine" "$top/ktrb583-cli.exe" --version | tr -d '\r')
  [[ "$wine_version" == "KTRB583 $version" ]] || fail "ktrb583-cli.exe --version under Wine: $wine_version"
  gui_version=$("$wine" "$top/ktrb583.exe" --version | tr -d '\r')
  [[ "$gui_version" == "KTRB583 $version" ]] || fail "ktrb583.exe --version under Wine: $gui_version"
  expected=$(cd "$samples" && "$cli" info QP318_V0001.SFL)
  actual=$(cd "$top/samples" && "$wine" "$top/ktrb583-cli.exe" info QP318_V0001.SFL | tr -d '\r')
  [[ "$actual" == "$expected" ]] || fail "ktrb583-cli.exe info under Wine differs from Linux: $actual"
  (cd "$top" && "$wine" ktrb583-cli.exe write 'samples\QP318_V0001.SFL' --simulate) >"$scratch/wine-write.log" 2>&1 ||
    { cat "$scratch/wine-write.log" >&2; fail "the zip's ktrb583-cli.exe did not write its sample under Wine"; }
  grep -q "The sums match" "$scratch/wine-write.log" || fail "the simulated write under Wine did not end with matching sums"
  echo "The zip: under Wine ktrb583-cli.exe reads its sample as the Linux program does and writes it"
else
  echo "Wine is not installed ($wine): the zip's programs were not run"
fi
echo "Packages checked in $((SECONDS - start)) s"
