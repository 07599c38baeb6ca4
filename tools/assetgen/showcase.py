"""Small glTF objects that each show one thing the renderer must get right, for the
reference images under tests/render/reference/ (not part of the catalogue):

    materials.glb     a textured cube, a normal-mapped plate and a glowing (emissive) block
    transparency.glb  an opaque wall behind an alpha-masked grille and a blended glass pane
    two_sided.glb     two leaves turned to show their backs: only the double-sided one shows
    spheres.glb       two rows of spheres from polished to rough: metal above, red plastic below
    glass.glb         a clear glass ball and a tinted glass slab before a striped block
    glow.glb          a glowing orb and ring on a dark plinth

    python3 tools/assetgen/showcase.py [OUT_DIR]   # default tests/render/reference/objects

Standard library only; the output is deterministic. glTF's frame: right-handed, +y up, the
front towards +z, counter-clockwise front faces; textures are embedded PNGs.
"""

import json
import math
import os
import struct
import sys

import png

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_OUT = os.path.join(HERE, "..", "..", "tests", "render", "reference", "objects")


def srgb_to_linear(c):
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def quad(w, h, center=(0.0, 0.0, 0.0), yaw=0.0):
    """A w x h rectangle facing +z turned by `yaw` degrees about y: (positions, normals, uvs, indices)."""
    c, s = math.cos(math.radians(yaw)), math.sin(math.radians(yaw))
    corners = [(-w / 2, -h / 2), (w / 2, -h / 2), (w / 2, h / 2), (-w / 2, h / 2)]
    pos = [(center[0] + x * c, center[1] + y, center[2] - x * s) for x, y in corners]
    normal = (s, 0.0, c)
    return pos, [normal] * 4, [(0.0, 1.0), (1.0, 1.0), (1.0, 0.0), (0.0, 0.0)], [0, 1, 2, 0, 2, 3]


def box(size, center):
    """A cube of side `size`: six faces with their own corners and UVs."""
    hx = size / 2
    faces = []
    # (normal, right, up) per face
    for n, r, u in [((0, 0, 1), (1, 0, 0), (0, 1, 0)), ((0, 0, -1), (-1, 0, 0), (0, 1, 0)),
                    ((1, 0, 0), (0, 0, -1), (0, 1, 0)), ((-1, 0, 0), (0, 0, 1), (0, 1, 0)),
                    ((0, 1, 0), (1, 0, 0), (0, 0, -1)), ((0, -1, 0), (1, 0, 0), (0, 0, 1))]:
        pos = []
        for a, b in [(-1, -1), (1, -1), (1, 1), (-1, 1)]:
            pos.append(tuple(center[k] + hx * (n[k] + a * r[k] + b * u[k]) for k in range(3)))
        faces.append((pos, [n] * 4, [(0.0, 1.0), (1.0, 1.0), (1.0, 0.0), (0.0, 0.0)], [0, 1, 2, 0, 2, 3]))
    return merge(faces)


def sphere(radius, center, rings=16, segments=28):
    """A UV sphere: (positions, normals, uvs, indices)."""
    pos, nrm, uv, idx = [], [], [], []
    for i in range(rings + 1):
        theta = math.pi * i / rings
        for j in range(segments + 1):
            phi = 2 * math.pi * j / segments
            n = (math.sin(theta) * math.cos(phi), math.cos(theta), math.sin(theta) * math.sin(phi))
            pos.append(tuple(center[k] + radius * n[k] for k in range(3)))
            nrm.append(n)
            uv.append((j / segments, i / rings))
    for i in range(rings):
        for j in range(segments):
            a, b = i * (segments + 1) + j, (i + 1) * (segments + 1) + j
            # Counter-clockwise seen from outside.
            idx += [a, a + 1, b, a + 1, b + 1, b]
    return pos, nrm, uv, idx


def ring(radius, thickness, center, rings=12, segments=40):
    """A torus standing upright facing +z: (positions, normals, uvs, indices)."""
    pos, nrm, uv, idx = [], [], [], []
    for i in range(segments + 1):
        a = 2 * math.pi * i / segments
        ca, sa = math.cos(a), math.sin(a)
        for j in range(rings + 1):
            b = 2 * math.pi * j / rings
            cb, sb = math.cos(b), math.sin(b)
            n = (ca * cb, sa * cb, sb)
            pos.append((center[0] + (radius + thickness * cb) * ca, center[1] + (radius + thickness * cb) * sa,
                        center[2] + thickness * sb))
            nrm.append(n)
            uv.append((i / segments, j / rings))
    for i in range(segments):
        for j in range(rings):
            p, q = i * (rings + 1) + j, (i + 1) * (rings + 1) + j
            idx += [p, q, p + 1, q, q + 1, p + 1]
    return pos, nrm, uv, idx


