"""Private X servers and a program's window on them, shared by the scripts
(headless run, gallery, soak, benchmarks) and the process tests: start and
stop an Xvfb, find the program's window, move it, read what it shows (xwd)
and write that as a PNG.

No window manager runs on a private Xvfb, so the program's windows are the
top-level children of the root (freeglut sets no _NET_WM_PID to look them up
by). libX11 is reached through ctypes; everything else is the standard
library, xdotool and xwd, so that a fresh machine needs no Python packages.
"""
import array
import collections
import ctypes
import ctypes.util
import os
import select
import struct
import subprocess
import sys
import time
import zlib

# Seconds for any one wait: it only stops a wait that would never end, and
# never tells a pass from a failure. On a machine loaded to three times its
# cores a wait here takes a few seconds at most.
DEADLINE = 60.0
SCREEN = "1280x1024x24"


class DisplayError(Exception):
    """The X server, or the program's window on it, did not do what was needed."""


class Xvfb:
    """A private X server on a display number of its own choosing.

    -displayfd makes Xvfb pick a free number and write it once it accepts
    clients, so that parallel runs never race for a number."""

    def __init__(self, screen=SCREEN, timeout=DEADLINE, options=()):
        """options: more of Xvfb's own, e.g. ("-extension", "Composite") for a server without it."""
        read_end, write_end = os.pipe()
        try:
            self.proc = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen, "-nolisten", "tcp", "-noreset",
                 *options],
                pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL)
        finally:
            os.close(write_end)
        try:
            number = self._read_number(read_end, timeout)
        finally:
            os.close(read_end)
        if not number:
            self.stop()
            raise DisplayError("Xvfb did not start")
        self.display = ":" + number
        # A private server has no access control; an XAUTHORITY meant for
        # another server only gets in the way.
        self.env = dict(os.environ, DISPLAY=self.display)
        self.env.pop("XAUTHORITY", None)

    @staticmethod
    def _read_number(fd, timeout):
        """The display number, once the whole line has come; '' if Xvfb ended or took too long."""
        text = b""
        end = time.monotonic() + timeout
        while not text.endswith(b"\n"):
            left = end - time.monotonic()
            if left <= 0 or not select.select([fd], [], [], left)[0]:
                return ""
            chunk = os.read(fd, 16)
            if not chunk:
                break
            text += chunk
        return text.decode(errors="replace").strip()

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
        self.proc.wait(timeout=DEADLINE)

    def __enter__(self):
        return self

    def __exit__(self, *_exc):
        self.stop()


# ---- libX11 through ctypes -------------------------------------------------------

class _XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessageEvent), ("pad", ctypes.c_long * 24)]


_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
# Windows vanish under our feet (a program ending, a test destroying one);
# libX11's default handler would end this process on the first BadWindow.
_ignore_errors = _ERROR_HANDLER(lambda display, event: 0)
_x11 = None
_IS_VIEWABLE = 2
_CLIENT_MESSAGE = 33
_Z_PIXMAP = 2
_PROP_MODE_REPLACE = 0
_XA_ATOM = 4


def _libx11():
    global _x11
    if _x11 is not None:
        return _x11
    x = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
    p, ul, i, ui = ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_uint
    signatures = {
        "XOpenDisplay": (p, [ctypes.c_char_p]),
        "XCloseDisplay": (i, [p]),
        "XDefaultRootWindow": (ul, [p]),
        "XSetErrorHandler": (p, [_ERROR_HANDLER]),
        "XQueryTree": (i, [p, ul, ctypes.POINTER(ul), ctypes.POINTER(ul), ctypes.POINTER(ctypes.POINTER(ul)),
                           ctypes.POINTER(ui)]),
        "XGetWindowAttributes": (i, [p, ul, ctypes.POINTER(_XWindowAttributes)]),
        "XTranslateCoordinates": (i, [p, ul, ul, i, i, ctypes.POINTER(i), ctypes.POINTER(i), ctypes.POINTER(ul)]),
        "XFetchName": (i, [p, ul, ctypes.POINTER(ctypes.c_char_p)]),
        "XGetImage": (ctypes.POINTER(_XImage), [p, ul, i, i, ui, ui, ul, i]),
        "XInternAtom": (ul, [p, ctypes.c_char_p, i]),
        "XSendEvent": (i, [p, ul, i, ctypes.c_long, ctypes.POINTER(_XEvent)]),
        "XDestroyWindow": (i, [p, ul]),
        "XGetSelectionOwner": (ul, [p, ul]),
        "XDefaultScreen": (i, [p]),
        "XExtendedMaxRequestSize": (ctypes.c_long, [p]),
        "XMaxRequestSize": (ctypes.c_long, [p]),
        "XChangeProperty": (i, [p, ul, ul, ul, i, i, ctypes.POINTER(ctypes.c_long), i]),
        "XSync": (i, [p, i]),
        "XFlush": (i, [p]),
        "XFree": (i, [p]),
    }
    for name, (restype, argtypes) in signatures.items():
        function = getattr(x, name)
        function.restype, function.argtypes = restype, argtypes
    x.XSetErrorHandler(_ignore_errors)
    _x11 = x
    return x


