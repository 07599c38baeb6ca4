"""The catalogue's 3D objects, each built from primitives into a glTF document.

Every model stands on y = 0, is centred on the y axis, is 1-3.5 m tall and shows its front
towards +z before `POSES` turns it. Parts that move or repeat are nodes of their own (the windmill's rotor and its
four blades, the clock's hands, the telescope's tube), so the files also exercise node
transforms and shared meshes.
"""

import math

import geometry as g
from geometry import IDENTITY, Y_TO_X, Y_TO_Z, quat_mul, rot_x, rot_y, rot_z
from gltf import Document, Part

# name: (sRGB colour, metallic, roughness, emissive colour or None)
PALETTE = {
    "Stone": ("#A59E92", 0.0, 0.9, None),
    "DarkStone": ("#6E6A64", 0.0, 0.9, None),
    "Brick": ("#9C4A36", 0.0, 0.85, None),
    "Iron": ("#3C4047", 0.8, 0.45, None),
    "Steel": ("#A9B0B8", 0.9, 0.3, None),
    "Brass": ("#C9A23A", 1.0, 0.3, None),
    "BoilerGreen": ("#2F6243", 0.3, 0.45, None),
    "Soot": ("#222222", 0.3, 0.7, None),
    "Wood": ("#9A6434", 0.0, 0.75, None),
    "DarkWood": ("#5E3B1F", 0.0, 0.8, None),
    "Deck": ("#C8A165", 0.0, 0.8, None),
    "Plaster": ("#EDE6D6", 0.0, 0.85, None),
    "RoofRed": ("#8E2F25", 0.0, 0.7, None),
    "Slate": ("#3E4A59", 0.0, 0.6, None),
    "White": ("#F3F3EF", 0.0, 0.45, None),
    "Red": ("#C8342B", 0.1, 0.45, None),
    "Sailcloth": ("#F1E8D0", 0.0, 0.9, None),
    "Ocean": ("#2160B0", 0.0, 0.35, None),
    "Land": ("#4F9A3B", 0.0, 0.8, None),
    "Ice": ("#F4F8FB", 0.0, 0.6, None),
    "Glass": ("#9FD3EA", 0.2, 0.1, None),
    "Lamp": ("#FFE48A", 0.0, 0.3, "#FFD04A"),
    "Navy": ("#24406A", 0.4, 0.35, None),
    "ClockFace": ("#FAF6EA", 0.0, 0.5, None),
    "Black": ("#1B1B1B", 0.2, 0.5, None),
}


class Model:
    """A document under construction with the palette at hand."""

    def __init__(self):
        self.doc = Document()

    def mat(self, name):
        color, metallic, roughness, emissive = PALETTE[name]
        return self.doc.material(name, color, metallic, roughness, emissive)

    def mesh(self, name, *pairs):
        """pairs: (material name, geometry); one primitive per material."""
        return self.doc.mesh(name, [(geom, self.mat(material)) for material, geom in pairs])


def at(shape, x=0.0, y=0.0, z=0.0, rotation=IDENTITY):
    return shape.placed((x, y, z), rotation)


# --- 1. steam engine ------------------------------------------------------------------


