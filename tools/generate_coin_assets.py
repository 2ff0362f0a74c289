#!/usr/bin/env python3
"""Builds the coin room model and the coin pictures the app ships.

Writes, from code alone (no inputs, no randomness beyond a fixed seed):
  assets/coin3d/vaylo_coin_room_v14.glb  the room, its launcher in a hand, and the coin
  assets/heads.png, assets/tails.png     the coin's two faces (also shown on share cards)
  assets/logo.png                        the app's logo (share-card pill, home cards)

The model's named nodes are what the coin stage drives:
  Hand         the hand holding the launcher; slides out of view after a flip
  ThumbPivot   the launcher's plank, turned about z (positive presses the pad end down)
  CoinSocket   where the coin sits on the plank's pad
  CoinRoot     the coin (radius 0.47, thickness 0.168; heads on local +y)
  SpringCoils  the spring under the plank; scaled along y from its foot
and the room's static parts match the physics room the flip is planned in: the floor's top at
y 0, walls inside x -3.4..3.4 and z -2.9..2.9, and the launcher's base, post, plank and pad at the
places of the four launcher collider boxes. Names containing "SpaceBackdrop" cast and receive no
shadows.

    tools/generate_coin_assets.py            # writes every file
    tools/generate_coin_assets.py --check    # exits 1 when a file is missing or differs
"""

import argparse
import json
import math
import os
import random
import struct
import sys
import zlib

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", "assets"))

# ----------------------------------------------------------------------------- PNG pictures


def png_bytes(width, height, rgba):
    """rgba: flat list of 0..255 ints, row-major, 4 per pixel."""
    raw = bytearray()
    stride = width * 4
    for y in range(height):
        raw.append(0)
        raw.extend(bytes(rgba[y * stride:(y + 1) * stride]))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def clamp01(v):
    return 0.0 if v < 0.0 else 1.0 if v > 1.0 else v


def coverage(d, aa):
    """Signed distance (negative inside) to pixel coverage."""
    return clamp01(0.5 - d / aa)


def sd_box(px, py, cx, cy, hw, hh):
    dx = abs(px - cx) - hw
    dy = abs(py - cy) - hh
    outside = math.hypot(max(dx, 0.0), max(dy, 0.0))
    return outside + min(max(dx, dy), 0.0)


def sd_star(px, py, cx, cy, outer, inner):
    """Five-pointed star, point up, as the distance to its polygon (approximate sign)."""
    pts = []
    for i in range(10):
        a = -math.pi / 2 + i * math.pi / 5
        r = outer if i % 2 == 0 else inner
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    d = 1e9
    inside = False
    j = len(pts) - 1
    for i in range(len(pts)):
        (xi, yi), (xj, yj) = pts[i], pts[j]
        ex, ey = xj - xi, yj - yi
        wx, wy = px - xi, py - yi
        t = clamp01((wx * ex + wy * ey) / (ex * ex + ey * ey))
        d = min(d, math.hypot(wx - ex * t, wy - ey * t))
        if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return -d if inside else d


def blend(dst, src, a):
    return tuple(dst[i] * (1 - a) + src[i] * a for i in range(3))


