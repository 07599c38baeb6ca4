"""The catalogue's list icons: 128 x 128 RGBA, a flat drawing of each model on a rounded,
softly shaded background of its own colour. Coordinates are pixels, y pointing down."""

import math

import png
from raster import (Canvas, Capsule, Circle, Difference, Ellipse, Intersection, Polygon,
                    RoundedRect, ring, rotated_rect)

SIZE = 128


def _background(canvas, color):
    # Lighter at the top, darker at the bottom.
    canvas.fill(RoundedRect(0, 0, SIZE, SIZE, 26), color, shade=lambda x, y: 1.18 - 0.36 * y / SIZE)


def _shadow(canvas, cx, cy, rx, ry=5):
    canvas.fill(Ellipse(cx, cy, rx, ry), "#000000", alpha=0.18)


def steam_engine(c):
    _background(c, "#E59A3C")
    _shadow(c, 64, 102, 52)
    c.fill(RoundedRect(10, 92, 118, 102, 2), "#A59E92")                   # base
    c.fill(RoundedRect(20, 80, 28, 93), "#3C4047")                       # saddles
    c.fill(RoundedRect(48, 80, 56, 93), "#3C4047")
    c.fill(RoundedRect(22, 16, 32, 62), "#222222")                       # chimney
    c.fill(Polygon([(18, 12), (36, 12), (33, 20), (21, 20)]), "#222222")
    c.fill(RoundedRect(12, 56, 66, 86, 12), "#2F6243")                   # boiler
    for x in (24, 39, 54):
        c.fill(RoundedRect(x - 1.5, 56, x + 1.5, 86), "#C9A23A")         # brass bands
    c.fill(Circle(44, 50, 7), "#C9A23A")                                 # dome
    c.fill(RoundedRect(37, 50, 51, 58), "#C9A23A")
    c.fill(Circle(32, 71, 5), "#C9A23A")                                 # gauge
    c.fill(Circle(32, 71, 3.5), "#FAF6EA")
    c.fill(RoundedRect(64, 66, 80, 80, 2), "#3C4047")                    # cylinder
    c.fill(Capsule(80, 73, 92, 73, 3), "#D6DBE0")                        # piston rod
    cx, cy = 98, 70
    c.fill(ring(cx, cy, 22, 17.5), "#3C4047")                            # flywheel
    for k in range(6):
        a = math.radians(60 * k + 15)
        c.fill(Capsule(cx, cy, cx + 18 * math.cos(a), cy + 18 * math.sin(a), 3), "#3C4047")
    c.fill(Circle(cx, cy, 4.5), "#C9A23A")
    c.fill(Capsule(90, 73, cx - 6, cy - 6, 4), "#D6DBE0")               # connecting rod


def globe(c):
    _background(c, "#3E8FD0")
    _shadow(c, 64, 112, 30)
    c.fill(Ellipse(64, 108, 26, 6), "#5E3B1F")                           # stand
    c.fill(RoundedRect(60, 84, 68, 108), "#5E3B1F")
    earth = Circle(64, 56, 36)
    c.fill(earth, "#2160B0")
    lands = [
        Polygon([(48, 30), (62, 24), (74, 30), (70, 42), (78, 52), (72, 70), (64, 86), (56, 78),
                 (54, 62), (44, 56), (40, 44)]),
        Polygon([(78, 28), (94, 24), (100, 40), (90, 46), (82, 40)]),
        Polygon([(30, 64), (40, 68), (38, 80), (32, 82), (28, 72)]),
        Polygon([(84, 64), (94, 62), (98, 72), (88, 76)]),
    ]
    for land in lands:
        c.fill(Intersection(land, earth), "#4F9A3B")
    c.fill(Intersection(Circle(64, 56, 36), RoundedRect(20, 16, 108, 26)), "#F4F8FB")
    c.fill(Intersection(Circle(64, 56, 40), Circle(40, 36, 26)), "#FFFFFF", alpha=0.12)  # gloss
    c.fill(Intersection(ring(64, 56, 42, 38.5), RoundedRect(10, 10, 66, 120)), "#C9A23A")  # meridian
    c.fill(Circle(64, 15.5, 3), "#C9A23A")
    c.fill(Circle(64, 96.5, 3), "#C9A23A")


