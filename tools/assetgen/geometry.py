"""Vector and quaternion helpers and the primitive shapes the models are built from.

Everything is in glTF's frame: right-handed, +y up, +z towards the viewer (the front of a
model faces +z), units in metres. A shape is a `Geometry`: positions, unit normals and a
triangle list whose front faces wind counter-clockwise seen from outside.

Shapes are made centred on the origin along their own axis (cylinders, cones and tori
around +y; prisms along +z) and then placed with `Geometry.placed(translation, rotation)`.
Several placed shapes of one material merge into one geometry with `Geometry.extend`.
"""

import math

# --- vectors (tuples of three floats) --------------------------------------------------


def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def mul(a, s):
    return (a[0] * s, a[1] * s, a[2] * s)


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def length(a):
    return math.sqrt(dot(a, a))


def normalize(a):
    n = length(a)
    if n == 0.0:
        raise ValueError("cannot normalise a zero vector")
    return (a[0] / n, a[1] / n, a[2] / n)


# --- quaternions (x, y, z, w), the order glTF stores them in ----------------------------

IDENTITY = (0.0, 0.0, 0.0, 1.0)


def quat_axis_angle(axis, degrees):
    """Rotation by `degrees` about `axis`, counter-clockwise looking down the axis."""
    ax = normalize(axis)
    half = math.radians(degrees) / 2.0
    s = math.sin(half)
    return (ax[0] * s, ax[1] * s, ax[2] * s, math.cos(half))


def quat_mul(a, b):
    """The rotation that applies b first and then a."""
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return (
        aw * bx + ax * bw + ay * bz - az * by,
        aw * by - ax * bz + ay * bw + az * bx,
        aw * bz + ax * by - ay * bx + az * bw,
        aw * bw - ax * bx - ay * by - az * bz,
    )


def quat_rotate(q, v):
    qv = (q[0], q[1], q[2])
    t = mul(cross(qv, v), 2.0)
    return add(add(v, mul(t, q[3])), cross(qv, t))


def rot_x(deg):
    return quat_axis_angle((1.0, 0.0, 0.0), deg)


def rot_y(deg):
    return quat_axis_angle((0.0, 1.0, 0.0), deg)


def rot_z(deg):
    return quat_axis_angle((0.0, 0.0, 1.0), deg)


# Turns a shape made around +y so that its axis runs along +x or +z.
Y_TO_X = rot_z(-90.0)
Y_TO_Z = rot_x(90.0)


# --- geometry ---------------------------------------------------------------------------


class Geometry:
    """One triangle list with per-vertex normals."""

    def __init__(self):
        self.positions = []
        self.normals = []
        self.indices = []

    def vertex(self, position, normal):
        self.positions.append(tuple(float(c) for c in position))
        self.normals.append(normalize(normal))
        return len(self.positions) - 1

    def triangle(self, a, b, c):
        """Adds a triangle, turned so that its front faces the way its normals point.

        Triangles of (nearly) zero area are dropped: they add nothing to the picture and
        trouble some validators.
        """
        pa, pb, pc = self.positions[a], self.positions[b], self.positions[c]
        face = cross(sub(pb, pa), sub(pc, pa))
        if length(face) < 1e-12:
            return
        outward = add(add(self.normals[a], self.normals[b]), self.normals[c])
        if dot(face, outward) < 0.0:
            b, c = c, b
        self.indices.extend((a, b, c))

    def quad(self, a, b, c, d):
        """Adds the quad a-b-c-d (in order round its edge) as two triangles."""
        self.triangle(a, b, c)
        self.triangle(a, c, d)

    def extend(self, other):
        base = len(self.positions)
        self.positions.extend(other.positions)
        self.normals.extend(other.normals)
        self.indices.extend(i + base for i in other.indices)
        return self

    def placed(self, translation=(0.0, 0.0, 0.0), rotation=IDENTITY):
        """A copy rotated about the origin and then moved by `translation`."""
        out = Geometry()
        out.positions = [add(quat_rotate(rotation, p), translation) for p in self.positions]
        out.normals = [normalize(quat_rotate(rotation, n)) for n in self.normals]
        out.indices = list(self.indices)
        return out


def merge(*parts):
    out = Geometry()
    for part in parts:
        out.extend(part)
    return out


