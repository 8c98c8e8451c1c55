"""Signals end a sketch the normal way: SIGINT, SIGTERM and SIGHUP run the
application's exit, exitEvent and the destructor exactly once, in that order,
then end the process by the signal itself (a shell reports 128 + N). A second
signal during the exit ends the process at once; a disposition the program
set itself is left alone."""
import os
import signal
import time
import unittest

import harness

SEQUENCE = ["exit", "exitEvent", "~app"]
# How long after a signal the end may come at most. The faults this guards
# against wait out a whole pacing period (a second at a rate of 1) or never
# end; a loaded machine takes milliseconds, so the bound is far from both.
PROMPT = 0.6


def ending_lines(lines):
    return [line for line in lines if line in SEQUENCE]


class SignalEndings(harness.XvfbTestCase):
    def start_probe(self, *args):
        p = self.start("ending_probe", *args)
        p.wait_for(lambda lines: any(l.startswith("draw ") for l in lines), what="a drawn frame", stream="stderr")
        return p

    def assert_ended_by(self, p, sig, sent_at):
        code = p.wait_exit()
        took = time.monotonic() - sent_at
        self.assertEqual(code, -sig, f"status {code}, stderr {p.stderr()[-10:]}")
        self.assertEqual(ending_lines(p.stderr()), SEQUENCE, p.stderr()[-10:])
        print(f"{signal.Signals(sig).name}: ended {took * 1000:.0f} ms after the signal")
        return took

    def test_each_signal_at_sixty_frames_a_second(self):
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                p = self.start_probe("--rate", "60")
                p.wait_for(lambda lines: "draw 20" in lines, what="20 frames", stream="stderr")
                sent = time.monotonic()
                p.proc.send_signal(sig)
                took = self.assert_ended_by(p, sig, sent)
                self.assertLess(took, PROMPT)

    def test_a_signal_during_a_long_pacing_sleep_ends_it_at_once(self):
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                # At a rate of 1 each idle tick sleeps about a second; the signal
                # comes right after a frame, at the start of such a sleep.
                p = self.start("ending_probe", "--rate", "1")
                p.wait_for(lambda lines: "draw 2" in lines, what="the second frame", stream="stderr")
                sent = time.monotonic()
                p.proc.send_signal(sig)
                took = self.assert_ended_by(p, sig, sent)
                self.assertLess(took, PROMPT)

    def test_a_signal_inside_a_slow_draw_takes_effect_when_draw_returns(self):
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                p = self.start("ending_probe", "--slow-draw", "800")
                p.wait_for(lambda lines: "slow draw begins" in lines, what="the slow draw", stream="stderr")
                p.proc.send_signal(sig)
                self.assert_ended_by(p, sig, time.monotonic())
                lines = p.stderr()
                self.assertLess(lines.index("slow draw ends"), lines.index("exit"), lines[-8:])
                # Nothing of the sketch runs between the end of draw and the exit.
                after = lines[lines.index("slow draw ends") + 1:lines.index("exit")]
                self.assertEqual([l for l in after if l.startswith("draw ")], [], lines[-8:])

    def test_a_second_signal_during_a_slow_exit_ends_the_process_at_once(self):
        p = self.start_probe("--slow-exit", "10000")
        p.proc.send_signal(signal.SIGINT)
        p.wait_for(lambda lines: "exit begins" in lines, what="the slow exit", stream="stderr")
        sent = time.monotonic()
        p.proc.send_signal(signal.SIGINT)
        code = p.wait_exit()
        took = time.monotonic() - sent
        self.assertEqual(code, -signal.SIGINT)
        self.assertNotIn("exit ends", p.stderr())
        self.assertNotIn("~app", p.stderr())
        self.assertLess(took, 5.0, "the second Ctrl-C waited for the exit")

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
        env = dict(self.x.env)
        p = harness.Program("ending_probe", ("--key-lines",), env=env, preexec_fn=ignore_hangup)
        self.programs.append(p)
        p.wait_for(lambda lines: any(l.startswith("draw ") for l in lines), what="a drawn frame", stream="stderr")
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
