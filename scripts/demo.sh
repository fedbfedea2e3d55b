#!/usr/bin/env bash
# The main job on the bundled sample recording.
set -euo pipefail
cd "$(dirname "$0")/.."
export QT_QPA_PLATFORM=offscreen
sample=build/sample/orvanta_sample.edf
./build/cli/orvanta-cli info "$sample"
