"""Without a display the sketch ends at once, status 1, with one line on
standard error naming the display; when the X server goes away under a
running sketch it ends promptly with a non-zero status instead of hanging or
spinning, and the exit handler still runs once."""
import os
import shutil
import signal
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

# Xvfb -displayfd counts up from the lowest free number; none reaches this.
UNUSED_DISPLAY = ":64999"
SANITIZER_MARKS = ("Sanitizer", "runtime error")


def assert_no_sanitizer_report(test, lines):
    test.assertEqual([l for l in lines if any(m in l for m in SANITIZER_MARKS)], [], lines)


class NoDisplay(unittest.TestCase):

    def run_without_server(self, display, path=None):
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        env.pop("XAUTHORITY", None)
        if display is not None:
            env["DISPLAY"] = display
        if path is not None:
            env["PATH"] = path
        p = harness.Program("followers", env=env)
        try:
            code = p.wait_exit()
        finally:
            p.kill()
        return code, p

    def test_no_display_or_no_server_is_one_line_a_hint_and_status_1(self):
        if os.path.exists("/tmp/.X11-unix/X" + UNUSED_DISPLAY[1:]):
            self.skipTest(f"a server listens on {UNUSED_DISPLAY}")
        unset = "easel: cannot open an X display: DISPLAY is not set"
        rows = [(None, unset), ("", unset), (UNUSED_DISPLAY, f'easel: cannot open the X display "{UNUSED_DISPLAY}"')]
        for display, line in rows:
            with self.subTest(display=display):
                code, p = self.run_without_server(display)
                # 1, not a negative number: no signal ended it, so no core dump.
                self.assertEqual(code, 1, p.stderr())
                self.assertEqual(len(p.stderr()), 2, p.stderr())
                self.assertEqual(p.stderr()[0], line)
                # Then what to do instead, for the one who meets this first,
                # runnable from where they stand: the wrapper not on PATH is
                # named by its path in the kit's source tree.
                hint = p.stderr()[1]
                wrapper = os.path.join(harness.SOURCE_DIR, "scripts", "easel-with-display")
                self.assertIn(f"run the program under {wrapper}, which starts a private Xvfb", hint)
                self.assertIn("a sketch's tests through ctest do that themselves", hint)
                self.assertIn(os.path.join(harness.SOURCE_DIR, "scripts", "run") + " --headless", hint)
                # A DISPLAY with no server behind it may be stale: unset it.
                self.assertEqual("unset DISPLAY" in hint, bool(display), hint)
                self.assertEqual(p.stdout_bytes(), b"")

    def test_the_hint_names_the_wrapper_alone_where_it_is_on_path(self):
        folder = tempfile.mkdtemp(prefix="easel-path-")
        try:
            stand_in = os.path.join(folder, "easel-with-display")
            with open(stand_in, "w") as f:
                f.write("#!/bin/sh\nexit 0\n")
            os.chmod(stand_in, 0o755)
            _code, p = self.run_without_server(None, path=folder + os.pathsep + os.environ.get("PATH", ""))
        finally:
            shutil.rmtree(folder)
        self.assertIn("run the program under easel-with-display, which", p.stderr()[1])


class SilentServer(harness.XvfbTestCase):

    def test_a_server_that_does_not_answer_is_one_line_and_status_1(self):
        # A stopped server still accepts connections in the kernel's backlog
        # and never answers them.
        os.kill(self.x.proc.pid, signal.SIGSTOP)
        try:
            p = self.start("followers")
            code = p.wait_exit()
        finally:
            os.kill(self.x.proc.pid, signal.SIGCONT)
        self.assertEqual(code, 1, p.stderr())
        self.assertEqual(p.stderr(), [f'easel: the X display "{self.x.display}" does not answer'])
        self.assertEqual(p.stdout_bytes(), b"")


class LostServer(harness.XvfbTestCase):

    def start_probe(self):
        p = self.start("exit_probe")
        p.wait_for(lambda lines: "drawn" in lines, what="the first frame", stream="stderr")
        line = next(l for l in p.stderr() if l.startswith("window "))
        return p, int(line.split()[1])

    def assert_ended_promptly_through_the_exit_handler(self, p):
        code = p.wait_exit()  # a hang or a spin fails here, at the deadline
        self.assertGreater(code, 0, f"ended by a signal: {p.stderr()}")
        lines = p.stderr()
        assert_no_sanitizer_report(self, lines)
        for entry in ("exit", "exitEvent", "~app"):
            self.assertEqual(lines.count(entry), 1, lines)
        self.assertLess(lines.index("exit"), lines.index("exitEvent"))
        self.assertLess(lines.index("exitEvent"), lines.index("~app"))
        # One line names the true cause; tearing the dead connection down
        # afterwards would only add misleading ones.
        self.assertEqual(lines[lines.index("~app") + 1:], [], lines)
        own = ("window ", "drawn", "exit", "~app", "queries ")
        self.assertEqual(len([l for l in lines if not l.startswith(own)]), 1, lines)
        return code, lines

    def test_server_going_away(self):
        for sig in (signal.SIGTERM, signal.SIGKILL):
            with self.subTest(signal=sig.name):
                if self.x.proc.poll() is not None:
                    self.x = harness.Xvfb()
                p, _ = self.start_probe()
                display = self.x.display
                self.x.proc.send_signal(sig)
                self.x.proc.wait(timeout=harness.DEADLINE)
                code, lines = self.assert_ended_promptly_through_the_exit_handler(p)
                self.assertEqual(code, 1)
                # The line says which connection broke.
                self.assertTrue(any(display in l for l in lines if l not in ("exit", "exitEvent", "~app")), lines)

    def test_connection_killed_by_another_client(self):
        p, window = self.start_probe()
        harness.xdotool(self.x.display, "windowkill", window)
        code, _ = self.assert_ended_promptly_through_the_exit_handler(p)
        self.assertEqual(code, 1)

    def test_window_queries_in_exit_give_the_last_values_seen(self):
        # Asking about a destroyed window, or over a dead connection, would
        # return whatever memory held.
        def stop_server(_window):
            self.x.proc.send_signal(signal.SIGTERM)
            self.x.proc.wait(timeout=harness.DEADLINE)

        rows = [("server going away", stop_server, 1),
                ("window destroyed by another client",
                 lambda window: harness.destroy_window(self.x.display, window), 0)]
        for name, lose, status in rows:
            with self.subTest(name):
                if self.x.proc.poll() is not None:
                    self.x = harness.Xvfb()
                p = self.start("window_probe", "--queries")
                window = harness.find_window(self.x.display, proc=p)
                p.wait_for(lambda lines: any(l.startswith("queries ") for l in lines), what="the first queries",
                           stream="stderr")
                harness.xdotool(self.x.display, "windowmove", window, 140, 90)
                p.wait_for(lambda lines: any(l.startswith("queries 140 90 ") for l in lines),
                           what="the queries after a move", stream="stderr")
                lose(window)
                self.assertEqual(p.wait_exit(), status, p.stderr())
                lines = p.stderr()
                assert_no_sanitizer_report(self, lines)
                seen = [l.split(" ", 1)[1] for l in lines if l.startswith("queries ")]
                at_exit = [l.split(" ", 2)[2] for l in lines if l.startswith("exit queries ")]
                self.assertEqual(seen[-1], "140 90 1280 1024", lines)
                self.assertEqual(at_exit, [seen[-1]], lines)
                self.assertEqual(lines[-4:], ["exit", "exit queries " + seen[-1], "exitEvent", "~app"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
