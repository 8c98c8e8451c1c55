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

Standard library, xdotool, xwininfo and xwd only.
Usage: headless_picture.py SKETCH OUTPUT.png
"""
import array
import math
import os
import signal
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xwd_to_png import read_xwd, write_png  # noqa: E402

SIZE = 500
GREY = (30, 30, 30)
SQUARE = 20 * 20
DEADLINE = 20.0  # seconds for any one wait; generous for a loaded machine
# Pointer jumps, window pixels: corner to corner, so the squares string out.
JUMPS = [((110, 390), (390, 110)), ((390, 390), (110, 110)), ((110, 110), (390, 390))]


class Failure(Exception):
    pass


def run(*args):
    return subprocess.run([str(a) for a in args], capture_output=True)


def find_window(sketch):
    end = time.time() + DEADLINE
    while time.time() < end:
        out = run("xwininfo", "-root", "-children").stdout.decode(errors="replace")
        for line in out.splitlines():
            parts = line.split()
            if parts and parts[0].startswith("0x") and f" {SIZE}x{SIZE}+" in line:
                return parts[0]
        if sketch.poll() is not None:
            raise Failure(f"the sketch ended with status {sketch.returncode} before its window appeared")
        time.sleep(0.05)
    raise Failure("the sketch did not open its window")


def dump(window):
    """The window's pixels as raw xwd bytes, or None while it cannot be read."""
    result = run("xwd", "-silent", "-id", window)
    return result.stdout if result.returncode == 0 else None


def decode(data):
    """(rows of pixel values with the padding bits cleared, the grey's value) of a 32-bit xwd dump."""
    header = struct.unpack(">25I", data[:100])
    header_size, width, height = header[0], header[4], header[5]
    byte_order, bits_per_pixel, bytes_per_line = header[7], header[11], header[12]
    masks = header[14:17]
    if bits_per_pixel != 32:
        raise Failure(f"unexpected window dump: {bits_per_pixel} bits per pixel")
    grey = 0
    for channel, mask in zip(GREY, masks):
        grey |= (channel << ((mask & -mask).bit_length() - 1)) & mask
    keep = masks[0] | masks[1] | masks[2]
    offset = header_size + header[19] * 12
    rows = []
    for y in range(height):
        row = array.array("I", data[offset + y * bytes_per_line: offset + y * bytes_per_line + width * 4])
        if (byte_order == 0) != (sys.byteorder == "little"):
            row.byteswap()
        rows.append([v & keep for v in row])
    return rows, grey


def coloured_pixels(rows, grey):
    """How many pixels are not the grey background."""
    return sum(len(row) - row.count(grey) for row in rows)


def spread(rows, grey):
    """For three squares apart: the smallest distance between two of them, else 0."""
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


def score(rows, grey):
    """Least overlap first (most coloured pixels), then the evenest spacing."""
    count = coloured_pixels(rows, grey)
    return (count, spread(rows, grey) if count == 3 * SQUARE else 0)


def place_at_origin(window):
    # Without a window manager the window sits at (-1, -1), one row and one
    # column off-screen; at (0, 0) the whole client area can be dumped.
    run("xdotool", "windowmove", window, 0, 0)
    end = time.time() + DEADLINE
    while time.time() < end:
        out = run("xwininfo", "-id", window).stdout.decode(errors="replace")
        if "Absolute upper-left X:  0" in out and "Absolute upper-left Y:  0" in out:
            return
        time.sleep(0.02)
    raise Failure("could not move the window on-screen")


def wait_gathered(window, sketch):
    """Waits until the squares sit on one another: one square's worth of colour."""
    end = time.time() + DEADLINE
    while time.time() < end:
        data = dump(window)
        if data is not None and coloured_pixels(*decode(data)) == SQUARE:
            return
        if sketch.poll() is not None:
            raise Failure(f"the sketch ended with status {sketch.returncode}")
        time.sleep(0.02)
    raise Failure("the squares never gathered at the pointer")


def chase(window, sketch, target):
    """Jumps the pointer and steps the frozen sketch; returns (score, dump) of the best picture."""
    best = ((-1, 0), None)
    run("xdotool", "mousemove", "--window", window, *target)
    os.kill(sketch.pid, signal.SIGSTOP)
    try:
        pause, unchanged, previous, previous_data = 0.0005, 0, None, None
        end = time.time() + DEADLINE
        while time.time() < end:
            data = dump(window)
            if data is None:
                raise Failure("the window could not be read")
            rank = score(*decode(data))
            count = rank[0]
            if rank > best[0]:
                best = (rank, data)
            if previous == 3 * SQUARE and count < previous:
                break  # overlapping again: the rest of this chase only closes up
            if count == SQUARE and previous is not None and previous != SQUARE:
                break  # gathered at the target
            # Every frame has new colours, so an identical dump means no frame
            # was drawn: a slow machine needs longer bursts.
            unchanged = unchanged + 1 if data == previous_data else 0
            if unchanged > 10:
                pause, unchanged = min(pause * 2, 0.05), 0
            previous, previous_data = count, data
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
        run("xdotool", "mousemove", "--window", window, SIZE // 2, SIZE // 2, "key", "Escape")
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
    program, picture = sys.argv[1], sys.argv[2]
    sketch = subprocess.Popen([program], stdin=subprocess.DEVNULL)
    window = None
    try:
        window = find_window(sketch)
        place_at_origin(window)
        best = ((-1, 0), None)
        for start, target in JUMPS:
            run("xdotool", "mousemove", "--window", window, *start)
            wait_gathered(window, sketch)
            candidate = chase(window, sketch, target)
            if candidate[0] > best[0]:
                best = candidate
        width, height, rows = read_xwd(best[1])
        write_png(picture, width, height, rows)
        end_sketch(sketch, window)
    except Failure as failure:
        print(f"easel: {failure}", file=sys.stderr)
        if sketch.poll() is None:
            sketch.kill()
            sketch.wait()
        return 1
    finally:
        if sketch.poll() is None:
            sketch.kill()
            sketch.wait()
    return 0


if __name__ == "__main__":
    sys.exit(main())
