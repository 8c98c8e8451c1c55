"""What a hostile user does to a running sketch's window and display, and
what the kit does instead of crashing: standard streams closed at start, a
size imposed by another client, an X server that stops answering after the
first connection, a second window asked for, a caption longer than one X
request. Every fault ends either in the sketch carrying on or in one line
starting "easel: " and status 1, with the exit sequence run once.

Runs from a sanitized build directory too (ASAN_OPTIONS=detect_leaks=0)."""
import os
import random
import re
import socket
import subprocess
import sys
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

EXIT_SEQUENCE = ["exit", "exitEvent", "~app"]


def run_with_closed(test, fds, *args):
    """window_probe with the given standard descriptors closed before exec;
    returns (status, stdout bytes, stderr lines), with the closed streams
    reading as empty."""
    def close_them():
        for fd in fds:
            os.close(fd)
    proc = subprocess.Popen([harness.program_path("window_probe"), *args], env=test.x.env,
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            preexec_fn=close_them)
    try:
        out, err = proc.communicate(timeout=harness.DEADLINE * 3)
    except subprocess.TimeoutExpired:
        proc.kill()
        out, err = proc.communicate()
        test.fail(f"still running with fds {fds} closed; stderr: {err.decode(errors='replace')[-2000:]}")
    return proc.returncode, out, err.decode(errors="replace").splitlines()


class ClosedStandardStreams(harness.XvfbTestCase):

    def test_a_closed_stream_never_becomes_an_x_connection(self):
        # A closed descriptor is the first one the next socket gets: an X
        # connection would take the place of standard output or error, and
        # the log (about a kilobyte per frame here) or the probe's lines would
        # go into the X protocol stream.
        for fds in ((0,), (1,), (2,), (0, 1), (0, 2), (1, 2), (0, 1, 2)):
            with self.subTest(closed=fds):
                status, out, err = run_with_closed(self, fds, "--log-frames", "400")
                self.assertEqual(status, 0, err[-20:])
                if 2 not in fds:
                    self.assertEqual([l for l in err if not l.startswith("window ")],
                                     ["drawn", "logged 400"] + EXIT_SEQUENCE)
                if 1 in fds:
                    self.assertEqual(out, b"")
                else:
                    # One line before the first frame, then one after each.
                    self.assertEqual([l.split(b" .")[0] for l in out.splitlines()],
                                     [b"OF_WARNING: update after %d frames" % n for n in range(401)])


def normal_hints_max(display, window):
    """The maximum size WM_NORMAL_HINTS advertises, or None."""
    out = subprocess.run(["xprop", "-display", display, "-id", hex(window), "WM_NORMAL_HINTS"],
                         capture_output=True, text=True).stdout
    m = re.search(r"program specified maximum size: (\d+) by (\d+)", out)
    return (int(m.group(1)), int(m.group(2))) if m else None


class SizeImposedFromOutside(harness.XvfbTestCase):

    def test_a_size_beyond_what_gl_draws_is_brought_back(self):
        # Whatever the size imposed, the window goes back to the one it had,
        # not to the largest it may take.
        for imposed in [(32767, 32767), (20000, 300), (400, 40000)]:
            with self.subTest(imposed=imposed):
                p = self.start("window_probe", "--sizes")
                window = harness.find_window(self.x.display, proc=p)
                p.wait_for(lambda lines: "pass 500 500" in lines, what="the first frame", stream="stderr")
                largest = normal_hints_max(self.x.display, window)
                self.assertIsNotNone(largest, "no maximum size advertised")
                self.assertTrue(1 <= largest[0] < imposed[0] or 1 <= largest[1] < imposed[1], largest)

                told_before = p.stderr().count("resize 500 500")
                harness.xdotool(self.x.display, "windowsize", window, *imposed)
                # The sketch hears of the window back at its size.
                p.wait_for(lambda lines: lines.count("resize 500 500") > told_before, timeout=harness.DEADLINE * 2,
                           what="a resize back to 500x500", stream="stderr")
                geometry = harness.window_geometry(self.x.display, window)
                self.assertEqual((geometry["width"], geometry["height"]), (500, 500))

                harness.xdotool(self.x.display, "mousemove", "--window", window, 250, 250)
                harness.xdotool(self.x.display, "key", "Escape")
                self.assertEqual(p.wait_exit(), 0, p.stderr()[-20:])
                told = [tuple(map(int, l.split()[1:])) for l in p.stderr() if l.startswith(("resize", "pass"))]
                # Nobody was told of, nor drew at, another size.
                self.assertEqual([s for s in told if s != (500, 500)], [], told)
                self.assertEqual(p.stderr()[-3:], EXIT_SEQUENCE)


class SilentAfterTheFirstConnection:
    """A TCP display that forwards its first connection to the test's Xvfb and
    accepts every later one without ever answering it."""

    def __init__(self, xvfb_display):
        self.target = "/tmp/.X11-unix/X" + xvfb_display.lstrip(":")
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        numbers = list(range(200, 1000))
        random.shuffle(numbers)
        for n in numbers:
            try:
                self.listener.bind(("127.0.0.1", 6000 + n))
                break
            except OSError:
                continue
        else:
            raise RuntimeError("no free X display port")
        self.display = f"127.0.0.1:{n}"
        self.listener.listen(8)
        self.held = []
        self.accepted = 0
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        while True:
            try:
                conn, _ = self.listener.accept()
            except OSError:
                return
            self.accepted += 1
            if self.accepted > 1:
                self.held.append(conn)  # never read, never answered
                continue
            server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            server.connect(self.target)
            for a, b in ((conn, server), (server, conn)):
                threading.Thread(target=self._pump, args=(a, b), daemon=True).start()

    @staticmethod
    def _pump(source, sink):
        try:
            while True:
                data = source.recv(65536)
                if not data:
                    break
                sink.sendall(data)
        except OSError:
            pass
        finally:
            for s in (source, sink):
                try:
                    s.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass

    def close(self):
        self.listener.close()
        for c in self.held:
            c.close()


