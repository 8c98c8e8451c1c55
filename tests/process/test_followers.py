"""The followers sketch as a whole process under a private X server: its
window, what it shows with and without the pointer, how input reaches it,
and how it ends.

Frames run uncapped under Xvfb (about a thousand a second), so the tests that
watch the squares move freeze the sketch with SIGSTOP and let it run in short
SIGCONT bursts, looking at the window in between."""
import os
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

GREY = (30, 30, 30)
HALF = 10  # a square covers centre - 10 to centre + 9 in whole pixels
# Straight alpha over the grey: only the square of alpha 250 can show a
# channel above 160 (249 * 150 / 255 + 30 * 105 / 255 is below 159).
OPAQUE_ONLY = 160


class FollowersTest(harness.XvfbTestCase):

    def launch(self):
        self.sketch = self.start("followers")
        self.window = harness.find_window(self.x.display, proc=self.sketch)
        self.origin = None
        self.shot()  # returns once the window is mapped and can be dumped
        return self.sketch

    def shot(self, timeout=harness.DEADLINE):
        """The window as the X server shows it now (an xdisplay.Picture); waits for it to be viewable."""
        end = time.time() + timeout
        while True:
            if self.origin is None:
                info = harness.xdisplay.window_info(self.x.display, self.window)
                if info is not None:
                    self.origin = (info.left, info.top)
            if self.origin is not None:
                shown = harness.xdisplay.picture(self.x.display, self.window, self.origin)
                if shown is not None:
                    return shown
            if self.sketch.proc.poll() is not None:
                self.fail(f"the sketch ended ({self.sketch.proc.returncode}); stderr: {self.sketch.stderr()}")
            if time.time() > end:
                self.fail("could not dump the window (closed or never mapped?)")
            time.sleep(0.02)

    def poll_shot(self, predicate, what):
        """Dumps the window until predicate(shot) holds; fails after the deadline."""
        end = time.time() + harness.DEADLINE
        last = None
        while time.time() < end:
            last = self.shot()
            if predicate(last):
                return last
            time.sleep(0.01)
        self.fail(f"timed out waiting for {what}; {last.count_unlike(GREY)} coloured pixels in the last picture")

    def point_to(self, x, y):
        harness.xdotool(self.x.display, "mousemove", "--window", self.window, x, y)

    def freeze(self):
        os.kill(self.sketch.proc.pid, signal.SIGSTOP)

    def thaw(self):
        os.kill(self.sketch.proc.pid, signal.SIGCONT)

    def burst(self, seconds):
        self.thaw()
        time.sleep(seconds)
        self.freeze()

    def gathered_at(self, shot, x, y):
        """Exactly one 20 by 20 square is coloured, centred on (x, y)."""
        inside = self.coloured_in(shot, x, y)
        return inside == 4 * HALF * HALF and shot.count_unlike(GREY) == inside

    @staticmethod
    def coloured_in(shot, x, y):
        return shot.count_unlike(GREY, (x - HALF, y - HALF, x + HALF - 1, y + HALF - 1))

    def settle_in_corner(self):
        # Squares centred on (0, 0) leave their lower-right quarters in window
        # pixels 0..9, all on the screen (the window opens at (0, 0)).
        return self.poll_shot(lambda s: s.count_unlike(GREY) == 100 and s.count_unlike(GREY, (0, 0, 9, 9)) == 100,
                              "the squares to settle in the top-left corner")

    # ---- the window ------------------------------------------------------------

    def test_window_is_500_by_500_with_an_empty_title(self):
        self.launch()
        geometry = harness.window_geometry(self.x.display, self.window)
        self.assertEqual((geometry["width"], geometry["height"]), (500, 500))
        prop = subprocess.run(["xprop", "-display", self.x.display, "-id", hex(self.window), "WM_NAME"],
                              capture_output=True, text=True).stdout.strip()
        self.assertTrue(prop.startswith("WM_NAME("), f"the window has no title property: {prop!r}")
        self.assertEqual(prop.split("=", 1)[1].strip().strip('"'), "", prop)

    def test_without_the_pointer_the_squares_sit_in_the_corner_over_grey(self):
        self.launch()
        # Fails after the deadline unless pixels 1..9 of rows 1..9 are coloured
        # and every other pixel is exactly (30, 30, 30).
        self.settle_in_corner()

    # ---- following the pointer ------------------------------------------------------

    def test_squares_gather_at_the_resting_pointer_the_fastest_first(self):
        self.launch()
        self.settle_in_corner()
        targets = [(320, 240), (120, 400), (420, 90)]
        end = time.time() + 3 * harness.DEADLINE
        seen_first = []  # largest channel of the lone square at the pointer, per such picture
        attempt = 0
        while not any(c > OPAQUE_ONLY for c in seen_first) and time.time() < end:
            tx, ty = targets[attempt % len(targets)]
            attempt += 1
            self.point_to(tx, ty)
            self.freeze()
            try:
                pause = 0.0005
                unchanged = 0
                previous = None
                while time.time() < end:
                    shot = self.shot()
                    at_pointer = shot.colours((tx - HALF, ty - HALF, tx + HALF - 1, ty + HALF - 1))
                    full = self.coloured_in(shot, tx, ty) == 4 * HALF * HALF
                    elsewhere = shot.count_unlike(GREY) - self.coloured_in(shot, tx, ty)
                    if full and len(at_pointer) == 1 and elsewhere > 0:
                        # One square alone at the pointer while another is still on its way.
                        seen_first.append(max(next(iter(at_pointer))))
                        if seen_first[-1] > OPAQUE_ONLY:
                            break
                    if full and elsewhere == 0:
                        break
                    # A slow machine may need longer bursts to draw a frame at all.
                    unchanged = unchanged + 1 if shot.rows == previous else 0
                    if unchanged > 10:
                        pause, unchanged = min(pause * 2, 0.05), 0
                    previous = shot.rows
                    self.burst(pause)
            finally:
                self.thaw()
            self.poll_shot(lambda s: self.gathered_at(s, tx, ty), f"the squares to gather at ({tx}, {ty})")
        self.assertTrue(any(c > OPAQUE_ONLY for c in seen_first),
                        f"no picture showed the opaque square alone at the pointer; lone squares there had "
                        f"largest channels {seen_first}")

    def test_keys_and_buttons_leave_the_squares_on_the_pointer(self):
        self.launch()
        tx, ty = 200, 300

        def there(shot):
            self.point_to(tx, ty)  # again until it shows: a move before the first frame is dropped
            return self.gathered_at(shot, tx, ty)
        self.poll_shot(there, "the squares to gather at the pointer")
        # Frozen, the sketch finds all of this waiting when it resumes, and
        # handles it before the frames after the next one.
        self.freeze()
        try:
            # Buttons first: a click stores the pointer position, which would
            # mask a key that had moved it.
            for button in [1, 2, 3, 4, 5]:
                harness.xdotool(self.x.display, "click", button)
            for key in ["a", "space", "Return", "F1", "Left", "Shift_L", "Tab", "BackSpace", "Delete"]:
                harness.xdotool(self.x.display, "key", key)
            changes = 0
            previous = self.shot().pixel(tx, ty)
            end = time.time() + harness.DEADLINE
            while changes < 3 and time.time() < end:
                self.burst(0.002)
                shot = self.shot()
                colour = shot.pixel(tx, ty)
                if colour != previous:
                    changes += 1
                    previous = colour
                    self.assertTrue(self.gathered_at(shot, tx, ty),
                                    f"after keys and clicks {shot.count_unlike(GREY)} pixels are coloured, "
                                    f"{self.coloured_in(shot, tx, ty)} of them around the pointer")
            self.assertEqual(changes, 3, "the sketch drew no new frames after the keys and clicks")
        finally:
            self.thaw()
        self.assertIsNone(self.sketch.proc.poll(), "the sketch ended on a key other than Escape")
        self.assertTrue(self.gathered_at(self.shot(), tx, ty))

    def test_after_a_resize_the_squares_land_at_the_pointer(self):
        # Each frame's pixel projection follows the drawable's new size: with a
        # projection kept at 500 by 500 the squares would land scaled away from
        # the pointer, or outside the old area not at all.
        self.launch()
        self.settle_in_corner()
        harness.xdotool(self.x.display, "windowsize", self.window, 720, 360)
        end = time.time() + harness.DEADLINE
        while time.time() < end:
            g = harness.window_geometry(self.x.display, self.window)
            if (g.get("width"), g.get("height")) == (720, 360):
                break
            time.sleep(0.02)
        self.assertEqual((g.get("width"), g.get("height")), (720, 360))
        for tx, ty in [(650, 300), (60, 340)]:
            def there(shot):
                self.point_to(tx, ty)  # again and again: a move before a fresh frame may be dropped
                return self.gathered_at(shot, tx, ty)
            self.poll_shot(there, f"the squares at the pointer ({tx}, {ty}) of the 720 by 360 window")

    # ---- ending ---------------------------------------------------------------------

    def test_escape_ends_with_status_0_and_writes_nothing(self):
        self.launch()
        def there(shot):
            # Keys go to the window under the pointer; a move before the
            # first frame is dropped, so it is made again until it shows.
            self.point_to(250, 250)
            return self.gathered_at(shot, 250, 250)
        self.poll_shot(there, "the squares to reach the pointer")
        harness.xdotool(self.x.display, "key", "Escape")
        self.assertEqual(self.sketch.wait_exit(), 0, self.sketch.stderr())
        self.assertEqual(self.sketch.output(), [])

    def test_closing_the_window_ends_with_status_0_and_writes_nothing(self):
        self.launch()
        self.settle_in_corner()
        harness.send_wm_delete(self.x.display, self.window)
        self.assertEqual(self.sketch.wait_exit(), 0, self.sketch.stderr())
        self.assertEqual(self.sketch.output(), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
