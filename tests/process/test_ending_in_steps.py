"""Causes that arrive while an ending is under way, started by Escape: each
is noted and the step under way goes on, the steps not yet begun run once
each, Escape's status 0 stands (1 when the step itself fails), and the
program's own exit processing still runs. A lost display inside a step
leaves its X calls failing harmlessly. See ending_rows.py for what each row
checks."""
import signal
import unittest

from ending_rows import EndingTable, Row, during_step, escape, send


class InSteps(EndingTable):
    def test_in_exit(self):
        self.run_rows(during_step("exit"))

    def test_during_the_log_lines_of_exit(self):
        # The signal comes while exit's lines wait for a slow reader: every one arrives.
        self.run_rows([Row("SIGTERM while exit logs 400 lines to a slow reader",
                           ("--log-each-draw", 10, "--log-in", "exit", 400), escape, send(signal.SIGTERM),
                           ("exit", "logs"), stdout="slow", logged=("exit", 400))])

    def test_in_an_exit_event_listener(self):
        self.run_rows(during_step("exitEvent"))

    def test_in_the_destructor(self):
        self.run_rows(during_step("destructor"))


if __name__ == "__main__":
    unittest.main()
