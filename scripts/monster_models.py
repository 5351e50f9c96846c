"""The monsters' bodies from boxes, spheres, cylinders and capsules, and their clips' motion.

Used by make_monsters.py. A body plan (biped, quadruped, crawler, serpent, floater, flyer,
tentacled) lays out the parts of the object "Model" inside the kind's hit box (width, height,
depth) and adds the extras the row names (horns, wings, tails, armour plates, more heads, ...).
It returns the parts and the curves of the kind's idle, walk, attack, death and gethit clips.
Curve paths are relative to "Model" (the object with the clip player); "" is the Model itself.
Primitives are unit sized: a box or sphere is 1 across, a cylinder or capsule 1 across and 2 high.
"""

import math

from weapon_models import TableError, num, vec  # noqa: F401  (TableError is raised to callers)


def rgba(c):
    return [num(min(1.0, max(0.0, x))) for x in c[:3]] + [1]


def shade(c, k):
    return rgba([x * k for x in c[:3]])


def part(name, mesh, pos, scale, color, rot=None, children=None):
    o = {"name": name, "position": vec(*pos)}
    if rot is not None:
        o["rotation"] = vec(*rot)
    o["scale"] = vec(*scale)
    o["components"] = [{"class": "MeshRenderer", "fields": {"mesh": mesh, "color": rgba(color)}}]
    if children:
        o["children"] = children
    return o


def pivot(name, pos, children, rot=None):
    """A joint the clips turn; its look hangs below it."""
    o = {"name": name, "position": vec(*pos)}
    if rot is not None:
        o["rotation"] = vec(*rot)
    o["children"] = children
    return o


def curve(path, prop, keys):
    return {"path": path, "property": prop, "keys": [vec(t, v) for t, v in keys]}


def swing(path, prop, T, amp, phase=0.0):
    """A loop from +amp to -amp and back over T seconds (phase 0.5 starts at -amp)."""
    a = amp if phase < 0.25 else -amp
    return curve(path, prop, [(0, a), (T / 2, -a), (T, a)])


def bob(path, T, lift, times=2, base=0.0):
    keys = []
    for i in range(times):
        keys += [(T * i / times, base), (T * (i + 0.5) / times, base + lift)]
    keys.append((T, base))
    return curve(path, "position.y", keys)


class Body:
    """Collects the parts of one model and the names its clips move."""

    def __init__(self, row):
        self.row = row
        w, h, d = row["hitbox"]["size"]
        self.w, self.h, self.d = w, h, d
        colors = row.get("colors", {})
        if "skin" not in colors:
            raise TableError(f"{row['object']}: \"colors\" needs \"skin\"")
        self.skin = colors["skin"]
        self.accent = colors.get("accent", shade(self.skin, 0.6))
        self.eyes = colors.get("eyes", [0.05, 0.04, 0.04])
        self.dark = colors.get("dark", shade(self.skin, 0.45))
        self.extras = set(row["model"].get("extras", []))
        self.blocky = "blocky" in self.extras
        self.parts = []
        # Names the clips move, by role.
        self.legs = []  # (path, side) pairs: side +1 or -1 alternate in the walk
        self.arms = []
        self.wings = []
        self.tails = []
        self.heads = []
        self.strike = []  # paths the attack swings, with their swing in degrees
        self.float_path = None  # a hovering part bobbing in the idle

    def limb_mesh(self):
        return "box" if self.blocky else "capsule"

    def round_mesh(self):
        return "box" if self.blocky else "sphere"

    def add(self, o):
        self.parts.append(o)
        return o

    def unknown_extras(self, known):
        left = self.extras - known - {"blocky"}
        if left:
            raise TableError(f"{self.row['object']}: unknown extras {sorted(left)}")


def eyes(b, y, z, spread, size, head="", count=2):
    out = []
    if count == 1:
        out.append(part("Eye", "sphere", (0, y, z), (size * 1.8,) * 3, b.eyes))
    elif count == 8:
        for i in range(8):
            x = (i % 4 - 1.5) * spread * 0.6
            out.append(part(f"Eye {i + 1}", "sphere", (x, y + (0.06 if i >= 4 else 0) * b.h, z),
                            (size * 0.7,) * 3, b.eyes))
    else:
        out.append(part("Eye L", "sphere", (-spread, y, z), (size,) * 3, b.eyes))
        out.append(part("Eye R", "sphere", (spread, y, z), (size,) * 3, b.eyes))
    return out


# ---- biped ------------------------------------------------------------------------------

BIPED_EXTRAS = {"horns", "big_horns", "tusks", "wings", "tail", "club", "sword", "axe", "staff", "hat",
                "tophat", "shield", "plates", "cyclops", "ears", "beard", "bulk", "cloak", "bandages",
                "branches", "snout", "ribs", "gears", "helm", "hunch", "snakes", "claws", "shovel",
                "collar", "cracks", "crown"}