def windmill(c):
    _background(c, "#5BB5E6")
    _shadow(c, 60, 114, 34)
    c.fill(Polygon([(42, 112), (82, 112), (74, 52), (50, 52)]), "#EDE6D6")  # tower
    c.fill(RoundedRect(38, 106, 86, 114, 2), "#9C4A36")
    c.fill(RoundedRect(57, 92, 67, 108, 3), "#5E3B1F")                    # door
    c.fill(RoundedRect(58, 72, 66, 82, 1), "#5E3B1F")                     # window
    c.fill(Intersection(Circle(62, 54, 15), RoundedRect(40, 30, 84, 54)), "#8E2F25")  # cap
    hub = (62, 49)
    for k in range(4):
        angle = 20 + 90 * k
        a = math.radians(angle)
        dx, dy = math.cos(a), math.sin(a)
        # The sail lies on one side of the stock, as on the model.
        px, py = -dy, dx
        sail = Polygon([(hub[0] + dx * 9 + px * 2, hub[1] + dy * 9 + py * 2),
                        (hub[0] + dx * 37 + px * 2, hub[1] + dy * 37 + py * 2),
                        (hub[0] + dx * 37 + px * 11, hub[1] + dy * 37 + py * 11),
                        (hub[0] + dx * 9 + px * 11, hub[1] + dy * 9 + py * 11)])
        c.fill(sail, "#F1E8D0")
        for t in (16, 23, 30, 37):
            c.fill(Capsule(hub[0] + dx * t + px * 2, hub[1] + dy * t + py * 2,
                           hub[0] + dx * t + px * 11, hub[1] + dy * t + py * 11, 1.5), "#5E3B1F")
        c.fill(Capsule(hub[0], hub[1], hub[0] + dx * 39, hub[1] + dy * 39, 3.5), "#5E3B1F")
    c.fill(Circle(hub[0], hub[1], 5), "#3C4047")


def rocket(c):
    _background(c, "#27305E")
    for x, y, r in ((22, 24, 1.6), (100, 20, 1.2), (104, 60, 1.8), (18, 84, 1.2), (30, 50, 1.0),
                    (96, 96, 1.4)):
        c.fill(Circle(x, y, r), "#FFFFFF")
    c.fill(Polygon([(56, 100), (72, 100), (68, 120), (64, 126), (60, 120)]), "#FF9F1C")  # flame
    c.fill(Polygon([(59, 100), (69, 100), (66, 114), (64, 118), (62, 114)]), "#FFE066")
    c.fill(Polygon([(50, 74), (36, 100), (36, 108), (52, 96)]), "#C8342B")   # fins
    c.fill(Polygon([(78, 74), (92, 100), (92, 108), (76, 96)]), "#C8342B")
    c.fill(RoundedRect(56, 94, 72, 102, 2), "#3C4047")                      # nozzle
    nose = [(64 + 14 * (1 - (k / 10.0) ** 2) ** 0.55 * s, 44 - 30 * k / 10.0)
            for s in (1, -1) for k in (range(11) if s == 1 else range(10, -1, -1))]
    c.fill(Polygon(nose), "#C8342B")                                         # nose cone
    c.fill(RoundedRect(50, 43, 78, 97, 3), "#F3F3EF")                        # body
    c.fill(RoundedRect(50, 50, 78, 55), "#C8342B")
    c.fill(RoundedRect(50, 86, 78, 89), "#C8342B")
    c.fill(RoundedRect(62.5, 52, 65.5, 96), "#DADAD4")                       # seam
    c.fill(Circle(64, 66, 7.5), "#A9B0B8")                                   # porthole
    c.fill(Circle(64, 66, 5.5), "#9FD3EA")
    c.fill(Circle(62, 64, 1.8), "#FFFFFF", alpha=0.8)


