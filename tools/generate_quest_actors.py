#!/usr/bin/env python3
"""Builds the quest's four actor models: rigged figures with the clips the battle stage plays.

Writes, from code alone, under assets/quest_roll/meshy/:
  rigged/<id>.glb                 the figure in its bind pose, no clips
  animations/<id>_<clip>.glb      the figure with one clip of that name
for the heroes map_seeker, spark_sage_v2 and lantern_warden (idle, attack or spell, talk, hit,
victory, defeat) and the foe key_imp_v2 (idle, attack, hit, defeat).

Every figure shares one skeleton under a root node "Armature":
  Hips > Spine > Neck > Head, Spine > LeftArm > LeftForeArm > LeftHand (and Right...),
  Hips > LeftUpLeg > LeftLeg > LeftFoot (and Right...)
16 joints; each body part is a block bound wholly to one joint, so the figure bends at its joints.
The figures face +z with y up; the stage fits and turns them.

    tools/generate_quest_actors.py            # writes every file
    tools/generate_quest_actors.py --check    # exits 1 when a file is missing or differs
"""

import math
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(__file__))
from generate_coin_assets import Gltf, box, srgb, write_or_check  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", "assets", "quest_roll",
                                     "meshy"))

# name, parent, bind position (world)
JOINTS = [
    ("Hips", None, (0, 0.9, 0)),
    ("Spine", "Hips", (0, 1.05, 0)),
    ("Neck", "Spine", (0, 1.45, 0)),
    ("Head", "Neck", (0, 1.52, 0)),
    ("LeftArm", "Spine", (0.27, 1.4, 0)),
    ("LeftForeArm", "LeftArm", (0.27, 1.12, 0)),
    ("LeftHand", "LeftForeArm", (0.27, 0.87, 0)),
    ("RightArm", "Spine", (-0.27, 1.4, 0)),
    ("RightForeArm", "RightArm", (-0.27, 1.12, 0)),
    ("RightHand", "RightForeArm", (-0.27, 0.87, 0)),
    ("LeftUpLeg", "Hips", (0.1, 0.86, 0)),
    ("LeftLeg", "LeftUpLeg", (0.1, 0.47, 0)),
    ("LeftFoot", "LeftLeg", (0.1, 0.08, 0)),
    ("RightUpLeg", "Hips", (-0.1, 0.86, 0)),
    ("RightLeg", "RightUpLeg", (-0.1, 0.47, 0)),
    ("RightFoot", "RightLeg", (-0.1, 0.08, 0)),
]
JOINT_INDEX = {name: i for i, (name, _, _) in enumerate(JOINTS)}
BIND = {name: pos for name, _, pos in JOINTS}


