"""Opening a window: sizes X cannot carry (no X error, no wrap-around), and
opening straight into full screen."""
import unittest

import harness

# (requested width, height) -> drawable size after a few frames. A side of 0
# or less gets freeglut's default of 300; sides beyond 16384 are brought
# down to it instead of wrapping around in X's 16-bit sizes.
ROWS = [
    ((500, 500), (500, 500)),
    ((0, 0), (300, 300)),
    ((-5, 100), (300, 300)),
    ((40000, 300), (16384, 300)),
    ((100000, 20), (16384, 20)),
    ((2147483647, 10), (16384, 10)),
]


class WindowOpenSizes(harness.XvfbTestCase):
    def test_requested_sizes(self):
        for (width, height), (want_w, want_h) in ROWS:
            with self.subTest(width=width, height=height):
                p = self.start("sized_window", str(width), str(height))
                status = p.wait_exit()
                self.assertEqual(status, 0, p.stderr())
                self.assertEqual(p.stderr(), [f"size {want_w} {want_h}", "mode 0 full 0"])
                self.assertEqual(p.output(), [])

    def test_open_in_full_screen(self):
        # The window is created at the requested size and the first display
        # pass makes it full-screen; under Xvfb the screen is 1280 by 1024.
        p = self.start("sized_window", "320", "240", "--full")
        status = p.wait_exit()
        self.assertEqual(status, 0, p.stderr())
        self.assertEqual(p.stderr(), ["size 1280 1024", "mode 1 full 1"])
        self.assertEqual(p.output(), [])


if __name__ == "__main__":
    unittest.main()