def steam_engine():
    """A horizontal mill engine: boiler with chimney, cylinder, crosshead, connecting rod,
    and a crankshaft carrying the crank and a six-spoked flywheel."""
    m = Model()
    shaft_y = 0.85
    crank_x, crank_r, crank_deg = 1.0, 0.15, 150.0
    pin = (crank_x + crank_r * math.cos(math.radians(crank_deg)),
           shaft_y + crank_r * math.sin(math.radians(crank_deg)))
    rod_len = 0.5
    cross_x = pin[0] - math.sqrt(rod_len ** 2 - (pin[1] - shaft_y) ** 2)
    rod_deg = math.degrees(math.atan2(pin[1] - shaft_y, pin[0] - cross_x))

    base = m.mesh("Base", ("Stone", at(g.box(3.0, 0.2, 1.1))))
    boiler = m.mesh(
        "BoilerShell",
        ("BoilerGreen", at(g.cylinder(0.36, 0.36, 1.1, 32), rotation=Y_TO_X)),
        ("Brass", g.merge(*[at(g.torus(0.365, 0.022, 32, 8), x=x, rotation=Y_TO_X)
                            for x in (-0.45, 0.0, 0.45)])),
        ("Iron", g.merge(*[at(g.box(0.12, 0.26, 0.6), x=x, y=-0.33) for x in (-0.35, 0.35)],
                         at(g.box(0.02, 0.2, 0.22), x=-0.56, y=-0.08))),
    )
    chimney = m.mesh(
        "Chimney",
        ("Soot", g.merge(at(g.cylinder(0.1, 0.085, 1.2, 24, caps=False), y=0.6),
                         at(g.lathe([(0.085, 0.0), (0.15, 0.1), (0.13, 0.16)]), y=1.18))),
    )
    dome = m.mesh(
        "SteamDome",
        ("Brass", g.merge(at(g.cylinder(0.13, 0.13, 0.1, 24, caps=False), y=0.05),
                          at(g.sphere(0.13, 24, 8, 0.0, 90.0), y=0.1),
                          at(g.cylinder(0.025, 0.025, 0.12, 12), x=0.22, y=0.04))),
    )
    gauge = m.mesh(
        "PressureGauge",
        ("Brass", at(g.cylinder(0.075, 0.075, 0.04, 24), rotation=Y_TO_Z)),
        ("ClockFace", at(g.cylinder(0.06, 0.06, 0.01, 24), z=0.022, rotation=Y_TO_Z)),
        ("Black", at(g.box(0.008, 0.05, 0.004), x=0.01, y=0.015, z=0.029, rotation=rot_z(-30))),
    )
    pipe = m.mesh(
        "SteamPipe",
        ("Brass", g.merge(at(g.cylinder(0.03, 0.03, 0.25, 12), x=-0.55, y=1.2),
                          at(g.cylinder(0.03, 0.03, 0.55, 12), x=-0.275, y=1.32, rotation=Y_TO_X),
                          at(g.cylinder(0.03, 0.03, 0.33, 12), x=-0.02, y=1.16))),
    )
    cylinder = m.mesh(
        "PistonCylinder",
        ("Iron", g.merge(at(g.cylinder(0.14, 0.14, 0.36, 24), rotation=Y_TO_X),
                         at(g.box(0.34, 0.5, 0.3), y=-0.4))),
        ("Brass", g.merge(*[at(g.cylinder(0.16, 0.16, 0.04, 24), x=x, rotation=Y_TO_X)
                            for x in (-0.19, 0.19)])),
    )
    rod_start = 0.18  # the cylinder's front cover
    piston_rod = m.mesh("PistonRod", ("Steel", at(g.cylinder(0.02, 0.02, cross_x - rod_start, 12), rotation=Y_TO_X)))
    guides = m.mesh(
        "Guides",
        ("Iron", g.merge(*[at(g.box(cross_x + 0.1 - 0.18, 0.025, 0.12), x=(0.18 + cross_x + 0.1) / 2.0,
                              y=shaft_y + dy) for dy in (-0.06, 0.06)],
                         at(g.box(0.1, 0.55, 0.2), x=cross_x, y=0.475))),
    )
    crosshead = m.mesh("Crosshead", ("Steel", g.box(0.1, 0.09, 0.09)))
    rod = m.mesh("ConnectingRod", ("Steel", g.merge(g.box(rod_len, 0.045, 0.035),
                                                    at(g.cylinder(0.035, 0.035, 0.05, 16), x=rod_len / 2.0, rotation=Y_TO_Z),
                                                    at(g.cylinder(0.03, 0.03, 0.05, 16), x=-rod_len / 2.0, rotation=Y_TO_Z))))
    shaft = m.mesh(
        "Crankshaft",
        ("Steel", at(g.cylinder(0.04, 0.04, 0.55, 16), z=-0.2, rotation=Y_TO_Z)),
        ("Iron", at(g.box(crank_r + 0.1, 0.09, 0.04), x=crank_r / 2.0, z=-0.03)),
    )
    bearing = m.mesh("Bearing", ("Iron", g.merge(at(g.box(0.22, 0.62, 0.12), y=-0.34),
                                                  at(g.cylinder(0.06, 0.06, 0.14, 16), rotation=Y_TO_Z))))
    flywheel = m.mesh(
        "Flywheel",
        ("Iron", g.merge(at(g.torus(0.47, 0.045, 48, 10), rotation=Y_TO_Z),
                         at(g.cylinder(0.08, 0.08, 0.1, 20), rotation=Y_TO_Z),
                         *[at(g.box(0.035, 0.42, 0.03), rotation=rot_z(60.0 * k)).placed(
                             g.quat_rotate(rot_z(60.0 * k), (0.0, 0.25, 0.0)))
                           for k in range(6)])),
    )

    root = Part("SteamEngine", children=[
        Part("Base", mesh=base, translation=(0.0, 0.1, 0.0)),
        Part("Boiler", mesh=boiler, translation=(-0.85, 0.62, 0.0), children=[
            Part("Chimney", mesh=chimney, translation=(-0.35, 0.3, 0.0)),
            Part("SteamDome", mesh=dome, translation=(0.3, 0.33, 0.0)),
            Part("PressureGauge", mesh=gauge, translation=(0.3, 0.1, 0.365)),
        ]),
        Part("SteamPipe", mesh=pipe),
        Part("PistonCylinder", mesh=cylinder, translation=(0.0, shaft_y, 0.0), children=[
            Part("PistonRod", mesh=piston_rod, translation=((rod_start + cross_x) / 2.0, 0.0, 0.0)),
        ]),
        Part("Guides", mesh=guides),
        Part("Crosshead", mesh=crosshead, translation=(cross_x, shaft_y, 0.0)),
        Part("ConnectingRod", mesh=rod, translation=((cross_x + pin[0]) / 2.0, (shaft_y + pin[1]) / 2.0, 0.04),
             rotation=rot_z(rod_deg)),
        Part("Bearing", mesh=bearing, translation=(crank_x, shaft_y, -0.14)),
        Part("Crankshaft", mesh=shaft, translation=(crank_x, shaft_y, 0.0), rotation=rot_z(crank_deg), children=[
            Part("Flywheel", mesh=flywheel, translation=(0.0, 0.0, -0.32)),
        ]),
    ])
    return m, root


