#!/usr/bin/env python3
"""Runs the followers sketch on the current (private, headless) display and
saves one picture of its window that shows the three squares apart.

Frames run uncapped without a real display, so a picture taken at leisure
shows all three squares stacked on the pointer. Instead the pointer jumps
across the window and the sketch is frozen (SIGSTOP) and stepped in short
bursts (SIGCONT) while the squares chase it; of the pictures taken between
bursts the one with the most coloured pixels, the least overlap, is kept.
That works whatever the frame rate, since the bursts only need to be short
compared with the time the slowest square takes to arrive.

Standard library, xdotool and xwd only (through xdisplay.py).
Usage: headless_picture.py SKETCH OUTPUT.png
"""
import math
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xdisplay  # noqa: E402
from xdisplay import DEADLINE  # noqa: E402

SIZE = 500
GREY = (30, 30, 30)
SQUARE = 20 * 20
ORIGIN = (0, 0)  # where the window is placed, so that all of it is read
# Pointer jumps, window pixels: corner to corner, so the squares string out.
JUMPS = [((110, 390), (390, 110)), ((390, 390), (110, 110)), ((110, 110), (390, 390))]


class Failure(Exception):
    pass


def xdotool(*args):
    xdisplay.xdotool(os.environ["DISPLAY"], *args, check=False)


def picture(window):
    """What the window shows, or None while it cannot be read."""
    return xdisplay.picture(os.environ["DISPLAY"], window, ORIGIN)


def spread(shown):
    """For three squares apart: the smallest distance between two of them, else 0."""
    rows, grey = shown.rows, shown.pack(GREY)
    corners = []  # top-left corners: coloured, with grey to the left and above
    for y, row in enumerate(rows):
        if row.count(grey) == len(row):
            continue
        above = rows[y - 1] if y > 0 else None
        for x, v in enumerate(row):
            if v != grey and (x == 0 or row[x - 1] == grey) and (above is None or above[x] == grey):
                corners.append((x, y))
    if len(corners) != 3:
        return 0
    (ax, ay), (bx, by), (cx, cy) = corners
    return min(math.hypot(ax - bx, ay - by), math.hypot(bx - cx, by - cy), math.hypot(ax - cx, ay - cy))


def score(shown):
    """Least overlap first (most coloured pixels), then the evenest spacing."""
    count = shown.count_unlike(GREY)
    return (count, spread(shown) if count == 3 * SQUARE else 0)


def wait_gathered(window, sketch):
    """Waits until the squares sit on one another: one square's worth of colour."""
    end = time.time() + DEADLINE
    while time.time() < end:
        shown = picture(window)
        if shown is not None and shown.count_unlike(GREY) == SQUARE:
            return
        if sketch.poll() is not None:
            raise Failure(f"the sketch ended with status {sketch.returncode}")
        time.sleep(0.02)
    raise Failure("the squares never gathered at the pointer")


def chase(window, sketch, target):
    """Jumps the pointer and steps the frozen sketch; returns (score, picture) of the best picture."""
    best = ((-1, 0), None)
    xdotool("mousemove", "--window", window, *target)
    os.kill(sketch.pid, signal.SIGSTOP)
    try:
        pause, unchanged, previous, previous_rows = 0.0005, 0, None, None
        end = time.time() + DEADLINE
        while time.time() < end:
            shown = picture(window)
            if shown is None:
                raise Failure("the window could not be read")
            rank = score(shown)
            count = rank[0]
            if rank > best[0]:
                best = (rank, shown)
            if previous == 3 * SQUARE and count < previous:
                break  # overlapping again: the rest of this chase only closes up
            if count == SQUARE and previous is not None and previous != SQUARE:
                break  # gathered at the target
            # Every frame has new colours, so an identical dump means no frame
            # was drawn: a slow machine needs longer bursts.
            unchanged = unchanged + 1 if shown.rows == previous_rows else 0
            if unchanged > 10:
                pause, unchanged = min(pause * 2, 0.05), 0
            previous, previous_rows = count, shown.rows
            os.kill(sketch.pid, signal.SIGCONT)
            time.sleep(pause)
            os.kill(sketch.pid, signal.SIGSTOP)
    finally:
        os.kill(sketch.pid, signal.SIGCONT)
    return best


def end_sketch(sketch, window):
    if sketch.poll() is None:
        os.kill(sketch.pid, signal.SIGCONT)
        # Keys reach the window under the pointer.
        xdotool("mousemove", "--window", window, SIZE // 2, SIZE // 2, "key", "Escape")
        try:
            sketch.wait(timeout=DEADLINE)
        except subprocess.TimeoutExpired:
            sketch.kill()
            sketch.wait()
            raise Failure("the sketch did not end on Escape")
    if sketch.returncode != 0:
        raise Failure(f"the sketch ended with status {sketch.returncode}")


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    program, output = sys.argv[1], sys.argv[2]
    sketch = subprocess.Popen([program], stdin=subprocess.DEVNULL)
    try:
        display = os.environ["DISPLAY"]
        window = xdisplay.find_window(display, (SIZE, SIZE), program=sketch)
        xdisplay.place_at_origin(display, window)
        best = ((-1, 0), None)
        for start, target in JUMPS:
            xdotool("mousemove", "--window", window, *start)
            wait_gathered(window, sketch)
            candidate = chase(window, sketch, target)
            if candidate[0] > best[0]:
                best = candidate
        xdisplay.write_png(output, best[1])
        end_sketch(sketch, window)
    except (Failure, xdisplay.DisplayError) as failure:
        print(f"easel: {failure}", file=sys.stderr)
        return 1
    finally:
        if sketch.poll() is None:
            sketch.kill()
            sketch.wait()
    return 0


if __name__ == "__main__":
    sys.exit(main())
