"""Game mode under Xvfb, where it cannot be entered: the kit reports the format
it asked for, GLUT's loop then finds no window and ends the process itself."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402


class GameMode(harness.ProbeTestCase):

    def test_unavailable_format_is_logged_and_glut_ends_the_process(self):
        p = self.start_probe("--game")
        code = p.wait_exit()
        self.assertEqual(code, 1)
        # The message carries its own trailing space and newline; the log adds one more.
        self.assertEqual(p.stdout_bytes(), b"OF_ERROR: game mode error: selected format (500x500:32@60) not available \n\n")

        foreign = harness.foreign_lines(p.stderr())
        # freeglut's warning in its own words; its fatal error through the kit.
        for start, message in (("freeglut", "failed to change screen settings"),
                               ("easel: freeglut: ", "glutMainLoop called with no windows created")):
            self.assertTrue(any(line.startswith(start) and message in line for line in foreign), foreign)

        entries = self.entries(p)
        self.assertEqual(entries[0], "window 0", "no window exists in failed game mode")
        self.assertEqual(entries[1:5], ["setup", "update", "setupEvent", "updateEvent"], entries)
        self.assertFalse([e for e in entries if e.startswith("draw")], "no display pass without a window")
        # GLUT's own exit still runs the kit's exit handler, once, in order.
        self.assertEqual([e.split()[0] for e in entries[5:]], ["exit", "exitEvent", "~app"], entries)


if __name__ == "__main__":
    unittest.main()