# --- 2. globe --------------------------------------------------------------------------

# Land as unions of round patches: (latitude, longitude east, angular radius), degrees.
CONTINENTS = [
    (8, 20, 21), (22, 12, 16), (-18, 26, 14), (-30, 22, 8), (10, 40, 8),   # Africa
    (50, 12, 11), (60, 28, 10), (42, 0, 6),                                # Europe
    (52, 80, 24), (64, 110, 18), (35, 100, 16), (22, 78, 10), (28, 48, 9),
    (15, 103, 8), (64, 150, 12),                                           # Asia
    (48, -100, 18), (60, -115, 16), (33, -92, 10), (20, -100, 7), (62, -80, 9),
    (72, -42, 11),                                                         # North America
    (-8, -60, 16), (-25, -58, 11), (-42, -68, 7), (5, -70, 8),            # South America
    (-25, 134, 14),                                                        # Australia
]


def _angular_distance(lat1, lon1, lat2, lon2):
    p1, p2 = math.radians(lat1), math.radians(lat2)
    dl = math.radians(lon2 - lon1)
    c = math.sin(p1) * math.sin(p2) + math.cos(p1) * math.cos(p2) * math.cos(dl)
    return math.degrees(math.acos(max(-1.0, min(1.0, c))))


def _land(lat, param_lon):
    """How far (degrees) a point lies inside the nearest continent patch; < 0 is sea.

    Seen from outside with north up, east lies to the right; the sphere's parameter runs
    the other way round, so geographic longitude is its negative.
    """
    lon = -param_lon
    return max(radius - _angular_distance(lat, lon, clat, clon) for clat, clon, radius in CONTINENTS)


def _earth(radius, segments, rings, ice_north, ice_south):
    """Ocean, land and ice as three geometries of one sphere. Coastlines follow the zero
    line of `_land` through each grid cell (cut by linear interpolation), so they run
    smoothly instead of in steps; the ice caps end on grid latitudes."""
    parts = {"Ocean": g.Geometry(), "Land": g.Geometry(), "Ice": g.Geometry()}
    caches = {kind: {} for kind in parts}
    lat_of = [-90.0 + 180.0 * j / rings for j in range(rings + 1)]
    lon_of = [360.0 * i / segments for i in range(segments + 1)]
    field = {(j, i): _land(lat_of[j], lon_of[i]) for j in range(rings + 1) for i in range(segments + 1)}

    def vertex(kind, key, lat, lon):
        cache = caches[kind]
        if key not in cache:
            la, lo = math.radians(lat), math.radians(lon)
            n = (math.cos(la) * math.cos(lo), math.sin(la), math.cos(la) * math.sin(lo))
            cache[key] = parts[kind].vertex(g.mul(n, radius), n)
        return cache[key]

    def fan(kind, points):
        ids = [vertex(kind, key, lat, lon) for key, lat, lon in points]
        for k in range(1, len(ids) - 1):
            parts[kind].triangle(ids[0], ids[k], ids[k + 1])

    for j in range(rings):
        for i in range(segments):
            corners = [(j, i), (j, i + 1), (j + 1, i + 1), (j + 1, i)]
            points = [(("c",) + c, lat_of[c[0]], lon_of[c[1]]) for c in corners]
            if lat_of[j] >= ice_north or lat_of[j + 1] <= ice_south:
                fan("Ice", points)
                continue
            values = [field[c] for c in corners]
            signs = [v > 0.0 for v in values]
            if all(signs) or not any(signs):
                fan("Land" if signs[0] else "Ocean", points)
                continue
            if signs == [True, False, True, False] or signs == [False, True, False, True]:
                # A saddle: the cell is too coarse to tell which corners connect.
                fan("Land" if sum(values) > 0.0 else "Ocean", points)
                continue
            land, sea = [], []
            for k in range(4):
                a, b = corners[k], corners[(k + 1) % 4]
                (land if signs[k] else sea).append(points[k])
                if signs[k] != signs[(k + 1) % 4]:
                    t = values[k] / (values[k] - field[b])
                    lat = lat_of[a[0]] + t * (lat_of[b[0]] - lat_of[a[0]])
                    lon = lon_of[a[1]] + t * (lon_of[b[1]] - lon_of[a[1]])
                    cut = (("e",) + tuple(sorted((a, b))), lat, lon)
                    land.append(cut)
                    sea.append(cut)
            fan("Land", land)
            fan("Ocean", sea)
    return parts


