"""Each example as a process of its own: it opens its window, shows what it
is about (checked at a few points that only a working example colours that
way), and ends on Escape with status 0 and nothing on standard error."""
import os
import re
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402


def near(pixel, rgb, tolerance=3):
    """About that colour; None (off-screen) never is."""
    return pixel is not None and all(abs(a - b) <= tolerance for a, b in zip(pixel, rgb))


class Examples(harness.XvfbTestCase):

    def start_example(self, name):
        p = self.start(os.path.join("examples", name))
        return p, harness.find_window(self.x.display, proc=p)

    def wait_shows(self, p, window, check, what, nudge=None):
        """Polls the window's picture until check(picture) holds, calling
        nudge() before each look: input sent before the first frame is
        dropped by the kit, so input that must land is sent again."""
        end = time.time() + harness.DEADLINE
        while time.time() < end:
            if nudge is not None:
                nudge()
            # On a busy machine the window can be found before it is mapped,
            # and an unmapped window cannot be dumped.
            shown = harness.xdisplay.picture(self.x.display, window)
            if shown is not None and check(shown):
                return
            if p.proc.poll() is not None:
                self.fail(f"the example ended ({p.proc.returncode}) before {what}; stderr: {p.stderr()}")
            time.sleep(0.02)
        self.fail(f"timed out waiting for {what}")

    def wait_title(self, p, window, title):
        def shown():
            return harness.window_geometry(self.x.display, window).get("title") == title
        end = time.time() + harness.DEADLINE
        while time.time() < end and not shown():
            if p.proc.poll() is not None:
                self.fail(f"the example ended ({p.proc.returncode}); stderr: {p.stderr()}")
            time.sleep(0.02)
        self.assertEqual(harness.window_geometry(self.x.display, window).get("title"), title)

    def key(self, window, name, x=250, y=250):
        # Keys reach the window under the pointer.
        harness.xdotool(self.x.display, "mousemove", "--window", window, x, y, "key", name)

    def end_with_escape(self, p, window):
        self.key(window, "Escape")
        self.assertEqual(p.wait_exit(), 0, p.stderr())
        self.assertEqual(p.stderr(), [])
        return p.output()

    def test_trails_keep_every_frame(self):
        p, window = self.start_example("trails")
        ink, background = (255, 170, 40), (16, 16, 32)
        # The square is 16 pixels wide: only drawing that accumulates shows
        # it at four points of its circle at once, with the centre untouched.
        compass = [(370, 250), (250, 370), (130, 250), (250, 130)]
        self.wait_shows(p, window, lambda pic: all(near(pic.pixel(x, y), ink) for x, y in compass)
                        and near(pic.pixel(250, 250), background), "the whole circle")
        self.end_with_escape(p, window)

    def test_pointer_grid_fills_the_square_under_the_pointer(self):
        p, window = self.start_example("pointer_grid")
        hot, background = (255, 120, 60), (24, 26, 32)
        # Until the pointer first moves it counts as (0, 0): the corner cell.
        self.wait_shows(p, window, lambda pic: near(pic.pixel(25, 25), hot), "the corner cell filled")
        self.wait_shows(p, window, lambda pic: near(pic.pixel(375, 125), hot) and near(pic.pixel(25, 25), background),
                        "the cell under the pointer filled instead",
                        nudge=lambda: harness.xdotool(self.x.display, "mousemove", "--window", window, 375, 125))
        self.end_with_escape(p, window)

    def test_listeners_stamp_clicks_until_their_object_goes(self):
        p, window = self.start_example("listeners")
        palette = [(0xF0, 0x5A, 0x28), (0x2E, 0xC4, 0xB6), (0xFF, 0xD2, 0x3F), (0x9B, 0x5D, 0xE5)]
        paper, on, off = (238, 238, 230), (60, 170, 90), (170, 170, 170)
        self.wait_shows(p, window, lambda pic: near(pic.pixel(250, 490), on), "the strip saying Stamps listens")
        self.wait_shows(p, window, lambda pic: any(near(pic.pixel(150, 150), c) for c in palette), "a stamp",
                        nudge=lambda: harness.xdotool(self.x.display, "mousemove", "--window", window, 150, 150,
                                                      "click", 1))
        # Destroying Stamps removes its draw listener with it: its squares go.
        self.key(window, "space")
        self.wait_shows(p, window, lambda pic: near(pic.pixel(250, 490), off) and near(pic.pixel(150, 150), paper),
                        "the stamps gone with their object")
        self.end_with_escape(p, window)

    def test_styles_come_back_after_each_badge(self):
        p, window = self.start_example("styles")
        background, thin, bold = (40, 40, 48), (230, 230, 230), (255, 210, 0)
        badges = [((100, 250), (0xE6, 0x39, 0x46)), ((250, 250), (0x2A, 0x9D, 0x8F)), ((400, 250), (0x43, 0x61, 0xEE))]

        def frames_in(colour):
            # The inner frames are drawn after the badges: outlined, placed by
            # their corner, in the frame style. Had a badge's filled, centred
            # style stayed, its colour would cover the gap at (left + 30, 200).
            def check(pic):
                return all(near(pic.pixel(x, y), rgb) for (x, y), rgb in badges) and all(
                    any(near(pic.pixel(left + 15 + dx, 250), colour) for dx in range(-2, 3))
                    and near(pic.pixel(left + 30, 200), background) for left in (40, 190, 340))
            return check

        self.wait_shows(p, window, frames_in(thin), "badges between thin frames")
        self.key(window, "space")
        self.wait_shows(p, window, frames_in(bold), "badges between bold frames")
        self.end_with_escape(p, window)

    def test_screen_goes_full_and_back_with_its_caption(self):
        p, window = self.start_example("screen")
        square = (250, 200, 60)
        self.wait_title(p, window, "screen: 500 x 500, window, pointer shown")
        self.wait_shows(p, window, lambda pic: near(pic.pixel(250, 250), square), "the centred square")
        self.key(window, "f")
        self.wait_title(p, window, "screen: 1280 x 1024, full screen, pointer shown")
        # A third of the new width: 213 pixels either side of the centre.
        self.wait_shows(p, window, lambda pic: near(pic.pixel(640 + 200, 512), square), "the square at the new size")
        self.key(window, "w")
        self.wait_title(p, window, "screen: 500 x 500, window, pointer shown")
        self.end_with_escape(p, window)

    def test_frame_rate_logs_its_estimate_once_a_second(self):
        started = time.monotonic()
        p, window = self.start_example("frame_rate")
        pattern = r"OF_NOTICE: target 30 fps, estimate (\d+\.\d) fps"
        # The log reaches the pipe as it is written, while the sketch runs.
        p.wait_for(lambda out: any(re.fullmatch(pattern, line) for line in out), what="a logged estimate")
        self.assertIsNone(p.proc.poll(), "the log line came only at the end")
        # The bar shows the estimate last logged.
        self.wait_shows(p, window, lambda pic: near(pic.pixel(22, 315), (120, 220, 90)), "the first logged estimate")
        lines = self.end_with_escape(p, window)
        ran = time.monotonic() - started
        self.assertTrue(lines, "no log line")
        for line in lines:
            match = re.fullmatch(pattern, line)
            self.assertIsNotNone(match, lines)
            self.assertGreater(float(match.group(1)), 0.0, lines)
        # One line per second of the example's clock, which started after
        # this test's: never more lines than seconds the whole run took. (A
        # line per frame would be thirty times as many.)
        self.assertLessEqual(len(lines), ran, lines)

if __name__ == "__main__":
    unittest.main(verbosity=2)