def biped(b):
    b.unknown_extras(BIPED_EXTRAS)
    w, h, d = b.w, b.h, b.d
    hip = 0.45 * h
    lm = b.limb_mesh()
    for side, name in ((-1, "Leg L"), (1, "Leg R")):
        b.add(pivot(name, (side * 0.22 * w, hip, 0),
                    [part("Look", lm, (0, -hip / 2, 0), (0.26 * w, hip / 2, 0.34 * d), b.dark)]))
        b.legs.append((name, side))
    torso_y = 0.64 * h
    if "bulk" in b.extras:
        b.add(part("Belly", b.round_mesh(), (0, 0.56 * h, 0.05 * d), (0.92 * w, 0.42 * h, 0.9 * d), b.skin))
    b.add(part("Torso", lm, (0, torso_y, 0), (0.6 * w, 0.19 * h, 0.6 * d), b.skin,
               rot=(20, 0, 0) if "hunch" in b.extras else None))
    head = min(0.2 * h, 0.5 * w)
    hy = 0.9 * h - head / 2 + (-0.06 * h if "hunch" in b.extras else 0)
    hz = 0.08 * d + (0.2 * d if "hunch" in b.extras else 0)
    head_parts = [part("Look", b.round_mesh(), (0, 0, 0), (head, head * 1.05, head), b.skin)]
    eye_count = 1 if "cyclops" in b.extras else 2
    head_parts += eyes(b, 0.1 * head, 0.45 * head, 0.22 * head, 0.17 * head, count=eye_count)
    if "snout" in b.extras:
        head_parts.append(part("Snout", "box", (0, -0.15 * head, 0.6 * head), (0.45 * head, 0.35 * head, 0.6 * head), b.skin))
    if "tusks" in b.extras:
        for s in (-1, 1):
            head_parts.append(part(f"Tusk {'L' if s < 0 else 'R'}", "capsule", (s * 0.2 * head, -0.3 * head, 0.45 * head),
                                   (0.08 * head, 0.16 * head, 0.08 * head), [0.95, 0.92, 0.8], rot=(-20, 0, 0)))
    if "horns" in b.extras or "big_horns" in b.extras:
        big = 1.8 if "big_horns" in b.extras else 1.0
        for s in (-1, 1):
            head_parts.append(part(f"Horn {'L' if s < 0 else 'R'}", "capsule", (s * 0.45 * head * big, 0.45 * head, 0),
                                   (0.14 * head, 0.35 * head * big, 0.14 * head), b.accent, rot=(0, 0, -s * 40 * big)))
    if "ears" in b.extras:
        for s in (-1, 1):
            head_parts.append(part(f"Ear {'L' if s < 0 else 'R'}", "capsule", (s * 0.55 * head, 0.2 * head, -0.05 * head),
                                   (0.1 * head, 0.3 * head, 0.06 * head), b.skin, rot=(0, 0, -s * 60)))
    if "beard" in b.extras:
        head_parts.append(part("Beard", "box", (0, -0.45 * head, 0.35 * head), (0.8 * head, 0.7 * head, 0.3 * head), b.accent))
    if "hat" in b.extras:
        head_parts.append(part("Brim", "cylinder", (0, 0.45 * head, 0), (1.8 * head, 0.03 * head, 1.8 * head), b.accent))
        head_parts.append(part("Cone", "capsule", (0, 1.05 * head, -0.1 * head), (0.6 * head, 0.7 * head, 0.6 * head), b.accent, rot=(-12, 0, 0)))
    if "tophat" in b.extras:
        head_parts.append(part("Brim", "cylinder", (0, 0.45 * head, 0), (1.5 * head, 0.03 * head, 1.5 * head), b.accent))
        head_parts.append(part("Crown", "cylinder", (0, 0.85 * head, 0), (0.9 * head, 0.4 * head, 0.9 * head), b.accent))
    if "helm" in b.extras:
        head_parts.append(part("Helm", "sphere", (0, 0.2 * head, -0.05 * head), (1.1 * head, 0.8 * head, 1.1 * head), b.accent))
    if "crown" in b.extras:
        head_parts.append(part("Circlet", "cylinder", (0, 0.5 * head, 0), (0.9 * head, 0.1 * head, 0.9 * head), b.accent))
    if "branches" in b.extras:
        for i, a in enumerate((-35, 0, 35)):
            head_parts.append(part(f"Branch {i + 1}", "capsule", (math.sin(math.radians(a)) * 0.6 * head, 0.9 * head, 0),
                                   (0.16 * head, 0.6 * head, 0.16 * head), b.dark, rot=(0, 0, -a)))
            head_parts.append(part(f"Leaves {i + 1}", "sphere", (math.sin(math.radians(a)) * 1.3 * head, 1.5 * head, 0),
                                   (0.8 * head, 0.6 * head, 0.8 * head), b.accent))
    if "snakes" in b.extras:
        for i in range(5):
            a = (i - 2) * 30
            head_parts.append(part(f"Snake {i + 1}", "capsule", (math.sin(math.radians(a)) * 0.5 * head, 0.55 * head, -0.1 * head),
                                   (0.1 * head, 0.35 * head, 0.1 * head), b.accent, rot=(-20, 0, -a)))
    b.add(pivot("Head", (0, hy, hz), head_parts))
    b.heads.append("Head")
    # Arms hang from the shoulders; the right one carries the weapon.
    sh = 0.8 * h
    arm_len = (0.42 if "claws" in b.extras else 0.34) * h
    for side, name in ((-1, "Arm L"), (1, "Arm R")):
        look = [part("Look", lm, (0, -arm_len / 2, 0), (0.17 * w, arm_len / 2, 0.22 * d), b.skin)]
        hand = -arm_len
        if "claws" in b.extras:
            look.append(part("Claw", "sphere", (0, hand, 0.05 * d), (0.14 * w, 0.08 * h, 0.14 * w), b.accent))
        if name == "Arm R":
            look += held_weapon(b, hand)
        elif "shield" in b.extras:
            look.append(part("Shield", "box", (-0.06 * w, hand * 0.6, 0.2 * d), (0.06 * w, 0.3 * h, 0.5 * w), b.accent))
        b.add(pivot(name, (side * 0.42 * w, sh, 0), look))
        b.arms.append((name, side))
    if "plates" in b.extras:
        for side in (-1, 1):
            b.add(part(f"Pauldron {'L' if side < 0 else 'R'}", "box", (side * 0.42 * w, 0.83 * h, 0), (0.3 * w, 0.08 * h, 0.5 * d), b.accent))
        b.add(part("Breastplate", "box", (0, 0.66 * h, 0.25 * d), (0.55 * w, 0.22 * h, 0.12 * d), b.accent))
    if "gears" in b.extras:
        b.add(part("Gear", "cylinder", (0, 0.66 * h, 0.33 * d), (0.3 * w, 0.03 * d, 0.3 * w), b.eyes, rot=(90, 0, 0)))
    if "bandages" in b.extras:
        for i in range(3):
            b.add(part(f"Band {i + 1}", "cylinder", (0, (0.55 + 0.08 * i) * h, 0), (0.64 * w, 0.012 * h, 0.64 * d), b.accent, rot=(0, 0, 8 - 8 * i)))
    if "ribs" in b.extras:
        for i in range(3):
            b.add(part(f"Rib {i + 1}", "box", (0, (0.58 + 0.06 * i) * h, 0.3 * d), (0.5 * w, 0.02 * h, 0.05 * d), b.accent))
    if "cracks" in b.extras:
        for i, (x, y) in enumerate(((-0.15, 0.6), (0.12, 0.7), (0.0, 0.52))):
            b.add(part(f"Glow {i + 1}", "box", (x * w, y * h, 0.31 * d), (0.06 * w, 0.12 * h, 0.02 * d), b.eyes, rot=(0, 0, 25 - 25 * i)))
    if "cloak" in b.extras or "collar" in b.extras:
        b.add(part("Cloak", "box", (0, 0.52 * h, -0.32 * d), (0.75 * w, 0.55 * h, 0.06 * d), b.accent, rot=(-6, 0, 0)))
        if "collar" in b.extras:
            b.add(part("Collar", "box", (0, 0.86 * h, -0.25 * d), (0.7 * w, 0.16 * h, 0.05 * d), b.accent, rot=(-20, 0, 0)))
    if "wings" in b.extras:
        add_wings(b, 0.76 * h, -0.3 * d, 0.9 * w, 0.35 * h)
    if "tail" in b.extras:
        b.add(pivot("Tail", (0, 0.42 * h, -0.3 * d),
                    [part("Look", lm, (0, -0.08 * h, -0.2 * h), (0.1 * w, 0.2 * h, 0.1 * w), b.skin, rot=(60, 0, 0))]))
        b.tails.append("Tail")
    b.strike.append(("Arm R", -140))
    b.strike.append(("Arm L", -140))


