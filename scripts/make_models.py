#!/usr/bin/env python3
"""Writes the small glTF 2.0 models the tests and the fuzz seeds use (stdlib only).

tests/content/resources/Models/: tower.gltf with tower.bin beside it, and tower.glb, the same
model in one binary file. fuzz/corpus/gltf/: the text model with its buffer inlined as a data:
URI, the binary one, and a model of one bare triangle.

The tower: a root "Tower" (a red box, 24 vertices, lifted by 1) with a child "Flag" (one
triangle without normals, glowing, turned 90 degrees about y and half size), and a second root
"Base" placed by a matrix (moved 3 along x, scaled by 2) that reuses the box mesh.
"""
import base64
import json
import math
import os
import struct

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def box():
    positions, normals, indices = [], [], []
    faces = [((1, 0, 0), (0, 1, 0)), ((-1, 0, 0), (0, 1, 0)), ((0, 1, 0), (0, 0, 1)),
             ((0, -1, 0), (0, 0, 1)), ((0, 0, 1), (0, 1, 0)), ((0, 0, -1), (0, 1, 0))]
    for n, up in faces:
        side = (n[1] * up[2] - n[2] * up[1], n[2] * up[0] - n[0] * up[2], n[0] * up[1] - n[1] * up[0])
        base = len(positions)
        for su, sv in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
            positions.append(tuple(0.5 * (n[k] + su * side[k] + sv * up[k]) for k in range(3)))
            normals.append(n)
        indices += [base, base + 1, base + 2, base, base + 2, base + 3]
    return positions, normals, indices


class Buffer:
    def __init__(self):
        self.data = bytearray()
        self.views, self.accessors = [], []

    def add(self, fmt, values, kind, component, target):
        while len(self.data) % 4:
            self.data.append(0)
        offset = len(self.data)
        for v in values:
            self.data += struct.pack("<" + fmt, *(v if isinstance(v, tuple) else (v,)))
        self.views.append({"buffer": 0, "byteOffset": offset, "byteLength": len(self.data) - offset,
                           "target": target})
        acc = {"bufferView": len(self.views) - 1, "componentType": component,
               "count": len(values), "type": kind}
        if kind == "VEC3":
            acc["min"] = [min(v[k] for v in values) for k in range(3)]
            acc["max"] = [max(v[k] for v in values) for k in range(3)]
        self.accessors.append(acc)
        return len(self.accessors) - 1


def tower():
    buf = Buffer()
    positions, normals, indices = box()
    p = buf.add("3f", positions, "VEC3", 5126, 34962)
    n = buf.add("3f", normals, "VEC3", 5126, 34962)
    i = buf.add("H", indices, "SCALAR", 5123, 34963)
    tri = buf.add("3f", [(0, 0, 0), (1, 0, 0), (0, 1, 0)], "VEC3", 5126, 34962)
    tri_i = buf.add("B", [0, 1, 2], "SCALAR", 5121, 34963)
    while len(buf.data) % 4:
        buf.data.append(0)
    half = math.sqrt(0.5)
    gltf = {
        "asset": {"version": "2.0", "generator": "make_models.py"},
        "scene": 0,
        "scenes": [{"nodes": [0, 2]}],
        "nodes": [
            {"name": "Tower", "mesh": 0, "translation": [0, 1, 0], "children": [1]},
            {"name": "Flag", "mesh": 1, "translation": [0, 2, 0], "rotation": [0, half, 0, half],
             "scale": [0.5, 0.5, 0.5]},
            {"name": "Base", "mesh": 0,
             "matrix": [2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 3, 0, 0, 1]},
        ],
        "meshes": [
            {"name": "box", "primitives": [{"attributes": {"POSITION": p, "NORMAL": n},
                                             "indices": i, "material": 0}]},
            {"name": "flag", "primitives": [{"attributes": {"POSITION": tri}, "indices": tri_i,
                                              "material": 1, "mode": 4}]},
        ],
        "materials": [
            {"name": "brick", "pbrMetallicRoughness": {"baseColorFactor": [0.8, 0.1, 0.1, 1]}},
            {"name": "glow", "emissiveFactor": [1, 0.5, 0]},
        ],
        "accessors": buf.accessors,
        "bufferViews": buf.views,
        "buffers": [{"byteLength": len(buf.data)}],
    }
    return gltf, bytes(buf.data)


def triangle():
    buf = Buffer()
    buf.add("3f", [(0, 0, 0), (1, 0, 0), (0, 0, 1)], "VEC3", 5126, 34962)
    gltf = {"asset": {"version": "2.0"}, "nodes": [{"mesh": 0}],
            "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}],
            "accessors": buf.accessors, "bufferViews": buf.views,
            "buffers": [{"byteLength": len(buf.data),
                         "uri": "data:application/octet-stream;base64," +
                                base64.b64encode(bytes(buf.data)).decode()}]}
    return gltf


def glb(gltf, data):
    text = json.dumps(gltf, separators=(",", ":")).encode()
    while len(text) % 4:
        text += b" "
    chunks = struct.pack("<II", len(text), 0x4E4F534A) + text
    chunks += struct.pack("<II", len(data), 0x004E4942) + data
    return struct.pack("<4sII", b"glTF", 2, 12 + len(chunks)) + chunks


def write(path, content):
    path = os.path.join(ROOT, path)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    mode = "wb" if isinstance(content, bytes) else "w"
    with open(path, mode) as f:
        f.write(content)


def main():
    gltf, data = tower()
    text = dict(gltf, buffers=[{"byteLength": len(data), "uri": "tower.bin"}])
    write("tests/content/resources/Models/tower.gltf", json.dumps(text, indent=1) + "\n")
    write("tests/content/resources/Models/tower.bin", data)
    write("tests/content/resources/Models/tower.glb", glb(gltf, data))
    inline = dict(gltf, buffers=[{"byteLength": len(data), "uri":
                                  "data:application/octet-stream;base64," +
                                  base64.b64encode(data).decode()}])
    write("fuzz/corpus/gltf/tower_inline.gltf", json.dumps(inline) + "\n")
    write("fuzz/corpus/gltf/tower.glb", glb(gltf, data))
    write("fuzz/corpus/gltf/triangle.gltf", json.dumps(triangle()) + "\n")


if __name__ == "__main__":
    main()
