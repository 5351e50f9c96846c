#!/usr/bin/env bash
# Peak memory (the largest resident set, from getrusage of each child) of the release game:
# - headless: the bot's campaign (`autoplay --campaign`) when the build has it, else one
#   `autoplay --mission N --scene LEVEL` run for each level scene of the build list and a few
#   missions;
# - the window: `play` under Xvfb (software OpenGL) on the menu and on each level scene.
# Prints one line per run and the largest of each kind. Not a test: figures vary with the driver
# and the machine.
#
#   scripts/measure_memory.sh          ($SIXTYHUNTS_BIN, else build/release/sixtyhunts, built
#                                       when missing)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/show_common.sh"

# peak LABEL COMMAND...: runs the command and prints its peak resident set in MB.
peak() {
    local label="$1"
    shift
    python3 - "$label" "$@" <<'EOF'
import resource, subprocess, sys
label, command = sys.argv[1], sys.argv[2:]
status = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
kib = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
print(f"{label:<44} {kib / 1024:7.1f} MB   (exit {status})")
EOF
}

levels=()
mapfile -t levels < <(level_scenes)

# The largest figure of a list of `peak` lines.
largest() { awk '{ for (i = 2; i <= NF; ++i) if ($i == "MB" && $(i - 1) + 0 > m) m = $(i - 1) + 0 } END { printf "%.1f", m }'; }

echo "headless (autoplay, 50 frames a second of game time):"
headless="$scratch/headless.txt"
# The usage that a bad argument prints lists --campaign once the build has it.
if "$bin" autoplay --not-an-option 2>&1 | grep -q -- "--campaign"; then
    peak "autoplay --campaign" "$bin" autoplay --campaign | tee -a "$headless"
else
    for level in "${levels[@]}"; do
        for mission in 0 1 2 3 7; do
            peak "autoplay --mission $mission --scene \"$level\"" \
                "$bin" autoplay --mission "$mission" --scene "$level" --max-seconds 240 |
                tee -a "$headless"
        done
    done
fi
echo "headless peak: $(largest <"$headless") MB"

if ! start_display 1280 720; then
    echo "window: Xvfb is not installed; skipped"
    exit 0
fi
echo "window (play under Xvfb, 1280x720, 600 frames):"
window="$scratch/window.txt"
for scene in menu "${levels[@]}"; do
    peak "play --scene \"$scene\"" "$bin" play --scene "$scene" --no-sound --scripted-ads \
        --width 1280 --height 720 --prefs "$scratch/prefs.json" \
        --screenshot "$scratch/shot.png" --frames 600 | tee -a "$window"
done
echo "window peak: $(largest <"$window") MB"