def lighthouse(c):
    _background(c, "#7CC6E8")
    c.fill(Intersection(RoundedRect(0, 96, 128, 128), RoundedRect(0, 0, 128, 128, 26)), "#2C6FA6")  # sea
    for x in (16, 40, 88, 112):
        c.fill(Capsule(x - 6, 104, x + 6, 104, 2), "#FFFFFF", alpha=0.6)
    c.fill(Polygon([(44, 36), (4, 20), (4, 44)]), "#FFF3B0", alpha=0.55)      # beams
    c.fill(Polygon([(84, 36), (124, 20), (124, 44)]), "#FFF3B0", alpha=0.55)
    c.fill(Polygon([(30, 108), (98, 108), (90, 98), (38, 98)]), "#6E6A64")    # rock
    tower = Polygon([(46, 100), (82, 100), (76, 48), (52, 48)])
    c.fill(tower, "#F3F3EF")
    for y0 in (56, 74, 92):
        c.fill(Intersection(tower, RoundedRect(30, y0, 98, y0 + 9)), "#C8342B")
    c.fill(RoundedRect(59, 88, 69, 100, 3), "#1B1B1B")                        # door
    c.fill(RoundedRect(48, 42, 80, 48, 1), "#3C4047")                         # gallery
    c.fill(RoundedRect(54, 28, 74, 42), "#FFE48A")                            # lantern
    for x in (54, 60.5, 67.5, 74):
        c.fill(RoundedRect(x - 1, 28, x + 1, 42), "#1B1B1B")
    c.fill(Polygon([(50, 29), (78, 29), (64, 16)]), "#C8342B")                # roof
    c.fill(Circle(64, 15, 2.5), "#1B1B1B")


def sailing_ship(c):
    _background(c, "#8FD1EE")
    c.fill(Intersection(RoundedRect(0, 98, 128, 128), RoundedRect(0, 0, 128, 128, 26)), "#2A6FB0")
    for x in (20, 56, 96):
        c.fill(Capsule(x - 8, 108, x + 8, 108, 2.5), "#FFFFFF", alpha=0.55)
    c.fill(Polygon([(14, 82), (114, 82), (100, 102), (26, 102)]), "#5E3B1F")  # hull
    c.fill(RoundedRect(14, 86, 114, 89), "#C8342B")
    c.fill(RoundedRect(14, 74, 36, 84, 1), "#5E3B1F")                         # stern castle
    c.fill(Capsule(108, 80, 118, 70, 3), "#9A6434")                           # bowsprit
    for x, top in ((48, 14), (82, 24)):
        c.fill(RoundedRect(x - 2, top, x + 2, 84), "#9A6434")                 # masts
    sails = [(48, 22, 40, 34, 26), (48, 50, 78, 40, 34), (82, 32, 46, 28, 22), (82, 54, 76, 34, 28)]
    for x, y0, y1, w_bottom, w_top in sails:
        c.fill(Polygon([(x - w_top / 2, y0), (x + w_top / 2, y0), (x + w_bottom / 2 + 2, y1),
                        (x - w_bottom / 2 - 2, y1)]), "#F1E8D0")
        c.fill(Capsule(x - w_top / 2 - 2, y0, x + w_top / 2 + 2, y0, 2.5), "#9A6434")
    c.fill(Polygon([(86, 30), (86, 74), (114, 72)]), "#F9F4E6")               # jib
    c.fill(Polygon([(50, 14), (50, 22), (66, 18)]), "#C8342B")                # pennant


