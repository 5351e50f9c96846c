#!/usr/bin/env python3
"""Writes the font fuzz target's seeds: tiny TrueType files of a few glyphs (an outline with
curves, a dot, a compound letter made of both, a space) with each character map format the text
renderer reads, short and long glyph locations, and a font collection.

    fuzz/make_font_seeds.py [OUTPUT_DIR]   (fuzz/corpus/font by default)
"""
import os
import struct
import sys


def u16(v):
    return struct.pack(">H", v & 0xFFFF)


def s16(v):
    return struct.pack(">h", v)


def u32(v):
    return struct.pack(">I", v & 0xFFFFFFFF)


def simple_glyph(contours):
    """contours: lists of (x, y, on_curve) points."""
    points = [p for c in contours for p in c]
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    out = s16(len(contours)) + s16(min(xs)) + s16(min(ys)) + s16(max(xs)) + s16(max(ys))
    end = -1
    for c in contours:
        end += len(c)
        out += u16(end)
    out += u16(0)  # no instructions
    flags, xdata, ydata = [], b"", b""
    last_x = last_y = 0
    for x, y, on in points:
        f = 1 if on else 0
        for d, short_bit, same_bit, axis in ((x - last_x, 2, 16, "x"), (y - last_y, 4, 32, "y")):
            if d == 0:
                f |= same_bit
                data = b""
            elif -256 < d < 256:
                f |= short_bit | (same_bit if d > 0 else 0)
                data = bytes([abs(d)])
            else:
                data = s16(d)
            if axis == "x":
                xdata += data
            else:
                ydata += data
        last_x, last_y = x, y
        flags.append(f)
    # Runs of equal flags use the repeat bit.
    packed, i = b"", 0
    while i < len(flags):
        run = 1
        while i + run < len(flags) and flags[i + run] == flags[i] and run < 256:
            run += 1
        if run > 1:
            packed += bytes([flags[i] | 8, run - 1])
        else:
            packed += bytes([flags[i]])
        i += run
    return out + packed + xdata + ydata


def compound_glyph(box, parts):
    """parts: (glyph, dx, dy, scale or None)."""
    out = s16(-1) + b"".join(s16(v) for v in box)
    for k, (glyph, dx, dy, scale) in enumerate(parts):
        flags = 2  # offsets are x and y
        words = not (-128 <= dx < 128 and -128 <= dy < 128)
        if words:
            flags |= 1
        if scale is not None:
            flags |= 8
        if k + 1 < len(parts):
            flags |= 32
        out += u16(flags) + u16(glyph)
        out += (s16(dx) + s16(dy)) if words else struct.pack(">bb", dx, dy)
        if scale is not None:
            out += s16(int(scale * 16384))
    return out


GLYPHS = [
    # 0: the missing-character box, an outer and an inner contour.
    simple_glyph([[(50, 0, 1), (450, 0, 1), (450, 700, 1), (50, 700, 1)],
                  [(100, 50, 1), (100, 650, 1), (400, 650, 1), (400, 50, 1)]]),
    # 1: a bowl with off-curve points, two in a row included.
    simple_glyph([[(60, 0, 1), (300, -20, 0), (520, 300, 0), (300, 720, 1), (80, 400, 0)]]),
    # 2: the bowl with a dot above it, the dot moved far and scaled.
    compound_glyph((0, -20, 520, 900), [(1, 0, 0, None), (3, 150, 600, 0.5)]),
    # 3: a dot.
    simple_glyph([[(0, 0, 1), (120, 0, 1), (120, 120, 1), (0, 120, 1)]]),
    # 4: a space (no outline).
    b"",
]
# The space, last, shares the dot's advance.
ADVANCES = [500, 560, 560, 200]
# Character to glyph: space, '.', '0'..'1' through the glyph array, 'A', 'e' and 'é'.
MAPPING = {0x20: 4, 0x2E: 3, 0x30: 3, 0x31: 1, 0x41: 1, 0x65: 1, 0xE9: 2}


def cmap_format4():
    # Segments: one per run of consecutive characters; '0'-'1' uses the glyph array.
    segments = [(0x20, 0x20, 4 - 0x20, None), (0x2E, 0x2E, 3 - 0x2E, None),
                (0x30, 0x31, 0, [3, 1]), (0x41, 0x41, 1 - 0x41, None),
                (0x65, 0x65, 1 - 0x65, None), (0xE9, 0xE9, 2 - 0xE9, None),
                (0xFFFF, 0xFFFF, 1, None)]
    n = len(segments)
    power = 1
    while power * 2 <= n:
        power *= 2
    search = 2 * power
    selector = power.bit_length() - 1
    ends = b"".join(u16(s[1]) for s in segments)
    starts = b"".join(u16(s[0]) for s in segments)
    deltas = b"".join(u16(s[2]) for s in segments)
    offsets, array = b"", b""
    for i, (_, _, _, glyphs) in enumerate(segments):
        if glyphs is None:
            offsets += u16(0)
        else:
            offsets += u16(2 * (n - i) + len(array))
            array += b"".join(u16(g) for g in glyphs)
    body = (u16(2 * n) + u16(search) + u16(selector) + u16(2 * n - search) + ends + u16(0) +
            starts + deltas + offsets + array)
    return u16(4) + u16(6 + len(body)) + u16(0) + body


