"""The weapons' first-person models from boxes, cylinders and spheres, and their clips' motion.

Used by make_weapons.py. Each model builder returns the children of the weapon's "Model" object
and the places the weapon's fields point at, as paths under the weapon object (muzzle flash,
magazine, case exit, the firer's or launcher's point, and the class's own parts).
"""

import math

LAYER = 8
SKIN = [0.85, 0.65, 0.5, 1]
FLASH = [1, 0.85, 0.3, 1]
BRASS = [0.85, 0.65, 0.2, 1]
CHAIN_MATERIAL = "chainsaw_chain"


class TableError(Exception):
    pass


def num(v):
    """Rounds a computed measure so that the files hold short, stable numbers."""
    if isinstance(v, int):
        return v
    return round(float(v), 5)


def vec(*v):
    return [num(x) for x in v]


def rgba(c, k=1.0):
    return [num(min(1.0, x * k)) for x in c[:3]] + [1]


def part(name, mesh, pos, scale, color, rot=None, active=None, material=None, children=None):
    fields = {"mesh": mesh, "color": color}
    if material:
        fields["material"] = material
    o = {"name": name, "layer": LAYER, "position": vec(*pos), "scale": vec(*scale),
         "components": [{"class": "MeshRenderer", "fields": fields}]}
    if rot is not None:
        o["rotation"] = vec(*rot)
    if active is not None:
        o["active"] = active
    if children:
        o["children"] = children
    return o


def group(name, children, pos=None, rot=None):
    o = {"name": name, "layer": LAYER}
    if pos is not None:
        o["position"] = vec(*pos)
    if rot is not None:
        o["rotation"] = vec(*rot)
    o["children"] = children
    return o


def marker(name, pos):
    return {"name": name, "layer": LAYER, "position": vec(*pos)}


def hands(right, left):
    return group("Hands", [part("Right hand", "box", right, (0.07, 0.08, 0.1), SKIN),
                           part("Left hand", "box", left, (0.07, 0.07, 0.1), SKIN)])


def barrel(name, pos, half_length, radius, color):
    return part(name, "cylinder", pos, (radius, half_length, radius), color, rot=(90, 0, 0))


def flash(pos, name="Muzzle flash"):
    return part(name, "sphere", pos, (0.09, 0.09, 0.14), FLASH, active=False)


def cartridge(name, pos, rot=(90, 0, 0), size=(0.014, 0.02, 0.014)):
    return part(name, "cylinder", pos, size, BRASS, rot=rot)


def grip(L, dark, z=None, tilt=15):
    return part("Grip", "box", (0, -0.08, -L / 4 if z is None else z), (0.045, 0.11, 0.05), dark, rot=(tilt, 0, 0))


def stock(L, color, size=(0.05, 0.09, 0.2)):
    return part("Stock", "box", (0, -0.02, -(L / 2 + size[2] / 2)), size, color)


# ---- models -------------------------------------------------------------------------------

def model_firearm(m, kind):
    """The reference firearms: pistol, smg, rifle and shotgun bodies."""
    L, bl, c = m["length"], m["barrel"], m["color"]
    dark = rgba(c, 0.6)
    h = 0.09 if kind == "pistol" else 0.1
    muzzle_z = L / 2 + 2 * bl
    parts = [part("Body", "box", (0, 0, 0), (0.06, h, L), rgba(c))]
    if kind == "rifle":
        parts.append(stock(L, dark))
        parts.append(part("Sight", "box", (0, 0.07, 0), (0.03, 0.04, 0.12), dark))
    if kind == "shotgun":
        parts.append(part("Pump", "box", (0, -0.03, 0.3 * L), (0.06, 0.05, 0.14), [0.45, 0.3, 0.15, 1]))
    parts.append(grip(L, dark))
    parts.append(barrel("Barrel", (0, 0.02, L / 2 + bl), bl, 0.03, dark))
    mag_z = -L / 4 if kind in ("pistol", "smg") else 0.1 * L
    parts.append(part("Magazine", "box", (0, -0.1, mag_z), m.get("magazine", (0.04, 0.13, 0.06)), dark))
    parts.append(flash((0, 0.02, muzzle_z + 0.04)))
    parts.append(marker("Shell Pos", (0.04, 0.04, 0.0)))
    parts.append(hands((0.0, -0.1, -L / 4 - 0.02), (-0.02, -0.06, 0.3 * L)))
    return parts, {"muzzle": "Model/Muzzle flash", "clipShell": "Model/Magazine",
                   "shellPos": "Model/Shell Pos", "point": (0, 0.02, muzzle_z)}


