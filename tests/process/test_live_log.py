"""Each log line reaches standard output when it is written, also when
standard output is a pipe (where the C library would otherwise hold it
until exit)."""
import unittest

import harness


class LiveLog(harness.XvfbTestCase):
    def test_a_pipe_receives_a_log_line_while_the_sketch_runs(self):
        p = self.start("ending_probe", "--log-at", "5")
        p.wait_for(lambda lines: "OF_WARNING: frame 5" in lines, what="the log line on the pipe")
        self.assertIsNone(p.proc.poll(), "the line came only at exit")
        p.proc.terminate()
        self.assertEqual(p.wait_exit(), -15)
        self.assertEqual(p.stdout_bytes(), b"OF_WARNING: frame 5\n")


if __name__ == "__main__":
    unittest.main()
