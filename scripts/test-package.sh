#!/usr/bin/env bash
# Builds the packages (scripts/package.sh) and checks them as a user gets them.
#
# The .deb: lintian, pedantic and with its informational tags, finds
# nothing; the menu entry and the AppStream metainfo validate; its changelog
# and metainfo name the package's version; its README is the user's
# (compressed, without building) and with its manual page explains a window
# that shows "COM Port:COM0"; its programs carry no .comment section. Unpacked with dpkg-deb -x into a scratch folder, its ktrb583-cli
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
# The setup program: under Wine, in a fresh prefix, installed silently (/S)
# for the current user and again for all users (/ALLUSERS): the files, the
# Start-menu link and the Uninstall key with its values are there, the
# installed ktrb583-cli.exe writes its sample into the simulated radio and
# ktrb583.exe tells its version; the silent uninstall leaves nothing of it
# (files, link, key).
#
# Arguments go to the packages' configure steps (scripts/package.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS
scripts/install-deps.sh all  # lintian and the other checks, Wine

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
scripts/package.sh installer -- "$@"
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

# Debian's own checks, every tag: none is left that the README would have to explain.
lintian_report=$(lintian --pedantic --display-info --tag-display-limit 0 "$deb" 2>&1 | grep -v 'root privileges' || true)
tags=$(grep -E '^[EWIPXO]: ' <<<"$lintian_report" || true)
# A "spelling error" in a program that no source file holds is the
# optimiser's work: it shares the tail of one text with the head of another
# ("...blocks programm" from "programmed" and "attempt(s)"), and lintian reads
# the bytes as one word. Only misspellings that the source holds count.
real_tags=""
while IFS= read -r tag; do
  [[ -n "$tag" ]] || continue
  if [[ "$tag" =~ ^I:\ ktrb583:\ spelling-error-in-binary\ ([^ ]+)\  ]] &&
    ! git grep -q -w -I -F "${BASH_REMATCH[1]}" -- src tools 2>/dev/null; then
    echo "lintian (the optimiser's merged texts, not a word of the source): $tag"
    continue
  fi
  real_tags+="$tag"$'\n'
done <<<"$tags"
[[ -z "$real_tags" ]] || fail "lintian --pedantic -I reports: $real_tags"
echo "lintian --pedantic -I: nothing"

root="$scratch/deb"
dpkg-deb -x "$deb" "$root"
for program in ktrb583 ktrb583-cli ktrb583-sim; do
  [[ -x "$root/usr/bin/$program" ]] || fail "/usr/bin/$program is missing"
  [[ -s "$root/usr/share/man/man1/$program.1.gz" ]] || fail "the manual page of $program is missing"
done
for file in share/applications/$app_id.desktop share/metainfo/$app_id.metainfo.xml \
    share/icons/hicolor/scalable/apps/$app_id.svg share/icons/hicolor/48x48/apps/$app_id.png \
    share/doc/ktrb583/README.md.gz share/doc/ktrb583/copyright \
    share/doc/ktrb583/changelog.gz share/ktrb583/samples/QP318_V0001.SFL share/ktrb583/samples/QP318_V0001.mot; do
  [[ -s "$root/usr/$file" ]] || fail "/usr/$file is missing"
done