def model_machinegun(m):
    L, bl, c = m["length"], m["barrel"], m["color"]
    dark = rgba(c, 0.6)
    muzzle_z = L / 2 + 2 * bl
    # The belt hangs from the feed on the left; bullet1, nearest the feed, goes last.
    belt = [cartridge(f"bullet{i + 1}", (-0.06 - 0.012 * i, -0.02 - 0.02 * i, 0.05), rot=(0, 0, 90),
                      size=(0.012, 0.03, 0.012)) for i in range(8)]
    parts = [
        part("Body", "box", (0, 0, 0), (0.08, 0.12, L), rgba(c)),
        stock(L, dark, (0.06, 0.1, 0.2)),
        part("Feed cover", "box", (0, 0.075, 0.05), (0.085, 0.03, 0.16), dark),
        part("Ammo box", "box", (-0.04, -0.17, 0.05), (0.1, 0.12, 0.14), [0.3, 0.32, 0.2, 1]),
        grip(L, dark),
        barrel("Barrel", (0, 0.02, L / 2 + bl), bl, 0.035, dark),
        part("Bipod left", "box", (-0.04, -0.1, L / 2 + bl), (0.012, 0.16, 0.012), dark, rot=(0, 0, 15)),
        part("Bipod right", "box", (0.04, -0.1, L / 2 + bl), (0.012, 0.16, 0.012), dark, rot=(0, 0, -15)),
        group("Belt", belt),
        flash((0, 0.02, muzzle_z + 0.04)),
        marker("Shell Pos", (0.05, 0.04, 0.0)),
        hands((0.0, -0.1, -L / 4 - 0.02), (-0.02, -0.07, 0.25 * L)),
    ]
    return parts, {"muzzle": "Model/Muzzle flash", "shellPos": "Model/Shell Pos", "point": (0, 0.02, muzzle_z),
                   "bullets": [f"Model/Belt/bullet{i + 1}" for i in range(8)]}


def model_minigun(m):
    L, bl, c = m["length"], m["barrel"], m["color"]
    dark = rgba(c, 0.6)
    front = L / 2
    spin = []
    for i in range(6):
        a = math.radians(60 * i)
        spin.append(barrel(f"Barrel {i + 1}", (0.035 * math.cos(a), 0.035 * math.sin(a), bl + 0.05),
                           bl + 0.05, 0.014, dark))
    spin.append(part("Barrel clamp", "cylinder", (0, 0, 2 * bl), (0.055, 0.01, 0.055), rgba(c), rot=(90, 0, 0)))
    muzzle_z = front + 2 * bl + 0.1
    parts = [
        part("Body", "box", (0, 0, 0), (0.12, 0.13, L), rgba(c)),
        part("Motor", "cylinder", (0, 0, front - 0.02), (0.07, 0.04, 0.07), dark, rot=(90, 0, 0)),
        part("Carry handle", "box", (0, 0.1, 0), (0.03, 0.03, 0.25), dark),
        part("Grip", "box", (0, -0.1, -L / 4), (0.045, 0.11, 0.05), dark, rot=(15, 0, 0)),
        part("Ammo box", "box", (-0.1, -0.08, -0.05), (0.08, 0.14, 0.18), [0.3, 0.32, 0.2, 1]),
        group("Barrels", spin, pos=(0, 0, front)),
        flash((0, 0, muzzle_z + 0.04)),
        marker("Shell Pos", (0.07, 0.0, 0.0)),
        hands((0.0, -0.11, -L / 4 - 0.02), (-0.02, 0.09, 0.05)),
    ]
    # The class holds the gun tilted 10 degrees up; its firer is turned back down to the sights.
    return parts, {"muzzle": "Model/Muzzle flash", "shellPos": "Model/Shell Pos", "point": (0, 0, muzzle_z),
                   "firer_rotation": (10, 0, 0), "barrels": "Model/Barrels"}


