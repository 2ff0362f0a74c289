#!/usr/bin/env python3
"""Holds that every check in a GoogleTest or Google Benchmark program can fail: no QTest macro
(QCOMPARE, QVERIFY, QTRY_*, ...) in the C++ files under tests/ and bench/. Outside a function that
QTest itself runs, such a macro records nothing when its condition does not hold and returns from
the enclosing function, so the test passes and skips its later checks without a word. The same
holds for the QTest functions behind them (QTest::qVerify, QTest::qCompare, ...), and for a macro
spelled by token pasting (QTRY_##kind). Waits go through `QTest::qWaitFor` inside
EXPECT_TRUE/ASSERT_TRUE or the suites' own wait helpers.

A file that is itself a QTest program may use them: it has QTEST_MAIN, QTEST_GUILESS_MAIN or
QTEST_APPLESS_MAIN or calls QTest::qExec, and defines no GoogleTest test or benchmark.

Usage: check-test-macros.py [root]   exits 1 and lists every use.
"""
import os
import re
import sys

SOURCE_DIRS = ("tests", "bench")
MACRO = re.compile(
    r"\b(QCOMPARE\w*|QVERIFY\w*|QTRY_\w+|QFAIL|QSKIP|QEXPECT_FAIL|QFETCH\w*|QTEST\b|QWARN"
    r"|QBENCHMARK\w*|QFINDTESTDATA|QTEST_FAIL_ACTION"
    r"|QTest\s*::\s*(?:qVerify|qCompare|qFail|qSkip|qExpectFail|qWarn|qFindTestData)"
    r"|(?<!::)(?<!::\s)\b(?:qVerify|qCompare|qFail|qSkip|qExpectFail)(?=\s*[(<]))\b")
# The QTest macros by name, for those spelled by pasting (each of these matches MACRO whole).
QTEST_NAMES = (
    "QCOMPARE", "QCOMPARE_EQ", "QCOMPARE_NE", "QCOMPARE_LT", "QCOMPARE_LE", "QCOMPARE_GT",
    "QCOMPARE_GE", "QVERIFY", "QVERIFY2", "QVERIFY_THROWS_EXCEPTION",
    "QVERIFY_THROWS_NO_EXCEPTION", "QTRY_COMPARE", "QTRY_COMPARE_WITH_TIMEOUT", "QTRY_VERIFY",
    "QTRY_VERIFY2", "QTRY_VERIFY_WITH_TIMEOUT", "QTRY_VERIFY2_WITH_TIMEOUT",
    "QTRY_IMPL", "QTRY_LOOP_IMPL", "QTRY_TIMEOUT_DEBUG_IMPL", "QFAIL", "QSKIP", "QEXPECT_FAIL",
    "QFETCH", "QFETCH_GLOBAL", "QTEST", "QWARN", "QBENCHMARK", "QBENCHMARK_ONCE",
    "QFINDTESTDATA", "QTEST_FAIL_ACTION")
QTEST_MAIN = re.compile(r"\bQTEST_(?:GUILESS_|APPLESS_)?MAIN\b")
QTEST_EXEC = re.compile(r"\bQTest\s*::\s*qExec\b")
# What a GoogleTest or Google Benchmark program defines: a file with one is no QTest program.
GOOGLE_TEST = re.compile(r"\b(?:TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P|BENCHMARK\w*)\s*\(")
# A #define and its body (continued lines included), and a chain of tokens pasted with ##.
DEFINE = re.compile(r"^[ \t]*#[ \t]*define[ \t]+\w+(?:\(([^)\n]*)\))?((?:[^\n\\]|\\.|\\\n)*)",
                    re.M)
PASTE = re.compile(r"\w+(?:(?:\s|\\\n)*##(?:\s|\\\n)*\w+)+")
# Comments and literals, so that a macro named in prose or in a message is not a use. A number is
# matched (and kept) as a whole first: its digit separators (1'000) would otherwise open a
# character literal.
NOT_CODE = re.compile(
    r"(?<![\w.])\.?\d(?:[eEpP][+-]|'\w|[\w.])*"
    r'|//[^\n]*|/\*.*?\*/|R"([^(\s]*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'',
    re.S)
