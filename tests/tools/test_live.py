"""easel-live as a user runs it: the installed command on the sketch
new-sketch made, built against the test build's installed kit, under a
private Xvfb. Saving a source (in place, or by renaming a new file over it)
shows the new code in the same window, at its place; a build error keeps
the old picture, shows the compiler's output with its first error first and
names the place in the window's title until a build succeeds, and a build
that does not load names the missing symbol there; an exception
in the new draw keeps the window; a crash is followed by a restart at the
same place and size after the next successful build; Escape and closing the
window end live mode with status 0, Ctrl-C by the signal. A sketch written
before the live target needs one line, which easel-live names."""
import os
import re
import signal
import subprocess
import threading
import time
import unittest

import sketch_kit
from sketch_kit import harness, setUpModule, tearDownModule  # noqa: F401

NAME = "drift"


def top_windows(display):
    with harness.XConnection(display) as server:
        return server.top_level_windows()


def colour_of(display, window, x, y):
    with harness.XConnection(display) as server:
        value = server.pixel(window, x, y)
    return None if value is None else ((value >> 16) & 255, (value >> 8) & 255, value & 255)


class LiveSketch:
    """easel-live on the sketch, its lines collected; the sketch's window."""

    def __init__(self, case):
        self.case = case
        self.display = case.x.display
        self.proc = subprocess.Popen([os.path.join(sketch_kit.work.prefix, "bin", "easel-live"), case.folder],
                                     env=dict(case.x.env, EASEL_JOBS=sketch_kit.JOBS), stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.lines = []
        self._lock = threading.Lock()
        threading.Thread(target=self._read, daemon=True).start()
        self.window = self.wait_window()

    def _read(self):
        for line in self.proc.stdout:
            with self._lock:
                self.lines.append(line.rstrip("\n"))

    def output(self):
        with self._lock:
            return list(self.lines)

    def until(self, predicate, what):
        end = time.monotonic() + harness.DEADLINE * 2
        while time.monotonic() < end:
            found = predicate()
            if found:
                return found
            if self.proc.poll() is not None:
                self.case.fail(f"easel-live ended ({self.proc.returncode}) before {what}: {self.output()[-30:]}")
            time.sleep(0.02)
        self.case.fail(f"no {what}: {self.output()[-30:]}")

    def wait_window(self):
        """The sketch's window (the root's one child without a window manager)."""
        def one():
            with harness.XConnection(self.display) as x:
                windows = [w for w in x.top_level_windows() if x.info(w) and x.info(w).viewable]
            return windows[0] if len(windows) == 1 else None
        return self.until(one, "the sketch's window")

    def wait_colour(self, rgb, x=480, y=480):
        self.until(lambda: colour_of(self.display, self.window, x, y) == rgb, f"{rgb} at ({x}, {y})")

    def wait_line(self, text, after=0):
        """The index of the first line at `after` or later that contains text."""
        def found():
            lines = self.output()
            return next((i + 1 for i in range(after, len(lines)) if text in lines[i]), None)
        return self.until(found, repr(text)) - 1

    def title(self):
        return harness.xdisplay.window_title(self.display, self.window)

    def info(self):
        return harness.xdisplay.window_info(self.display, self.window)

    def wait_exit(self):
        return self.proc.wait(timeout=harness.DEADLINE)

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


class LiveMode(harness.XvfbTestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = sketch_kit.work.make_sketch(NAME, sketch_kit.work.path(NAME))
        cls.header_path = os.path.join(cls.folder, f"{NAME}.h")
        with open(cls.header_path) as f:
            cls.original = f.read()

    def setUp(self):
        super().setUp()
        self.save(self.original)
        self.live = None

    def tearDown(self):
        if self.live is not None:
            self.live.kill()
        super().tearDown()
        self.save(self.original)

    def save(self, text, by_rename=False):
        """Writes the header as an editor saves it: in place, or as a new
        file renamed over the old one."""
        if by_rename:
            temporary = self.header_path + ".tmp~"
            with open(temporary, "w") as f:
                f.write(text)
            os.rename(temporary, self.header_path)
        else:
            with open(self.header_path, "w") as f:
                f.write(text)

    def with_background(self, rgb, text=None):
        return re.sub(r"ofSetBackground\(\d+, \d+, \d+\)", "ofSetBackground({}, {}, {})".format(*rgb),
                      text if text is not None else self.original)

    def in_draw(self, line, text):
        return text.replace("void draw() override {", "void draw() override {\n    " + line, 1)

    def start(self):
        self.live = LiveSketch(self)
        self.live.wait_colour((30, 30, 30))
        return self.live

    def test_saves_show_in_the_same_window_at_its_place_and_escape_ends_with_0(self):
        live = self.start()
        harness.xdotool(self.x.display, "windowmove", live.window, 60, 40)
        live.until(lambda: (live.info().left, live.info().top) == (60, 40), "the window at (60, 40)")
        self.save(self.with_background((0, 120, 0)))
        live.wait_colour((0, 120, 0))
        self.save(self.with_background((120, 0, 90)), by_rename=True)
        live.wait_colour((120, 0, 90))
        self.assertEqual(live.wait_window(), live.window)
        info = live.info()
        self.assertEqual((info.left, info.top, info.width, info.height), (60, 40, 500, 500))
        self.assertEqual(len([l for l in live.output() if "the new code is on screen" in l]), 2, live.output())
        harness.xdotool(self.x.display, "mousemove", "--window", live.window, 250, 250, "key", "Escape")
        self.assertEqual(live.wait_exit(), 0, live.output()[-20:])

    def test_a_build_error_keeps_the_picture_and_names_its_place_in_the_title(self):
        live = self.start()
        self.save(self.with_background((0, 0, 140)))
        live.wait_colour((0, 0, 140))
        broken = self.with_background((140, 140, 0)).replace("x += (", "x += speed * (", 1)
        line = broken.splitlines().index(next(l for l in broken.splitlines() if "speed" in l)) + 1
        seen = len(live.output())
        self.save(broken)
        live.until(lambda: live.title() == f"build failed: {NAME}.h:{line}", "the title naming the error")
        first = live.wait_line("easel-live: the build failed; its first error:", after=seen)
        whole = live.wait_line("easel-live: the whole output of the build:", after=first)
        out = live.output()
        # The error, its context and code lines, before the whole output.
        errors = [l for l in out[first + 1:whole] if ": error:" in l]
        self.assertEqual(len(errors), 1, out[first:whole])
        self.assertRegex(errors[0], rf"^{re.escape(self.header_path)}:{line}:\d+: error: .*speed")
        self.assertIn(errors[0], out[whole:])
        self.assertEqual(colour_of(self.x.display, live.window, 480, 480), (0, 0, 140))
        # Still said after another failed save; gone with the next good one.
        self.save(broken + "\n")
        live.wait_line("easel-live: the build failed", after=first + 1)
        self.assertEqual(live.title(), f"build failed: {NAME}.h:{line}")
        self.save(self.with_background((140, 140, 0)))
        live.wait_colour((140, 140, 0))
        live.until(lambda: live.title() == "", "the sketch's own (empty) caption again")
        harness.send_wm_delete(self.x.display, live.window)
        self.assertEqual(live.wait_exit(), 0, live.output()[-20:])

    def test_a_build_that_does_not_load_keeps_the_picture_and_says_why_in_the_title(self):
        live = self.start()
        self.save(self.with_background((0, 70, 140)))
        live.wait_colour((0, 70, 140))
        # Compiles and links as a module, whose symbols may wait for the
        # loader, which then finds the one the build never defined.
        unloadable = self.in_draw("drawStar(x, y);", self.with_background((140, 70, 0)).replace(
            "class ", "void drawStar(float x, float y);\n\nclass ", 1))
        self.save(unloadable)
        live.until(lambda: live.title() == "build failed: undefined symbol: drawStar(float, float)",
                   "the title naming the missing function")
        live.wait_line("the new build does not load (undefined symbol: drawStar(float, float))")
        self.assertEqual(colour_of(self.x.display, live.window, 480, 480), (0, 70, 140))
        self.save(self.with_background((140, 70, 0)))
        live.wait_colour((140, 70, 0))
        live.until(lambda: live.title() == "", "the sketch's own caption again")
        harness.xdotool(self.x.display, "mousemove", "--window", live.window, 250, 250, "key", "Escape")
        self.assertEqual(live.wait_exit(), 0, live.output()[-20:])

    def test_an_exception_in_the_new_draw_keeps_the_window_until_the_next_build(self):
        live = self.start()
        # The frame count goes on across builds: the build counts its own.
        throwing = self.in_draw('static int drawn = 0;\n    if (++drawn > 2) throw std::runtime_error("drawn wrong");',
                                "#include <stdexcept>\n" + self.with_background((90, 0, 0)))
        self.save(throwing)
        live.wait_line("easel: exception from draw: drawn wrong")
        live.wait_line("the window keeps its last picture")
        self.assertEqual(live.wait_window(), live.window)
        self.assertEqual(colour_of(self.x.display, live.window, 480, 480), (90, 0, 0))
        self.save(self.with_background((0, 90, 90)))
        live.wait_colour((0, 90, 90))
        self.assertEqual(live.wait_window(), live.window)
        live.proc.send_signal(signal.SIGINT)
        self.assertEqual(live.wait_exit(), -signal.SIGINT, live.output()[-20:])
        self.assertEqual(top_windows(self.x.display), [], "the sketch's window outlived live mode")

    def test_a_crash_is_followed_by_a_restart_at_the_same_place_after_the_next_build(self):
        live = self.start()
        # The first frame reshapes the window to its own size, which freeglut
        # carries out a few frames later: a size set before that is undone,
        # so it is set again until it holds.
        asked = [0.0]

        def moved():
            info = live.info()
            if info and (info.left, info.top, info.width, info.height) == (150, 100, 400, 300):
                return True
            if time.monotonic() - asked[0] > 0.5:
                asked[0] = time.monotonic()
                harness.xdotool(self.x.display, "windowmove", live.window, 150, 100,
                                "windowsize", live.window, 400, 300)
            return False

        live.until(moved, "the window moved")
        # A build that runs tells easel-live where the window is now.
        self.save(self.with_background((0, 60, 0)))
        live.wait_colour((0, 60, 0), 380, 280)
        crashing = self.in_draw("static int drawn = 0;\n    if (++drawn > 2) std::raise(SIGSEGV);",
                                "#include <csignal>\n" + self.with_background((60, 0, 0)))
        self.save(crashing)
        live.wait_line("the sketch crashed (SIGSEGV, signal 11)")
        live.until(lambda: not top_windows(self.x.display), "the window gone")
        self.save(self.with_background((0, 0, 60)))
        live.window = live.wait_window()
        live.wait_colour((0, 0, 60), 380, 280)
        info = live.info()
        self.assertEqual((info.left, info.top, info.width, info.height), (150, 100, 400, 300))
        harness.xdotool(self.x.display, "mousemove", "--window", live.window, 200, 150, "key", "Escape")
        self.assertEqual(live.wait_exit(), 0, live.output()[-20:])


class SketchWrittenBefore(unittest.TestCase):
    def test_it_needs_the_one_line_easel_live_names(self):
        folder = sketch_kit.work.make_sketch("older", sketch_kit.work.path("older"))
        cmake_lists = os.path.join(folder, "CMakeLists.txt")
        with open(cmake_lists) as f:
            text = f.read()
        self.assertIn("easel_live(older)\n", text)
        with open(cmake_lists, "w") as f:
            f.write(text.replace("easel_live(older)\n", ""))
        command = [os.path.join(sketch_kit.work.prefix, "bin", "easel-live"), folder]
        refused = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                 timeout=harness.DEADLINE * 4)
        self.assertEqual(refused.returncode, 2, refused.stderr)
        self.assertIn("add the line easel_live(NAME) after add_executable(NAME ...) (see docs/live.md)",
                      refused.stderr)
        # The line back, the folder configured before it: easel-live runs it.
        with open(cmake_lists, "a") as f:
            f.write("easel_live(older)\n")
        with harness.Xvfb() as server:
            live = subprocess.Popen(command, env=dict(os.environ, DISPLAY=server.display), stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            try:
                window = harness.xdisplay.find_window(server.display, timeout=harness.DEADLINE * 4, program=live)
                harness.xdotool(server.display, "mousemove", "--window", window, 250, 250, "key", "Escape")
                self.assertEqual(live.wait(timeout=harness.DEADLINE), 0)
            finally:
                if live.poll() is None:
                    live.kill()
                    live.wait()
                live.stderr.close()


if __name__ == "__main__":
    unittest.main(verbosity=2)
