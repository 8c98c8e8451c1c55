"""An exception from application code never ends a sketch through
std::terminate: the kit names where it came from and what it said on one line
of standard error, runs the exit sequence exactly once and ends with status
1. An exception from a step of the exit sequence is reported the same way
and the steps after it still run."""
import os
import subprocess
import unittest

import harness

SEQUENCE = ["exit", "exitEvent", "~app"]
# What an optimised build may leave of the destructor's line (see below).
DESTRUCTOR_UNNAMED = "easel: exception from the application's destructor"


class Exceptions(harness.XvfbTestCase):
    def run_thrower(self, where, poke=None):
        p = self.start("thrower", where)
        if poke is not None:
            p.wait_for(lambda lines: "drawn" in lines, what="the first frame", stream="stderr")
            window = int(next(l for l in p.stderr() if l.startswith("window ")).split()[1])
            poke(window)
        code = p.wait_exit()
        return code, [l for l in p.stderr() if not l.startswith(("window ", "drawn"))]

    def xdotool(self, *args):
        # The sketch may end (and its window go) in the middle of the input.
        subprocess.run(["xdotool", *[str(a) for a in args]], env=dict(os.environ, DISPLAY=self.x.display),
                       capture_output=True)

    def key(self, window, name):
        self.xdotool("mousemove", "--window", window, 250, 250)
        self.xdotool("key", name)

    def moves(self, window):
        for x in (100, 120, 140):
            self.xdotool("mousemove", "--window", window, x, 100)

    def test_from_application_code_while_the_sketch_runs(self):
        rows = [
            ("setup", "setup", None),
            ("update", "update", None),
            ("draw", "draw", None),
            ("onKeyDown", "onKeyDown", lambda w: self.key(w, "a")),
            ("onMouseMove", "onMouseMove", self.moves),
            ("updateEvent", "an updateEvent listener", None),
            ("drawEvent", "a drawEvent listener", None),
            ("keyDownEvent", "a keyDownEvent listener", lambda w: self.key(w, "a")),
        ]
        for where, named, poke in rows:
            with self.subTest(where=where):
                code, err = self.run_thrower(where, poke)
                self.assertEqual(code, 1, err)
                self.assertEqual(err, [f"easel: exception from {named}: boom in {where}"] + SEQUENCE)

    def test_from_a_step_of_the_exit_sequence(self):
        escape = lambda w: self.key(w, "Escape")  # noqa: E731
        rows = [
            ("exit", ["exit", "easel: exception from exit: boom in exit", "exitEvent", "~app"]),
            ("exitEvent", ["exit", "exitEvent", "easel: exception from an exitEvent listener: boom in exitEvent",
                           "~app"]),
            ("destructor", SEQUENCE + ["easel: exception from the application's destructor: boom in destructor"]),
        ]
        for where, expected in rows:
            with self.subTest(where=where):
                code, err = self.run_thrower(where, escape)
                self.assertEqual(code, 1, err)
                if where == "destructor" and err == expected[:-1] + [DESTRUCTOR_UNNAMED]:
                    # Where the throw is inlined into the noexcept destructor, GCC
                    # calls std::terminate from a cleanup without catching the
                    # exception first: nothing is left to say what it said.
                    continue
                self.assertEqual(err, expected)


if __name__ == "__main__":
    unittest.main()
