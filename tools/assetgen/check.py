"""Self-checks of everything under resources/ and of the glTF test fixture.

Each check returns a list of problems, each naming the file and what is wrong; an empty
list means the file is sound. The glTF checks re-read the bytes as a loader would: GLB
header and chunk lengths, buffer views and accessors inside their buffers, POSITION bounds
equal to the data, indices inside the vertex range, unit normals, triangles facing the way
their normals point, and a node tree without cycles or shared children.
"""

import json
import math
import os
import re
import struct
import xml.etree.ElementTree as ET

import png

COMPONENT_SIZES = {5120: 1, 5121: 1, 5122: 2, 5123: 2, 5125: 4, 5126: 4}
TYPE_SIZES = {"SCALAR": 1, "VEC2": 2, "VEC3": 3, "VEC4": 4, "MAT4": 16}
STRUCT_CODES = {5120: "b", 5121: "B", 5122: "h", 5123: "H", 5125: "I", 5126: "f"}


# --- glTF -------------------------------------------------------------------------------


def read_glb(data, name):
    """(JSON document, BIN bytes) of a GLB file; raises ValueError naming the fault."""
    if len(data) < 12:
        raise ValueError("%s: shorter than a GLB header" % name)
    magic, version, total = struct.unpack("<III", data[:12])
    if magic != 0x46546C67 or version != 2:
        raise ValueError("%s: not a GLB 2 header" % name)
    if total != len(data):
        raise ValueError("%s: header says %d bytes, file has %d" % (name, total, len(data)))
    pos, chunks = 12, []
    while pos < len(data):
        if pos + 8 > len(data):
            raise ValueError("%s: truncated chunk header at %d" % (name, pos))
        size, kind = struct.unpack("<II", data[pos:pos + 8])
        if size % 4 or pos + 8 + size > len(data):
            raise ValueError("%s: chunk at %d has bad length %d" % (name, pos, size))
        chunks.append((kind, data[pos + 8:pos + 8 + size]))
        pos += 8 + size
    if len(chunks) != 2 or chunks[0][0] != 0x4E4F534A or chunks[1][0] != 0x004E4942:
        raise ValueError("%s: expected one JSON chunk and one BIN chunk" % name)
    text = chunks[0][1]
    if b"\0" in text:
        raise ValueError("%s: JSON chunk must be padded with spaces" % name)
    return json.loads(text.decode("utf-8")), chunks[1][1]


def _read_accessor(doc, buffers, index, name):
    acc = doc["accessors"][index]
    view = doc["bufferViews"][acc["bufferView"]]
    data = buffers[view["buffer"]]
    size = COMPONENT_SIZES[acc["componentType"]] * TYPE_SIZES[acc["type"]]
    start = view.get("byteOffset", 0) + acc.get("byteOffset", 0)
    end = start + acc["count"] * size
    if "byteStride" in view and view["byteStride"] != size:
        raise ValueError("%s: accessor %d is interleaved, which this check does not read" % (name, index))
    if end > view.get("byteOffset", 0) + view["byteLength"]:
        raise ValueError("%s: accessor %d runs past its buffer view" % (name, index))
    if start % COMPONENT_SIZES[acc["componentType"]]:
        raise ValueError("%s: accessor %d is misaligned" % (name, index))
    width = TYPE_SIZES[acc["type"]]
    flat = struct.unpack("<%d%s" % (acc["count"] * width, STRUCT_CODES[acc["componentType"]]), data[start:end])
    return [flat[i:i + width] for i in range(0, len(flat), width)]


def _mat_mul(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(4)) for j in range(4)] for i in range(4)]


def node_matrix(node):
    """The node's local transform as a 4x4 row-major matrix (column vectors)."""
    if "matrix" in node:
        m = node["matrix"]
        return [[m[c * 4 + r] for c in range(4)] for r in range(4)]
    tx, ty, tz = node.get("translation", (0.0, 0.0, 0.0))
    x, y, z, w = node.get("rotation", (0.0, 0.0, 0.0, 1.0))
    sx, sy, sz = node.get("scale", (1.0, 1.0, 1.0))
    r = [[1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)],
         [2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)],
         [2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)]]
    return [[r[0][0] * sx, r[0][1] * sy, r[0][2] * sz, tx],
            [r[1][0] * sx, r[1][1] * sy, r[1][2] * sz, ty],
            [r[2][0] * sx, r[2][1] * sy, r[2][2] * sz, tz],
            [0.0, 0.0, 0.0, 1.0]]


