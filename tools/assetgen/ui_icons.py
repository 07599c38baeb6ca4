"""The interface's images: 128 x 128 RGBA glyphs on a transparent background (search,
language, about, back, close, the loading circle, the video's play and pause and the detail menu's tab icons), and the
placeholder shown for a model whose icon does not load. Coordinates are pixels, y down.

Each tab icon comes in two colours: the default and the selected one (the tab of the page on
show)."""

import math

import png
from raster import (Canvas, Capsule, Circle, Difference, Ellipse, Intersection, Polygon,
                    RoundedRect, ring, rotated_rect)

SIZE = 128
WHITE = "#F2F4F7"
SELECTED = "#FFC759"


def search(c, color=WHITE):
    c.fill(ring(54, 54, 36, 26), color)
    c.fill(Capsule(82, 82, 110, 110, 16), color)


def language(c, color=WHITE):
    c.fill(ring(64, 64, 50, 42), color)
    earth = Circle(64, 64, 43)
    c.fill(Intersection(Difference(Ellipse(64, 64, 22, 50), Ellipse(64, 64, 14, 42)), earth), color)
    for y in (40, 64, 88):
        c.fill(Intersection(RoundedRect(10, y - 4, 118, y + 4), earth), color)


def about(c, color=WHITE):
    c.fill(ring(64, 64, 52, 43), color)
    c.fill(Circle(64, 38, 7.5), color)
    c.fill(RoundedRect(57, 54, 71, 98, 4), color)


def back(c, color=WHITE):
    c.fill(Capsule(30, 64, 102, 64, 16), color)
    c.fill(Capsule(30, 64, 64, 30, 16), color)
    c.fill(Capsule(30, 64, 64, 98, 16), color)


def close(c, color=WHITE):
    c.fill(rotated_rect(64, 64, 108, 16, 45), color)
    c.fill(rotated_rect(64, 64, 108, 16, -45), color)


def loading(c, color=WHITE):
    # Three quarters of a ring with round ends, fading towards its tail, so that it reads
    # as turning when the loading circle spins it.
    steps = 36
    for k in range(steps):
        a0 = math.radians(-90 + 270 * k / steps)
        a1 = math.radians(-90 + 270 * (k + 1) / steps)
        c.fill(Capsule(64 + 44 * math.cos(a0), 64 + 44 * math.sin(a0),
                       64 + 44 * math.cos(a1), 64 + 44 * math.sin(a1), 14),
               color, alpha=0.25 + 0.75 * (k + 1) / steps)


def play(c, color=WHITE):
    c.fill(Polygon([(40, 24), (40, 104), (104, 64)]), color)


def pause(c, color=WHITE):
    c.fill(RoundedRect(34, 24, 58, 104, 6), color)
    c.fill(RoundedRect(70, 24, 94, 104, 6), color)


def missing_icon(c, color=None):
    # A list icon of its own: a grey tile with an empty picture frame.
    c.fill(RoundedRect(0, 0, SIZE, SIZE, 26), "#59606B", shade=lambda x, y: 1.18 - 0.36 * y / SIZE)
    frame = Difference(RoundedRect(24, 30, 104, 98, 8), RoundedRect(32, 38, 96, 90, 4))
    c.fill(frame, "#C9CED6")
    c.fill(Intersection(Polygon([(32, 90), (56, 60), (72, 78), (82, 68), (96, 86), (96, 90)]),
                        RoundedRect(32, 38, 96, 90, 4)), "#A5ACB7")
    c.fill(Circle(80, 52, 7), "#C9CED6")


def tab_description(c, color):
    c.fill(Difference(RoundedRect(28, 12, 100, 116, 10), RoundedRect(38, 22, 90, 106, 4)), color)
    for y, right in ((42, 78), (58, 78), (74, 78), (90, 64)):
        c.fill(Capsule(50, y, right, y, 8), color)


def tab_description_video(c, color):
    c.fill(Difference(RoundedRect(10, 24, 118, 104, 12), RoundedRect(20, 34, 108, 94, 6)), color)
    c.fill(Polygon([(52, 44), (52, 84), (84, 64)]), color)


def tab_short_video(c, color):
    c.fill(ring(64, 64, 50, 41), color)
    c.fill(Polygon([(54, 42), (54, 86), (88, 64)]), color)


def tab_model(c, color):
    # A cube seen from above a corner: the top face full, the two sides fainter.
    top = Polygon([(64, 14), (108, 38), (64, 62), (20, 38)])
    left = Polygon([(20, 44), (60, 66), (60, 114), (20, 90)])
    right = Polygon([(68, 66), (108, 44), (108, 90), (68, 114)])
    c.fill(top, color)
    c.fill(left, color, alpha=0.8)
    c.fill(right, color, alpha=0.6)


GLYPHS = {
    "search": search,
    "language": language,
    "about": about,
    "back": back,
    "close": close,
    "loading": loading,
    "play": play,
    "pause": pause,
    "missing_icon": missing_icon,
}
TABS = {
    "tab_description": tab_description,
    "tab_description_video": tab_description_video,
    "tab_short_video": tab_short_video,
    "tab_model": tab_model,
}
VARIANTS = {"": WHITE, "_selected": SELECTED}


def names():
    """Every file name (without .png) this module draws, in a fixed order."""
    out = list(GLYPHS)
    for tab in TABS:
        out.extend(tab + suffix for suffix in VARIANTS)
    return out


def render(name):
    """The PNG bytes of one interface image."""
    canvas = Canvas(SIZE, SIZE)
    if name in GLYPHS:
        GLYPHS[name](canvas)
    else:
        for tab, draw in TABS.items():
            for suffix, color in VARIANTS.items():
                if name == tab + suffix:
                    draw(canvas, color)
                    break
            else:
                continue
            break
        else:
            raise KeyError(name)
    return png.encode(SIZE, SIZE, canvas.rgba_bytes())
