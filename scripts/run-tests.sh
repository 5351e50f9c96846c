#!/usr/bin/env bash
# Sets everything up (packages, debug build), runs every test under CTest, then the bot's campaign,
# a short benchmark run to show the benchmarks still work and a short run of every fuzz target.
# Arguments go to ctest (e.g. -R prefs); with arguments the campaign, benchmark and fuzz runs are
# left out.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh" debug

# Tests never touch a real home: SDL's preference folder, the store and temporary files all go
# to a fresh folder that is removed afterwards. No sound card and no display are needed.
scratch="$(mktemp -d -t sixtyhunts-tests.XXXXXX)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/data" "$scratch/tmp"
export XDG_DATA_HOME="$scratch/data"
export TMPDIR="$scratch/tmp"
unset SIXTYHUNTS_PREFS
export SDL_AUDIODRIVER=dummy
export SDL_VIDEODRIVER=offscreen

# A hung test fails on its own after five minutes instead of holding up the whole run.
ctest --test-dir "$root/build/debug" --output-on-failure --no-tests=error --timeout 300 \
    -j"$(nproc)" "$@"

if [[ $# -eq 0 ]]; then
    # The bot plays the whole campaign for one seed in the debug build (about three minutes on one
    # core): at least 55 of the 60 missions won within three tries each. A try is cut off after
    # three minutes of game time, and the whole run after fifteen minutes of real time.
    echo "run-tests: the bot's campaign (seed 1, missions 0 to 59, at least 55 won)"
    timeout 900 "$root/build/debug/sixtyhunts" autoplay --campaign --seed 1 --max-seconds 180 \
        --min-wins 55
    echo "run-tests: benchmark smoke run (debug build; real figures come from build/release)"
    "$root/build/debug/sixtyhunts_bench" --benchmark_min_time=0.01
    echo "run-tests: fuzz smoke run (scripts/fuzz.sh SECONDS runs longer)"
    bash "$root/scripts/fuzz.sh" 5
fi
