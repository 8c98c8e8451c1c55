"""An input and resize storm on the running sketch: thousands of random X
events (motion, clicks and drags with every button, wheel included, presses
and releases of printable and special keys, resizes down to 1 by 1). Then it
must still be running, still follow the pointer, and end on Escape with
status 0 and nothing on standard error (so a sanitized build's reports fail it).

The storm is random; its seed is in every failure message, and
EASEL_STORM_SEED replays one."""
import os
import random
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

GREY = (30, 30, 30)
HALF = 10  # a square covers centre - 10 to centre + 9 in whole pixels
MIN_EVENTS = 6000  # generated; some land outside the window while it is small

PRINTABLE = (list("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")
             + ["space", "exclam", "at", "numbersign", "dollar", "percent", "asciicircum", "ampersand",
                "asterisk", "parenleft", "parenright", "minus", "underscore", "equal", "plus", "bracketleft",
                "bracketright", "braceleft", "braceright", "semicolon", "colon", "apostrophe", "quotedbl",
                "comma", "period", "less", "greater", "slash", "question", "backslash", "bar", "grave",
                "asciitilde"])
SPECIAL = ([f"F{n}" for n in range(1, 13)]
           + ["Left", "Up", "Right", "Down", "Page_Up", "Page_Down", "Home", "End", "Insert", "Delete",
              "BackSpace", "Tab", "Return", "KP_Enter", "KP_5", "KP_Delete", "KP_Home"])
# Pressed and released at once, never held: Control held over "[", "{" or
# "3" would type character 27, which is Escape to the sketch.
MODIFIERS = ["Shift_L", "Shift_R", "Control_L", "Control_R", "Alt_L", "Alt_R", "Super_L", "Num_Lock",
             "Caps_Lock"]
HELD = PRINTABLE + SPECIAL  # no modifier among them, so nothing held can turn a key into 27
BUTTONS = list(range(1, 10))  # left, middle, right, wheel up and down, wheel left and right, back, forward


def storm(rng, window):
    """xdotool commands as argument lists, and how many X events they make."""
    commands = []
    events = 0

    def click(button):
        # Down and up as two commands: xdotool's own click waits 100 ms after each.
        commands.append(["mousedown", button])
        commands.append(["mouseup", button])
        return 2

    def move():
        # Mostly inside the 500 by 500 window; sometimes anywhere on the
        # screen, beyond the window's right and bottom edges (xdotool takes no
        # negative coordinates, and the window sits at the screen's corner).
        if rng.random() < 0.8:
            commands.append(["mousemove", "--window", window, rng.randrange(0, 500), rng.randrange(0, 500)])
        else:
            commands.append(["mousemove", rng.randrange(0, 1280), rng.randrange(0, 1024)])
        return 1

    while events < MIN_EVENTS:
        kind = rng.choices(["move", "click", "drag", "key", "modifier", "hold", "resize"],
                           weights=[30, 12, 10, 20, 5, 8, 6])[0]
        if kind == "move":
            events += move()
        elif kind == "click":
            events += click(rng.choice(BUTTONS))
        elif kind == "drag":
            button = rng.choice(BUTTONS)
            commands.append(["mousedown", button])
            events += 1 + sum(move() for _ in range(rng.randrange(1, 8)))
            commands.append(["mouseup", button])
            events += 1
        elif kind == "key":
            commands.append(["key", "--delay", 0, rng.choice(PRINTABLE + SPECIAL)])
            events += 2
        elif kind == "modifier":
            commands.append(["key", "--delay", 0, rng.choice(MODIFIERS)])
            events += 2
        elif kind == "hold":
            key = rng.choice(HELD)
            commands.append(["keydown", "--delay", 0, key])
            events += 1 + sum(move() for _ in range(rng.randrange(0, 4)))
            if rng.random() < 0.5:
                events += click(rng.choice(BUTTONS))
            commands.append(["keyup", "--delay", 0, key])
            events += 1
        else:
            # A few events at a random size (often 1 by 1), then a size that
            # covers the window's first 500 by 500 pixels again, so that most
            # of the storm lands on the sketch rather than the root window.
            if rng.random() < 0.3:
                width, height = 1, 1
            else:
                width, height = rng.randrange(1, 1280), rng.randrange(1, 1024)
            commands.append(["windowsize", window, width, height])
            events += 1 + sum(move() for _ in range(rng.randrange(0, 4)))
            commands.append(["windowsize", window, rng.randrange(500, 1280), rng.randrange(500, 1024)])
            events += 1
    return commands, events


class Storm(harness.XvfbTestCase):

    def gathered_at(self, window, x, y):
        """Only the 20 by 20 square centred on (x, y) is coloured: all three
        squares sit on the pointer."""
        geometry = harness.window_geometry(self.x.display, window)
        if (geometry.get("width"), geometry.get("height")) != (500, 500):
            return False
        try:
            picture = harness.capture(self.x.display, window)
        except Exception:  # not viewable at that moment
            return False
        inside = sum(1 for py in range(y - HALF, y + HALF) for px in range(x - HALF, x + HALF)
                     if picture.pixel(px, py) not in (GREY, None))
        return inside == 4 * HALF * HALF and picture.count_unlike(GREY) == inside

    def test_storm_leaves_it_running_following_and_ending_on_escape(self):
        seed = int(os.environ.get("EASEL_STORM_SEED", random.randrange(2 ** 32)))
        rng = random.Random(seed)
        sketch = self.start("followers")
        window = harness.find_window(self.x.display, proc=sketch)
        commands, events = storm(rng, window)
        self.assertGreaterEqual(events, MIN_EVENTS)
        note = f"(storm seed {seed}, {events} events)"

        # A few hundred commands per xdotool run: one process each, not thousands.
        for start in range(0, len(commands), 400):
            chunk = [str(a) for command in commands[start:start + 400] for a in command]
            harness.xdotool(self.x.display, *chunk)
            self.assertIsNone(sketch.proc.poll(), f"the sketch ended ({sketch.proc.returncode}) during the storm "
                                                  f"{note}; stderr: {sketch.stderr()}")

        # Back to its own size, then the pointer to two places in turn: the squares gather at each.
        harness.xdotool(self.x.display, "windowsize", window, 500, 500)
        for target in [(320, 240), (120, 400)]:
            harness.xdotool(self.x.display, "mousemove", "--window", window, *target)
            end = time.time() + harness.DEADLINE
            while not self.gathered_at(window, *target):
                self.assertIsNone(sketch.proc.poll(), f"the sketch ended ({sketch.proc.returncode}) {note}; "
                                                      f"stderr: {sketch.stderr()}")
                self.assertLess(time.time(), end, f"the squares did not gather at {target} {note}")
                time.sleep(0.02)

        harness.xdotool(self.x.display, "key", "Escape")
        self.assertEqual(sketch.wait_exit(), 0, f"{note}; stderr: {sketch.stderr()}")
        self.assertEqual(sketch.stderr(), [], note)
        self.assertEqual(sketch.stdout_bytes(), b"", note)


if __name__ == "__main__":
    unittest.main(verbosity=2)
