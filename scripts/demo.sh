#!/usr/bin/env bash
# The main job on the bundled sample recording: its summary, then the DSA of the
# 20 minutes that end at minute 20 as a 1080p image and as a table, a short DSA video
# from minute 55 (all panels, SEF line, sound), and the same window as a 3D terrain
# (a 1080p still and an STL mesh), written to out/.
set -euo pipefail
cd "$(dirname "$0")/.."
export QT_QPA_PLATFORM=offscreen
cli=./build/cli/orvanta-cli
sample=build/sample/orvanta_sample.edf
mkdir -p out
"$cli" info "$sample"
echo
"$cli" dsa "$sample" -o out/orvanta_sample_dsa.png --resolution 1080p
"$cli" csv "$sample" -o out/orvanta_sample_dsa.csv --table dsa
"$cli" dsa "$sample" -o out/orvanta_sample_dsa.mp4 --resolution 1080p --start 55 \
    --sef --sound --time-panel --freq-panel --sef-panel
"$cli" spectrogram "$sample" -o out/orvanta_sample_3d.png --resolution 1080p
"$cli" spectrogram "$sample" -o out/orvanta_sample_terrain.stl
echo
echo "DSA image: $(pwd)/out/orvanta_sample_dsa.png"
echo "DSA table: $(pwd)/out/orvanta_sample_dsa.csv"
echo "DSA video: $(pwd)/out/orvanta_sample_dsa.mp4"
echo "3D still:  $(pwd)/out/orvanta_sample_3d.png"
echo "STL mesh:  $(pwd)/out/orvanta_sample_terrain.stl"
