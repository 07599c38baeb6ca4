#!/usr/bin/env python3
"""Regenerates the sample catalogue's 3D objects and icons, the interface's images and the glTF
test fixture, then
checks everything under resources/ (generated files, records, language records, locale
tables) and the fixture.

    python3 tools/assetgen/generate.py            # write what changed, then check all
    python3 tools/assetgen/generate.py --check    # write nothing; fail if a file is stale

The output is deterministic: running it twice gives the same bytes, and a file whose bytes
would not change is not rewritten. Exit status 1 means a check failed; the problems are
printed one per line, each naming its file.
"""

import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True  # keep the source folder free of caches

import check  # noqa: E402
import fixture  # noqa: E402
import app_icon  # noqa: E402
import icons  # noqa: E402
import models  # noqa: E402
import ui_icons  # noqa: E402

PROJECT = os.path.normpath(os.path.join(HERE, "..", ".."))
RESOURCES = os.path.join(PROJECT, "resources")
FIXTURE_DIR = os.path.join(PROJECT, "tests", "platform", "assets", "data")
PACKAGING = os.path.join(PROJECT, "packaging")


def outputs():
    """{absolute path: bytes} of every generated file."""
    files = {}
    for slug, builder in models.MODELS:
        files[os.path.join(RESOURCES, "Objects", slug + ".glb")] = models.build(builder, models.POSES[slug])
        files[os.path.join(RESOURCES, "Icons", slug + ".png")] = icons.render(slug)
    for name in ui_icons.names():
        files[os.path.join(RESOURCES, "UI", name + ".png")] = ui_icons.render(name)
    for name, data in fixture.files().items():
        files[os.path.join(FIXTURE_DIR, name)] = data
    files[os.path.join(PACKAGING, "vitrine.png")] = app_icon.render()
    return files


def write(files):
    written = 0
    for path, data in sorted(files.items()):
        try:
            with open(path, "rb") as f:
                if f.read() == data:
                    continue
        except FileNotFoundError:
            pass
        os.makedirs(os.path.dirname(path), exist_ok=True)
        temp = path + ".tmp"
        with open(temp, "wb") as f:
            f.write(data)
        os.replace(temp, path)
        written += 1
    return written


def stale(files):
    problems = []
    for path, data in sorted(files.items()):
        try:
            with open(path, "rb") as f:
                if f.read() != data:
                    problems.append("%s: differs from a fresh generation" % rel(path))
        except FileNotFoundError:
            problems.append("%s: missing; run generate.py" % rel(path))
    return problems


def rel(path):
    return os.path.relpath(path, PROJECT)


def check_all():
    problems = []
    for slug, _ in models.MODELS:
        path = os.path.join(RESOURCES, "Objects", slug + ".glb")
        found, bounds = check.check_glb_file(path)
        problems.extend(found)
        if bounds:
            problems.extend(check.check_model_bounds(path, bounds))
        problems.extend(check.check_icon(os.path.join(RESOURCES, "Icons", slug + ".png")))
    for name in ui_icons.names():
        path = os.path.join(RESOURCES, "UI", name + ".png")
        if name == "missing_icon":
            problems.extend(check.check_icon(path))  # it stands in for a list icon
        else:
            problems.extend(check.check_glyph(path))
    for name in ("hierarchy.glb", "hierarchy.gltf"):
        path = os.path.join(FIXTURE_DIR, name)
        reader = check.check_glb_file if name.endswith(".glb") else check.check_gltf_file
        problems.extend(reader(path)[0])
    languages = check.check_languages(RESOURCES, problems)
    check.check_locales(RESOURCES, languages, problems)
    check.check_catalogue(RESOURCES, languages, problems)
    return problems


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true",
                        help="write nothing; report files that differ from a fresh generation")
    args = parser.parse_args(argv)
    files = outputs()
    if args.check:
        problems = stale(files)
    else:
        count = write(files)
        print("assetgen: %d of %d generated files written" % (count, len(files)))
        problems = []
    problems += check_all()
    for line in problems:
        print("assetgen: " + line, file=sys.stderr)
    if problems:
        print("assetgen: %d problem(s)" % len(problems), file=sys.stderr)
        return 1
    for path in sorted(files):
        print("  %-48s %8d bytes" % (rel(path), len(files[path])))
    print("assetgen: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
