"""A tiny anti-aliased rasteriser for flat icons.

Shapes are signed distance functions in pixel units (negative inside), with y pointing
down as in the image. A pixel's coverage is its centre's distance turned into a one-pixel
ramp, which gives smooth edges without supersampling.

    canvas = Canvas(128, 128)
    canvas.fill(RoundedRect(0, 0, 128, 128, 24), "#3A7BD5")
    canvas.fill(Circle(64, 64, 30), "#FFFFFF")
    pixels = canvas.rgba_bytes()
"""

import math

from gltf import hex_color


class Shape:
    def bounds(self):
        """(x0, y0, x1, y1) outside of which the shape is empty."""
        raise NotImplementedError

    def distance(self, x, y):
        raise NotImplementedError


class Circle(Shape):
    def __init__(self, cx, cy, r):
        self.cx, self.cy, self.r = cx, cy, r

    def bounds(self):
        return (self.cx - self.r, self.cy - self.r, self.cx + self.r, self.cy + self.r)

    def distance(self, x, y):
        return math.hypot(x - self.cx, y - self.cy) - self.r


class Ellipse(Shape):
    def __init__(self, cx, cy, rx, ry):
        self.cx, self.cy, self.rx, self.ry = cx, cy, rx, ry

    def bounds(self):
        return (self.cx - self.rx, self.cy - self.ry, self.cx + self.rx, self.cy + self.ry)

    def distance(self, x, y):
        # Distance in the stretched space, scaled back by the smaller radius: exact enough
        # for the edge ramp of small, mildly flattened ellipses.
        dx, dy = (x - self.cx) / self.rx, (y - self.cy) / self.ry
        return (math.hypot(dx, dy) - 1.0) * min(self.rx, self.ry)


class RoundedRect(Shape):
    def __init__(self, x0, y0, x1, y1, radius=0.0):
        self.x0, self.y0, self.x1, self.y1, self.radius = x0, y0, x1, y1, radius

    def bounds(self):
        return (self.x0, self.y0, self.x1, self.y1)

    def distance(self, x, y):
        cx, cy = (self.x0 + self.x1) / 2.0, (self.y0 + self.y1) / 2.0
        hx, hy = (self.x1 - self.x0) / 2.0 - self.radius, (self.y1 - self.y0) / 2.0 - self.radius
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - self.radius


class Capsule(Shape):
    """A thick line with round ends."""

    def __init__(self, x0, y0, x1, y1, width):
        self.a, self.b, self.r = (x0, y0), (x1, y1), width / 2.0

    def bounds(self):
        return (min(self.a[0], self.b[0]) - self.r, min(self.a[1], self.b[1]) - self.r,
                max(self.a[0], self.b[0]) + self.r, max(self.a[1], self.b[1]) + self.r)

    def distance(self, x, y):
        return _segment_distance(x, y, self.a, self.b) - self.r


class Polygon(Shape):
    """Any simple polygon (even-odd rule), corners in order."""

    def __init__(self, points):
        self.points = [(float(px), float(py)) for px, py in points]

    def bounds(self):
        xs = [p[0] for p in self.points]
        ys = [p[1] for p in self.points]
        return (min(xs), min(ys), max(xs), max(ys))

    def distance(self, x, y):
        pts = self.points
        best = float("inf")
        inside = False
        for i in range(len(pts)):
            a, b = pts[i], pts[i - 1]
            best = min(best, _segment_distance(x, y, a, b))
            if (a[1] > y) != (b[1] > y):
                cross_x = a[0] + (y - a[1]) * (b[0] - a[0]) / (b[1] - a[1])
                if x < cross_x:
                    inside = not inside
        return -best if inside else best


class Intersection(Shape):
    def __init__(self, *shapes):
        self.shapes = shapes

    def bounds(self):
        boxes = [s.bounds() for s in self.shapes]
        return (max(b[0] for b in boxes), max(b[1] for b in boxes),
                min(b[2] for b in boxes), min(b[3] for b in boxes))

    def distance(self, x, y):
        return max(s.distance(x, y) for s in self.shapes)


class Difference(Shape):
    """The first shape with the second cut out (a ring, a crescent)."""

    def __init__(self, keep, cut):
        self.keep, self.cut = keep, cut

    def bounds(self):
        return self.keep.bounds()

    def distance(self, x, y):
        return max(self.keep.distance(x, y), -self.cut.distance(x, y))


def ring(cx, cy, outer, inner):
    return Difference(Circle(cx, cy, outer), Circle(cx, cy, inner))


def rotated_rect(cx, cy, w, h, degrees):
    """A w x h rectangle centred at (cx, cy), turned clockwise on screen by `degrees`."""
    a = math.radians(degrees)
    c, s = math.cos(a), math.sin(a)
    corners = [(-w / 2, -h / 2), (w / 2, -h / 2), (w / 2, h / 2), (-w / 2, h / 2)]
    return Polygon([(cx + x * c - y * s, cy + x * s + y * c) for x, y in corners])


def _segment_distance(x, y, a, b):
    ax, ay = a
    dx, dy = b[0] - ax, b[1] - ay
    span = dx * dx + dy * dy
    t = 0.0 if span == 0.0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / span))
    return math.hypot(x - ax - t * dx, y - ay - t * dy)


class Canvas:
    """Premultiplied RGBA floats, transparent at first."""

    def __init__(self, width, height):
        self.width, self.height = width, height
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(width * height)]

    def fill(self, shape, color, alpha=1.0, shade=None):
        """Paints `shape` over what is there. `color` is '#RRGGBB'; `shade(x, y)`, when
        given, returns a factor (about 0.7..1.3) that lightens or darkens the colour there,
        for gradients."""
        base = [c / 255.0 for c in hex_color(color)]
        x0, y0, x1, y1 = shape.bounds()
        xa, ya = max(0, int(math.floor(x0)) - 1), max(0, int(math.floor(y0)) - 1)
        xb, yb = min(self.width, int(math.ceil(x1)) + 1), min(self.height, int(math.ceil(y1)) + 1)
        for y in range(ya, yb):
            for x in range(xa, xb):
                cx, cy = x + 0.5, y + 0.5
                coverage = min(1.0, max(0.0, 0.5 - shape.distance(cx, cy)))
                if coverage <= 0.0:
                    continue
                a = coverage * alpha
                rgb = base
                if shade is not None:
                    k = shade(cx, cy)
                    rgb = [min(1.0, max(0.0, c * k)) for c in base]
                p = self.px[y * self.width + x]
                for i in range(3):
                    p[i] = rgb[i] * a + p[i] * (1.0 - a)
                p[3] = a + p[3] * (1.0 - a)

    def rgba_bytes(self):
        out = bytearray()
        for r, g, b, a in self.px:
            if a <= 0.0:
                out.extend((0, 0, 0, 0))
                continue
            out.extend(int(round(min(1.0, c / a) * 255.0)) for c in (r, g, b))
            out.append(int(round(a * 255.0)))
        return bytes(out)