def held_weapon(b, hand):
    w, h, d = b.w, b.h, b.d
    out = []
    if "club" in b.extras:
        out.append(part("Club", "cylinder", (0, hand - 0.08 * h, 0.2 * d), (0.14 * w, 0.2 * h, 0.14 * w), b.accent, rot=(70, 0, 0)))
    if "sword" in b.extras:
        out.append(part("Blade", "box", (0, hand, 0.25 * h), (0.04 * w, 0.05 * w, 0.45 * h), [0.75, 0.77, 0.8]))
    if "axe" in b.extras:
        out.append(part("Haft", "cylinder", (0, hand, 0.15 * h), (0.05 * w, 0.18 * h, 0.05 * w), b.dark, rot=(90, 0, 0)))
        out.append(part("Axe head", "box", (0, hand + 0.05 * h, 0.3 * h), (0.04 * w, 0.16 * h, 0.12 * h), [0.7, 0.72, 0.75]))
    if "shovel" in b.extras:
        out.append(part("Haft", "cylinder", (0, hand + 0.1 * h, 0.05 * d), (0.04 * w, 0.3 * h, 0.04 * w), b.dark))
        out.append(part("Spade", "box", (0, hand - 0.22 * h, 0.05 * d), (0.2 * w, 0.14 * h, 0.03 * w), [0.55, 0.55, 0.58]))
    if "staff" in b.extras:
        out.append(part("Staff", "cylinder", (0, hand + 0.15 * h, 0.08 * d), (0.05 * w, 0.4 * h, 0.05 * w), b.dark))
        out.append(part("Orb", "sphere", (0, hand + 0.57 * h, 0.08 * d), (0.18 * w, 0.18 * w, 0.18 * w), b.eyes))
    return out


def add_wings(b, y, z, span, height):
    for side, name in ((-1, "Wing L"), (1, "Wing R")):
        b.add(pivot(name, (side * 0.15 * b.w, y, z),
                    [part("Look", "box", (side * span / 2, 0.1 * height, -0.1 * b.d), (span, height, 0.04),
                          b.accent, rot=(0, -side * 15, side * 20))]))
        b.wings.append((name, side))


# ---- four legs ----------------------------------------------------------------------------

QUAD_EXTRAS = {"horn", "horns", "wings", "mane", "heads3", "heads5", "spikes", "beak", "stinger", "tusks",
               "rider", "fangs", "ears", "long_tail"}