def merge(parts):
    pos, nrm, uv, idx = [], [], [], []
    for p, n, t, i in parts:
        base = len(pos)
        pos += p
        nrm += n
        uv += t
        idx += [base + k for k in i]
    return pos, nrm, uv, idx


def picture(width, height, fn):
    data = bytearray()
    for y in range(height):
        for x in range(width):
            data.extend(bytes(fn(x, y)))
    return png.encode(width, height, bytes(data))


class Doc:
    def __init__(self):
        self.data = bytearray()
        self.views, self.accessors, self.meshes, self.materials = [], [], [], []
        self.images, self.textures, self.nodes = [], [], []

    def view(self, payload, target=None):
        while len(self.data) % 4:
            self.data.append(0)
        v = {"buffer": 0, "byteOffset": len(self.data), "byteLength": len(payload)}
        if target:
            v["target"] = target
        self.data.extend(payload)
        self.views.append(v)
        return len(self.views) - 1

    def accessor(self, values, kind):
        flat = [c for v in values for c in v]
        payload = struct.pack("<%df" % len(flat), *flat)
        a = {"bufferView": self.view(payload, 34962), "componentType": 5126, "count": len(values), "type": kind}
        if kind == "VEC3":
            stored = struct.unpack("<%df" % len(flat), payload)
            a["min"] = [min(stored[k::3]) for k in range(3)]
            a["max"] = [max(stored[k::3]) for k in range(3)]
        self.accessors.append(a)
        return len(self.accessors) - 1

    def texture(self, png_bytes):
        self.images.append({"bufferView": self.view(png_bytes), "mimeType": "image/png"})
        self.textures.append({"source": len(self.images) - 1})
        return {"index": len(self.textures) - 1}

    def material(self, name, srgb, alpha=1.0, metallic=0.0, roughness=0.6, **extra):
        m = {"name": name, "pbrMetallicRoughness": {
            "baseColorFactor": [round(srgb_to_linear(c / 255.0), 4) for c in srgb] + [alpha],
            "metallicFactor": metallic, "roughnessFactor": roughness}}
        if "baseColorTexture" in extra:
            m["pbrMetallicRoughness"]["baseColorTexture"] = extra.pop("baseColorTexture")
        m.update(extra)
        self.materials.append(m)
        return len(self.materials) - 1

    def node(self, name, geometry, material):
        pos, nrm, uv, idx = geometry
        payload = struct.pack("<%dH" % len(idx), *idx)
        ia = {"bufferView": self.view(payload, 34963), "componentType": 5123, "count": len(idx), "type": "SCALAR"}
        self.accessors.append(ia)
        indices = len(self.accessors) - 1
        prim = {"attributes": {"POSITION": self.accessor(pos, "VEC3"), "NORMAL": self.accessor(nrm, "VEC3"),
                               "TEXCOORD_0": self.accessor(uv, "VEC2")},
                "indices": indices, "material": material, "mode": 4}
        self.meshes.append({"name": name, "primitives": [prim]})
        self.nodes.append({"name": name, "mesh": len(self.meshes) - 1})

    def glb(self):
        data = bytes(self.data) + b"\0" * (-len(self.data) % 4)
        doc = {"asset": {"version": "2.0", "generator": "vitrine assetgen showcase"}, "scene": 0,
               "scenes": [{"nodes": list(range(len(self.nodes)))}], "nodes": self.nodes,
               "meshes": self.meshes, "materials": self.materials, "accessors": self.accessors,
               "bufferViews": self.views, "buffers": [{"byteLength": len(data)}]}
        if self.images:
            doc["images"], doc["textures"] = self.images, self.textures
        text = json.dumps(doc, separators=(",", ":"), sort_keys=True).encode("ascii")
        text += b" " * (-len(text) % 4)
        total = 12 + 8 + len(text) + 8 + len(data)
        return (struct.pack("<III", 0x46546C67, 2, total) + struct.pack("<II", len(text), 0x4E4F534A) + text
                + struct.pack("<II", len(data), 0x004E4942) + data)