def model_pulser(m):
    L, bl, c = m["length"], m["barrel"], m["color"]
    dark = rgba(c, 0.6)
    glow = [0.4, 0.9, 1.0, 1]
    muzzle_z = L / 2 + 2 * bl
    coils = [part(f"Coil {i + 1}", "cylinder", (0, 0.02, L / 2 - 0.05 - 0.09 * i), (0.07, 0.015, 0.07), glow,
                  rot=(90, 0, 0)) for i in range(3)]
    parts = [
        part("Body", "box", (0, 0, 0), (0.07, 0.1, L), rgba(c)),
        *coils,
        part("Cell", "box", (0, -0.1, -0.02), (0.05, 0.1, 0.08), glow),
        grip(L, dark),
        barrel("Emitter", (0, 0.02, L / 2 + bl), bl, 0.04, dark),
        part("Muzzle flash", "sphere", (0, 0.02, muzzle_z + 0.03), (0.1, 0.1, 0.1), glow, active=False),
        marker("Projectile Pos", (0, 0.02, muzzle_z + 0.08)),
        hands((0.0, -0.1, -L / 4 - 0.02), (-0.02, -0.06, 0.25 * L)),
    ]
    return parts, {"muzzle": "Model/Muzzle flash", "projectilePos": "Model/Projectile Pos",
                   "clipShell": "Model/Cell", "point": (0, 0.02, muzzle_z)}


def model_slugger(m):
    L, bl, c = m["length"], m["barrel"], m["color"]
    dark = rgba(c, 0.6)
    muzzle_z = L / 2 + 2 * bl
    parts = [
        part("Body", "box", (0, 0, 0), (0.08, 0.12, L), rgba(c)),
        stock(L, dark, (0.06, 0.1, 0.2)),
        grip(L, dark),
        barrel("Barrel", (0, 0.02, L / 2 + bl), bl, 0.05, dark),
        part("Muzzle brake", "box", (0, 0.02, muzzle_z - 0.02), (0.11, 0.06, 0.05), dark),
        part("Magazine", "box", (0, -0.12, 0.1 * L), (0.06, 0.12, 0.09), dark),
        flash((0, 0.02, muzzle_z + 0.05)),
        marker("Projectile Pos", (0, 0.02, muzzle_z + 0.1)),
        marker("Shell Pos", (0.05, 0.05, 0.0)),
        hands((0.0, -0.11, -L / 4 - 0.02), (-0.02, -0.07, 0.3 * L)),
    ]
    return parts, {"muzzle": "Model/Muzzle flash", "clipShell": "Model/Magazine", "shellPos": "Model/Shell Pos",
                   "projectilePos": "Model/Projectile Pos", "point": (0, 0.02, muzzle_z)}


