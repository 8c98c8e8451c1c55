"""scripts/test's stages and what it prints, with stand-ins for cmake, ctest,
Xvfb and dpkg-query at the front of PATH. The stand-in ctest writes results
as the real one does with --output-junit, and talks on its output as ctest
does. Checked: the sanitizer stages select the tiers by label, the softpipe
stage runs the tiers that draw in build/ on that driver, and the Clang stage
builds its own folder with Clang, shared libraries, Debug and -Werror;
counts come
from the results, skipped tests apart; every stage runs even after one
failed, and every failed test of every stage is named with its stage; a
stage that ran no test, wrote no results or was not built counts as a
failure; by default each stage says one line and each failed test's output
is shown whole, with ctest's own talk only in the logs, which --verbose (or
EASEL_VERBOSE=1) shows as well; the status is non-zero whenever anything
failed, and the closing line is "easel: N passed, M failed[, K skipped]"."""
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from sketch_kit import SOURCE_DIR

TEST_SCRIPT = os.path.join(SOURCE_DIR, "scripts", "test")
STAGES = ["all tiers (display :99)", "unit tier under ASan+UBSan, leak detection on",
          "gl, alloc, harness and examples tiers under ASan+UBSan", "process tier under ASan+UBSan",
          "gl and examples tiers under softpipe", "all tiers, Clang, shared libraries, Debug"]
LABELS = ["", "^unit$", "^(gl|alloc|harness|examples)$", "^process$", "^(gl|examples)$", ""]
FAILED_OUTPUT_LINES = 3000  # far beyond what ctest keeps of an output unless told otherwise

