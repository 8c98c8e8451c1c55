"""The table of endings, shared by the test_ending_*.py files: each row is a
whole process under Xvfb (tests/apps/ending_probe.cpp) ended by one cause at
one moment: at rest, or arriving while a step of an ending that Escape began
is under way (exit, an exitEvent listener, the destructor) or while a pause
lasts. Every row checks the application's exit, exitEvent and destructor
once each and in that order, none of them on another thread or beside update
or draw, the program's own atexit handlers once each and where they ran (the
one registered in setup, after ofStartApp, before the application's exit;
the one registered before ofStartApp after its destructor), a std::ofstream
of static storage written every frame closed complete to its last line, the
kit's own lines, and the status or the signal. A row may give the probe a
standard output of its own (a pipe nobody reads, or one read slowly) and
check the log lines a step wrote there."""
import fcntl
import os
import shutil
import signal
import tempfile
import termios
import threading
import time

import harness

SEQUENCE = ["exit", "exitEvent", "~app"]
HANDLERS = ["setup's atexit", "own atexit"]  # setup's is registered after ofStartApp, so it runs first
# ms a step stays once the cause sent from outside is on its way (the probe
# waits for the test's word, a file, before it counts them down).
STALL = 1500
PAUSE = 1500  # ms a pause asks for
LOST = 'easel: the connection to the X display "{display}" broke (the server shut down or the connection was killed)'
FREEGLUT = "easel: freeglut: illegal glutInit() reinitialization attempt"
SANITIZER_MARKS = ("Sanitizer", "runtime error")
# How the kit names each step in its report of an exception.
STEP_NAMES = {"update": "update", "exit": "exit", "exitEvent": "an exitEvent listener",
              "destructor": "the application's destructor"}


# ---- What a test does to the running probe --------------------------------------

def escape(test, p, window):
    # Keys go to the window under the pointer (no window manager gives focus).
    harness.xdotool(test.x.display, "mousemove", "--window", window, 250, 250)
    harness.xdotool(test.x.display, "key", "Escape")


def close(test, p, window):
    harness.send_wm_delete(test.x.display, window)


def destroy(test, p, window):
    harness.destroy_window(test.x.display, window)


def send(sig):
    def sending(test, p, window):
        p.proc.send_signal(sig)
    sending.__name__ = sig.name
    return sending


def lose_display(test, p, window):
    test.x.proc.send_signal(signal.SIGTERM)
    test.x.proc.wait(timeout=harness.DEADLINE)


SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)


class Row:
    """One cause at one moment.

    args: the probe's options; start: what the test does to begin the ending
    (None: the options begin it); during: what it does once the probe says
    `moment` (a (step, "stalls" or "pauses") pair), the step then still under
    `moment` (a (step, "stalls", "pauses" or "logs") pair), the step then
    still under way; status: the exit status, or -N for the end by signal N;
    kit: the kit's own lines ("easel: ..."), in order; stdout: None (read as
    it comes), "unread" (a pipe nobody reads, blocking as a pipe is) or
    "slow" (a non-blocking pipe read 512 bytes every 10 ms); logged: a (step, N)
    pair, the N log lines that step writes (--log-in), which must all reach
    standard output whole and in order."""

    def __init__(self, name, args=(), start=None, during=None, moment=None, status=0, kit=(), stdout=None,
                 logged=None):
        self.name = name
        self.args = tuple(str(a) for a in args)
        self.start = start
        self.during = during
        self.moment = moment
        self.status = status
        self.kit = list(kit)
        self.stdout = stdout
        self.logged = logged


def during_step(step):
    """A cause arriving while `step` of an ending that Escape began runs:
    the step goes on and Escape's status 0 stands, unless the step fails."""
    stall = ("--stall-in", step, STALL)
    moment = (step, "stalls")
    rows = [Row(f"{sig.name} in {step}", stall, escape, send(sig), moment) for sig in SIGNALS]
    rows += [
        Row(f"the display lost in {step}", stall, escape, lose_display, moment, kit=[LOST]),
        Row(f"the window destroyed in {step}", stall, escape, destroy, moment),
        Row(f"an exception from {step}", ("--throw-in", step), escape, status=1,
            kit=[f"easel: exception from {STEP_NAMES[step]}: boom in {step}"]),
        Row(f"a fatal freeglut error in {step}", ("--glut-error-in", step), escape, status=1, kit=[FREEGLUT]),
        # Its status says how the sketch ended: a save that failed, say.
        Row(f"the application's own exit(4) in {step}", ("--exit-in", step, 4), escape, status=4),
        Row(f"terminateApp in {step}", ("--terminate-in", step), escape),
    ]
    return rows