def world_matrices(doc):
    """{node index: world matrix} for the nodes of the default scene."""
    out = {}

    def visit(index, parent):
        out[index] = _mat_mul(parent, node_matrix(doc["nodes"][index]))
        for child in doc["nodes"][index].get("children", []):
            visit(child, out[index])

    identity = [[1.0 if i == j else 0.0 for j in range(4)] for i in range(4)]
    for root in doc["scenes"][doc.get("scene", 0)]["nodes"]:
        visit(root, identity)
    return out


def check_document(doc, buffers, name, check_winding=True):
    """Problems of a parsed glTF document with its buffers; also returns the scene's world
    bounds ((min xyz), (max xyz)) when the document is sound enough to compute them."""
    problems = []

    def fail(text):
        problems.append("%s: %s" % (name, text))

    asset = doc.get("asset", {})
    if asset.get("version") != "2.0":
        fail("asset.version is %r, not \"2.0\"" % asset.get("version"))
    if "vitrine assetgen" not in asset.get("generator", ""):
        fail("asset.generator does not name our tool")
    for i, buf in enumerate(doc.get("buffers", [])):
        have = len(buffers[i])
        if buf["byteLength"] > have or have - buf["byteLength"] > 3 or buf["byteLength"] % 4:
            fail("buffer %d declares %d bytes, data has %d" % (i, buf["byteLength"], have))
    for i, view in enumerate(doc.get("bufferViews", [])):
        end = view.get("byteOffset", 0) + view["byteLength"]
        if view["buffer"] >= len(buffers) or end > doc["buffers"][view["buffer"]]["byteLength"]:
            fail("buffer view %d lies outside its buffer" % i)
        if view.get("byteOffset", 0) % 4:
            fail("buffer view %d does not start on a 4-byte boundary" % i)
    if problems:
        return problems, None

    for i, acc in enumerate(doc.get("accessors", [])):
        if acc.get("componentType") not in COMPONENT_SIZES or acc.get("type") not in TYPE_SIZES:
            fail("accessor %d has an unknown component type or type" % i)
        elif acc.get("count", 0) <= 0:
            fail("accessor %d is empty" % i)
    if problems:
        return problems, None

    materials = len(doc.get("materials", []))
    for mi, mesh in enumerate(doc.get("meshes", [])):
        if not mesh.get("primitives"):
            fail("mesh %d has no primitives" % mi)
        for pi, prim in enumerate(mesh.get("primitives", [])):
            where = "mesh %d (%s) primitive %d" % (mi, mesh.get("name", ""), pi)
            attrs = prim.get("attributes", {})
            if "POSITION" not in attrs or "NORMAL" not in attrs:
                fail("%s lacks POSITION or NORMAL" % where)
                continue
            try:
                pos = _read_accessor(doc, buffers, attrs["POSITION"], name)
                nrm = _read_accessor(doc, buffers, attrs["NORMAL"], name)
                idx = [v[0] for v in _read_accessor(doc, buffers, prim["indices"], name)]
            except (ValueError, KeyError, IndexError, struct.error) as e:
                fail("%s cannot be read: %s" % (where, e))
                continue
            acc = doc["accessors"][attrs["POSITION"]]
            for k in range(3):
                lo, hi = min(p[k] for p in pos), max(p[k] for p in pos)
                if acc.get("min", [None] * 3)[k] != lo or acc.get("max", [None] * 3)[k] != hi:
                    fail("%s POSITION bounds do not match the data on axis %d" % (where, k))
            if len(nrm) != len(pos):
                fail("%s has %d normals for %d positions" % (where, len(nrm), len(pos)))
            if any(abs(math.sqrt(sum(c * c for c in n)) - 1.0) > 1e-3 for n in nrm):
                fail("%s has normals that are not unit length" % where)
            if len(idx) % 3:
                fail("%s index count %d is not a multiple of 3" % (where, len(idx)))
            if idx and max(idx) >= len(pos):
                fail("%s index %d is past the %d vertices" % (where, max(idx), len(pos)))
            if prim.get("mode", 4) != 4:
                fail("%s is not a triangle list" % where)
            if not 0 <= prim.get("material", -1) < materials:
                fail("%s has no valid material" % where)
            if check_winding and len(idx) % 3 == 0 and (not idx or max(idx) < len(pos)):
                backwards = 0
                for t in range(0, len(idx), 3):
                    a, b, c = (pos[idx[t + j]] for j in range(3))
                    e1 = [b[k] - a[k] for k in range(3)]
                    e2 = [c[k] - a[k] for k in range(3)]
                    face = (e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                            e1[0] * e2[1] - e1[1] * e2[0])
                    normal = [sum(nrm[idx[t + j]][k] for j in range(3)) for k in range(3)]
                    if sum(face[k] * normal[k] for k in range(3)) < 0.0:
                        backwards += 1
                if backwards:
                    fail("%s has %d triangles wound against their normals" % (where, backwards))

    nodes = doc.get("nodes", [])
    parents = {}
    for i, node in enumerate(nodes):
        if "mesh" in node and not 0 <= node["mesh"] < len(doc.get("meshes", [])):
            fail("node %d refers to a missing mesh" % i)
        if "rotation" in node:
            if abs(math.sqrt(sum(c * c for c in node["rotation"])) - 1.0) > 1e-5:
                fail("node %d rotation is not a unit quaternion" % i)
        if "matrix" in node and any(k in node for k in ("translation", "rotation", "scale")):
            fail("node %d has both a matrix and TRS" % i)
        for child in node.get("children", []):
            if not 0 <= child < len(nodes):
                fail("node %d has a missing child %d" % (i, child))
            elif child in parents:
                fail("node %d is the child of both %d and %d" % (child, parents[child], i))
            else:
                parents[child] = i
    for i in range(len(nodes)):
        seen, j = set(), i
        while j in parents:
            if j in seen:
                fail("node %d sits in a cycle" % i)
                break
            seen.add(j)
            j = parents[j]
    scenes = doc.get("scenes", [])
    if not scenes or not 0 <= doc.get("scene", 0) < len(scenes):
        fail("no default scene")
    elif any(root in parents for root in scenes[doc.get("scene", 0)]["nodes"]):
        fail("a scene root is also some node's child")
    if problems:
        return problems, None

    lo, hi = [math.inf] * 3, [-math.inf] * 3
    for index, m in world_matrices(doc).items():
        node = nodes[index]
        if "mesh" not in node:
            continue
        for prim in doc["meshes"][node["mesh"]]["primitives"]:
            for p in _read_accessor(doc, buffers, prim["attributes"]["POSITION"], name):
                for r in range(3):
                    w = m[r][0] * p[0] + m[r][1] * p[1] + m[r][2] * p[2] + m[r][3]
                    lo[r], hi[r] = min(lo[r], w), max(hi[r], w)
    return problems, (tuple(lo), tuple(hi))