def quadruped(b):
    b.unknown_extras(QUAD_EXTRAS)
    w, h, d = b.w, b.h, b.d
    leg_top = 0.5 * h
    lm = b.limb_mesh()
    for name, x, z, side in (("Leg FL", -1, 1, 1), ("Leg FR", 1, 1, -1), ("Leg RL", -1, -1, -1), ("Leg RR", 1, -1, 1)):
        b.add(pivot(name, (x * 0.32 * w, leg_top, z * 0.3 * d),
                    [part("Look", lm, (0, -leg_top / 2, 0), (0.2 * w, leg_top / 2, 0.2 * w), b.dark)]))
        b.legs.append((name, side))
    b.add(part("Trunk", lm, (0, 0.62 * h, 0), (0.75 * w, 0.34 * d, 0.42 * h), b.skin, rot=(90, 0, 0)))
    if "spikes" in b.extras:
        for i in range(4):
            b.add(part(f"Spike {i + 1}", "box", (0, 0.84 * h, (0.3 - 0.2 * i) * d), (0.05 * w, 0.1 * h, 0.1 * h), b.accent, rot=(45, 0, 0)))
    if "mane" in b.extras:
        b.add(part("Mane", "sphere", (0, 0.78 * h, 0.32 * d), (0.8 * w, 0.35 * h, 0.25 * d), b.accent))
    if "rider" in b.extras:
        # A man's body stands where the neck would be.
        b.add(part("Waist", lm, (0, 0.95 * h, 0.36 * d), (0.45 * w, 0.14 * h, 0.35 * w), b.skin))
        hs = 0.13 * h
        b.add(pivot("Head", (0, 1.0 * h - hs / 2, 0.38 * d),
                    [part("Look", "sphere", (0, 0, 0), (hs, hs, hs), [0.85, 0.68, 0.55])]
                    + eyes(b, 0.1 * hs, 0.45 * hs, 0.22 * hs, 0.17 * hs)))
        b.heads.append("Head")
        for side, name in ((-1, "Arm L"), (1, "Arm R")):
            look = [part("Look", lm, (0, -0.12 * h, 0), (0.12 * w, 0.12 * h, 0.12 * w), [0.85, 0.68, 0.55])]
            if name == "Arm R":
                look.append(part("Spear", "cylinder", (0, -0.24 * h, 0.1 * d), (0.04 * w, 0.3 * h, 0.04 * w), b.dark, rot=(80, 0, 0)))
            b.add(pivot(name, (side * 0.3 * w, 0.9 * h, 0.36 * d), look))
            b.arms.append((name, side))
        b.strike.append(("Arm R", -110))
        b.strike.append(("Arm L", -110))
    else:
        heads = 5 if "heads5" in b.extras else 3 if "heads3" in b.extras else 1
        for i in range(heads):
            name = "Head" if heads == 1 else f"Head {i + 1}"
            off = (i - (heads - 1) / 2) * (0.9 * w / max(heads - 1, 1)) if heads > 1 else 0
            neck_up = 0.25 * h if heads == 5 else 0
            hx, hy, hz = off, 0.78 * h + neck_up, 0.43 * d
            size = 0.32 * min(w, h) * (0.8 if heads > 1 else 1)
            look = [part("Look", "box" if "beak" not in b.extras else "sphere", (0, 0, 0.3 * size),
                         (size, 0.8 * size, 1.3 * size), b.skin if "beak" not in b.extras else b.accent)]
            look += eyes(b, 0.2 * size, 0.8 * size, 0.3 * size, 0.2 * size)
            if heads == 5:
                look.append(part("Neck", lm, (0, -0.5 * neck_up, -0.2 * size), (0.4 * size, 0.5 * neck_up, 0.4 * size), b.skin))
            if "beak" in b.extras:
                look.append(part("Beak", "box", (0, -0.1 * size, 1.0 * size), (0.35 * size, 0.3 * size, 0.6 * size), [0.9, 0.75, 0.2], rot=(15, 0, 0)))
            if "horn" in b.extras:
                look.append(part("Horn", "capsule", (0, 0.55 * size, 0.7 * size), (0.1 * size, 0.5 * size, 0.1 * size), b.accent, rot=(40, 0, 0)))
            if "horns" in b.extras:
                for s in (-1, 1):
                    look.append(part(f"Horn {'L' if s < 0 else 'R'}", "capsule", (s * 0.4 * size, 0.5 * size, 0),
                                     (0.12 * size, 0.4 * size, 0.12 * size), b.accent, rot=(-30, 0, -s * 30)))
            if "ears" in b.extras:
                for s in (-1, 1):
                    look.append(part(f"Ear {'L' if s < 0 else 'R'}", "capsule", (s * 0.3 * size, 0.55 * size, 0),
                                     (0.1 * size, 0.25 * size, 0.06 * size), b.skin))
            if "tusks" in b.extras:
                for s in (-1, 1):
                    look.append(part(f"Tusk {'L' if s < 0 else 'R'}", "capsule", (s * 0.35 * size, -0.4 * size, 0.9 * size),
                                     (0.1 * size, 0.45 * size, 0.1 * size), [0.95, 0.92, 0.8], rot=(60, 0, 0)))
            if "fangs" in b.extras:
                for s in (-1, 1):
                    look.append(part(f"Fang {'L' if s < 0 else 'R'}", "capsule", (s * 0.2 * size, -0.45 * size, 0.85 * size),
                                     (0.06 * size, 0.12 * size, 0.06 * size), [0.97, 0.97, 0.92]))
            b.add(pivot(name, (hx, hy, hz), look))
            b.heads.append(name)
            b.strike.append((name, 30))
    if "wings" in b.extras:
        add_wings(b, 0.8 * h, 0.05 * d, 0.9 * w + 0.4 * d, 0.3 * h)
    tail_len = (0.35 if "long_tail" in b.extras or "stinger" in b.extras else 0.2) * d
    tail = [part("Look", lm, (0, -0.05 * h, -tail_len), (0.1 * w, tail_len, 0.1 * w), b.skin, rot=(70, 0, 0))]
    if "stinger" in b.extras:
        tail.append(part("Sting", "capsule", (0, 0.25 * h, -1.6 * tail_len), (0.12 * w, 0.12 * h, 0.12 * w), b.accent, rot=(-40, 0, 0)))
    b.add(pivot("Tail", (0, 0.66 * h, -0.42 * d), tail))
    b.tails.append("Tail")