def body_parts(actor):
    """(joint, material role, w, h, d, centre) blocks of one figure."""
    big_head = actor == "key_imp_v2"
    head = 0.38 if big_head else 0.3
    parts = [
        ("Hips", "cloth", 0.34, 0.2, 0.22, (0, 0.93, 0)),
        ("Spine", "cloth", 0.42, 0.42, 0.25, (0, 1.24, 0)),
        ("Neck", "skin", 0.1, 0.08, 0.1, (0, 1.48, 0)),
        ("Head", "skin", head, head, head * 0.92, (0, 1.52 + head / 2, 0)),
        ("Head", "dark", 0.05, 0.05, 0.02, (0.07, 1.54 + head * 0.55, head * 0.46)),
        ("Head", "dark", 0.05, 0.05, 0.02, (-0.07, 1.54 + head * 0.55, head * 0.46)),
    ]
    for side, x in (("Left", 0.27), ("Right", -0.27)):
        parts += [
            (side + "Arm", "cloth", 0.11, 0.3, 0.11, (x, 1.27, 0)),
            (side + "ForeArm", "skin", 0.09, 0.26, 0.09, (x, 1.0, 0)),
            (side + "Hand", "skin", 0.1, 0.1, 0.1, (x, 0.82, 0)),
        ]
    for side, x in (("Left", 0.1), ("Right", -0.1)):
        parts += [
            (side + "UpLeg", "dark", 0.13, 0.4, 0.14, (x, 0.67, 0)),
            (side + "Leg", "dark", 0.12, 0.38, 0.12, (x, 0.28, 0)),
            (side + "Foot", "accent", 0.14, 0.08, 0.24, (x, 0.04, 0.04)),
        ]
    top = 1.52 + head
    if actor == "map_seeker":
        # Wide-brimmed hat, a sword in the right hand and a rolled map on the back.
        parts += [("Head", "accent", 0.44, 0.04, 0.44, (0, top + 0.01, 0)),
                  ("Head", "accent", 0.24, 0.12, 0.24, (0, top + 0.08, 0)),
                  ("RightHand", "metal", 0.05, 0.05, 0.5, (-0.27, 0.8, 0.25)),
                  ("RightHand", "accent", 0.14, 0.04, 0.06, (-0.27, 0.8, 0.04)),
                  ("Spine", "accent", 0.1, 0.4, 0.1, (0.1, 1.26, -0.17))]
    elif actor == "spark_sage_v2":
        # Pointed hat, long robe and a staff with a glowing orb.
        parts += [("Head", "accent", 0.36, 0.06, 0.36, (0, top + 0.02, 0)),
                  ("Head", "accent", 0.22, 0.14, 0.22, (0, top + 0.12, 0)),
                  ("Head", "accent", 0.12, 0.14, 0.12, (0, top + 0.26, 0)),
                  ("Hips", "cloth", 0.4, 0.3, 0.28, (0, 0.72, 0)),
                  ("RightHand", "wood", 0.05, 1.2, 0.05, (-0.27, 0.85, 0.08)),
                  ("RightHand", "glow", 0.14, 0.14, 0.14, (-0.27, 1.5, 0.08))]
    elif actor == "lantern_warden":
        # Helmet, shoulder plates, a shield and a lantern.
        parts += [("Head", "metal", 0.34, 0.14, 0.34, (0, top - 0.02, 0)),
                  ("LeftArm", "metal", 0.16, 0.08, 0.16, (0.29, 1.41, 0)),
                  ("RightArm", "metal", 0.16, 0.08, 0.16, (-0.29, 1.41, 0)),
                  ("LeftForeArm", "accent", 0.04, 0.36, 0.3, (0.34, 1.0, 0.02)),
                  ("RightHand", "metal", 0.02, 0.12, 0.02, (-0.27, 0.72, 0.04)),
                  ("RightHand", "glow", 0.12, 0.14, 0.12, (-0.27, 0.6, 0.04))]
    else:
        # The imp: horns, pointed ears and a great key held like a club.
        parts += [("Head", "accent", 0.06, 0.16, 0.06, (0.12, top + 0.07, 0)),
                  ("Head", "accent", 0.06, 0.16, 0.06, (-0.12, top + 0.07, 0)),
                  ("Head", "skin", 0.14, 0.08, 0.04, (0.24, 1.52 + head * 0.6, 0)),
                  ("Head", "skin", 0.14, 0.08, 0.04, (-0.24, 1.52 + head * 0.6, 0)),
                  ("RightHand", "metal", 0.05, 0.05, 0.56, (-0.27, 0.82, 0.28)),
                  ("RightHand", "metal", 0.16, 0.16, 0.04, (-0.27, 0.82, 0.58)),
                  ("RightHand", "metal", 0.04, 0.1, 0.04, (-0.27, 0.74, 0.2))]
    return parts