def model_pump(m):
    L, bl, c = m["length"], m["barrel"], m["color"]
    dark = rgba(c, 0.6)
    wood = [0.45, 0.3, 0.15, 1]
    muzzle_z = L / 2 + 2 * bl
    parts = [
        part("Body", "box", (0, 0, -0.05), (0.06, 0.1, L * 0.6), rgba(c)),
        part("Stock", "box", (0, -0.03, -(L * 0.3 + 0.18)), (0.05, 0.1, 0.26), wood),
        grip(L, wood, z=-L * 0.22, tilt=20),
        barrel("Barrel", (0, 0.025, L / 2 + bl - 0.15), bl + 0.15, 0.025, dark),
        barrel("Tube magazine", (0, -0.025, L / 2 - 0.05), 0.18, 0.02, dark),
        part("Pump", "box", (0, -0.03, L / 2), (0.065, 0.06, 0.16), wood),
        part("Hand shell", "cylinder", (-0.06, -0.09, 0.05), (0.02, 0.035, 0.02), [0.75, 0.12, 0.1, 1],
             rot=(90, 0, 0), active=False),
        flash((0, 0.025, muzzle_z + 0.04)),
        marker("Shell Pos", (0.04, 0.04, 0.0)),
        hands((0.0, -0.1, -L * 0.22 - 0.02), (-0.02, -0.06, L / 2)),
    ]
    return parts, {"muzzle": "Model/Muzzle flash", "shellPos": "Model/Shell Pos", "handshell": "Model/Hand shell",
                   "pump": "Model/Pump", "pump_z": L / 2, "point": (0, 0.025, muzzle_z)}


def model_sniper(m):
    L, bl, c = m["length"], m["barrel"], m["color"]
    dark = rgba(c, 0.6)
    muzzle_z = L / 2 + 2 * bl
    bolt = group("Bolt", [part("Bolt handle", "box", (0.04, 0, 0), (0.06, 0.015, 0.015), dark),
                          part("Bolt knob", "sphere", (0.075, 0, 0), (0.025, 0.025, 0.025), dark)],
                 pos=(0.03, 0.04, -0.1))
    parts = [
        part("Body", "box", (0, 0, 0), (0.06, 0.1, L), rgba(c)),
        stock(L, rgba(c, 0.8), (0.055, 0.12, 0.25)),
        part("Scope", "cylinder", (0, 0.1, 0), (0.035, 0.14, 0.035), [0.08, 0.08, 0.08, 1], rot=(90, 0, 0)),
        part("Scope lens", "cylinder", (0, 0.1, 0.14), (0.03, 0.004, 0.03), [0.3, 0.5, 0.7, 1], rot=(90, 0, 0)),
        grip(L, dark),
        barrel("Barrel", (0, 0.02, L / 2 + bl), bl, 0.022, dark),
        part("Magazine", "box", (0, -0.09, 0.02), (0.04, 0.07, 0.08), dark),
        bolt,
        flash((0, 0.02, muzzle_z + 0.04)),
        marker("Shell Pos", (0.04, 0.04, -0.05)),
        hands((0.0, -0.1, -L / 4 - 0.02), (-0.02, -0.06, 0.3 * L)),
    ]
    return parts, {"muzzle": "Model/Muzzle flash", "clipShell": "Model/Magazine", "shellPos": "Model/Shell Pos",
                   "bolt": "Model/Bolt", "bolt_z": -0.1, "point": (0, 0.02, muzzle_z)}


def model_revolver(m):
    L, bl, c = m["length"], m["barrel"], m["color"]
    dark = rgba(c, 0.6)
    muzzle_z = L / 2 + 2 * bl
    rounds = []
    for i in range(6):
        a = math.radians(60 * i + 30)
        rounds.append(cartridge(f"bullet{i + 1}", (0.025 * math.cos(a), 0.025 * math.sin(a), -0.035)))
    drum = group("Cylinder", [part("Drum", "cylinder", (0, 0, 0), (0.045, 0.03, 0.045), dark, rot=(90, 0, 0)),
                              *rounds], pos=(0, 0.0, 0.02))
    parts = [
        part("Frame", "box", (0, 0.01, 0), (0.04, 0.07, L), rgba(c)),
        drum,
        grip(L, [0.4, 0.25, 0.12, 1], z=-L / 2 + 0.01, tilt=20),
        barrel("Barrel", (0, 0.025, L / 2 + bl), bl, 0.018, dark),
        part("Hammer", "box", (0, 0.05, -L / 2 + 0.01), (0.015, 0.03, 0.02), dark),
        flash((0, 0.025, muzzle_z + 0.04)),
        marker("Shell Pos", (0.0, 0.0, 0.0)),
        hands((0.0, -0.1, -L / 2 - 0.01), (-0.03, -0.08, -L / 2 + 0.02)),
    ]
    return parts, {"muzzle": "Model/Muzzle flash", "shellPos": "Model/Shell Pos", "point": (0, 0.025, muzzle_z),
                   "bullets": [f"Model/Cylinder/bullet{i + 1}" for i in range(6)]}


