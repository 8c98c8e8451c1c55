"""The live runner easel_live builds beside a sketch, driven through its
control channel as easel-live drives it, with the probe sketch of
tests/live_sketches/ (its code the same at every load; what a new build
would change comes from its plan file). Each test has a private Xvfb.

A new build runs in the same window, at the place and size it has, its
frames and clock going on, with the one kit of the process; the old
build's listeners are taken off the core events and its code unloaded, so
that 200 swaps leave memory, descriptors and mappings flat; a listener an
asynchronous notification still holds keeps its code loaded, said on one
line; an exception keeps the window and its picture until the next build;
a build that cannot be loaded leaves the old code running; a held title
stands over the sketch's captions; a restart opens at the place it is
given, the window itself there under openbox and icewm too; Escape, even while the window rests, and easel-live going away end
the sketch with status 0."""
import os
import re
import shutil
import socket
import tempfile
import threading
import time
import unittest

import harness
import test_desktops

RUNNER = os.path.join(harness.APPS_DIR, "easel-live", "live_probe")
MODULE = RUNNER + ".so"
# A library that is no live build: the global listener's, which registers on
# the core events as it loads.
NOT_A_BUILD = os.path.join(harness.APPS_DIR, "libglobal_listener_shared_part.so")



def sanitized():
    """The runner is built with AddressSanitizer, whose shadow memory of each
    build's mapping stays resident after the build is unloaded (the next one
    maps elsewhere): about 100 kB a swap that is none of the kit's."""
    needed = harness.run_command(["readelf", "--dynamic", "--wide", RUNNER]).stdout
    return "libasan" in needed


SETUP = re.compile(r"probe (\S+) setup frames (\d+) millis (-?\d+) kit (\S+) window (\d) pointer (-?\d+) (-?\d+)$")


class Runner:
    """The runner with the probe, its reports read off the channel."""

    def __init__(self, case, *args, plan=()):
        self.case = case
        self.plan_path = os.path.join(case.scratch, "plan")
        self.plan(*plan)
        self.channel, theirs = socket.socketpair()
        self.p = case.start(RUNNER, MODULE, "--control", str(theirs.fileno()), *args,
                            env={"LIVE_PROBE_PLAN": self.plan_path}, pass_fds=(theirs.fileno(),))
        theirs.close()
        case.addCleanup(self.channel.close)
        self.reports = []
        self._lock = threading.Lock()
        threading.Thread(target=self._read, daemon=True).start()
        self.wait_report("running")
        # The kit names its window's class Easel, and only the sketch has one.
        found = harness.xdisplay.xdotool(case.x.display, "search", "--class", "Easel").stdout.split()
        case.assertEqual(len(found), 1, found)
        self.window = int(found[0])

    def _read(self):
        with self.channel.makefile("r") as lines:
            for line in lines:
                with self._lock:
                    self.reports.append(line.rstrip("\n"))

    def plan(self, *lines):
        """What the next setup finds in the plan file."""
        with open(self.plan_path, "w") as f:
            f.write("".join(line + "\n" for line in lines))

    def send(self, line):
        self.channel.sendall((line + "\n").encode())

    def wait_report(self, start, after=0, timeout=harness.DEADLINE, fail=True):
        """The first report at index `after` or later that starts with `start`; returns its index
        (None after the timeout, unless `fail`)."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            with self._lock:
                for i in range(after, len(self.reports)):
                    if self.reports[i].startswith(start):
                        return i
            if self.p.proc.poll() is not None:
                self.case.fail(f"the runner ended ({self.p.proc.returncode}) before a {start!r} report; "
                               f"reports {self.reports[-10:]}, stderr {self.p.stderr()[-10:]}")
            time.sleep(0.005)
        if not fail:
            return None
        self.case.fail(f"no {start!r} report; reports {self.reports[-10:]}, stderr {self.p.stderr()[-10:]}")

    def load(self, path=MODULE, expect="running"):
        """Sends a build and waits for its answer (running, refused or stopped); returns it."""
        with self._lock:
            after = len(self.reports)
        self.send(f"load {path}")
        index = None
        end = time.monotonic() + harness.DEADLINE
        while index is None and time.monotonic() < end:
            with self._lock:
                index = next((i for i in range(after, len(self.reports))
                              if self.reports[i].split(" ")[0] in ("running", "refused", "stopped")), None)
            if index is None:
                time.sleep(0.002)
        if index is None:
            self.case.fail(f"no answer to load {path}; stderr {self.p.stderr()[-10:]}")
        answer = self.reports[index]
        self.case.assertTrue(answer.startswith(expect), f"{answer!r}; stderr {self.p.stderr()[-10:]}")
        return answer

    def setups(self):
        return [SETUP.match(line).groups() for line in self.p.stderr() if SETUP.match(line)]

    def copies(self):
        """The probe's copies in the order their setups ran."""
        return [s[0] for s in self.setups()]

    def lines_of(self, copy):
        return [line[len(f"probe {copy} "):] for line in self.p.stderr() if line.startswith(f"probe {copy} ")]

    def colour(self, x, y):
        with harness.XConnection(self.case.x.display) as x_server:
            value = x_server.pixel(self.window, x, y)
        return None if value is None else ((value >> 16) & 255, (value >> 8) & 255, value & 255)

    def wait_colour(self, x, y, rgb):
        end = time.monotonic() + harness.DEADLINE
        while time.monotonic() < end:
            if self.colour(x, y) == rgb:
                return
            time.sleep(0.01)
        self.case.fail(f"({x}, {y}) is {self.colour(x, y)}, not {rgb}")

    def key(self, name):
        harness.xdotool(self.case.x.display, "mousemove", "--window", self.window, 50, 50, "key", name)

    def escape(self):
        self.key("Escape")
        return self.p.wait_exit()

    def process_figures(self):
        """Resident memory (kB), open descriptors, and the probe copies mapped."""
        pid = self.p.proc.pid
        with open(f"/proc/{pid}/status") as f:
            rss = int(re.search(r"^VmRSS:\s+(\d+) kB", f.read(), re.M).group(1))
        descriptors = len(os.listdir(f"/proc/{pid}/fd"))
        with open(f"/proc/{pid}/maps") as f:
            mapped = {m.group(1) for m in re.finditer(r"(/\S*easel-live-\d+-\d+-live_probe\.so)", f.read())}
        return rss, descriptors, mapped


