"""Signals end a sketch the normal way (the table of endings, in
test_ending_*.py, covers what runs and the status). Here: the end comes at
once even from a long pacing wait, whichever thread the kernel gives the
signal to and with no descriptor to spare, and a signal inside application
code takes effect as that code returns; a second signal ends the process at
once; a disposition the program set itself is left alone."""
import os
import re
import resource
import shutil
import signal
import tempfile
import time
import unittest

import harness

SEQUENCE = ["exit", "exitEvent", "~app"]
SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)
# How long after the signal the application's exit may begin, measured by
# the probe on its own clock. The faults this guards against wait out the
# rest of a whole pacing period (a rate of 1 sleeps about 950 ms past the
# signal) or never end; a woken thread on a machine loaded to three times
# its cores runs within tens of milliseconds.
PROMPT_MS = 300
# Descriptor limits to try, from the fewest up: a plain build runs with 6
# (standard input, output and error, the kit's two X connections, and one
# more that GLX takes while the window opens); a sanitized one needs 7, its
# runtime testing memory through a pipe of its own.
DESCRIPTOR_LIMITS = range(5, 17)


def ending_lines(lines):
    return [line for line in lines if line in SEQUENCE]


class SignalEndings(harness.XvfbTestCase):
    def start_probe(self, *args, preexec_fn=None):
        p = harness.Program("ending_probe", args, env=dict(self.x.env), preexec_fn=preexec_fn)
        self.programs.append(p)
        p.wait_for(lambda lines: any(l.startswith("draw ") for l in lines), what="a drawn frame", stream="stderr")
        return p

    def assert_ended_by(self, p, sig):
        code = p.wait_exit()
        self.assertEqual(code, -sig, f"status {code}, stderr {p.stderr()[-10:]}")
        self.assertEqual(ending_lines(p.stderr()), SEQUENCE, p.stderr()[-10:])

    def assert_prompt(self, p, what):
        lines = p.stderr()
        took = next((int(m.group(1)) for m in (re.fullmatch(r"exit (\d+) ms after the signal", l) for l in lines)
                     if m), None)
        self.assertIsNotNone(took, lines[-10:])
        print(f"{what}: exit began {took} ms after the signal")
        self.assertLess(took, PROMPT_MS, f"{what}: {lines[-10:]}")

    def test_a_signal_during_a_long_pacing_wait_ends_it_at_once(self):
        # At a rate of 1 each idle tick waits about a second; the probe's own
        # thread sends the signal 50 ms into such a wait, to the process (the
        # kernel picks a thread) or to itself, a thread other than the loop's
        # as Mesa's are.
        for sig in SIGNALS:
            for where in ("the process", "another thread"):
                with self.subTest(signal=sig.name, to=where):
                    args = ["--rate", "1", "--self-signal", int(sig)]
                    if where == "another thread":
                        args.append("--signal-thread")
                    p = self.start_probe(*map(str, args))
                    self.assert_ended_by(p, sig)
                    self.assert_prompt(p, f"{sig.name} to {where}")

    def test_no_descriptor_is_needed_to_end_the_wait(self):
        # With the fewest descriptors the sketch runs with, none is left for a
        # wake of its own.
        for limit in DESCRIPTOR_LIMITS:
            def few_descriptors(limit=limit):
                resource.setrlimit(resource.RLIMIT_NOFILE, (limit, limit))
            try:
                p = self.start_probe("--rate", "1", "--self-signal", str(int(signal.SIGTERM)),
                                     preexec_fn=few_descriptors)
                break
            except AssertionError:  # ended before its first frame: too few to open the window
                continue
        else:
            self.fail(f"the probe opened no window with up to {DESCRIPTOR_LIMITS[-1]} descriptors")
        self.assert_ended_by(p, signal.SIGTERM)
        self.assert_prompt(p, f"SIGTERM with {limit} descriptors")

    def test_a_signal_inside_a_slow_draw_takes_effect_when_draw_returns(self):
        for sig in SIGNALS:
            with self.subTest(signal=sig.name):
                # The draw goes on 800 ms after the signal is sent, however
                # late the test sends it.
                folder = tempfile.mkdtemp(prefix="easel-signals-")
                self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
                go_on = os.path.join(folder, "go-on")
                p = self.start_probe("--stall-in", "draw", "800", "--go-on-after", go_on)
                p.wait_for(lambda lines: "draw stalls" in lines, what="the slow draw", stream="stderr")
                p.proc.send_signal(sig)
                open(go_on, "w").close()
                self.assert_ended_by(p, sig)
                lines = p.stderr()
                self.assertLess(lines.index("draw goes on"), lines.index("exit"), lines[-8:])
                # Nothing of the sketch runs between the end of draw and the exit.
                after = lines[lines.index("draw goes on") + 1:lines.index("exit")]
                self.assertEqual([l for l in after if l.startswith("draw ")], [], lines[-8:])

    def test_a_second_signal_ends_the_process_at_once(self):
        # The first signal began the ending, whose exit stays a minute: the
        # second must not wait for it (ten times the bound below).
        stall_seconds = 60
        for first, second in ((signal.SIGINT, signal.SIGINT), (signal.SIGTERM, signal.SIGINT)):
            with self.subTest(first=first.name, second=second.name):
                p = self.start_probe("--stall-in", "exit", str(stall_seconds * 1000))
                p.proc.send_signal(first)
                p.wait_for(lambda lines: "exit stalls" in lines, what="the slow exit", stream="stderr")
                sent = time.monotonic()
                p.proc.send_signal(second)
                code = p.wait_exit(timeout=stall_seconds + harness.DEADLINE)
                took = time.monotonic() - sent
                self.assertEqual(code, -second)
                self.assertNotIn("exit goes on", p.stderr())
                self.assertNotIn("~app", p.stderr())
                self.assertLess(took, stall_seconds / 10, "the second signal waited for the exit")

    def test_a_handler_of_the_programs_own_is_kept(self):
        p = self.start_probe("--own-term")
        p.proc.send_signal(signal.SIGTERM)
        self.assertEqual(p.wait_exit(), 42)
        self.assertIn("own handler", p.stderr())
        self.assertEqual(ending_lines(p.stderr()), [])

    def test_an_ignored_hangup_stays_ignored(self):
        # As nohup leaves it: the sketch must keep running through a hangup.
        def ignore_hangup():
            signal.signal(signal.SIGHUP, signal.SIG_IGN)
        p = self.start_probe("--key-lines", preexec_fn=ignore_hangup)
        window = harness.find_window(self.x.display, proc=p)
        p.proc.send_signal(signal.SIGHUP)
        # Still alive and answering: a key reaches it after the hangup.
        harness.xdotool(self.x.display, "mousemove", "--window", window, 250, 250)
        harness.xdotool(self.x.display, "key", "a")
        p.wait_for(lambda lines: "key 97" in lines, what="a key after the hangup", stream="stderr")
        harness.xdotool(self.x.display, "key", "Escape")
        self.assertEqual(p.wait_exit(), 0)
        self.assertEqual(ending_lines(p.stderr()), SEQUENCE)


if __name__ == "__main__":
    unittest.main()
