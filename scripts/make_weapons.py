#!/usr/bin/env python3
"""Builds the player's 23 weapon objects from content/weapons.json.

Writes the weapon objects under "Player Root/Player/Camera/Weapon Root" of
content/templates/player_rig.json with the selector's list of all of them in index order; their
animation clips (and the chain material) into content/assets/weapons.json; their sounds into
content/sounds.json and the audio clip list; the HUD's aim and grenade buttons of the level scenes;
the test range's weapon cycler; and the range scenario that tries every weapon
(tests/scenarios/range_all_weapons.sim). Everything else in those files stays as it is, and
running it again writes the same files.

A weapon whose class no source file registers yet is left out (its entry in the lists stays
empty, so that every other weapon keeps its index); --skip CLASS leaves out more.

Usage: scripts/make_weapons.py [--skip CLASS ...] [--check]
"""

import argparse
import json
import re
import sys
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parent))
from content_files import registered_classes, write_or_check  # noqa: E402
from weapon_models import (CHAIN_MATERIAL, LAYER, MODELS, TableError, group, make_clip,  # noqa: E402
                           vec)

ROOT = Path(__file__).resolve().parent.parent
CONTENT = ROOT / "content"
TABLE = CONTENT / "weapons.json"
RIG = CONTENT / "templates" / "player_rig.json"
ASSETS = CONTENT / "assets" / "weapons.json"
SOUNDS = CONTENT / "sounds.json"
RANGE = CONTENT / "scenes" / "test_range.json"
# The level scenes whose on-screen aim and grenade buttons reach every weapon.
HUD_SCENES = [RANGE, CONTENT / "scenes" / "Hra.json"]
SCENARIO = ROOT / "tests" / "scenarios" / "range_all_weapons.sim"

HOLDER = "Player Root/Player/Camera/Weapon Root"
PLAYER = "Player Root/Player"
CAMERA = "Player Root/Player/Camera"
WEAPON_CAMERA = "Player Root/Player/Camera/Weapon Camera"
THROWER = HOLDER + "/Grenade Thrower"
RANGE_PARENT = "Level"
CYCLER = "Weapon cycler"
WEAPON_COUNT = 23
RETRACT = [0, -0.35, -0.1]
# The nine firearms the ammunition box tells apart by name.
REFERENCE_FIREARMS = ["arms@pistol", "arms@pistol2", "arms@smg", "arms@smg2", "arms@PDR",
                      "arms@CQ16", "arms@AMrifle", "arms@shotgun", "arms@m64C"]


def need(row, *keys):
    for k in keys:
        if k not in row:
            raise TableError(f"{row.get('object', row)}: \"{k}\" is missing")


class Weapon:
    """One row of the table: its object's paths, clips and sounds."""

    def __init__(self, row):
        self.row = row
        self.name = row["object"]
        self.path = f"{HOLDER}/{self.name}"
        kind = row["model"].get("kind")
        if kind not in MODELS:
            raise TableError(f"{self.name}: unknown model kind \"{kind}\"")
        self.model, self.refs = MODELS[kind](row["model"])
        self.clips = [make_clip(row, role, T, self.refs) for role, T in row["clips"].items()]
        self.extra_children = []

    def at(self, rel):
        return f"{self.path}/{rel}"

    def ref(self, key):
        if key not in self.refs:
            raise TableError(f"{self.name}: its model has no {key}")
        return self.at(self.refs[key])

    def clip(self, role):
        if role not in self.row["clips"]:
            raise TableError(f"{self.name}: clip \"{role}\" is missing")
        return f"{self.row['clip']}_{role}"

    def clips_of(self, prefix):
        return [self.clip(r) for r in self.row["clips"] if r.startswith(prefix)]

    def sound(self, role, fallback=None):
        s = self.row.get("sounds", {}).get(role, fallback)
        if s is None:
            raise TableError(f"{self.name}: sound \"{role}\" is missing")
        return s

    def audio_child(self, name):
        self.extra_children.append({"name": name, "layer": LAYER, "components": [{"class": "AudioSource"}]})
        return self.at(name)


# ---- each class's fields, in its declaration order ----------------------------------------

