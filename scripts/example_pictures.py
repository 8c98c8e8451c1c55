#!/usr/bin/env python3
"""One picture of each example, for ./scripts/gallery, which builds them first.

Each example runs in its own Xvfb and is driven with real X input (xdotool)
through a short scene of its own: a pointer path, a few clicks or keys. The
scene waits until the window shows what the example is about, then the
window is dumped (xwd), Escape ends the example, and its status must be 0.

Standard library, Xvfb, xdotool and xwd only (through xdisplay.py).
Usage: example_pictures.py BUILD_DIR OUTPUT_DIR   (the examples built in BUILD_DIR/examples/)
       example_pictures.py --targets             (the build targets it needs, one a line)
"""
import math
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xdisplay  # noqa: E402
from xdisplay import DEADLINE, DisplayError as Failure  # noqa: E402

SIZE = 500
ORIGIN = (0, 0)  # where the window is placed, so that all of it is read


class Session:
    """One example on one private X server."""

    def __init__(self, program):
        self.xvfb = xdisplay.Xvfb()
        self.display = self.xvfb.display
        self.sketch = subprocess.Popen([program], env=self.xvfb.env, stdin=subprocess.DEVNULL,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        try:
            self.window = xdisplay.find_window(self.display, (SIZE, SIZE), program=self.sketch)
            xdisplay.place_at_origin(self.display, self.window)
        except Failure as failure:
            self.close()
            raise Failure(f"{failure}; standard error: {self._stderr()}") from None

    def _stderr(self):
        """What the example wrote on standard error; only once it has ended."""
        return self.sketch.stderr.read().decode(errors="replace").strip()

    def _check_alive(self):
        if self.sketch.poll() is not None:
            raise Failure(f"the example ended with status {self.sketch.returncode}: {self._stderr()}")

    def wait_for(self, condition, what):
        end = time.time() + DEADLINE
        while time.time() < end:
            if condition():
                return
            self._check_alive()
            time.sleep(0.02)
        raise Failure(f"timed out waiting for {what}")

    def picture(self):
        """An xdisplay.Picture of what the window shows now."""
        shown = xdisplay.picture(self.display, self.window, ORIGIN)
        if shown is None:
            raise Failure("the window could not be dumped")
        return shown

    def pixel_is(self, x, y, rgb, tolerance=3):
        """Waits until the window shows about that colour at (x, y)."""
        self.wait_for(lambda: near(self.picture().pixel(x, y), rgb, tolerance), f"colour {rgb} at ({x}, {y})")

    def xdotool(self, *args):
        xdisplay.xdotool(self.display, *args, check=False)

    def move(self, x, y):
        self.xdotool("mousemove", "--window", self.window, int(x), int(y))

    def click(self, x, y):
        self.xdotool("mousemove", "--window", self.window, int(x), int(y), "click", 1)

    def key(self, name):
        """Keys reach the window under the pointer: move it in first."""
        self.xdotool("key", name)

    def finish(self):
        self.move(SIZE // 2, SIZE // 2)
        self.key("Escape")
        try:
            code = self.sketch.wait(timeout=DEADLINE)
        except subprocess.TimeoutExpired:
            raise Failure("the example did not end on Escape")
        if code != 0:
            raise Failure(f"the example ended with status {code}")

    def close(self):
        if self.sketch.poll() is None:
            self.sketch.kill()
            self.sketch.wait()
        self.xvfb.stop()


def near(pixel, rgb, tolerance=3):
    return pixel is not None and all(abs(a - b) <= tolerance for a, b in zip(pixel, rgb))


def first_frame_then_pointer(s, x, y, rgb):
    """Mouse input before the first frame is dropped: move until (x, y) shows rgb."""
    def answered():
        s.move(x, y)
        return near(s.picture().pixel(x, y), rgb)
    s.wait_for(answered, f"the pointer at ({x}, {y}) to show {rgb}")


# ---- One scene per example: drive it until it shows what it teaches ----------

def trails(s):
    s.pixel_is(370, 250, (255, 170, 40))  # the first circle has come round
    for i in range(240):
        t = i / 240 * 2 * math.pi
        s.move(250 + 110 * math.sin(t), 250 + 110 * math.sin(2 * t))
        time.sleep(1 / 60)


def pointer_grid(s):
    first_frame_then_pointer(s, 325, 175, (255, 120, 60))
    s.move(310, 190)  # off the cell's centre, so that the swell is lopsided
    time.sleep(0.2)


def listeners(s):
    spots = [(120, 120), (200, 150), (280, 180), (360, 210), (160, 300), (240, 330), (320, 360)]
    palette = [(0xF0, 0x5A, 0x28), (0x2E, 0xC4, 0xB6), (0xFF, 0xD2, 0x3F), (0x9B, 0x5D, 0xE5)]
    s.pixel_is(250, 490, (60, 170, 90))  # the strip: a frame has been drawn
    for i, (x, y) in enumerate(spots):
        s.click(x, y)
        s.pixel_is(x, y, palette[i % len(palette)])


def styles(s):
    s.pixel_is(100, 250, (0xE6, 0x39, 0x46))


def screen(s):
    s.pixel_is(250, 250, (250, 200, 60))
    s.move(360, 330)
    s.key("h")
    first_frame_then_pointer(s, 360, 330, (255, 80, 80))


def frame_rate(s):
    s.pixel_is(22, 315, (120, 220, 90))  # the bar: the first second has been logged


SCENES = {"trails": trails, "pointer_grid": pointer_grid, "listeners": listeners, "styles": styles,
          "screen": screen, "frame_rate": frame_rate}


def main():
    if sys.argv[1:] == ["--targets"]:
        print("\n".join(f"example_{name}" for name in SCENES))
        return 0
    if len(sys.argv) != 3 or sys.argv[1].startswith("-"):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    build, out_dir = sys.argv[1], sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    failed = False
    for name, scene in SCENES.items():
        session = None
        try:
            session = Session(os.path.join(build, "examples", name))
            scene(session)
            shown = session.picture()
            session.finish()
            path = os.path.join(out_dir, f"{name}.png")
            xdisplay.write_png(path, shown)
            print(f"easel: {path}", file=sys.stderr)
        except Failure as failure:
            print(f"easel: {name}: {failure}", file=sys.stderr)
            failed = True
        finally:
            if session is not None:
                session.close()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
