"""The window on real desktops: window managers that decorate it (openbox,
and icewm, which moves a window by its frame's corner as GNOME's mutter and
KDE's kwin do), a bare X server, a screen resized through RandR, a server
without Composite. Full screen and back returns to the same place; the
manager's close ends the sketch; desktops find the window by its WM_CLASS."""
import os
import shutil
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

EXIT_SEQUENCE = ["exit", "exitEvent", "~app"]
TRIPS = 3


def readings(p, kind):
    """The probe's "windowed X Y" or "full X Y W H" lines, as tuples of ints."""
    return [tuple(map(int, l.split()[1:])) for l in p.stderr() if l.startswith(kind + " ")]


def run_trips(test, trips=TRIPS):
    """window_probe going full screen and back `trips` times by itself; its
    windowed and full-screen readings once it has ended with status 0."""
    p = test.start("window_probe", "--trips", str(trips))
    test.assertEqual(p.wait_exit(timeout=harness.DEADLINE * 3), 0, p.stderr()[-20:])
    test.assertEqual(p.stderr()[-3:], EXIT_SEQUENCE)
    return readings(p, "windowed"), readings(p, "full")


class WindowManager:
    """Mixed into a test case with a private Xvfb: a window manager (COMMAND)
    runs on it, started as a direct child."""
    COMMAND = None

    def setUp(self):
        super().setUp()
        if shutil.which(self.COMMAND[0]) is None:
            self.fail(f"{self.COMMAND[0]} is not installed; ./scripts/test installs it")
        self.wm = subprocess.Popen(self.COMMAND, env=self.x.env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        end = time.monotonic() + harness.DEADLINE
        while True:
            with harness.XConnection(self.x.display) as x:
                if x.window_manager_runs():
                    break
            if self.wm.poll() is not None or time.monotonic() > end:
                self.fail(f"{self.COMMAND[0]} did not take over the screen (status {self.wm.poll()})")
            time.sleep(0.05)

    def tearDown(self):
        for p in self.programs:
            p.kill()
        if self.wm.poll() is None:
            self.wm.terminate()
        self.wm.wait(timeout=harness.DEADLINE)
        super().tearDown()


class WindowManagerTests(WindowManager):
    """What every window manager must get right."""

    def test_full_screen_and_back_returns_to_the_same_place(self):
        # Where the manager placed the window is where each round trip ends.
        windowed, full = run_trips(self)
        self.assertEqual(len(windowed), TRIPS + 1, windowed)
        self.assertEqual(windowed, [windowed[0]] * (TRIPS + 1))
        self.assertEqual(full, [(0, 0, 1280, 1024)] * TRIPS)

    def test_the_managers_close_ends_the_sketch(self):
        p = self.start("window_probe")
        window = int(p.wait_for(lambda lines: next((l for l in lines if l.startswith("window ")), None),
                                what="the window line", stream="stderr").split()[1])
        p.wait_for(lambda lines: "drawn" in lines, what="the first frame", stream="stderr")
        # The manager's own close: it sends WM_DELETE_WINDOW.
        harness.run_command(["wmctrl", "-i", "-c", hex(window)], env=self.x.env)
        self.assertEqual(p.wait_exit(), 0, p.stderr()[-20:])
        self.assertEqual(p.stderr()[-3:], EXIT_SEQUENCE)


class Openbox(WindowManagerTests, harness.XvfbTestCase):
    COMMAND = ["openbox"]


class Icewm(WindowManagerTests, harness.XvfbTestCase):
    COMMAND = ["icewm"]


class BareServer(harness.XvfbTestCase):
    """No window manager: the kit places the window itself."""

    def test_the_window_opens_on_the_screen_and_full_screen_covers_it_from_the_corner(self):
        windowed, full = run_trips(self, trips=2)
        self.assertEqual(windowed, [(0, 0)] * 3)
        self.assertEqual(full, [(0, 0, 1280, 1024)] * 2)

    def test_desktops_find_the_window_by_its_class_and_the_title_stays_empty(self):
        p = self.start("window_probe")
        window = harness.find_window(self.x.display, proc=p)
        p.wait_for(lambda lines: "drawn" in lines, what="the first frame", stream="stderr")
        props = harness.run_command(["xprop", "-display", self.x.display, "-id", hex(window), "WM_CLASS", "WM_NAME"])
        # xprop shows an empty title as nothing after the "=".
        self.assertEqual(props.stdout.splitlines(), ['WM_CLASS(STRING) = "window_probe", "Easel"',
                                                     'WM_NAME(STRING) = '])
        found = harness.run_command(["xdotool", "search", "--class", "^Easel$"], env=self.x.env)
        self.assertEqual([int(w) for w in found.stdout.split()], [window])
        harness.xdotool(self.x.display, "mousemove", "--window", window, 250, 250)
        harness.xdotool(self.x.display, "key", "Escape")
        self.assertEqual(p.wait_exit(), 0, p.stderr()[-20:])

    def test_a_screen_resized_through_randr_is_what_the_sketch_sees_and_fills(self):
        p = self.start("window_probe", "--queries", "--sizes", "--flip-key")
        window = harness.find_window(self.x.display, proc=p)
        # "queries X Y W H": the window's origin and the display's size.
        p.wait_for(lambda lines: "queries 0 0 1280 1024" in lines, what="the first queries", stream="stderr")
        for command in (["--newmode", "800x600", "40", "800", "840", "968", "1056", "600", "601", "605", "628"],
                        ["--addmode", "screen", "800x600"], ["--output", "screen", "--mode", "800x600"]):
            harness.run_command(["xrandr", *command], env=self.x.env)
        p.wait_for(lambda lines: "queries 0 0 800 600" in lines, what="the display's new size", stream="stderr")

        # Full screen fills the screen as it is now, and leaving it gives the
        # window back at its place and size.
        harness.xdotool(self.x.display, "mousemove", "--window", window, 250, 250)
        harness.xdotool(self.x.display, "key", "f")
        p.wait_for(lambda lines: "pass 800 600" in lines, what="a full-screen pass", stream="stderr")
        harness.xdotool(self.x.display, "key", "f")
        p.wait_for(lambda lines: lines.count("pass 500 500") == 2, what="a windowed pass again", stream="stderr")
        self.assertEqual(harness.xdisplay.window_info(self.x.display, window)[:4], (0, 0, 500, 500))
        harness.xdotool(self.x.display, "key", "Escape")
        self.assertEqual(p.wait_exit(), 0, p.stderr()[-20:])
        passes = [l for l in p.stderr() if l.startswith("pass ")]
        self.assertEqual(passes, ["pass 500 500", "pass 800 600", "pass 500 500"])


class AfterAKilledWindowManager(harness.XvfbTestCase):
    """A manager that dies without cleaning up (SIGKILL, a crash) leaves the
    root's _NET_SUPPORTING_WM_CHECK naming a window that went with it."""

    def test_a_sketch_still_starts_and_ends(self):
        wm = subprocess.Popen(["openbox"], env=self.x.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
        # The manager takes its selection before it names its check window:
        # both must be there before it dies.
        check = ["xprop", "-display", self.x.display, "-root", "_NET_SUPPORTING_WM_CHECK"]
        end = time.monotonic() + harness.DEADLINE
        while True:
            with harness.XConnection(self.x.display) as x:
                if x.window_manager_runs() and "window id #" in harness.run_command(check).stdout:
                    break
            if wm.poll() is not None or time.monotonic() > end:
                wm.kill()
                self.fail(f"openbox did not take over the screen (status {wm.poll()})")
            time.sleep(0.05)
        wm.kill()
        wm.wait(timeout=harness.DEADLINE)
        left = harness.run_command(check)
        self.assertIn("window id #", left.stdout, "the killed manager left no check window to name")

        p = self.start("window_probe")
        window = harness.find_window(self.x.display, proc=p)
        p.wait_for(lambda lines: "drawn" in lines, what="the first frame", stream="stderr")
        harness.xdotool(self.x.display, "mousemove", "--window", window, 250, 250)
        harness.xdotool(self.x.display, "key", "Escape")
        self.assertEqual(p.wait_exit(), 0, p.stderr()[-20:])
        self.assertEqual(p.stderr()[-3:], EXIT_SEQUENCE)


class WithoutComposite(unittest.TestCase):
    """The harness on an X server without Composite, where nothing keeps a
    copy of a window's contents: pictures are read from what the screen
    shows, which needs the window wholly on the screen."""

    def setUp(self):
        self.x = harness.Xvfb(options=("-extension", "Composite"))

    def tearDown(self):
        self.x.stop()

    def test_pictures_with_auto_clear_off_are_read_and_the_run_says_what_is_missing(self):
        extensions = harness.run_command(["xdpyinfo", "-display", self.x.display]).stdout
        self.assertNotIn("Composite", extensions)
        # (program, tests, driver): the harness's own readback, and the trails
        # example, whose auto-clear is off, also on Mesa's softpipe, which
        # reads the front buffer back from the server.
        rows = [("easel_harness_tests", "Readback.*", None),
                ("easel_example_tests", "TrailsExample.*", None),
                ("easel_example_tests", "TrailsExample.*", "softpipe")]
        for program, tests, driver in rows:
            with self.subTest(program=program, tests=tests, driver=driver):
                env = dict(self.x.env)
                if driver is not None:
                    env["GALLIUM_DRIVER"] = driver
                run = subprocess.run([harness.program_path(program), f"--gtest_filter={tests}"], env=env,
                                     capture_output=True, text=True, timeout=harness.DEADLINE * 3)
                self.assertEqual(run.returncode, 0, (run.stdout + run.stderr)[-3000:])
                self.assertIn("easel::testing: the X server has no Composite extension", run.stderr)


if __name__ == "__main__":
    unittest.main()
