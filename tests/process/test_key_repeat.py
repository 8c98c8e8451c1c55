"""A held key under real X input: with the start value its repeats arrive
(each as a key-up and a key-down); with ofSetKeyRepeat(false) one press
gives one key-down and one key-up however long it is held."""
import time
import unittest

import harness

HOLD = 1.6  # seconds: the X server repeats a held key after about 0.66 s, then every 40 ms


class KeyRepeat(harness.XvfbTestCase):
    def hold_a(self, *args):
        p = self.start("ending_probe", "--key-lines", *args)
        window = harness.find_window(self.x.display, proc=p)
        p.wait_for(lambda lines: "draw 3" in lines, what="three frames", stream="stderr")
        harness.xdotool(self.x.display, "mousemove", "--window", window, 250, 250)
        harness.xdotool(self.x.display, "keydown", "a")
        return p

    def release_and_end(self, p):
        harness.xdotool(self.x.display, "keyup", "a")
        p.wait_for(lambda lines: lines and lines[-1] == "keyup 97" and "key 97" in lines,
                   what="the release", stream="stderr")
        keys = [l for l in p.stderr() if l in ("key 97", "keyup 97")]
        harness.xdotool(self.x.display, "key", "Escape")
        self.assertEqual(p.wait_exit(), 0)
        return keys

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


if __name__ == "__main__":
    unittest.main()
