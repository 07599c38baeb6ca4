#!/usr/bin/env python3
"""Tests of the asset generator and of its self-checks.

    python3 tools/assetgen/test_assetgen.py

The self-checks guard the committed catalogue, so most tests here break a good file in one
way and expect the check to name that fault.
"""

import json
import os
import shutil
import struct
import sys
import tempfile
import unittest
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True

import check  # noqa: E402
import fixture  # noqa: E402
import generate  # noqa: E402
import png  # noqa: E402


def glb_from(doc, binary, pad=b" "):
    text = json.dumps(doc).encode("utf-8")
    if pad != b" ":
        while len(text) % 4 != 1:  # make sure there are three bytes of padding to show
            text += b" "
    text += pad * (-len(text) % 4)
    total = 12 + 8 + len(text) + 8 + len(binary)
    return (struct.pack("<III", 0x46546C67, 2, total) + struct.pack("<II", len(text), 0x4E4F534A) + text
            + struct.pack("<II", len(binary), 0x004E4942) + binary)


def append(path, text):
    with open(path, "a", encoding="utf-8") as f:
        f.write(text)


def problems_of_glb(data):
    try:
        doc, binary = check.read_glb(data, "t.glb")
    except ValueError as e:
        return [str(e)]
    return check.check_document(doc, [binary], "t.glb")[0]


class GeneratedOutput(unittest.TestCase):
    def test_generation_is_deterministic_and_matches_the_committed_files(self):
        first = generate.outputs()
        self.assertEqual(first, generate.outputs())
        self.assertEqual([], generate.stale(first))

    def test_committed_resources_pass_every_check(self):
        self.assertEqual([], generate.check_all())


class GlbChecks(unittest.TestCase):
    def setUp(self):
        self.good = fixture.document().glb()
        self.doc, self.bin = check.read_glb(self.good, "fixture")

    def index_offset(self):
        """Byte offset in BIN of the first primitive's index data."""
        acc = self.doc["accessors"][self.doc["meshes"][0]["primitives"][0]["indices"]]
        return self.doc["bufferViews"][acc["bufferView"]]["byteOffset"]

    def test_the_fixture_itself_is_sound(self):
        self.assertEqual([], problems_of_glb(self.good))

    def test_each_fault_is_named(self):
        def edit_json(change):
            doc = json.loads(json.dumps(self.doc))
            change(doc)
            return glb_from(doc, self.bin)

        def edit_bin(offset, payload):
            data = bytearray(self.bin)
            data[offset:offset + len(payload)] = payload
            return glb_from(self.doc, bytes(data))

        first = self.index_offset()
        a, b, c = struct.unpack("<3H", self.bin[first:first + 6])
        two_parents = lambda d: d["nodes"][0]["children"].append(2)  # noqa: E731

        def cycle(d):
            d["nodes"][0]["children"] = []
            d["nodes"][2]["children"] = [1]

        cases = [
            ("truncated file", self.good[:-4], "header says"),
            ("JSON padded with zeros", glb_from(self.doc, self.bin, pad=b"\0"), "padded with spaces"),
            ("POSITION max too small", edit_json(lambda d: d["accessors"][0]["max"].__setitem__(0, 0.4)),
             "bounds do not match"),
            ("index past the vertices", edit_bin(first, struct.pack("<H", 999)), "past the"),
            ("triangle wound backwards", edit_bin(first, struct.pack("<3H", a, c, b)), "wound against"),
            ("node with two parents", edit_json(two_parents), "child of both"),
            ("node cycle", edit_json(cycle), "cycle"),
            ("view past the buffer", edit_json(lambda d: d["bufferViews"][0].__setitem__("byteLength", 10 ** 6)),
             "outside its buffer"),
            ("foreign generator", edit_json(lambda d: d["asset"].__setitem__("generator", "x")), "does not name"),
            ("wrong version", edit_json(lambda d: d["asset"].__setitem__("version", "1.0")), "asset.version"),
        ]
        for name, data, expected in cases:
            with self.subTest(name):
                found = problems_of_glb(data)
                self.assertTrue(any(expected in p for p in found), "%s: %s" % (name, found))

    def test_documented_world_pose_of_the_child(self):
        doc = json.loads(fixture.files()["hierarchy.gltf"])
        world = check.world_matrices(doc)
        child = [i for i, n in enumerate(doc["nodes"]) if n["name"] == "Child"][0]
        expected = [[0, 0, 1, 2], [0, 1, 0, 2], [-2, 0, 0, 3], [0, 0, 0, 1]]
        for r in range(4):
            for c in range(4):
                self.assertAlmostEqual(expected[r][c], world[child][r][c], places=6)