def model_rpg(m):
    L, c = m["length"], m["color"]
    dark = rgba(c, 0.6)
    rocket = group("Rocket", [
        part("Warhead", "sphere", (0, 0, 0.06), (0.09, 0.09, 0.18), [0.35, 0.38, 0.3, 1]),
        part("Warhead tip", "sphere", (0, 0, 0.14), (0.03, 0.03, 0.06), [0.6, 0.2, 0.15, 1]),
        part("Rocket neck", "cylinder", (0, 0, -0.03), (0.035, 0.04, 0.035), dark, rot=(90, 0, 0)),
    ], pos=(0, 0.02, L / 2 + 0.02))
    parts = [
        part("Tube", "cylinder", (0, 0.02, 0), (0.06, L / 2, 0.06), rgba(c), rot=(90, 0, 0)),
        part("Sight", "box", (-0.06, 0.08, 0.1), (0.02, 0.06, 0.05), dark),
        grip(L, dark, z=-0.05),
        part("Front grip", "box", (0, -0.08, 0.18), (0.04, 0.1, 0.045), dark),
        rocket,
        flash((0, 0.02, -L / 2 - 0.05)),
        marker("Projectile Pos", (0, 0.02, L / 2 + 0.25)),
        hands((0.0, -0.1, -0.07), (-0.02, -0.08, 0.18)),
    ]
    return parts, {"muzzle": "Model/Muzzle flash", "rocket": "Model/Rocket",
                   "projectilePos": "Model/Projectile Pos", "point": (0, 0.02, L / 2)}


def model_crossbow(m):
    L, c = m["length"], m["color"]
    dark = [0.15, 0.15, 0.16, 1]
    parts = [
        part("Stock", "box", (0, 0, -0.05), (0.05, 0.07, L), rgba(c)),
        part("Limbs", "box", (0, 0.02, L / 2 - 0.08), (0.6, 0.025, 0.04), dark),
        part("String", "box", (0, 0.035, L / 2 - 0.2), (0.55, 0.006, 0.006), [0.9, 0.9, 0.85, 1]),
        grip(L, rgba(c, 0.7), tilt=20),
        part("Arrow", "cylinder", (0, 0.05, L / 2 - 0.12), (0.008, 0.2, 0.008), [0.6, 0.5, 0.3, 1], rot=(90, 0, 0),
             children=[part("Arrow head", "sphere", (0, 1.05, 0), (1.6, 0.12, 1.6), [0.7, 0.7, 0.75, 1])]),
        marker("Projectile Pos", (0, 0.05, L / 2 + 0.12)),
        hands((0.0, -0.1, -L / 4 - 0.02), (-0.02, -0.04, 0.12)),
    ]
    return parts, {"arrow": "Model/Arrow", "projectilePos": "Model/Projectile Pos", "point": (0, 0.05, L / 2)}