def materials():
    d = Doc()
    checker = picture(64, 64, lambda x, y: (230, 200, 40, 255) if (x // 16 + y // 16) % 2 else (40, 90, 200, 255))
    d.node("TexturedCube", box(0.8, (-0.6, 0.4, 0.0)),
           d.material("Checker", (255, 255, 255), baseColorTexture=d.texture(checker)))

    # Bumps: a normal map of round domes on a 4 x 4 grid (tangent space, +y up the picture).
    def bump(x, y):
        cx, cy = (x % 16) - 7.5, (y % 16) - 7.5
        r = math.hypot(cx, cy) / 7.5
        if r >= 1.0:
            return (128, 128, 255, 255)
        nx, ny = cx / 7.5 * 0.8, -cy / 7.5 * 0.8
        nz = math.sqrt(max(0.0, 1 - nx * nx - ny * ny))
        return (int(round((nx + 1) * 127.5)), int(round((ny + 1) * 127.5)), int(round((nz + 1) * 127.5)), 255)
    plate = quad(0.9, 0.9, (0.55, 0.45, 0.0), yaw=-20)
    d.node("BumpyPlate", plate, d.material("Bumpy", (200, 200, 205), roughness=0.35,
                                            normalTexture=d.texture(picture(64, 64, bump))))
    d.node("GlowingBlock", box(0.35, (0.0, 1.2, 0.0)),
           d.material("Glow", (40, 40, 40), emissiveFactor=[1.0, 0.45, 0.1]))
    return d.glb()


def transparency():
    d = Doc()
    d.node("Wall", quad(1.6, 1.2, (0.0, 0.6, -0.4)), d.material("Wall", (60, 160, 90)))
    grille = picture(32, 32, lambda x, y: (220, 220, 230, 255 if (x // 4) % 2 == 0 else 0))
    d.node("Grille", quad(0.7, 1.0, (-0.4, 0.6, 0.0)),
           d.material("Grille", (255, 255, 255), baseColorTexture=d.texture(grille), alphaMode="MASK",
                      alphaCutoff=0.5))
    d.node("Glass", quad(0.7, 1.0, (0.4, 0.6, 0.2)), d.material("Glass", (200, 60, 60), alpha=0.45,
                                                                 alphaMode="BLEND", roughness=0.1))
    return d.glb()


def two_sided():
    d = Doc()
    # Both leaves are turned away from the viewer (their fronts face -z): one is double-sided.
    d.node("DoubleSided", quad(0.8, 1.2, (-0.5, 0.6, 0.0), yaw=180),
           d.material("Both", (230, 120, 40), doubleSided=True))
    d.node("OneSided", quad(0.8, 1.2, (0.5, 0.6, 0.0), yaw=180), d.material("Front", (40, 120, 230)))
    d.node("Floor", quad(2.0, 0.1, (0.0, 0.0, 0.0)), d.material("Floor", (120, 120, 120)))
    return d.glb()


def spheres():
    d = Doc()
    steps = [0.0, 0.25, 0.5, 0.75, 1.0]
    for k, r in enumerate(steps):
        x = (k - 2) * 0.44
        d.node("Metal%d" % k, sphere(0.19, (x, 0.66, 0.0)),
               d.material("Metal%d" % k, (235, 235, 240), metallic=1.0, roughness=r))
        d.node("Plastic%d" % k, sphere(0.19, (x, 0.2, 0.0)),
               d.material("Plastic%d" % k, (200, 30, 30), metallic=0.0, roughness=r))
    d.node("Stand", box(0.01, (0.0, 0.005, 0.0)), d.material("Stand", (90, 90, 95)))
    return d.glb()


def glass():
    d = Doc()
    stripes = picture(32, 32, lambda x, y: (230, 190, 40, 255) if (x // 8) % 2 else (30, 60, 160, 255))
    d.node("Block", box(0.9, (0.0, 0.45, -0.6)), d.material("Stripes", (255, 255, 255),
                                                           baseColorTexture=d.texture(stripes)))
    d.node("Ball", sphere(0.3, (-0.35, 0.3, 0.2)), d.material("ClearGlass", (235, 240, 245), alpha=0.25,
                                                             alphaMode="BLEND", roughness=0.05))
    d.node("Slab", quad(0.5, 0.7, (0.4, 0.35, 0.15), yaw=-15),
           d.material("GreenGlass", (60, 170, 90), alpha=0.5, alphaMode="BLEND", roughness=0.1, doubleSided=True))
    return d.glb()


def glow():
    d = Doc()
    d.node("Plinth", box(0.6, (0.0, 0.3, 0.0)), d.material("Plinth", (45, 45, 50), roughness=0.5))
    d.node("Orb", sphere(0.22, (0.0, 0.82, 0.0)),
           d.material("Orb", (30, 30, 30), emissiveFactor=[1.0, 0.6, 0.2]))
    d.node("Ring", ring(0.42, 0.035, (0.0, 0.82, 0.0)),
           d.material("Ring", (20, 20, 20), emissiveFactor=[0.2, 0.6, 1.0]))
    return d.glb()


OBJECTS = {"materials.glb": materials, "transparency.glb": transparency, "two_sided.glb": two_sided,
           "spheres.glb": spheres, "glass.glb": glass, "glow.glb": glow}


def main(argv):
    out = argv[1] if len(argv) > 1 else DEFAULT_OUT
    os.makedirs(out, exist_ok=True)
    for name, build in OBJECTS.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(build())
        print("wrote", os.path.join(out, name))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
