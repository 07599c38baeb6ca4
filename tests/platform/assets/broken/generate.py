#!/usr/bin/env python3
"""Writes the small broken glTF files beside this script (see README.md). Run it again after
changing a case; the outputs are committed."""
import base64
import json
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def triangle_buffer(indices):
    """Three positions (a triangle facing +z in glTF) followed by unsigned-short indices."""
    positions = struct.pack("<9f", 0, 0, 0, 1, 0, 0, 0, 1, 0)
    index_bytes = struct.pack("<%dH" % len(indices), *indices)
    index_bytes += b"\0" * (-len(index_bytes) % 4)
    return positions, index_bytes


def document(buffer_uri, buffer_length, views, accessors, nodes=None, mode=4, indices=1):
    primitive = {"attributes": {"POSITION": 0}, "mode": mode}
    if indices is not None:
        primitive["indices"] = indices
    return {
        "asset": {"version": "2.0", "generator": "vitrine broken-fixture generator"},
        "scene": 0,
        "scenes": [{"nodes": [0]}],
        "nodes": nodes or [{"name": "Triangle", "mesh": 0}],
        "meshes": [{"primitives": [primitive]}],
        "buffers": [{"byteLength": buffer_length, "uri": buffer_uri}],
        "bufferViews": views,
        "accessors": accessors,
    }


def data_uri(data):
    return "data:application/octet-stream;base64," + base64.b64encode(data).decode()


def write(name, doc, indent=1):
    with open(os.path.join(HERE, name), "w") as f:
        json.dump(doc, f, indent=indent, separators=None if indent else (",", ":"))
        f.write("\n")


def png_header_only(width, height):
    """A PNG whose chunks are all well-formed (CRCs included) that declares width x height RGBA
    pixels but holds no pixel data."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", b"") + chunk(b"IEND", b"")


def main():
    positions, idx = triangle_buffer([0, 1, 2])
    data = positions + idx
    views = [{"buffer": 0, "byteOffset": 0, "byteLength": 36},
             {"buffer": 0, "byteOffset": 36, "byteLength": 6}]
    pos_acc = {"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3",
               "min": [0, 0, 0], "max": [1, 1, 0]}
    idx_acc = {"bufferView": 1, "componentType": 5123, "count": 3, "type": "SCALAR"}

    # An external buffer that lies outside the resource folder (this folder is the root).
    write("escape_buffer.gltf", document("../data/hierarchy.bin", 1944, views, [pos_acc, idx_acc]))

    # An accessor that reads past the end of its buffer view (4 positions in a view of 3).
    write("accessor_too_long.gltf",
          document(data_uri(data), len(data), views, [dict(pos_acc, count=4), idx_acc]))

    # A buffer view that reaches past the end of its buffer.
    write("buffer_view_too_long.gltf",
          document(data_uri(data), len(data),
                   [views[0], dict(views[1], byteLength=600)], [pos_acc, idx_acc]))

    # An index (7) past the three vertices: the primitive is skipped, the file loads.
    positions, idx = triangle_buffer([0, 1, 7])
    write("index_out_of_range.gltf",
          document(data_uri(positions + idx), len(positions + idx), views, [pos_acc, idx_acc]))

    # Nodes that are each other's children: loads once, without looping.
    positions, idx = triangle_buffer([0, 1, 2])
    write("node_loop.gltf",
          document(data_uri(data), len(data), views, [pos_acc, idx_acc],
                   nodes=[{"name": "A", "mesh": 0, "children": [1]}, {"name": "B", "children": [0]}]))

    # A primitive drawn as points, which we do not draw.
    write("points.gltf", document(data_uri(data), len(data), views, [pos_acc, idx_acc], mode=0))

    # Small files that ask for far more memory than a 3D object may use; written compactly.
    # 20 buffers without data of 60 MB each: each was below the old per-buffer limit, 1.2 GB in
    # all.
    doc = document(data_uri(data), len(data), views, [pos_acc, idx_acc])
    doc["buffers"] += [{"byteLength": 60 << 20} for _ in range(20)]
    write("zero_buffers.gltf", doc, indent=None)

    # Three images that each declare 16384 x 4096 pixels (the largest we decode) in 57 bytes.
    png = png_header_only(16384, 4096)
    doc = document(data_uri(data + png), len(data) + len(png),
                   views + [{"buffer": 0, "byteOffset": len(data), "byteLength": len(png)}], [pos_acc, idx_acc])
    doc["images"] = [{"bufferView": 2, "mimeType": "image/png"} for _ in range(3)]
    write("huge_images.gltf", doc, indent=None)

    # 1000 accessors over one buffer view of 1 MB, each read by its own primitive: bytes become
    # floats, and every primitive gets its own vertices (about 30 GB in all).
    doc = document(None, 1 << 20, [{"buffer": 0, "byteLength": 1 << 20}],
                   [{"bufferView": 0, "componentType": 5121, "count": (1 << 20) // 3, "type": "VEC3"}] * 1000)
    del doc["buffers"][0]["uri"]
    doc["meshes"] = [{"primitives": [{"attributes": {"POSITION": k}} for k in range(1000)]}]
    write("shared_view.gltf", doc, indent=None)

    # One accessor of 100 000 zero positions (no buffer view), named by 1000 primitives.
    doc = document(data_uri(data), len(data), views,
                   [{"componentType": 5126, "count": 100000, "type": "VEC3"}])
    doc["meshes"] = [{"primitives": [{"attributes": {"POSITION": 0}}] * 1000}]
    write("reused_accessor.gltf", doc, indent=None)


if __name__ == "__main__":
    main()
