"""A listener object at namespace scope in a sketch's own translation unit
(tests/apps/global_listener/) registers on core events in its constructor,
before main, and removes itself in its destructor, during static destruction.
Real pointer and key input reach it, and Escape still ends the process with
status 0 and nothing else on standard error, so a sanitizer report fails the
test too. The same listener file is linked into the program as an object
file, from a static archive, and from a shared library whose constructors
run before the program's own."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402


class GlobalListener(harness.XvfbTestCase):

    def test_in_an_object_file(self):
        self.check_called_before_and_removed_after_the_sketch_runs("global_listener")

    def test_in_a_static_archive(self):
        self.check_called_before_and_removed_after_the_sketch_runs("global_listener_archive")

    def test_in_a_shared_library(self):
        self.check_called_before_and_removed_after_the_sketch_runs("global_listener_shared")

    def check_called_before_and_removed_after_the_sketch_runs(self, program):
        p = self.start(program)
        window_line = p.wait_for(lambda lines: next((l for l in lines if l.startswith("window ")), None),
                                 what="the window line", stream="stderr")
        window = int(window_line.split()[1])
        self.assertEqual(window, harness.find_window(self.x.display, proc=p))
        p.wait_for(lambda lines: "drawn" in lines, what="the first frame", stream="stderr")

        # Pointer motion; keys then go to the window under the pointer.
        harness.xdotool(self.x.display, "mousemove", "--window", window, 123, 45)
        p.wait_for(lambda lines: "global mouseMove 123 45" in lines, what="the global listener's move",
                   stream="stderr")
        harness.xdotool(self.x.display, "key", "a")
        p.wait_for(lambda lines: "global keyDown 97" in lines, what="the global listener's key", stream="stderr")
        harness.xdotool(self.x.display, "key", "Escape")

        self.assertEqual(p.wait_exit(), 0, p.stderr())
        self.assertEqual(p.stderr(), [
            "global registered", "main", f"window {window}", "drawn",
            "global mouseMove 123 45", "global keyDown 97", "global keyDown 27",
            "global exitEvent", "global removed, core events empty: 1"])
        self.assertEqual(p.stdout_bytes(), b"")


if __name__ == "__main__":
    unittest.main(verbosity=2)
