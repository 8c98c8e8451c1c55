"""How the loop waits, read from the sketch's own counts: a sketch that
reads the pointer in update shows a move in the first frame after it, paced
or not; a window that is covered, minimised or marked hidden draws nothing,
goes on updating at its target rate (once per 16 ms unpaced) at next to no
CPU, ends at once on a signal and draws again as soon as it shows."""
import os
import random
import shutil
import signal
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from test_desktops import WindowManager  # noqa: E402

HIDDEN_SECONDS = 2.0
# Unpaced, a hidden window updates once per 16 ms period.
UNDRAWN_PERIOD = 0.016
# A hidden window that spins makes some 300,000 updates a second here (one
# that GLUT goes on drawing, about 1,000); one that waits, its rate. Load can
# only lower either: the most a hidden stretch may have is its rate's share
# and a fifth more, the least a sixth of it (a loop that stops updating
# while hidden makes none).
MOST_EXTRA = 1.2
LEAST_SHARE = 1 / 6
# CPU seconds over the hidden stretch: spinning costs all of it, waiting
# almost nothing; load cannot add CPU time to a process that waits.
MOST_HIDDEN_CPU = 0.25 * HIDDEN_SECONDS


def cpu_seconds(pid):
    """utime + stime of the process so far."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def window_of(p):
    line = p.wait_for(lambda lines: next((l for l in lines if l.startswith("window ")), None),
                      what="the window line", stream="stderr")
    return int(line.split()[1])


def counts(p):
    """(updates, frames) as the sketch reports them on SIGUSR1."""
    before = sum(1 for l in p.stderr() if l.startswith("counts "))
    p.proc.send_signal(signal.SIGUSR1)
    p.wait_for(lambda lines: sum(1 for l in lines if l.startswith("counts ")) > before,
               what="the counts line", stream="stderr")
    last = [l for l in p.stderr() if l.startswith("counts ")][-1]
    return tuple(map(int, last.split()[1:]))


def wait_frames_beyond(p, frames):
    end = time.monotonic() + harness.DEADLINE
    while time.monotonic() < end:
        if counts(p)[1] > frames:
            return
        time.sleep(0.05)
    raise AssertionError(f"no frame after frame {frames}: {p.stderr()[-5:]}")


class PointerInUpdate(harness.XvfbTestCase):

    def check_move_drawn_in_the_next_frame(self, rate):
        p = self.start("loop_probe", "--rate", str(rate), "--pointer")
        window = window_of(p)
        p.wait_for(lambda lines: any(l.startswith("draw ") for l in lines), what="a first frame", stream="stderr")
        rng = random.Random(21)
        for i in range(12):
            x, y = 40 + 30 * i, 60 + 20 * i
            harness.xdotool(self.x.display, "mousemove", "--window", window, x, y)
            p.wait_for(lambda lines: any(l.startswith("draw ") and l.endswith(f" {x} {y}") for l in lines),
                       what=f"a frame at {x} {y}", stream="stderr")
            time.sleep(rng.uniform(0.0, 0.04))  # a fresh phase of the period for the next move
        p.kill()

        moves = {}  # frames drawn when a move came -> (x, y, owed) of the last such move
        drawn = {}  # frame number -> (x, y) of its square, for the frames that moved it
        for line in p.stderr():
            parts = line.split()
            if parts[0] == "move":
                moves[int(parts[4])] = (int(parts[1]), int(parts[2]), int(parts[6]))
            elif parts[0] == "draw":
                drawn[int(parts[1])] = (int(parts[2]), int(parts[3]))
        before_update = {f: m for f, m in moves.items() if m[2] == 0}
        # A move dispatched while no frame was owed came before the next
        # update (during the pacing wait, or paced or not while the last
        # frame was drawn): that update reads it, and the very next frame
        # shows it. (One that came between an update and its frame can only
        # show in the frame after that one.)
        self.assertTrue(before_update, f"no move was dispatched before the update after it: {sorted(moves.items())}")
        for frame, (x, y, _) in sorted(before_update.items()):
            self.assertEqual(drawn.get(frame + 1), (x, y),
                             f"move to {x} {y} after frame {frame}; frames that moved the square: "
                             f"{[(n, drawn.get(n)) for n in range(frame, frame + 3)]}")

    def test_a_paced_sketch_that_reads_the_pointer_in_update_shows_a_move_in_the_next_frame(self):
        self.check_move_drawn_in_the_next_frame(60)

    def test_an_unpaced_sketch_that_reads_the_pointer_in_update_shows_a_move_in_the_next_frame(self):
        self.check_move_drawn_in_the_next_frame(0)


class HiddenWindowTests:
    """Mixed into a test case with a private Xvfb: `hide` and `show` put the
    sketch's window out of sight and back."""

    def hide(self, window):
        raise NotImplementedError

    def show(self, window):
        raise NotImplementedError

    def check_hidden(self, rate):
        p = self.start("loop_probe", "--rate", str(rate))
        window = window_of(p)
        wait_frames_beyond(p, 2)
        self.hide(window)
        time.sleep(0.3)  # the last frames before the window went out of sight
        updates_before, frames_before = counts(p)
        cpu_before = cpu_seconds(p.proc.pid)
        began = time.monotonic()
        time.sleep(HIDDEN_SECONDS)
        updates_after, frames_after = counts(p)
        hidden = time.monotonic() - began
        cpu = cpu_seconds(p.proc.pid) - cpu_before
        updates = updates_after - updates_before
        print(f"rate {rate} hidden {hidden:.2f} s: {updates} updates, {frames_after - frames_before} frames, "
              f"{cpu:.2f} s CPU")
        # The sketch's logic goes on at its rate; nothing is drawn.
        expected = hidden * (rate if rate != 0 else 1 / UNDRAWN_PERIOD)
        self.assertGreater(updates, expected * LEAST_SHARE, "a hidden window stopped updating")
        self.assertLess(updates, expected * MOST_EXTRA + 2, "a hidden window updated faster than its rate")
        self.assertEqual(frames_after, frames_before, "a hidden window drew frames")
        self.assertLess(cpu, MOST_HIDDEN_CPU)
        # Shown again, it draws again.
        self.show(window)
        wait_frames_beyond(p, frames_after)
        # And hidden, a signal still ends it at once: its exit runs.
        self.hide(window)
        time.sleep(0.3)
        p.proc.send_signal(signal.SIGTERM)
        p.wait_exit(timeout=harness.DEADLINE)
        return p

    def test_a_hidden_window_rests_and_keeps_updating_unpaced(self):
        self.check_hidden(0)

    def test_a_hidden_window_rests_and_keeps_updating_paced(self):
        self.check_hidden(60)


