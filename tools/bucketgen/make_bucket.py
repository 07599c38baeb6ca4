#!/usr/bin/env python3
"""Makes the sample storage bucket: for every language record and every model of that
language's catalogue, a short video in "<englishName>-Short/<shortVideoURL>.mp4" and a
description video in "<englishName>/<descriptionVideoURL>.mp4". Each clip is a few seconds of
a plain background in the model's own colour with its title, its language and which video it
is written on it in that language (the same picture throughout), and a quiet tone, so that a
person sees (and hears) that the right one plays. The description video's name is the locale
table's TabDescriptionVideo; the short one, which the tables only call "Video", is named by
SHORT_VIDEO below for each language code.

    tools/bucketgen/make_bucket.py [--resources resources] [--out bucket]

Needs ffmpeg (with drawtext) and the DejaVu fonts. Output is bit-exact for the same ffmpeg."""

import argparse
import hashlib
import json
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
WIDTH, HEIGHT, FPS = 320, 180, 12

# What a short clip is called, by the language record's languageCode.
SHORT_VIDEO = {"en": "Short Video", "de": "Kurzvideo", "tr": "Kısa Video"}
DESCRIPTION_KEY = "TabDescriptionVideo"


class BucketError(Exception):
    pass


def load_json(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def locale_value(path, key):
    """The value of one key of a locale table (resources/<englishName>_Locales.xml)."""
    try:
        root = ET.parse(path).getroot()
    except (OSError, ET.ParseError) as e:
        raise BucketError("%s: cannot read the locale table: %s" % (path, e))
    for entry in root.iter("LocaleResource"):
        if entry.get("Name") == key:
            value = entry.findtext("Value")
            if value and value.strip():
                return value.strip()
            raise BucketError("%s: key %s has no value" % (path, key))
    raise BucketError("%s: no key %s" % (path, key))


def video_names(resources, language, record_path):
    """(short clip's name, description clip's name) in the language of a language record."""
    code = language.get("languageCode")
    if code not in SHORT_VIDEO:
        raise BucketError("%s: languageCode %r has no name for a short video in make_bucket.py's SHORT_VIDEO"
                          % (record_path, code))
    table = os.path.join(resources, language["englishName"] + "_Locales.xml")
    return SHORT_VIDEO[code], locale_value(table, DESCRIPTION_KEY)


def catalogue(resources):
    """(englishName, nativeName, (short name, description name), [model records]) for every
    language record, sorted."""
    out = []
    folder = os.path.join(resources, "Languages")
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".language.json"):
            continue
        record_path = os.path.join(folder, name)
        language = load_json(record_path)
        english = language["englishName"]
        names = video_names(resources, language, record_path)
        models_dir = os.path.join(resources, "ModelData", english)
        models = []
        if os.path.isdir(models_dir):
            for m in sorted(os.listdir(models_dir)):
                if m.endswith(".model.json"):
                    models.append(load_json(os.path.join(models_dir, m)))
        out.append((english, language.get("nativeName", english), names, models))
    return out


def colour(name):
    """A dark, saturated background colour that stays the same for a model in every language."""
    h = hashlib.sha256(name.encode()).digest()
    r, g, b = (40 + h[0] % 120, 40 + h[1] % 120, 40 + h[2] % 120)
    return "0x%02X%02X%02X" % (r, g, b)


def make_clip(out_path, lines, background, seconds, tone, tmp):
    text_file = os.path.join(tmp, "text.txt")
    with open(text_file, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))
    # The same picture all along (the app's slider shows the time), so that a screenshot of
    # a playing clip does not depend on the moment it was taken.
    draw = ("drawtext=fontfile={font}:textfile={text}:fontcolor=white:fontsize=20:"
            "line_spacing=8:x=(w-text_w)/2:y=(h-text_h)/2").format(font=FONT, text=text_file)
    os.makedirs(os.path.dirname(out_path), exist_ok=True)
    cmd = ["ffmpeg", "-loglevel", "error", "-y",
           "-f", "lavfi", "-i", "color=c=%s:s=%dx%d:r=%d:d=%s" % (background, WIDTH, HEIGHT, FPS, seconds),
           "-f", "lavfi", "-i", "sine=frequency=%d:sample_rate=22050:duration=%s" % (tone, seconds),
           "-vf", draw, "-af", "volume=0.15",
           "-c:v", "libx264", "-preset", "veryslow", "-crf", "34", "-pix_fmt", "yuv420p", "-threads", "1",
           "-c:a", "aac", "-b:a", "24k", "-ac", "1",
           "-movflags", "+faststart", "-fflags", "+bitexact", "-flags:v", "+bitexact",
           "-flags:a", "+bitexact", "-map_metadata", "-1", "-shortest", out_path]
    subprocess.run(cmd, check=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--resources", default=os.path.join(ROOT, "resources"))
    parser.add_argument("--out", default=os.path.join(ROOT, "bucket"))
    args = parser.parse_args()
    made = 0
    with tempfile.TemporaryDirectory() as tmp:
        try:
            languages = catalogue(args.resources)
        except BucketError as e:
            print("bucketgen: %s" % e, file=sys.stderr)
            return 1
        for english, native, (short_name, description_name), models in languages:
            for model in models:
                title = model.get("title", model.get("name", "?"))
                back = colour(model.get("name", title))
                for folder, field, kind, seconds, tone in (
                        (english + "-Short", "shortVideoURL", short_name, "2", 660),
                        (english, "descriptionVideoURL", description_name, "4", 440)):
                    base = model.get(field) or ""
                    path = os.path.join(args.out, folder, base + ".mp4")
                    make_clip(path, [title, native, kind], back, seconds, tone, tmp)
                    made += 1
    print("bucketgen: %d clips in %s" % (made, args.out), file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
