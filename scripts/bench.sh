#!/usr/bin/env bash
# Runs every benchmark behind docs/performance.md, one after the other, in one run; each
# one's output goes to out/bench/NAME.txt, with the load average before and after it.
set -uo pipefail
cd "$(dirname "$0")/.."
export QT_QPA_PLATFORM=offscreen
mkdir -p out/bench
run() {
    local name=$1
    shift
    {
        echo "\$ $*"
        echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)  $(date -u +%H:%M:%S)"
        "$@" 2>&1
        echo "exit: $?"
        echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)  $(date -u +%H:%M:%S)"
    } > "out/bench/$name.txt"
    echo "$name done"
}
agg=(--benchmark_report_aggregates_only=true)
mix=(--benchmark_enable_random_interleaving=true)
run load ./build/bench/load_bench
run dsa_frame ./build/bench/dsa_frame_bench --benchmark_repetitions=20 "${agg[@]}"
run dsa_frame_one_core taskset -c 0 ./build/bench/dsa_frame_bench --benchmark_repetitions=20 "${agg[@]}"
run dsa_image ./build/bench/dsa_image_bench --benchmark_repetitions=7 "${agg[@]}"
run still_encode ./build/bench/still_encode_bench --benchmark_repetitions=5 "${agg[@]}"
run still_cli ./build/bench/still_cli_bench --benchmark_repetitions=11 "${mix[@]}" "${agg[@]}"
run cli_png ./build/bench/cli_png_bench --benchmark_repetitions=11 "${agg[@]}"
run animation ./build/bench/animation_bench --benchmark_repetitions=8 "${mix[@]}" "${agg[@]}"
run animation_dsa ./build/bench/animation_dsa_bench
run spectrogram_still ./build/bench/spectrogram_bench --benchmark_repetitions=3 "${agg[@]}" \
    --benchmark_filter='Paint|Still|STL'
run spectrogram_animation ./build/bench/spectrogram_bench --benchmark_filter='Ffmpeg|Animation' \
    --benchmark_repetitions=3 "${mix[@]}"
run smoothing ./build/bench/smoothing_cli_bench --benchmark_repetitions=5 "${agg[@]}"
run research ./build/bench/research_bench --benchmark_repetitions=15 "${mix[@]}" "${agg[@]}"
run live_player ./build/bench/live_player_bench
run record ./build/bench/record_bench --benchmark_repetitions=11 "${mix[@]}" "${agg[@]}"
run edf_damage ./build/tests/recording_EDFDamage_test
run annotations_gif bash -c 'for i in 1 2 3; do for a in "" --annotations; do /usr/bin/time -f "$a %e s" \
    ./build/cli/orvanta-cli dsa ../shared/data/edf/eegmmidb_S001R04.edf -o /tmp/orvanta_bench_a.gif $a \
    --start 1 --slow-time 1 --fast-time 0.5 --resolution 720p > /dev/null; done; done'
run batch ./build/bench/batch_bench --repetitions=3 --jobs=1,2,4,8