def telescope(c):
    _background(c, "#5A3F8F")
    for x, y, r in ((56, 16, 1.4), (84, 12, 1.0), (104, 96, 1.2), (22, 62, 1.0), (110, 70, 1.5),
                    (110, 18, 1.2)):
        c.fill(Circle(x, y, r), "#FFFFFF")
    c.fill(Difference(Circle(28, 28, 12), Circle(34, 24, 11)), "#FFF3B0")     # moon
    _shadow(c, 64, 114, 36)
    for foot in (30, 64, 98):
        c.fill(Capsule(64, 74, foot, 112, 4.5), "#9A6434")                    # tripod
    c.fill(RoundedRect(56, 66, 72, 76, 2), "#C9A23A")                         # mount
    c.fill(rotated_rect(64, 58, 80, 14, -30), "#24406A")                      # tube
    c.fill(rotated_rect(98, 38.5, 14, 18, -30), "#C9A23A")                    # dew shield
    c.fill(rotated_rect(46, 68.5, 5, 16, -30), "#C9A23A")                     # tube ring
    c.fill(rotated_rect(74, 52.5, 5, 16, -30), "#C9A23A")
    c.fill(rotated_rect(24, 79, 14, 9, -30), "#C9A23A")                       # eyepiece
    c.fill(rotated_rect(15, 84, 8, 6, -30), "#1B1B1B")
    c.fill(rotated_rect(66, 45, 30, 6, -30), "#24406A")                       # finder


def clock_tower(c):
    _background(c, "#3FAE9B")
    _shadow(c, 64, 116, 34)
    c.fill(RoundedRect(38, 106, 90, 116, 1), "#6E6A64")                       # plinth
    c.fill(RoundedRect(44, 64, 84, 106), "#9C4A36")                           # shaft
    c.fill(RoundedRect(42, 64, 48, 106), "#A59E92")
    c.fill(RoundedRect(80, 64, 86, 106), "#A59E92")
    c.fill(RoundedRect(58, 90, 70, 106, 5), "#5E3B1F")                        # door
    c.fill(RoundedRect(40, 36, 88, 66), "#A59E92")                            # clock stage
    c.fill(RoundedRect(37, 34, 91, 38), "#8C857A")
    c.fill(Circle(64, 51, 12.5), "#C9A23A")                                   # clock
    c.fill(Circle(64, 51, 10.5), "#FAF6EA")
    for k in range(12):
        a = math.radians(30 * k)
        c.fill(Circle(64 + 8.5 * math.sin(a), 51 - 8.5 * math.cos(a), 0.8), "#1B1B1B")
    c.fill(Capsule(64, 51, 64 - 5.5 * math.sin(math.radians(55)), 51 - 5.5 * math.cos(math.radians(55)), 2.2),
           "#1B1B1B")
    c.fill(Capsule(64, 51, 64 + 8 * math.sin(math.radians(60)), 51 - 8 * math.cos(math.radians(60)), 1.6),
           "#1B1B1B")
    for x in (44, 80):
        c.fill(RoundedRect(x, 20, x + 5, 34), "#A59E92")                      # belfry columns
    c.fill(Polygon([(58, 32), (70, 32), (67, 24), (61, 24)]), "#C9A23A")      # bell
    c.fill(RoundedRect(40, 18, 88, 21), "#8C857A")
    c.fill(Polygon([(36, 19), (92, 19), (64, 4)]), "#3E4A59")                 # roof
    c.fill(Circle(64, 4.5, 2), "#C9A23A")


DRAWINGS = {
    "steam_engine": steam_engine,
    "globe": globe,
    "windmill": windmill,
    "rocket": rocket,
    "lighthouse": lighthouse,
    "sailing_ship": sailing_ship,
    "telescope": telescope,
    "clock_tower": clock_tower,
}


def render(slug):
    """The PNG bytes of one model's icon."""
    canvas = Canvas(SIZE, SIZE)
    DRAWINGS[slug](canvas)
    return png.encode(SIZE, SIZE, canvas.rgba_bytes())
