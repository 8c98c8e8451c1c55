#!/usr/bin/env python3
"""Save to picture in live mode: how long after a one-line change of a
sketch's source is saved its window shows the new code, split into the
build and the swap.

The kit of the bench build is installed in a temporary folder, new-sketch
makes a sketch there, and the installed easel-live runs it on the display.
Each edit changes the colour of the sketch's background (one line of its
header) and saves the header in place; the window's corner pixel is read
back through the X server every millisecond or so until it shows the new
colour. The build is easel-live's own figure (cmake --build of the live
target, from start to end); the swap is from the end of that build to the
new code's first frame on screen, as the runner reports it; save to picture
is from the write of the file to the read-back that shows the colour, the
burst rule's quiet time and every step between included. The first edits
are not counted (the build folder's first compiles).

./scripts/bench prints this section last (python3 bench/compare.py
--live-only prints only this). By hand it needs DISPLAY and --build
pointing at a build of the kit."""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
sys.path.insert(0, os.path.join(ROOT, "scripts"))
from xdisplay import XConnection  # noqa: E402

NAME = "swatch"
DEADLINE = 60.0  # seconds for any one step
CORNER = (480, 480)  # window pixels the square never reaches (the pointer stays away)
BUILT = re.compile(r"built in ([0-9.]+) s; the new code is on screen (\d+) ms after the build")


def say(text):
    print(text, file=sys.stderr, flush=True)


class Session:
    """The installed easel-live on the sketch; its lines as they come."""

    def __init__(self, command, folder):
        self.proc = subprocess.Popen([command, folder], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, text=True)
        self.lines = []
        self._lock = threading.Lock()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            with self._lock:
                self.lines.append(line.rstrip("\n"))

    def line_after(self, count, pattern):
        """The first line at index `count` or later that matches pattern."""
        end = time.monotonic() + DEADLINE
        while time.monotonic() < end:
            with self._lock:
                for line in self.lines[count:]:
                    found = pattern.search(line)
                    if found:
                        return found
            if self.proc.poll() is not None:
                raise SystemExit(f"easel: easel-live ended ({self.proc.returncode}): {self.lines[-20:]}")
            time.sleep(0.005)
        raise SystemExit(f"easel: easel-live said nothing like {pattern.pattern!r}: {self.lines[-20:]}")

    def count(self):
        with self._lock:
            return len(self.lines)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(timeout=DEADLINE)


def the_window(x):
    end = time.monotonic() + DEADLINE
    while time.monotonic() < end:
        windows = x.top_level_windows((500, 500))
        if windows:
            return windows[0]
        time.sleep(0.02)
    raise SystemExit("easel: the live sketch's window did not appear")


def colour(x, window):
    value = x.pixel(window, *CORNER)
    return None if value is None else ((value >> 16) & 255, (value >> 8) & 255, value & 255)


def wait_colour(x, window, rgb):
    """The moment the window shows rgb at the corner."""
    end = time.monotonic() + DEADLINE
    while time.monotonic() < end:
        if colour(x, window) == rgb:
            return time.monotonic()
        time.sleep(0.001)
    raise SystemExit(f"easel: the window never showed {rgb}")


def measure(build, display, edits, warmups=2):
    """[(build seconds, swap milliseconds, save-to-picture seconds)] for
    `edits` edits after `warmups` uncounted ones."""
    work = tempfile.mkdtemp(prefix="easel-bench-live-")
    session = None
    try:
        say(f"easel: live mode, save to picture ({warmups} + {edits} edits)")
        prefix = os.path.join(work, "prefix")
        subprocess.run(["cmake", "--install", build, "--prefix", prefix], check=True, stdout=subprocess.DEVNULL)
        folder = os.path.join(work, NAME)
        subprocess.run([os.path.join(ROOT, "scripts", "new-sketch"), NAME, folder], check=True,
                       stdout=subprocess.DEVNULL)
        header = os.path.join(folder, f"{NAME}.h")
        with open(header) as f:
            source = f.read()
        session = Session(os.path.join(prefix, "bin", "easel-live"), folder)
        results = []
        with XConnection(display) as x:
            window = the_window(x)
            wait_colour(x, window, (30, 30, 30))
            for i in range(warmups + edits):
                rgb = (20 + 7 * i % 200, 90, 160 - 5 * i % 100)
                seen = session.count()
                edited = re.sub(r"ofSetBackground\(\d+, \d+, \d+\)", "ofSetBackground({}, {}, {})".format(*rgb),
                                source)
                saved = time.monotonic()
                with open(header, "w") as f:
                    f.write(edited)
                shown = wait_colour(x, window, rgb)
                built = session.line_after(seen, BUILT)
                if i >= warmups:
                    results.append((float(built.group(1)), int(built.group(2)), shown - saved))
                # The next save comes later than a user's second save could.
                time.sleep(0.3)
        return results
    finally:
        if session is not None:
            session.stop()
        shutil.rmtree(work, ignore_errors=True)


def print_section(results, load=None):
    builds = [r[0] for r in results]
    swaps = [r[1] for r in results]
    pictures = [r[2] for r in results]
    print()
    print(f"Live mode: {len(results)} one-line edits of a new-sketch sketch saved while easel-live runs it "
          "(the background colour in its header); build is cmake --build of the live target, swap from the end "
          "of the build to the new code's first frame on screen, save to picture from the write to the read-back "
          "that shows the new colour." + (f" Load average at the start: {load}." if load else ""))
    print()
    print("| figure | median | max | goal |")
    print("|---|---|---|---|")
    print(f"| build | {statistics.median(builds):.2f} s | {max(builds):.2f} s | — |")
    swap_goal = "≤ 100 ms " + ("met" if max(swaps) <= 100 else "missed")
    print(f"| swap, end of build to first frame | {statistics.median(swaps):.0f} ms | {max(swaps)} ms | {swap_goal} |")
    picture_goal = "≤ 1.5 s " + ("met" if max(pictures) <= 1.5 else "missed")
    print(f"| save to picture | {statistics.median(pictures):.2f} s | {max(pictures):.2f} s | {picture_goal} |")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", required=True, help="a build of the kit")
    parser.add_argument("--edits", type=int, default=10, help="edits measured")
    args = parser.parse_args()
    display = os.environ.get("DISPLAY")
    if not display:
        raise SystemExit("easel: no DISPLAY; ./scripts/bench starts a private Xvfb")
    load = " ".join(f"{v:.2f}" for v in os.getloadavg())
    print_section(measure(args.build, display, args.edits), load)


if __name__ == "__main__":
    main()