PALETTES = {
    "map_seeker": {"cloth": 0x2F7D4F, "skin": 0xE8B98F, "dark": 0x3B2A1E, "accent": 0x9A6B34,
                   "metal": 0xC9D2DA, "wood": 0x6B4423, "glow": 0xFFD27A},
    "spark_sage_v2": {"cloth": 0x4B3A9A, "skin": 0xF0C9A4, "dark": 0x2A2250, "accent": 0x7E5CD6,
                      "metal": 0xC9D2DA, "wood": 0x6B4423, "glow": 0x7FE8FF},
    "lantern_warden": {"cloth": 0x8A3B2C, "skin": 0xC98E66, "dark": 0x2D2F36, "accent": 0xB8862B,
                       "metal": 0x9AA4AE, "wood": 0x6B4423, "glow": 0xFFB347},
    "key_imp_v2": {"cloth": 0x5A2A5C, "skin": 0x8FCB4F, "dark": 0x2A1B2E, "accent": 0xE0D7C0,
                   "metal": 0xD6A52D, "wood": 0x6B4423, "glow": 0xFF6A3D},
}

ROLES = ["cloth", "skin", "dark", "accent", "metal", "wood", "glow"]


# ----------------------------------------------------------------------------- clips

def quat(rx=0.0, ry=0.0, rz=0.0):
    """XYZ Euler angles in degrees to a glTF quaternion (x, y, z, w)."""
    x, y, z = (math.radians(a) / 2 for a in (rx, ry, rz))
    cx, sx, cy, sy, cz, sz = math.cos(x), math.sin(x), math.cos(y), math.sin(y), math.cos(z), math.sin(z)
    return (sx * cy * cz + cx * sy * sz, cx * sy * cz - sx * cy * sz,
            cx * cy * sz + sx * sy * cz, cx * cy * cz - sx * sy * sz)


