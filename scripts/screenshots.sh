#!/usr/bin/env bash
# Makes the README's screenshots in docs/screenshots/: the main menu, the weapon shop, every level
# scene of content/build_list.json as the player first sees it, a fight (the player moved among
# the mission's monsters in a copy of the content) and the win panel. Each is `play --screenshot`
# after a fixed number of frames at a fixed frame time, with a fresh store, scripted adverts and
# a fixed quality, so a run after any change gives the same set again (stale level shots are
# removed). Runs under Xvfb when it is installed, else SDL's offscreen driver.
#
#   scripts/screenshots.sh [WIDTH HEIGHT]     (960 540 by default)
#
# $SIXTYHUNTS_BIN names the game binary; by default build/release/sixtyhunts, built when missing.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
width="${1:-960}"
height="${2:-540}"
out="$root/docs/screenshots"
source "$root/scripts/show_common.sh"
mkdir -p "$out"
start_display "$width" "$height" || export SDL_VIDEODRIVER=offscreen

# A store as a fresh install has it after its first start, on mission $1 (0-based).
prefs() {
    python3 - "$1" "$2" <<'EOF'
import json, sys
mission, path = int(sys.argv[1]), sys.argv[2]
ints = {"ad": 0, "showToast": 0, "remindValue": 0, "level": mission, "money": 1000,
        "SetQualityLevel": 5, "firstweapon": 0, "secondweapon": 2, "thirdweapon": 4,
        "zmacklytlacitko": 0, "ReklamaZacatek": 0, "controls_seen": 1}
ints.update({str(w): 1 if w in (0, 2, 4) else 0 for w in range(23)})
floats = {"xp": 1000.0, "Yosa": 60.0, "Xosa": 60.0, "audio": 1.0}
json.dump({"format": "sixtyhunts-prefs", "version": 1, "ints": ints, "floats": floats},
          open(path, "w"))
EOF
}

# shot NAME MISSION FRAMES [play options...]
shot() {
    local name="$1" mission="$2" frames="$3"
    shift 3
    prefs "$mission" "$scratch/$name.prefs.json"
    if ! "$bin" play --width "$width" --height "$height" --quality 5 --no-sound --scripted-ads \
        --prefs "$scratch/$name.prefs.json" --screenshot "$out/$name.png" --frames "$frames" \
        "$@" >"$scratch/$name.log" 2>&1; then
        cat "$scratch/$name.log" >&2
        echo "screenshots: $name failed" >&2
        exit 1
    fi
    echo "screenshots: $out/$name.png ($(stat -c %s "$out/$name.png") bytes)"
}

# The mission the menu opens on level $1 with the most monsters (for a level it opens none on,
# the first mission), and its monster count: "MISSION KILLS".
mission_on() {
    python3 - "$root/content/missions.json" "$1" <<'EOF'
import json, sys
rows = json.load(open(sys.argv[1]))["missions"]
order = ["Hra", "Hra 2", "Hra 3", "Hra 4"]
on = [m for m in range(len(rows)) if order[m % 4] == sys.argv[2]] or [0]
best = max(on, key=lambda m: (rows[m]["kills"], -m))
print(best, rows[best]["kills"])
EOF
}

# A copy of the content with the player of level $1 standing by the first $2 spawn places, which
# are drawn into an arc ahead of him so the fight is in view, in $scratch/fight.
fight_content() {
    rm -rf "$scratch/fight"
    cp -r "$root/content" "$scratch/fight"
    python3 "$root/scripts/scene_places.py" move-player "$scratch/fight/scenes/$1.json" "$2"
}

shot menu 0 30 --scene menu
shot shop 0 50 --scene menu --call 10 "Menu/Weapons" Button.click --call 20 "Menu/Shop panel/Slot 1" Button.click

# One shot per level of the build list; shots of levels no longer in it go.
mapfile -t level_list < <(level_scenes)
for f in "$out"/level-*.png; do
    [[ -e "$f" ]] || continue
    keep=0
    for level in "${level_list[@]}"; do
        [[ "$f" == "$out/level-${level// /-}.png" ]] && keep=1
    done
    [[ $keep == 1 ]] || rm -f "$f"
done
for level in "${level_list[@]}"; do
    read -r mission kills < <(mission_on "$level")
    shot "level-${level// /-}" "$mission" 120 --scene "$level"
done

first="${level_list[0]:-Hra}"
read -r mission kills < <(mission_on "$first")
fight_content "$first" "$kills"
shot fight "$mission" 140 --scene "$first" --content "$scratch/fight"
player="$(python3 "$root/scripts/scene_places.py" player-path "$root/content/scenes/$first.json")"
shot win "$mission" 160 --scene "$first" --call 100 "$player" playercontroller.konec

# The README's gallery between its two markers, one image for each shot made above.
python3 - "$root/README.md" "${level_list[@]}" <<'EOF'
import re, sys
readme, levels = sys.argv[1], sys.argv[2:]
shots = [("menu", "The main menu"), ("shop", "The weapon shop, opened from the menu")]
shots += [("level-" + l.replace(" ", "-"), f'"{l}" as the player first sees it') for l in levels]
shots += [("fight", "A fight: the mission's monsters closing in"), ("win", "The win panel")]
lines = [f"![{text}](docs/screenshots/{name}.png)\n\n*{text}*\n" for name, text in shots]
block = "<!-- screenshots:begin -->\n" + "\n".join(lines) + "<!-- screenshots:end -->"
text = open(readme).read()
new = re.sub(r"<!-- screenshots:begin -->.*?<!-- screenshots:end -->", lambda _: block, text,
             flags=re.S)
if new != text:
    open(readme, "w").write(new)
EOF
