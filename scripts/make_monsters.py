#!/usr/bin/env python3
"""Builds the sixty monster kinds from content/monster_kinds.json.

Writes each kind's template (content/templates/<template>.json: the holder with the distance
activation, its "Body" with the colliders, the navigation agent, the AI agent or the roaming
monster, the hit and attack components, the difficulty and the patrol set-up, and its "Model"
with the clip player and the parts); the ranged kinds' shots (<template>_shot.json) and the
roaming kinds' corpses (<template>_corpse.json, which count the kill); every kind's clips into
content/assets/monsters.json; and the sixty templates in kind order into the player's
"dinoNaInst" in the level scenes. Everything else in those scenes stays as it is, and running it
again writes the same files.

A class that no source file registers yet is left out of the templates (the activation holder
and the difficulty are then missing, and roaming kinds become AI agents that report their own
kills); --skip CLASS leaves out more.

Usage: scripts/make_monsters.py [--skip CLASS ...] [--check]
"""

import argparse
import json
import re
import sys
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parent))
from content_files import registered_classes, write_or_check  # noqa: E402
from monster_models import TableError, build, gethit_curves, num, vec  # noqa: E402

ROOT = Path(__file__).resolve().parent.parent
CONTENT = ROOT / "content"
TABLE = CONTENT / "monster_kinds.json"
MISSIONS = CONTENT / "missions.json"
TEMPLATES = CONTENT / "templates"
ASSETS = CONTENT / "assets" / "monsters.json"
# The level scenes whose player lists the sixty kinds.
LEVEL_SCENES = [CONTENT / "scenes" / "Hra.json"]
KIND_COUNT = 60
ROLES = ["idle", "walk", "attack", "death", "gethit"]
GETHIT_LENGTH = 0.4
CREEPER_BLOW = 50
STYLES = {"melee", "ranged", "roaming"}
NAME = re.compile(r"^[a-z][a-z0-9_]*$")




def read_table():
    table = json.loads(TABLE.read_text())
    rows = table.get("kinds")
    if not isinstance(rows, list) or len(rows) != KIND_COUNT:
        raise TableError(f"{TABLE.name}: \"kinds\" must hold {KIND_COUNT} rows")
    missions = json.loads(MISSIONS.read_text())["missions"]
    seen = set()
    for i, row in enumerate(rows):
        for key in ("template", "object", "style", "health", "walk", "run", "sight", "lose", "reach",
                    "leave", "damage", "points", "hitbox", "model", "clips"):
            if key not in row:
                raise TableError(f"kind {i}: \"{key}\" is missing")
        t = row["template"]
        if not NAME.match(t) or t in seen:
            raise TableError(f"kind {i}: bad or repeated template name \"{t}\"")
        seen.add(t)
        # The mission's label names the kind: " fat ogres" is fat_ogre.
        if i < len(missions) and missions[i].get("monster") != i:
            raise TableError(f"mission {i} does not use kind {i}")
        if row["style"] not in STYLES:
            raise TableError(f"{row['object']}: unknown style \"{row['style']}\"")
        if row["style"] == "ranged" and "shot" not in row:
            raise TableError(f"{row['object']}: a ranged kind needs \"shot\"")
        if row["style"] == "roaming" and ("roam" not in row or row["damage"] != CREEPER_BLOW):
            raise TableError(f"{row['object']}: a roaming kind needs \"roam\" and damage {CREEPER_BLOW}")
        pts = row["points"]
        if not 1 <= len(pts) <= 2 or any(not 0 < p < 1 for p in pts) or pts != sorted(pts):
            raise TableError(f"{row['object']}: one or two attack points between 0 and 1, in order")
        if not 0 < row["reach"] < row["leave"] or not 0 < row["sight"] < row["lose"]:
            raise TableError(f"{row['object']}: reach < leave and sight < lose")
    return rows