def firearm_fields(w, hitscan=True, shells=True, magazine_model=True, reload_clip=True):
    """genericShooter's fields; the other firearm classes drop or add their own."""
    r = w.row
    need(r, "magazine", "reserve", "speed", "aim_fov", "weapon_aim_fov", "recoil")
    f = {"normalposition": [0, 0, 0], "aimposition": r.get("aim_position", [-0.25, 0.19, -0.05]),
         "retractPos": RETRACT, "aimFOV": r["aim_fov"], "normalFOV": 65, "weaponnormalFOV": 32,
         "weaponaimFOV": r["weapon_aim_fov"], "speed": r["speed"], "myAudioSource": w.path,
         "fireAudioSource": w.at("Shot audio"), "emptySound": w.sound("empty", "empty_click"),
         "fireSound": w.sound("fire"), "readySound": w.sound("ready", "weapon_ready")}
    if reload_clip:
        f["reloadSound"] = w.sound("reload")
    f["ammoToReload"] = r["magazine"]
    if hitscan:
        need(r, "rays", "spread_hip", "spread_aim", "force", "damage", "range")
        f.update({"projectilecount": r["rays"], "inaccuracy": r["spread_hip"], "spreadNormal": r["spread_hip"],
                  "spreadAim": r["spread_aim"], "force": r["force"], "damage": r["damage"], "range": r["range"]})
    f["recoil"] = r["recoil"]
    f["fireAnim"] = w.clip("fire")
    if "fire_speed" in r:
        f["fireAnimSpeed"] = r["fire_speed"]
    if reload_clip:
        f["reloadAnim"] = w.clip("reload")
    f["readyAnim"] = w.clip("ready")
    f["hideAnim"] = w.clip("hide")
    if shells:
        need(r, "shell")
        f.update({"shell": {"template": r["shell"]}, "shellPos": w.ref("shellPos"),
                  "shellejectdelay": r.get("shell_delay", 0.0)})
    f["ammo"] = r["reserve"]
    f["currentammo"] = r.get("loaded", r["magazine"])
    if "muzzle" in w.refs:
        f["muzzle"] = w.ref("muzzle")
    if magazine_model:
        f["clipShell"] = w.ref("clipShell")
    f.update({"weaponcamera": WEAPON_CAMERA, "recoilCamera": CAMERA, "runXrotation": 20,
              "grenadethrower": THROWER})
    if hitscan:
        f["rayfirer"] = w.at("Ray Firer")
    f["player"] = PLAYER
    return f


def insert_after(fields, key, new):
    if key not in fields:
        raise TableError(f"no field \"{key}\" to place {', '.join(new)} after")
    out = {}
    for k, v in fields.items():
        out[k] = v
        if k == key:
            out.update(new)
    return out


def projectile_fields(w):
    need(w.row, "projectile")
    return {"projectile": {"template": w.row["projectile"]}, "projectilePos": w.ref("projectilePos")}


def numbered(w, name, paths):
    return {f"{name}{i + 1}": w.at(p) for i, p in enumerate(paths)}


def fields_genericShooter(w):
    return firearm_fields(w)


def fields_machinegun(w):
    return insert_after(firearm_fields(w, magazine_model=False), "ammoToReload",
                        numbered(w, "bullet", w.refs["bullets"]))


def fields_minigun(w):
    need(w.row, "spin")
    f = firearm_fields(w, magazine_model=False)
    f = insert_after(f, "fireAudioSource", {"servoAudioSource": w.audio_child("Motor audio")})
    f = insert_after(f, "fireSound", {"servosound": w.sound("servo")})
    f = insert_after(f, "reloadSound", {"barrels": w.ref("barrels"), "barrelrotatedirection": w.row["spin"]})
    return insert_after(f, "muzzle", {"shotinterval": w.row.get("shot_interval", 0.2)})


def fields_pulser(w):
    f = firearm_fields(w, hitscan=False, shells=False, magazine_model=False)
    return insert_after(f, "reloadSound", projectile_fields(w))


def fields_slugger(w):
    return insert_after(firearm_fields(w, hitscan=False), "reloadSound", projectile_fields(w))


