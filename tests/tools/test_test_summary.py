"""scripts/test's closing summary, with stand-ins for cmake, ctest, Xvfb and
dpkg-query at the front of PATH: every stage runs even after one failed, every
failed test of every stage is named with its stage, a stage that ran no test or
was not built counts as a failure, and the status is non-zero whenever
anything failed. The stand-in ctest prints what the real one prints."""
import os
import shutil
import subprocess
import tempfile
import unittest

from sketch_kit import SOURCE_DIR

TEST_SCRIPT = os.path.join(SOURCE_DIR, "scripts", "test")

# ctest's own report, chosen by the first word of the label asked for (all:
# the whole build). FAKE_CTEST_<word> is "pass", "fail", "skip" or "none"
# (no tests found).
FAKE_CTEST = r"""#!/bin/bash
label=all
while [ $# -gt 0 ]; do
  [ "$1" = -L ] && label=$(printf '%s' "$2" | tr -c 'a-z' ' ' | awk '{print $1}')
  shift
done
echo "$label" >>"$FAKE_LOG.ctest"
var=FAKE_CTEST_$label
case "${!var:-pass}" in
  pass)
    echo "1/2 Test #1: $label.First ...   Passed    0.01 sec"
    echo "2/2 Test #2: $label.Second ...   Passed    0.01 sec"
    echo
    echo "100% tests passed, 0 tests failed out of 2"
    exit 0 ;;
  skip)
    echo "100% tests passed, 0 tests failed out of 3"
    echo
    echo "The following tests did not run:"
    printf '\t  3 - %s.Skipped (Skipped)\n' "$label"
    exit 0 ;;
  fail)
    echo "50% tests passed, 2 tests failed out of 4"
    echo
    echo "The following tests FAILED:"
    printf '\t  2 - %s.Broken (Failed)\n' "$label"
    printf '\t  4 - process.test_%s_slow (Timeout)\n' "$label"
    echo "Errors while running CTest"
    echo "Output from these tests are in: /somewhere/LastTest.log"
    exit 8 ;;
  none)
    echo "No tests were found!!!"
    exit 8 ;;
esac
"""
# Configure and build succeed, except a build of a folder named in FAKE_BUILD_FAILS.
FAKE_CMAKE = r"""#!/bin/bash
if [ "$1" = --build ] && [ -n "$FAKE_BUILD_FAILS" ] && [[ $2 == *"$FAKE_BUILD_FAILS" ]]; then
  echo "error: stand-in build failure"
  exit 2
fi
exit 0
"""
FAKE_XVFB = r"""#!/bin/bash
echo 99 >&5
exec sleep 60
"""
FAKE_DPKG_QUERY = r"""#!/bin/bash
printf 'install ok installed'
"""


class TestScriptSummary(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="easel-summary-")
        self.bin = os.path.join(self.dir, "bin")
        os.makedirs(self.bin)
        for name, text in [("ctest", FAKE_CTEST), ("cmake", FAKE_CMAKE), ("Xvfb", FAKE_XVFB),
                           ("dpkg-query", FAKE_DPKG_QUERY), ("apt-get", "#!/bin/bash\nexit 1\n")]:
            path = os.path.join(self.bin, name)
            fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW, 0o755)
            with os.fdopen(fd, "w") as f:
                f.write(text)
        # The build folders the script writes its logs into are its own: run
        # it from a copy of the scripts, so that the real build/ is untouched.
        self.tree = os.path.join(self.dir, "tree")
        shutil.copytree(os.path.join(SOURCE_DIR, "scripts"), os.path.join(self.tree, "scripts"))
        self.log = os.path.join(self.dir, "calls")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def run_test_script(self, **stand_in):
        env = dict(os.environ, PATH=f"{self.bin}:{os.environ.get('PATH', '/usr/bin:/bin')}",
                   FAKE_LOG=self.log, EASEL_JOBS="2")
        env.pop("DISPLAY", None)
        env.update(stand_in)
        result = subprocess.run([os.path.join(self.tree, "scripts", "test")], env=env, stdin=subprocess.DEVNULL,
                                capture_output=True, text=True, timeout=120)
        summary = result.stderr[result.stderr.rfind("easel: summary"):].splitlines()
        return result, summary

    def stages_run(self):
        with open(f"{self.log}.ctest") as f:
            return f.read().split()

    def test_all_passing(self):
        result, summary = self.run_test_script(FAKE_CTEST_gl="skip")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.stages_run(), ["all", "unit", "gl", "process"])
        self.assertEqual(result.stdout.splitlines()[-1], "easel: 8 passed, 0 failed, 1 skipped")
        self.assertNotIn("easel: failed:", result.stderr)
        self.assertTrue(any(line.strip().startswith("gl, alloc, harness and examples tiers under ASan+UBSan: "
                                                    "2 passed, 0 failed, 1 skipped")
                            for line in summary), summary)

    def test_every_failure_of_every_stage_is_named(self):
        result, summary = self.run_test_script(FAKE_CTEST_all="fail", FAKE_CTEST_unit="fail",
                                               FAKE_CTEST_process="none")
        self.assertNotEqual(result.returncode, 0)
        # A failed stage does not stop the ones after it.
        self.assertEqual(self.stages_run(), ["all", "unit", "gl", "process"])
        failed = summary[summary.index("easel: failed:") + 1:]
        failed = [line.strip() for line in failed if line.startswith("  ")]
        for expected in ["all.Broken (Failed) (all tiers (display :99))",
                         "process.test_all_slow (Timeout) (all tiers (display :99))",
                         "unit.Broken (Failed) (unit tier under ASan+UBSan, leak detection on)",
                         "process.test_unit_slow (Timeout) (unit tier under ASan+UBSan, leak detection on)"]:
            self.assertIn(expected, failed)
        self.assertTrue(any(line.startswith("ctest ended with status 8") and
                            line.endswith("(process tier under ASan+UBSan)") for line in failed), failed)
        self.assertEqual(len(failed), 5, failed)
        self.assertEqual(result.stdout.splitlines()[-1], "easel: 6 passed, 5 failed")

    def test_a_build_that_fails_is_a_failure_and_the_other_stages_still_run(self):
        result, summary = self.run_test_script(FAKE_BUILD_FAILS="build-sanitize")
        self.assertNotEqual(result.returncode, 0)
        self.assertEqual(self.stages_run(), ["all"])
        self.assertIn("easel: failed:", summary)
        self.assertTrue(any("the build of" in line and "build-sanitize" in line for line in summary), summary)
        self.assertEqual(result.stdout.splitlines()[-1], "easel: 2 passed, 1 failed")


if __name__ == "__main__":
    unittest.main(verbosity=2)