class PngCodec(unittest.TestCase):
    def test_round_trip(self):
        pixels = bytes((x * 7 + y * 13 + k * 50) % 256 for y in range(5) for x in range(3) for k in range(4))
        self.assertEqual((3, 5, pixels), png.decode(png.encode(3, 5, pixels)))

    def test_reads_every_row_filter(self):
        width, rows = 2, [bytes(range(10 * y, 10 * y + 8)) for y in range(5)]

        def filtered(kind, row, prev):
            out = bytearray()
            for i, value in enumerate(row):
                left = row[i - 4] if i >= 4 else 0
                up = prev[i]
                corner = prev[i - 4] if i >= 4 else 0
                predictor = [0, left, up, (left + up) >> 1, png._paeth(left, up, corner)][kind]
                out.append((value - predictor) & 0xFF)
            return bytes([kind]) + bytes(out)

        raw, prev = b"", bytes(8)
        for y, row in enumerate(rows):
            raw += filtered(y % 5, row, prev)
            prev = row
        data = (png.SIGNATURE + png._chunk(b"IHDR", struct.pack(">IIBBBBB", width, 5, 8, 6, 0, 0, 0))
                + png._chunk(b"IDAT", zlib.compress(raw)) + png._chunk(b"IEND", b""))
        self.assertEqual(b"".join(rows), png.decode(data)[2])

    def test_refuses_damage(self):
        good = png.encode(2, 2, bytes(16))
        cases = [("bad CRC", good[:-5] + bytes([good[-5] ^ 1]) + good[-4:], "bad CRC"),
                 ("truncated", good[:-12], "missing"),
                 ("not a PNG", b"GIF89a" + good[6:], "signature")]
        for name, data, expected in cases:
            with self.subTest(name):
                with self.assertRaises(png.PngError) as caught:
                    png.decode(data)
                self.assertIn(expected, str(caught.exception))

    def test_icon_check_spots_a_blank_or_misshapen_icon(self):
        with tempfile.TemporaryDirectory() as tmp:
            for name, size, fill, expected in [("blank", 128, b"\x10\x20\x30\xff", "looks blank"),
                                               ("small", 64, b"\x10\x20\x30\xff", "expected 128x128")]:
                with self.subTest(name):
                    path = os.path.join(tmp, name + ".png")
                    with open(path, "wb") as f:
                        f.write(png.encode(size, size, fill * size * size))
                    self.assertTrue(any(expected in p for p in check.check_icon(path)))

    def test_glyph_check_spots_a_blank_or_backgrounded_image(self):
        with tempfile.TemporaryDirectory() as tmp:
            for name, fill, expected in [("blank", b"\x00\x00\x00\x00", "looks blank"),
                                         ("solid", b"\xff\xff\xff\xff", "not transparent")]:
                with self.subTest(name):
                    path = os.path.join(tmp, name + ".png")
                    with open(path, "wb") as f:
                        f.write(png.encode(128, 128, fill * 128 * 128))
                    self.assertTrue(any(expected in p for p in check.check_glyph(path)))


class CatalogueChecks(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp()
        self.root = os.path.join(self.tmp, "resources")
        shutil.copytree(generate.RESOURCES, self.root)

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def problems(self):
        found = []
        languages = check.check_languages(self.root, found)
        check.check_locales(self.root, languages, found)
        check.check_catalogue(self.root, languages, found)
        return found

    def edit_record(self, rel, change):
        path = os.path.join(self.root, "ModelData", rel)
        with open(path, encoding="utf-8") as f:
            record = json.load(f)
        change(record)
        with open(path, "w", encoding="utf-8") as f:
            json.dump(record, f)

    def test_copy_is_sound(self):
        self.assertEqual([], self.problems())

    def test_german_lacks_the_telescope_only(self):
        english = sorted(os.listdir(os.path.join(self.root, "ModelData", "English")))
        german = sorted(os.listdir(os.path.join(self.root, "ModelData", "German")))
        self.assertEqual(["07_telescope.model.json"], sorted(set(english) - set(german)))

    def test_each_fault_is_named(self):
        record = "German/01_steam_engine.model.json"

        def drop_key(path, key):
            with open(path, encoding="utf-8") as f:
                text = f.read()
            start = text.index('<LocaleResource Name="%s">' % key)
            end = text.index("</LocaleResource>", start) + len("</LocaleResource>")
            with open(path, "w", encoding="utf-8") as f:
                f.write(text[:start] + text[end:])

        cases = [
            ("locale key missing", lambda: drop_key(os.path.join(self.root, "German_Locales.xml"), "VideoError"),
             "lacks keys ['VideoError']"),
            ("icon leaves the root", lambda: self.edit_record(record, lambda r: r.__setitem__("icon", "../x.png")),
             "leaves the resources folder"),
            ("prefab missing", lambda: self.edit_record(record, lambda r: r.__setitem__("prefab", "Objects/no.glb")),
             "does not exist"),
            ("unclosed tag", lambda: self.edit_record(record, lambda r: r.__setitem__("description", "<b>x")),
             "unclosed"),
            ("unknown tag", lambda: self.edit_record(record, lambda r: r.__setitem__("description", "<blink>x</blink>")),
             "unknown tag"),
            ("bad colour", lambda: self.edit_record(record, lambda r: r.__setitem__("description", "<color=red>x</color>")),
             "bad tag"),
            ("video name differs", lambda: self.edit_record(record, lambda r: r.__setitem__("descriptionVideoURL", "x")),
             "descriptionVideoURL differs"),
            ("wrong language", lambda: self.edit_record(record, lambda r: r.__setitem__(
                "languageInfo", "Languages/English.language.json")), "languageInfo should be"),
            ("broken XML", lambda: append(os.path.join(self.root, "Turkish_Locales.xml"), "<oops>"),
             "Turkish_Locales.xml"),
        ]
        for name, damage, expected in cases:
            with self.subTest(name):
                shutil.rmtree(self.root)
                shutil.copytree(generate.RESOURCES, self.root)
                damage()
                found = self.problems()
                self.assertTrue(any(expected in p for p in found), "%s: %s" % (name, found))


if __name__ == "__main__":
    unittest.main()
