#!/usr/bin/env bash
# build.sh [DIR [SANITIZER]]: configures and builds with Ninja.
# SANITIZER is none (default), address (ASan + UBSan) or thread (TSan).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
sanitize=${2:-none}
extra=()
[[ $sanitize != none ]] && extra+=(-DORVANE_BUILD_BENCH=OFF)
cmake -S . -B "$dir" -G Ninja -DORVANE_SANITIZE="$sanitize" "${extra[@]}" >/dev/null
cmake --build "$dir"
