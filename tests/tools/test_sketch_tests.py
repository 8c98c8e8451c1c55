"""A sketch's own tests, as new-sketch makes them (the application in NAME.h,
main in NAME.cpp, the test in NAME_test.cpp, wired into ctest by
easel_discover_tests: each GoogleTest case a ctest test in a process of its
own), built
against the kit's source tree and against an installed kit, where no X
server can be had (the cases are listed when ctest runs), and run by ctest on
a private Xvfb that easel-with-display starts when there is no display, or
on the display given. The test must pass, and fail, saying why, once the
sketch's draw draws nothing; also where DISPLAY names a display no server
listens on. Also the wrapper's own promises: the command's status, no
server left behind, a private server where the display given has none."""
import os
import shlex
import unittest

import sketch_kit
from sketch_kit import JOBS, harness, run, setUpModule, tearDownModule  # noqa: F401

WRAPPER = os.path.join(sketch_kit.SOURCE_DIR, "scripts", "easel-with-display")
# Displays no server listens on, in each form DISPLAY takes: Xvfb -displayfd
# counts up from the lowest free number, and no X server listens on TCP port
# 6000 + 5999.
STALE_DISPLAYS = [":64999", ":64999.0", "unix:64999", "127.0.0.1:5999"]
SKETCH = "chaser"
CASES = ["TheSquareReachesThePointer", "SpaceChangesTheColourAndThreePressesBringItBack", "EscapeEndsTheSketch"]


def without_display():
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    return env


def without_x_server():
    """No DISPLAY, and an Xvfb first on PATH that only notes that it was
    started and fails; returns the environment and the note's path."""
    folder = sketch_kit.work.path("no-x-server")
    os.makedirs(folder, exist_ok=True)
    note = os.path.join(folder, "started")
    stand_in = os.path.join(folder, "Xvfb")
    with open(stand_in, "w") as f:
        f.write(f"#!/bin/sh\necho \"$@\" >>{shlex.quote(note)}\nexit 1\n")
    os.chmod(stand_in, 0o755)
    env = without_display()
    env["PATH"] = folder + os.pathsep + env.get("PATH", "")
    return env, note


def with_stale_display(display=STALE_DISPLAYS[0]):
    """A DISPLAY left behind by a server that has gone (an ssh session ended, an Xvfb stopped)."""
    return dict(without_display(), DISPLAY=display)


class SketchTests(unittest.TestCase):
    def build(self, name, *options):
        """Makes the sketch and builds it, its tests included, where no X
        server can be started: building them must not need one."""
        folder = sketch_kit.work.make_sketch(SKETCH, sketch_kit.work.path(name))
        build_dir = os.path.join(folder, "build")
        env, note = without_x_server()
        run(["cmake", "-S", folder, "-B", build_dir, *options], env=env)
        run(["cmake", "--build", build_dir, "-j", JOBS], env=env)
        self.assertFalse(os.path.exists(note), "building the sketch's tests started an X server")
        return folder, build_dir

    def ctest(self, build_dir, env):
        # Verbose, so that what the test binary printed shows on a pass too.
        return run(["ctest", "--test-dir", build_dir, "-V"], env=env, check=False)

    def assert_one_process_per_case(self, result):
        self.assertEqual(result.returncode, 0, result.stdout[-3000:])
        for case in CASES:
            with self.subTest(case=case):
                self.assertRegex(result.stdout, rf"Test +#\d+: {SKETCH}\.{case} \.+ +Passed")
        # Each process ran one case: a test binary run whole would say 3.
        self.assertEqual(result.stdout.count("[  PASSED  ] 1 test."), len(CASES), result.stdout[-3000:])
        self.assertIn(f"100% tests passed, 0 tests failed out of {len(CASES)}", result.stdout)

    def test_pass_then_fail_when_draw_draws_nothing(self):
        folder, build_dir = self.build("source-tree", f"-DEASEL_SOURCE_DIR={sketch_kit.SOURCE_DIR}")
        passed = self.ctest(build_dir, without_display())
        self.assert_one_process_per_case(passed)
        # A DISPLAY with no server behind it: a private one instead.
        stale = self.ctest(build_dir, with_stale_display())
        self.assert_one_process_per_case(stale)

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
        self.assert_one_process_per_case(passed)


class WithDisplay(unittest.TestCase):
    def test_status_passes_through_and_the_private_server_ends(self):
        # The command names the wrapper's Xvfb: the child of its parent, the
        # wrapper's shell, that is an Xvfb.
        servers = ("import os, sys\n"
                   "for pid in filter(str.isdigit, os.listdir('/proc')):\n"
                   "    try:\n"
                   "        stat = open(f'/proc/{pid}/stat').read()\n"
                   "    except OSError:\n"
                   "        continue\n"
                   "    name, rest = stat[stat.index('(') + 1:stat.rindex(')')], stat[stat.rindex(')') + 2:].split()\n"
                   "    if name == 'Xvfb' and rest[1] == sys.argv[1]:\n"
                   "        print(pid)\n")
        result = run([WRAPPER, "sh", "-c", 'echo "$DISPLAY"; xdpyinfo >/dev/null || exit 9; '
                      'python3 -c "$0" "$PPID"; exit 3', servers], env=without_display(), check=False)
        self.assertEqual(result.returncode, 3, result.stderr)
        display, *pids = result.stdout.split()
        self.assertRegex(display, r"^:\d+$")
        self.assertEqual(len(pids), 1, result.stdout)
        # The server is gone once the wrapper has returned. Not asked through
        # its display number: tests beside this one start servers that may
        # take the number as soon as it is free.
        try:
            with open(f"/proc/{pids[0]}/stat") as f:
                still = "(Xvfb)" in f.read()
        except OSError:
            still = False
        self.assertFalse(still, f"the Xvfb of {display} (pid {pids[0]}) is still running")

    def test_a_display_given_is_used(self):
        x = harness.Xvfb()
        try:
            result = run([WRAPPER, "sh", "-c", 'echo "$DISPLAY"'], env=x.env)
        finally:
            x.stop()
        self.assertEqual(result.stdout.strip(), x.display)

    def test_a_display_no_server_listens_on_gives_way_to_a_private_one_and_says_so(self):
        for stale in STALE_DISPLAYS:
            with self.subTest(display=stale):
                result = run([WRAPPER, "sh", "-c", 'echo "$DISPLAY"; xdpyinfo >/dev/null || exit 9'],
                             env=with_stale_display(stale), check=False)
                self.assertEqual(result.returncode, 0, result.stderr)
                display = result.stdout.strip()
                self.assertRegex(display, r"^:\d+$")
                self.assertEqual(result.stderr.splitlines(),
                                 [f'easel-with-display: no X server listens on DISPLAY "{stale}"; running on a '
                                  f'private Xvfb, "{display}", instead'])

    def test_no_command_prints_usage(self):
        result = run([WRAPPER], check=False)
        self.assertEqual(result.returncode, 2)
        self.assertIn("usage:", result.stderr)


if __name__ == "__main__":
    unittest.main()