def shell_by_shell(f, w):
    f = insert_after(f, "readySound", {"reloadonceSound": w.sound("reloadonce"),
                                       "reloadlastSound": w.sound("reloadlast")})
    return insert_after(f, "fireAnim", {"toreloadAnim": w.clip("toreload"), "reloadonceAnim": w.clip("reloadonce"),
                                        "reloadlastAnim": w.clip("reloadlast")})


def fields_shotgun(w):
    f = firearm_fields(w, magazine_model=False, reload_clip=False)
    f.pop("fireAnimSpeed", None)
    f = insert_after(f, "fireSound", {"pumpSound": w.sound("pump")})
    f = shell_by_shell(f, w)
    f = insert_after(f, "readyAnim", {"pumpAnim": w.clip("pump")})
    return insert_after(f, "ammoToReload", {"handshell": w.ref("handshell")})


def fields_sniper(w):
    return insert_after(firearm_fields(w), "readyAnim", {"ejectshellAnim": w.clip("ejectshell")})


def fields_revolver(w):
    f = firearm_fields(w, magazine_model=False, reload_clip=False)
    f = insert_after(f, "fireSound", {"toreloadSound": w.sound("toreload")})
    f = insert_after(f, "projectilecount", numbered(w, "bullet", w.refs["bullets"]))
    return shell_by_shell(f, w)


def fields_RPG(w):
    f = firearm_fields(w, hitscan=False, shells=False, magazine_model=False)
    muzzle = f.pop("muzzle")
    return insert_after(f, "recoil", {"rocket": w.ref("rocket"), **projectile_fields(w), "muzzle": muzzle})


def fields_crossbow(w):
    f = firearm_fields(w, hitscan=False, shells=False, magazine_model=False)
    f.pop("muzzle", None)
    return insert_after(f, "recoil", {"arrow": w.ref("arrow"), **projectile_fields(w)})


def fields_Thumper(w):
    return insert_after(firearm_fields(w, magazine_model=False), "currentammo",
                        {"muzzleLeft": w.ref("muzzleLeft"), "muzzleRight": w.ref("muzzleRight"),
                         "clipShellLeft": w.ref("clipShellLeft"), "clipShellRight": w.ref("clipShellRight")})


def strike_sounds(w):
    sounds = [s for k, s in sorted(w.row.get("sounds", {}).items()) if k.startswith("strike")]
    if not sounds:
        raise TableError(f"{w.name}: no strike sounds")
    return sounds


def melee_firer(w):
    r = w.row
    need(r, "damage", "speed")
    return {"inaccuracy": r.get("spread_hip", 0.02), "force": r.get("force", 500), "damage": r["damage"],
            "range": r.get("range", 2)}


def fields_knife(w):
    return {"normalposition": [0, 0, 0], "speed": w.row["speed"], "player": PLAYER,
            "myAudioSource": w.path, "fireAudioSource": w.at("Shot audio"), "fireSounds": strike_sounds(w),
            "readySound": w.sound("ready", "weapon_ready"),
            "fireAnimsA": w.clips_of("strikeA"), "fireAnimsB": w.clips_of("strikeB"),
            "hideA": w.clip("hideA"), "hideB": w.clip("hideB"), "readytoA": w.clip("readytoA"),
            "readytoB": w.clip("readytoB"), "switchA": w.clip("switchA"), "switchB": w.clip("switchB"),
            **melee_firer(w), "retractPos": RETRACT, "rayfirer": w.at("Ray Firer"), "grenadethrower": THROWER}


def fields_baseballbat(w):
    return {"normalposition": [0, 0, 0], "speed": w.row["speed"], "player": PLAYER, "weaponRoot": HOLDER,
            "myAudioSource": w.path, "fireAudioSource": w.at("Shot audio"), "fireSounds": strike_sounds(w),
            "readySound": w.sound("ready", "weapon_ready"), "fireAnimsA": w.clips_of("strikeA"),
            **melee_firer(w), "readyAnim": w.clip("ready"), "hideAnim": w.clip("hide"), "retractPos": RETRACT,
            "rayfirer": w.at("Ray Firer"), "grenadethrower": THROWER}