def cmap_format12():
    groups = [(0x20, 0x20, 4), (0x2E, 0x2E, 3), (0x30, 0x30, 3), (0x31, 0x31, 1),
              (0x41, 0x41, 1), (0x65, 0x65, 1), (0xE9, 0xE9, 2), (0x1F600, 0x1F601, 1)]
    body = b"".join(u32(a) + u32(b) + u32(g) for a, b, g in groups)
    return u16(12) + u16(0) + u32(16 + len(body)) + u32(0) + u32(len(groups)) + body


def cmap_format6():
    first, last = 0x20, 0xE9
    array = b"".join(u16(MAPPING.get(c, 0)) for c in range(first, last + 1))
    return u16(6) + u16(10 + len(array)) + u16(0) + u16(first) + u16(last - first + 1) + array


def cmap_table(subtables):
    """subtables: (platform, encoding, bytes); stb_truetype uses the last Unicode one."""
    out = u16(0) + u16(len(subtables))
    offset = 4 + 8 * len(subtables)
    data = b""
    for platform, encoding, sub in subtables:
        out += u16(platform) + u16(encoding) + u32(offset + len(data))
        data += sub
    return out + data


def font_tables(cmap, long_locations):
    glyf, loca = b"", []
    for g in GLYPHS:
        loca.append(len(glyf))
        glyf += g + b"\0" * (len(g) % 2)
    loca.append(len(glyf))
    loca_data = b"".join(u32(v) if long_locations else u16(v // 2) for v in loca)
    head = (u32(0x00010000) + u32(0x00010000) + u32(0) + u32(0x5F0F3CF5) + u16(0) + u16(1000) +
            b"\0" * 16 + s16(0) + s16(-20) + s16(520) + s16(900) + u16(0) + u16(8) + s16(2) +
            s16(1 if long_locations else 0) + s16(0))
    full = len(GLYPHS) - 1  # the last glyph shares the advance before it
    hhea = (u32(0x00010000) + s16(800) + s16(-200) + s16(0) + u16(max(ADVANCES)) + s16(0) +
            s16(0) + s16(520) + s16(1) + s16(0) + s16(0) + b"\0" * 8 + s16(0) + u16(full))
    hmtx = b"".join(u16(a) + s16(0) for a in ADVANCES[:full]) + s16(0) * (len(GLYPHS) - full)
    maxp = u32(0x00005000) + u16(len(GLYPHS))
    return {b"cmap": cmap, b"glyf": glyf, b"head": head, b"hhea": hhea, b"hmtx": hmtx,
            b"loca": loca_data, b"maxp": maxp}


def checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def sfnt(tables, base=0):
    """The font's bytes, its tables' offsets counted from `base` (a collection's header)."""
    tags = sorted(tables)
    power = 1
    while power * 2 <= len(tags):
        power *= 2
    header = (u32(0x00010000) + u16(len(tags)) + u16(16 * power) +
              u16(power.bit_length() - 1) + u16(16 * (len(tags) - power)))
    offset = base + 12 + 16 * len(tags)
    directory, data = b"", b""
    for tag in tags:
        t = tables[tag]
        directory += tag + u32(checksum(t)) + u32(offset + len(data)) + u32(len(t))
        data += t + b"\0" * (-len(t) % 4)
    return header + directory + data


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "corpus", "font")
    os.makedirs(out_dir, exist_ok=True)
    seeds = {
        "cmap4_long.ttf": sfnt(font_tables(cmap_table([(3, 1, cmap_format4())]), True)),
        "cmap4_short.ttf": sfnt(font_tables(cmap_table([(3, 1, cmap_format4())]), False)),
        "cmap12.ttf": sfnt(font_tables(
            cmap_table([(3, 1, cmap_format4()), (3, 10, cmap_format12())]), True)),
        "cmap6.ttf": sfnt(font_tables(cmap_table([(0, 3, cmap_format6())]), False)),
    }
    # A collection of one font: its header, then the font with offsets from the file's start.
    collection_header = b"ttcf" + u32(0x00010000) + u32(1) + u32(16)
    seeds["collection.ttc"] = collection_header + sfnt(
        font_tables(cmap_table([(3, 1, cmap_format4())]), True), base=16)
    for name, data in seeds.items():
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
