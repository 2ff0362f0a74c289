"""Cases for sanitizer-exec.sh: a stand-in test program that prints what a sanitizer run prints and
exits with a status, first run and (if any) second; whether the wrapper ran it again and how it
ended. Run with `python3 -m unittest discover -s scripts/tests`."""
import os
import subprocess
import tempfile
import textwrap
import unittest

SCRIPT = os.path.join(os.path.dirname(__file__), "..", "sanitizer-exec.sh")

PASSED = "[  PASSED  ] 4 tests.\n"
FAILED = "[  FAILED  ] Suite.Case\n"
TRACER = ("Tracer caught signal 11: addr=0x6108 pc=0x7f07 sp=0x7f07\n"
          "==5720==LeakSanitizer has encountered a fatal error.\n")
LEAK = "==1==ERROR: LeakSanitizer: detected memory leaks\n"

# (what the first run prints, its status, the second run's status, runs expected, status expected)
CASES = [
    # The tracer crashed after every case passed: run again, and the second run's end stands.
    (PASSED + TRACER, 134, 0, 2, 0),
    (PASSED + TRACER, 134, 1, 2, 1),
    # Anything else stands as it is.
    (PASSED, 0, 0, 1, 0),
    (FAILED, 1, 0, 1, 1),
    (FAILED + TRACER, 134, 0, 1, 134),
    (PASSED + LEAK + TRACER, 23, 0, 1, 23),
    ("AddressSanitizer: SEGV on unknown address\n", 1, 0, 1, 1),
]


class SanitizerExecTest(unittest.TestCase):
    def test_runs_again_only_after_the_tracer_crashed_with_every_case_passed(self):
        for first, first_status, second_status, runs, status in CASES:
            with self.subTest(first=first, first_status=first_status), \
                    tempfile.TemporaryDirectory() as work:
                count = os.path.join(work, "runs")
                program = os.path.join(work, "program")
                with open(program, "w") as f:
                    f.write(textwrap.dedent(f"""\
                        #!/usr/bin/env bash
                        echo x >> {count}
                        if [ "$(wc -l < {count})" -eq 1 ]; then
                          printf '%s' ${first!r}
                          exit {first_status}
                        fi
                        exit {second_status}
                        """))
                os.chmod(program, 0o755)
                done = subprocess.run(["bash", SCRIPT, program], capture_output=True, text=True)
                with open(count) as f:
                    self.assertEqual(len(f.readlines()), runs)
                self.assertEqual(done.returncode, status)
                self.assertIn(first.splitlines()[0], done.stdout)


if __name__ == "__main__":
    unittest.main()