readme=$(zcat "$root/usr/share/doc/ktrb583/README.md.gz")
! grep -qiE 'cmake|scripts/|build/' <<<"$readme" || fail "the installed README tells how to build: $(grep -iE 'cmake|scripts/|build/' <<<"$readme" | head -n 1)"
grep -q 'COM Port:COM0' <<<"$readme" || fail "the installed README does not explain \"COM Port:COM0\""
for program in ktrb583 ktrb583-cli ktrb583-sim; do
  ! readelf -S "$root/usr/bin/$program" | grep -q '\.comment' || fail "/usr/bin/$program has a .comment section"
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
# The pages name each option's value as the program does, never the argument
# library's placeholders; the writers' pages tell their exit status; the
# pages name the installed files of the prefix they are installed under.
placeholders='\b(TEXT|INT|UINT|FLOAT|REQUIRED)\b| in \[|:\{'
for page in "$root"/usr/share/man/man1/*.1.gz; do
  found=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" | grep -E "$placeholders" || true)
  [[ -z "$found" ]] || fail "$(basename "$page") shows the argument library's placeholders: $found"
done
for program in ktrb583-cli ktrb583-sim; do
  LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$root/usr/share/man/man1/$program.1.gz" | grep -q '^EXIT STATUS' ||
    fail "$program(1) has no EXIT STATUS section"
done
zgrep -q '/usr/share/ktrb583/samples' "$root/usr/share/man/man1/ktrb583-cli.1.gz" ||
  fail "ktrb583-cli(1) does not name /usr/share/ktrb583/samples"
cmake --install "$pkg_dir" --prefix "$scratch/local" >/dev/null
zgrep -q "$scratch/local/share/ktrb583/samples" "$scratch/local/share/man/man1/ktrb583-cli.1.gz" ||
  fail "ktrb583-cli(1) installed under another prefix does not name that prefix's samples"
LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$root/usr/share/man/man1/ktrb583.1.gz" | grep -q 'COM Port:COM0' ||
  fail "ktrb583(1) does not explain \"COM Port:COM0\""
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
  KTRB_WINE="$wine" scripts/wine-prefix.sh "$WINEPREFIX"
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

# The setup program.
setups=("$mingw_dir"/ktrb583-*-setup.exe)
[[ ${#setups[@]} -eq 1 && -f "${setups[0]}" ]] || fail "expected one setup program in $mingw_dir/"
setup="$(cd "$(dirname "${setups[0]}")" && pwd)/$(basename "${setups[0]}")"
echo "== $setup: $(du -k "$setup" | cut -f1) KiB"
if [[ -x "$wine" ]]; then
  # A home of its own too: Wine links the profile's Desktop and Documents to
  # the home folder, and the setup program must not touch the real one.
  export WINEPREFIX="$scratch/setup-prefix" HOME="$scratch/setup-home"
  mkdir -p "$HOME"
  wineserver="$(dirname "$wine")/wineserver"
  KTRB_WINE="$wine" scripts/wine-prefix.sh "$WINEPREFIX"
  # A Windows folder of the prefix as a path here.
  unix_path() { "$wine" winepath -u "$1" 2>/dev/null | tr -d '\r'; }
  windows_var() { "$wine" cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'; }
  uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall\KTRB583'
  for mode in current-user all-users; do
    if [[ $mode == all-users ]]; then
      flags=(/S /ALLUSERS) root=HKLM folder="$(windows_var ProgramFiles)\KTRB583"
      menu="$(windows_var ProgramData)\Microsoft\Windows\Start Menu\Programs"
      desktop="$(windows_var PUBLIC)\Desktop"
    else
      flags=(/S) root=HKCU folder="$(windows_var LOCALAPPDATA)\Programs\KTRB583"
      menu="$(windows_var APPDATA)\Microsoft\Windows\Start Menu\Programs"
      desktop="$(windows_var USERPROFILE)\Desktop"
    fi
    "$wine" "$setup" "${flags[@]}" || fail "$mode: the setup program failed"
    "$wineserver" -w
    dir=$(unix_path "$folder")
    link="$(unix_path "$menu")/KTRB583.lnk"
    for file in ktrb583.exe ktrb583-cli.exe uninstall.exe samples/QP318_V0001.SFL samples/QP318_V0001.mot \
        README.txt LICENSE.txt licenses/GCC-runtime.txt licenses/mingw-w64.txt licenses/CLI11.txt; do
      [[ -s "$dir/$file" ]] || fail "$mode: $folder lacks $file"
    done
    [[ -f "$link" ]] || fail "$mode: no Start-menu link $menu\KTRB583.lnk"
    desktop_dir=$(unix_path "$desktop")
    [[ -n "$desktop_dir" && ! -e "$desktop_dir/KTRB583.lnk" ]] || fail "$mode: a desktop shortcut nobody asked for"
    values=$("$wine" reg query "$root\\$uninstall_key" 2>/dev/null | tr -d '\r')
    for value in "DisplayName    REG_SZ    KTRB583" "DisplayVersion    REG_SZ    $version" \
        "Publisher    REG_SZ    the KTRB583 developers" "DisplayIcon    REG_SZ    $folder\ktrb583.exe,0" \
        "UninstallString    REG_SZ    \"$folder\uninstall.exe\"" \
        "QuietUninstallString    REG_SZ    \"$folder\uninstall.exe\" /S" "EstimatedSize    REG_DWORD    0x"; do
      grep -qF "$value" <<<"$values" || fail "$mode: the Uninstall key lacks: $value"$'\n'"$values"
    done
    (cd "$dir" && "$wine" ktrb583-cli.exe write 'samples\QP318_V0001.SFL' --simulate) >"$scratch/setup-write.log" 2>&1 ||
      { cat "$scratch/setup-write.log" >&2; fail "$mode: the installed ktrb583-cli.exe did not write its sample"; }
    grep -q "The sums match" "$scratch/setup-write.log" || fail "$mode: the installed write's sums do not match"
    installed_version=$("$wine" "$dir/ktrb583.exe" --version | tr -d '\r')
    [[ "$installed_version" == "KTRB583 $version" ]] || fail "$mode: ktrb583.exe --version: $installed_version"
    # The uninstaller copies itself away and returns: wait for every Wine process.
    "$wine" "$dir/uninstall.exe" /S || fail "$mode: the uninstaller failed"
    "$wineserver" -w
    [[ ! -e "$dir" ]] || fail "$mode: the uninstaller left $folder: $(ls -A "$dir")"
    [[ ! -e "$link" ]] || fail "$mode: the uninstaller left the Start-menu link"
    ! "$wine" reg query "$root\\$uninstall_key" >/dev/null 2>&1 || fail "$mode: the uninstaller left the Uninstall key"
    echo "The setup program, $mode: installed (files, Start-menu link, Uninstall key), ran, uninstalled without a trace"
  done
  "$wineserver" -k || true
else
  echo "Wine is not installed ($wine): the setup program was not tried"
fi
echo "Packages checked in $((SECONDS - start)) s"
