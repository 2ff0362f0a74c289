#!/usr/bin/env python3
"""A skipped test checked nothing, and ctest counts a GoogleTest program whose cases all skipped
(an OpenGL suite on a machine where no GL context can be made) as passed. This lists every skip
of a test run and fails on each one the notes on testing (docs/testing.md, linked from the
README) do not expect on a machine set up by scripts/setup.sh.

Usage: check-skips.py --results DIR --junit FILE [--notes docs/testing.md]
  DIR    the GoogleTest XML reports of the run (one per suite; vaylo_add_test writes them)
  FILE   ctest's JUnit report of the same run (--output-junit), for whole tests that skipped

The expected skips are the table under the heading "Skips expected on a machine set up
by scripts/setup.sh": a first cell with a `Suite.Case` pattern (fnmatch; a ctest test name for
a whole test) and a second cell with the reason. A row without a reason does not count.
"""
import argparse
import fnmatch
import os
import re
import sys
import xml.etree.ElementTree as ET

HEADING = re.compile(r"^#+\s+Skips expected on a machine set up by", re.I)
ROW = re.compile(r"^\|\s*`([^`]+)`\s*\|\s*(.*?)\s*\|\s*$")


def expected_skips(notes):
    """[(pattern, reason)] from the notes' table of expected skips."""
    rows = []
    with open(notes, encoding="utf-8") as f:
        lines = f.read().splitlines()
    inside = False
    for line in lines:
        if HEADING.match(line):
            inside = True
            continue
        if inside and line.startswith("#"):
            break
        if inside:
            match = ROW.match(line)
            if match and match.group(2):
                rows.append((match.group(1), match.group(2)))
    return rows


def gtest_skips(results):
    """[(suite program, Suite.Case, message)] of every skipped GoogleTest case."""
    skips = []
    for name in sorted(os.listdir(results)):
        if not name.endswith(".xml"):
            continue
        program = name[: -len(".xml")]
        try:
            root = ET.parse(os.path.join(results, name)).getroot()
        except ET.ParseError as error:
            raise SystemExit(f"check-skips: cannot read {name}: {error}")
        for case in root.iter("testcase"):
            skipped = case.find("skipped")
            if case.get("result") != "skipped" and skipped is None:
                continue
            message = skipped.get("message", "") if skipped is not None else ""
            # GoogleTest puts "file:line" before the reason.
            reason = message.strip().splitlines()[-1] if message.strip() else "no reason given"
            skips.append((program, f"{case.get('classname')}.{case.get('name')}", reason))
    return skips


def ctest_skips(junit):
    """[(test, test, message)] of every ctest test that did not run or reported a skip."""
    root = ET.parse(junit).getroot()
    skips = []
    for case in root.iter("testcase"):
        skipped = case.find("skipped")
        if skipped is None and case.get("status") not in ("notrun", "disabled"):
            continue
        message = skipped.get("message", "") if skipped is not None else case.get("status")
        skips.append((case.get("name"), case.get("name"), message))
    return skips


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--results", required=True)
    parser.add_argument("--junit", required=True)
    parser.add_argument("--notes", default=os.path.join(os.path.dirname(__file__), "..", "docs",
                                                        "testing.md"))
    args = parser.parse_args()

    if not os.path.isfile(args.junit):
        print(f"check-skips: no ctest report at {args.junit}; the skips of this run cannot be seen")
        return 1
    reports = [n for n in os.listdir(args.results)] if os.path.isdir(args.results) else []
    if not any(n.endswith(".xml") for n in reports):
        print(f"check-skips: no GoogleTest report in {args.results}; the skips of this run "
              "cannot be seen")
        return 1

    expected = expected_skips(args.notes)
    skips = ctest_skips(args.junit) + gtest_skips(args.results)
    unexpected = []
    for program, test, reason in skips:
        why = next((r for p, r in expected if fnmatch.fnmatchcase(test, p)), None)
        if why is None:
            unexpected.append((program, test, reason))
        else:
            print(f"skipped as expected: {program}: {test}: {reason} (docs/testing.md: {why})")
    if not unexpected:
        return 0
    print(f"{len(unexpected)} test(s) skipped that docs/testing.md does not expect on a "
          "machine set up by scripts/setup.sh; a skipped test checked nothing:")
    for program, test, reason in unexpected:
        print(f"  {program}: {test}: {reason}")
    suites = sorted({program for program, _, _ in unexpected})
    print(f"suites with unexpected skips: {', '.join(suites)}")
    return 1


if __name__ == "__main__":
    sys.exit(main())
