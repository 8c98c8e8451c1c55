"""Every cause of an ending at rest, in the running sketch: the program's own
exit handlers registered after ofStartApp, then the application's exit,
exitEvent and destructor once each on the loop's thread, then the rest of
the program's exit processing (its other atexit handlers, its static
destructors, stdio), then the status the cause calls for, or the end by the
signal itself. See ending_rows.py for what each row checks."""
import signal
import unittest

from ending_rows import (EndingTable, FREEGLUT, LOST, SIGNALS, Row, close, destroy, escape, lose_display,
                         send)

ROWS = [
    Row("Escape", start=escape),
    Row("the window manager's close", start=close),
    Row("the window destroyed by another client", start=destroy),
    *[Row(sig.name, start=send(sig), status=-sig) for sig in SIGNALS],
    Row("the display lost", start=lose_display, status=1, kit=[LOST]),
    Row("an exception from update", ("--throw-in", "update"), status=1,
        kit=["easel: exception from update: boom in update"]),
    Row("a fatal freeglut error", ("--glut-error-in", "update"), status=1, kit=[FREEGLUT]),
    Row("the application's own exit(3)", ("--exit-in", "update", 3), status=3),
    # A thread of the program's (a watchdog, a quit command from the network):
    # the steps wait for the loop's thread, and the status is the thread's.
    Row("exit(5) from another thread", ("--exit-from-thread", 5), status=5),
    Row("exit(5) from another thread while update runs", ("--exit-from-thread", 5, "--stall-in", "update", 1000),
        status=5),
    # A reader that stopped reading holds the log's write; the signal must not wait for it.
    Row("SIGTERM while standard output is a pipe nobody reads", ("--log-each-draw", 10),
        send(signal.SIGTERM), status=-signal.SIGTERM, stdout="unread"),
    # Once the ending is under way, its own log lines all arrive, however slow the reader.
    Row("SIGTERM, then exit logs 400 lines to a slow reader", ("--log-each-draw", 10, "--log-in", "exit", 400),
        send(signal.SIGTERM), status=-signal.SIGTERM, stdout="slow", logged=("exit", 400)),
]


class AtRest(EndingTable):
    def test_each_cause(self):
        self.run_rows(ROWS)


if __name__ == "__main__":
    unittest.main()
