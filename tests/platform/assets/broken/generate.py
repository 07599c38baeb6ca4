#!/usr/bin/env python3
"""Writes the small broken glTF files beside this script (see README.md). Run it again after
changing a case; the outputs are committed."""
import base64
import json
import os
import struct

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


def write(name, doc):
    with open(os.path.join(HERE, name), "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")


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


if __name__ == "__main__":
    main()
