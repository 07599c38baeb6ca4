"""The application's icon for desktop menus and launchers: a 256 x 256 RGBA picture of a
glass display case on a plinth holding a small globe, on a dark rounded tile. Coordinates
are pixels, y down."""

import png
from raster import Canvas, Circle, Difference, Ellipse, Intersection, RoundedRect, ring

SIZE = 256
TILE = "#1E2A38"
GLASS = "#9FD3F0"
FRAME = "#E8EEF5"
PLINTH = "#C89B5A"
SEA = "#3A7FC2"
LAND = "#6DBE6A"


def draw(c):
    c.fill(RoundedRect(8, 8, 248, 248, 44), TILE, shade=lambda x, y: 1.25 - 0.45 * y / SIZE)
    # The plinth under the case.
    c.fill(RoundedRect(52, 196, 204, 226, 6), PLINTH, shade=lambda x, y: 1.15 - 0.3 * (y - 196) / 30)
    # The glass: a pale pane with a bright frame around it.
    c.fill(RoundedRect(62, 52, 194, 196, 6), GLASS, alpha=0.28)
    c.fill(Difference(RoundedRect(58, 48, 198, 198, 8), RoundedRect(68, 58, 188, 196, 3)), FRAME)
    # The globe on its stand inside.
    c.fill(RoundedRect(112, 170, 144, 196, 4), PLINTH)
    c.fill(Circle(128, 124, 42), SEA, shade=lambda x, y: 1.25 - 0.5 * ((x - 100) + (y - 96)) / 120)
    earth = Circle(128, 124, 42)
    c.fill(Intersection(Ellipse(114, 110, 20, 16), earth), LAND)
    c.fill(Intersection(Ellipse(146, 142, 16, 20), earth), LAND)
    c.fill(ring(128, 124, 46, 42), FRAME, alpha=0.8)
    # A highlight across the glass.
    c.fill(RoundedRect(76, 66, 84, 132, 4), "#FFFFFF", alpha=0.35)


def render():
    """The PNG bytes of the icon."""
    canvas = Canvas(SIZE, SIZE)
    draw(canvas)
    return png.encode(SIZE, SIZE, canvas.rgba_bytes())