def globe():
    """A terrestrial globe on a turned stand, its axis tilted in a brass meridian ring."""
    m = Model()
    centre_y, radius, ring_r = 0.9, 0.45, 0.5
    stand = m.mesh(
        "Stand",
        ("DarkWood", g.merge(at(g.lathe([(0.3, 0.0), (0.3, 0.03), (0.24, 0.07), (0.08, 0.1), (0.06, 0.14)], 32),),
                             at(g.cylinder(0.04, 0.03, centre_y - ring_r - 0.14 + 0.02, 16), y=(0.14 + centre_y - ring_r) / 2.0))),
        ("Brass", at(g.torus(0.295, 0.012, 40, 8), y=0.03)),
    )
    meridian = m.mesh(
        "MeridianRing",
        ("Brass", g.merge(at(g.torus(ring_r, 0.018, 64, 8), rotation=Y_TO_Z),
                          at(g.cylinder(0.012, 0.012, 0.12, 10), y=radius + 0.03),
                          at(g.cylinder(0.012, 0.012, 0.12, 10), y=-radius - 0.03))),
    )
    kinds = _earth(radius, 72, 36, ice_north=75.0, ice_south=-65.0)
    earth = m.mesh("Earth", *[(kind, kinds[kind]) for kind in ("Ocean", "Land", "Ice")])
    root = Part("Globe", children=[
        Part("Stand", mesh=stand),
        Part("Meridian", mesh=meridian, translation=(0.0, centre_y, 0.0), rotation=rot_z(-23.44), children=[
            Part("Earth", mesh=earth, rotation=rot_y(-110.0)),
        ]),
    ])
    return m, root


# --- 3. windmill ------------------------------------------------------------------------


def windmill():
    """An octagonal smock mill with a domed cap turning a four-bladed rotor."""
    m = Model()
    tower_h, r_low, r_high = 1.6, 0.62, 0.4
    apothem = math.cos(math.radians(22.5))

    def face_z(y):  # distance of the front face from the axis at height y above the plinth
        return (r_low + (r_high - r_low) * y / tower_h) * apothem

    tilt = math.degrees(math.atan((r_low - r_high) * apothem / tower_h))
    tower = m.mesh(
        "Tower",
        ("Plaster", at(g.cylinder(r_low, r_high, tower_h, 8, smooth=False, start_angle=22.5), y=tower_h / 2.0)),
        ("DarkWood", g.merge(at(g.box(0.26, 0.46, 0.06), y=0.23, z=face_z(0.23), rotation=rot_x(-tilt)),
                             *[at(g.box(0.16, 0.2, 0.05), y=y, z=face_z(y), rotation=rot_x(-tilt)) for y in (0.85, 1.3)])),
    )
    plinth = m.mesh("Plinth", ("Brick", at(g.cylinder(0.7, 0.68, 0.16, 8, smooth=False, start_angle=22.5), y=0.08)))
    cap = m.mesh(
        "Cap",
        ("RoofRed", g.merge(at(g.sphere(0.46, 32, 8, 0.0, 90.0)),
                            at(g.cylinder(0.47, 0.47, 0.06, 32, caps=False), y=0.03))),
        ("DarkWood", at(g.box(0.24, 0.24, 0.3), y=0.12, z=0.4)),
    )
    hub = m.mesh(
        "Hub",
        ("DarkWood", at(g.cylinder(0.05, 0.05, 0.4, 16), z=-0.2, rotation=Y_TO_Z)),
        ("Iron", at(g.cylinder(0.11, 0.11, 0.1, 20), z=0.05, rotation=Y_TO_Z)),
    )
    reach = 1.05
    bars = [at(g.box(0.3, 0.025, 0.03), x=0.15, y=0.25 + 0.8 * k / 5.0, z=0.05) for k in range(6)]
    blade = m.mesh(
        "Blade",
        ("DarkWood", g.merge(at(g.box(0.06, reach, 0.06), y=reach / 2.0, z=0.05),
                             at(g.box(0.025, 0.82, 0.03), x=0.29, y=0.66, z=0.05), *bars)),
        ("Sailcloth", at(g.box(0.25, 0.8, 0.012), x=0.155, y=0.65, z=0.035)),
    )
    root = Part("Windmill", children=[
        Part("Plinth", mesh=plinth),
        Part("Tower", mesh=tower, translation=(0.0, 0.16, 0.0), children=[
            Part("Cap", mesh=cap, translation=(0.0, tower_h, 0.0), children=[
                Part("Rotor", mesh=hub, translation=(0.0, 0.12, 0.55), rotation=rot_z(15.0), children=[
                    Part("Blade%d" % (k + 1), mesh=blade, rotation=rot_z(90.0 * k) if k else None)
                    for k in range(4)
                ]),
            ]),
        ]),
    ])
    return m, root


# --- 4. rocket --------------------------------------------------------------------------