def model_thumper(m):
    L, bl, c = m["length"], m["barrel"], m["color"]
    dark = rgba(c, 0.6)
    muzzle_z = L / 2 + 2 * bl
    parts = [
        part("Body", "box", (0, -0.04, 0), (0.14, 0.08, L), rgba(c)),
        stock(L, dark, (0.06, 0.1, 0.2)),
        grip(L, dark),
        # Two fat barrels side by side on top of the body, running its length.
        barrel("Barrel left", (-0.04, 0.02, bl), L / 2 + bl, 0.035, dark),
        barrel("Barrel right", (0.04, 0.02, bl), L / 2 + bl, 0.035, dark),
        part("Shell left", "cylinder", (-0.04, 0.02, -L / 2 - 0.01), (0.032, 0.015, 0.032), BRASS, rot=(90, 0, 0)),
        part("Shell right", "cylinder", (0.04, 0.02, -L / 2 - 0.01), (0.032, 0.015, 0.032), BRASS, rot=(90, 0, 0)),
        flash((-0.04, 0.02, muzzle_z + 0.04), name="Muzzle left"),
        flash((0.04, 0.02, muzzle_z + 0.04), name="Muzzle right"),
        marker("Shell Pos", (0.0, 0.05, -L / 2)),
        hands((0.0, -0.1, -L / 4 - 0.02), (-0.05, -0.06, 0.3 * L)),
    ]
    return parts, {"muzzleLeft": "Model/Muzzle left", "muzzleRight": "Model/Muzzle right",
                   "clipShellLeft": "Model/Shell left", "clipShellRight": "Model/Shell right",
                   "shellPos": "Model/Shell Pos", "point": (0, 0.02, muzzle_z)}


def model_knife(m):
    L, c = m["length"], m["color"]
    knife = [
        part("Handle", "box", (0, 0, -0.04), (0.035, 0.03, 0.1), [0.12, 0.12, 0.12, 1]),
        part("Guard", "box", (0, 0, 0.015), (0.07, 0.012, 0.015), [0.3, 0.3, 0.32, 1]),
        # The blade lies flat, so its face shows from the player's eye.
        part("Blade", "box", (0, 0, 0.02 + L / 2), (0.04, 0.005, L), rgba(c)),
        part("Blade tip", "sphere", (0, 0, 0.02 + L), (0.03, 0.005, 0.05), rgba(c)),
        part("Right hand", "box", (0.0, -0.02, -0.05), (0.07, 0.07, 0.09), SKIN),
    ]
    return [group("Knife", knife, pos=(-0.02, 0.02, 0.0), rot=(-15, -12, 0))], {"point": (0, 0, 0.1)}


def model_bat(m):
    L, c = m["length"], m["color"]
    handle = [0.2, 0.15, 0.1, 1]
    parts = [
        part("Handle", "cylinder", (0, 0, 0), (0.025, 0.12, 0.025), handle),
        part("Barrel", "cylinder", (0, 0.12 + L / 4, 0), (0.045, L / 4, 0.045), rgba(c)),
        part("End", "sphere", (0, 0.12 + L / 2, 0), (0.05, 0.03, 0.05), rgba(c)),
        part("Knob", "cylinder", (0, -0.125, 0), (0.032, 0.008, 0.032), handle),
        group("Hands", [part("Right hand", "box", (0.0, -0.05, 0), (0.08, 0.1, 0.08), SKIN),
                        part("Left hand", "box", (0.0, 0.06, 0), (0.08, 0.1, 0.08), SKIN)]),
    ]
    # Held up over the shoulder, swung down and across.
    return [group("Bat", parts, pos=(0.05, 0, -0.1), rot=(-30, 0, -20))], {"point": (0, 0, 0.1)}


def model_chainsaw(m):
    L, c = m["length"], m["color"]
    dark = [0.15, 0.15, 0.16, 1]
    steel = [0.7, 0.7, 0.72, 1]
    blade_z = 0.13 + L / 2
    saw = [
        part("Engine", "box", (0, 0, 0), (0.12, 0.12, 0.22), rgba(c)),
        part("Rear handle", "box", (0, 0.02, -0.16), (0.04, 0.09, 0.1), dark),
        part("Top handle", "box", (0, 0.09, 0.0), (0.14, 0.025, 0.025), dark),
        part("Blade", "box", (0, 0.0, blade_z), (0.015, 0.08, L), steel, material=CHAIN_MATERIAL),
        part("Blade tip", "cylinder", (0, 0.0, blade_z + L / 2), (0.04, 0.0075, 0.04), steel, rot=(0, 0, 90)),
        hands((0.0, 0.0, -0.17), (-0.05, 0.1, 0.0)),
    ]
    # Held low with the bar raised, so the chain shows past the engine.
    offset = (0.02, -0.1, -0.05)
    return [group("Saw", saw, pos=offset, rot=(-12, -4, 0))], {
        "blade": "Model/Saw/Blade", "blade_z": blade_z, "blade_len": L, "offset": offset,
        "point": (offset[0], offset[1], blade_z)}


