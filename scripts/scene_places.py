#!/usr/bin/env python3
"""Reads a level scene for scripts/screenshots.sh.

  scene_places.py player-path SCENE        prints the player object's path
  scene_places.py move-player SCENE COUNT  rewrites SCENE with the player standing among the
                                           first COUNT spawn places, facing the nearest

Objects are named as the scene loader names them: an instance without a name of its own takes
its template's. Positions add up the parents' (the levels place groups unrotated and unscaled).
"""
import json
import math
import sys
from pathlib import Path


def template_root(scene_file, name):
    return json.loads((Path(scene_file).parent.parent / "templates" / f"{name}.json").read_text())


def object_name(scene_file, o):
    if "name" in o:
        return o["name"]
    if "instance" in o:
        return object_name(scene_file, template_root(scene_file, o["instance"]))
    return ""


def read(scene_file):
    """The scene, each object's path and position, the player rig and its path, and the spawn
    places' paths."""
    scene = json.loads(Path(scene_file).read_text())
    positions, entries, rig, places = {}, {}, [], []

    def find_places(value):
        if isinstance(value, dict):
            for key, v in value.items():
                if key == "poleMist" and isinstance(v, list) and not places:
                    places.extend(v)
                find_places(v)

    def walk(objects, parent, offset):
        for o in objects:
            here = f"{parent}/{object_name(scene_file, o)}" if parent else object_name(scene_file, o)
            at = [offset[i] + (o.get("position") or [0, 0, 0])[i] for i in range(3)]
            positions[here] = at
            entries[here] = (o, offset)
            if o.get("instance") in ("player_rig", "level_frame") and not rig:
                rig.append((o, here))
            find_places(o.get("overrides", {}))
            for c in o.get("components", []):
                find_places(c.get("fields", {}))
            walk(o.get("children", []), here, at)

    walk(scene["objects"], "", [0, 0, 0])
    if not rig:
        sys.exit(f"scene_places: no player rig in {scene_file}")
    return scene, positions, rig[0], places, entries


def move_player(scene_file, count):
    scene, positions, (rig, _), places, objects = read(scene_file)
    spots = [positions[p] for p in places[:count] if p in positions]
    if not spots:
        sys.exit(f"scene_places: no spawn places in {scene_file}")
    middle = [sum(s[i] for s in spots) / len(spots) for i in range(3)]
    near = min(spots, key=lambda s: math.dist(s, middle))
    away = [middle[0] - near[0], middle[2] - near[2]]
    length = math.hypot(*away) or 1.0
    # A few steps from the spawn place nearest the middle, towards the middle.
    stand = [near[0] + 3.0 * away[0] / length, near[1], near[2] + 3.0 * away[1] / length]
    others = [s for s in spots if s is not near] or [near]
    target = min(others, key=lambda s: math.dist(s, stand))
    yaw = math.degrees(math.atan2(target[0] - stand[0], target[2] - stand[2]))
    rig["position"] = [round(v, 2) for v in stand]
    rig["rotation"] = [0, round(yaw, 1), 0]
    # The mission's places drawn into an arc 12 to 15 units ahead, so the fight is in view.
    ahead = math.radians(yaw)
    for i, path in enumerate(p for p in places[:count] if p in objects):
        o, offset = objects[path]
        turn = ahead + math.radians(-40 + 80 * i / max(count - 1, 1))
        reach = 12.0 + 3.0 * (i % 2)
        want = [stand[0] + reach * math.sin(turn), stand[1], stand[2] + reach * math.cos(turn)]
        o["position"] = [round(want[k] - offset[k], 2) for k in range(3)]
    Path(scene_file).write_text(json.dumps(scene))


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "player-path":
        print(read(sys.argv[2])[2][1] + "/Player")
    elif len(sys.argv) == 4 and sys.argv[1] == "move-player":
        move_player(sys.argv[2], int(sys.argv[3]))
    else:
        sys.exit(__doc__)