def rocket():
    """A classic space rocket standing on four fins, with a porthole facing front."""
    m = Model()
    body_r, body_y0, body_y1 = 0.22, 0.22, 1.72
    nose = [(body_r * (1.0 - (k / 10.0) ** 2) ** 0.55, 0.65 * k / 10.0) for k in range(11)]
    body = m.mesh(
        "Body",
        ("White", at(g.cylinder(body_r, body_r, body_y1 - body_y0, 32), y=(body_y0 + body_y1) / 2.0)),
        ("Red", g.merge(at(g.cylinder(body_r + 0.008, body_r + 0.008, 0.1, 32), y=1.52),
                        at(g.cylinder(body_r + 0.008, body_r + 0.008, 0.06, 32), y=0.36))),
    )
    nose_mesh = m.mesh("NoseCone", ("Red", g.lathe(nose, 32)))
    window = m.mesh(
        "Window",
        ("Steel", at(g.torus(0.075, 0.016, 32, 8), rotation=Y_TO_Z)),
        ("Glass", at(g.cylinder(0.07, 0.07, 0.02, 24), rotation=Y_TO_Z)),
    )
    fin = m.mesh("Fin", ("Red", g.prism([(0.2, 0.8), (0.2, 0.2), (0.56, 0.0), (0.56, 0.22)], 0.04)))
    nozzle = m.mesh("Nozzle", ("Iron", g.lathe([(0.17, -0.18), (0.14, -0.1), (0.12, 0.0), (0.13, 0.02)], 24)))
    root = Part("Rocket", children=[
        Part("Body", mesh=body, children=[
            Part("NoseCone", mesh=nose_mesh, translation=(0.0, body_y1, 0.0)),
            Part("Window", mesh=window, translation=(0.0, 1.25, body_r + 0.005)),
        ]),
        Part("Fins", children=[
            Part("Fin%d" % (k + 1), mesh=fin, rotation=rot_y(45.0 + 90.0 * k)) for k in range(4)
        ]),
        Part("Nozzle", mesh=nozzle, translation=(0.0, body_y0, 0.0)),
    ])
    return m, root


# --- 5. lighthouse ----------------------------------------------------------------------


def lighthouse():
    """A striped lighthouse on a rock: gallery with railing, glowing lantern, red roof."""
    m = Model()
    tower_h, r0, r1, bands = 1.8, 0.45, 0.28, 6

    def radius(y):
        return r0 + (r1 - r0) * y / tower_h

    stripes = {"Red": g.Geometry(), "White": g.Geometry()}
    for k in range(bands):
        ya, yb = tower_h * k / bands, tower_h * (k + 1) / bands
        seg = at(g.cylinder(radius(ya), radius(yb), yb - ya, 32, caps=(k in (0, bands - 1))), y=(ya + yb) / 2.0)
        stripes["Red" if k % 2 else "White"].extend(seg)
    tilt = math.degrees(math.atan((r0 - r1) / tower_h))
    openings = g.merge(at(g.box(0.2, 0.34, 0.06), y=0.17, z=radius(0.17) - 0.01, rotation=rot_x(-tilt)),
                       *[at(g.box(0.1, 0.14, 0.05), y=y, z=radius(y) - 0.01, rotation=rot_x(-tilt)) for y in (0.75, 1.3)])
    rock = m.mesh("Rock", ("DarkStone", at(g.cylinder(0.72, 0.85, 0.2, 9, smooth=False, start_angle=10.0), y=0.1)))
    tower = m.mesh("Tower", ("White", stripes["White"]), ("Red", stripes["Red"]), ("Black", openings))
    posts = [at(g.cylinder(0.01, 0.01, 0.18, 6), x=0.4 * math.cos(a), y=0.15, z=0.4 * math.sin(a))
             for a in (2.0 * math.pi * k / 12 for k in range(12))]
    gallery = m.mesh(
        "Gallery",
        ("DarkStone", at(g.cylinder(0.43, 0.43, 0.06, 32), y=0.03)),
        ("Black", g.merge(at(g.torus(0.4, 0.012, 40, 6), y=0.24), *posts)),
    )
    frame = [at(g.box(0.025, 0.36, 0.025), x=0.215 * math.cos(a), y=0.18, z=0.215 * math.sin(a))
             for a in (2.0 * math.pi * (k + 0.5) / 6 for k in range(6))]
    lantern = m.mesh(
        "Lantern",
        ("Lamp", at(g.cylinder(0.2, 0.2, 0.36, 24), y=0.18)),
        ("Black", g.merge(*frame)),
    )
    roof = m.mesh(
        "Roof",
        ("Red", g.merge(at(g.cylinder(0.27, 0.0, 0.24, 32), y=0.12), at(g.cylinder(0.27, 0.27, 0.03, 32), y=0.0))),
        ("Black", g.merge(at(g.sphere(0.04, 12, 6), y=0.28), at(g.cylinder(0.008, 0.008, 0.14, 6), y=0.34))),
    )
    root = Part("Lighthouse", children=[
        Part("Rock", mesh=rock),
        Part("Tower", mesh=tower, translation=(0.0, 0.2, 0.0), children=[
            Part("Gallery", mesh=gallery, translation=(0.0, tower_h, 0.0), children=[
                Part("Lantern", mesh=lantern, translation=(0.0, 0.06, 0.0), children=[
                    Part("Roof", mesh=roof, translation=(0.0, 0.37, 0.0)),
                ]),
            ]),
        ]),
    ])
    return m, root