# ---- many legs -----------------------------------------------------------------------------

CRAWL_EXTRAS = {"claws", "stinger", "shell", "mandibles", "eyes8", "spikes"}


def crawler(b):
    b.unknown_extras(CRAWL_EXTRAS)
    w, h, d = b.w, b.h, b.d
    pairs = int(b.row["model"].get("legs", 4)) // 2
    if not 1 <= pairs <= 6:
        raise TableError(f"{b.row['object']}: a crawler has 2 to 12 legs")
    body_y = 0.5 * h
    b.add(part("Shell" if "shell" in b.extras else "Abdomen", b.round_mesh(), (0, body_y, -0.1 * d), (0.75 * w, 0.55 * h, 0.6 * d), b.skin))
    if "shell" in b.extras:
        b.add(part("Seam", "box", (0, body_y + 0.27 * h, -0.1 * d), (0.03 * w, 0.04 * h, 0.55 * d), b.dark))
    if "spikes" in b.extras:
        for i in range(3):
            b.add(part(f"Spike {i + 1}", "capsule", ((i - 1) * 0.25 * w, body_y + 0.3 * h, -0.1 * d), (0.06 * w, 0.15 * h, 0.06 * w), b.accent))
    head = 0.32 * min(w, d)
    look = [part("Look", "sphere", (0, 0, 0), (head, 0.8 * head, head), b.dark)]
    look += eyes(b, 0.2 * head, 0.45 * head, 0.22 * head, 0.14 * head, count=8 if "eyes8" in b.extras else 2)
    if "mandibles" in b.extras:
        for s in (-1, 1):
            look.append(part(f"Mandible {'L' if s < 0 else 'R'}", "capsule", (s * 0.25 * head, -0.2 * head, 0.55 * head),
                             (0.08 * head, 0.25 * head, 0.08 * head), b.accent, rot=(80, s * 25, 0)))
    b.add(pivot("Head", (0, 0.45 * h, 0.32 * d), look))
    b.heads.append("Head")
    for i in range(pairs):
        z = (0.22 - 0.36 * i / max(pairs - 1, 1)) * d
        for s in (-1, 1):
            name = f"Leg {i + 1}{'L' if s < 0 else 'R'}"
            reach = 0.45 * w
            b.add(pivot(name, (s * 0.25 * w, body_y, z),
                        [part("Look", b.limb_mesh(), (s * reach / 2, -0.15 * h, 0), (0.06 * w, reach / 2 + 0.05 * h, 0.06 * w),
                              b.dark, rot=(0, 0, s * 55))]))
            b.legs.append((name, s if i % 2 == 0 else -s))
    if "claws" in b.extras:
        for s, name in ((-1, "Claw L"), (1, "Claw R")):
            b.add(pivot(name, (s * 0.3 * w, 0.45 * h, 0.35 * d),
                        [part("Arm", "capsule", (0, 0, 0.12 * d), (0.1 * w, 0.12 * d, 0.1 * w), b.skin, rot=(90, 0, 0)),
                         part("Pincer", "sphere", (0, 0.02 * h, 0.3 * d), (0.22 * w, 0.2 * h, 0.18 * d), b.accent)]))
            b.arms.append((name, s))
            b.strike.append((name, -35))
    if "stinger" in b.extras:
        segs = []
        for i in range(3):
            segs.append(part(f"Segment {i + 1}", "sphere", (0, 0.2 * h * i, -0.12 * d * i), (0.18 * w, 0.18 * w, 0.18 * w), b.skin))
        segs.append(part("Sting", "capsule", (0, 0.62 * h, -0.2 * d), (0.07 * w, 0.15 * h, 0.07 * w), b.accent, rot=(-60, 0, 0)))
        b.add(pivot("Tail", (0, 0.6 * h, -0.42 * d), segs))
        b.tails.append("Tail")
        b.strike.append(("Tail", -50))
    b.strike.append(("Head", 20))


# ---- snakes --------------------------------------------------------------------------------

SNAKE_EXTRAS = {"hood", "fangs", "rattle"}


