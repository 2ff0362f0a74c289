#!/usr/bin/env python3
"""Holds the README, and the notes under docs/ that it links, to the tree, so that they cannot go
stale silently:
- every figure written as "N words (`command`)" is measured again with that command (its last
  number printed) and must be N: the suite counts and the start command's compile steps;
- every command it shows (code blocks and inline commands) starts with a program that is
  installed or a script of the tree, and every path of the tree it names exists; a path in a
  build folder names a program the tree builds, and one in build-run/ something the start command
  makes (a program its build writes, or a file scripts/start.sh writes);
- every benchmark program of the tree is named;
- the Windows build command configures, run from the repository's root as written (into a
  temporary build folder).

Usage: check-readme.py   (from anywhere; configures the run preset, the others must be configured
as scripts/test.sh does: cmake --preset default, cmake --preset asan)
"""
import os
import re
import shlex
import shutil
import subprocess
import sys
import json
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
BUILD_DIRS = ("build", "build-run", "build-asan", "build-windows")
# Where a build folder's programs go, below the folder.
BUILD_OUTPUTS = ("bench", "bundle", "test-results", "first-screen.png")
FIGURE = re.compile(r"(\d+) ([a-z][a-z ]*?) \(`([^`]+)`\)")
CODE_BLOCK = re.compile(r"^```sh\n(.*?)^```", re.S | re.M)
INLINE = re.compile(r"`([^`\n]+)`")
PATHLIKE = re.compile(r"^[A-Za-z0-9_.-]+/[A-Za-z0-9_./<>-]*$")
# Words that only set up the program after them.
PREFIXES = {"env", "taskset", "time", "nice"}

faults = []


def fault(text):
    faults.append(text)


def bench_programs():
    names = set()
    for folder, _, files in os.walk(os.path.join(ROOT, "bench")):
        if "CMakeLists.txt" in files:
            with open(os.path.join(folder, "CMakeLists.txt"), encoding="utf-8") as f:
                text = f.read()
            names.update(re.findall(r"vaylo_add_bench\(\s*NAME\s+(\w+)", text))
            names.update(re.findall(r"add_executable\(\s*(\w+)", text))
    return names


_start_outputs = None


def start_command_outputs():
    """What the start command leaves in build-run/: every file its build writes on the way to the
    run preset's targets, and the files scripts/start.sh writes there itself."""
    global _start_outputs
    if _start_outputs is None:
        with open(os.path.join(ROOT, "CMakePresets.json"), encoding="utf-8") as f:
            presets = {p["name"]: p for p in json.load(f)["buildPresets"]}
        targets = presets["run"]["targets"]
        subprocess.run(["cmake", "--preset", "run"], cwd=ROOT, stdout=subprocess.DEVNULL,
                       check=False)
        run = subprocess.run(["ninja", "-C", "build-run", "-t", "inputs", *targets], cwd=ROOT,
                             capture_output=True, text=True)
        if run.returncode != 0:
            fault(f"README: cannot list what the start command builds (ninja -t inputs): "
                  f"{run.stderr.strip()[-300:]}")
        outputs = {line.strip() for line in run.stdout.splitlines() if line.strip()}
        # A target's own files: what its phony edge stands for (ninja lists only their inputs).
        for target in targets:
            query = subprocess.run(["ninja", "-C", "build-run", "-t", "query", target], cwd=ROOT,
                                   capture_output=True, text=True)
            lines = query.stdout.splitlines()
            inputs = lines[lines.index("  input: phony") + 1:] if "  input: phony" in lines else []
            for line in inputs:
                if not line.startswith("    "):
                    break
                outputs.add(line.strip().lstrip("| "))
        with open(os.path.join(ROOT, "scripts", "start.sh"), encoding="utf-8") as f:
            outputs.update(re.findall(r"build-run/([\w./-]+)", f.read()))
        _start_outputs = outputs
    return _start_outputs


def check_path(path, where, benches):
    """A path of the tree exists; one in a build folder names something the tree builds."""
    path = path.rstrip("/")
    if "<" in path or path.startswith(("~", "/", "$")):
        return
    parts = path.split("/")
    if parts[0] in BUILD_DIRS:
        if len(parts) == 1:
            return
        if parts[1] not in BUILD_OUTPUTS:
            fault(f"{where}: {path}: not a folder the build writes ({', '.join(BUILD_OUTPUTS)})")
        elif parts[1] == "bench" and len(parts) > 2 and parts[2] not in benches:
            fault(f"{where}: {path}: no benchmark program of that name under bench/")
        elif parts[0] == "build-run" and len(parts) > 2 and \
                "/".join(parts[1:]) not in start_command_outputs():
            fault(f"{where}: {path}: the start command (scripts/start.sh) does not make it")
        return
    if not os.path.exists(os.path.join(ROOT, path)):
        fault(f"{where}: {path}: no such file or folder in the tree")


