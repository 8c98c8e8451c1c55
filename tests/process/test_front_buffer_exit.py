"""A sketch that draws to the front buffer (auto-clear off: the trails
example) ends cleanly on both of Mesa's software drivers, whichever way it
ends: Mesa 25.0's softpipe corrupted the heap at exit after front-buffer
drawing (status 134 or 139, "double free or corruption"). The kit leaves the
front buffer before freeglut's teardown; a preloaded shim says which buffer
GL draws into at the moment freeglut destroys the context, which shows the
mend at work on a Mesa that would survive without it."""
import os
import signal
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

INK = (255, 170, 40)  # the trails example's square
GL_BACK = 0x405
FAREWELL = f"context goes with draw buffer {GL_BACK:#x}"


class FrontBufferAtExit(harness.XvfbTestCase):

    def start_with_shim(self, program, args, driver):
        shim = os.path.join(harness.APPS_DIR, "libcontext_farewell.so")
        asan = os.environ.get("ASAN_OPTIONS", "")
        return self.start(program, *args,
                          env={"GALLIUM_DRIVER": driver, "LD_PRELOAD": shim,
                               # A sanitized build wants its runtime first among the libraries.
                               "ASAN_OPTIONS": (asan + ":" if asan else "") + "verify_asan_link_order=0"})

    def start_trails(self, driver):
        p = self.start_with_shim(os.path.join("examples", "trails"), (), driver)
        window = harness.find_window(self.x.display, proc=p)
        # The kit clears the first frames after drawing; the square shows
        # once frames draw to the front buffer and stay.
        end = time.monotonic() + harness.DEADLINE
        while time.monotonic() < end:
            shown = harness.xdisplay.picture(self.x.display, window)
            if shown is not None and INK in shown.colours():
                return p, window
            if p.proc.poll() is not None:
                self.fail(f"trails ended ({p.proc.returncode}) before drawing; stderr: {p.stderr()}")
            time.sleep(0.02)
        self.fail(f"trails drew nothing to its window; stderr: {p.stderr()}")

    def start_probe(self, args, driver):
        p = self.start_with_shim("exit_probe", args, driver)
        # Every pass draws to the front buffer, the first one too.
        p.wait_for(lambda lines: "drawn" in lines, what="the first frame", stream="stderr")
        return p, int(next(l for l in p.stderr() if l.startswith("window ")).split()[1])

    def test_every_way_out_leaves_the_front_buffer_and_ends_cleanly(self):
        def escape(p, window):
            harness.xdotool(self.x.display, "mousemove", "--window", window, 250, 250, "key", "Escape")

        def close(p, window):
            harness.send_wm_delete(self.x.display, window)

        def terminate(p, window):
            p.proc.send_signal(signal.SIGTERM)

        def nothing(p, window):
            pass  # the probe calls exit itself

        auto_clear_off = ("--no-auto-clear",)
        rows = [
            # (what draws to the front, program and its options, way out, driver, status)
            ("trails (auto-clear off)", None, "Escape", escape, "softpipe", 0),
            ("auto-clear off", auto_clear_off, "the window manager's close", close, "softpipe", 0),
            ("auto-clear off", auto_clear_off, "SIGTERM", terminate, "softpipe", -signal.SIGTERM),
            ("auto-clear off", auto_clear_off + ("--exit-code", "3"), "the program's exit(3)", nothing,
             "softpipe", 3),
            ("auto-clear off", auto_clear_off + ("--exit-code", "3", "--from-thread"),
             "the program's exit(3) from another thread", nothing, "softpipe", 3),
            ("the sketch's own GL_FRONT, kept", ("--front-buffer",), "Escape", escape, "softpipe", 0),
            ("trails (auto-clear off)", None, "Escape", escape, "llvmpipe", 0),
        ]
        for front, args, way, end, driver, status in rows:
            with self.subTest(front=front, way=way, driver=driver):
                p, window = self.start_trails(driver) if args is None else self.start_probe(args, driver)
                end(p, window)
                self.assertEqual(p.wait_exit(), status, p.stderr()[-20:])
                lines = p.stderr()
                # Once, as freeglut's teardown destroys the context: after the
                # probe's exit, exitEvent and destructor.
                self.assertEqual([l for l in lines if l.startswith("context goes")], [FAREWELL], lines)
                self.assertEqual(lines[-1], FAREWELL, lines)
                if args is not None:
                    self.assertEqual(lines[-4:-1], ["exit", "exitEvent", "~app"], lines)
                self.assertEqual(p.output(), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
