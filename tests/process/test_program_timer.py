"""A program's own real-time interval timer survives the kit: the limit on
the display's answer borrows the same timer while the window opens, and
gives it back with its interval; and a timer faster than the frame period
leaves the pacing to the target rate."""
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


    def test_a_timer_faster_than_the_period_neither_stops_the_pacing_nor_speeds_it_up(self):
        # Every 10 ms the timer's signal interrupts the pacing wait of a
        # 33 ms period. A wait that started its period again each time would
        # never end (no update after the first frame); one that ended at each
        # signal would update every 10 ms.
        period, updates = 33, 20
        p = self.start("loop_probe", "--rate", "30", "--interval-timer", "10", "--log-updates", "--pointer")

        def paced(lines):
            """The updates logged after the first frame: pacing starts there."""
            first = next((i for i, l in enumerate(lines) if l.startswith("draw ")), len(lines))
            return [int(l.split()[3]) for l in lines[first:] if l.startswith("update ")]

        at = p.wait_for(lambda lines: len(paced(lines)) > updates and paced(lines), what=f"{updates + 1} paced updates",
                        stream="stderr")[:updates + 1]
        p.kill()
        # The probe's own readings of the kit's millisecond clock.
        span = at[-1] - at[0]
        self.assertGreaterEqual(span, (updates - 1) * period, f"{updates} periods in {span} ms at 30 a second: {at}")


if __name__ == "__main__":
    unittest.main()