def fields_chainsaw(w):
    r = w.row
    need(r, "damage", "speed")
    # The blade's damage trigger: a volume over the bar reaching a little past its tip, clear of
    # the player's own capsule.
    w.extra_children.append({
        "name": "Blade collider", "position": vec(w.refs["offset"][0], w.refs["offset"][1] + 0.05,
                                                  w.refs["offset"][2] + w.refs["blade_z"] + 0.1),
        "components": [
            {"class": "BoxCollider", "fields": {"size": vec(0.2, 0.3, w.refs["blade_len"] + 0.2),
                                                "is_trigger": True}},
            {"class": "MeleeDamageTrigger", "fields": {"damage": r["damage"]}},
        ]})
    return {"bladecollider": w.at("Blade collider"), "normalposition": [0, 0, 0], "retractPos": RETRACT,
            "speed": r["speed"], "player": PLAYER, "myAudioSource": w.path, "blade": w.ref("blade"),
            "fireAudioSource": w.at("Shot audio"), "fireSound": w.sound("fire"),
            "readySound": w.sound("ready", "weapon_ready"), "fireAnim": w.clip("fire"),
            "fireAnimSpeed": r.get("fire_speed", 1), "idleAnim": w.clip("idle"),
            "idleAnimSpeed": r.get("idle_speed", 0.2), "readyAnim": w.clip("ready"), "hideAnim": w.clip("hide"),
            "weaponcamera": WEAPON_CAMERA, "grenadethrower": THROWER}


def fields_FlameThrower(w):
    r = w.row
    need(r, "fuel", "burn_rate", "damage", "reach", "speed")
    x, y, z = w.refs["point"]
    reach = r["reach"]
    # The flame: a damage volume reaching out from the nozzle, its particles and its sound.
    w.extra_children += [
        {"name": "Flame cone", "position": vec(x, y, z + reach / 2),
         "components": [{"class": "BoxCollider", "fields": {"size": vec(0.9, 0.9, reach), "is_trigger": True}},
                        {"class": "MeleeDamageTrigger", "fields": {"damage": r["damage"]}}]},
        {"name": "Flame particles", "position": vec(x, y, z + 0.03),
         "components": [{"class": "ParticleEmitter", "fields": {
             "play_on_awake": False, "looping": True, "rate": 90, "max_particles": 200, "lifetime": 0.4,
             "speed": reach / 0.4, "spread": 12, "size": 0.08, "end_size": 0.6, "color": [1, 0.8, 0.3, 1],
             "end_color": [0.8, 0.15, 0.05, 0], "gravity": -0.5}}]},
        {"name": "Flame sound", "layer": LAYER,
         "components": [{"class": "AudioSource", "fields": {"clip": w.sound("fire"), "loop": True}}]},
    ]
    return {"player": PLAYER, "flame": w.at("Flame cone"), "flame_particles": w.at("Flame particles"),
            "flame_sound": w.at("Flame sound"), "ammo": r["fuel"], "burn_rate": r["burn_rate"],
            "ready_anim": w.clip("ready"), "hide_anim": w.clip("hide"), "ready_audio": w.path,
            "ready_sound": w.sound("ready", "weapon_ready"), "normal_position": [0, 0, 0],
            "retract_position": RETRACT, "speed": r["speed"], "grenade_thrower": THROWER}


FIELDS = {name[len("fields_"):]: fn for name, fn in list(globals().items()) if name.startswith("fields_")}
# The on-screen buttons and the handler each calls on every weapon whose class has it.
HUD_BUTTONS = {"Controls/Aim/TouchButton": "aim1", "Controls/Grenade/TouchButton": "granat"}
HANDLERS = {
    "aim1": {"genericShooter", "machinegun", "minigun", "pulser", "slugger", "shotgun", "sniper", "revolver",
             "RPG", "crossbow", "Thumper"},
    "granat": {"genericShooter", "machinegun", "minigun", "pulser", "slugger", "shotgun", "sniper", "revolver",
               "RPG", "crossbow", "Thumper", "knife", "baseballbat", "chainsaw", "FlameThrower"},
}
# The classes whose object carries a hit-scan firer (the melee ones for their strike ray).
FIRER_CLASSES = {"genericShooter", "machinegun", "minigun", "shotgun", "sniper", "revolver", "Thumper",
                 "knife", "baseballbat"}


