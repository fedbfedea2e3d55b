#!/usr/bin/env bash
# Pictures of the window's four tabs for the README, taken on a private Xvfb server.
set -euo pipefail
cd "$(dirname "$0")/.."
xvfb-run -a -s "-screen 0 1280x900x24" env QT_QPA_PLATFORM=xcb \
  ./build/tools/tab_screenshots build/sample/orvanta_sample.edf "$(pwd)/out/orvanta_sample_dsa.png" docs
