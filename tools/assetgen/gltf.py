"""A small writer of glTF 2.0 documents: materials, meshes, a node tree, one buffer.

    doc = Document()
    red = doc.material("Red", "#C0392B", metallic=0.0, roughness=0.6)
    cube = doc.mesh("Cube", [(geometry.box(1, 1, 1), red)])
    doc.set_scene("Scene", Part("Root", mesh=cube, translation=(0, 0.5, 0)))
    open("cube.glb", "wb").write(doc.glb())

Every accessor has its own buffer view, each view starts on a 4-byte boundary, POSITION
accessors carry the exact float32 min/max of their data, and the output is deterministic:
the same calls give the same bytes.
"""

import json
import struct

GENERATOR = "vitrine assetgen"

FLOAT = 5126
UNSIGNED_SHORT = 5123
UNSIGNED_INT = 5125
ARRAY_BUFFER = 34962
ELEMENT_ARRAY_BUFFER = 34963
TRIANGLES = 4

GLB_MAGIC = 0x46546C67  # "glTF"
CHUNK_JSON = 0x4E4F534A  # "JSON"
CHUNK_BIN = 0x004E4942  # "BIN\0"


def f32(x):
    """x rounded to float32 and written with the fewest digits that read back the same."""
    exact = struct.unpack("<f", struct.pack("<f", x))[0]
    for digits in range(1, 10):
        text = "%.*g" % (digits, exact)
        if struct.unpack("<f", struct.pack("<f", float(text)))[0] == exact:
            value = float(text)
            return 0.0 if value == 0.0 else value  # no "-0.0" in the JSON
    return exact


def f32_exact(x):
    """x rounded to float32, written as that float32's exact value (for accessor bounds,
    which readers compare with the stored data either as float32 or as double)."""
    value = struct.unpack("<f", struct.pack("<f", x))[0]
    return 0.0 if value == 0.0 else value


def srgb_to_linear(c):
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def hex_color(text):
    """'#RRGGBB' as sRGB bytes."""
    text = text.lstrip("#")
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


def linear_rgba(text, alpha=1.0):
    """glTF colour factors are linear; our palette is written in sRGB hex."""
    return [round(srgb_to_linear(c / 255.0), 4) for c in hex_color(text)] + [alpha]


class Part:
    """One node of the tree: a name, an optional mesh, a local transform and children."""

    def __init__(self, name, mesh=None, translation=None, rotation=None, scale=None, children=()):
        self.name = name
        self.mesh = mesh
        self.translation = translation
        self.rotation = rotation
        self.scale = scale
        self.children = list(children)