WindowInfo = collections.namedtuple("WindowInfo", "left top width height viewable")


class XConnection:
    """One client connection to a display. Keep it short-lived where the server
    may go away: libX11 ends the whole process when a connection breaks."""

    def __init__(self, display):
        self.x = _libx11()
        self.dpy = self.x.XOpenDisplay(display.encode())
        if not self.dpy:
            raise DisplayError(f"cannot open display {display}")
        self.root = self.x.XDefaultRootWindow(self.dpy)

    def close(self):
        if self.dpy:
            self.x.XCloseDisplay(self.dpy)
            self.dpy = None

    def __enter__(self):
        return self

    def __exit__(self, *_exc):
        self.close()

    def top_level_windows(self, size=None):
        """The root's children, bottom of the stack first; only those of size (width, height) if given."""
        x = self.x
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not x.XQueryTree(self.dpy, self.root, ctypes.byref(root), ctypes.byref(parent), ctypes.byref(children),
                            ctypes.byref(count)):
            return []
        ids = [children[i] for i in range(count.value)]
        if children:
            x.XFree(children)
        if size is None:
            return ids
        found = []
        for window in ids:
            attributes = self._attributes(window)
            if attributes is not None and (attributes.width, attributes.height) == tuple(size):
                found.append(window)
        return found

    def _attributes(self, window):
        attributes = _XWindowAttributes()
        if not self.x.XGetWindowAttributes(self.dpy, window, ctypes.byref(attributes)):
            return None
        return attributes

    def info(self, window):
        """Where the window is on the screen, its size and whether it is viewable; None once it is gone."""
        attributes = self._attributes(window)
        if attributes is None:
            return None
        left, top, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
        if not self.x.XTranslateCoordinates(self.dpy, window, self.root, 0, 0, ctypes.byref(left),
                                            ctypes.byref(top), ctypes.byref(child)):
            return None
        return WindowInfo(left.value, top.value, attributes.width, attributes.height,
                          attributes.map_state == _IS_VIEWABLE)

    def title(self, window):
        """The window's WM_NAME (the kit sets it from UTF-8 text), None when it has none."""
        name = ctypes.c_char_p()
        if not self.x.XFetchName(self.dpy, window, ctypes.byref(name)) or name.value is None:
            return None
        text = name.value.decode("utf-8", errors="replace")
        self.x.XFree(name)
        return text

    def pixel(self, window, px, py):
        """One pixel of the window as a 24-bit 0xRRGGBB value, read in well under a
        millisecond; None while the window cannot be read."""
        image = self.x.XGetImage(self.dpy, window, px, py, 1, 1, (1 << 64) - 1, _Z_PIXMAP)  # all planes
        if not image:
            return None
        img = image.contents
        value = None
        if img.bits_per_pixel == 32:
            d = img.data
            value = d[0] | (d[1] << 8) | (d[2] << 16) if img.byte_order == 0 else d[3] | (d[2] << 8) | (d[1] << 16)
        self.x.XFree(img.data)
        self.x.XFree(image)
        return value

    def send_wm_delete(self, window):
        """What a window manager sends when the user closes a window."""
        x = self.x
        event = _XEvent()
        event.xclient.type = _CLIENT_MESSAGE
        event.xclient.window = window
        event.xclient.message_type = x.XInternAtom(self.dpy, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = x.XInternAtom(self.dpy, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        x.XSendEvent(self.dpy, window, 0, 0, ctypes.byref(event))
        x.XFlush(self.dpy)

    def destroy_window(self, window):
        """Destroys a window of another client, as another program (or a crashing
        window manager) can; its owner gets no close message."""
        self.x.XDestroyWindow(self.dpy, window)
        self.x.XSync(self.dpy, 0)

    def mark_hidden(self, window, hidden):
        """Marks the window as GNOME's mutter marks one it minimises but keeps
        mapped (WM_STATE IconicState and _NET_WM_STATE_HIDDEN), or unmarks it
        as mutter does when it comes back (NormalState, no states)."""
        x = self.x
        wm_state = x.XInternAtom(self.dpy, b"WM_STATE", 0)
        state = (ctypes.c_long * 2)(3 if hidden else 1, 0)  # IconicState or NormalState, no icon window
        x.XChangeProperty(self.dpy, window, wm_state, wm_state, 32, _PROP_MODE_REPLACE, state, 2)
        net_wm_state = x.XInternAtom(self.dpy, b"_NET_WM_STATE", 0)
        states = (ctypes.c_long * 1)(x.XInternAtom(self.dpy, b"_NET_WM_STATE_HIDDEN", 0))
        x.XChangeProperty(self.dpy, window, net_wm_state, _XA_ATOM, 32, _PROP_MODE_REPLACE, states,
                          1 if hidden else 0)
        x.XSync(self.dpy, 0)

    def window_manager_runs(self):
        """Whether a window manager owns the screen's WM_S<n> selection (ICCCM)."""
        name = f"WM_S{self.x.XDefaultScreen(self.dpy)}".encode()
        return self.x.XGetSelectionOwner(self.dpy, self.x.XInternAtom(self.dpy, name, 0)) != 0

    def largest_request_bytes(self):
        """What one request may carry on this server, BIG-REQUESTS included."""
        return (self.x.XExtendedMaxRequestSize(self.dpy) or self.x.XMaxRequestSize(self.dpy)) * 4


def find_window(display, size=(500, 500), timeout=DEADLINE, program=None):
    """The id of the first top-level window of that size. With program (a
    subprocess.Popen), its ending first fails at once."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        try:
            with XConnection(display) as x:
                found = x.top_level_windows(size)
        except DisplayError:
            found = []  # the server is not accepting clients yet
        if found:
            return found[0]
        if program is not None and program.poll() is not None:
            raise DisplayError(f"the program ended with status {program.returncode} before its window appeared")
        time.sleep(0.02)
    raise DisplayError(f"no {size[0]}x{size[1]} window appeared")


def window_info(display, window):
    """WindowInfo of the window now; None once it is gone."""
    with XConnection(display) as x:
        return x.info(window)


def window_title(display, window):
    with XConnection(display) as x:
        return x.title(window)


def xdotool(display, *args, check=True):
    """Runs xdotool on the display; with check, a failure raises CalledProcessError."""
    return subprocess.run(["xdotool", *[str(a) for a in args]], check=check, capture_output=True,
                          env=dict(os.environ, DISPLAY=display))


def place_at_origin(display, window, timeout=DEADLINE):
    """Moves the window to (0, 0), where the whole client area can be read. The
    kit opens there when no window manager runs; a freeglut window left to
    itself sits at (-1, -1), one row and one column off-screen."""
    xdotool(display, "windowmove", window, 0, 0, check=False)
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        info = window_info(display, window)
        if info is not None and (info.left, info.top) == (0, 0):
            return
        time.sleep(0.02)
    raise DisplayError("could not move the window on-screen")


# ---- pictures --------------------------------------------------------------------

def _shift(mask):
    return (mask & -mask).bit_length() - 1


class Picture:
    """What the X server shows of a window: one xwd dump (24 or 32 bits per
    pixel, TrueColor ZPixmap), addressed in window pixels.

    Only the on-screen part of a window is dumped; left and top are the window
    coordinates of the dump's first column and row, so that pixel() hides that
    offset and answers None off-screen. rows holds lists of each pixel's packed
    value with the padding bits cleared, which keeps comparisons and counts fast."""

    def __init__(self, data, left=0, top=0):
        header = struct.unpack(">25I", data[:100])
        header_size, pix_format, depth, width, height = header[0], header[2], header[3], header[4], header[5]
        byte_order, bits_per_pixel, bytes_per_line = header[7], header[11], header[12]
        if pix_format != _Z_PIXMAP or bits_per_pixel not in (24, 32) or depth < 24:
            raise ValueError(f"unsupported xwd: format {pix_format}, depth {depth}, {bits_per_pixel} bpp")
        self.masks = header[14:17]
        self.width, self.height, self.left, self.top = width, height, left, top
        keep = self.masks[0] | self.masks[1] | self.masks[2]
        offset = header_size + header[19] * 12  # after the colour map
        swap = (byte_order == 0) != (sys.byteorder == "little")
        self.rows = []
        if bits_per_pixel == 32:
            pixels = bytearray(data[offset:offset + height * bytes_per_line])
            # Clearing whole padding bytes at once is many times quicker than
            # masking pixel by pixel, which only odd masks still need.
            per_pixel = False
            for i, byte_mask in enumerate(keep.to_bytes(4, "little" if byte_order == 0 else "big")):
                if byte_mask == 0:
                    pixels[i::4] = bytes(len(range(i, len(pixels), 4)))
                elif byte_mask != 0xFF:
                    per_pixel = True
            for y in range(height):
                row = array.array("I", pixels[y * bytes_per_line: y * bytes_per_line + width * 4])
                if swap:
                    row.byteswap()
                self.rows.append([v & keep for v in row] if per_pixel else row.tolist())
        else:
            order = "little" if byte_order == 0 else "big"
            for y in range(height):
                line = data[offset + y * bytes_per_line: offset + y * bytes_per_line + width * 3]
                self.rows.append([int.from_bytes(line[x:x + 3], order) & keep for x in range(0, len(line), 3)])

    def pack(self, rgb):
        """The packed value this picture holds for an (r, g, b) colour."""
        value = 0
        for channel, mask in zip(rgb, self.masks):
            value |= (channel << _shift(mask)) & mask
        return value

    def unpack(self, value):
        return tuple((value & mask) >> _shift(mask) for mask in self.masks)

    def pixel(self, x, y):
        """(r, g, b) at window pixel (x, y); None where the dump does not reach."""
        cx, cy = x - self.left, y - self.top
        if 0 <= cx < self.width and 0 <= cy < self.height:
            return self.unpack(self.rows[cy][cx])
        return None

    def _rows_in(self, box):
        """(the row's pixels inside box = (x0, y0, x1, y1), inclusive) for each row of the dump it meets."""
        if box is None:
            return self.rows
        x0, y0, x1, y1 = box
        first, stop = max(x0 - self.left, 0), max(min(x1 - self.left + 1, self.width), 0)
        return [self.rows[y][first:stop]
                for y in range(max(y0 - self.top, 0), min(y1 - self.top + 1, self.height))]

    def count_unlike(self, rgb, box=None):
        """How many pixels differ from rgb, in the whole dump or in box (window pixels, inclusive)."""
        value = self.pack(rgb)
        return sum(len(row) - row.count(value) for row in self._rows_in(box))

    def colours(self, box=None):
        """The set of (r, g, b) colours shown, in the whole dump or in box."""
        return {self.unpack(v) for row in self._rows_in(box) for v in set(row)}

    def rgb_rows(self):
        """Rows of (r, g, b)."""
        return [[self.unpack(v) for v in row] for row in self.rows]


def dump(display, window):
    """The window's xwd dump as bytes, or None while it cannot be read (not yet viewable, or gone)."""
    result = subprocess.run(["xwd", "-silent", "-id", hex(window), "-display", display], capture_output=True)
    return result.stdout if result.returncode == 0 else None


def picture(display, window, origin=None):
    """A Picture of what the window shows now, or None while it cannot be read.
    origin, the window's position if known, saves looking it up."""
    if origin is None:
        info = window_info(display, window)
        if info is None:
            return None
        origin = (info.left, info.top)
    data = dump(display, window)
    if data is None:
        return None
    return Picture(data, max(0, -origin[0]), max(0, -origin[1]))


def write_png(path, picture):
    """Writes the picture as an 8-bit RGB PNG."""
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in picture.rgb_rows())

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", picture.width, picture.height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)