def model_flamethrower(m):
    L, c = m["length"], m["color"]
    dark = [0.2, 0.2, 0.22, 1]
    brass = [0.55, 0.5, 0.4, 1]
    nozzle_z = L / 2 + 0.16
    parts = [
        part("Body", "box", (0, -0.03, 0), (0.06, 0.07, L), dark),
        part("Tank", "cylinder", (-0.1, -0.07, -0.05), (0.065, 0.16, 0.065), rgba(c), rot=(90, 0, 0)),
        part("Tank cap", "sphere", (-0.1, -0.07, 0.11), (0.06, 0.06, 0.04), rgba(c, 0.7)),
        part("Hose", "cylinder", (-0.05, -0.07, 0.16), (0.015, 0.06, 0.015), [0.1, 0.1, 0.1, 1], rot=(60, 30, 0)),
        grip(L, dark),
        part("Front grip", "box", (0, -0.09, L / 5), (0.04, 0.09, 0.045), dark),
        # The nozzle rises over the body so that it shows from behind.
        part("Nozzle", "cylinder", (0, 0.03, L / 2 + 0.06), (0.03, 0.1, 0.03), brass, rot=(80, 0, 0)),
        part("Nozzle flare", "cylinder", (0, 0.045, nozzle_z), (0.05, 0.01, 0.05), brass, rot=(80, 0, 0)),
        part("Pilot flame", "sphere", (0, 0.05, nozzle_z + 0.02), (0.025, 0.025, 0.035), [0.3, 0.5, 1.0, 1]),
        hands((0.0, -0.1, -L / 4 - 0.02), (-0.02, -0.08, L / 5)),
    ]
    return parts, {"nozzle": "Model/Nozzle", "point": (0, 0.05, nozzle_z)}


MODELS = {
    "pistol": lambda m: model_firearm(m, "pistol"),
    "smg": lambda m: model_firearm(m, "smg"),
    "rifle": lambda m: model_firearm(m, "rifle"),
    "shotgun": lambda m: model_firearm(m, "shotgun"),
    "machinegun": model_machinegun,
    "minigun": model_minigun,
    "pulser": model_pulser,
    "slugger": model_slugger,
    "pump": model_pump,
    "sniper": model_sniper,
    "revolver": model_revolver,
    "rpg": model_rpg,
    "crossbow": model_crossbow,
    "thumper": model_thumper,
    "knife": model_knife,
    "bat": model_bat,
    "chainsaw": model_chainsaw,
    "flamethrower": model_flamethrower,
}


# ---- clips --------------------------------------------------------------------------------

def curve(path, prop, T, pairs):
    return {"path": path, "property": prop, "keys": [[num(T * f), num(v)] for f, v in pairs]}