# The files the compiler reads as C++: sources, headers and inline-definition files, in any case
# (GCC reads a.CPP as C++; a .c file is read too, which costs nothing).
SUFFIXES = (".h", ".hh", ".hpp", ".hxx", ".h++", ".inl", ".ipp", ".tpp", ".cpp", ".cc", ".cxx",
            ".c++", ".cp", ".c")
DIRECTIVE = re.compile(r"[ \t]*#[ \t]*(\w+)(.*)")


def blank(text):
    return re.sub(r"[^\n]", " ", text)


def without_dead_groups(code):
    """The code with the groups the preprocessor skips blanked out: those under `#if 0`, and the
    `#else` of an `#if 1`. Other conditions cannot be decided here, so their groups are read."""
    lines = code.split("\n")
    # One entry per open #if: whether its current group is live, and whether a later #else is.
    stack = []
    for i, line in enumerate(lines):
        directive = DIRECTIVE.match(line)
        name = directive.group(1) if directive else None
        condition = directive.group(2).strip() if directive else ""
        outer_live = all(live for live, _ in stack)
        if name in ("if", "ifdef", "ifndef"):
            if name == "if" and condition == "0":
                stack.append((False, True))
            elif name == "if" and condition == "1":
                stack.append((True, False))
            else:
                stack.append((True, True))
        elif name == "elif" and stack:
            _, else_live = stack[-1]
            stack[-1] = (else_live, else_live)
        elif name == "else" and stack:
            _, else_live = stack[-1]
            stack[-1] = (else_live, False)
        elif name == "endif" and stack:
            stack.pop()
        if not outer_live or not all(live for live, _ in stack):
            lines[i] = blank(line)
    return "\n".join(lines)


def code_only(text):
    """The text as the compiler reads it, as far as this check needs: comments, literals and
    skipped preprocessor groups blanked out, newlines kept for line numbers."""
    def comment_or_literal(match):
        number = match.group(0)[0] in "0123456789."
        return match.group(0) if number else blank(match.group(0))

    return without_dead_groups(NOT_CODE.sub(comment_or_literal, text))


def pasted_uses(code):
    """(offset, spelling) of every token paste in a #define that can spell a QTest macro, the
    macro's parameters standing for any name."""
    uses = []
    for define in DEFINE.finditer(code):
        listed = [p.strip() for p in (define.group(1) or "").split(",")]
        params = {p.rstrip(".").strip() for p in listed} - {""}
        if any(p.endswith("...") for p in listed):
            params.add("__VA_ARGS__")
        body_start = define.start(2)
        for chain in PASTE.finditer(define.group(2)):
            pieces = re.findall(r"\w+", chain.group(0))
            pattern = "".join(r"\w*" if p in params else re.escape(p) for p in pieces)
            if any(re.fullmatch(pattern, name) for name in QTEST_NAMES):
                uses.append((body_start + chain.start(), "##".join(pieces)))
    return uses


def is_qtest_program(code):
    return bool(QTEST_MAIN.search(code) or QTEST_EXEC.search(code)) and not GOOGLE_TEST.search(code)


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    faults = []
    scanned = 0
    for top in SOURCE_DIRS:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.lower().endswith(SUFFIXES):
                    continue
                path = os.path.relpath(os.path.join(folder, name), root)
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                    code = code_only(f.read())
                scanned += 1
                if is_qtest_program(code):
                    continue
                uses = [(m.start(), m.group(1)) for m in MACRO.finditer(code)] + pasted_uses(code)
                for offset, spelling in sorted(uses):
                    line = code.count("\n", 0, offset) + 1
                    spelling = re.sub(r"\s+", "", spelling)
                    faults.append(f"{path}:{line}: {spelling} outside a QTest program")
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