# clip -> (times, {joint: [(rx, ry, rz) per key]}); a positive x turn tips a bone's end forward
# for the legs and back for the spine, a negative one raises an arm forward.
CLIPS = {
    "idle": ([0, 1.0, 2.0], {
        "Spine": [(0, 0, 0), (3, 0, 0), (0, 0, 0)],
        "Head": [(0, 0, 0), (-4, 4, 0), (0, 0, 0)],
        "LeftArm": [(5, 0, 4), (-5, 0, 7), (5, 0, 4)],
        "RightArm": [(-5, 0, -4), (5, 0, -7), (-5, 0, -4)],
        "LeftForeArm": [(-8, 0, 0), (-14, 0, 0), (-8, 0, 0)],
        "RightForeArm": [(-8, 0, 0), (-14, 0, 0), (-8, 0, 0)]}),
    "attack": ([0, 0.3, 0.5, 0.75, 1.0], {
        "RightArm": [(0, 0, 0), (40, 0, -20), (-110, 0, -10), (-70, 0, -5), (0, 0, 0)],
        "RightForeArm": [(0, 0, 0), (-50, 0, 0), (-5, 0, 0), (-20, 0, 0), (0, 0, 0)],
        "Spine": [(0, 0, 0), (-5, 25, 0), (12, -30, 0), (6, -12, 0), (0, 0, 0)],
        "LeftArm": [(0, 0, 0), (-30, 0, 10), (15, 0, 15), (5, 0, 8), (0, 0, 0)],
        "LeftUpLeg": [(0, 0, 0), (10, 0, 0), (-35, 0, 0), (-20, 0, 0), (0, 0, 0)],
        "LeftLeg": [(0, 0, 0), (0, 0, 0), (35, 0, 0), (20, 0, 0), (0, 0, 0)],
        "Head": [(0, 0, 0), (0, -15, 0), (8, 20, 0), (4, 8, 0), (0, 0, 0)]}),
    "spell": ([0, 0.3, 0.55, 0.8, 1.0], {
        "LeftArm": [(0, 0, 0), (-60, 0, 20), (-105, 0, 5), (-95, 0, 5), (0, 0, 0)],
        "RightArm": [(0, 0, 0), (-60, 0, -20), (-105, 0, -5), (-95, 0, -5), (0, 0, 0)],
        "LeftForeArm": [(0, 0, 0), (-30, 0, 0), (0, 0, 0), (0, 0, 0), (0, 0, 0)],
        "RightForeArm": [(0, 0, 0), (-30, 0, 0), (0, 0, 0), (0, 0, 0), (0, 0, 0)],
        "Spine": [(0, 0, 0), (-10, 0, 0), (8, 0, 0), (5, 0, 0), (0, 0, 0)],
        "Head": [(0, 0, 0), (-15, 0, 0), (5, 0, 0), (0, 0, 0), (0, 0, 0)]}),
    "hit": ([0, 0.15, 0.35, 0.6], {
        "Spine": [(0, 0, 0), (-28, 0, 8), (-10, 0, 3), (0, 0, 0)],
        "Head": [(0, 0, 0), (-25, 0, 0), (-8, 0, 0), (0, 0, 0)],
        "LeftArm": [(0, 0, 0), (20, 0, 45), (8, 0, 15), (0, 0, 0)],
        "RightArm": [(0, 0, 0), (20, 0, -45), (8, 0, -15), (0, 0, 0)],
        "LeftUpLeg": [(0, 0, 0), (-15, 0, 0), (-5, 0, 0), (0, 0, 0)],
        "LeftLeg": [(0, 0, 0), (25, 0, 0), (8, 0, 0), (0, 0, 0)]}),
    "defeat": ([0, 0.3, 0.8, 1.2], {
        "Spine": [(0, 0, 0), (-20, 0, 5), (-65, 0, 10), (-82, 0, 12)],
        "Head": [(0, 0, 0), (-10, 0, 0), (-25, 10, 0), (-35, 20, 0)],
        "LeftArm": [(0, 0, 0), (20, 0, 40), (35, 0, 80), (40, 0, 95)],
        "RightArm": [(0, 0, 0), (20, 0, -40), (35, 0, -80), (40, 0, -95)],
        "LeftUpLeg": [(0, 0, 0), (-10, 0, 5), (-25, 0, 10), (-30, 0, 12)],
        "RightUpLeg": [(0, 0, 0), (-10, 0, -5), (-25, 0, -10), (-30, 0, -12)],
        "LeftLeg": [(0, 0, 0), (20, 0, 0), (45, 0, 0), (55, 0, 0)],
        "RightLeg": [(0, 0, 0), (20, 0, 0), (45, 0, 0), (55, 0, 0)]}),
    "victory": ([0, 0.25, 0.5, 0.75, 1.0], {
        "LeftArm": [(0, 0, 0), (0, 0, 150), (0, 0, 165), (0, 0, 150), (0, 0, 160)],
        "RightArm": [(0, 0, 0), (0, 0, -150), (0, 0, -165), (0, 0, -150), (0, 0, -160)],
        "Head": [(0, 0, 0), (-15, 0, 0), (-8, 0, 0), (-15, 0, 0), (-10, 0, 0)],
        "Spine": [(0, 0, 0), (-6, 0, 0), (0, 0, 0), (-6, 0, 0), (-3, 0, 0)]}),
    "talk": ([0, 0.4, 0.8, 1.2, 1.6], {
        "Head": [(0, 0, 0), (8, 6, 0), (-3, -4, 0), (6, 3, 0), (0, 0, 0)],
        "RightArm": [(0, 0, 0), (-50, 0, -10), (-40, 0, -15), (-55, 0, -10), (0, 0, 0)],
        "RightForeArm": [(0, 0, 0), (-40, 0, 0), (-60, 0, 0), (-30, 0, 0), (0, 0, 0)],
        "Spine": [(0, 0, 0), (3, 5, 0), (0, -3, 0), (3, 2, 0), (0, 0, 0)]}),
}

ACTOR_CLIPS = {
    "map_seeker": ["idle", "attack", "talk", "hit", "victory", "defeat"],
    "spark_sage_v2": ["idle", "spell", "talk", "hit", "victory", "defeat"],
    "lantern_warden": ["idle", "attack", "talk", "hit", "victory", "defeat"],
    "key_imp_v2": ["idle", "attack", "hit", "defeat"],
}


# ----------------------------------------------------------------------------- model

def pack(fmt, values):
    return struct.pack("<%d%s" % (len(values), fmt), *values)


