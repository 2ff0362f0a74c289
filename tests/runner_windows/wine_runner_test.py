#!/usr/bin/env python3
"""Checks vaylo.exe under Wine against the test doubles built beside it (engine, plug-ins,
dwmapi), and the executable's resources read from the file.

Each case prints what it found wrong and exits 1; 0 when all its checks hold; 77 (skipped) with
the reason when Wine cannot run here. The prefix case prepares the shared Wine prefix once and
records whether Wine works, so the other cases skip with the same reason when it does not.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pe_image  # noqa: E402

SKIPPED = 77
WS_OVERLAPPEDWINDOW = 0x00CF0000
WS_VISIBLE = 0x10000000
PERSONALIZE_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize"
OVERRIDES_KEY = r"HKCU\Software\Wine\AppDefaults\vaylo.exe\DllOverrides"

# Registration name and whether a plug-in library (a double that logs) stands behind it.
PLUGINS = [
    ("VayloAudioPlugin", True),
    ("VayloFileDialogPlugin", True),
    ("VayloAnalyticsCorePlugin", False),
    ("VayloGlTexturePlugin", True),
    ("VayloSecureStoragePlugin", True),
    ("VayloOidcPlugin", True),
    ("VayloSharePlugin", True),
    ("VayloUrlLauncherPlugin", True),
    ("VayloWindowToFrontPlugin", True),
]
PLUGIN_LIBRARIES = {
    "vaylo_audio_plugin.dll": "VayloAudioPluginRegisterWithRegistrar",
    "vaylo_file_dialog_plugin.dll": "VayloFileDialogPluginRegisterWithRegistrar",
    "vaylo_gl_texture_plugin.dll": "VayloGlTexturePluginRegisterWithRegistrar",
    "vaylo_secure_storage_plugin.dll": "VayloSecureStoragePluginRegisterWithRegistrar",
    "vaylo_oidc_plugin.dll": "VayloOidcPluginRegisterWithRegistrar",
    "vaylo_share_plugin.dll": "VayloSharePluginRegisterWithRegistrar",
    "vaylo_url_launcher_plugin.dll": "VayloUrlLauncherPluginRegisterWithRegistrar",
    "vaylo_window_to_front_plugin.dll": "VayloWindowToFrontPluginRegisterWithRegistrar",
}


class Skip(Exception):
    pass


class Checks:
    def __init__(self):
        self.failures = []

    def expect(self, condition, message):
        if not condition:
            self.failures.append(message)
        return condition

    def equal(self, actual, expected, what):
        return self.expect(actual == expected, f"{what}: got {actual!r}, want {expected!r}")


# --- Wine and the X server ------------------------------------------------------------------

class Xvfb:
    """A private X server for one case, so no window depends on the caller's display."""

    def __init__(self, program):
        self.program = program
        self.process = None
        self.display = None

    def __enter__(self):
        if not self.program or not os.path.exists(self.program):
            raise Skip("Xvfb is not installed (Debian package xvfb)")
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            [self.program, "-displayfd", str(write_end), "-screen", "0", "2560x1600x24",
             "-nolisten", "tcp"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            self.process.kill()
            raise Skip("Xvfb did not start")
        self.display = ":" + number
        return self

    def __exit__(self, *exc):
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()


class Wine:
    def __init__(self, args, display):
        self.wine = args.wine
        self.wineserver = args.wineserver
        self.prefix = args.prefix
        self.display = display

    def environment(self, extra=None):
        env = {k: v for k, v in os.environ.items() if not k.startswith("VAYLO_TEST_")}
        env.update({
            "WINEPREFIX": self.prefix,
            "WINEDEBUG": "-all",
            # No Mono or Gecko installer prompts while the prefix is made.
            "WINEDLLOVERRIDES": "mscoree,mshtml=",
            "DISPLAY": self.display,
            "LC_ALL": "C.UTF-8",
            "LANG": "C.UTF-8",
        })
        env.update(extra or {})
        return env

    def run(self, command, extra_env=None, cwd=None, timeout=90):
        # Files, not pipes: wineserver and Wine's helper processes inherit the output handles and
        # outlive the program, and a pipe would only close when they exit.
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            try:
                process = subprocess.run([self.wine] + command, env=self.environment(extra_env),
                                         cwd=cwd, stdout=out, stderr=err, timeout=timeout)
            except subprocess.TimeoutExpired:
                self.stop()
                raise AssertionError(f"wine {command[0]} did not finish within {timeout} s")
            out.seek(0)
            err.seek(0)
            process.stdout = out.read()
            process.stderr = err.read()
            return process

    def reg(self, *arguments):
        result = self.run(["reg"] + list(arguments))
        if result.returncode != 0:
            raise AssertionError(f"wine reg {' '.join(arguments)} failed: "
                                 f"{result.stderr.decode(errors='replace')[-500:]}")

    def set_light_theme(self, value):
        if value is None:
            # Deleting an absent value fails; that leaves it absent, which is what is wanted.
            self.run(["reg", "delete", PERSONALIZE_KEY, "/v", "AppsUseLightTheme", "/f"])
        else:
            self.reg("add", PERSONALIZE_KEY, "/v", "AppsUseLightTheme", "/t", "REG_DWORD",
                     "/d", str(value), "/f")

    def wait(self):
        subprocess.run([self.wineserver, "-w"], env=self.environment(), capture_output=True,
                       timeout=300)

    def stop(self):
        subprocess.run([self.wineserver, "-k"], env=self.environment(), capture_output=True,
                       timeout=30)


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def status_path(args):
    return args.prefix.rstrip("/") + ".status"


def require_prefix(args):
    try:
        with open(status_path(args), encoding="utf-8") as f:
            status = f.read().strip()
    except FileNotFoundError:
        raise AssertionError("the Wine prefix is not set up (the runner_windows_prefix test "
                             "prepares it)")
    if status != "ok":
        raise Skip(status)


# --- one run of vaylo.exe ------------------------------------------------------------------

class Run:
    """vaylo.exe started once with a test-double configuration; its log and exit code."""

    def __init__(self, wine, args, name, arguments=(), light_theme=None, **config):
        self.name = name
        os.makedirs(args.work, exist_ok=True)
        log_path = os.path.join(args.work, name + ".log")
        if os.path.exists(log_path):
            os.remove(log_path)
        wine.set_light_theme(light_theme)
        env = {"VAYLO_TEST_LOG": windows_path(log_path)}
        env.update({"VAYLO_TEST_" + key.upper(): str(value) for key, value in config.items()})
        # Started from another folder: the data paths must follow the executable, not this.
        result = wine.run([os.path.join(args.bin, "vaylo.exe")] + list(arguments), env,
                          cwd=args.work)
        self.exit_code = result.returncode
        self.stderr = result.stderr.decode(errors="replace")
        try:
            with open(log_path, encoding="utf-8") as f:
                self.lines = f.read().splitlines()
        except FileNotFoundError:
            self.lines = []

    def index(self, prefix, start=0):
        for i in range(start, len(self.lines)):
            if self.lines[i].startswith(prefix):
                return i
        return -1

    def all(self, prefix):
        return [line for line in self.lines if line.startswith(prefix)]

    def action_block(self, action):
        """The lines logged while the double ran one action."""
        start = self.index("action " + action)
        if start < 0:
            return None
        end = self.index("action ", start + 1)
        return self.lines[start + 1:end if end >= 0 else len(self.lines)]

    def dump(self):
        return f"--- {self.name} (exit {self.exit_code}) ---\n" + "\n".join(self.lines)


def fields(line):
    return dict(token.split("=", 1) for token in line.split() if "=" in token)


def rect(text):
    return tuple(int(v) for v in text.split(","))


def check_created(c, run, origin, size):
    """The window was created hidden at the scaled origin and size, on the origin's monitor."""
    created = run.index("window-create")
    if not c.expect(created >= 0, f"{run.name}: no window was created"):
        return
    dpi = run.index("dpi-for-monitor")
    c.expect(0 <= dpi < created, f"{run.name}: DPI not asked before the window was created")
    c.equal(run.lines[dpi], "dpi-for-monitor origin-monitor=1", f"{run.name}: monitor asked")
    f = fields(run.lines[created])
    c.equal((int(f["x"]), int(f["y"])), origin, f"{run.name}: window origin")
    c.equal((int(f["w"]), int(f["h"])), size, f"{run.name}: window size")
    style = int(f["style"], 16)
    c.equal(style & ~WS_VISIBLE, WS_OVERLAPPEDWINDOW, f"{run.name}: window style")
    c.expect(not style & WS_VISIBLE, f"{run.name}: window created visible")
    c.equal(f["title"], "Vaylo", f"{run.name}: title")
    c.equal(f["parent"], "0", f"{run.name}: top-level window")


def check_engine_created(c, run, args, arguments):
    line = run.all("engine-create ")
    if not c.expect(len(line) == 1, f"{run.name}: engine created {len(line)} times"):
        return
    m = re.fullmatch(r"engine-create struct_size=(\d) assets=(.*) icu=(.*) app=(.*) "
                     r"entrypoint=(\S+) argc=(\d+)", line[0])
    if not c.expect(m, f"{run.name}: unreadable {line[0]!r}"):
        return
    data = windows_path(args.bin) + "\\data"
    c.equal(m.group(1), "1", f"{run.name}: struct_size set")
    c.equal(m.group(2).lower(), (data + "\\assets").lower(), f"{run.name}: asset path")
    c.equal(m.group(3).lower(), (data + "\\icudtl.dat").lower(), f"{run.name}: ICU data path")
    c.equal(m.group(4).lower(), (data + "\\app.so").lower(), f"{run.name}: app library path")
    c.expect(m.group(5) in ("<empty>", "<null>"), f"{run.name}: entry point {m.group(5)}")
    expected = [a.encode("utf-8").hex() or "-" for a in arguments]
    got = [line.split(" ", 2)[2] for line in run.all("engine-arg ")]
    c.equal(int(m.group(6)), len(arguments), f"{run.name}: argument count")
    c.equal(got, expected, f"{run.name}: arguments as UTF-8 (hex)")


def check_view_started(c, run):
    """Controller of the client size while hidden, plug-ins in order, callback, redraw."""
    controller = run.all("controller-create ")
    if not c.expect(len(controller) == 1, f"{run.name}: {len(controller)} controllers"):
        return
    m = re.fullmatch(r"controller-create (\d+)x(\d+) client=(\d+)x(\d+) engine=1 visible=0",
                     controller[0])
    if c.expect(m, f"{run.name}: controller not made for a hidden window: {controller[0]!r}"):
        c.equal((m.group(1), m.group(2)), (m.group(3), m.group(4)),
                f"{run.name}: view size vs client area")
        c.expect(int(m.group(1)) > 0 and int(m.group(2)) > 0, f"{run.name}: empty client area")

    sequence = [line for line in run.lines
                if line.startswith("registrar ") or line.startswith("plugin-register ")]
    expected = []
    registrars = {}
    for line in sequence:
        kind, name, pointer = line.split(" ")
        if kind == "registrar":
            registrars[name] = pointer
    for name, has_library in PLUGINS:
        pointer = registrars.get(name, "?")
        expected.append(f"registrar {name} {pointer}")
        if has_library:
            expected.append(f"plugin-register {name} {pointer}")
    c.equal(sequence, expected, f"{run.name}: plug-in registration order")
    c.expect(len(set(registrars.values())) == len(PLUGINS),
             f"{run.name}: plug-ins share registrars")

    callbacks = run.all("set-frame-callback")
    c.equal(callbacks, ["set-frame-callback visible=0"], f"{run.name}: next-frame callback set")
    registered = run.index("plugin-register VayloWindowToFrontPlugin")
    callback = run.index("set-frame-callback")
    redraw = run.index("force-redraw")
    c.expect(0 <= registered < callback < redraw,
             f"{run.name}: plug-ins, callback and redraw out of order")
    c.equal(run.all("force-redraw"), ["force-redraw visible=0"], f"{run.name}: one redraw")


def check_geometry(c, run, when, window=None):
    lines = [line for line in run.lines if line.startswith(f"geometry {when} ")]
    if not c.expect(len(lines) == 1, f"{run.name}: no geometry logged at {when}"):
        return
    f = fields(lines[0])
    if window is not None:
        c.equal(rect(f["window"]), window, f"{run.name}: window rectangle at {when}")
    if f["view"] != "-":
        c.equal(rect(f["view"]), rect(f["client"]), f"{run.name}: view vs client area at {when}")
        c.equal(f["parent"], "1", f"{run.name}: view parented to the window at {when}")


def check_revealed_once(c, run):
    shows = run.all("show 1")
    c.equal(len(shows), 1, f"{run.name}: times the window was shown")
    callback = run.index("frame-callback")
    c.expect(callback >= 0 and run.index("show 1") == callback + 1,
             f"{run.name}: window not shown by the first frame's callback")
    c.equal(run.all("frame visible="), ["frame visible=0"],
            f"{run.name}: visibility when the first frame was drawn")
    c.equal(run.all("frame-done"), ["frame-done visible=1"], f"{run.name}: shown after the frame")


def check_theme_at_creation(c, run, expected_value):
    """The attribute is set once right after creation (and otherwise only on theme changes)."""
    created = run.index("window-create")
    controller = run.index("controller-create")
    early = [line for line in run.lines[created:controller] if line.startswith("dwm-attribute")]
    expected = [] if expected_value is None else [
        f"dwm-attribute 20 value={expected_value} size=4 class=VAYLO_RUNNER_WINDOW"]
    c.equal(early, expected, f"{run.name}: dark-mode attribute at creation")
    action = ""
    outside = []
    for line in run.lines:
        if line.startswith("action "):
            action = line
        elif line.startswith("dwm-attribute") and not action.startswith("action theme"):
            outside.append(line)
    c.equal(outside, expected, f"{run.name}: dark-mode attribute outside theme changes")


def check_clean_exit(c, run):
    c.equal(run.exit_code, 0, f"{run.name}: exit code after close")
    destroyed = run.index("hook WM_DESTROY")
    released = run.index("controller-destroy")
    c.expect(0 <= destroyed < released,
             f"{run.name}: the engine's hook did not see WM_DESTROY before the view was released")
    c.equal(len(run.all("controller-destroy")), 1, f"{run.name}: view controller releases")
    c.expect(not any(line.startswith("hook ") for line in run.lines[released + 1:]),
             f"{run.name}: messages reached the engine after its release")
    c.expect(run.index("window-destroy") >= 0, f"{run.name}: window never destroyed")
    c.expect(not run.all("resync-output-streams"),
             f"{run.name}: console opened without a debugger")
    check_class_unregistered(c, run)


def check_class_unregistered(c, run):
    c.equal(run.lines[-1:], ["exit class-registered=0"],
            f"{run.name}: window class at process exit")


# --- cases ---------------------------------------------------------------------------------

def case_prefix(args):
    status = status_path(args)
    os.makedirs(os.path.dirname(status), exist_ok=True)
    if os.path.exists(status):
        os.remove(status)

    def unavailable(reason):
        with open(status, "w", encoding="utf-8") as f:
            f.write(f"Wine cannot run here: {reason}\n")
        raise Skip(f"Wine cannot run here: {reason}")

    if not args.wine or not os.path.exists(args.wine):
        unavailable("wine is not installed (Debian packages wine and wine64)")
    if not args.wineserver or not os.path.exists(args.wineserver):
        unavailable("wineserver is not installed")
    try:
        xvfb = Xvfb(args.xvfb).__enter__()
    except Skip as skip:
        unavailable(str(skip))
    try:
        wine = Wine(args, xvfb.display)
        if not os.path.exists(os.path.join(args.prefix, "system.reg")):
            started = time.monotonic()
            result = wine.run(["wineboot", "-i"], timeout=600)
            # The registry reaches the disk when the server shuts down.
            wine.wait()
            if result.returncode != 0 or not os.path.exists(
                    os.path.join(args.prefix, "system.reg")):
                unavailable(f"wineboot failed (exit {result.returncode}): " +
                            result.stderr.decode(errors="replace")[-400:])
            print(f"Wine prefix created in {time.monotonic() - started:.1f} s")
        probe = wine.run(["cmd", "/c", "exit", "3"], timeout=120)
        if probe.returncode != 3:
            # Seen once on a busy machine right after the prefix was made: the first program
            # failed and the next ran. A second failure means Wine cannot run here.
            wine.wait()
            probe = wine.run(["cmd", "/c", "exit", "3"], timeout=120)
        if probe.returncode != 3:
            unavailable(f"a Windows program did not run (exit {probe.returncode}): " +
                        probe.stderr.decode(errors="replace")[-400:])
        # Only vaylo.exe takes the dwmapi.dll beside it (the test double that logs attributes).
        wine.reg("add", OVERRIDES_KEY, "/v", "dwmapi", "/d", "native", "/f")
        wine.stop()
    finally:
        xvfb.__exit__()
    with open(status, "w", encoding="utf-8") as f:
        f.write("ok\n")


def case_to_utf8(args):
    require_prefix(args)
    with Xvfb(args.xvfb) as xvfb:
        wine = Wine(args, xvfb.display)
        try:
            result = wine.run([os.path.join(args.bin, "to_utf8_test.exe")])
        finally:
            wine.stop()
    output = result.stdout.decode(errors="replace")
    print(output)
    c = Checks()
    c.equal(result.returncode, 0, "to_utf8_test exit code")
    c.expect(re.search(r"^[1-9]\d* passed, 0 failed\r?$", output, re.M), "to_utf8_test summary")
    return c, []


def case_start(args):
    """96 DPI, dark theme, arguments; then resize, focus, fonts, DPI change, theme changes."""
    require_prefix(args)
    arguments = ["h\u00e9llo w\u00f6rld", "", "\u65e5\u672c\u8a9e", "\U0001F3B2"]
    actions = ["resize:900:600", "activate", "font", "dpi:40:30:1240:830", "theme:1",
               "theme:-", "theme:0", "close"]
    with Xvfb(args.xvfb) as xvfb:
        wine = Wine(args, xvfb.display)
        try:
            run = Run(wine, args, "start-96dpi", arguments, light_theme=0, dpi=96, frame_ms=300,
                      actions=",".join(actions))
        finally:
            wine.stop()
    c = Checks()
    check_created(c, run, (10, 10), (1280, 720))
    check_engine_created(c, run, args, arguments)
    check_view_started(c, run)
    check_theme_at_creation(c, run, 1)
    check_revealed_once(c, run)
    check_geometry(c, run, "frame", window=(10, 10, 1290, 730))
    check_geometry(c, run, "resized", window=(10, 10, 910, 610))
    c.equal(run.action_block("activate"), ["focus-before view=0", "focus-after view=1"],
            "activation gives the view the focus")
    c.equal(run.action_block("font"), ["hook WM_FONTCHANGE", "reload-fonts"],
            "font change not handled by the hook")
    c.equal(run.action_block("dpi:40:30:1240:830")[0], "hook WM_DPICHANGED", "DPI change hook")
    check_geometry(c, run, "dpi-changed", window=(40, 30, 1240, 830))
    c.equal(run.action_block("theme:1"),
            ["hook WM_DWMCOLORIZATIONCOLORCHANGED",
             "dwm-attribute 20 value=0 size=4 class=VAYLO_RUNNER_WINDOW"], "light theme")
    c.equal(run.action_block("theme:-"), ["hook WM_DWMCOLORIZATIONCOLORCHANGED"],
            "theme value removed")
    c.equal(run.action_block("theme:0"),
            ["hook WM_DWMCOLORIZATIONCOLORCHANGED",
             "dwm-attribute 20 value=1 size=4 class=VAYLO_RUNNER_WINDOW"], "dark theme")
    check_clean_exit(c, run)
    return c, [run]


def case_dpi(args):
    """120 DPI with the light theme and a hook that handles font changes; 144 DPI with no theme
    value and no frame ever drawn, closed while still hidden."""
    require_prefix(args)
    with Xvfb(args.xvfb) as xvfb:
        wine = Wine(args, xvfb.display)
        try:
            at120 = Run(wine, args, "light-120dpi", [], light_theme=1, dpi=120, frame_ms=200,
                        handle="WM_FONTCHANGE", actions="resize:1000:700,font,close")
            at144 = Run(wine, args, "hidden-144dpi", [], light_theme=None, dpi=144, close_ms=1000)
        finally:
            wine.stop()
    c = Checks()
    # 12.5 truncates to 12.
    check_created(c, at120, (12, 12), (1600, 900))
    check_engine_created(c, at120, args, [])
    check_view_started(c, at120)
    check_theme_at_creation(c, at120, 0)
    check_revealed_once(c, at120)
    check_geometry(c, at120, "frame", window=(12, 12, 1612, 912))
    check_geometry(c, at120, "resized", window=(12, 12, 1012, 712))
    c.equal(at120.action_block("font"), ["hook WM_FONTCHANGE handled"],
            "font change handled by the hook")
    check_clean_exit(c, at120)

    check_created(c, at144, (15, 15), (1920, 1080))
    check_view_started(c, at144)
    check_theme_at_creation(c, at144, None)
    c.equal(at144.all("show "), [], "window shown although no frame was drawn")
    c.equal(at144.all("frame"), [], "frames in a run without frames")
    check_geometry(c, at144, "auto-close", window=(15, 15, 1935, 1095))
    check_clean_exit(c, at144)
    return c, [at120, at144]


def case_failure(args):
    """The engine cannot be created, or its controller has no view: exit 1, never shown."""
    require_prefix(args)
    with Xvfb(args.xvfb) as xvfb:
        wine = Wine(args, xvfb.display)
        try:
            no_engine = Run(wine, args, "no-engine", ["a"], light_theme=0, fail="engine")
            no_view = Run(wine, args, "no-view", [], light_theme=0, fail="view")
        finally:
            wine.stop()
    c = Checks()
    for run in (no_engine, no_view):
        c.equal(run.exit_code, 1, f"{run.name}: exit code")
        check_created(c, run, (10, 10), (1280, 720))
        c.equal(run.all("show "), [], f"{run.name}: window shown")
        c.equal(run.all("registrar "), [], f"{run.name}: plug-ins registered")
        c.equal(run.all("set-frame-callback"), [], f"{run.name}: frame callback set")
        c.expect(run.index("window-destroy") >= 0, f"{run.name}: window left behind")
        check_class_unregistered(c, run)
    c.equal(no_engine.all("controller-create"), [], "no-engine: controller made without engine")
    c.equal(len(no_view.all("controller-destroy")), 1,
            "no-view: the controller (and its engine) released once")
    return c, [no_engine, no_view]


def case_resources(args):
    with open(os.path.join(args.bin, "vaylo.exe"), "rb") as f:
        image = pe_image.PeImage(f.read())
    c = Checks()
    c.equal(image.machine, 0x8664, "machine (x86-64)")
    c.equal(image.subsystem, 2, "subsystem (Windows GUI)")

    imports = image.imports()
    for dll, function in PLUGIN_LIBRARIES.items():
        c.equal(imports.get(dll), [function], f"imports from {dll}")
    c.expect("vaylo_engine.dll" in imports, "engine library not imported")
    c.expect("DwmSetWindowAttribute" in imports.get("dwmapi.dll", []), "dwmapi import")
    c.expect(not any("analytics" in dll for dll in imports), "analytics SDK not built in")

    group = image.resource(pe_image.RT_GROUP_ICON, 101)
    _, kind, count = pe_image.struct.unpack_from("<HHH", group, 0)
    c.equal((kind, count), (1, 1), "icon group 101: type and entry count")
    width, height, colours, _, planes, bits, size, icon_id = pe_image.struct.unpack_from(
        "<BBBBHHIH", group, 6)
    c.equal((width, height, planes, bits), (48, 48, 1, 32), "icon entry")
    icon = image.resource(pe_image.RT_ICON, icon_id)
    c.equal(len(icon), size, "icon size in the group entry")
    c.equal(icon[:8], b"\x89PNG\r\n\x1a\n", "icon stored as PNG")
    c.equal(icon[12:16], b"IHDR", "PNG header chunk")
    png_width, png_height, depth, colour_type = pe_image.struct.unpack_from(">IIBB", icon, 16)
    c.equal((png_width, png_height, depth, colour_type), (48, 48, 8, 6), "PNG 48x48 RGBA")

    manifest = ElementTree.fromstring(image.resource(pe_image.RT_MANIFEST, 1))
    ns = {"v1": "urn:schemas-microsoft-com:asm.v1", "v3": "urn:schemas-microsoft-com:asm.v3",
          "ws": "http://schemas.microsoft.com/SMI/2016/WindowsSettings",
          "compat": "urn:schemas-microsoft-com:compatibility.v1"}
    level = manifest.find(".//v3:requestedExecutionLevel", ns)
    c.expect(level is not None and level.get("level") == "asInvoker" and
             level.get("uiAccess") == "false", "manifest execution level")
    awareness = manifest.find(".//ws:dpiAwareness", ns)
    c.expect(awareness is not None and awareness.text == "PerMonitorV2", "manifest DPI awareness")
    systems = [e.get("Id") for e in manifest.findall(".//compat:supportedOS", ns)]
    c.expect("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}" in systems, "Windows 10 supported")

    root, _ = pe_image.parse_version_node(image.resource(pe_image.RT_VERSION, 1))
    c.equal(root.key, "VS_VERSION_INFO", "version block key")
    fixed = pe_image.struct.unpack_from("<13I", root.value, 0)
    c.equal(fixed[0], 0xFEEF04BD, "fixed file info signature")
    c.equal((fixed[2], fixed[3]), (0x00010000, 0), "file version 1.0.0.0")
    c.equal((fixed[4], fixed[5]), (0x00010000, 0), "product version 1.0.0.0")
    c.equal(fixed[8], 0x00000004, "file OS VOS__WINDOWS32")
    c.equal(fixed[9], 0x00000001, "file type VFT_APP")
    strings = root.child("StringFileInfo")
    table = strings.child("040904e4") if strings else None
    if c.expect(table is not None, "string table 040904e4"):
        values = {node.key: node.value for node in table.children}
        for key, value in [("CompanyName", "Brindle Software"), ("FileDescription", "Vaylo"),
                           ("FileVersion", "2.0.0+2026120100"), ("InternalName", "vaylo"),
                           ("OriginalFilename", "vaylo.exe"), ("ProductName", "Vaylo"),
                           ("ProductVersion", "2.0.0+2026120100")]:
            c.equal(values.get(key), value, f"version string {key}")
        c.expect(values.get("LegalCopyright"), "legal notice")
    translation = root.child("VarFileInfo").child("Translation") if root.child(
        "VarFileInfo") else None
    c.expect(translation is not None and pe_image.struct.unpack("<HH", translation.value) ==
             (0x0409, 1252), "translation 0x0409 / 1252")
    return c, []


CASES = {
    "prefix": case_prefix,
    "to_utf8": case_to_utf8,
    "start": case_start,
    "dpi": case_dpi,
    "failure": case_failure,
    "resources": case_resources,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--bin", required=True, help="folder with vaylo.exe and the doubles")
    parser.add_argument("--prefix", required=True, help="the Wine prefix the cases share")
    parser.add_argument("--work", required=True, help="folder for this case's logs")
    parser.add_argument("--wine", default="")
    parser.add_argument("--wineserver", default="")
    parser.add_argument("--xvfb", default="")
    args = parser.parse_args()
    try:
        result = CASES[args.case](args)
    except Skip as skip:
        print(f"SKIPPED: {skip}")
        return SKIPPED
    except AssertionError as error:
        print(f"FAIL: {error}")
        return 1
    if result is None:
        print("prefix ready")
        return 0
    checks, runs = result
    if checks.failures:
        for failure in checks.failures:
            print("FAIL:", failure)
        for run in runs:
            print(run.dump())
            if run.stderr.strip():
                print("stderr:", run.stderr[-2000:])
        return 1
    print(f"{args.case}: all checks hold")
    return 0


if __name__ == "__main__":
    sys.exit(main())