def box(sx, sy, sz):
    """A box of the given full sizes, centred on the origin, one flat normal per face."""
    hx, hy, hz = sx / 2.0, sy / 2.0, sz / 2.0
    g = Geometry()
    # Each face: its normal and two in-plane axes (u, v) with their half sizes.
    faces = [
        ((1, 0, 0), (0, 1, 0), hy, (0, 0, 1), hz, hx),
        ((-1, 0, 0), (0, 1, 0), hy, (0, 0, 1), hz, hx),
        ((0, 1, 0), (0, 0, 1), hz, (1, 0, 0), hx, hy),
        ((0, -1, 0), (0, 0, 1), hz, (1, 0, 0), hx, hy),
        ((0, 0, 1), (1, 0, 0), hx, (0, 1, 0), hy, hz),
        ((0, 0, -1), (1, 0, 0), hx, (0, 1, 0), hy, hz),
    ]
    for n, u, hu, v, hv, hn in faces:
        centre = mul(n, hn)
        corners = []
        for su, sv in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
            p = add(centre, add(mul(u, su * hu), mul(v, sv * hv)))
            corners.append(g.vertex(p, n))
        g.quad(*corners)
    return g


def _ring_point(radius, angle, y):
    return (radius * math.cos(angle), y, radius * math.sin(angle))


def cylinder(r_bottom, r_top, height, segments=24, caps=True, smooth=True, start_angle=0.0):
    """A frustum around +y from y = -height/2 (radius r_bottom) to +height/2 (r_top).

    r_top = 0 gives a cone. `smooth` shares normals round the side (a round surface);
    otherwise every side face is flat (a prism or a pyramid). `start_angle` (degrees)
    turns the first corner, e.g. 45 for a square pyramid with edges along x and z.
    """
    g = Geometry()
    y0, y1 = -height / 2.0, height / 2.0
    slope = (r_bottom - r_top) / height
    a0 = math.radians(start_angle)
    step = 2.0 * math.pi / segments

    def side_normal(angle):
        return normalize((math.cos(angle), slope, math.sin(angle)))

    for i in range(segments):
        a, b = a0 + i * step, a0 + (i + 1) * step
        if smooth:
            na, nb = side_normal(a), side_normal(b)
        else:
            na = nb = side_normal((a + b) / 2.0)
        if r_top > 0.0:
            v = [g.vertex(_ring_point(r_bottom, a, y0), na), g.vertex(_ring_point(r_bottom, b, y0), nb),
                 g.vertex(_ring_point(r_top, b, y1), nb), g.vertex(_ring_point(r_top, a, y1), na)]
            g.quad(*v)
        else:
            apex_normal = side_normal((a + b) / 2.0)
            g.triangle(g.vertex(_ring_point(r_bottom, a, y0), na), g.vertex(_ring_point(r_bottom, b, y0), nb),
                       g.vertex((0.0, y1, 0.0), apex_normal))
    if caps:
        for radius, y, n in ((r_bottom, y0, (0, -1, 0)), (r_top, y1, (0, 1, 0))):
            if radius <= 0.0:
                continue
            centre = g.vertex((0.0, y, 0.0), n)
            ring = [g.vertex(_ring_point(radius, a0 + i * step, y), n) for i in range(segments)]
            for i in range(segments):
                g.triangle(centre, ring[i], ring[(i + 1) % segments])
    return g


def sphere(radius, segments=32, rings=16, lat_from=-90.0, lat_to=90.0):
    """A UV sphere (or a band of it between two latitudes, in degrees) round the origin."""
    g = Geometry()
    lats = [math.radians(lat_from + (lat_to - lat_from) * j / rings) for j in range(rings + 1)]
    lons = [2.0 * math.pi * i / segments for i in range(segments + 1)]

    shared = {}

    def point(j, i):
        # Corners are shared between neighbouring faces.
        if (j, i) not in shared:
            lat, lon = lats[j], lons[i]
            n = (math.cos(lat) * math.cos(lon), math.sin(lat), math.cos(lat) * math.sin(lon))
            shared[(j, i)] = g.vertex(mul(n, radius), n)
        return shared[(j, i)]

    for j in range(rings):
        for i in range(segments):
            # At a pole two corners meet; triangle() drops the empty half of the quad.
            g.quad(point(j, i), point(j, i + 1), point(j + 1, i + 1), point(j + 1, i))
    return g


def disc(radius, segments=24):
    """A flat disc in the xz-plane facing +y (a cap without a body)."""
    g = Geometry()
    centre = g.vertex((0.0, 0.0, 0.0), (0, 1, 0))
    ring = [g.vertex(_ring_point(radius, 2.0 * math.pi * i / segments, 0.0), (0, 1, 0))
            for i in range(segments)]
    for i in range(segments):
        g.triangle(centre, ring[i], ring[(i + 1) % segments])
    return g


