#!/usr/bin/env python3
"""Holds the layers of the tree: every include of toolkit/, scene3d/, engine/, app/ and plugins/
code, quoted or in angle brackets, must go down the table below, or sideways where the table
allows it. `<vaylo/...>` names the engine's public C headers.

Layers, bottom to top:
  0  toolkit, scene3d, engine
  1  app/physics, app/config, app/data
  2  app/platform
  3  app/tactile, app/game, app/services, app/shell; app/tactile/poses (the stages' pose
     pipelines) sits beside app/tactile, may include it, is not included by it, and reaches no
     GL (scene3d, engine), so tests, benchmarks and tools drive it headless
  4  app/widgets: the shared pieces, and one unit per stage folder (coin3d, dice3d, ...); a stage
     may include the shared pieces, never another stage, and the shared pieces include no stage
  5  app/screens/<tool> (one unit per tool); inside the games, one unit per game folder: a game
     may include the games' shared pieces (games/common), never another game
  6  the top of app/ (entry point, root view, the hub's live wiring)
Plug-ins reach the toolkit and each other (the sign-in plug-in applies the URL launcher's rules)
only. A screen never includes another tool's screen (the home hub's
shared headers excepted), and a widget never includes a screen. Some units may not reach a
lower unit that has nothing to do with them (FORBIDDEN): the account's platform layer and the
pose pipelines need no 3D code.

Usage: check-layers.py [root]   exits 1 and lists every include against the table.
"""
import os
import re
import sys

SOURCE_DIRS = ("toolkit", "scene3d", "engine", "app", "plugins")
INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)', re.M)

# Sideways includes allowed inside one layer: unit -> units it may include.
SIDEWAYS = {
    "app/game": {"app/tactile"},
    "app/tactile/poses": {"app/tactile"},
    "app/shell": {"app/services"},
}

# Shared pieces inside a layer that its sub-units (stage folders, game folders) may include.
SHARED = {
    "app/widgets/": "app/widgets",
    "app/screens/games/": "app/screens/games/common",
}

# Downward includes refused all the same: unit -> units it may not include.
FORBIDDEN = {
    "app/platform": {"scene3d"},
    "app/tactile/poses": {"scene3d", "engine"},
}


def unit_of(path):
    """(layer, unit) of a file or include path relative to the root, or None if not ours."""
    parts = path.split("/")
    top = parts[0]
    if top == "vaylo":
        return 0, "engine"
    if top in ("toolkit", "scene3d", "engine"):
        return 0, top
    if top == "plugins":
        return 0, "plugins/" + (parts[1] if len(parts) > 2 else "")
    if top != "app":
        return None
    if len(parts) == 2:
        return 6, "app"
    area = parts[1]
    if area in ("physics", "config", "data"):
        return 1, "app/" + area
    if area == "platform":
        return 2, "app/platform"
    if area == "tactile" and len(parts) > 3 and parts[2] == "poses":
        return 3, "app/tactile/poses"
    if area in ("tactile", "game", "services", "shell"):
        return 3, "app/" + area
    if area == "widgets":
        return 4, "app/widgets" + ("/" + parts[2] if len(parts) > 3 else "")
    if area == "screens":
        tool = parts[2] if len(parts) > 3 else ""
        if tool == "games" and len(parts) > 4:
            return 5, "app/screens/games/" + parts[3]
        return 5, "app/screens/" + tool
    return 6, "app/" + area


def allowed(src, dst):
    src_layer, src_unit = src
    dst_layer, dst_unit = dst
    if src_unit == dst_unit:
        return True
    if dst_unit in FORBIDDEN.get(src_unit, ()):
        return False
    if src_unit.startswith("plugins/"):
        return dst_unit in ("toolkit", "engine") or dst_unit.startswith("plugins/")
    if dst_unit.startswith("plugins/"):
        return False
    if src_layer == 0:
        return dst_layer == 0 and not (src_unit == "toolkit" and dst_unit == "scene3d")
    if src_layer == dst_layer:
        for prefix, shared in SHARED.items():
            if (src_unit + "/").startswith(prefix) and dst_unit == shared:
                return True
    if src_layer == 5 and dst_layer == 5:
        return dst_unit == "app/screens/home"
    if dst_layer < src_layer:
        return True
    return src_layer == dst_layer and dst_unit in SIDEWAYS.get(src_unit, ())


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    faults = []
    scanned = {top: 0 for top in SOURCE_DIRS}
    for top in SOURCE_DIRS:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.relpath(os.path.join(folder, name), root)
                src = unit_of(path)
                if src is None:
                    continue
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                    text = f.read()
                scanned[top] += 1
                for match in INCLUDE.finditer(text):
                    target = match.group(1) or match.group(2)
                    dst = unit_of(target)
                    if dst is None or allowed(src, dst):
                        continue
                    line = text.count("\n", 0, match.start()) + 1
                    faults.append(f"{path}:{line}: {src[1]} (layer {src[0]}) includes {target} ({dst[1]}, layer {dst[0]})")
    # A folder without a single C++ file means the root is wrong or the tree moved: nothing was
    # checked there, which must not pass as "no include against the layers".
    empty = [top for top, count in scanned.items() if count == 0]
    if empty:
        print(f"check-layers: no .h or .cpp file under {', '.join(empty)} in {root}; "
              "the layers cannot be checked there")
        return 1
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) against the layers; see scripts/check-layers.py")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
