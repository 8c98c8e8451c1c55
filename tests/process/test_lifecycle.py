"""Start-up order and the ways a kit process ends, watched through the probe
application's journal, its standard output and its exit status."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

MOUSE_ENTRIES = ("onMouse", "mouseMoveEvent", "mouseDragEvent", "mouseDownEvent", "mouseUpEvent")
FRAMES = 8  # display passes the probe journals


def pairs_ok(entries, first, second):
    """Every entry starting with `first` is followed at once by one starting with `second`."""
    return all(i + 1 < len(entries) and entries[i + 1].startswith(second)
               for i, e in enumerate(entries) if e.split()[0] == first)


class StartUp(harness.ProbeTestCase):

    def test_setup_then_first_update_then_events_then_frames(self):
        p = self.start_probe("--frames", str(FRAMES))
        self.wait_entry(p, f"drawEvent {FRAMES}")
        entries = self.entries(p)

        self.assertEqual(p.window, harness.find_window(self.x.display), "the probe names the kit's real window")
        self.assertEqual(entries[1:5], ["setup", "update", "setupEvent", "updateEvent"], entries[:10])
        self.assertEqual(entries.count("setup"), 1)
        self.assertEqual(entries.count("setupEvent"), 1)

        running = entries[5:]
        draws = [int(e.split()[1]) for e in running if e.startswith("draw ")]
        self.assertEqual(draws, list(range(1, FRAMES + 1)), running)
        # Each handler call is followed at once by its event: draw k by drawEvent k.
        self.assertTrue(pairs_ok(running, "draw", "drawEvent"), running)
        self.assertTrue(all(e.split()[1] == running[i + 1].split()[1]
                            for i, e in enumerate(running) if e.startswith("draw ")), running)
        self.assertTrue(pairs_ok(running, "update", "updateEvent"), running)
        # Between two display passes the idle tick ran at least once.
        positions = [i for i, e in enumerate(running) if e.startswith("draw ")]
        for a, b in zip(positions, positions[1:]):
            self.assertIn("update", running[a:b], f"no idle update between passes: {running[a:b]}")
        # Nothing but frame traffic and the first reshape while nobody touches the window.
        allowed = ("update", "updateEvent", "draw", "drawEvent", "onResize", "resizeEvent")
        self.assertEqual([e for e in running if e.split()[0] not in allowed], [], running)

    def test_pointer_motion_before_the_first_pass_is_dropped(self):
        # The probe warps the pointer into the window from setup, so motion is
        # already queued when GLUT's loop first runs, before any display pass.
        p = self.start_probe("--early-motion", "--frames", str(FRAMES))
        first_draw = self.wait_entry(p, "drawEvent 1")
        entries = self.entries(p)
        self.assertIn("early-motion queued", entries)
        early = entries[:first_draw]
        self.assertEqual([e for e in early if e.startswith(MOUSE_ENTRIES)], [], early)
        self.assertEqual(entries[first_draw - 1], "draw 1 @0,0", "mouseX/mouseY untouched by dropped motion")

        # After the first pass the same wiring delivers motion.
        harness.xdotool(self.x.display, "mousemove", "--window", p.window, 123, 45)
        self.wait_entry(p, "mouseMoveEvent 123 45 0", after=first_draw)


class Ending(harness.ProbeTestCase):

    def assert_clean_exit_tail(self, p, entries, with_app=True):
        tail = ["exit", "exitEvent", "~app"] if with_app else ["exitEvent"]
        got = [e.split()[0] for e in entries[-len(tail):]]
        self.assertEqual(got, tail, entries[-12:])
        for name in tail:
            self.assertEqual(sum(1 for e in entries if e.split()[0] == name), 1, f"{name} ran once: {entries[-12:]}")
        # The exit handler ran while the window and its GL context still existed,
        # not after GLUT had torn itself down.
        for e in entries[-len(tail):]:
            if "context=" in e:
                self.assertTrue(e.endswith("context=1"), e)
        self.assertNotIn("ofStartApp returned", entries)
        self.assertEqual(harness.foreign_lines(p.stderr()), [], "nothing but the journal on stderr")

    def test_window_close_message(self):
        for args in ((), ("--threshold", "0")):
            with self.subTest(args=args):
                p = self.start_probe(*args)
                self.wait_entry(p, "drawEvent 1")
                harness.send_wm_delete(self.x.display, p.window)
                self.assertEqual(p.wait_exit(), 0)
                entries = self.entries(p)
                self.assert_clean_exit_tail(p, entries)
                self.assertRegex(entries[-3], r"^exit passes=[1-9]")
                # Closing logs nothing, whatever the threshold.
                self.assertEqual(p.stdout_bytes(), b"")

    def test_escape_key(self):
        rows = [((), b""),
                (("--threshold", "0"), b"OF_VERBOSE: GLUT OF app is being terminated!\n")]
        for args, stdout in rows:
            with self.subTest(args=args):
                p = self.start_probe(*args)
                self.wait_entry(p, "drawEvent 1")
                harness.xdotool(self.x.display, "mousemove", "--window", p.window, 250, 250)
                self.wait_entry(p, "mouseMoveEvent 250 250 0")
                harness.xdotool(self.x.display, "key", "Escape")
                self.assertEqual(p.wait_exit(), 0)
                entries = self.entries(p)
                self.assert_clean_exit_tail(p, entries)
                self.assertEqual(entries[-5:-3], ["onKeyDown 27", "keyDownEvent 27"], entries[-8:])
                self.assertNotIn("onKeyUp 27", entries)
                self.assertNotIn("keyUpEvent 27", entries)
                self.assertEqual(p.stdout_bytes(), stdout)

    def test_null_application(self):
        # Events still fire while running and at exit; no handler exists to call.
        for how in ("close", "escape"):
            with self.subTest(how=how):
                p = self.start_probe("--null-app", "--frames", "3")
                self.wait_entry(p, "drawEvent 3")
                harness.xdotool(self.x.display, "mousemove", "--window", p.window, 10, 20)
                self.wait_entry(p, "mouseMoveEvent 10 20 0")
                harness.xdotool(self.x.display, "key", "a")
                self.wait_entry(p, "keyUpEvent 97")
                if how == "close":
                    harness.send_wm_delete(self.x.display, p.window)
                else:
                    harness.xdotool(self.x.display, "key", "Escape")
                self.assertEqual(p.wait_exit(), 0)
                entries = self.entries(p)
                self.assertEqual(entries[1:3], ["setupEvent", "updateEvent"], entries[:8])
                self.assertIn("drawEvent 1", entries)
                handlers = [e for e in entries if e.split()[0] in ("setup", "update", "draw", "exit", "~app")
                            or e.startswith("on")]
                self.assertEqual(handlers, [], entries)
                self.assert_clean_exit_tail(p, entries, with_app=False)
                self.assertEqual(p.stdout_bytes(), b"")


if __name__ == "__main__":
    unittest.main()
