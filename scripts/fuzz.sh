#!/usr/bin/env bash
# fuzz.sh [SECONDS]: builds the libFuzzer targets with clang and runs each for a
# bounded time on a scratch copy of its corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DORVANE_SANITIZE=fuzz -DORVANE_FUZZ=ON \
  -DORVANE_BUILD_BENCH=OFF >/dev/null
targets=(value_model_fuzz:numeric_control/fuzz/corpus setup_reader_fuzz:engine/fuzz/corpus)
for entry in "${targets[@]}"; do
  target=${entry%%:*}
  corpus=${entry#*:}
  cmake --build build-fuzz --target "$target"
  work=build-fuzz/corpus-$target
  rm -rf "$work" && mkdir -p "$work" && cp "$corpus"/* "$work"/
  echo "fuzzing $target for ${seconds}s"
  if ! build-fuzz/bin/"$target" -max_total_time="$seconds" -timeout=10 \
      -artifact_prefix=build-fuzz/ "$work" >build-fuzz/"$target".log 2>&1; then
    tail -n 30 build-fuzz/"$target".log
    echo "$target: FAILED (artifact in build-fuzz/)"
    exit 1
  fi
  echo "$target: no crash in ${seconds}s"
done
