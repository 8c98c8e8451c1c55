"""The process tests' harness closes what it opens: a program's standard
output and error pipes are closed once it has ended, whether it ended by
itself or the test killed it, so that Python's ResourceWarnings do not bury
a failing test's output."""
import gc
import os
import sys
import warnings

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402


class Streams(harness.XvfbTestCase):

    def assert_closes_its_pipes(self, run):
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always", ResourceWarning)
            p = run()
            pipes = (p.proc.stdout, p.proc.stderr)
            del p
            gc.collect()
        self.assertTrue(all(pipe.closed for pipe in pipes))
        self.assertEqual([str(w.message) for w in caught if issubclass(w.category, ResourceWarning)], [])

    def test_pipes_are_closed_however_the_program_ends(self):
        def ended_by_itself():
            env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "XAUTHORITY")}
            p = harness.Program("followers", env=env)
            self.assertEqual(p.wait_exit(), 1)
            return p

        def killed():
            p = harness.Program("followers", env=self.x.env)
            harness.find_window(self.x.display, proc=p)
            p.kill()
            return p

        for way, run in (("ended by itself", ended_by_itself), ("killed", killed)):
            with self.subTest(way=way):
                self.assert_closes_its_pipes(run)


if __name__ == "__main__":
    import unittest
    unittest.main(verbosity=2)
