"""Real X input (XTEST through xdotool) reaching the application's handlers and
the core events, in the order and with the values freeglut delivers them."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402


class RealInput(harness.ProbeTestCase):

    def setUp(self):
        super().setUp()
        self.p = self.start_probe("--frames", "1")
        # Mouse input counts only from the first completed display pass on.
        self.wait_entry(self.p, "drawEvent 1")

    def xdo(self, *args):
        harness.xdotool(self.x.display, *args)

    def since(self, start, until):
        """Waits for `until` at index `start` or later; the entries from start up to it."""
        end = self.wait_entry(self.p, until, after=start)
        return self.entries(self.p)[start:end + 1]

    def move(self, x, y):
        start = len(self.entries(self.p))
        self.xdo("mousemove", "--window", self.p.window, x, y)
        return self.since(start, f"mouseMoveEvent {x} {y} 0")

    def test_pointer_motion_arrives_as_glut_reports_it(self):
        # Every pixel can be hovered, row and column 0 too: the window opens
        # on the screen, at (0, 0).
        for x, y in [(123, 45), (499, 499), (0, 0), (250, 250)]:
            with self.subTest(point=(x, y)):
                self.assertEqual(self.move(x, y), [f"onMouseMove {x} {y} @{x},{y}", f"mouseMoveEvent {x} {y} 0"])

    def test_click_gives_down_then_up_with_the_button_number(self):
        # X buttons 1-3 are left, middle, right; 4 and 5 are the wheel.
        self.move(200, 150)
        for x_button, glut_button in [(1, 0), (2, 1), (3, 2), (4, 3), (5, 4)]:
            with self.subTest(x_button=x_button):
                start = len(self.entries(self.p))
                self.xdo("click", x_button)
                b = glut_button
                self.assertEqual(self.since(start, f"mouseUpEvent 200 150 {b}"),
                                 [f"onMouseDown 200 150 {b}", f"mouseDownEvent 200 150 {b}",
                                  f"onMouseUpAt 200 150 {b}", "onMouseUp", f"mouseUpEvent 200 150 {b}"])

    def test_drag_with_the_right_button_reports_button_2(self):
        self.move(100, 100)
        start = len(self.entries(self.p))
        self.xdo("mousedown", 3)
        self.wait_entry(self.p, "mouseDownEvent 100 100 2", after=start)
        self.xdo("mousemove", "--window", self.p.window, 150, 160)
        self.wait_entry(self.p, "mouseDragEvent 150 160 2", after=start)
        self.xdo("mousemove", "--window", self.p.window, 200, 220)
        self.wait_entry(self.p, "mouseDragEvent 200 220 2", after=start)
        self.xdo("mouseup", 3)
        self.assertEqual(self.since(start, "mouseUpEvent 200 220 2"),
                         ["onMouseDown 100 100 2", "mouseDownEvent 100 100 2",
                          "onMouseDrag 150 160 2", "mouseDragEvent 150 160 2",
                          "onMouseDrag 200 220 2", "mouseDragEvent 200 220 2",
                          "onMouseUpAt 200 220 2", "onMouseUp", "mouseUpEvent 200 220 2"])

    def test_keys_as_they_arrive(self):
        # Keys reach the window under the pointer (no window manager, no focus).
        self.move(250, 250)
        rows = [("a", 97), ("Delete", 127),
                ("F1", 257), ("F12", 268),
                ("Left", 356), ("Up", 357), ("Right", 358), ("Down", 359),
                ("Page_Up", 360), ("Page_Down", 361), ("Home", 362), ("End", 363), ("Insert", 364),
                # freeglut's own special codes for modifiers: 112 Shift, 114 Ctrl, 116 Alt
                ("Shift_L", 368), ("Control_L", 370), ("Alt_L", 372)]
        for keysym, code in rows:
            with self.subTest(key=keysym):
                start = len(self.entries(self.p))
                self.xdo("key", keysym)
                self.assertEqual(self.since(start, f"keyUpEvent {code}"),
                                 [f"onKeyDown {code}", f"keyDownEvent {code}",
                                  f"onKeyUp {code}", f"keyUpEvent {code}"])

    def test_held_key_repeats_as_up_down_pairs(self):
        # A held key auto-repeats; freeglut passes every repeat on as a release
        # followed by a press. Only the shape is checked, never the timing.
        self.move(250, 250)
        for keysym, code in [("a", 97), ("F1", 257)]:
            with self.subTest(key=keysym):
                start = len(self.entries(self.p))
                self.xdo("keydown", keysym)
                try:
                    self.p.wait_for(lambda lines: harness.journal(lines)[start:].count(f"onKeyDown {code}") >= 3,
                                    what=f"two repeats of {keysym}", stream="stderr")
                finally:
                    self.xdo("keyup", keysym)
                # Another key after the release marks the end of everything the
                # held key produced.
                self.xdo("key", "b")
                entries = self.since(start, "keyUpEvent 98")
                entries = entries[:entries.index("onKeyDown 98")]
                down = [f"onKeyDown {code}", f"keyDownEvent {code}"]
                up = [f"onKeyUp {code}", f"keyUpEvent {code}"]
                repeats = (len(entries) - 4) // 4
                self.assertEqual(entries, down + (up + down) * repeats + up, entries)
                self.assertGreaterEqual(repeats, 2)


if __name__ == "__main__":
    unittest.main()