class Kind:
    """One row: its parts, clips and the names its template uses."""

    def __init__(self, row, classes):
        self.row = row
        self.t = row["template"]
        self.name = row["object"]
        self.body = f"{self.name}/Body"
        self.roaming = row["style"] == "roaming" and {"creeper", "Animator"} <= classes
        size = row["hitbox"]["size"]
        self.w, self.h, self.d = size
        self.center = row["hitbox"].get("center", [0, num(self.h / 2), 0])
        self.radius = row.get("radius", num(min(0.8, self.w / 2, self.d / 2, self.h / 2)))
        self.trigger = row.get("trigger_radius", num(max(self.w, self.h, self.d) / 2 + 0.2))
        if row["model"]["plan"] == "parts":
            self.parts = row["model"]["parts"]
            curves = {role: row["clips"][role]["curves"] for role in ROLES[:4]}
            self.lengths = {role: row["clips"][role]["length"] for role in ROLES[:4]}
        else:
            self.parts, curves = build(row, row["points"])
            self.lengths = {role: row["clips"][role] for role in ROLES[:4]}
        curves["gethit"] = gethit_curves(GETHIT_LENGTH)
        self.lengths["gethit"] = GETHIT_LENGTH
        self.curves = curves

    def clip_name(self, role):
        return f"{self.t}_{role}"

    def clips(self):
        out = []
        for role in ROLES:
            c = {"name": self.clip_name(role), "state": role, "length": self.lengths[role]}
            if role in ("idle", "walk", "attack"):
                c["loop"] = True
            curves = self.curves[role]
            if self.roaming:
                # The roaming monster's state machine sits on the Body, above the Model.
                curves = [dict(cv, path="Model/" + cv["path"] if cv["path"] else "Model") for cv in curves]
            c["curves"] = curves
            if role == "attack":
                if self.roaming:
                    c["events"] = [{"time": p, "handler": "Attack"} for p in self.row["points"]]
                else:
                    c["events"] = [{"time": p, "handler": "AttackPoint" + (str(n + 1) if n else "")}
                                   for n, p in enumerate(self.row["points"])]
            out.append(c)
        return out

    # ---- the template -------------------------------------------------------------------

    def colliders(self):
        return [
            {"class": "AudioSource"},
            {"class": "BoxCollider", "fields": {"center": self.center, "size": [self.w, self.h, self.d]}},
            {"class": "SphereCollider", "fields": {"is_trigger": True, "center": self.center, "radius": self.trigger}},
            {"class": "CharacterController",
             "fields": {"radius": self.radius, "height": self.h, "center": [0, num(self.h / 2), 0]}},
            {"class": "NavMeshAgent",
             "fields": {"speed": self.row["walk"], "radius": self.radius, "height": self.h, "stopping_distance": 1.5}},
        ]

    def agent(self):
        r = self.row
        ranged = r["style"] == "ranged"
        attack = {
            "attackDamage": r["damage"],
            "attackAnimName": "attack",
            "attackPoint": r["points"][0],
            "scriptWithAttackMethod": self.body,
            "methodName": "RangedAttack" if ranged else "MeleeAttack",
            # A shooter stands and turns; a fighter keeps after the player.
            "movementSpeed": 0 if ranged else 1,
            "rotationSpeed": 360,
            "animations": ["attack"],
        }
        if len(r["points"]) == 2:
            attack["attackPoint2"] = r["points"][1]
            attack["attackPoint2Zapnuto"] = True
        near = lambda target, dist: {"class": "WithinDistance", "name": "Player near", "target": target,
                                     "fields": {"distance": dist}}
        return {"class": "AIAgent", "fields": {
            "health": r["health"],
            "maxHealth": r["health"],
            "initialState": "Idle",
            "animationEntries": [{"name": role, "speed": 1} for role in ROLES],
            "globalTriggers": [{"class": "HealthAtOrBelow", "name": "Out of health", "target": "Dead",
                                "fields": {"health": 0}}],
            "states": [
                {"class": "Idle", "name": "Idle", "fields": {"animations": ["idle"]},
                 "triggers": [near("Seek", r["sight"]),
                              {"class": "TimeInState", "name": "Rested", "target": "Patrol", "fields": {"time": 2}}]},
                {"class": "Patrol", "name": "Patrol",
                 "fields": {"movementSpeed": r["walk"], "animations": ["walk"], "arriveDistance": 1.5},
                 "triggers": [near("Seek", r["sight"]),
                              {"class": "IsOnJammedTrigger", "name": "Push on", "target": "Idle", "fields": {"IsPatrol": True}}]},
                {"class": "Seek", "name": "Seek",
                 "fields": {"movementSpeed": r["run"], "rotationSpeed": 240, "animations": ["walk"]},
                 "triggers": [{"class": "WithinDistance", "name": "In reach", "target": "Attack", "fields": {"distance": r["reach"]}},
                              {"class": "OutsideDistance", "name": "Lost", "target": "Patrol", "fields": {"distance": r["lose"]}}]},
                {"class": "AttackState", "name": "Attack", "fields": attack,
                 "triggers": [{"class": "OutsideDistance", "name": "Out of reach", "target": "Seek",
                               "fields": {"distance": r["leave"]}}]},
                {"class": "GotHit", "name": "Got Hit",
                 "fields": {"duration": 0.4, "acceptWhileHit": True, "animations": ["gethit"]}},
                {"class": "Dead", "name": "Dead", "fields": {"animations": ["death"]}},
            ]}}

    def launch_point(self):
        # In front of the chest, outside the hit box, so the shot leaves clear of its shooter.
        return {"name": "Launch", "position": vec(0, 0.7 * self.h, self.d / 2 + 0.3)}

    def body_components(self, classes):
        r = self.row
        comps = self.colliders()
        if self.roaming:
            roam = r["roam"]
            # The state machine comes before the monster, which looks its parameters up as it
            # is switched on.
            comps += [self.clip_player(), self.animator()]
            comps.append({"class": "creeper", "fields": {
                "wanderRadius": roam["wanderRadius"], "wanderTimer": roam["wanderTimer"],
                "hitpoints": r["health"], "spawnobject": {"template": f"{self.t}_corpse"},
                "walkspeed": r["walk"], "runspeed": r["run"], "viewangle": roam["viewangle"],
                "viewdistance": roam["viewdistance"], "attackdistance": roam["attackdistance"],
                "hurtSounds": ["hurt1", "hurt2", "hurt3"]}})
            return comps
        comps.append(self.agent())
        comps.append({"class": "ExampleGotHitComponent", "fields": {"projectileDamage": 10}})
        if r["style"] == "ranged":
            comps.append({"class": "RangedAttackComponent", "fields": {
                "projectileTemplate": {"template": f"{self.t}_shot"}, "launchPoint": f"{self.body}/Launch"}})
        else:
            comps.append({"class": "ExampleAttackComponent"})
        comps.append({"class": "SetPatrolPoints"})
        if "Obtiznost" in classes:
            comps.append({"class": "Obtiznost", "fields": {"sco": "monster_difficulty"}})
        return comps

    def clip_player(self):
        return {"class": "Animation", "fields": {
            "clips": [self.clip_name(role) for role in ROLES], "clip": self.clip_name("idle"),
            "play_automatically": True}}

    def animator(self):
        # The roaming monster writes "speed", "gethit" and "attack"; its attack clip's events
        # call its Attack.
        return {"class": "Animator", "fields": {
            "parameters": [{"name": "speed", "type": "float"}, {"name": "gethit", "type": "bool"},
                           {"name": "attack", "type": "bool"}],
            "states": [{"name": "Idle", "clip": "idle"}, {"name": "Walk", "clip": "walk"},
                       {"name": "Attack", "clip": "attack"}, {"name": "Hit", "clip": "gethit"}],
            "default_state": "Idle",
            "transitions": [
                {"from": "any state", "to": "Hit", "when": [["gethit", True]], "fade": 0.05},
                {"from": "Hit", "to": "Walk", "exit_time": 1, "fade": 0.1},
                {"from": "any state", "to": "Attack", "when": [["attack", True]], "fade": 0.1},
                {"from": "Attack", "to": "Walk", "when": [["attack", False]], "fade": 0.2},
                {"from": "Idle", "to": "Walk", "when": [["speed", ">", 0.1]], "fade": 0.2},
                {"from": "Walk", "to": "Idle", "when": [["speed", "<", 0.1]], "fade": 0.2}]}}

    def model(self):
        m = {"name": "Model"}
        if not self.roaming:
            m["components"] = [self.clip_player()]
        m["children"] = self.parts
        return m

    def template(self, classes):
        body = {"name": "Body", "tag": "Monster", "components": self.body_components(classes),
                "children": [self.model()]}
        if self.row["style"] == "ranged" and not self.roaming:
            body["children"].append(self.launch_point())
        holder = {"name": self.name}
        if "zapniObjekty" in classes:
            holder["components"] = [{"class": "zapniObjekty", "fields": {
                "VzdalenyObjekt": self.body, "BlizkyObjekt": f"{self.body}/Model"}}]
        holder["children"] = [body]
        return holder

    def shot(self):
        s = self.row["shot"]
        return {"name": f"{self.name} shot", "tag": "Projectile",
                "components": [{"class": "AIProjectile", "fields": {"speed": s["speed"], "lifetime": 3}}],
                "children": [{"name": "Glow", "scale": vec(s["size"], s["size"], s["size"]),
                              "components": [{"class": "MeshRenderer", "fields": {"mesh": "sphere", "color": s["color"] + [1]}}]}]}

    def corpse(self):
        # The body as it lies after the death clip, and the kill it reports.
        return {"name": f"{self.name} corpse",
                "components": [{"class": "CountsAsKill"}],
                "children": [{"name": "Model", "position": vec(0, 0.35 * min(self.w, self.h), 0), "rotation": [0, 0, 90],
                              "children": self.parts}]}


