#!/usr/bin/env bash
# Checks that the C++ sources are laid out as .clang-format says (Debian's
# clang-format-14). With --fix, lays them out instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' \
                                     'fuzz/*.cpp' 'fuzz/*.h' 'tools/*.cpp' 'tools/*.h')
if [[ "${1:-}" == "--fix" ]]; then
  clang-format-14 -i "${files[@]}"
  exit 0
fi
if ! clang-format-14 --dry-run -Werror "${files[@]}"; then
  echo "The layout differs from .clang-format: run scripts/check-format.sh --fix" >&2
  exit 1
fi
echo "Layout checked: ${#files[@]} files"
