#!/usr/bin/env bash
# The web page in a real browser: brings the site up to date
# (scripts/build-web.sh, build-web/site/) and runs tests/web/browser_tests.py
# in headless Chromium against the host build's ktrb583-sim, ktrb583-cli and
# sample firmware (build/, or $KTRB_BUILD_DIR; made by scripts/build.sh).
# Screenshots of each state land in build-web/shots/. Arguments go to the
# test program (case names, or --bench for the write-time figure).
set -euo pipefail
cd "$(dirname "$0")/.."
web_dir="${KTRB_WEB_BUILD_DIR:-build-web}"
host_dir="${KTRB_BUILD_DIR:-build}"
KTRB_WEB_BUILD_DIR="$web_dir" scripts/build-web.sh >/dev/null
for needed in ktrb583-sim ktrb583-cli samples/QP318_V0001.SFL; do
  [[ -e "$host_dir/$needed" ]] || { echo "test-web.sh: $host_dir/$needed is missing: run scripts/build.sh" >&2; exit 1; }
done
python3 tests/web/browser_tests.py --site "$web_dir/site" --host-build "$host_dir" --shots "$web_dir/shots" "$@"
