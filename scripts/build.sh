#!/usr/bin/env bash
# Configures and builds Orvanta (Release) into build/, in parallel, and generates the sample.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)"