def weapon_object(w):
    cls = w.row["class"]
    if cls not in FIELDS:
        raise TableError(f"{w.name}: no fields known for class \"{cls}\"")
    fields = FIELDS[cls](w)
    children = [group("Model", w.model),
                {"name": "Shot audio", "layer": LAYER, "components": [{"class": "AudioSource"}]}]
    if cls in FIRER_CLASSES:
        firer = {"name": "Ray Firer", "position": vec(*w.refs["point"])}
        if "firer_rotation" in w.refs:
            firer["rotation"] = vec(*w.refs["firer_rotation"])
        firer["components"] = [{"class": "HitscanFirer", "fields": {"layer_mask": 255}}]
        children.append(firer)
    children.extend(w.extra_children)
    return {"name": w.name, "layer": LAYER, "active": False,
            "components": [{"class": cls, "fields": fields},
                           {"class": "Animation", "fields": {"clips": [c["name"] for c in w.clips]}},
                           {"class": "AudioSource"}],
            "children": children}


# ---- reading and writing ------------------------------------------------------------------

def read_table():
    table = json.loads(TABLE.read_text())
    rows = table.get("weapons")
    if not isinstance(rows, list) or len(rows) != WEAPON_COUNT:
        raise TableError(f"the table must list {WEAPON_COUNT} weapons")
    names, prefixes = set(), set()
    for i, row in enumerate(rows):
        need(row, "index", "object", "class", "display", "price", "level", "description", "clip", "clips", "model")
        if row["index"] != i:
            raise TableError(f"row {i} has index {row['index']}; the rows go in index order")
        if not re.fullmatch(r"arms@[A-Za-z0-9]+", row["object"]):
            raise TableError(f"{row['object']}: weapon objects are named arms@<letters and digits>")
        if row["object"] in names or row["clip"] in prefixes:
            raise TableError(f"{row['object']}: its name or clip prefix is used twice")
        names.add(row["object"])
        prefixes.add(row["clip"])
    for name in REFERENCE_FIREARMS:
        if not any(r["object"] == name and r["class"] == "genericShooter" for r in rows):
            raise TableError(f"{name} must be a genericShooter row")
    return table




def dump_sections(data):
    """Asset tables: one entry a line."""
    out = ["{"]
    for n, (key, entries) in enumerate(data.items()):
        out.append(f"  {json.dumps(key)}: [")
        out += ["    " + json.dumps(e) + ("," if i + 1 < len(entries) else "") for i, e in enumerate(entries)]
        out.append("  ]" + ("," if n + 1 < len(data) else ""))
    return "\n".join(out + ["}"]) + "\n"


def dump_sounds(data):
    if set(data) != {"recipes", "clips"}:
        raise TableError("sounds.json holds sections other than recipes and clips")
    out = ["{", '  "recipes": {']
    recipes = data["recipes"]
    for n, (name, r) in enumerate(recipes.items()):
        tail = "," if n + 1 < len(recipes) else ""
        if set(r) == {"layers"}:
            out.append(f"    {json.dumps(name)}: " + '{"layers": [')
            out += ["      " + json.dumps(l) + ("," if i + 1 < len(r["layers"]) else "")
                    for i, l in enumerate(r["layers"])]
            out.append("    ]}" + tail)
        else:
            out.append(f"    {json.dumps(name)}: {json.dumps(r)}{tail}")
    out += ["  },", '  "clips": {']
    clips = data["clips"]
    out += [f"    {json.dumps(k)}: {json.dumps(c)}" + ("," if n + 1 < len(clips) else "")
            for n, (k, c) in enumerate(clips.items())]
    return "\n".join(out + ["  }", "}"]) + "\n"


def find(node, path):
    for name in path.split("/"):
        node = next((c for c in node.get("children", []) if c.get("name") == name), None)
        if node is None:
            raise TableError(f"no object \"{path}\"")
    return node


