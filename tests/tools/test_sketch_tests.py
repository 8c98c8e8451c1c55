"""A sketch's own tests, as new-sketch makes them (the application in NAME.h,
main in NAME.cpp, the test in NAME_test.cpp, wired into ctest), built
against the kit's source tree and against an installed kit, run by ctest on
a private Xvfb that easel-with-display starts when there is no display, or
on the display given. The test must pass, and fail, saying why, once the
sketch's draw draws nothing. Also the wrapper's own promises: the command's
status, and no server left behind."""
import os
import shutil
import stat
import tempfile
import unittest

import sketch_kit
from sketch_kit import JOBS, harness, run, setUpModule, tearDownModule  # noqa: F401

WRAPPER = os.path.join(sketch_kit.SOURCE_DIR, "scripts", "easel-with-display")
SKETCH = "chaser"


def without_display():
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    return env


class SketchTests(unittest.TestCase):
    def build(self, name, *options):
        folder = sketch_kit.work.make_sketch(SKETCH, sketch_kit.work.path(name))
        build_dir = os.path.join(folder, "build")
        run(["cmake", "-S", folder, "-B", build_dir, *options])
        run(["cmake", "--build", build_dir, "-j", JOBS])
        return folder, build_dir

    def ctest(self, build_dir, env):
        # Verbose, so that what the test binary printed shows on a pass too.
        return run(["ctest", "--test-dir", build_dir, "-V"], env=env, check=False)

    def test_pass_then_fail_when_draw_draws_nothing(self):
        folder, build_dir = self.build("source-tree", f"-DEASEL_SOURCE_DIR={sketch_kit.SOURCE_DIR}")
        passed = self.ctest(build_dir, without_display())
        self.assertEqual(passed.returncode, 0, passed.stdout[-3000:])
        self.assertIn("[  PASSED  ] 3 tests.", passed.stdout)

        header = os.path.join(folder, f"{SKETCH}.h")
        with open(header) as f:
            text = f.read()
        drawing = "    ofDrawRect(x, y, 40.0f, 40.0f);\n"
        self.assertIn(drawing, text)
        with open(header, "w") as f:
            f.write(text.replace(drawing, ""))
        run(["cmake", "--build", build_dir, "-j", JOBS])
        failed = self.ctest(build_dir, without_display())
        self.assertNotEqual(failed.returncode, 0, failed.stdout[-3000:])
        self.assertIn("no square at (400, 120)", failed.stdout)
        self.assertIn("FAILED  ] " + SKETCH + ".TheSquareReachesThePointer", failed.stdout)
        self.assertIn("FAILED  ] " + SKETCH + ".SpaceChangesTheColourAndThreePressesBringItBack", failed.stdout)

    def test_installed_kit_on_the_display_given(self):
        with open(os.path.join(harness.BIN_DIR, "CMakeCache.txt")) as f:
            if "-fsanitize" in f.read():
                self.skipTest("the kit under test is built with sanitizers, which a plain sketch cannot link")
        _folder, build_dir = self.build("installed", f"-DCMAKE_PREFIX_PATH={sketch_kit.work.prefix}")
        x = harness.Xvfb()
        try:
            passed = self.ctest(build_dir, x.env)
        finally:
            x.stop()
        self.assertEqual(passed.returncode, 0, passed.stdout[-3000:])
        self.assertIn("[  PASSED  ] 3 tests.", passed.stdout)


class WithDisplay(unittest.TestCase):
    def test_status_passes_through_and_the_private_server_ends(self):
        # The server is known by its process, not by its display number:
        # once it is gone, a server started by a test running beside this one
        # may take the same number at once. A stand-in first on PATH notes
        # the pid and becomes the real Xvfb.
        real = shutil.which("Xvfb")
        folder = tempfile.mkdtemp(prefix="easel-xvfb-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        pids = os.path.join(folder, "pids")
        stand_in = os.path.join(folder, "Xvfb")
        with open(stand_in, "w") as f:
            f.write(f'#!/bin/sh\necho $$ >> "{pids}"\nexec "{real}" "$@"\n')
        os.chmod(stand_in, os.stat(stand_in).st_mode | stat.S_IXUSR)
        env = without_display()
        env["PATH"] = folder + os.pathsep + env.get("PATH", "")
        result = run([WRAPPER, "sh", "-c", 'echo "$DISPLAY"; xdpyinfo >/dev/null || exit 9; exit 3'],
                     env=env, check=False)
        self.assertEqual(result.returncode, 3, result.stderr)
        self.assertRegex(result.stdout.strip(), r"^:\d+$")
        with open(pids) as f:
            started = [int(pid) for pid in f.read().split()]
        self.assertEqual(len(started), 1, started)
        # The server is gone (ended and waited for) once the wrapper has returned.
        with self.assertRaises(ProcessLookupError, msg=f"Xvfb {started[0]} still runs"):
            os.kill(started[0], 0)

    def test_a_display_given_is_used(self):
        x = harness.Xvfb()
        try:
            result = run([WRAPPER, "sh", "-c", 'echo "$DISPLAY"'], env=x.env)
        finally:
            x.stop()
        self.assertEqual(result.stdout.strip(), x.display)

    def test_no_command_prints_usage(self):
        result = run([WRAPPER], check=False)
        self.assertEqual(result.returncode, 2)
        self.assertIn("usage:", result.stderr)


if __name__ == "__main__":
    unittest.main()