def check_glb_file(path):
    with open(path, "rb") as f:
        data = f.read()
    try:
        doc, binary = read_glb(data, path)
    except ValueError as e:
        return [str(e)], None
    return check_document(doc, [binary], path)


def check_gltf_file(path):
    with open(path, "rb") as f:
        doc = json.loads(f.read().decode("utf-8"))
    buffers = []
    for buf in doc.get("buffers", []):
        uri = buf.get("uri", "")
        if not uri or ":" in uri or uri.startswith("/") or ".." in uri.split("/"):
            return ["%s: buffer uri %r is not a plain file beside it" % (path, uri)], None
        with open(os.path.join(os.path.dirname(path), uri), "rb") as f:
            buffers.append(f.read())
    return check_document(doc, buffers, path)


def check_model_bounds(path, bounds):
    """Our catalogue models stand on y = 0, are centred on the y axis and 1-3.5 m tall (the
    model tab looks at them from 10 m, where a tall one needs a good 3 m to fill the view)."""
    (x0, y0, z0), (x1, y1, z1) = bounds
    problems = []
    if abs(y0) > 0.02:
        problems.append("%s: lowest point is at y = %.3f, not on the ground" % (path, y0))
    if not 0.9 <= y1 - y0 <= 3.55:
        problems.append("%s: %.2f m tall, outside 1-3.5 m" % (path, y1 - y0))
    if abs(x0 + x1) / 2.0 > 0.15 or abs(z0 + z1) / 2.0 > 0.15:
        problems.append("%s: centre (%.2f, %.2f) is off the y axis" % (path, (x0 + x1) / 2.0, (z0 + z1) / 2.0))
    return problems


# --- PNG --------------------------------------------------------------------------------