def dumps(value, indent=0, width=110):
    """JSON with short values on one line and long ones spread out, as the hand-made files are."""
    one = json.dumps(value)
    if len(one) + indent <= width or not isinstance(value, (dict, list)) or not value:
        return one
    pad = " " * (indent + 2)
    if isinstance(value, dict):
        items = [f"{pad}{json.dumps(k)}: {dumps(v, indent + 2, width)}" for k, v in value.items()]
        return "{\n" + ",\n".join(items) + "\n" + " " * indent + "}"
    items = [pad + dumps(v, indent + 2, width) for v in value]
    return "[\n" + ",\n".join(items) + "\n" + " " * indent + "]"


def splice_list(text, path, names):
    """Rewrites the "dinoNaInst" list of a scene's text, leaving every other byte as it was."""
    key = text.find('"dinoNaInst"')
    if key < 0:
        raise TableError(f"{path.name}: no \"dinoNaInst\"")
    open_at = text.index("[", key)
    depth = 0
    for close_at in range(open_at, len(text)):
        depth += {"[": 1, "]": -1}.get(text[close_at], 0)
        if depth == 0:
            break
    line_start = text.rfind("\n", 0, key) + 1
    indent = text[line_start:key]
    body = ",\n".join(f'{indent}  {{"template": {json.dumps(n)}}}' for n in names)
    return text[:open_at] + "[\n" + body + "\n" + indent + "]" + text[close_at + 1:]