# --- 6. sailing ship --------------------------------------------------------------------


def sailing_ship():
    """A two-masted ship: a tapering hull with deck and stern castle, square sails on the
    masts, a jib on the bowsprit and a pennant on the main mast."""
    m = Model()
    deck_y = 0.5
    top = [(-0.36, -0.95), (0.36, -0.95), (0.42, -0.35), (0.41, 0.35), (0.27, 0.82), (0.0, 1.12),
           (-0.27, 0.82), (-0.41, 0.35), (-0.42, -0.35)]
    bottom = [(-0.14, -0.78), (0.14, -0.78), (0.2, -0.35), (0.2, 0.3), (0.12, 0.66), (0.0, 0.86),
              (-0.12, 0.66), (-0.2, 0.3), (-0.2, -0.35)]
    inner = [(x * 0.9, z * 0.92) for x, z in top]
    hull = m.mesh(
        "Hull",
        ("DarkWood", g.merge(g.loft(bottom, 0.0, top, deck_y),
                             at(g.box(0.74, 0.26, 0.34), y=deck_y + 0.12, z=-0.76))),
        ("Deck", g.loft(inner, deck_y, inner, deck_y + 0.02)),
        ("Red", g.loft([(x * 1.01, z * 1.005) for x, z in top], deck_y - 0.1,
                       [(x * 1.01, z * 1.005) for x, z in top], deck_y - 0.06)),
    )

    def mast(height, sails):
        """sails: (bottom, top, width) of each square sail, with a yard above it."""
        wood = [at(g.cylinder(0.04, 0.028, height, 12), y=height / 2.0)]
        cloth = []
        for y0, y1, w in sails:
            wood.append(at(g.cylinder(0.02, 0.02, w + 0.1, 10), y=y1, z=0.05, rotation=Y_TO_X))
            cloth.append(at(g.box(w, y1 - y0, 0.015), y=(y0 + y1) / 2.0, z=0.06))
        return ("Wood", g.merge(*wood)), ("Sailcloth", g.merge(*cloth))

    main = m.mesh("MainMast", *mast(1.85, [(0.35, 0.95, 0.95), (1.05, 1.55, 0.72)]))
    fore = m.mesh("ForeMast", *mast(1.5, [(0.3, 0.8, 0.8), (0.9, 1.3, 0.6)]))
    bowsprit = m.mesh("Bowsprit", ("Wood", at(g.cylinder(0.03, 0.02, 0.62, 10), y=0.31)))
    sprit_deg = 70.0
    tip = (0.0, deck_y + 0.62 * math.cos(math.radians(sprit_deg)),
           1.05 + 0.62 * math.sin(math.radians(sprit_deg)))
    jib = m.mesh("Jib", ("Sailcloth", at(g.prism([(0.66, 1.9), (0.7, 0.82), (tip[2] - 0.05, tip[1] + 0.02)], 0.012),
                                         rotation=rot_y(-90.0))))
    pennant = m.mesh("Pennant", ("Red", g.prism([(0.0, 0.0), (0.0, 0.12), (0.32, 0.06)], 0.01)))
    # The hull is drawn with its midship at z = 0; the bowsprit reaches further forward
    # than the stern back, so every part moves back to centre the whole ship.
    aft = -0.34
    root = Part("SailingShip", children=[
        Part("Hull", mesh=hull, translation=(0.0, 0.0, aft)),
        Part("MainMast", mesh=main, translation=(0.0, deck_y, aft - 0.1), children=[
            Part("Pennant", mesh=pennant, translation=(0.0, 1.72, 0.0)),
        ]),
        Part("ForeMast", mesh=fore, translation=(0.0, deck_y, aft + 0.6)),
        Part("Bowsprit", mesh=bowsprit, translation=(0.0, deck_y, aft + 1.05), rotation=rot_x(sprit_deg)),
        Part("Jib", mesh=jib, translation=(0.0, 0.0, aft)),
    ])
    return m, root


# --- 7. telescope -----------------------------------------------------------------------


