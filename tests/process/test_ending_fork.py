"""Only the process that called ofStartApp ends the sketch. A child forked
from the sketch that returns through exit(0) runs its own exit processing
and nothing of the sketch's, and leaves the parent's X connection alone; a
child sent SIGTERM ends by it at once, and the parent's pacing is untouched;
children forked from another thread, while the loop's thread may be inside
Xlib, end as promptly. The parent then ends on Escape as any sketch does
(ending_rows.py checks)."""
import re
import unittest

import harness
from ending_rows import EndingTable, Row, escape

FRAME_RATE = 30  # the parent's target, frames per second


def child_exits_then_escape(test, p, window):
    p.wait_for(lambda lines: "child exited with 0" in lines, what="the child's end", stream="stderr")
    # The parent still draws on its connection after the child's exit processing.
    drawn = len([l for l in p.stderr() if l.startswith("draw ")])
    p.wait_for(lambda lines: len([l for l in lines if l.startswith("draw ")]) >= drawn + 10,
               what="ten frames after the child's end", stream="stderr")
    lines = p.stderr()
    test.assertEqual([l for l in lines if l.endswith(" in a child")], ["setup's atexit in a child",
                                                                        "own atexit in a child"])
    escape(test, p, window)


def child_killed_then_escape(test, p, window):
    p.wait_for(lambda lines: any(l.startswith("updates in the next second") for l in lines),
               what="the child's end and the parent's rate after it", stream="stderr")
    lines = p.stderr()
    report = next(l for l in lines if l.startswith(("child ended", "child exited", "child still")))
    ended = re.fullmatch(r"child ended by signal 15 after (\d+) ms", report)
    test.assertIsNotNone(ended, lines[-8:])
    # Measured by the parent on its own clock; a child that ignores SIGTERM
    # never ends (the probe gives up after 10 s).
    test.assertLess(int(ended.group(1)), 1000, report)
    updates = int(next(l for l in lines if l.startswith("updates in the next second")).rsplit(" ", 1)[1])
    # A wake left over from the child broke the pacing for good (900 to
    # 1,000 updates a second); a loaded machine only makes fewer.
    test.assertLessEqual(updates, FRAME_RATE * 3 // 2, lines[-8:])
    test.assertEqual([l for l in lines if l.endswith(" in a child")], [], "the child ran no exit processing")
    escape(test, p, window)


CHILDREN = 40


def children_from_a_thread_then_escape(test, p, window):
    # Each child has 2 s to end, against some 40 ms when nothing holds it;
    # one that waits for a lock or a reply its parent's loop held waits for ever.
    report = p.wait_for(lambda lines: next((l for l in lines if l.startswith("children from a thread")), None),
                        timeout=3 * harness.DEADLINE, what="the children's report", stream="stderr")
    test.assertEqual(report, f"children from a thread: {CHILDREN} ended, 0 hung")
    escape(test, p, window)


ROWS = [
    Row("a child that returns through exit(0)", ("--fork", "exit", "--rate", FRAME_RATE), child_exits_then_escape),
    Row("a child sent SIGTERM", ("--fork", "stay", "--rate", FRAME_RATE), child_killed_then_escape),
    Row("children forked from another thread", ("--fork-from-thread", CHILDREN), children_from_a_thread_then_escape),
]


class ForkedChild(EndingTable):
    def test_a_forked_child_leaves_the_sketch_to_its_parent(self):
        self.run_rows(ROWS)


if __name__ == "__main__":
    unittest.main()