def build(actor, clip=None):
    g = Gltf()
    g.doc["asset"]["generator"] = "vaylo tools/generate_quest_actors.py"
    g.doc["scenes"][0]["name"] = actor
    armature = g.node("Armature")
    index = {}
    for name, parent, pos in JOINTS:
        base = BIND[parent] if parent else (0, 0, 0)
        index[name] = g.node(name, armature if parent is None else index[parent],
                             translation=[pos[i] - base[i] for i in range(3)])
    palette = PALETTES[actor]
    primitives = []
    for role in ROLES:
        blocks = [p for p in body_parts(actor) if p[1] == role]
        if not blocks:
            continue
        glow = role == "glow"
        mat = g.material(role, srgb(palette[role]), metallic=0.6 if role == "metal" else 0.0,
                         roughness=0.45 if role == "metal" else 0.8,
                         emissive=srgb(palette[role]) if glow else None, double=True)
        pos, nrm, idx, joints, weights = [], [], [], [], []
        for joint, _, w, h, d, centre in blocks:
            m = box(w, h, d, at=centre)
            base = len(pos)
            pos += m.pos
            nrm += m.nrm
            idx += [base + i for i in m.idx]
            joints += [(JOINT_INDEX[joint], 0, 0, 0)] * len(m.pos)
            weights += [(1.0, 0.0, 0.0, 0.0)] * len(m.pos)
        prim = {"attributes": {
            "POSITION": g._accessor(pos, "VEC3", 3, 5126, 34962, minmax=True),
            "NORMAL": g._accessor(nrm, "VEC3", 3, 5126, 34962),
            "WEIGHTS_0": g._accessor(weights, "VEC4", 4, 5126, 34962)},
            "indices": g._accessor(idx, "SCALAR", 1, 5125, 34963), "material": mat}
        view = g._view(pack("B", [c for j in joints for c in j]), 34962)
        g.doc["accessors"].append({"bufferView": view, "componentType": 5121,
                                   "count": len(joints), "type": "VEC4"})
        prim["attributes"]["JOINTS_0"] = len(g.doc["accessors"]) - 1
        primitives.append(prim)
    g.doc["meshes"].append({"name": actor, "primitives": primitives})
    body = g.node(actor + "_body", armature)
    g.doc["nodes"][body]["mesh"] = len(g.doc["meshes"]) - 1
    g.doc["nodes"][body]["skin"] = 0
    ibm = []
    for name, _, pos in JOINTS:
        ibm.append((1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -pos[0], -pos[1], -pos[2], 1))
    g.doc["skins"] = [{"name": actor + "_skeleton", "joints": [index[n] for n, _, _ in JOINTS],
                       "skeleton": index["Hips"],
                       "inverseBindMatrices": g._accessor(ibm, "MAT4", 16, 5126, None)}]
    if clip:
        times, tracks = CLIPS[clip]
        samplers, channels = [], []
        t_in = g._accessor([float(t) for t in times], "SCALAR", 1, 5126, None, minmax=False)
        g.doc["accessors"][t_in]["min"] = [float(times[0])]
        g.doc["accessors"][t_in]["max"] = [float(times[-1])]
        for joint in sorted(tracks):
            out = g._accessor([quat(*e) for e in tracks[joint]], "VEC4", 4, 5126, None)
            samplers.append({"input": t_in, "output": out, "interpolation": "LINEAR"})
            channels.append({"sampler": len(samplers) - 1,
                             "target": {"node": index[joint], "path": "rotation"}})
        g.doc["animations"] = [{"name": clip, "samplers": samplers, "channels": channels}]
    return g.glb()


def outputs():
    files = {}
    for actor, clips in ACTOR_CLIPS.items():
        files["rigged/%s.glb" % actor] = build(actor)
        for clip in clips:
            files["animations/%s_%s.glb" % (actor, clip)] = build(actor, clip)
    return files


def main():
    return write_or_check(outputs(), ROOT, __doc__.split("\n")[0])


if __name__ == "__main__":
    sys.exit(main())
