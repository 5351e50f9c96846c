# shellcheck shell=bash
# What scripts/screenshots.sh and scripts/measure_memory.sh share, sourced after `set -euo
# pipefail` with $root set: the release binary ($bin), a scratch folder removed at the exit
# ($scratch) with a fresh data home and navigation cache in it, a virtual display, and the level
# scenes of the build list.

bin="${SIXTYHUNTS_BIN:-$root/build/release/sixtyhunts}"
if [[ -z "${SIXTYHUNTS_BIN:-}" && ! -x "$bin" ]]; then
    (cd "$root" && cmake --preset release >/dev/null)
    cmake --build "$root/build/release" -j3 --target sixtyhunts
fi

scratch="$(mktemp -d -t sixtyhunts-show.XXXXXX)"
xvfb_pid=""
show_cleanup() {
    if [[ -n "$xvfb_pid" ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
    rm -rf "$scratch"
}
trap show_cleanup EXIT
mkdir -p "$scratch/data"
export XDG_DATA_HOME="$scratch/data" SDL_AUDIODRIVER=dummy SIXTYHUNTS_NAV_CACHE="$scratch/nav"
unset SIXTYHUNTS_PREFS

# start_display WIDTH HEIGHT: Xvfb on a free display (it writes the number once it is ready) and
# SDL's X11 driver on it; returns 1 when Xvfb is not installed.
start_display() {
    command -v Xvfb >/dev/null 2>&1 || return 1
    Xvfb -displayfd 3 -screen 0 "$1x$2x24" -nolisten tcp 3>"$scratch/display" 2>/dev/null &
    xvfb_pid=$!
    for _ in $(seq 100); do [[ -s "$scratch/display" ]] && break; sleep 0.1; done
    local number
    number="$(head -n1 "$scratch/display")"
    export SDL_VIDEODRIVER=x11 DISPLAY=":$number"
}

# The level scenes of the build list, one a line.
level_scenes() {
    python3 - "$root/content/build_list.json" <<'EOF'
import json, sys
for name in json.load(open(sys.argv[1]))["scenes"]:
    if name == "Hra" or (name.startswith("Hra ") and name[4:].isdigit()):
        print(name)
EOF
}
