#!/usr/bin/env python3
"""Holds that every check in a GoogleTest or Google Benchmark program can fail: no QTest macro
(QCOMPARE, QVERIFY, QTRY_*, ...) in the C++ files under tests/ and bench/. Outside a function that
QTest itself runs, such a macro records nothing when its condition does not hold and returns from
the enclosing function, so the test passes and skips its later checks without a word. Waits go
through `QTest::qWaitFor` inside EXPECT_TRUE/ASSERT_TRUE or the suites' own wait helpers.

A file that is itself a QTest program (it has QTEST_MAIN, QTEST_GUILESS_MAIN,
QTEST_APPLESS_MAIN or calls QTest::qExec) may use them.

Usage: check-test-macros.py [root]   exits 1 and lists every use.
"""
import os
import re
import sys

SOURCE_DIRS = ("tests", "bench")
MACRO = re.compile(
    r"\b(QCOMPARE\w*|QVERIFY\w*|QTRY_\w+|QFAIL|QSKIP|QEXPECT_FAIL|QFETCH\w*|QTEST\b|QWARN"
    r"|QBENCHMARK\w*|QFINDTESTDATA|QTEST_FAIL_ACTION)\b")
QTEST_PROGRAM = re.compile(r"\bQTEST_(?:GUILESS_|APPLESS_)?MAIN\b|\bQTest::qExec\b")
# Comments and literals, so that a macro named in prose or in a message is not a use.
NOT_CODE = re.compile(
    r'//[^\n]*|/\*.*?\*/|R"([^(\s]*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'',
    re.S)


def code_only(text):
    """The text with comments and literals blanked out, newlines kept for line numbers."""
    return NOT_CODE.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    faults = []
    scanned = 0
    for top in SOURCE_DIRS:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith((".h", ".hpp", ".cpp", ".cc")):
                    continue
                path = os.path.relpath(os.path.join(folder, name), root)
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                    code = code_only(f.read())
                scanned += 1
                if QTEST_PROGRAM.search(code):
                    continue
                for match in MACRO.finditer(code):
                    line = code.count("\n", 0, match.start()) + 1
                    faults.append(f"{path}:{line}: {match.group(1)} outside a QTest program")
    # Nothing read means the root is wrong or the tree moved: that must not pass as "no use".
    if scanned == 0:
        print(f"check-test-macros: no C++ file under {', '.join(SOURCE_DIRS)} in {root}; "
              "nothing could be checked")
        return 1
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} QTest macro(s) where a failure is not reported; use EXPECT_*/ASSERT_* "
              "(a wait: ASSERT_TRUE(QTest::qWaitFor(...))); see scripts/check-test-macros.py")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