def clip_curves(cls, role, T, refs):
    """Motion of the model for each kind of clip; the weapon object itself is left to the class."""
    M = "Model"
    if cls == "chainsaw" and role == "fire":
        # Cutting: pushed forwards and shaking.
        return [curve(M, "position.z", T, [(0, 0.04), (0.5, 0.05), (1, 0.04)]),
                curve(M, "position.y", T, [(0, 0), (0.25, 0.01), (0.5, 0), (0.75, -0.01), (1, 0)])]
    if cls == "FlameThrower" and role == "fire":
        return [curve(M, "position.y", T, [(0, 0), (0.5, -0.004), (1, 0)])]
    if role == "fire":
        return [curve(M, "position.z", T, [(0, 0), (0.2, -0.06), (0.8, 0), (1, 0)]),
                curve(M, "rotation.x", T, [(0, 0), (0.2, -7), (0.8, 0), (1, 0)])]
    if role == "reload":
        dip = [(0, 0), (0.2, 1), (0.7, 1), (0.9, 0), (1, 0)]
        return [curve(M, "position.y", T, [(f, -0.12 * v) for f, v in dip]),
                curve(M, "rotation.x", T, [(f, 25 * v) for f, v in dip]),
                curve(M, "rotation.z", T, [(f, 20 * v) for f, v in dip])]
    if role in ("ready", "readytoA", "readytoB"):
        return [curve(M, "position.y", T, [(0, -0.3), (0.8, 0), (1, 0)]),
                curve(M, "rotation.x", T, [(0, 35), (0.8, 0), (1, 0)])]
    if role in ("hide", "hideA", "hideB"):
        return [curve(M, "position.y", T, [(0, 0), (0.8, -0.3), (1, -0.3)]),
                curve(M, "rotation.x", T, [(0, 0), (0.8, 35), (1, 35)])]
    if role == "toreload":
        return [curve(M, "position.y", T, [(0, 0), (0.8, -0.1), (1, -0.1)]),
                curve(M, "rotation.z", T, [(0, 0), (0.8, 25), (1, 25)])]
    if role == "reloadonce":
        return [curve(M, "position.y", T, [(0, -0.1), (0.4, -0.13), (1, -0.1)]),
                curve(M, "rotation.z", T, [(0, 25), (1, 25)])]
    if role == "reloadlast":
        return [curve(M, "position.y", T, [(0, -0.1), (0.8, 0), (1, 0)]),
                curve(M, "rotation.z", T, [(0, 25), (0.8, 0), (1, 0)])]
    if role == "pump":
        z = refs["pump_z"]
        return [curve(refs["pump"], "position.z", T, [(0, z), (0.4, z - 0.09), (0.8, z), (1, z)]),
                curve(M, "rotation.x", T, [(0, 0), (0.4, 6), (1, 0)])]
    if role == "ejectshell":
        z = refs["bolt_z"]
        return [curve(refs["bolt"], "rotation.z", T, [(0, 0), (0.25, 80), (0.75, 80), (1, 0)]),
                curve(refs["bolt"], "position.z", T, [(0, z), (0.25, z), (0.5, z - 0.07), (0.75, z), (1, z)]),
                curve(M, "rotation.z", T, [(0, 0), (0.3, 10), (0.8, 10), (1, 0)])]
    if role.startswith("strikeA"):
        # A slash across, from alternate sides.
        s = 1 if role.endswith("1") else -1
        return [curve(M, "rotation.y", T, [(0, 0), (0.25, 45 * s), (0.55, -55 * s), (1, 0)]),
                curve(M, "rotation.x", T, [(0, 0), (0.25, -20), (0.55, 25), (1, 0)]),
                curve(M, "position.x", T, [(0, 0), (0.25, 0.1 * s), (0.55, -0.15 * s), (1, 0)])]
    if role.startswith("strikeB"):
        # A stab forwards.
        return [curve(M, "position.z", T, [(0, 0), (0.3, -0.06), (0.5, 0.22), (1, 0)]),
                curve(M, "rotation.x", T, [(0, 0), (0.3, -10), (0.5, 5), (1, 0)])]
    if role in ("switchA", "switchB"):
        return [curve(M, "rotation.z", T, [(0, 0), (0.5, 90), (1, 180 if role == "switchB" else 0)])]
    if role == "idle":
        return [curve(M, "position.y", T, [(0, 0), (0.25, 0.004), (0.5, 0), (0.75, -0.004), (1, 0)])]
    raise TableError(f"no motion for a clip of role \"{role}\"")


LOOPING = {("chainsaw", "fire"), ("chainsaw", "idle")}


def make_clip(row, role, T, refs):
    if isinstance(T, bool) or not isinstance(T, (int, float)) or T <= 0:
        raise TableError(f"{row['object']}: clip \"{role}\" needs a length above 0")
    c = {"name": f"{row['clip']}_{role}", "length": num(T)}
    if (row["class"], role) in LOOPING:
        c["loop"] = True
    c["curves"] = clip_curves(row["class"], role, T, refs)
    return c