def coin_face(size, letter):
    """A gold coin face with a milled rim, a star and a bold letter (H or T)."""
    c = size / 2.0
    r = size / 2.0 - 1.0
    aa = 1.2
    out = []
    for y in range(size):
        for x in range(size):
            px, py = x + 0.5, y + 0.5
            dist = math.hypot(px - c, py - c)
            alpha = coverage(dist - r, aa)
            if alpha <= 0.0:
                out.extend((0, 0, 0, 0))
                continue
            # Brushed gold with light from the top-left.
            shade = 0.82 + 0.18 * ((c - px) + (c - py)) / (2 * r)
            col = (236 * shade, 186 * shade, 72 * shade)
            # Milled rim and an inner ring.
            rim = coverage(abs(dist - r * 0.9) - r * 0.06, aa)
            ticks = 0.5 + 0.5 * math.cos(math.atan2(py - c, px - c) * 60)
            col = blend(col, (255, 214, 120), rim * (0.55 + 0.35 * ticks))
            ring = coverage(abs(dist - r * 0.78) - 1.2, aa)
            col = blend(col, (150, 98, 24), ring)
            # Raised star above the letter.
            star = coverage(sd_star(px, py, c, c - r * 0.52, r * 0.13, r * 0.055), aa)
            col = blend(col, (255, 232, 160), star)
            # Bold letter, drawn from boxes.
            s = r * 0.5
            if letter == "H":
                d = min(sd_box(px, py, c - s * 0.42, c + s * 0.12, s * 0.13, s * 0.62),
                        sd_box(px, py, c + s * 0.42, c + s * 0.12, s * 0.13, s * 0.62),
                        sd_box(px, py, c, c + s * 0.12, s * 0.42, s * 0.11))
            else:
                d = min(sd_box(px, py, c, c - s * 0.38, s * 0.55, s * 0.12),
                        sd_box(px, py, c, c + s * 0.2, s * 0.13, s * 0.58))
            face = coverage(d, aa)
            # A dark offset shadow gives the letter relief.
            if letter == "H":
                ds = min(sd_box(px - 3, py - 3, c - s * 0.42, c + s * 0.12, s * 0.13, s * 0.62),
                         sd_box(px - 3, py - 3, c + s * 0.42, c + s * 0.12, s * 0.13, s * 0.62),
                         sd_box(px - 3, py - 3, c, c + s * 0.12, s * 0.42, s * 0.11))
            else:
                ds = min(sd_box(px - 3, py - 3, c, c - s * 0.38, s * 0.55, s * 0.12),
                         sd_box(px - 3, py - 3, c, c + s * 0.2, s * 0.13, s * 0.58))
            col = blend(col, (120, 76, 14), coverage(ds, aa) * 0.8)
            col = blend(col, (255, 240, 190), face)
            out.extend((int(round(col[0])), int(round(col[1])), int(round(col[2])),
                        int(round(alpha * 255))))
    return png_bytes(size, size, out)


def logo(size):
    """The app's mark: a white V over a violet-to-teal rounded square."""
    out = []
    radius = size * 0.22
    for y in range(size):
        for x in range(size):
            px, py = x + 0.5, y + 0.5
            d = sd_box(px, py, size / 2, size / 2, size / 2 - radius - 1, size / 2 - radius - 1) - radius
            a = coverage(d, 1.2)
            t = (px + py) / (2 * size)
            col = blend((124, 77, 255), (29, 233, 182), t)
            # The V: two slanted strokes, as distances to two segments.
            def seg(ax, ay, bx, by):
                ex, ey = bx - ax, by - ay
                k = clamp01(((px - ax) * ex + (py - ay) * ey) / (ex * ex + ey * ey))
                return math.hypot(px - ax - ex * k, py - ay - ey * k)
            v = min(seg(size * 0.3, size * 0.28, size * 0.5, size * 0.74),
                    seg(size * 0.7, size * 0.28, size * 0.5, size * 0.74)) - size * 0.06
            col = blend(col, (255, 255, 255), coverage(v, 1.2))
            out.extend((int(round(col[0])), int(round(col[1])), int(round(col[2])), int(round(a * 255))))
    return png_bytes(size, size, out)


def starfield(size, seed):
    rnd = random.Random(seed)
    pix = []
    for y in range(size):
        for x in range(size):
            t = y / size
            base = blend((6, 8, 22), (34, 14, 58), t)
            # A soft nebula band across the middle.
            neb = math.exp(-((y - size * 0.55 - 18 * math.sin(x / 23.0)) ** 2) / (2 * (size * 0.12) ** 2))
            base = blend(base, (70, 40, 120), neb * 0.55)
            pix.append(list(base))
    for _ in range(size * 2):
        x, y = rnd.randrange(size), rnd.randrange(size)
        b = rnd.uniform(0.4, 1.0)
        for dx, dy, w in ((0, 0, 1.0), (1, 0, 0.35), (-1, 0, 0.35), (0, 1, 0.35), (0, -1, 0.35)):
            xx, yy = (x + dx) % size, (y + dy) % size
            p = pix[yy * size + xx]
            for i in range(3):
                p[i] = min(255, p[i] + 255 * b * w * (0.85 if i < 2 else 1.0))
    out = []
    for p in pix:
        out.extend((int(p[0]), int(p[1]), int(p[2]), 255))
    return png_bytes(size, size, out)