# The nth call does what FAKE_CTEST_<n> says (default pass): pass, skip (two
# passed, one skipped by its test, one disabled), fail (one passed, one
# failed with a long output, one whose program is missing), none (no tests
# found) or crash (no results written). Tests are named after the label's
# first word, "all" without one.
FAKE_CTEST = r"""#!/bin/bash
label= junit= dir=
while [ $# -gt 0 ]; do
  case "$1" in
    -L) label=$2; shift ;;
    --output-junit) junit=$2; shift ;;
    --test-dir) dir=$2; shift ;;
  esac
  shift
done
printf '%s\n' "$label" >>"$FAKE_LOG.ctest"
printf '%s %s\n' "$dir" "${GALLIUM_DRIVER:-default}" >>"$FAKE_LOG.ctest-where"
n=$(wc -l <"$FAKE_LOG.ctest")
var=FAKE_CTEST_$n
tier=$(printf '%s' "$label" | tr -c 'a-z' ' ' | awk '{print $1}')
tier=${tier:-all}
for i in $(seq 1 40); do echo "ctest talk $i of $tier"; done
testcase() { printf '<testcase name="%s" classname="%s" time="0.01" status="%s">%s<system-out>%s</system-out></testcase>\n' "$tier.$1" "$tier.$1" "$2" "$3" "$4"; }
results() {
  { echo '<?xml version="1.0" encoding="UTF-8"?>'; echo '<testsuite name="stand-in">'; "$@"; echo '</testsuite>'; } >"$junit"
}
passing() { testcase First run "" "first ok"; testcase Second run "" "second ok"; }
skipping() {
  passing
  testcase Skipped notrun '<skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/>' "[  SKIPPED ] why"
  testcase Disabled disabled "" "Disabled"
}
failing() {
  testcase First run "" "first ok"
  testcase Broken fail '<failure message=""/>' "$(seq -f "line %g of $tier.Broken" 1 FAILED_OUTPUT_LINES)"
  testcase Missing notrun '<skipped message="Unable to find executable"/>' "Unable to find executable: /gone"
}
# ctest's verdict on each failed test is in its closing list only (the
# JUnit file's failure message is empty for a crash), labels after it.
failed_list() {
  printf '\nThe following tests FAILED:\n'
  printf '\t  2 - %s.Broken (%s)                  %s\n' "$tier" "${FAKE_VERDICT:-SEGFAULT}" "$tier"
  printf '\t  3 - %s.Missing (Not Run)\n' "$tier"
  echo "Errors while running CTest"
}
case "${!var:-pass}" in
  pass) results passing; exit 0 ;;
  skip) results skipping; exit 0 ;;
  fail) results failing; failed_list; exit 8 ;;
  none) echo "No tests were found!!!"; results true; exit 8 ;;
  crash) echo "ctest: killed"; exit 134 ;;
esac
""".replace("FAILED_OUTPUT_LINES", str(FAILED_OUTPUT_LINES))
# Configure and build succeed, except a build of a folder named in
# FAKE_BUILD_FAILS. Each configure's arguments are logged, one call a line.
FAKE_CMAKE = r"""#!/bin/bash
[ "$1" = -S ] && printf '%s\n' "$*" >>"$FAKE_LOG.cmake"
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
STAGE_LINE = re.compile(r"^easel: (?P<stage>.+): (?P<verdict>\d+ passed, \d+ failed.*) \(\d+ s\); log: (?P<log>\S+)$")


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

    def run_test_script(self, *args, **stand_in):
        env = dict(os.environ, PATH=f"{self.bin}:{os.environ.get('PATH', '/usr/bin:/bin')}",
                   FAKE_LOG=self.log, EASEL_JOBS="2")
        for name in ("DISPLAY", "EASEL_VERBOSE"):
            env.pop(name, None)
        env.update(stand_in)
        return subprocess.run([os.path.join(self.tree, "scripts", "test"), *args], env=env,
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)

    def labels_run(self):
        with open(f"{self.log}.ctest") as f:
            return f.read().splitlines()

    def stage_lines(self, stderr):
        """{stage: (verdict, log)} of the stage lines."""
        found = {}
        for line in stderr.splitlines():
            match = STAGE_LINE.match(line)
            if match:
                found[match["stage"]] = (match["verdict"], match["log"])
        return found

    def failed_list(self, stderr):
        lines = stderr.splitlines()
        start = lines.index("easel: failed:") + 1
        return [line.strip() for line in lines[start:] if line.startswith("  ")]

    def test_all_passing_says_one_line_a_stage(self):
        result = self.run_test_script(FAKE_CTEST_3="skip")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.labels_run(), LABELS)
        self.assertEqual(result.stdout.splitlines(), ["easel: 12 passed, 0 failed, 2 skipped"])
        stages = self.stage_lines(result.stderr)
        self.assertEqual(list(stages), STAGES, result.stderr)
        self.assertEqual(stages[STAGES[2]][0], "2 passed, 0 failed, 2 skipped")
        self.assertEqual(stages[STAGES[0]][0], "2 passed, 0 failed")
        # Beside the stage lines: one line per build, and the time in all.
        others = [line for line in result.stderr.splitlines() if not STAGE_LINE.match(line)]
        self.assertEqual(len(others), 4, others)
        self.assertTrue(all(line.startswith("easel: building everything in ") for line in others[:3]), others)
        self.assertRegex(others[3], r"^easel: \d+ s in all, builds included$")
        # ctest's talk is kept in each stage's log.
        for stage, (_verdict, log) in stages.items():
            with self.subTest(stage=stage):
                with open(os.path.join(self.tree, log)) as f:
                    self.assertIn("ctest talk 40 of ", f.read())

    def test_every_failure_of_every_stage_is_named(self):
        result = self.run_test_script(FAKE_CTEST_1="fail", FAKE_CTEST_2="fail", FAKE_CTEST_3="none",
                                      FAKE_CTEST_4="crash")
        self.assertNotEqual(result.returncode, 0)
        # A failed stage does not stop the ones after it.
        self.assertEqual(self.labels_run(), LABELS)
        failed = self.failed_list(result.stderr)
        self.assertEqual(failed[:4], [f"all.Broken (SEGFAULT) ({STAGES[0]})",
                                      f"all.Missing (Unable to find executable) ({STAGES[0]})",
                                      f"unit.Broken (SEGFAULT) ({STAGES[1]})",
                                      f"unit.Missing (Unable to find executable) ({STAGES[1]})"])
        self.assertRegex(failed[4], rf"^ctest ended with status 8, see \S+ \({re.escape(STAGES[2])}\)$")
        self.assertRegex(failed[5], rf"^ctest wrote no results \(status 134\), see \S+ \({re.escape(STAGES[3])}\)$")
        self.assertEqual(len(failed), 6, failed)
        self.assertEqual(result.stdout.splitlines(), ["easel: 6 passed, 6 failed"])

    def test_a_failed_tests_output_is_shown_whole_once(self):
        result = self.run_test_script(FAKE_CTEST_2="fail")
        self.assertNotEqual(result.returncode, 0)
        lines = result.stderr.splitlines()
        heading = f"easel: unit.Broken failed ({STAGES[1]}); SEGFAULT; its output:"
        self.assertEqual(lines.count(heading), 1, result.stderr[-2000:])
        start = lines.index(heading) + 1
        self.assertEqual(lines[start:start + FAILED_OUTPUT_LINES],
                         [f"line {i} of unit.Broken" for i in range(1, FAILED_OUTPUT_LINES + 1)])
        self.assertEqual(lines[start + FAILED_OUTPUT_LINES], "easel: end of unit.Broken's output")
        # Right after its stage's line; a test that never ran says why.
        self.assertTrue(STAGE_LINE.match(lines[start - 2]) and STAGES[1] in lines[start - 2], lines[start - 2])
        self.assertIn(f"easel: unit.Missing failed ({STAGES[1]}); Unable to find executable; its output:", lines)
        self.assertNotIn("ctest talk 1 of unit", lines)
        self.assertEqual(result.stdout.splitlines(), ["easel: 11 passed, 2 failed"])

    def test_each_failed_test_says_ctests_verdict(self):
        # The test's own output may end as if it passed: the verdict is what tells.
        for verdict in ("SEGFAULT", "Subprocess aborted", "Timeout", "Failed"):
            with self.subTest(verdict=verdict):
                if os.path.exists(f"{self.log}.ctest"):
                    os.remove(f"{self.log}.ctest")
                result = self.run_test_script(FAKE_CTEST_2="fail", FAKE_VERDICT=verdict)
                self.assertIn(f"easel: unit.Broken failed ({STAGES[1]}); {verdict}; its output:",
                              result.stderr.splitlines())
                self.assertIn(f"unit.Broken ({verdict}) ({STAGES[1]})", self.failed_list(result.stderr))

    def test_verbose_shows_ctests_own_output_too(self):
        for args, env in [(("--verbose",), {}), ((), {"EASEL_VERBOSE": "1"})]:
            with self.subTest(args=args, env=env):
                if os.path.exists(f"{self.log}.ctest"):
                    os.remove(f"{self.log}.ctest")
                result = self.run_test_script(*args, FAKE_CTEST_2="fail", **env)
                # ctest's output goes where it goes when run by hand, to standard output.
                out = result.stdout.splitlines()
                for tier in ("all", "unit", "gl", "process"):
                    self.assertIn(f"ctest talk 40 of {tier}", out)
                self.assertEqual(out[-1], "easel: 11 passed, 2 failed")
                lines = result.stderr.splitlines()
                # ctest has shown the failed output itself: it is not repeated.
                self.assertNotIn(f"easel: unit.Broken failed ({STAGES[1]}); its output:", lines)
                # The stage lines again at the end, below all of ctest's.
                summary = lines[lines.index("easel: summary") + 1:]
                self.assertEqual([line.strip().split(": ")[0] for line in summary[:len(STAGES)]], STAGES)
                self.assertIn(f"unit.Broken (SEGFAULT) ({STAGES[1]})", self.failed_list(result.stderr))

    def test_a_build_that_fails_is_a_failure_and_the_other_stages_still_run(self):
        result = self.run_test_script(FAKE_BUILD_FAILS="build-sanitize")
        self.assertNotEqual(result.returncode, 0)
        self.assertEqual(self.labels_run(), ["", LABELS[4], LABELS[5]])
        self.assertIn("easel: sanitizer tiers: not built, see " + os.path.join(self.tree, "build-sanitize",
                                                                              "build.log"),
                      result.stderr.splitlines())
        failed = self.failed_list(result.stderr)
        self.assertEqual(len(failed), 1, failed)
        self.assertTrue(failed[0].startswith("the build of") and "build-sanitize" in failed[0], failed)
        self.assertEqual(result.stdout.splitlines(), ["easel: 6 passed, 1 failed"])

    def test_the_driver_and_compiler_stages_run_where_they_say(self):
        result = self.run_test_script()
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(f"{self.log}.ctest-where") as f:
            where = f.read().splitlines()
        self.assertEqual(where, ["build default"] + ["build-sanitize default"] * 3 +
                         ["build softpipe", "build-clang-shared default"])
        with open(f"{self.log}.cmake") as f:
            configured = [line.split() for line in f.read().splitlines()]
        clang = [args for args in configured if os.path.join(self.tree, "build-clang-shared") in args]
        self.assertEqual(len(clang), 1, configured)
        # Later -D settings win, so the build type is the last one given.
        types = [a for a in clang[0] if a.startswith("-DCMAKE_BUILD_TYPE=")]
        self.assertEqual(types[-1], "-DCMAKE_BUILD_TYPE=Debug", clang[0])
        for wanted in ("-DBUILD_SHARED_LIBS=ON", "-DCMAKE_CXX_COMPILER=clang++", "-DCMAKE_C_COMPILER=clang",
                       "-DCMAKE_CXX_FLAGS=-Werror", "-DBUILD_TESTING=ON"):
            self.assertIn(wanted, clang[0])

    def test_a_clang_build_that_fails_is_named_and_the_stages_before_it_ran(self):
        result = self.run_test_script(FAKE_BUILD_FAILS="build-clang-shared")
        self.assertNotEqual(result.returncode, 0)
        self.assertEqual(self.labels_run(), LABELS[:5])
        failed = self.failed_list(result.stderr)
        self.assertEqual(len(failed), 1, failed)
        self.assertTrue(failed[0].startswith("the build of") and "build-clang-shared" in failed[0], failed)
        self.assertEqual(result.stdout.splitlines(), ["easel: 10 passed, 1 failed"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
