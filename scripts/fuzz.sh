#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset: clang with address and undefined-behaviour
# sanitizers) and runs each for a while on a copy of its seed corpus:
#   scripts/fuzz.sh [SECONDS] [NAME ...]
# SECONDS is per target (10 by default); NAMEs pick targets (fuzz/NAME_fuzz.cpp), all by default.
# Findings are written to build/fuzz/findings/NAME/, and the run fails if there is one.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-10}"
[[ $# -gt 0 ]] && shift
[[ "$seconds" =~ ^[0-9]+$ ]] || { echo "usage: scripts/fuzz.sh [SECONDS] [NAME ...]" >&2; exit 2; }

bash "$root/scripts/setup.sh" fuzz

names=("$@")
if [[ ${#names[@]} -eq 0 ]]; then
    for source in "$root"/fuzz/*_fuzz.cpp; do
        name="$(basename "$source" .cpp)"
        names+=("${name%_fuzz}")
    done
fi

# The targets write nothing outside a scratch folder; the seeds in the repository stay as they are.
scratch="$(mktemp -d -t sixtyhunts-fuzz.XXXXXX)"
trap 'rm -rf "$scratch"' EXIT
export TMPDIR="$scratch"
export XDG_DATA_HOME="$scratch/data"
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen
unset SIXTYHUNTS_PREFS

failed=0
for name in "${names[@]}"; do
    binary="$root/build/fuzz/fuzz_$name"
    [[ -x "$binary" ]] || { echo "fuzz: no target named $name" >&2; exit 2; }
    corpus="$scratch/corpus-$name"
    findings="$root/build/fuzz/findings/$name"
    mkdir -p "$corpus" "$findings"
    [[ -d "$root/fuzz/corpus/$name" ]] && cp -r "$root/fuzz/corpus/$name/." "$corpus/"
    dict=()
    [[ -f "$root/fuzz/$name.dict" ]] && dict=(-dict="$root/fuzz/$name.dict")
    echo "fuzz: $name for $seconds s"
    if ! "$binary" "$corpus" "${dict[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$findings/" -print_final_stats=1 >"$scratch/$name.log" 2>&1; then
        tail -n 60 "$scratch/$name.log" >&2
        echo "fuzz: $name found a fault; the input is in $findings" >&2
        failed=1
    else
        grep -E "^stat::number_of_executed_units|^Done" "$scratch/$name.log" | sed "s/^/fuzz: $name: /"
    fi
done
exit $failed