def build_files(rows, classes):
    kinds = [Kind(r, classes) for r in rows]
    files = {}
    for k in kinds:
        files[TEMPLATES / f"{k.t}.json"] = dumps(k.template(classes)) + "\n"
        if k.row["style"] == "ranged" and "RangedAttackComponent" in classes:
            files[TEMPLATES / f"{k.t}_shot.json"] = dumps(k.shot()) + "\n"
        if k.roaming:
            files[TEMPLATES / f"{k.t}_corpse.json"] = dumps(k.corpse()) + "\n"
    clips = [c for k in kinds for c in k.clips()]
    files[ASSETS] = "{\n  \"animation_clips\": [\n" + ",\n".join("    " + json.dumps(c) for c in clips) + "\n  ]\n}\n"
    for scene in LEVEL_SCENES:
        files[scene] = splice_list(scene.read_text(), scene, [k.t for k in kinds])
    return files, kinds


def main():
    parser = argparse.ArgumentParser(description="Builds the monster kinds from content/monster_kinds.json.")
    parser.add_argument("--skip", action="append", default=[], metavar="CLASS",
                        help="build the templates without this class")
    parser.add_argument("--check", action="store_true", help="write nothing; exit 1 when a file would change")
    args = parser.parse_args()
    try:
        rows = read_table()
        classes = registered_classes() - set(args.skip)
        files, kinds = build_files(rows, classes)
    except (TableError, json.JSONDecodeError, KeyError, TypeError, ValueError) as e:
        print(f"make_monsters: {e}", file=sys.stderr)
        return 2
    if args.check:
        return write_or_check(files, "make_monsters", check=True)
    write_or_check(files, "make_monsters", check=False)
    missing = [c for c in ("zapniObjekty", "Obtiznost", "creeper", "Animator", "RangedAttackComponent") if c not in classes]
    if missing:
        print("make_monsters: built without (not registered, or skipped): " + ", ".join(missing))
    return 0


if __name__ == "__main__":
    sys.exit(main())