class LiveRunner(harness.XvfbTestCase):
    def setUp(self):
        super().setUp()
        self._scratch = tempfile.TemporaryDirectory(prefix="easel-live-runner-")
        self.scratch = self._scratch.name

    def tearDown(self):
        super().tearDown()
        self._scratch.cleanup()

    def the_kit_file(self, file):
        """The file that holds the kit: the runner itself, or a shared kit."""
        return os.path.realpath(file) == os.path.realpath(RUNNER) or \
            os.path.basename(file).startswith("libeasel.so")

    def test_a_new_build_runs_in_the_same_window_at_its_place_its_frames_and_clock_going_on(self):
        runner = Runner(self, plan=["background 200 0 0"])
        runner.wait_colour(250, 250, (200, 0, 0))
        # The first frames carry out the size the window opened with, which
        # may come after a resize sent as early: move and resize until the
        # report says so.
        end = time.monotonic() + harness.DEADLINE
        while runner.wait_report("window 100 80 640 480 0", timeout=1.0, fail=False) is None:
            self.assertLess(time.monotonic(), end, f"the window never took its place; reports {runner.reports}")
            harness.xdotool(self.x.display, "windowmove", runner.window, 100, 80,
                            "windowsize", runner.window, 640, 480)
        # The pointer over the window: the new application finds it there.
        harness.xdotool(self.x.display, "mousemove", "--window", runner.window, 123, 77)
        runner.p.wait_for(lambda lines: any(l.endswith(" moved 123 77") for l in lines), what="the pointer's move",
                          stream="stderr")
        time.sleep(0.3)  # frames and time go by

        runner.plan("background 0 160 0")
        runner.load()
        runner.wait_colour(320, 240, (0, 160, 0))
        with harness.XConnection(self.x.display) as x:
            self.assertEqual(x.top_level_windows(), [runner.window], "a window besides the sketch's one")
            info = x.info(runner.window)
        self.assertEqual((info.left, info.top, info.width, info.height), (100, 80, 640, 480))

        first, second = runner.setups()
        self.assertNotEqual(first[0], second[0], "the second build is not a copy of its own")
        self.assertEqual(first[1], "0")
        self.assertGreater(int(second[1]), 10, "the frame count started again")
        self.assertGreater(int(second[2]), int(first[2]) + 250, "the clock started again")
        self.assertEqual(first[5:], ("0", "0"))
        self.assertEqual(second[5:], ("123", "77"), "the pointer's place did not carry over")
        for copy, _, _, kit, window, _, _ in (first, second):
            with self.subTest(copy=copy):
                # The kit the module uses is the runner's one: its core
                # events are not the module's own, and the window is there.
                self.assertTrue(self.the_kit_file(kit), kit)
                self.assertEqual(window, "1")
        # The old application's exit, exitEvent and destructor ran before the new setup.
        stderr = runner.p.stderr()
        self.assertLess(stderr.index(f"probe {first[0]} destroyed"),
                        next(i for i, line in enumerate(stderr) if line.startswith(f"probe {second[0]} setup")))
        self.assertEqual(runner.lines_of(first[0])[-3:], ["exit", "exitEvent", "destroyed"])

        # Only the new build's listeners hear a key, each kind of delegate
        # of the old one taken off the events before its code went.
        runner.key("k")
        heard = [f"heard {kind} 107" for kind in ("member", "const-member", "function", "expiring")]
        runner.p.wait_for(lambda _: [l for l in runner.lines_of(second[0]) if l.startswith("heard")] == heard,
                          what="the new build's four listeners", stream="stderr")
        self.assertEqual([l for l in runner.lines_of(first[0]) if l.startswith("heard")], [])
        _, _, mapped = runner.process_figures()
        self.assertEqual(len(mapped), 2, f"the first build (whose main runs the loop) and the second: {mapped}")

        self.assertEqual(runner.escape(), 0, runner.p.stderr()[-10:])
        self.assertEqual(runner.lines_of(second[0])[-3:], ["exit", "exitEvent", "destroyed"])

    def test_a_new_build_finds_the_drawing_state_a_fresh_run_starts_with(self):
        runner = Runner(self, plan=["mess"])
        runner.plan()
        runner.load()
        found = [line.split(" found ", 1)[1] for line in runner.p.stderr() if " found " in line]
        self.assertEqual(len(found), 2, found)
        self.assertEqual(found[1], found[0], "the second build found what the first left, not a fresh state")
        self.assertIn("autoclear 1", found[0])
        runner.wait_colour(250, 250, (30, 30, 30))
        self.assertEqual(runner.escape(), 0)

    def test_200_swaps_leave_memory_descriptors_and_mappings_flat(self):
        runner = Runner(self)
        for _ in range(20):  # the allocators and caches settle
            runner.load()
        rss, descriptors, mapped = runner.process_figures()
        for _ in range(200):
            runner.load()
        rss_after, descriptors_after, mapped_after = runner.process_figures()
        self.assertEqual(len(runner.copies()), 221)
        self.assertEqual(descriptors_after, descriptors)
        # The first build stays (its main runs the loop) and the one running;
        # every other has been unloaded.
        self.assertEqual(len(mapped), 2, mapped)
        self.assertEqual(len(mapped_after), 2, mapped_after)
        # One build unloaded short would be more than 100 kB a swap here.
        if not sanitized():
            self.assertLess(rss_after - rss, 4096, f"resident memory grew from {rss} kB to {rss_after} kB")
        self.assertEqual(runner.escape(), 0)

    def test_an_exception_keeps_the_window_and_its_picture_until_the_next_build(self):
        runner = Runner(self)
        runner.plan("background 0 0 200")
        runner.load()
        runner.wait_colour(250, 250, (0, 0, 200))
        copy = runner.copies()[-1]
        runner.key("t")  # the next draw throws
        runner.wait_report("stopped")
        self.assertIn("easel: exception from draw: the probe was asked to throw", runner.p.stderr())
        # Its run ended as the kit ends one, the process went on.
        self.assertEqual(runner.lines_of(copy)[-3:], ["exit", "exitEvent", "destroyed"])
        time.sleep(0.5)
        self.assertIsNone(runner.p.proc.poll())
        self.assertEqual(runner.colour(250, 250), (0, 0, 200), "the last picture did not stay")

        runner.plan("background 200 200 0")
        runner.load()
        runner.wait_colour(250, 250, (200, 200, 0))
        runner.key("t")
        runner.wait_report("stopped", after=len(runner.reports) - 1)
        # Escape ends the sketch while the window rests, with the status it gives.
        self.assertEqual(runner.escape(), 0)

    def test_the_sketchs_own_exit_ends_with_its_status_its_steps_on_the_loops_thread(self):
        # Live mode keeps only exceptions: the program's own exit(3) ends the
        # process with 3, from the loop's thread or another, as without it.
        for key, where in (("e", "the key handler"), ("w", "a thread of its own")):
            with self.subTest(where):
                runner = Runner(self, plan=["background 0 90 0"])
                runner.wait_colour(250, 250, (0, 90, 0))
                copy = runner.copies()[-1]
                runner.key(key)
                self.assertEqual(runner.p.wait_exit(), 3, runner.p.stderr()[-10:])
                self.assertEqual(runner.lines_of(copy)[-3:], ["exit", "exitEvent", "destroyed"])
                self.assertEqual([l for l in runner.p.stderr() if l.startswith("easel:")], [])

    def test_a_build_that_cannot_be_loaded_leaves_the_old_code_running(self):
        runner = Runner(self, plan=["background 0 90 90"])
        copy = runner.copies()[0]
        rows = [("no file", os.path.join(self.scratch, "gone.so"), "refused cannot open"),
                ("not a live build", NOT_A_BUILD, "refused it exports no easel_live_make_app")]
        for what, path, answer in rows:
            with self.subTest(what):
                runner.plan("background 90 90 0")
                got = runner.load(path, expect="refused")
                self.assertTrue(got.startswith(answer), got)
                heard = runner.lines_of(copy).count("heard member 107")
                runner.key("k")
                runner.p.wait_for(lambda _: runner.lines_of(copy).count("heard member 107") == heard + 1,
                                  what="the old build still listening", stream="stderr")
                self.assertEqual(runner.colour(250, 250), (0, 90, 90))
        self.assertIn("global registered", runner.p.stderr(), "the library was never loaded")
        self.assertEqual(len(runner.copies()), 1)
        self.assertEqual(runner.escape(), 0)

    def test_a_listener_an_asynchronous_notification_holds_keeps_its_code_loaded(self):
        runner = Runner(self)
        runner.plan("async")
        runner.load()
        held = runner.copies()[-1]
        runner.plan()
        # While the held build's slow listener runs, the notification holds
        # its quick one, done already: that one comes off the event, but its
        # code stays. The swap waits for the slow one, which Poco's delegates
        # make any removal do.
        runner.load()
        self.assertIn("easel-live: a audioInEvent listener of the old code is still held by a notification "
                      "under way (notifyAsync); that code stays loaded for the rest of the process",
                      runner.p.stderr())
        self.assertIn(f"probe {held} async done", runner.p.stderr())
        _, _, mapped = runner.process_figures()
        self.assertIn(held, mapped)
        # A build nothing holds is unloaded as ever.
        passing = runner.copies()[-1]
        runner.load()
        _, _, mapped = runner.process_figures()
        self.assertNotIn(passing, mapped)
        self.assertEqual(runner.escape(), 0)

    def test_a_held_title_stands_over_the_captions_until_it_is_let_go(self):
        runner = Runner(self, plan=["caption first caption"])

        def title():
            return harness.xdisplay.window_title(self.x.display, runner.window)

        def wait_title(text):
            end = time.monotonic() + harness.DEADLINE
            while time.monotonic() < end and title() != text:
                time.sleep(0.01)
            self.assertEqual(title(), text)

        wait_title("first caption")
        runner.send("title build failed: live_probe.h:12")
        wait_title("build failed: live_probe.h:12")
        runner.key("c")  # the sketch sets its caption meanwhile
        runner.p.wait_for(lambda _: runner.colour(250, 250) is not None, what="a frame after the key")
        time.sleep(0.2)
        self.assertEqual(title(), "build failed: live_probe.h:12")
        runner.send("caption")
        wait_title("probe caption")
        self.assertEqual(runner.escape(), 0)

    def test_a_restart_opens_at_the_place_and_size_it_is_given(self):
        runner = Runner(self, "--window", "120,90,400,300,0")
        runner.wait_report("window 120 90 400 300 0")
        info = harness.xdisplay.window_info(self.x.display, runner.window)
        self.assertEqual((info.left, info.top, info.width, info.height), (120, 90, 400, 300))
        self.assertEqual(runner.escape(), 0)

    def test_the_sketch_ends_when_easel_live_goes(self):
        runner = Runner(self)
        copy = runner.copies()[0]
        runner.channel.shutdown(socket.SHUT_RDWR)
        self.assertEqual(runner.p.wait_exit(), 0)
        self.assertEqual(runner.lines_of(copy)[-3:], ["exit", "exitEvent", "destroyed"])


class RestartPlace:
    """Mixed into a test case with a window manager running: a restart still
    puts the window itself where it was, though the manager places frames."""

    def test_a_restart_opens_the_window_itself_at_the_place_it_is_given(self):
        self.scratch = tempfile.mkdtemp(prefix="easel-live-runner-")
        self.addCleanup(shutil.rmtree, self.scratch, True)
        runner = Runner(self, "--window", "200,150,400,300,0")
        runner.wait_report("window 200 150 400 300 0")
        info = harness.xdisplay.window_info(self.x.display, runner.window)
        self.assertEqual((info.left, info.top, info.width, info.height), (200, 150, 400, 300))
        self.assertEqual(runner.escape(), 0)


class RestartUnderOpenbox(RestartPlace, test_desktops.WindowManager, harness.XvfbTestCase):
    COMMAND = ["openbox"]


class RestartUnderIcewm(RestartPlace, test_desktops.WindowManager, harness.XvfbTestCase):
    COMMAND = ["icewm"]


if __name__ == "__main__":
    unittest.main(verbosity=2)
