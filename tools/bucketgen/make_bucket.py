#!/usr/bin/env python3
"""Makes the sample storage bucket: for every language record and every model of that
language's catalogue, a short video in "<englishName>-Short/<shortVideoURL>.mp4" and a
description video in "<englishName>/<descriptionVideoURL>.mp4". Each clip is a few seconds of
a plain background in the model's own colour with its title, its language and which video it
is written on it (the same picture throughout), and a quiet tone, so that a person sees (and hears) that the right one plays.

    tools/bucketgen/make_bucket.py [--resources resources] [--out bucket]

Needs ffmpeg (with drawtext) and the DejaVu fonts. Output is bit-exact for the same ffmpeg."""

import argparse
import hashlib
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
WIDTH, HEIGHT, FPS = 320, 180, 12


def load_json(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def catalogue(resources):
    """(englishName, nativeName, [model records]) for every language record, sorted."""
    out = []
    folder = os.path.join(resources, "Languages")
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".language.json"):
            continue
        language = load_json(os.path.join(folder, name))
        english = language["englishName"]
        models_dir = os.path.join(resources, "ModelData", english)
        models = []
        if os.path.isdir(models_dir):
            for m in sorted(os.listdir(models_dir)):
                if m.endswith(".model.json"):
                    models.append(load_json(os.path.join(models_dir, m)))
        out.append((english, language.get("nativeName", english), models))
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
        for english, native, models in catalogue(args.resources):
            for model in models:
                title = model.get("title", model.get("name", "?"))
                back = colour(model.get("name", title))
                for folder, field, kind, seconds, tone in (
                        (english + "-Short", "shortVideoURL", "short video", "2", 660),
                        (english, "descriptionVideoURL", "description video", "4", 440)):
                    base = model.get(field) or ""
                    path = os.path.join(args.out, folder, base + ".mp4")
                    make_clip(path, [title, "%s (%s)" % (native, english), kind], back, seconds, tone, tmp)
                    made += 1
    print("bucketgen: %d clips in %s" % (made, args.out), file=sys.stderr)


if __name__ == "__main__":
    main()