def torus(major, minor, segments=32, sides=12, arc=360.0):
    """A ring round +y in the xz-plane; `arc` < 360 gives an open bow starting at +x."""
    g = Geometry()
    span = math.radians(arc)
    rows = []
    for i in range(segments + 1):
        u = span * i / segments
        row = []
        for k in range(sides):
            v = 2.0 * math.pi * k / sides
            n = (math.cos(v) * math.cos(u), math.sin(v), math.cos(v) * math.sin(u))
            p = ((major + minor * math.cos(v)) * math.cos(u), minor * math.sin(v),
                 (major + minor * math.cos(v)) * math.sin(u))
            row.append(g.vertex(p, n))
        rows.append(row)
    for i in range(segments):
        for k in range(sides):
            g.quad(rows[i][k], rows[i + 1][k], rows[i + 1][(k + 1) % sides], rows[i][(k + 1) % sides])
    return g


def prism(outline, depth):
    """A convex outline in the xy-plane (any winding) extruded along z, centred on z = 0."""
    g = Geometry()
    hz = depth / 2.0
    count = len(outline)
    cx = sum(p[0] for p in outline) / count
    cy = sum(p[1] for p in outline) / count
    for z, n in ((hz, (0, 0, 1)), (-hz, (0, 0, -1))):
        centre = g.vertex((cx, cy, z), n)
        ring = [g.vertex((x, y, z), n) for x, y in outline]
        for i in range(count):
            g.triangle(centre, ring[i], ring[(i + 1) % count])
    for i in range(count):
        (x0, y0), (x1, y1) = outline[i], outline[(i + 1) % count]
        edge = (x1 - x0, y1 - y0)
        n = normalize((edge[1], -edge[0], 0.0))
        if dot(n, (x0 - cx, y0 - cy, 0.0)) < 0.0:
            n = mul(n, -1.0)
        g.quad(g.vertex((x0, y0, -hz), n), g.vertex((x1, y1, -hz), n),
               g.vertex((x1, y1, hz), n), g.vertex((x0, y0, hz), n))
    return g


def loft(bottom, y0, top, y1):
    """A solid between two convex outlines in the xz-plane (same corner count, matching
    corners), the bottom at height y0 and the top at y1; flat faces. A ship's hull."""
    g = Geometry()
    count = len(bottom)
    assert len(top) == count
    lower = [(x, y0, z) for x, z in bottom]
    upper = [(x, y1, z) for x, z in top]
    centre_low = mul(tuple(map(sum, zip(*lower))), 1.0 / count)
    centre_up = mul(tuple(map(sum, zip(*upper))), 1.0 / count)
    middle = mul(add(centre_low, centre_up), 0.5)
    for ring, centre, n in ((lower, centre_low, (0, -1, 0)), (upper, centre_up, (0, 1, 0))):
        c = g.vertex(centre, n)
        vs = [g.vertex(p, n) for p in ring]
        for i in range(count):
            g.triangle(c, vs[i], vs[(i + 1) % count])
    for i in range(count):
        a, b = lower[i], lower[(i + 1) % count]
        c, d = upper[(i + 1) % count], upper[i]
        n = normalize(cross(sub(b, a), sub(d, a)))
        face_centre = mul(add(add(a, b), add(c, d)), 0.25)
        if dot(n, sub(face_centre, middle)) < 0.0:
            n = mul(n, -1.0)
        g.quad(g.vertex(a, n), g.vertex(b, n), g.vertex(c, n), g.vertex(d, n))
    return g


def lathe(profile, segments=24, caps=True):
    """A surface of revolution round +y from (radius, height) points listed bottom to top,
    with smooth normals; flat caps close the ends whose radius is not zero."""
    g = Geometry()
    count = len(profile)
    rings = []
    for j, (r, y) in enumerate(profile):
        r0, y0 = profile[max(j - 1, 0)]
        r1, y1 = profile[min(j + 1, count - 1)]
        dr, dy = r1 - r0, y1 - y0
        row = []
        for i in range(segments + 1):
            a = 2.0 * math.pi * i / segments
            n = (dy * math.cos(a), -dr, dy * math.sin(a))
            row.append(g.vertex(_ring_point(r, a, y), n))
        rings.append(row)
    for j in range(count - 1):
        for i in range(segments):
            g.quad(rings[j][i], rings[j][i + 1], rings[j + 1][i + 1], rings[j + 1][i])
    if caps:
        for (r, y), n in ((profile[0], (0, -1, 0)), (profile[-1], (0, 1, 0))):
            if r <= 0.0:
                continue
            centre = g.vertex((0.0, y, 0.0), n)
            ring = [g.vertex(_ring_point(r, 2.0 * math.pi * i / segments, y), n)
                    for i in range(segments)]
            for i in range(segments):
                g.triangle(centre, ring[i], ring[(i + 1) % segments])
    return g
