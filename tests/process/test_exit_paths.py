"""Every way a running sketch ends runs the exit handler exactly once: the
application's exit, then exitEvent, then its destructor, with the status the
path calls for and nothing else on standard error, so a sanitizer report from
a sanitized build fails the test too.

Run from a sanitized build directory (ASAN_OPTIONS=detect_leaks=0, since
Mesa's unloaded driver shows as a leak) to check the ends under AddressSanitizer
and UndefinedBehaviorSanitizer."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from ending_rows import close, destroy, escape  # noqa: E402

EXIT_HANDLER = ["exit", "exitEvent", "~app"]

PATHS = [("Escape", escape), ("closing the window", close), ("the window destroyed by another client", destroy)]


class ExitPaths(harness.XvfbTestCase):

    def start_probe(self, *args):
        p = self.start("exit_probe", *args)
        line = p.wait_for(lambda lines: next((l for l in lines if l.startswith("window ")), None),
                          what="the probe's window line", stream="stderr")
        return p, int(line.split()[1])

    def wait_first_frame(self, p, window):
        """Until the window shows the sketch's grey: the main loop runs and the
        close notification and the window watch are installed."""
        def grey_shown(_lines):
            try:
                return harness.capture(self.x.display, window).pixel(250, 250) == (30, 30, 30)
            except Exception:  # not viewable yet
                return False
        p.wait_for(grey_shown, what="the first frame")

    def test_each_path_runs_the_exit_handler_once_with_status_0(self):
        for name, end in PATHS:
            with self.subTest(path=name):
                p, window = self.start_probe()
                self.assertEqual(window, harness.find_window(self.x.display, proc=p))
                p.wait_for(lambda lines: "drawn" in lines, what="the first frame", stream="stderr")
                end(self, p, window)
                self.assertEqual(p.wait_exit(), 0, p.stderr())
                self.assertEqual(p.stderr(), [f"window {window}", "drawn"] + EXIT_HANDLER)
                self.assertEqual(p.stdout_bytes(), b"")

    def test_the_sketch_itself_ends_silently_with_status_0(self):
        for name, end in PATHS:
            with self.subTest(path=name):
                p = self.start("followers")
                window = harness.find_window(self.x.display, proc=p)
                self.wait_first_frame(p, window)
                end(self, p, window)
                self.assertEqual(p.wait_exit(), 0, p.stderr())
                self.assertEqual(p.stderr(), [])
                self.assertEqual(p.stdout_bytes(), b"")

    def test_an_exit_the_application_calls_keeps_its_status(self):
        # freeglut's own teardown calls the close notification after the exit
        # handler; that must not turn the application's status into 0.
        p, window = self.start_probe("--exit-code", "3")
        self.assertEqual(p.wait_exit(), 3, p.stderr())
        self.assertEqual(p.stderr(), [f"window {window}", "drawn"] + EXIT_HANDLER)
        self.assertEqual(p.stdout_bytes(), b"")


class ExitDrawing(harness.XvfbTestCase):
    """exit may still draw, even a shape the driver has never compiled, on
    every path, though it runs from exit processing: the driver's compiler
    registers its own exit-time cleanup with its first compile, which comes
    before the kit's exit handler is registered, so that cleanup runs after
    the application's exit. Registered after it (by the first frames), it
    ran first and the new shape crashed inside the compiler."""

    def test_exit_draws_a_new_kind_of_shape_on_every_path(self):
        paths = [(name, (), end, 0) for name, end in PATHS] + [
            ("SIGTERM", (), lambda test, p, window: p.proc.terminate(), -15),
            ("the sketch's own exit(3)", ("--exit-in", "update", "3"), None, 3),
        ]
        for name, args, end, status in paths:
            for run in range(3):
                with self.subTest(path=name, run=run):
                    p = self.start("ending_probe", "--exit-draws", *args)
                    # The sketch's own exit may come before the window can be looked for.
                    first = p.wait_for(lambda lines: next((l for l in lines if l.startswith("window ")), None),
                                       what="the window line", stream="stderr")
                    window = int(first.split()[1])
                    p.wait_for(lambda lines: "draw 3" in lines, what="three frames", stream="stderr")
                    if end is not None:
                        end(self, p, window)
                    code = p.wait_exit()
                    self.assertEqual(code, status, p.stderr()[-6:])
                    ending = [l for l in p.stderr() if not l.startswith(("draw ", "window "))]
                    # Once the window is gone no context is current, so that
                    # Mesa does not draw into buffers sized by a query that
                    # failed; the window's other endings still draw.
                    drew = "exit drew without a context" if name.startswith("the window destroyed") else "exit drew"
                    # The program's own handlers in the order of their registration: the one
                    # registered in setup, after ofStartApp, first; the signal's path included.
                    self.assertEqual(ending, ["setup's atexit", "exit", drew, "exitEvent", "~app", "own atexit"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