def planks(size):
    """Warm floorboards: stripes along x with grain and seams."""
    rnd = random.Random(7)
    tone = [rnd.uniform(0.85, 1.1) for _ in range(16)]
    out = []
    for y in range(size):
        board = y * 8 // size
        for x in range(size):
            g = 0.93 + 0.07 * math.sin(x * 0.21 + board * 1.7 + math.sin(y * 0.5) * 0.8)
            k = tone[board] * g
            seam = 0.55 if (y % (size // 8)) in (0,) or ((x + board * 37) % size) < 1 else 1.0
            out.extend((int(min(255, 150 * k * seam)), int(min(255, 98 * k * seam)),
                        int(min(255, 62 * k * seam)), 255))
    return png_bytes(size, size, out)


# ----------------------------------------------------------------------------- meshes


class MeshData:
    def __init__(self):
        self.pos, self.nrm, self.uv, self.idx = [], [], [], []

    def vertex(self, p, n, uv=(0.0, 0.0)):
        self.pos.append(tuple(float(v) for v in p))
        self.nrm.append(tuple(float(v) for v in n))
        self.uv.append(tuple(float(v) for v in uv))
        return len(self.pos) - 1

    def tri(self, a, b, c):
        # Wind counter-clockwise seen from the side the normals face.
        pa, pb, pc = self.pos[a], self.pos[b], self.pos[c]
        u = [pb[i] - pa[i] for i in range(3)]
        v = [pc[i] - pa[i] for i in range(3)]
        cr = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
        n = [self.nrm[a][i] + self.nrm[b][i] + self.nrm[c][i] for i in range(3)]
        if sum(cr[i] * n[i] for i in range(3)) < 0:
            b, c = c, b
        self.idx.extend((a, b, c))

    def quad(self, a, b, c, d):
        self.tri(a, b, c)
        self.tri(a, c, d)


def box(w, h, d, at=(0, 0, 0), uv_scale=1.0):
    m = MeshData()
    hx, hy, hz = w / 2, h / 2, d / 2
    ox, oy, oz = at
    faces = [((1, 0, 0), (0, 0, -1), (0, 1, 0), hx, hz, hy), ((-1, 0, 0), (0, 0, 1), (0, 1, 0), hx, hz, hy),
             ((0, 1, 0), (1, 0, 0), (0, 0, -1), hy, hx, hz), ((0, -1, 0), (1, 0, 0), (0, 0, 1), hy, hx, hz),
             ((0, 0, 1), (1, 0, 0), (0, 1, 0), hz, hx, hy), ((0, 0, -1), (-1, 0, 0), (0, 1, 0), hz, hx, hy)]
    for n, s, t, dn, ds, dt in faces:
        ids = []
        for su, tv in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
            p = [at[i] + n[i] * dn + s[i] * ds * su + t[i] * dt * tv for i in range(3)]
            ids.append(m.vertex(p, n, ((su + 1) / 2 * ds * 2 * uv_scale, (1 - tv) / 2 * dt * 2 * uv_scale)))
        m.quad(*ids)
    return m


def cylinder(r_top, r_bottom, h, segs=24, at=(0, 0, 0), caps=True, m=None):
    m = m or MeshData()
    ox, oy, oz = at
    slope = (r_bottom - r_top) / h
    for i in range(segs):
        a0, a1 = 2 * math.pi * i / segs, 2 * math.pi * (i + 1) / segs
        ids = []
        for a, y, r in ((a0, -h / 2, r_bottom), (a1, -h / 2, r_bottom), (a1, h / 2, r_top), (a0, h / 2, r_top)):
            n = (math.cos(a), slope, math.sin(a))
            ln = math.sqrt(sum(v * v for v in n))
            ids.append(m.vertex((ox + r * math.cos(a), oy + y, oz + r * math.sin(a)),
                                tuple(v / ln for v in n), (a / (2 * math.pi), 0.5 - y / h)))
        m.quad(*ids)
    if caps:
        for y, r, ny in ((h / 2, r_top, 1), (-h / 2, r_bottom, -1)):
            if r <= 0:
                continue
            centre = m.vertex((ox, oy + y, oz), (0, ny, 0), (0.5, 0.5))
            for i in range(segs):
                a0, a1 = 2 * math.pi * i / segs, 2 * math.pi * (i + 1) / segs
                p0 = m.vertex((ox + r * math.cos(a0), oy + y, oz + r * math.sin(a0)), (0, ny, 0))
                p1 = m.vertex((ox + r * math.cos(a1), oy + y, oz + r * math.sin(a1)), (0, ny, 0))
                m.tri(centre, p0, p1)
    return m


def disc(r, y, up, segs=40):
    """A coin face: uv maps the picture so it reads upright from the face's own side."""
    m = MeshData()
    ny = 1 if up else -1
    centre = m.vertex((0, y, 0), (0, ny, 0), (0.5, 0.5))
    ring = []
    for i in range(segs):
        a = 2 * math.pi * i / segs
        x, z = r * math.cos(a), r * math.sin(a)
        u = (x / r + 1) / 2 if up else (1 - x / r) / 2
        ring.append(m.vertex((x, y, z), (0, ny, 0), (u, (z / r + 1) / 2)))
    for i in range(segs):
        m.tri(centre, ring[i], ring[(i + 1) % segs])
    return m


def sphere(r, at=(0, 0, 0), w=16, h=10, m=None):
    m = m or MeshData()
    ox, oy, oz = at
    rows = []
    for j in range(h + 1):
        v = j / h
        phi = v * math.pi
        row = []
        for i in range(w + 1):
            u = i / w
            th = u * 2 * math.pi
            n = (-math.cos(th) * math.sin(phi), math.cos(phi), math.sin(th) * math.sin(phi))
            row.append(m.vertex((ox + r * n[0], oy + r * n[1], oz + r * n[2]), n, (u, v)))
        rows.append(row)
    for j in range(h):
        for i in range(w):
            a, b, c, d = rows[j][i], rows[j][i + 1], rows[j + 1][i + 1], rows[j + 1][i]
            if j != 0:
                m.tri(a, b, d)
            if j != h - 1:
                m.tri(b, c, d)
    return m


def helix(radius, tube, height, turns, segs_per_turn=20, tube_segs=6):
    """A coil spring standing on y = 0, axis along y."""
    m = MeshData()
    total = int(turns * segs_per_turn)
    rings = []
    for k in range(total + 1):
        t = k / total
        a = t * turns * 2 * math.pi
        cx, cy, cz = radius * math.cos(a), t * height, radius * math.sin(a)
        tx, ty, tz = -math.sin(a), height / (turns * 2 * math.pi * radius), math.cos(a)
        lt = math.sqrt(tx * tx + ty * ty + tz * tz)
        tx, ty, tz = tx / lt, ty / lt, tz / lt
        nx, ny, nz = math.cos(a), 0.0, math.sin(a)
        bx, by, bz = ty * nz - tz * ny, tz * nx - tx * nz, tx * ny - ty * nx
        ring = []
        for s in range(tube_segs):
            b = 2 * math.pi * s / tube_segs
            n = (nx * math.cos(b) + bx * math.sin(b), ny * math.cos(b) + by * math.sin(b),
                 nz * math.cos(b) + bz * math.sin(b))
            ring.append(m.vertex((cx + tube * n[0], cy + tube * n[1], cz + tube * n[2]), n))
        rings.append(ring)
    for k in range(total):
        for s in range(tube_segs):
            m.quad(rings[k][s], rings[k][(s + 1) % tube_segs], rings[k + 1][(s + 1) % tube_segs],
                   rings[k + 1][s])
    return m


def merge(*parts):
    m = MeshData()
    for p in parts:
        base = len(m.pos)
        m.pos += p.pos
        m.nrm += p.nrm
        m.uv += p.uv
        m.idx += [i + base for i in p.idx]
    return m


def icosahedron(r, at):
    t = (1 + math.sqrt(5)) / 2
    vs = [(-1, t, 0), (1, t, 0), (-1, -t, 0), (1, -t, 0), (0, -1, t), (0, 1, t), (0, -1, -t), (0, 1, -t),
          (t, 0, -1), (t, 0, 1), (-t, 0, -1), (-t, 0, 1)]
    fs = [(0, 11, 5), (0, 5, 1), (0, 1, 7), (0, 7, 10), (0, 10, 11), (1, 5, 9), (5, 11, 4), (11, 10, 2),
          (10, 7, 6), (7, 1, 8), (3, 9, 4), (3, 4, 2), (3, 2, 6), (3, 6, 8), (3, 8, 9), (4, 9, 5),
          (2, 4, 11), (6, 2, 10), (8, 6, 7), (9, 8, 1)]
    m = MeshData()
    for f in fs:
        pts = []
        for k in f:
            v = vs[k]
            ln = math.sqrt(sum(c * c for c in v))
            pts.append(tuple(at[i] + r * v[i] / ln for i in range(3)))
        n = [sum(p[i] for p in pts) / 3 - at[i] for i in range(3)]
        ln = math.sqrt(sum(c * c for c in n))
        n = tuple(c / ln for c in n)
        ids = [m.vertex(p, n) for p in pts]
        m.tri(*ids)
    return m


# ----------------------------------------------------------------------------- glTF writer


class Gltf:
    def __init__(self):
        self.doc = {"asset": {"version": "2.0", "generator": "vaylo tools/generate_coin_assets.py"},
                    "scene": 0, "scenes": [{"name": "CoinRoom", "nodes": []}], "nodes": [],
                    "meshes": [], "materials": [], "accessors": [], "bufferViews": [],
                    "buffers": [], "images": [], "textures": [], "samplers": []}
        self.bin = bytearray()

    def _view(self, data, target=None):
        while len(self.bin) % 4:
            self.bin.append(0)
        view = {"buffer": 0, "byteOffset": len(self.bin), "byteLength": len(data)}
        if target:
            view["target"] = target
        self.bin.extend(data)
        self.doc["bufferViews"].append(view)
        return len(self.doc["bufferViews"]) - 1

    def _accessor(self, values, kind, comps, ctype, target, minmax=False):
        fmt = {5126: "f", 5125: "I"}[ctype]
        flat = [c for v in values for c in (v if comps > 1 else (v,))]
        view = self._view(struct.pack("<%d%s" % (len(flat), fmt), *flat), target)
        acc = {"bufferView": view, "componentType": ctype, "count": len(values), "type": kind}
        if minmax:
            acc["min"] = [min(v[i] for v in values) for i in range(comps)]
            acc["max"] = [max(v[i] for v in values) for i in range(comps)]
        self.doc["accessors"].append(acc)
        return len(self.doc["accessors"]) - 1

    def image(self, png):
        view = self._view(png)
        self.doc["images"].append({"bufferView": view, "mimeType": "image/png"})
        if not self.doc["samplers"]:
            self.doc["samplers"].append({"magFilter": 9729, "minFilter": 9987, "wrapS": 10497, "wrapT": 10497})
        self.doc["textures"].append({"sampler": 0, "source": len(self.doc["images"]) - 1})
        return len(self.doc["textures"]) - 1

    def material(self, name, color, metallic=0.0, roughness=0.8, emissive=None, texture=None,
                 unlit=False, double=False):
        mat = {"name": name, "pbrMetallicRoughness": {
            "baseColorFactor": [color[0], color[1], color[2], 1.0],
            "metallicFactor": metallic, "roughnessFactor": roughness}}
        if texture is not None:
            mat["pbrMetallicRoughness"]["baseColorTexture"] = {"index": texture}
        if emissive:
            mat["emissiveFactor"] = list(emissive)
        if unlit:
            mat["extensions"] = {"KHR_materials_unlit": {}}
            self.doc.setdefault("extensionsUsed", [])
            if "KHR_materials_unlit" not in self.doc["extensionsUsed"]:
                self.doc["extensionsUsed"].append("KHR_materials_unlit")
        if double:
            mat["doubleSided"] = True
        self.doc["materials"].append(mat)
        return len(self.doc["materials"]) - 1

    def mesh(self, name, data, material):
        prim = {"attributes": {
            "POSITION": self._accessor(data.pos, "VEC3", 3, 5126, 34962, minmax=True),
            "NORMAL": self._accessor(data.nrm, "VEC3", 3, 5126, 34962),
            "TEXCOORD_0": self._accessor(data.uv, "VEC2", 2, 5126, 34962)},
            "indices": self._accessor(data.idx, "SCALAR", 1, 5125, 34963), "material": material}
        self.doc["meshes"].append({"name": name, "primitives": [prim]})
        return len(self.doc["meshes"]) - 1

    def node(self, name, parent=None, translation=None, rotation=None, mesh=None):
        node = {"name": name}
        if translation and any(translation):
            node["translation"] = [float(v) for v in translation]
        if rotation:
            node["rotation"] = [float(v) for v in rotation]
        if mesh is not None:
            node["mesh"] = mesh
        self.doc["nodes"].append(node)
        index = len(self.doc["nodes"]) - 1
        if parent is None:
            self.doc["scenes"][0]["nodes"].append(index)
        else:
            self.doc["nodes"][parent].setdefault("children", []).append(index)
        return index

    def mesh_node(self, name, data, material, parent=None, translation=None):
        return self.node(name, parent, translation, mesh=self.mesh(name, data, material))

    def glb(self):
        while len(self.bin) % 4:
            self.bin.append(0)
        self.doc["buffers"] = [{"byteLength": len(self.bin)}]
        doc = {k: v for k, v in self.doc.items() if v != []}
        text = json.dumps(doc, separators=(",", ":"), sort_keys=True).encode()
        while len(text) % 4:
            text += b" "
        body = (struct.pack("<II", len(text), 0x4E4F534A) + text +
                struct.pack("<II", len(self.bin), 0x004E4942) + bytes(self.bin))
        return struct.pack("<III", 0x46546C67, 2, 12 + len(body)) + body


def srgb(hex_colour):
    def lin(c):
        c /= 255.0
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    return tuple(round(lin((hex_colour >> s) & 0xFF), 5) for s in (16, 8, 0))


def build_room(heads_png, tails_png):
    g = Gltf()
    t_heads = g.image(heads_png)
    t_tails = g.image(tails_png)
    t_stars = g.image(starfield(256, 14))
    t_floor = g.image(planks(256))

    wood = g.material("FloorWood", (1, 1, 1), roughness=0.7, texture=t_floor)
    wall = g.material("WallPlaster", srgb(0x2B3246), roughness=0.92)
    trim = g.material("WallTrim", srgb(0x151A27), roughness=0.6)
    rug = g.material("Rug", srgb(0x6B2F5E), roughness=1.0)
    rug_edge = g.material("RugEdge", srgb(0xE0A33A), roughness=1.0)
    stars = g.material("SpaceBackdropStars", (1, 1, 1), texture=t_stars, unlit=True)
    frame = g.material("WindowFrame", srgb(0x3A3F52), metallic=0.6, roughness=0.35)
    steel = g.material("LauncherSteel", srgb(0x9AA3B5), metallic=0.45, roughness=0.38)
    plank = g.material("LauncherPlank", srgb(0x2EC4B6), metallic=0.1, roughness=0.45)
    pad = g.material("LauncherPad", srgb(0x1B1F2B), roughness=0.85)
    spring = g.material("SpringSteel", srgb(0xD9DDE6), metallic=0.55, roughness=0.3)
    skin = g.material("HandGlove", srgb(0x7E57C2), roughness=0.75)
    gold = g.material("CoinEdgeGold", srgb(0xE9B949), metallic=0.55, roughness=0.35)
    heads = g.material("CoinHeads", (1, 1, 1), metallic=0.35, roughness=0.4, texture=t_heads)
    tails = g.material("CoinTails", (1, 1, 1), metallic=0.35, roughness=0.4, texture=t_tails)
    shelf = g.material("ShelfWood", srgb(0x5D4037), roughness=0.8)
    pot = g.material("PlantPot", srgb(0xC96B45), roughness=0.9)
    leaf = g.material("PlantLeaves", srgb(0x3E9B5B), roughness=0.85)
    lamp = g.material("LampGlow", srgb(0xFFE0A3), emissive=srgb(0xFFC857), roughness=0.5)
    books = g.material("Books", srgb(0xB23A48), roughness=0.9)
    crate = g.material("Crate", srgb(0x8D6E4A), roughness=0.95)

    room = g.node("Room")
    # Floor: its top face at y 0, filling the physics room's floor box.
    g.mesh_node("Floor", box(7.0, 0.16, 6.0, (0, -0.08, 0), uv_scale=0.5), wood, room)
    g.mesh_node("Rug", merge(box(3.4, 0.012, 2.4, (0.2, 0.006, 0.2))), rug, room)
    g.mesh_node("RugBorder", merge(box(3.6, 0.01, 0.1, (0.2, 0.005, 1.45)), box(3.6, 0.01, 0.1, (0.2, 0.005, -1.05)),
                                   box(0.1, 0.01, 2.5, (-1.55, 0.005, 0.2)), box(0.1, 0.01, 2.5, (1.95, 0.005, 0.2))),
                rug_edge, room)
    # Walls at -x, +x and the back (-z); the +z side stays open toward the camera.
    g.mesh_node("WallLeft", box(0.16, 9.5, 6.0, (-3.48, 4.75, 0)), wall, room)
    g.mesh_node("WallRight", box(0.16, 9.5, 6.0, (3.48, 4.75, 0)), wall, room)
    g.mesh_node("WallBack", box(7.0, 9.5, 0.16, (0, 4.75, -2.98)), wall, room)
    g.mesh_node("Skirting", merge(box(0.04, 0.16, 5.8, (-3.38, 0.08, 0)), box(0.04, 0.16, 5.8, (3.38, 0.08, 0)),
                                  box(6.8, 0.16, 0.04, (0, 0.08, -2.88))), trim, room)
    # A window onto space in the back wall.
    g.mesh_node("SpaceBackdrop", box(4.2, 2.6, 0.02, (0.4, 3.3, -2.885)), stars, room)
    g.mesh_node("SpaceBackdropFrame", merge(box(4.4, 0.1, 0.08, (0.4, 4.65, -2.86)), box(4.4, 0.1, 0.08, (0.4, 1.95, -2.86)),
                                            box(0.1, 2.8, 0.08, (-1.75, 3.3, -2.86)), box(0.1, 2.8, 0.08, (2.55, 3.3, -2.86)),
                                            box(0.05, 2.6, 0.05, (0.4, 3.3, -2.86))), frame, room)
    # Props along the walls.
    g.mesh_node("Shelf", merge(box(0.5, 0.06, 1.8, (-3.15, 2.2, -0.6)), box(0.5, 0.06, 1.8, (-3.15, 3.0, -0.6))), shelf, room)
    g.mesh_node("Books", merge(*[box(0.34, 0.42 + 0.06 * (i % 3), 0.1, (-3.15, 2.44 + 0.03 * (i % 3), -1.3 + 0.13 * i))
                                 for i in range(8)]), books, room)
    g.mesh_node("PlantPot", cylinder(0.32, 0.24, 0.6, 20, (-2.8, 0.3, -2.4)), pot, room)
    g.mesh_node("PlantLeaves", merge(icosahedron(0.45, (-2.8, 1.0, -2.4)), icosahedron(0.32, (-2.6, 1.45, -2.3)),
                                     icosahedron(0.28, (-3.0, 1.4, -2.45))), leaf, room)
    g.mesh_node("Crates", merge(box(0.7, 0.7, 0.7, (2.9, 0.35, -2.4)), box(0.5, 0.5, 0.5, (2.95, 0.95, -2.4))), crate, room)
    g.mesh_node("WallLamps", merge(sphere(0.14, (-3.32, 4.2, 1.2)), sphere(0.14, (3.32, 4.2, 1.2)),
                                   sphere(0.14, (-1.6, 5.4, -2.82)), sphere(0.14, (2.4, 5.4, -2.82))), lamp, room)
    g.mesh_node("LampMounts", merge(cylinder(0.05, 0.05, 0.2, 8, (-3.38, 4.0, 1.2)), cylinder(0.05, 0.05, 0.2, 8, (3.38, 4.0, 1.2)),
                                    cylinder(0.05, 0.05, 0.2, 8, (-1.6, 5.2, -2.86)), cylinder(0.05, 0.05, 0.2, 8, (2.4, 5.2, -2.86))),
                trim, room)

    # The hand with its launcher. Hand sits at the origin; its parts match the launcher boxes.
    hand = g.node("Hand")
    g.mesh_node("LauncherBase", box(1.9, 0.14, 1.0, (0.85, 0.07, 0)), steel, hand)
    g.mesh_node("LauncherPost", box(0.44, 1.12, 0.44, (1.55, 0.7, 0)), steel, hand)
    g.mesh_node("HandGlove", merge(box(0.5, 0.34, 0.62, (2.02, 0.42, 0)),
                                   *[cylinder(0.07, 0.08, 0.42, 10, (1.82, 0.62 + 0.0 * i, -0.2 + 0.13 * i)) for i in range(4)],
                                   cylinder(0.08, 0.09, 0.5, 10, (2.1, 0.16, 0.34))), skin, hand)
    coils = g.node("SpringCoils", hand, (0.55, 0.14, 0))
    g.mesh_node("SpringCoilMesh", helix(0.12, 0.022, 1.16, 7), spring, coils)
    pivot = g.node("ThumbPivot", hand, (1.55, 1.3275, 0))
    g.mesh_node("LauncherPlank", box(1.75, 0.055, 0.5, (-0.8, 0, 0)), plank, pivot)
    g.mesh_node("LauncherPad", cylinder(0.36, 0.36, 0.0725, 28, (-1.55, 0.049, 0)), pad, pivot)
    # The coin rests on the pad: socket + (0, 0.08, 0) is the coin's centre, 0.084 above the pad.
    socket = g.node("CoinSocket", pivot, (-1.55, 0.0895, 0))
    coin = g.node("CoinRoot", socket, (0, 0.08, 0))
    g.mesh_node("CoinEdge", cylinder(0.47, 0.47, 0.168, 40, caps=False), gold, coin)
    g.mesh_node("CoinHeadsFace", disc(0.47, 0.084, True), heads, coin)
    g.mesh_node("CoinTailsFace", disc(0.47, -0.084, False), tails, coin)
    return g.glb()


def outputs():
    heads = coin_face(256, "H")
    tails = coin_face(256, "T")
    return {
        "heads.png": heads,
        "tails.png": tails,
        # Drawn at most 48 px square on a share card and 32 px high in the home bar, at up to 3x
        # on the desktop: a larger picture only costs the first frame its decoding.
        "logo.png": logo(96),
        os.path.join("coin3d", "vaylo_coin_room_v14.glb"): build_room(heads, tails),
    }


def write_or_check(files, root, description):
    """Writes every (relative name -> bytes) file under root, or with --check exits 1 when one
    is missing or differs. Shared by the asset generators."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()
    stale = []
    for name, data in files.items():
        path = os.path.join(root, name)
        if args.check:
            try:
                with open(path, "rb") as f:
                    if f.read() != data:
                        stale.append(name)
            except OSError:
                stale.append(name)
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        print("wrote", path, len(data), "bytes")
    if stale:
        print("out of date:", ", ".join(stale))
        return 1
    return 0


def main():
    return write_or_check(outputs(), ROOT, __doc__.split("\n")[0])


if __name__ == "__main__":
    sys.exit(main())