def telescope():
    """A brass-trimmed refractor on a wooden tripod, its tube raised 35 degrees."""
    m = Model()
    head_y, foot_r = 1.05, 0.5
    splay = math.degrees(math.atan(foot_r / head_y))
    leg_len = math.hypot(foot_r, head_y)
    leg = m.mesh("Leg", ("Wood", at(g.cylinder(0.035, 0.025, leg_len, 12), y=-leg_len / 2.0)),
                 ("Iron", at(g.cylinder(0.03, 0.02, 0.05, 10), y=-leg_len + 0.02)))
    mount = m.mesh(
        "Mount",
        ("Brass", g.merge(at(g.cylinder(0.1, 0.1, 0.08, 24)),
                          at(g.cylinder(0.05, 0.05, 0.1, 16), y=0.09))),
        ("Iron", g.merge(*[at(g.box(0.03, 0.2, 0.1), x=x, y=0.2) for x in (-0.1, 0.1)])),
    )
    tube = m.mesh(
        "Tube",
        ("Navy", at(g.cylinder(0.07, 0.07, 1.2, 32), z=0.15, rotation=Y_TO_Z)),
        ("Brass", g.merge(*[at(g.torus(0.073, 0.012, 32, 8), z=z, rotation=Y_TO_Z) for z in (-0.1, 0.1)],
                          at(g.cylinder(0.017, 0.017, 0.22, 10), rotation=Y_TO_X))),
    )
    dew = m.mesh("DewShield", ("Brass", at(g.cylinder(0.085, 0.085, 0.2, 32, caps=False), rotation=Y_TO_Z)),
                 ("Glass", at(g.disc(0.07, 24), rotation=Y_TO_Z)))
    eyepiece = m.mesh("Eyepiece", ("Brass", at(g.cylinder(0.035, 0.035, 0.14, 16), z=-0.07, rotation=Y_TO_Z)),
                      ("Black", at(g.cylinder(0.022, 0.022, 0.1, 12), z=-0.19, rotation=Y_TO_Z)))
    finder = m.mesh("Finder", ("Navy", at(g.cylinder(0.022, 0.022, 0.3, 16), rotation=Y_TO_Z)),
                    ("Iron", g.merge(*[at(g.box(0.012, 0.06, 0.012), y=-0.04, z=z) for z in (-0.08, 0.08)])))
    root = Part("Telescope", children=[
        Part("Tripod", translation=(0.0, head_y, 0.0), children=[
            Part("Leg%d" % (k + 1), mesh=leg, rotation=quat_mul(rot_y(120.0 * k), rot_x(-splay)))
            for k in range(3)
        ]),
        Part("Mount", mesh=mount, translation=(0.0, head_y + 0.04, 0.0), children=[
            Part("Tube", mesh=tube, translation=(0.0, 0.2, 0.0), rotation=rot_x(-35.0), children=[
                Part("DewShield", mesh=dew, translation=(0.0, 0.0, 0.8)),
                Part("Eyepiece", mesh=eyepiece, translation=(0.0, 0.0, -0.45)),
                Part("Finder", mesh=finder, translation=(0.0, 0.12, 0.2)),
            ]),
        ]),
    ])
    return m, root


# --- 8. clock tower ---------------------------------------------------------------------


def clock_tower():
    """A square brick tower: a clock on each of its four sides, an open belfry with a bell,
    and a slate pyramid roof with a spire."""
    m = Model()
    shaft_w, shaft_h, stage_w, stage_h = 0.7, 1.1, 0.8, 0.62
    plinth = m.mesh("Plinth", ("DarkStone", at(g.box(0.92, 0.15, 0.92), y=0.075)))
    corners = [(sx * shaft_w / 2.0, sz * shaft_w / 2.0) for sx in (-1, 1) for sz in (-1, 1)]
    shaft = m.mesh(
        "Shaft",
        ("Brick", at(g.box(shaft_w, shaft_h, shaft_w), y=shaft_h / 2.0)),
        ("Stone", g.merge(*[at(g.box(0.12, shaft_h, 0.12), x=x, y=shaft_h / 2.0, z=z) for x, z in corners])),
        ("DarkWood", g.merge(at(g.box(0.24, 0.4, 0.04), y=0.2, z=shaft_w / 2.0),
                             *[at(g.box(0.12, 0.22, 0.04), y=y, z=shaft_w / 2.0) for y in (0.7,)])),
    )
    stage = m.mesh(
        "ClockStage",
        ("Stone", g.merge(at(g.box(stage_w, stage_h, stage_w), y=stage_h / 2.0),
                          at(g.box(stage_w + 0.1, 0.06, stage_w + 0.1), y=stage_h + 0.03))),
    )
    marks = [at(g.box(0.02, 0.05, 0.01), rotation=rot_z(-30.0 * k)).placed(g.quat_rotate(rot_z(-30.0 * k), (0.0, 0.2, 0.0)))
             for k in range(12)]
    face = m.mesh(
        "ClockFace",
        ("ClockFace", at(g.cylinder(0.25, 0.25, 0.03, 32), rotation=Y_TO_Z)),
        ("Brass", at(g.torus(0.25, 0.02, 40, 8), z=0.01, rotation=Y_TO_Z)),
        ("Black", g.merge(*[mk.placed((0.0, 0.0, 0.02)) for mk in marks])),
    )
    hour = m.mesh("HourHand", ("Black", at(g.box(0.035, 0.14, 0.01), y=0.055)))
    minute = m.mesh("MinuteHand", ("Black", at(g.box(0.022, 0.21, 0.01), y=0.09)))
    pin = m.mesh("HandPin", ("Brass", at(g.cylinder(0.02, 0.02, 0.02, 12), rotation=Y_TO_Z)))
    columns = [at(g.box(0.1, 0.34, 0.1), x=sx * 0.3, y=0.17, z=sz * 0.3) for sx in (-1, 1) for sz in (-1, 1)]
    belfry = m.mesh(
        "Belfry",
        ("Stone", g.merge(*columns, at(g.box(0.74, 0.05, 0.74), y=0.365))),
        ("Brass", g.merge(at(g.lathe([(0.12, 0.0), (0.1, 0.04), (0.07, 0.14), (0.07, 0.2), (0.0, 0.22)], 24), y=0.08),
                          at(g.sphere(0.025, 10, 6), y=0.07))),
    )
    roof = m.mesh(
        "Roof",
        ("Slate", at(g.cylinder(0.56, 0.0, 0.45, 4, smooth=False, start_angle=45.0), y=0.225)),
        ("Brass", g.merge(at(g.cylinder(0.012, 0.004, 0.2, 8), y=0.52), at(g.sphere(0.035, 12, 6), y=0.47))),
    )
    clock_y = stage_h / 2.0
    faces = []
    for k, side in enumerate(("Front", "Right", "Back", "Left")):
        faces.append(Part("Clock" + side, translation=g.quat_rotate(rot_y(90.0 * k), (0.0, clock_y, stage_w / 2.0 + 0.01)),
                          rotation=rot_y(90.0 * k) if k else None, children=[
                              Part(side + "Face", mesh=face),
                              Part(side + "HourHand", mesh=hour, translation=(0.0, 0.0, 0.03), rotation=rot_z(55.0)),
                              Part(side + "MinuteHand", mesh=minute, translation=(0.0, 0.0, 0.04),
                                   rotation=rot_z(-60.0)),
                              Part(side + "Pin", mesh=pin, translation=(0.0, 0.0, 0.05)),
                          ]))
    root = Part("ClockTower", children=[
        Part("Plinth", mesh=plinth),
        Part("Shaft", mesh=shaft, translation=(0.0, 0.15, 0.0), children=[
            Part("ClockStage", mesh=stage, translation=(0.0, shaft_h, 0.0), children=faces + [
                Part("Belfry", mesh=belfry, translation=(0.0, stage_h + 0.06, 0.0), children=[
                    Part("Roof", mesh=roof, translation=(0.0, 0.39, 0.0)),
                ]),
            ]),
        ]),
    ])
    return m, root


