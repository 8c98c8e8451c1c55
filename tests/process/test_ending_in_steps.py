"""Causes that arrive while an ending is under way, started by Escape: each
is noted and the step under way goes on, the steps not yet begun run once
each, Escape's status 0 stands (1 when the step itself fails), and the
program's own exit processing still runs. A lost display inside a step
leaves its X calls failing harmlessly. See ending_rows.py for what each row
checks."""
import unittest

from ending_rows import EndingTable, during_step


class InSteps(EndingTable):
    def test_in_exit(self):
        self.run_rows(during_step("exit"))

    def test_in_an_exit_event_listener(self):
        self.run_rows(during_step("exitEvent"))

    def test_in_the_destructor(self):
        self.run_rows(during_step("destructor"))


if __name__ == "__main__":
    unittest.main()