class Document:
    def __init__(self):
        self._materials = []
        self._material_index = {}
        self._meshes = []
        self._accessors = []
        self._views = []
        self._nodes = []
        self._scenes = []
        self._data = bytearray()

    # --- building ---------------------------------------------------------------------

    def material(self, name, color, metallic=0.0, roughness=0.7, emissive=None):
        """Adds a material once per name and returns its index. `color` is '#RRGGBB'
        (sRGB) or a list of four linear factors."""
        if name in self._material_index:
            return self._material_index[name]
        factor = list(color) if not isinstance(color, str) else linear_rgba(color)
        m = {"name": name,
             "pbrMetallicRoughness": {"baseColorFactor": factor,
                                      "metallicFactor": metallic,
                                      "roughnessFactor": roughness}}
        if emissive is not None:
            m["emissiveFactor"] = linear_rgba(emissive)[:3]
        self._materials.append(m)
        self._material_index[name] = len(self._materials) - 1
        return self._material_index[name]

    def mesh(self, name, primitives):
        """primitives: (Geometry, material index) pairs; returns the mesh's index."""
        prims = []
        for geom, material in primitives:
            if not geom.indices:
                raise ValueError("mesh %s has an empty primitive" % name)
            prims.append({
                "attributes": {"POSITION": self._positions(geom.positions),
                               "NORMAL": self._vec3(geom.normals, ARRAY_BUFFER, False)},
                "indices": self._indices(geom.indices, len(geom.positions)),
                "material": material,
                "mode": TRIANGLES,
            })
        self._meshes.append({"name": name, "primitives": prims})
        return len(self._meshes) - 1

    def set_scene(self, name, root):
        """Adds the node tree under `root` (pre-order) and makes it the one scene."""
        self._scenes = [{"name": name, "nodes": [self._add_part(root)]}]

    def _add_part(self, part):
        index = len(self._nodes)
        node = {"name": part.name}
        self._nodes.append(node)
        children = [self._add_part(child) for child in part.children]
        if children:
            node["children"] = children
        if part.mesh is not None:
            node["mesh"] = part.mesh
        if part.translation is not None:
            node["translation"] = [f32(c) for c in part.translation]
        if part.rotation is not None:
            node["rotation"] = [f32(c) for c in part.rotation]
        if part.scale is not None:
            node["scale"] = [f32(c) for c in part.scale]
        return index

    # --- buffer -------------------------------------------------------------------------

    def _view(self, payload, target):
        while len(self._data) % 4:
            self._data.append(0)
        offset = len(self._data)
        self._data.extend(payload)
        self._views.append({"buffer": 0, "byteOffset": offset, "byteLength": len(payload),
                            "target": target})
        return len(self._views) - 1

    def _vec3(self, values, target, bounds):
        flat = [c for v in values for c in v]
        payload = struct.pack("<%df" % len(flat), *flat)
        accessor = {"bufferView": self._view(payload, target), "componentType": FLOAT,
                    "count": len(values), "type": "VEC3"}
        if bounds:
            # The bounds must equal the stored float32 values exactly, so read them back.
            stored = struct.unpack("<%df" % len(flat), payload)
            accessor["min"] = [f32_exact(min(stored[k::3])) for k in range(3)]
            accessor["max"] = [f32_exact(max(stored[k::3])) for k in range(3)]
        self._accessors.append(accessor)
        return len(self._accessors) - 1

    def _positions(self, values):
        return self._vec3(values, ARRAY_BUFFER, True)

    def _indices(self, indices, vertex_count):
        if vertex_count <= 0xFFFF:
            payload, kind = struct.pack("<%dH" % len(indices), *indices), UNSIGNED_SHORT
        else:
            payload, kind = struct.pack("<%dI" % len(indices), *indices), UNSIGNED_INT
        self._accessors.append({"bufferView": self._view(payload, ELEMENT_ARRAY_BUFFER),
                                "componentType": kind, "count": len(indices), "type": "SCALAR"})
        return len(self._accessors) - 1

    # --- output -------------------------------------------------------------------------

    def binary(self):
        data = bytes(self._data)
        return data + b"\0" * (-len(data) % 4)

    def json(self, uri=None):
        buffer = {"byteLength": len(self.binary())}
        if uri is not None:
            buffer["uri"] = uri
        return {
            "asset": {"version": "2.0", "generator": GENERATOR},
            "scene": 0,
            "scenes": self._scenes,
            "nodes": self._nodes,
            "meshes": self._meshes,
            "materials": self._materials,
            "accessors": self._accessors,
            "bufferViews": self._views,
            "buffers": [buffer],
        }

    def glb(self):
        """The binary form: a 12-byte header, a JSON chunk padded with spaces and a BIN
        chunk padded with zeros, each chunk length a multiple of 4."""
        text = json.dumps(self.json(), separators=(",", ":"), ensure_ascii=True).encode("ascii")
        text += b" " * (-len(text) % 4)
        data = self.binary()
        total = 12 + 8 + len(text) + 8 + len(data)
        return b"".join([
            struct.pack("<III", GLB_MAGIC, 2, total),
            struct.pack("<II", len(text), CHUNK_JSON), text,
            struct.pack("<II", len(data), CHUNK_BIN), data,
        ])

    def gltf(self, bin_name):
        """The text form: (JSON text, the bytes of the buffer file named bin_name)."""
        text = json.dumps(self.json(uri=bin_name), indent=2, ensure_ascii=True) + "\n"
        return text, self.binary()