def serpent(b):
    b.unknown_extras(SNAKE_EXTRAS)
    w, h, d = b.w, b.h, b.d
    n = int(b.row["model"].get("segments", 6))
    if not 3 <= n <= 12:
        raise TableError(f"{b.row['object']}: a serpent has 3 to 12 segments")
    thick = 0.45 * w
    for i in range(n):
        k = 1 - 0.5 * i / n
        z = 0.2 * d - (0.7 * d) * i / (n - 1)
        b.add(part(f"Segment {i + 1}", "sphere", (0, thick * k / 2, z), (thick * k * 1.2, thick * k, 0.9 * d / n * 1.3),
                   b.skin if i % 2 == 0 else b.accent))
        b.tails.append(f"Segment {i + 1}")
    if "rattle" in b.extras:
        b.add(part("Rattle", "capsule", (0, 0.15 * thick, -0.52 * d), (0.12 * w, 0.12 * w, 0.12 * w), b.accent))
    head = 0.5 * w
    b.add(part("Neck", "capsule", (0, 0.45 * h, 0.32 * d), (0.3 * w, 0.28 * h, 0.3 * w), b.skin, rot=(-15, 0, 0)))
    look = [part("Look", "box", (0, 0, 0.25 * head), (head, 0.55 * head, 1.2 * head), b.skin)]
    look += eyes(b, 0.25 * head, 0.6 * head, 0.32 * head, 0.16 * head)
    if "hood" in b.extras:
        look.append(part("Hood", "box", (0, -0.1 * head, -0.4 * head), (2.2 * head, 1.4 * head, 0.08 * head), b.accent, rot=(-10, 0, 0)))
    if "fangs" in b.extras:
        for s in (-1, 1):
            look.append(part(f"Fang {'L' if s < 0 else 'R'}", "capsule", (s * 0.25 * head, -0.35 * head, 0.75 * head),
                             (0.06 * head, 0.15 * head, 0.06 * head), [0.97, 0.97, 0.92]))
    b.add(pivot("Head", (0, 0.78 * h, 0.42 * d), look))
    b.heads.append("Head")
    b.strike.append(("Head", 35))


# ---- floating heads -------------------------------------------------------------------------

FLOAT_EXTRAS = {"jaw", "flames", "eyestalks", "big_eye", "orbs", "horns"}


def floater(b):
    b.unknown_extras(FLOAT_EXTRAS)
    w, h, d = b.w, b.h, b.d
    core = 0.42 * h
    cy = h - core / 2 - 0.05 * h
    look = [part("Look", "sphere", (0, 0, 0), (w, core, d), b.skin)]
    if "big_eye" in b.extras:
        look.append(part("Eye", "sphere", (0, 0, 0.42 * d), (0.5 * w, 0.5 * core, 0.25 * d), [0.98, 0.96, 0.9]))
        look.append(part("Pupil", "sphere", (0, 0, 0.52 * d), (0.22 * w, 0.22 * core, 0.1 * d), b.eyes))
    else:
        look += eyes(b, 0.08 * core, 0.4 * d, 0.22 * w, 0.22 * w)
    if "jaw" in b.extras:
        look.append(part("Jaw", "box", (0, -0.45 * core, 0.1 * d), (0.7 * w, 0.2 * core, 0.7 * d), b.skin))
        for i in range(4):
            look.append(part(f"Tooth {i + 1}", "box", ((i - 1.5) * 0.13 * w, -0.32 * core, 0.38 * d), (0.07 * w, 0.1 * core, 0.04 * d), [0.98, 0.97, 0.9]))
    if "horns" in b.extras:
        for s in (-1, 1):
            look.append(part(f"Horn {'L' if s < 0 else 'R'}", "capsule", (s * 0.45 * w, 0.35 * core, 0), (0.1 * w, 0.25 * core, 0.1 * w), b.accent, rot=(0, 0, -s * 35)))
    if "eyestalks" in b.extras:
        for i in range(6):
            a = math.radians(i * 60)
            x, z = math.sin(a) * 0.3 * w, math.cos(a) * 0.3 * d - 0.05 * d
            look.append(part(f"Stalk {i + 1}", "capsule", (x, 0.5 * core, z), (0.05 * w, 0.2 * core, 0.05 * w), b.skin, rot=(math.cos(a) * 25, 0, -math.sin(a) * 25),
                             children=None))
            look.append(part(f"Stalk eye {i + 1}", "sphere", (x * 1.4, 0.85 * core, z * 1.4), (0.1 * w, 0.1 * w, 0.1 * w), b.eyes))
    if "flames" in b.extras:
        for i in range(3):
            look.append(part(f"Flame {i + 1}", "sphere", ((i - 1) * 0.22 * w, -0.6 * core - 0.1 * core * (i % 2), -0.15 * d), (0.22 * w, 0.35 * core, 0.22 * w), b.accent))
    if "orbs" in b.extras:
        for i in range(3):
            a = math.radians(i * 120)
            look.append(part(f"Orb {i + 1}", "sphere", (math.sin(a) * 0.75 * w, 0, math.cos(a) * 0.75 * d), (0.14 * w,) * 3, b.eyes))
    b.add(pivot("Core", (0, cy, 0), look))
    b.float_path = ("Core", cy)
    b.heads.append("Core")
    b.strike.append(("Core", 25))


# ---- wings ---------------------------------------------------------------------------------

FLY_EXTRAS = {"beak", "crest", "tail_feathers", "horns", "ears", "long_tail", "talons"}