class StandardOutput:
    """The probe's standard output as a row asks for it: the harness's own
    pipe (None), a pipe nobody reads ("unread"), or a non-blocking pipe read
    512 bytes every 10 ms ("slow"), whose bytes finished() returns. Either
    pipe is full before the row's cause comes (fill): the probe then waits in
    a log write for room."""

    def __init__(self, kind):
        self.kind = kind
        self.child_end = None
        self.read_end = None
        self.received = bytearray()
        self.reader = None
        if kind is None:
            return
        self.read_end, self.child_end = os.pipe()
        if kind == "slow":
            os.set_blocking(self.child_end, False)

    def started(self):
        if self.child_end is not None:
            os.close(self.child_end)
            self.child_end = None

    def fill(self, test):
        if self.kind is None:
            return
        self.wait_until_full(test)
        if self.kind == "slow":
            self.reader = threading.Thread(target=self._read_slowly, daemon=True)
            self.reader.start()

    def _read_slowly(self):
        while True:
            chunk = os.read(self.read_end, 512)
            if not chunk:
                return
            self.received.extend(chunk)
            time.sleep(0.01)

    def bytes_waiting(self):
        waiting = bytearray(4)
        fcntl.ioctl(self.read_end, termios.FIONREAD, waiting)
        return int.from_bytes(waiting, "little")

    def wait_until_full(self, test):
        """Until the unread pipe takes no more: most of its size is used (short
        lines leave the ends of its pages unused) and 0.3 s add nothing."""
        size = fcntl.fcntl(self.read_end, fcntl.F_GETPIPE_SZ)
        deadline = time.monotonic() + harness.DEADLINE
        held = -1
        while True:
            waiting = self.bytes_waiting()
            if waiting == held and waiting >= size // 2:
                return
            test.assertLess(time.monotonic(), deadline, f"standard output never filled ({waiting} of {size} bytes)")
            held = waiting
            time.sleep(0.3)

    def finished(self):
        if self.reader is not None:
            self.reader.join(timeout=harness.DEADLINE)
        return bytes(self.received)

    def close(self):
        for fd in (self.child_end, self.read_end):
            if fd is not None:
                os.close(fd)
        self.child_end = self.read_end = None


class EndingTable(harness.XvfbTestCase):

    def setUp(self):
        super().setUp()
        self.tmp = tempfile.mkdtemp(prefix="easel-ending-")
        self.runs = 0

    def tearDown(self):
        super().tearDown()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def run_rows(self, rows):
        for row in rows:
            with self.subTest(row=row.name):
                self.run_row(row)

    def run_row(self, row):
        if self.x.proc.poll() is not None:  # the row before lost it
            self.x = harness.Xvfb()
        self.runs += 1
        journal = os.path.join(self.tmp, f"journal-{self.runs}")
        go_on = os.path.join(self.tmp, f"go-on-{self.runs}")
        stalls = row.moment is not None and row.moment[1] == "stalls"
        out = StandardOutput(row.stdout)
        try:
            p = self.start("ending_probe", "--journal", journal, *row.args,
                           *(("--go-on-after", go_on) if stalls else ()), stdout=out.child_end)
            out.started()
            first = p.wait_for(lambda lines: next((l for l in lines if l.startswith("window ")), None),
                               what="the window line", stream="stderr")
            window = int(first.split()[1])
            p.wait_for(lambda lines: "draw 3" in lines, what="three frames", stream="stderr")
            out.fill(self)
            display = self.x.display
            if row.start is not None:
                row.start(self, p, window)
            before = None
            if row.during is not None:
                step, kind = row.moment
                p.wait_for(lambda lines: f"{step} {kind}" in lines, what=f"{step} {kind}", stream="stderr")
                before = p.stderr()
                row.during(self, p, window)
                if stalls:
                    open(go_on, "w").close()
            code = p.wait_exit()
            written = out.finished()
        finally:
            out.close()
        if row.logged is not None:
            step, count = row.logged
            expected = [f"OF_WARNING: {step} line {i} " + "." * 60 for i in range(1, count + 1)]
            arrived = [l for l in written.decode(errors="replace").split("\n") if f" {step} line " in l]
            self.assertEqual(arrived, expected, f"{len(arrived)} of {count} lines of {step} arrived whole")
        self.check(row, code, p.stderr(), journal, display, before)

    def check(self, row, code, lines, journal, display, before):
        tail = lines[-12:]
        self.assertEqual([l for l in lines if any(m in l for m in SANITIZER_MARKS)], [], lines)
        self.assertEqual(code, row.status, tail)
        self.assertEqual([l for l in lines if l in SEQUENCE], SEQUENCE, tail)
        # Each step on the loop's thread, never beside update or draw.
        self.assertEqual([l for l in lines if " beside " in l or l.endswith(" on another thread")], [], tail)
        self.assertEqual([l for l in lines if l in HANDLERS], HANDLERS, tail)
        self.assertLess(lines.index(HANDLERS[0]), lines.index("exit"), tail)
        self.assertGreater(lines.index(HANDLERS[1]), lines.index("~app"), tail)
        self.assertEqual([l for l in lines if l.startswith("easel:")], [k.format(display=display) for k in row.kit],
                         tail)
        if before is not None:
            # The cause came while the step was still under way.
            step, kind = row.moment
            finished = {"stalls": f"{step} goes on", "pauses": f"{step} paused", "logs": f"{step} logged"}[kind]
            self.assertFalse([l for l in before if l.startswith(finished)], before[-6:])
            if row.during is lose_display and kind == "stalls":
                # Found by the step's own round trip, and the step went on.
                lost = lines.index(LOST.format(display=display))
                self.assertLess(lines.index(f"{step} stalls"), lost, tail)
                self.assertLess(lost, lines.index(finished), tail)
        for l in lines:
            if " paused " in l:
                self.assertGreaterEqual(int(l.rsplit(" ", 1)[1]), PAUSE, f"the pause was cut short: {l}")
        self.assert_journal_complete(journal)

    def assert_journal_complete(self, path):
        with open(path, encoding="ascii", errors="replace") as f:
            text = f.read()
        self.assertTrue(text.endswith("\n"), f"cut in the middle of a line: ...{text[-60:]!r}")
        lines = text.split("\n")[:-1]
        self.assertGreater(len(lines), 1, text)
        frames = lines[:-1]
        self.assertEqual(lines[-1], f"closed after {len(frames)} lines", lines[-3:])
        self.assertEqual(frames, [f"frame {i} " + "." * 70 for i in range(1, len(frames) + 1)])
