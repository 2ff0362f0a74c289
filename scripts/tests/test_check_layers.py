"""Cases for check-layers.py: a small tree per case, one include in it, and whether the layer
check must refuse it. Run with `python3 -m unittest discover -s scripts/tests`."""
import contextlib
import importlib.util
import io
import os
import sys
import tempfile
import unittest

_SPEC = importlib.util.spec_from_file_location(
    "check_layers", os.path.join(os.path.dirname(__file__), "..", "check-layers.py"))
check_layers = importlib.util.module_from_spec(_SPEC)
_SPEC.loader.exec_module(check_layers)

# One harmless file in each folder the check reads, so that no folder counts as empty.
BASE_TREE = {
    "toolkit/core/a.h": "",
    "scene3d/b.h": "",
    "engine/src/c.cpp": "",
    "app/vaylo_app.cpp": "",
    "plugins/share/d.cpp": "",
}

# (file, include as written, refused)
CASES = [
    # Down the table, in both include forms.
    ("app/screens/wheel/a.cpp", '"app/widgets/w.h"', False),
    ("app/screens/wheel/a.cpp", "<toolkit/core/x.h>", False),
    ("app/widgets/a.cpp", "<vaylo/engine.h>", False),
    # Up the table.
    ("app/widgets/a.cpp", '"app/screens/wheel/s.h"', True),
    ("app/physics/a.cpp", '"app/tactile/t.h"', True),
    ("toolkit/ui/a.cpp", '"app/services/s.h"', True),
    ("app/services/a.cpp", '"app/shell/t.h"', True),
    # Sideways only where the table allows it.
    ("app/shell/a.cpp", '"app/services/s.h"', False),
    ("app/game/a.cpp", '"app/tactile/t.h"', False),
    ("app/tactile/a.cpp", '"app/game/g.h"', True),
    ("app/tactile/poses/a.cpp", '"app/tactile/t.h"', False),
    ("app/tactile/a.cpp", '"app/tactile/poses/p.h"', True),
    # Tools never reach each other's screens; the hub's shared headers are the exception.
    ("app/screens/wheel/a.cpp", '"app/screens/dice/d.h"', True),
    ("app/screens/wheel/a.cpp", '"app/screens/home/h.h"', False),
    # Each game and each stage is a unit of its own beside the shared pieces.
    ("app/screens/games/gridlet/a.cpp", '"app/screens/games/common/c.h"', False),
    ("app/screens/games/gridlet/a.cpp", '"app/screens/games/rozar_izide/r.h"', True),
    ("app/widgets/dice3d/a.cpp", '"app/widgets/share_fab.h"', False),
    ("app/widgets/dice3d/a.cpp", "<app/widgets/coin3d/c.h>", True),
    ("app/widgets/a.cpp", '"app/widgets/dice3d/d.h"', True),
    # Units kept away from code they have no business with.
    ("app/tactile/poses/a.cpp", '"scene3d/mesh.h"', True),
    ("app/tactile/poses/a.cpp", "<vaylo/engine.h>", True),
    ("app/platform/a.cpp", "<scene3d/mesh.h>", True),
    ("toolkit/ui/a.cpp", '"scene3d/mesh.h"', True),
    # Plug-ins reach the toolkit, the engine's C headers and each other only.
    ("plugins/share/a.cpp", '"toolkit/core/x.h"', False),
    ("plugins/share/a.cpp", '"plugins/url_launcher/u.h"', False),
    ("plugins/share/a.cpp", '"app/services/s.h"', True),
    ("app/services/a.cpp", '"plugins/share/p.h"', True),
    # System and Qt headers are not ours.
    ("app/widgets/a.cpp", "<QWidget>", False),
]


def run_check(files):
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
        out = io.StringIO()
        argv = sys.argv
        sys.argv = ["check-layers.py", root]
        try:
            with contextlib.redirect_stdout(out):
                code = check_layers.main()
        finally:
            sys.argv = argv
        return code, out.getvalue()


class CheckLayersTest(unittest.TestCase):
    def test_cases(self):
        for path, include, refused in CASES:
            with self.subTest(path=path, include=include):
                files = dict(BASE_TREE)
                files[path] = f"// leading line\n#include {include}\n"
                code, out = run_check(files)
                self.assertEqual(code, 1 if refused else 0, out)
                if refused:
                    self.assertIn(f"{path}:2:", out)

    def test_indented_include_is_read(self):
        files = dict(BASE_TREE)
        files["app/widgets/a.cpp"] = '#if 1\n  #  include "app/screens/wheel/s.h"\n#endif\n'
        self.assertEqual(run_check(files)[0], 1)

    def test_every_fault_is_listed(self):
        files = dict(BASE_TREE)
        files["app/widgets/a.cpp"] = '#include "app/screens/wheel/s.h"\n#include "app/vaylo_app.h"\n'
        code, out = run_check(files)
        self.assertEqual(code, 1)
        self.assertIn("2 include(s) against the layers", out)

    def test_folder_without_sources_fails(self):
        files = dict(BASE_TREE)
        del files["scene3d/b.h"]
        code, out = run_check(files)
        self.assertEqual(code, 1)
        self.assertIn("scene3d", out)


if __name__ == "__main__":
    unittest.main()
