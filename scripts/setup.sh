#!/usr/bin/env bash
# Fresh Debian 12: installs the packages, builds, and runs the main job.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build
build/bin/qarnix-cli demo
