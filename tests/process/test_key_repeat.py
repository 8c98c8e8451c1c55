"""A held key under real X input: with the start value its repeats arrive
(each as a key-up and a key-down); with ofSetKeyRepeat(false) one press
gives one key-down and one key-up however long it is held, also when the
sketch reads its input late (a busy machine, a long frame: here the sketch
is stopped while the key is let go), and every real press counts however
late it is read."""
import os
import signal
import time
import unittest

import harness

HOLD = 1.6  # seconds: the X server repeats a held key after about 0.66 s, then every 40 ms
KEYS = ("key 97", "keyup 97")


class KeyRepeat(harness.XvfbTestCase):
    def start_keys(self, *args):
        p = self.start("ending_probe", "--key-lines", *args)
        window = harness.find_window(self.x.display, proc=p)
        p.wait_for(lambda lines: "draw 3" in lines, what="three frames", stream="stderr")
        harness.xdotool(self.x.display, "mousemove", "--window", window, 250, 250)
        return p, window

    def hold_a(self, *args):
        p, _window = self.start_keys(*args)
        harness.xdotool(self.x.display, "keydown", "a")
        return p

    def keys(self, p):
        return [l for l in p.stderr() if l in KEYS]

    def wait_releases(self, p, count):
        p.wait_for(lambda lines: [l for l in lines if l in KEYS][-1:] == ["keyup 97"]
                   and lines.count("keyup 97") >= count, what=f"{count} release(s)", stream="stderr")

    def end(self, p):
        keys = self.keys(p)
        harness.xdotool(self.x.display, "key", "Escape")
        self.assertEqual(p.wait_exit(), 0)
        return keys

    def release_and_end(self, p):
        harness.xdotool(self.x.display, "keyup", "a")
        p.wait_for(lambda lines: lines and lines[-1] == "keyup 97" and "key 97" in lines,
                   what="the release", stream="stderr")
        return self.end(p)

    def stopped(self, p):
        """While the with-block runs the sketch reads nothing: X queues its input."""
        test = self

        class Stopped:
            def __enter__(self):
                os.kill(p.proc.pid, signal.SIGSTOP)

            def __exit__(self, *_exc):
                os.kill(p.proc.pid, signal.SIGCONT)
                test.assertIsNone(p.proc.poll())
        return Stopped()

    def test_held_key_repeats_with_the_start_value(self):
        p = self.hold_a()
        p.wait_for(lambda lines: lines.count("key 97") >= 4, what="repeats", stream="stderr")
        keys = self.release_and_end(p)
        self.assertGreaterEqual(keys.count("key 97"), 4)
        # Every repeat arrives as a release followed by a press.
        self.assertEqual(keys[0], "key 97")
        self.assertEqual(keys, ["key 97", "keyup 97"] * (len(keys) // 2))

    def test_repeat_off_gives_one_down_and_one_up_per_press(self):
        p = self.hold_a("--no-repeat")
        p.wait_for(lambda lines: "key 97" in lines, what="the press", stream="stderr")
        # Long enough for a few dozen repeats to have been sent by the server.
        time.sleep(HOLD)
        self.assertEqual(self.release_and_end(p), ["key 97", "keyup 97"])

    def test_repeat_off_holds_when_the_repeats_are_read_after_the_release(self):
        # Repeats queue while the sketch is stopped; the key is let go before
        # it reads them. Asking the server whether the key is still down when
        # a repeat's release is read then says no, and each queued repeat
        # came through as a release and a press (eight of them here).
        p = self.hold_a("--no-repeat")
        p.wait_for(lambda lines: "key 97" in lines, what="the press", stream="stderr")
        time.sleep(HOLD / 2)  # past the first repeat
        with self.stopped(p):
            time.sleep(0.3)  # about eight repeats queue
            harness.xdotool(self.x.display, "keyup", "a")
        self.wait_releases(p, 1)
        self.assertEqual(self.end(p), ["key 97", "keyup 97"])

    def test_repeat_off_keeps_a_release_and_press_read_late(self):
        # A tap, then a hold, all queued while the sketch is stopped: the
        # key is down again by the time the tap's release is read, which must
        # not make that release and the next press look like a repeat.
        p = self.hold_a("--no-repeat")
        p.wait_for(lambda lines: "key 97" in lines, what="the press", stream="stderr")
        with self.stopped(p):
            harness.xdotool(self.x.display, "keyup", "a")
            harness.xdotool(self.x.display, "keydown", "a")
        # Still held while the sketch catches up (shorter than the wait
        # before the first repeat; a longer one only adds repeats to drop).
        time.sleep(0.3)
        harness.xdotool(self.x.display, "keyup", "a")
        self.wait_releases(p, 2)
        self.assertEqual(self.end(p), ["key 97", "keyup 97"] * 2)

    def test_repeat_off_counts_a_press_after_a_release_elsewhere(self):
        # Let go while the pointer is outside the window, the release goes to
        # another window: once the pointer is back, the key is up again for
        # the sketch, and its next press counts.
        p = self.hold_a("--no-repeat")
        p.wait_for(lambda lines: "key 97" in lines, what="the press", stream="stderr")
        harness.xdotool(self.x.display, "mousemove", 900, 900)
        harness.xdotool(self.x.display, "keyup", "a")
        window = harness.find_window(self.x.display, proc=p)
        harness.xdotool(self.x.display, "mousemove", "--window", window, 250, 250)
        harness.xdotool(self.x.display, "key", "a")
        p.wait_for(lambda lines: lines.count("key 97") == 2 and lines[-1] == "keyup 97",
                   what="the second press and its release", stream="stderr")
        # The first release went to the other window.
        self.assertEqual(self.end(p), ["key 97", "key 97", "keyup 97"])


if __name__ == "__main__":
    unittest.main()