def fields_of(obj, cls):
    c = next((c for c in obj.get("components", []) if c.get("class") == cls), None)
    if c is None:
        raise TableError(f"\"{obj.get('name')}\" has no {cls}")
    return c.setdefault("fields", {})


def merge_sounds(table, assets, sounds):
    new = table.get("new_sounds", {})
    sounds["recipes"].update(new.get("recipes", {}))
    audio = assets.setdefault("audio_clips", [])
    for name, clip in new.get("clips", {}).items():
        if "length" not in clip:
            raise TableError(f"sound \"{name}\" needs a length")
        entry = {k: v for k, v in clip.items() if k != "length"}
        if entry.get("recipe") not in sounds["recipes"]:
            raise TableError(f"sound \"{name}\": no recipe \"{entry.get('recipe')}\"")
        sounds["clips"][name] = entry
        listed = next((a for a in audio if a["name"] == name), None)
        if listed:
            listed["length"] = clip["length"]
        else:
            audio.append({"name": name, "length": clip["length"]})


def build(table, skip):
    rows = table["weapons"]
    built = {}
    for row in rows:
        if row["class"] not in skip:
            w = Weapon(row)
            built[row["index"]] = (w, weapon_object(w))
    weapon_list = [f"{HOLDER}/{rows[i]['object']}" if i in built else None for i in range(WEAPON_COUNT)]

    # The rig: the weapons first, in index order, then the holder's other children as they were.
    rig = json.loads(RIG.read_text())
    holder = find(rig, HOLDER.split("/", 1)[1])
    others = [c for c in holder.get("children", []) if not str(c.get("name", "")).startswith("arms@")]
    holder["children"] = [built[i][1] for i in sorted(built)] + others
    fields_of(find(rig, PLAYER.split("/", 1)[1]), "weaponselector")["Weapons"] = weapon_list

    # Clips: the table's first, then the other clips as they were.
    assets = json.loads(ASSETS.read_text())
    prefixes = tuple(r["clip"] + "_" for r in rows)
    assets["animation_clips"] = [c for i in sorted(built) for c in built[i][0].clips] + [
        c for c in assets.get("animation_clips", []) if not c["name"].startswith(prefixes)]
    sounds = json.loads(SOUNDS.read_text())
    merge_sounds(table, assets, sounds)
    for i in sorted(built):
        for s in built[i][0].row.get("sounds", {}).values():
            if s not in sounds["clips"]:
                raise TableError(f"{rows[i]['object']}: no sound clip \"{s}\"")
    materials = [m for m in assets.get("materials", []) if m["name"] != CHAIN_MATERIAL]
    materials.append({"name": CHAIN_MATERIAL, "color": [0.7, 0.7, 0.72, 1], "floats": {"_panning": 0}})
    assets["materials"] = materials
    files = {RIG: json.dumps(rig, indent=1) + "\n", ASSETS: dump_sections(assets), SOUNDS: dump_sounds(sounds)}

    bindings = hud_bindings(rows, built)
    for path in HUD_SCENES:
        if path.exists() and path != RANGE:
            files[path] = splice_bindings(path.read_text(), bindings, path)
    # The range's weapon cycler goes through the whole list.
    scene = json.loads(RANGE.read_text())
    hud = next((o for o in scene["objects"] if o.get("instance") == "hud"), None)
    if hud is not None:
        for button, entries in bindings.items():
            hud.setdefault("overrides", {}).setdefault(button, {})["on_press"] = entries
    cycler = next((o for o in scene["objects"] if o.get("name") == CYCLER), None)
    if cycler is not None:
        fields_of(cycler, "WeaponCycler")["weapons"] = [f"{RANGE_PARENT}/{p}" if p else None for p in weapon_list]
    files[RANGE] = json.dumps(scene, indent=1) + "\n"
    files[SCENARIO] = scenario(rows, built)
    return files


def hud_bindings(rows, built):
    return {button: [{"target": f"{RANGE_PARENT}/{HOLDER}/{rows[i]['object']}", "handler": handler}
                     for i in sorted(built) if rows[i]["class"] in HANDLERS[handler]]
            for button, handler in HUD_BUTTONS.items()}