def check_command(command, where, benches):
    """The program a command line runs exists, and so does every path of the tree it names."""
    try:
        words = shlex.split(command, comments=True)
    except ValueError as error:
        fault(f"{where}: cannot read the command {command!r}: {error}")
        return
    # Split at the shell's operators; each part runs a program.
    parts, current = [], []
    for word in words:
        if word in ("&&", "||", "|", ";"):
            parts.append(current)
            current = []
        else:
            current.append(word)
    parts.append(current)
    for part in parts:
        i = 0
        while i < len(part):
            word = part[i]
            if "=" in word and not word.startswith("-") and "/" not in word.split("=")[0]:
                i += 1
            elif word in PREFIXES:
                i += 1
                if word == "taskset" and i < len(part) and part[i] == "-c":
                    i += 2
            else:
                break
        if i >= len(part):
            continue
        program, args = part[i], part[i + 1 :]
        if "/" in program:
            check_path(program, where, benches)
            first = program.split("/")[0]
            full = os.path.join(ROOT, program)
            if first not in BUILD_DIRS and os.path.exists(full) and not os.access(full, os.X_OK):
                fault(f"{where}: {program}: not executable")
        elif shutil.which(program) is None:
            fault(f"{where}: {program}: not installed (scripts/packages.txt should bring it)")
        for arg in args:
            value = arg.split("=", 1)[1] if arg.startswith("-") and "=" in arg else arg
            if PATHLIKE.match(value) and not value.startswith("-"):
                check_path(value, where, benches)


def preset_folders():
    """Configure preset name -> its build folder relative to the root."""
    with open(os.path.join(ROOT, "CMakePresets.json"), encoding="utf-8") as f:
        presets = {p["name"]: p for p in json.load(f)["configurePresets"]}

    def folder(name):
        preset = presets[name]
        if "binaryDir" in preset:
            return preset["binaryDir"].replace("${sourceDir}/", "")
        return folder(preset["inherits"])

    return {name: folder(name) for name in presets}


def check_figures(text, where="README", required=True):
    flat = re.sub(r"\s+", " ", text)
    figures = FIGURE.findall(flat)
    if not figures and required:
        fault(f"{where}: no figure with its measuring command (N words (`command`)) found")
    for stated, what, command in figures:
        if "build-run" in command:
            # The start command's preset, configured as scripts/start.sh does.
            subprocess.run(["cmake", "--preset", "run"], cwd=ROOT, stdout=subprocess.DEVNULL,
                           check=False)
        folders = re.findall(r"(?:^|\s)(build(?:-\w+)?)(?:/|\s|$)", command)
        folders += [preset_folders().get(p, p) for p in re.findall(r"--preset\s+(\S+)", command)]
        for folder in folders:
            if not os.path.exists(os.path.join(ROOT, folder, "CMakeCache.txt")):
                fault(f"{where}: {stated} {what}: {folder}/ is not configured, so "
                      f"`{command}` cannot measure it (scripts/test.sh configures it)")
                break
        else:
            run = subprocess.run(["bash", "-c", "set -o pipefail; " + command], cwd=ROOT,
                                 capture_output=True, text=True, timeout=300)
            numbers = re.findall(r"\d+", run.stdout)
            if run.returncode != 0 or not numbers:
                fault(f"{where}: {stated} {what}: `{command}` failed (exit {run.returncode}): "
                      f"{(run.stderr or run.stdout).strip()[-300:]}")
            elif numbers[-1] != stated:
                fault(f"{where} says {stated} {what}, the tree has {numbers[-1]} (`{command}`)")


def check_windows(blocks):
    configure = None
    for block in blocks:
        for line in block.replace("\\\n", " ").splitlines():
            if "CMAKE_TOOLCHAIN_FILE" in line:
                configure = line.strip()
    if configure is None:
        fault("README: no Windows build command (a cmake line with CMAKE_TOOLCHAIN_FILE)")
        return
    with tempfile.TemporaryDirectory(prefix="vaylo-readme-windows-") as folder:
        command = re.sub(r"-B\s+\S+", "-B " + shlex.quote(folder), configure)
        run = subprocess.run(["bash", "-c", command], cwd=ROOT, capture_output=True, text=True,
                             timeout=300)
        if run.returncode != 0:
            tail = "\n".join((run.stderr or run.stdout).strip().splitlines()[-6:])
            fault(f"README: the Windows command does not configure from the repository's root "
                  f"(exit {run.returncode}):\n    {configure}\n{tail}")


def linked_notes(text):
    """The notes under docs/ that the README links, as paths relative to the root."""
    return sorted(set(re.findall(r"\]\((docs/[\w./-]+\.md)\)", text)))


def check_document(path, text, benches, named):
    """Commands, paths and figures of one document; the inline code it names goes to `named`."""
    where = os.path.basename(path) if path == "README.md" else path
    blocks = CODE_BLOCK.findall(text)
    for block in blocks:
        for line in block.replace("\\\n", " ").splitlines():
            if line.strip():
                check_command(line, f"{where} command", benches)
    outside = CODE_BLOCK.sub("", text)
    for code in INLINE.findall(outside):
        named.add(code)
        if PATHLIKE.match(code):
            check_path(code, where, benches)
        elif " " in code and not code.startswith("-") and "=" not in code.split()[0]:
            check_command(code, f"{where} command", benches)
    check_figures(text, where, required=path == "README.md")
    return blocks


def main():
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
        readme = f.read()
    benches = bench_programs()
    named = set()
    texts = [readme]
    blocks = check_document("README.md", readme, benches, named)
    for note in linked_notes(readme):
        full = os.path.join(ROOT, note)
        if not os.path.isfile(full):
            fault(f"README: links {note}, which is not in the tree")
            continue
        with open(full, encoding="utf-8") as f:
            text = f.read()
        texts.append(text)
        check_document(note, text, benches, named)
    everything = "\n".join(texts)
    for program in sorted(benches):
        if program not in named and f"build/bench/{program}" not in everything:
            fault(f"README: the benchmark program {program} (bench/) is not named in the README "
                  f"or the notes it links")
    check_windows(blocks)
    for line in faults:
        print(line)
    if faults:
        print(f"check-readme: {len(faults)} statement(s) of README.md and its notes do not hold "
              f"for this tree")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