# How each model is turned about its upright axis (degrees, counter-clockwise seen from
# above) and scaled as it is written. The model tab's camera stands 1.8 m up and 10 m in front
# of the object's base, whatever the object, so the objects are sized to fill about two
# thirds of that view, and turned so that it sees them from a three-quarter angle: the front
# and one side together, not a ship's bow or a telescope's lens alone.
POSES = {
    "steam_engine": (-28.0, 0.85),
    "globe": (25.0, 2.2),
    "windmill": (-25.0, 1.0),
    "rocket": (30.0, 1.32),
    "lighthouse": (-30.0, 1.08),
    "sailing_ship": (-60.0, 1.15),
    "telescope": (60.0, 1.6),
    "clock_tower": (-30.0, 1.06),
}

# slug, builder; the order is the catalogue's
MODELS = [
    ("steam_engine", steam_engine),
    ("globe", globe),
    ("windmill", windmill),
    ("rocket", rocket),
    ("lighthouse", lighthouse),
    ("sailing_ship", sailing_ship),
    ("telescope", telescope),
    ("clock_tower", clock_tower),
]


def posed(root, turn, scale, shift=(0.0, 0.0, 0.0)):
    """The tree turned by `turn` degrees about y, scaled by `scale` about the origin, then
    moved by `shift`: each of the root's children carries it in its own transform, so the
    root keeps none and the tree keeps its shape."""
    q = rot_y(turn)
    for child in root.children:
        t = child.translation or (0.0, 0.0, 0.0)
        child.translation = g.add(g.mul(g.quat_rotate(q, t), scale), shift)
        child.rotation = quat_mul(q, child.rotation or IDENTITY)
        s = child.scale or (1.0, 1.0, 1.0)
        child.scale = tuple(c * scale for c in s)
    return root


def _glb(builder, pose, shift):
    model, root = builder()
    root = posed(root, *pose, shift=shift)
    model.doc.set_scene(root.name, root)
    return model.doc.glb()


def build(builder, pose=(0.0, 1.0)):
    """The GLB bytes of one model, turned and scaled by `pose` (degrees about y, scale). A
    turn moves parts that stand off the axis (a rotor in front, a tube to one side) sideways,
    so the turned model is moved back until its footprint is centred on the y axis again (the
    origin, which the app places and the camera looks at, stays under the middle of the
    object), and up or down until its lowest point is on y = 0 (a scaled foot that reached
    just below the ground reaches further)."""
    import check  # the bounds of the written file, as the checks see them
    first = _glb(builder, pose, (0.0, 0.0, 0.0))
    doc, binary = check.read_glb(first, builder.__name__)
    _, ((x0, y0, z0), (x1, _y1, z1)) = check.check_document(doc, [binary], builder.__name__)
    shift = (-(x0 + x1) / 2.0, -y0, -(z0 + z1) / 2.0)
    if max(abs(c) for c in shift) < 1e-4:
        return first
    return _glb(builder, pose, shift)