def splice_bindings(text, bindings, path):
    """Rewrites the buttons' "on_press" lists in a scene's text, in the text's own layout, leaving
    every other byte as it was."""
    for button, entries in bindings.items():
        key = text.find(json.dumps(button) + ":")
        start = text.find('"on_press"', key) if key >= 0 else -1
        if start < 0:
            raise TableError(f"{path.name}: no \"on_press\" of \"{button}\"")
        open_at = text.index("[", start)
        depth, close_at = 0, open_at
        for close_at in range(open_at, len(text)):
            depth += {"[": 1, "]": -1}.get(text[close_at], 0)
            if depth == 0:
                break
        line_start = text.rfind("\n", 0, start) + 1
        indent = text[line_start:start]
        if "\n" in text[open_at:close_at] and text[open_at + 1:close_at].strip().startswith("{\"target"):
            # One entry a line.
            body = ",\n".join(indent + "  " + json.dumps(e) for e in entries)
            new = "[\n" + body + "\n" + indent + "]" if entries else "[]"
        else:
            new = json.dumps(entries, indent=1).replace("\n", "\n" + indent) if entries else "[]"
        text = text[:open_at] + new + text[close_at + 1:]
    return text


# Weapons that must stand at the target to reach it, and those that need longer to start firing.
CLOSE_CLASSES = {"knife", "baseballbat", "chainsaw", "FlameThrower"}
SLOW_CLASSES = {"minigun", "sniper", "RPG"}


def scenario(rows, built):
    """The range scenario that draws every weapon with the cycler key and hits target 4 with it."""
    weapon = '"Level/' + HOLDER + '/'
    target = '"Level/Targets/Target 4"'
    out = ["# Every weapon of the test range in turn, drawn with the cycler key: each is put in hand",
           "# through the selector's switch, fires or strikes at target 4 straight ahead and takes health",
           "# off it. Melee weapons and the flame thrower walk up to the target first. Written by",
           "# scripts/make_weapons.py from content/weapons.json.",
           "seed 11", "pref set int firstweapon 0", "pref set int secondweapon 2", "pref set int thirdweapon 4",
           "load test_range", "step 160 0.02"]
    for n, i in enumerate(sorted(built)):
        r = rows[i]
        out.append(f"# {i}: {r['object']} ({r['class']})")
        if n:
            out += ["tap NextRangeWeapon", "step 100 0.02"]
        out += [f'expect active {weapon}{r["object"]}" eq true',
                f'place "Level/{PLAYER}" 0 0 {10.6 if r["class"] in CLOSE_CLASSES else 0}',
                '# The view back level after the last weapon\'s recoil.',
                f'set "Level/{CAMERA}" camerarotate.rotationY 0',
                f"set {target} PlayerStats.health 100000",
                "touch Shoot hold", f"step {110 if r['class'] in SLOW_CLASSES else 60} 0.02", "touch Shoot release",
                f"expect get {target} PlayerStats.health lt 100000"]
        if r.get("magazine", 100) <= 2:
            out += ["# Its reload locks switching until it ends.", "step 150 0.02"]
    out += ["# Round to the start of the list.", "tap NextRangeWeapon", "step 100 0.02",
            f'expect active {weapon}{rows[min(built)]["object"]}" eq true']
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser(description="Builds the weapon objects from content/weapons.json.")
    parser.add_argument("--skip", action="append", default=[], metavar="CLASS",
                        help="leave out the weapons of this class")
    parser.add_argument("--check", action="store_true", help="write nothing; exit 1 when a file would change")
    args = parser.parse_args()
    try:
        table = read_table()
        registered = registered_classes()
        skip = set(args.skip) | {r["class"] for r in table["weapons"] if r["class"] not in registered}
        files = build(table, skip)
    except (TableError, json.JSONDecodeError, KeyError, TypeError) as e:
        print(f"make_weapons: {e}", file=sys.stderr)
        return 2
    if args.check:
        return write_or_check(files, "make_weapons", check=True)
    write_or_check(files, "make_weapons", check=False)
    left_out = [r["object"] for r in table["weapons"] if r["class"] in skip]
    if left_out:
        print("make_weapons: left out (class not registered, or skipped): " + ", ".join(left_out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