def flyer(b):
    b.unknown_extras(FLY_EXTRAS)
    w, h, d = b.w, b.h, b.d
    lm = b.limb_mesh()
    body_y = 0.55 * h
    parts = [part("Look", lm, (0, 0, 0), (0.28 * w, 0.28 * d, 0.3 * h), b.skin, rot=(70, 0, 0))]
    head = 0.22 * h
    hl = [part("Look", "sphere", (0, 0, 0), (head, head, head), b.skin)]
    hl += eyes(b, 0.1 * head, 0.42 * head, 0.22 * head, 0.16 * head)
    if "beak" in b.extras:
        hl.append(part("Beak", "box", (0, -0.05 * head, 0.6 * head), (0.3 * head, 0.25 * head, 0.5 * head), [0.9, 0.7, 0.15], rot=(20, 0, 0)))
    if "crest" in b.extras:
        hl.append(part("Crest", "box", (0, 0.55 * head, -0.2 * head), (0.08 * head, 0.6 * head, 0.7 * head), b.accent, rot=(-30, 0, 0)))
    if "horns" in b.extras:
        for s in (-1, 1):
            hl.append(part(f"Horn {'L' if s < 0 else 'R'}", "capsule", (s * 0.3 * head, 0.5 * head, -0.2 * head), (0.1 * head, 0.35 * head, 0.1 * head), b.accent, rot=(-50, 0, 0)))
    if "ears" in b.extras:
        for s in (-1, 1):
            hl.append(part(f"Ear {'L' if s < 0 else 'R'}", "capsule", (s * 0.35 * head, 0.55 * head, 0), (0.14 * head, 0.35 * head, 0.06 * head), b.skin, rot=(0, 0, -s * 20)))
    parts.append(pivot("Head", (0, 0.2 * h, 0.3 * d), hl))
    for s in (-1, 1):
        legs = [part("Look", "capsule", (0, -0.1 * h, 0), (0.05 * w, 0.1 * h, 0.05 * w), b.dark)]
        if "talons" in b.extras:
            legs.append(part("Talon", "box", (0, -0.2 * h, 0.03 * d), (0.08 * w, 0.03 * h, 0.1 * d), b.accent))
        parts.append(pivot(f"Leg {'L' if s < 0 else 'R'}", (s * 0.07 * w, -0.15 * h, 0), legs))
    if "tail_feathers" in b.extras:
        for i in range(3):
            parts.append(part(f"Feather {i + 1}", "box", ((i - 1) * 0.06 * w, -0.05 * h, -0.45 * d), (0.05 * w, 0.03 * h, 0.45 * d), b.accent, rot=(-15, (i - 1) * 20, 0)))
    if "long_tail" in b.extras:
        parts.append(part("Tail", "capsule", (0, -0.08 * h, -0.55 * d), (0.06 * w, 0.35 * d, 0.06 * w), b.skin, rot=(80, 0, 0)))
    for side, name in ((-1, "Wing L"), (1, "Wing R")):
        parts.append(pivot(name, (side * 0.1 * w, 0.08 * h, 0),
                           [part("Look", "box", (side * 0.25 * w, 0, -0.05 * d), (0.5 * w, 0.03 * h, 0.6 * d), b.accent)]))
        b.wings.append(("Flight/" + name, side))
    b.add(pivot("Flight", (0, body_y, 0), parts))
    b.float_path = ("Flight", body_y)
    b.heads.append("Flight/Head")
    b.strike.append(("Flight/Head", 30))


# ---- tentacles ------------------------------------------------------------------------------

TENTACLE_EXTRAS = {"beak", "fins"}


def tentacled(b):
    b.unknown_extras(TENTACLE_EXTRAS)
    w, h, d = b.w, b.h, b.d
    look = [part("Look", "sphere", (0, 0, 0), (0.7 * w, 0.55 * h, 0.7 * d), b.skin)]
    look += eyes(b, -0.05 * h, 0.33 * d, 0.2 * w, 0.14 * w)
    if "beak" in b.extras:
        look.append(part("Beak", "box", (0, -0.2 * h, 0.3 * d), (0.15 * w, 0.1 * h, 0.1 * d), [0.15, 0.12, 0.1]))
    if "fins" in b.extras:
        for s in (-1, 1):
            look.append(part(f"Fin {'L' if s < 0 else 'R'}", "box", (s * 0.35 * w, 0.18 * h, -0.05 * d), (0.3 * w, 0.02 * h, 0.3 * d), b.accent, rot=(0, 0, s * 25)))
    b.add(pivot("Mantle", (0, 0.62 * h, 0), look))
    b.heads.append("Mantle")
    for i in range(6):
        a = math.radians(i * 60 + 30)
        name = f"Tentacle {i + 1}"
        b.add(pivot(name, (math.sin(a) * 0.3 * w, 0.35 * h, math.cos(a) * 0.3 * d),
                    [part("Look", "capsule", (math.sin(a) * 0.2 * w, -0.15 * h, math.cos(a) * 0.2 * d),
                          (0.12 * w, 0.25 * h, 0.12 * w), b.accent, rot=(math.cos(a) * 50, 0, -math.sin(a) * 50))], rot=(0, 0, 0)))
        b.legs.append((name, 1 if i % 2 == 0 else -1))
        if math.cos(a) > 0:
            b.strike.append((name, -60))


PLANS = {"biped": biped, "quadruped": quadruped, "crawler": crawler, "serpent": serpent,
         "floater": floater, "flyer": flyer, "tentacled": tentacled}


# ---- clips ---------------------------------------------------------------------------------