class ServerSilentAfterTheFirstConnection(harness.XvfbTestCase):

    def test_the_answer_limit_covers_gluts_own_connection(self):
        proxy = SilentAfterTheFirstConnection(self.x.display)
        self.addCleanup(proxy.close)
        p = self.start("window_probe", env={"DISPLAY": proxy.display})
        try:
            code = p.wait_exit(timeout=harness.DEADLINE)
        except subprocess.TimeoutExpired:
            self.fail(f"still waiting for the display after {harness.DEADLINE} s; stderr: {p.stderr()}")
        self.assertGreaterEqual(proxy.accepted, 2, "GLUT never made its own connection")
        self.assertEqual(code, 1, p.stderr())
        self.assertEqual(p.stderr(), [f'easel: the X display "{proxy.display}" does not answer'])
        self.assertEqual(p.stdout_bytes(), b"")


class SlowWindowMaking(harness.XvfbTestCase):

    def test_a_window_that_takes_longer_than_the_answer_limit_to_make_still_opens(self):
        # The server answers both connections at once; making the window then
        # takes 7 s, beyond the 5 s limit, as it can under valgrind.
        shim = os.path.join(harness.APPS_DIR, "libslow_create_window.so")
        asan = os.environ.get("ASAN_OPTIONS", "")
        p = self.start("window_probe", env={"LD_PRELOAD": shim, "EASEL_SLOW_CREATE_SECONDS": "7",
                                            "ASAN_OPTIONS": (asan + ":" if asan else "") + "verify_asan_link_order=0"})
        window = harness.find_window(self.x.display, timeout=harness.DEADLINE * 3, proc=p)
        p.wait_for(lambda lines: "drawn" in lines, what="the first frame", stream="stderr")
        harness.xdotool(self.x.display, "mousemove", "--window", window, 250, 250)
        harness.xdotool(self.x.display, "key", "Escape")
        self.assertEqual(p.wait_exit(), 0, p.stderr()[-20:])
        self.assertNotIn("does not answer", "\n".join(p.stderr()))


class SecondWindow(harness.XvfbTestCase):

    def test_a_second_window_is_refused_before_glut_sees_it(self):
        for how in ("ofOpenWindow", "ofOpenOwnWindow", "open"):
            with self.subTest(how=how):
                p = self.start("window_probe", "--again", how)
                self.assertEqual(p.wait_exit(), 1, p.stderr())
                lines = [l for l in p.stderr() if not l.startswith("window ")]
                self.assertEqual(len(lines), 5, lines)
                self.assertEqual(lines[0], "again")
                self.assertTrue(lines[1].startswith("easel: one window per process"), lines)
                self.assertEqual(lines[2:], EXIT_SEQUENCE)
                self.assertEqual(p.stdout_bytes(), b"")

    def test_a_fatal_glut_error_ends_with_status_1(self):
        # freeglut's teardown calls the close notification first, which must
        # not turn its fatal error into a success.
        p = self.start("window_probe", "--again", "glutInit")
        self.assertEqual(p.wait_exit(), 1, p.stderr())
        lines = [l for l in p.stderr() if not l.startswith("window ")]
        self.assertEqual(len(lines), 5, lines)
        self.assertEqual(lines[0], "again")
        self.assertTrue(lines[1].startswith("easel: "), lines)
        self.assertIn("illegal glutInit() reinitialization attempt", lines[1])
        self.assertEqual(lines[2:], EXIT_SEQUENCE)


class LongCaption(harness.XvfbTestCase):

    def test_a_caption_is_cut_to_what_one_request_carries(self):
        with harness.XConnection(self.x.display) as x:
            limit = x.largest_request_bytes()
        # (caption length in bytes, repeated unit); the caption is cut at a
        # whole character, so the kept length is a multiple of the unit.
        rows = [(17_000_000, "a"), (17_000_000, "\u00e9"), (17_000_000, "\u20ac"), (17_000_000, "\U0001f600"),
                (limit, "a"), (120, "caption \u00fc ")]
        for size, unit in rows:
            with self.subTest(bytes=size, unit=unit):
                p = self.start("window_probe", "--caption", str(size), unit)
                self.assertEqual(p.wait_exit(), 0, p.stderr()[-10:])
                title = [l for l in p.stderr() if l.startswith("title ")]
                self.assertEqual(len(title), 1, p.stderr()[-10:])
                kept, prefix = map(int, title[0].split()[1:])
                self.assertEqual(prefix, 1, "the title is not the caption's beginning")
                if size < limit - 64:
                    self.assertEqual(kept, size)
                else:
                    width = len(unit.encode())
                    self.assertLess(kept, limit)
                    # Nothing more than the request's header and one character is lost.
                    self.assertGreater(kept, limit - 64 - width)
                    if len(set(unit)) == 1:
                        self.assertEqual(kept % width, 0)
                self.assertEqual(p.stderr()[-3:], EXIT_SEQUENCE)


if __name__ == "__main__":
    unittest.main(verbosity=2)
