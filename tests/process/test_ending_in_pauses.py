"""Pauses last what they ask for, whatever ending signal or loss comes: only
the loop's own pacing wait ends early for a signal. A pause inside exit when
Escape began the ending, when a signal did, and a pause in update at rest,
each with the cause arriving during it. See ending_rows.py for what each row
checks (a pause that reports fewer milliseconds than it asked fails it)."""
import unittest

from ending_rows import LOST, PAUSE, SIGNALS, EndingTable, Row, escape, lose_display, send

IN_EXIT = ("--pause-in", "exit", PAUSE)
IN_UPDATE = ("--pause-in", "update", PAUSE)
ROWS = [
    *[Row(f"{sig.name} during a pause in exit", IN_EXIT, escape, send(sig), ("exit", "pauses")) for sig in SIGNALS],
    Row("the display lost during a pause in exit", IN_EXIT, escape, lose_display, ("exit", "pauses"), kit=[LOST]),
    # The signal is what began the ending: its pending wake must not cut the pause.
    *[Row(f"{sig.name}, then a pause in exit", IN_EXIT, send(sig), status=-sig) for sig in SIGNALS],
    # At rest the pause is the application's, not the loop's wait: it lasts,
    # and the signal ends the sketch once update returns.
    *[Row(f"{sig.name} during a pause in update", IN_UPDATE, None, send(sig), ("update", "pauses"), status=-sig)
      for sig in SIGNALS],
]


class InPauses(EndingTable):
    def test_each_cause_during_a_pause(self):
        self.run_rows(ROWS)


if __name__ == "__main__":
    unittest.main()
