"""The node-hierarchy fixture of the asset tests (tests/platform/assets/data/).

Three nodes, each with a box of its own size and colour, so that a test can tell the boxes
apart and check the world pose of each: README.md beside the files lists the transforms
and the resulting world bounds.
"""

import math

import geometry as g
from gltf import Document, Part

ROOT_SIZE, PARENT_SIZE, CHILD_SIZE = 1.0, 0.5, 0.25
PARENT_TRANSLATION = (1.0, 2.0, 3.0)
CHILD_TRANSLATION = (1.0, 0.0, 0.0)
CHILD_ROTATION = (0.0, math.sqrt(0.5), 0.0, math.sqrt(0.5))  # 90 degrees about +y
CHILD_SCALE = (2.0, 1.0, 1.0)


def document():
    doc = Document()
    red = doc.material("RootRed", [0.8, 0.1, 0.1, 1.0], roughness=0.5)
    green = doc.material("ParentGreen", [0.1, 0.8, 0.1, 1.0], roughness=0.5)
    blue = doc.material("ChildBlue", [0.1, 0.1, 0.8, 1.0], roughness=0.5)
    root_box = doc.mesh("RootBox", [(g.box(ROOT_SIZE, ROOT_SIZE, ROOT_SIZE), red)])
    parent_box = doc.mesh("ParentBox", [(g.box(PARENT_SIZE, PARENT_SIZE, PARENT_SIZE), green)])
    child_box = doc.mesh("ChildBox", [(g.box(CHILD_SIZE, CHILD_SIZE, CHILD_SIZE), blue)])
    doc.set_scene("Hierarchy", Part("Root", mesh=root_box, children=[
        Part("Parent", mesh=parent_box, translation=PARENT_TRANSLATION, children=[
            Part("Child", mesh=child_box, translation=CHILD_TRANSLATION, rotation=CHILD_ROTATION,
                 scale=CHILD_SCALE),
        ]),
    ]))
    return doc


def files():
    """{file name: bytes} of the fixture: the .gltf with its .bin, and the .glb."""
    doc = document()
    text, data = doc.gltf("hierarchy.bin")
    return {"hierarchy.gltf": text.encode("ascii"), "hierarchy.bin": data, "hierarchy.glb": doc.glb()}
