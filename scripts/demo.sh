#!/usr/bin/env bash
# The main job: set up, build, then write the bundled sample firmware into a
# simulated radio that runs inside the writer, on a pseudo-terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
build/ktrb583-cli write build/samples/QP318_V0001.SFL --simulate
