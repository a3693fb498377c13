#!/usr/bin/env bash
# Makes a whole Wine prefix in PREFIX (a folder of its own), quietly, and
# waits until Wine has finished with it: scripts/wine-prefix.sh PREFIX
# Wine: $KTRB_WINE (default /usr/lib/wine/wine64, Debian's wine64).
#
# A prefix is whole once wineboot has put Windows' own DLLs in it. The very
# first Wine run on a fresh machine has been seen to stop half way, leaving
# the registry files but no kernel32.dll, so that every later program ends
# with "could not load kernel32.dll": such a prefix is made again, and if it
# cannot be made whole, wineboot's own words are shown and the script fails.
set -euo pipefail
prefix="${1:?usage: scripts/wine-prefix.sh PREFIX}"
wine="${KTRB_WINE:-/usr/lib/wine/wine64}"
wineserver="$(dirname "$wine")/wineserver"
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

whole() { [[ -f "$prefix/drive_c/windows/system32/kernel32.dll" ]]; }

whole && exit 0
log="$(mktemp -t ktrb583-wineboot.XXXXXX)"
trap 'rm -f "$log"' EXIT
for try in 1 2 3; do
  "$wineserver" -k 2>/dev/null || true  # nothing of a half-made prefix may stay running
  "$wineserver" -w 2>/dev/null || true
  rm -rf "$prefix"
  "$wine" wineboot --init >"$log" 2>&1 || true
  "$wineserver" -w || true
  whole && exit 0
  echo "wine-prefix.sh: Wine left $prefix half made (try $try of 3); wineboot said:" >&2
  sed 's/^/  /' "$log" >&2
done
echo "wine-prefix.sh: could not make a Wine prefix in $prefix" >&2
exit 1
