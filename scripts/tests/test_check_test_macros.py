"""Cases for check-test-macros.py: a small tree per case, one file in it, and whether the check
must refuse it. Run with `python3 -m unittest discover -s scripts/tests`."""
import contextlib
import importlib.util
import io
import os
import sys
import tempfile
import unittest

_SPEC = importlib.util.spec_from_file_location(
    "check_test_macros", os.path.join(os.path.dirname(__file__), "..", "check-test-macros.py"))
check_test_macros = importlib.util.module_from_spec(_SPEC)
_SPEC.loader.exec_module(check_test_macros)

GTEST = "#include <gtest/gtest.h>\n#include <QTest>\n"

# (file, text after the includes, refused)
CASES = [
    ("tests/wheel/a_test.cpp", "TEST(A, B) {\n    QTRY_COMPARE(n, 1);\n}\n", True),
    ("tests/wheel/a_test.cpp", "TEST(A, B) {\n    QVERIFY(ok);\n}\n", True),
    ("tests/wheel/a_test.cpp", "TEST(A, B) {\n    QCOMPARE(a, b);\n}\n", True),
    ("tests/wheel/a_test.cpp", "TEST(A, B) {\n    QTRY_VERIFY_WITH_TIMEOUT(ok, 50);\n}\n", True),
    ("tests/support/helpers.h", "inline void f() {\n    QVERIFY2(ok, \"why\");\n}\n", True),
    ("bench/wheel/a_bench.cpp", "void f() {\n    QFAIL(\"no\");\n}\n", True),
    # The sound forms.
    ("tests/wheel/a_test.cpp",
     "TEST(A, B) {\n    ASSERT_TRUE(QTest::qWaitFor([&] { return n == 1; }, 5000));\n}\n", False),
    ("tests/wheel/a_test.cpp", "TEST(A, B) {\n    QTest::qWait(30);\n}\n", False),
    # Named in prose or a message only.
    ("tests/wheel/a_test.cpp", "// QTRY_COMPARE returns early here\nTEST(A, B) {}\n", False),
    ("tests/wheel/a_test.cpp", "/* QVERIFY(x)\n */\nTEST(A, B) {}\n", False),
    ("tests/wheel/a_test.cpp", "TEST(A, B) {\n    EXPECT_EQ(s, \"QCOMPARE(a, b)\");\n}\n", False),
    # A name that only starts like one.
    ("tests/wheel/a_test.cpp", "TEST(A, B) {\n    MYQVERIFY(ok);\n}\n", False),
    # A QTest program reports its own macros.
    ("tests/wheel/a_test.cpp", "void T::f() {\n    QVERIFY(ok);\n}\nQTEST_MAIN(T)\n", False),
    # A digit separator is part of its number, not the start of a character literal.
    ("tests/wheel/a_test.cpp", "TEST(A, B) {\n    wait(1'000); QCOMPARE(a, b); wait(2'000);\n}\n", True),
    ("tests/wheel/a_test.cpp", "TEST(A, B) {\n    f(0xFF'FF); QVERIFY(ok); f('x');\n}\n", True),
    ("tests/wheel/a_test.cpp", "TEST(A, B) {\n    f(u8'x', 1'0); g(L'y');\n}\n", False),
    # What the preprocessor drops is not compiled: neither a use nor a QTest program.
    ("tests/wheel/a_test.cpp",
     "TEST(A, B) {\n    QVERIFY(ok);\n}\n#if 0\nQTEST_MAIN(T)\n#endif\n", True),
    ("tests/wheel/a_test.cpp",
     "TEST(A, B) {\n    QVERIFY(ok);\n}\n#if 0\n#if 1\n#endif\nQTEST_MAIN(T)\n#endif\n", True),
    ("tests/wheel/a_test.cpp",
     "TEST(A, B) {\n    QVERIFY(ok);\n}\n#if 1\n#else\nQTEST_MAIN(T)\n#endif\n", True),
    ("tests/wheel/a_test.cpp",
     "void T::f() {\n    QVERIFY(ok);\n}\n#if 0\n#else\nQTEST_MAIN(T)\n#endif\n", False),
    ("tests/wheel/a_test.cpp", "#if 0\nTEST(A, B) {\n    QVERIFY(ok);\n}\n#endif\n", False),
    # Every C++ source and inline-definition file is read.
    ("tests/wheel/a_test.cxx", "TEST(A, B) {\n    QVERIFY(ok);\n}\n", True),
    ("tests/support/helpers.inl", "inline void f() {\n    QCOMPARE(a, b);\n}\n", True),
    # The compiler reads a source in capitals as C++ all the same.
    ("tests/wheel/a_test.CPP", "TEST(A, B) {\n    QVERIFY(ok);\n}\n", True),
    # The functions behind the macros record as little outside a QTest run.
    ("tests/wheel/a_test.cpp",
     "TEST(A, B) {\n    QTest::qVerify(ok, \"ok\", \"\", __FILE__, __LINE__);\n}\n", True),
    ("tests/wheel/a_test.cpp",
     "TEST(A, B) {\n    QTest::qCompare(a, b, \"a\", \"b\", __FILE__, __LINE__);\n}\n", True),
    ("tests/wheel/a_test.cpp",
     "using namespace QTest; TEST(A, B) {\n    qVerify(ok, \"ok\", \"\", __FILE__, __LINE__);\n}\n",
     True),
    # A macro spelled by token pasting is the same macro once expanded.
    ("tests/wheel/a_test.cpp",
     "#define CHECK(kind, a, b) \\\n    QTRY_##kind(a, b)\nTEST(A, B) {\n    CHECK(COMPARE, n, 1);\n}\n",
     True),
    ("tests/wheel/a_test.cpp",
     "#define CHECK(a, b) \\\n    Q##TRY_COMPARE(a, b)\nTEST(A, B) {\n    CHECK(n, 1);\n}\n", True),
    # Pasting that cannot spell one.
    ("tests/wheel/a_test.cpp",
     "#define NAMED(x) \\\n    value_##x\nTEST(A, B) {\n    EXPECT_EQ(NAMED(a), 1);\n}\n", False),
    # Calling QTest::qExec does not make a GoogleTest file a QTest program.
    ("tests/wheel/a_test.cpp",
     "TEST(A, B) {\n    QVERIFY(ok);\n}\nint run(QObject* o) { return QTest::qExec(o); }\n", True),
    ("tests/wheel/a_test.cpp", "TEST(A, B) {\n    QVERIFY(ok);\n}\nQTEST_MAIN(T)\n", True),
    ("tests/wheel/a_test.cpp",
     "void T::f() {\n    QVERIFY(ok);\n}\nint main(int c, char** v) {\n    T t;\n"
     "    return QTest::qExec(&t, c, v);\n}\n", False),
    # Outside tests/ and bench/ the check does not look.
    ("app/screens/a.cpp", "void f() {\n    QVERIFY(ok);\n}\n", False),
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
        sys.argv = ["check-test-macros.py", root]
        try:
            with contextlib.redirect_stdout(out):
                code = check_test_macros.main()
        finally:
            sys.argv = argv
        return code, out.getvalue()


class CheckTestMacrosTest(unittest.TestCase):
    def test_cases(self):
        for path, text, refused in CASES:
            with self.subTest(path=path, text=text):
                code, out = run_check({"tests/base_test.cpp": GTEST, path: GTEST + text})
                self.assertEqual(code, 1 if refused else 0, out)
                if refused:
                    self.assertIn(f"{path}:4:", out)

    def test_every_use_is_listed(self):
        code, out = run_check(
            {"tests/a_test.cpp": GTEST + "TEST(A, B) {\n    QVERIFY(a);\n    QCOMPARE(b, c);\n}\n"})
        self.assertEqual(code, 1)
        self.assertIn("2 QTest macro(s)", out)

    def test_tree_without_sources_fails(self):
        code, out = run_check({"app/a.cpp": ""})
        self.assertEqual(code, 1)
        self.assertIn("nothing could be checked", out)


if __name__ == "__main__":
    unittest.main()