def check_icon(path, size=128):
    with open(path, "rb") as f:
        data = f.read()
    try:
        width, height, pixels = png.decode(data)
    except png.PngError as e:
        return ["%s: %s" % (path, e)]
    problems = []
    if (width, height) != (size, size):
        problems.append("%s: %dx%d, expected %dx%d" % (path, width, height, size, size))
        return problems
    if pixels[3] != 0:
        problems.append("%s: the corner is not transparent (no rounded background)" % path)
    centre = ((size // 2) * size + size // 2) * 4
    if pixels[centre + 3] != 255:
        problems.append("%s: the middle is not opaque" % path)
    colours = {pixels[i:i + 4] for i in range(0, len(pixels), 4)}
    if len(colours) < 16:
        problems.append("%s: only %d colours, looks blank" % (path, len(colours)))
    return problems


def check_glyph(path, size=128):
    """An interface image: a shape on a transparent background."""
    with open(path, "rb") as f:
        data = f.read()
    try:
        width, height, pixels = png.decode(data)
    except png.PngError as e:
        return ["%s: %s" % (path, e)]
    if (width, height) != (size, size):
        return ["%s: %dx%d, expected %dx%d" % (path, width, height, size, size)]
    problems = []
    alphas = pixels[3::4]
    if alphas[0] != 0:
        problems.append("%s: the corner is not transparent (a glyph has no background)" % path)
    covered = sum(1 for a in alphas if a >= 128)
    if covered < len(alphas) // 50:
        problems.append("%s: only %d of %d pixels drawn, looks blank" % (path, covered, len(alphas)))
    if covered == len(alphas):
        problems.append("%s: every pixel is drawn, the glyph has no shape" % path)
    return problems


# --- records and locale tables ------------------------------------------------------------

RECORD_FIELDS = ["name", "languageInfo", "title", "prefab", "description", "shortVideoURL",
                 "descriptionVideoURL", "icon"]
LANGUAGE_FIELDS = ["languageCode", "englishName", "nativeName"]
RECORD_NAME = re.compile(r"^(\d\d)_([a-z0-9_]+)\.model\.json$")
KEY_NAME = re.compile(r"^[A-Z][A-Za-z0-9]*$")
TAG = re.compile(r"<(/?)([a-z]+)(=[^>]*)?>")
TAG_VALUES = {"color": re.compile(r"^=#[0-9A-Fa-f]{6}$"), "size": re.compile(r"^=\d+%?$")}


def _resolve(root, rel, what, name, problems):
    """The file a record's relative path names, or None after reporting why not."""
    if not isinstance(rel, str) or not rel or rel.startswith("/") or "\\" in rel:
        problems.append("%s: %s %r is not a relative path" % (name, what, rel))
        return None
    full = os.path.normpath(os.path.join(root, rel))
    if os.path.commonpath([full, os.path.normpath(root)]) != os.path.normpath(root):
        problems.append("%s: %s %r leaves the resources folder" % (name, what, rel))
        return None
    if not os.path.isfile(full):
        problems.append("%s: %s %r does not exist" % (name, what, rel))
        return None
    return full


def check_rich_text(text, name):
    """Tags are b, i, u, color=#RRGGBB, size=N or N%, each closed in order, and br."""
    problems, stack = [], []
    for m in TAG.finditer(text):
        closing, tag, value = m.group(1) == "/", m.group(2), m.group(3)
        if tag == "br" and not closing and value is None:
            continue
        if tag not in ("b", "i", "u", "color", "size"):
            problems.append("%s: unknown tag %r" % (name, m.group(0)))
        elif closing:
            if value is not None or not stack or stack.pop() != tag:
                problems.append("%s: %r closes nothing open" % (name, m.group(0)))
        else:
            if (value is None) != (tag not in TAG_VALUES) or (value and not TAG_VALUES[tag].match(value)):
                problems.append("%s: bad tag %r" % (name, m.group(0)))
            stack.append(tag)
    if stack:
        problems.append("%s: unclosed tags %s" % (name, stack))
    return problems


def load_json(path, problems):
    try:
        with open(path, "rb") as f:
            return json.loads(f.read().decode("utf-8"))
    except (OSError, UnicodeDecodeError, ValueError) as e:
        problems.append("%s: %s" % (path, e))
        return None


def check_languages(root, problems):
    """{englishName: relative path} of the language records."""
    languages = {}
    folder = os.path.join(root, "Languages")
    for file in sorted(os.listdir(folder)):
        path = os.path.join(folder, file)
        if not file.endswith(".language.json"):
            problems.append("%s: not a language record" % path)
            continue
        record = load_json(path, problems)
        if record is None:
            continue
        if sorted(record) != sorted(LANGUAGE_FIELDS) or not all(isinstance(record[k], str) and record[k] for k in record):
            problems.append("%s: fields must be %s, all non-empty text" % (path, LANGUAGE_FIELDS))
            continue
        if file != record["englishName"] + ".language.json":
            problems.append("%s: file name does not match englishName %r" % (path, record["englishName"]))
        languages[record["englishName"]] = "Languages/" + file
    return languages


def check_locales(root, languages, problems):
    """Parses each <englishName>_Locales.xml; every table must have the same keys."""
    tables = {}
    for language in sorted(languages):
        path = os.path.join(root, language + "_Locales.xml")
        try:
            tree = ET.parse(path)
        except (OSError, ET.ParseError) as e:
            problems.append("%s: %s" % (path, e))
            continue
        top = tree.getroot()
        containers = [top] if top.tag == "Language" else top.findall(".//Language")
        table = {}
        for container in containers:
            for entry in container:
                if entry.tag != "LocaleResource":
                    problems.append("%s: unexpected <%s> in <Language>" % (path, entry.tag))
                    continue
                key = entry.get("Name")
                values = entry.findall("Value")
                if key is None or key != key.strip() or not KEY_NAME.match(key):
                    problems.append("%s: entry name %r is not a PascalCase key" % (path, key))
                elif key in table:
                    problems.append("%s: key %s appears twice" % (path, key))
                elif len(values) != 1 or not "".join(values[0].itertext()).strip():
                    problems.append("%s: key %s needs exactly one non-empty <Value>" % (path, key))
                else:
                    table[key] = "".join(values[0].itertext())
        tables[language] = table
    if tables:
        every = set().union(*(set(t) for t in tables.values()))
        for language, table in sorted(tables.items()):
            missing = sorted(every - set(table))
            if missing:
                problems.append("%s_Locales.xml: lacks keys %s" % (language, missing))
    return tables


def check_catalogue(root, languages, problems):
    """{language: {slug: record}} of the ModelData folders, checking every record."""
    catalogue = {}
    base = os.path.join(root, "ModelData")
    for language in sorted(os.listdir(base)):
        folder = os.path.join(base, language)
        if language not in languages:
            problems.append("%s: no language record named %s" % (folder, language))
            continue
        records = {}
        for file in sorted(os.listdir(folder)):
            path = os.path.join(folder, file)
            m = RECORD_NAME.match(file)
            if not m:
                problems.append("%s: record names are NN_slug.model.json" % path)
                continue
            record = load_json(path, problems)
            if record is None:
                continue
            if list(record) != RECORD_FIELDS:
                problems.append("%s: fields must be %s in that order" % (path, RECORD_FIELDS))
                continue
            if not all(isinstance(record[k], str) and record[k] for k in RECORD_FIELDS):
                problems.append("%s: every field must be non-empty text" % path)
                continue
            if record["languageInfo"] != languages[language]:
                problems.append("%s: languageInfo should be %s" % (path, languages[language]))
            _resolve(root, record["languageInfo"], "languageInfo", path, problems)
            prefab = _resolve(root, record["prefab"], "prefab", path, problems)
            icon = _resolve(root, record["icon"], "icon", path, problems)
            if prefab and not record["prefab"].endswith(".glb"):
                problems.append("%s: prefab is not a .glb" % path)
            if icon and not record["icon"].endswith(".png"):
                problems.append("%s: icon is not a .png" % path)
            problems.extend(check_rich_text(record["description"], path))
            records[(m.group(1), m.group(2))] = record
        catalogue[language] = records
    english = catalogue.get("English", {})
    for language, records in sorted(catalogue.items()):
        for key, record in sorted(records.items()):
            if key not in english:
                problems.append("ModelData/%s/%s_%s: no English record to match" % (language, key[0], key[1]))
                continue
            for field in ("name", "prefab", "icon", "shortVideoURL", "descriptionVideoURL"):
                if record[field] != english[key][field]:
                    problems.append("ModelData/%s/%s_%s: %s differs from the English record"
                                    % (language, key[0], key[1], field))
    return catalogue
