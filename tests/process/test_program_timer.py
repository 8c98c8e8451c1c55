"""A program's own real-time interval timer survives the kit: the limit on
the display's answer borrows the same timer while the window opens, and
gives it back with its interval."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402


class ProgramTimer(harness.XvfbTestCase):

    def test_an_interval_timer_set_before_the_window_keeps_firing(self):
        # 100 ms intervals: 5 of them come within 0.5 s; the probe gives up
        # after 5 s on its own clock. A timer whose interval was lost fires
        # once at most.
        p = self.start("window_probe", "--interval-timer", "100")
        self.assertEqual(p.wait_exit(), 0, p.stderr()[-20:])
        self.assertIn("ticks 5", p.stderr())


if __name__ == "__main__":
    unittest.main()
