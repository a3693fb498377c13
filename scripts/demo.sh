#!/usr/bin/env bash
# The main job: set up, build, then show the bundled sample firmware.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
build/ktrb583-cli info build/samples/QP318_V0001.SFL