class CoveredOnABareServer(HiddenWindowTests, harness.XvfbTestCase):
    """No compositor, no window manager: another sketch's window opens on
    top of the first one, at the same place and size."""

    def hide(self, window):
        self.cover = self.start("loop_probe", "--rate", "30")
        window_of(self.cover)
        wait_frames_beyond(self.cover, 0)

    def show(self, window):
        self.cover.kill()


class MarkedHiddenOnABareServer(HiddenWindowTests, harness.XvfbTestCase):
    """GNOME's mutter minimises a window by marking it (WM_STATE IconicState,
    _NET_WM_STATE_HIDDEN) and keeps it mapped, so GLUT goes on drawing: the
    marks, set here as mutter sets them, are what says it is out of sight."""

    def hide(self, window):
        with harness.xdisplay.XConnection(self.x.display) as x:
            x.mark_hidden(window, True)

    def show(self, window):
        with harness.xdisplay.XConnection(self.x.display) as x:
            x.mark_hidden(window, False)


class MinimisedUnderOpenbox(HiddenWindowTests, WindowManager, harness.XvfbTestCase):
    COMMAND = ["openbox"]

    def hide(self, window):
        harness.xdotool(self.x.display, "windowminimize", "--sync", window)

    def show(self, window):
        harness.xdotool(self.x.display, "windowactivate", "--sync", window)


FAKETIME_LIBRARY = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"


def faked_clock(test):
    """An environment under which the program's clocks (CLOCK_MONOTONIC
    included) are libfaketime's, offset by what the returned file says,
    read again at every reading; and that file."""
    if not os.path.exists(FAKETIME_LIBRARY):
        test.fail("libfaketime is not installed; ./scripts/test installs it (Debian package faketime)")
    offset = os.path.join(test.scratch, "offset")
    with open(offset, "w") as f:
        f.write("+0\n")
    env = {"LD_PRELOAD": FAKETIME_LIBRARY, "FAKETIME_TIMESTAMP_FILE": offset, "FAKETIME_NO_CACHE": "1"}
    # A sanitized build wants its runtime first among the libraries; the
    # preloaded one comes before it and is harmless to it.
    asan = os.environ.get("ASAN_OPTIONS", "")
    env["ASAN_OPTIONS"] = (asan + ":" if asan else "") + "verify_asan_link_order=0"
    return env, offset


class FakedClockCase(harness.XvfbTestCase):
    """A folder of its own for the file that sets the faked clock's offset."""

    def setUp(self):
        super().setUp()
        self.scratch = tempfile.mkdtemp(prefix="easel-clock-")

    def tearDown(self):
        super().tearDown()
        shutil.rmtree(self.scratch, ignore_errors=True)


class ClockMovedBack(FakedClockCase):
    """CLOCK_MONOTONIC never moves back, but libfaketime makes it; no wait may
    then last longer than asked."""

    def test_an_hour_back_neither_freezes_the_pacing_nor_holds_up_escape(self):
        env, offset = faked_clock(self)
        p = self.start("loop_probe", "--rate", "60", env=env)
        window = window_of(p)
        wait_frames_beyond(p, 5)
        # A paced sketch spends nearly all its time in the pacing wait: the
        # hour goes back while it waits.
        with open(offset, "w") as f:
            f.write("-3600\n")
        frames = counts(p)[1]
        wait_frames_beyond(p, frames + 30)
        harness.xdotool(self.x.display, "mousemove", "--window", window, 250, 250)
        harness.xdotool(self.x.display, "key", "Escape")
        self.assertEqual(p.wait_exit(), 0, p.stderr()[-5:])


class HarnessUnderAJumpingClock(FakedClockCase):
    """The harness's limits on what the X server must do (the window shown, a
    size reached) count real time: a clock that jumps forward while they
    wait cannot fail a healthy test."""

    def test_resizes_through_the_harness_pass_while_the_clock_leaps_an_hour_every_few_milliseconds(self):
        env, offset = faked_clock(self)
        stop = threading.Event()

        def leap():
            hours = 0
            while not stop.is_set():
                hours += 1
                with open(offset + ".next", "w") as f:
                    f.write(f"+{hours * 3600}\n")
                os.replace(offset + ".next", offset)  # never half a file for the reader
                time.sleep(0.002)

        leaper = threading.Thread(target=leap, daemon=True)
        leaper.start()
        try:
            p = self.start("easel_harness_tests", "--gtest_filter=AutoClear/ResizeCase.*", env=env)
            code = p.wait_exit(timeout=harness.DEADLINE * 6)
        finally:
            stop.set()
            leaper.join()
        self.assertEqual(code, 0, p.output()[-30:])
        self.assertTrue(any("2 tests" in l and "PASSED" in l for l in p.output()), p.output()[-10:])


if __name__ == "__main__":
    unittest.main()
