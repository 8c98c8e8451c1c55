"""Shared by the process tests: a private Xvfb per test, built programs
started as direct children, real X input through xdotool, window pictures
through xwd, and a real WM_DELETE_WINDOW message for closing. The X side is
the scripts' own (scripts/xdisplay.py)."""
import os
import shutil
import subprocess
import sys
import threading
import time
import unittest

SOURCE_DIR = os.environ.get("EASEL_SOURCE_DIR", os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..")))
BIN_DIR = os.environ.get("EASEL_BIN_DIR", os.path.join(SOURCE_DIR, "build"))
APPS_DIR = os.environ.get("EASEL_TEST_APPS_DIR", os.path.join(BIN_DIR, "tests"))
sys.path.insert(0, os.path.join(SOURCE_DIR, "scripts"))
import xdisplay  # noqa: E402
from xdisplay import DEADLINE, Xvfb, XConnection  # noqa: E402,F401  (the tests' names for them)


def program_path(name):
    for folder in (BIN_DIR, APPS_DIR):
        path = os.path.join(folder, name)
        if os.path.exists(path):
            return path
    raise FileNotFoundError(name)


class Program:
    """A built program as a direct child; stdout lines are collected as they come.

    stdout: a descriptor to give the program as its standard output instead
    (the caller reads it, or does not); its lines are then not collected."""

    def __init__(self, name, args=(), env=None, display=None, preexec_fn=None, pass_fds=(), stdout=None):
        self.env = dict(env if env is not None else os.environ)
        if display is not None:
            self.env["DISPLAY"] = display
        self.proc = subprocess.Popen([program_path(name), *args], env=self.env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE if stdout is None else stdout, stderr=subprocess.PIPE,
                                     preexec_fn=preexec_fn, pass_fds=pass_fds)
        self.lines = []
        self.err = []
        self._raw_out = bytearray()  # exactly what was written, for byte-level checks
        self._raw_err = bytearray()
        self._lock = threading.Lock()
        streams = [(self.proc.stdout, self.lines, self._raw_out), (self.proc.stderr, self.err, self._raw_err)]
        self._readers = [threading.Thread(target=self._read, args=stream, daemon=True)
                         for stream in streams if stream[0] is not None]
        for r in self._readers:
            r.start()

    def _read(self, stream, sink, raw_sink):
        # The reader owns its pipe: closed once read to its end, so that no
        # ResourceWarning is left for the garbage collector to print.
        with stream:
            for raw in iter(stream.readline, b""):
                with self._lock:
                    raw_sink.extend(raw)
                    sink.append(raw.decode(errors="replace").rstrip("\n"))

    def output(self):
        with self._lock:
            return list(self.lines)

    def stderr(self):
        with self._lock:
            return list(self.err)

    def stdout_bytes(self):
        """Standard output as raw bytes; complete once wait_exit has returned."""
        with self._lock:
            return bytes(self._raw_out)

    def stderr_bytes(self):
        with self._lock:
            return bytes(self._raw_err)

    def wait_for(self, predicate, timeout=DEADLINE, what="condition", stream="stdout"):
        """Polls predicate(lines) until it is true; fails with the output so far.

        stream="stderr" polls the standard error lines instead."""
        read = self.stderr if stream == "stderr" else self.output
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            result = predicate(read())
            if result:
                return result
            if self.proc.poll() is not None:
                # What the process wrote last may still be in the pipes: read
                # them to their end before deciding, however slowly the
                # readers are scheduled.
                self._join_readers()
                result = predicate(read())
                if result:
                    return result
                raise AssertionError(f"process ended ({self.proc.returncode}) before {what}; output: "
                                     f"{self.output()[-20:]} stderr: {self.stderr()[-10:]}")
            time.sleep(0.02)
        raise AssertionError(f"timed out waiting for {what}; output: {self.output()[-20:]} "
                             f"stderr: {self.stderr()[-20:]}")

    def wait_exit(self, timeout=DEADLINE):
        code = self.proc.wait(timeout=timeout)
        self._join_readers()
        return code

    def _join_readers(self):
        """Waits until both pipes have been read to their end (a child the
        process forked may hold them open: then up to the deadline)."""
        for r in self._readers:
            r.join(timeout=DEADLINE)

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        # The pipes reach their end as the program goes; a child it forked
        # may still hold them, and its reader closes them when it lets go.
        for r in self._readers:
            r.join(timeout=5)


def run_command(cmd, cwd=None, env=None, check=True):
    """Runs a command to its end; with check, fails with its output unless it succeeded."""
    result = subprocess.run(cmd, cwd=cwd, env=env, capture_output=True, text=True)
    if check and result.returncode != 0:
        raise AssertionError(f"{' '.join(cmd)} failed ({result.returncode}):\n{result.stdout[-3000:]}\n"
                             f"{result.stderr[-3000:]}")
    return result


def find_window(display, timeout=DEADLINE, proc=None):
    """The id of the program's 500 by 500 top-level window (no window manager runs)."""
    try:
        return xdisplay.find_window(display, timeout=timeout, program=proc.proc if proc is not None else None)
    except xdisplay.DisplayError as error:
        raise AssertionError(f"{error}; stderr: {proc.stderr() if proc is not None else '-'}") from None


def xdotool(display, *args):
    xdisplay.xdotool(display, *args)


def window_geometry(display, window):
    """The window's size and title ({} once it is gone)."""
    with XConnection(display) as x:
        info = x.info(window)
        if info is None:
            return {}
        return {"width": info.width, "height": info.height, "title": x.title(window)}


def capture(display, window):
    """An xdisplay.Picture of what the X server shows in the window now."""
    shown = xdisplay.picture(display, window)
    if shown is None:
        raise AssertionError(f"window {window:#x} cannot be read (not viewable, or gone)")
    return shown


def send_wm_delete(display, window):
    """What a window manager sends when the user closes a window."""
    with XConnection(display) as x:
        x.send_wm_delete(window)


class XvfbTestCase(unittest.TestCase):
    """Each test gets its own X server; programs it starts are killed at the end."""

    def setUp(self):
        for tool in ("Xvfb", "xdotool", "xwd", "xprop"):
            if shutil.which(tool) is None:
                self.fail(f"{tool} is not installed; ./scripts/test installs it")
        self.x = Xvfb()
        self.programs = []

    def tearDown(self):
        for p in self.programs:
            p.kill()
        self.x.stop()

    def start(self, name, *args, env=None, pass_fds=(), stdout=None):
        base = dict(self.x.env)
        if env:
            base.update(env)
        p = Program(name, args, env=base, pass_fds=pass_fds, stdout=stdout)
        self.programs.append(p)
        return p


# ---- The probe application (tests/apps/probe_app.cpp) ------------------------
# It writes "<n> <entry>" on standard error for every handler call and core
# event, n counting from 1; anything else on standard error is not its own.

def journal(stderr_lines):
    """The probe's entries in order, without their numbers. Fails if a number is
    missing or out of order, which would mean a line was lost or split."""
    entries = []
    for line in stderr_lines:
        number, _, entry = line.partition(" ")
        if not number.isdigit():
            continue
        if int(number) != len(entries) + 1:
            raise AssertionError(f"journal line {line!r} follows entry {len(entries)}")
        entries.append(entry)
    return entries


def foreign_lines(stderr_lines):
    """Standard error lines that are not the probe's journal."""
    return [line for line in stderr_lines if not line.partition(" ")[0].isdigit()]


class ProbeTestCase(XvfbTestCase):
    """Starts the probe and follows its journal."""

    def start_probe(self, *args):
        p = self.start("probe_app", *args)
        entry = p.wait_for(lambda lines: next((e for e in journal(lines) if e.startswith("window ")), None),
                           what="the probe's window line", stream="stderr")
        p.window = int(entry.split()[1])
        return p

    def entries(self, p):
        return journal(p.stderr())

    def wait_entry(self, p, entry, after=0):
        """Waits until `entry` appears at index `after` or later; returns its index."""
        def found(lines):
            entries = journal(lines)
            for i in range(after, len(entries)):
                if entries[i] == entry:
                    return i + 1  # never 0, so that wait_for sees it as found
            return None
        return p.wait_for(found, what=repr(entry), stream="stderr") - 1


def destroy_window(display, window):
    """Destroys the window from a second client, as another program (or a
    crashing window manager) can; the owner gets no close message."""
    with XConnection(display) as x:
        x.destroy_window(window)
