"""Shared by the process tests: a private Xvfb per test file, built programs
started as direct children, real X input through xdotool, window pictures
through xwd, and a real WM_DELETE_WINDOW message for closing."""
import ctypes
import ctypes.util
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

SOURCE_DIR = os.environ.get("EASEL_SOURCE_DIR", os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..")))
BIN_DIR = os.environ.get("EASEL_BIN_DIR", os.path.join(SOURCE_DIR, "build"))
APPS_DIR = os.environ.get("EASEL_TEST_APPS_DIR", os.path.join(BIN_DIR, "tests"))
sys.path.insert(0, os.path.join(SOURCE_DIR, "scripts"))
from xwd_to_png import read_xwd  # noqa: E402

DEADLINE = 20.0  # seconds: generous, since a loaded machine is slow, never a pass condition


def program_path(name):
    for folder in (BIN_DIR, APPS_DIR):
        path = os.path.join(folder, name)
        if os.path.exists(path):
            return path
    raise FileNotFoundError(name)


class Xvfb:
    """A private X server, so that tests moving the one pointer never meet."""

    def __init__(self, size="1280x1024x24"):
        read_end, write_end = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", size, "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as f:
            while not number.endswith(b"\n"):
                c = f.read(1)
                if not c:
                    break
                number += c
        if not number.strip():
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.display)
        self.env.pop("XAUTHORITY", None)

    def stop(self):
        self.proc.terminate()
        self.proc.wait(timeout=10)


class Program:
    """A built program as a direct child; stdout lines are collected as they come."""

    def __init__(self, name, args=(), env=None, display=None, preexec_fn=None):
        self.env = dict(env if env is not None else os.environ)
        if display is not None:
            self.env["DISPLAY"] = display
        self.proc = subprocess.Popen([program_path(name), *args], env=self.env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, preexec_fn=preexec_fn)
        self.lines = []
        self.err = []
        self._raw_out = bytearray()  # exactly what was written, for byte-level checks
        self._raw_err = bytearray()
        self._lock = threading.Lock()
        self._readers = [threading.Thread(target=self._read, args=(self.proc.stdout, self.lines, self._raw_out),
                                          daemon=True),
                         threading.Thread(target=self._read, args=(self.proc.stderr, self.err, self._raw_err),
                                          daemon=True)]
        for r in self._readers:
            r.start()

    def _read(self, stream, sink, raw_sink):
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
        end = time.time() + timeout
        while time.time() < end:
            result = predicate(read())
            if result:
                return result
            if self.proc.poll() is not None:
                time.sleep(0.1)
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
        for r in self._readers:
            r.join(timeout=5)
        return code

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


def run_command(cmd, cwd=None, env=None, check=True):
    """Runs a command to its end; with check, fails with its output unless it succeeded."""
    result = subprocess.run(cmd, cwd=cwd, env=env, capture_output=True, text=True)
    if check and result.returncode != 0:
        raise AssertionError(f"{' '.join(cmd)} failed ({result.returncode}):\n{result.stdout[-3000:]}\n"
                             f"{result.stderr[-3000:]}")
    return result


def find_window(display, size="500x500", timeout=DEADLINE, proc=None):
    """The id of the first top-level window of that size (no window manager runs)."""
    end = time.time() + timeout
    while time.time() < end:
        out = subprocess.run(["xwininfo", "-root", "-children", "-display", display],
                             capture_output=True, text=True).stdout
        for line in out.splitlines():
            parts = line.split()
            if parts and parts[0].startswith("0x") and f" {size}+" in line:
                return int(parts[0], 16)
        if proc is not None and proc.proc.poll() is not None:
            raise AssertionError(f"program ended ({proc.proc.returncode}) before its window appeared; "
                                 f"stderr: {proc.stderr()}")
        time.sleep(0.02)
    raise AssertionError(f"no {size} window appeared")


def xdotool(display, *args):
    subprocess.run(["xdotool", *[str(a) for a in args]], check=True,
                   env=dict(os.environ, DISPLAY=display), capture_output=True)


def window_geometry(display, window):
    out = subprocess.run(["xwininfo", "-id", hex(window), "-display", display], capture_output=True, text=True).stdout
    info = {}
    for line in out.splitlines():
        line = line.strip()
        if line.startswith("Width:"):
            info["width"] = int(line.split()[1])
        elif line.startswith("Height:"):
            info["height"] = int(line.split()[1])
        elif line.startswith("xwininfo: Window id:"):
            title = line.split(" ", 4)[4] if len(line.split(" ", 4)) > 4 else ""
            info["title"] = title
    return info


class Picture:
    """What the X server shows of a window, addressed in window pixels.

    With no window manager the window sits at (-1, -1), so xwd gets only the
    on-screen part; pixel() hides that offset and returns None off-screen."""

    def __init__(self, width, height, rows, left, top):
        self.width, self.height, self.rows = width, height, rows
        self.left, self.top = left, top  # window coordinates of the dump's first column and row

    def pixel(self, x, y):
        cx, cy = x - self.left, y - self.top
        if 0 <= cx < self.width and 0 <= cy < self.height:
            return self.rows[cy][cx]
        return None

    def count(self, predicate):
        return sum(1 for row in self.rows for px in row if predicate(px))


def capture(display, window):
    """A Picture of what the X server shows in the window now."""
    out = subprocess.run(["xwininfo", "-id", hex(window), "-display", display], capture_output=True, text=True).stdout
    abs_x = abs_y = 0
    for line in out.splitlines():
        line = line.strip()
        if line.startswith("Absolute upper-left X:"):
            abs_x = int(line.split(":")[1])
        elif line.startswith("Absolute upper-left Y:"):
            abs_y = int(line.split(":")[1])
    with tempfile.NamedTemporaryFile(suffix=".xwd") as f:
        subprocess.run(["xwd", "-silent", "-id", hex(window), "-out", f.name, "-display", display], check=True)
        with open(f.name, "rb") as g:
            width, height, rows = read_xwd(g.read())
    return Picture(width, height, rows, max(0, -abs_x), max(0, -abs_y))


class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessageEvent), ("pad", ctypes.c_long * 24)]


def send_wm_delete(display, window):
    """What a window manager sends when the user closes a window."""
    x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(_XEvent)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = x11.XOpenDisplay(display.encode())
    if not dpy:
        raise RuntimeError(f"cannot open display {display}")
    event = _XEvent()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = window
    event.xclient.message_type = x11.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = x11.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
    event.xclient.data[1] = 0  # CurrentTime
    x11.XSendEvent(dpy, window, 0, 0, ctypes.byref(event))
    x11.XFlush(dpy)
    x11.XCloseDisplay(dpy)


class XvfbTestCase(unittest.TestCase):
    """Each test gets its own X server; programs it starts are killed at the end."""

    def setUp(self):
        for tool in ("Xvfb", "xdotool", "xwininfo", "xwd"):
            if shutil.which(tool) is None:
                self.fail(f"{tool} is not installed; ./scripts/test installs it")
        self.x = Xvfb()
        self.programs = []

    def tearDown(self):
        for p in self.programs:
            p.kill()
        self.x.stop()

    def start(self, name, *args, env=None):
        base = dict(self.x.env)
        if env:
            base.update(env)
        p = Program(name, args, env=base)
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
    x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = x11.XOpenDisplay(display.encode())
    if not dpy:
        raise RuntimeError(f"cannot open display {display}")
    x11.XDestroyWindow(dpy, window)
    x11.XSync(dpy, 0)
    x11.XCloseDisplay(dpy)