def clip_lengths(row):
    lengths = row.get("clips", {})
    for role in ("idle", "walk", "attack", "death"):
        if not isinstance(lengths.get(role), (int, float)) or lengths[role] <= 0:
            raise TableError(f"{row['object']}: clip \"{role}\" needs a length in seconds")
    return lengths


def leg_prop(b, name):
    return "rotation.y" if b.row["model"]["plan"] in ("crawler",) else "rotation.x"


def build_clips(b, points):
    """The curves of each clip by role, from what the plan's parts are."""
    L = clip_lengths(b.row)
    h = b.h
    idle, walk, attack, death = [], [], [], []
    Ti, Tw, Ta, Td = L["idle"], L["walk"], L["attack"], L["death"]
    # Idle: breathing, a lazy sway of the arms, tails and wings; floating parts bob.
    if b.float_path:
        path, y = b.float_path
        idle.append(bob(path, Ti, 0.06 * h, times=1, base=y))
        walk.append(bob(path, Tw, 0.05 * h, times=1, base=y))
    else:
        idle.append(bob("", Ti, 0.015 * h, times=1))
        walk.append(bob("", Tw, 0.025 * h, times=2))
    for name, side in b.arms:
        idle.append(curve(name, "rotation.z", [(0, 0), (Ti / 2, -side * 4), (Ti, 0)]))
        walk.append(swing(name, "rotation.x", Tw, 18 * side))
    for name in b.tails[:1]:
        idle.append(swing(name, "rotation.y", Ti, 12))
        walk.append(swing(name, "rotation.y", Tw, 18))
    for name, side in b.wings:
        flap = 35 if b.row["model"]["plan"] == "flyer" else 15
        idle.append(curve(name, "rotation.z", [(0, 0), (Ti / 4, side * flap), (Ti / 2, 0), (3 * Ti / 4, side * flap), (Ti, 0)]))
        walk.append(curve(name, "rotation.z", [(0, side * flap), (Tw / 2, -side * flap), (Tw, side * flap)]))
    for name, side in b.legs:
        amp = 20 if b.row["model"]["plan"] == "crawler" else 25
        walk.append(swing(name, leg_prop(b, name), Tw, amp * side))
    if b.row["model"]["plan"] == "serpent":
        for i, name in enumerate(b.tails):
            phase = (i % 2) * 2 - 1
            walk.append(curve(name, "position.x", [(0, 0.08 * b.w * phase), (Tw / 2, -0.08 * b.w * phase), (Tw, 0.08 * b.w * phase)]))
    # Attack: each striking part winds up before the first point and lands on it; a second
    # point lands with the next striker (or the same one again).
    strikers = b.strike or [("", 10)]
    for n, p in enumerate(points):
        name, deg = strikers[n % len(strikers)]
        t = p * Ta
        prev = points[n - 1] * Ta if n else 0.0
        nxt = points[n + 1] * Ta if n + 1 < len(points) else Ta
        wind = max(prev + 0.01, t - min(0.35 * Ta, t - prev) * 0.8)
        keys = [(0, 0), (wind, deg * -0.3 if name in ("Core", "Flight/Head") else deg * 0.15), (t, deg),
                (min(t + 0.15 * Ta, (t + nxt) / 2), deg * 0.2), (Ta, 0)]
        if prev > 0:
            keys.insert(1, (prev, 0))
        keys = sorted({round(k[0], 4): k for k in keys}.values())
        if name in ("Core", "Flight/Head") or name.startswith("Head") or name == "Mantle":
            prop = "rotation.x"
        elif name.startswith("Claw"):
            prop = "rotation.y"
        else:
            prop = "rotation.x"
        attack.append(curve(name, prop, keys))
    attack.append(curve("", "rotation.x", [(0, 0), (points[0] * Ta * 0.8, -5), (points[0] * Ta, 8), (Ta, 0)]))
    # Death: falls over sideways or on its back; floating parts drop to the ground.
    if b.float_path:
        path, y = b.float_path
        death.append(curve(path, "position.y", [(0, y), (0.7 * Td, 0.25 * h), (Td, 0.22 * h)]))
        death.append(curve("", "rotation.z", [(0, 0), (0.7 * Td, 70), (Td, 75)]))
    elif b.row["model"]["plan"] in ("quadruped", "crawler", "serpent", "tentacled"):
        death.append(curve("", "rotation.z", [(0, 0), (0.7 * Td, 90), (Td, 90)]))
        death.append(curve("", "position.y", [(0, 0), (0.7 * Td, 0.35 * min(b.w, h)), (Td, 0.35 * min(b.w, h))]))
    else:
        death.append(curve("", "rotation.x", [(0, 0), (0.2 * Td, 8), (0.75 * Td, -90), (Td, -90)]))
        death.append(curve("", "position.y", [(0, 0), (0.75 * Td, 0.2 * b.d + 0.05), (Td, 0.2 * b.d + 0.05)]))
    return {"idle": idle, "walk": walk, "attack": attack, "death": death}


def gethit_curves(T):
    """A flinch back and upright again, the same for every kind."""
    return [curve("", "rotation.x", [(0, 0), (0.3 * T, -12), (T, 0)])]


def build(row, points):
    plan = row["model"].get("plan")
    if plan not in PLANS:
        raise TableError(f"{row['object']}: unknown body plan \"{plan}\"")
    b = Body(row)
    PLANS[plan](b)
    return b.parts, build_clips(b, points)
