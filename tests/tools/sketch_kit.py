"""Shared by the tools tests: where the kit's tree is, and for those that use
the kit from outside it, a temporary folder with the test build's kit
installed (static or shared, as that build made it), a shared kit built
there with the tests off and installed, the sketch scripts/new-sketch makes,
its builds, and the running sketch driven as its user would.

A test file takes setUpModule and tearDownModule from here and reaches that
folder as sketch_kit.work; everything in it is made when first asked for."""
import os
import re
import shutil
import sys
import tempfile
import time

SOURCE_DIR = os.environ.get("EASEL_SOURCE_DIR", os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..")))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "process"))
import harness  # noqa: E402

NEW_SKETCH = os.path.join(SOURCE_DIR, "scripts", "new-sketch")
# Compiler jobs per build: what CTest gives the test (its PROCESSORS), else EASEL_JOBS.
JOBS = os.environ.get("EASEL_TEST_BUILD_JOBS") or os.environ.get("EASEL_JOBS") or str(max(2, os.cpu_count() or 2))
SKETCH = "trail"
BACKGROUND = (30, 30, 30)  # the generated sketch's background
POINTER = (300, 200)  # where the tests put the pointer, window pixels
SONAME = "libeasel.so.0.1"

run = harness.run_command
work = None  # the Workspace of the test file that runs


def kit_version():
    with open(os.path.join(SOURCE_DIR, "CMakeLists.txt")) as f:
        return re.search(r"project\(easel VERSION ([0-9.]+)", f.read()).group(1)


def kit_kind():
    """"shared" or "static": what the build these tests run in makes of the
    kit, and so what its installed package holds. Read from BUILD_SHARED_LIBS
    in its cache, whatever the entry's type: set on the command line it is
    UNINITIALIZED."""
    with open(os.path.join(harness.BIN_DIR, "CMakeCache.txt")) as f:
        found = re.search(r"^BUILD_SHARED_LIBS:[A-Z]+=(.*)$", f.read(), re.M)
    # CMake's true constants; an unset option is off.
    on = found is not None and found.group(1).strip().upper() in ("1", "ON", "YES", "TRUE", "Y")
    return "shared" if on else "static"


def needed_libraries(path):
    """The NEEDED entries of an ELF file's dynamic section."""
    out = run(["readelf", "--dynamic", "--wide", path]).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", out)


def easel_lines(configure_output):
    """The lines a sketch's configure prints about its kit."""
    return [line[3:] for line in configure_output.splitlines() if line.startswith("-- easel:")]


def configure_kit(build_dir, *options):
    """Configures the kit's source tree in build_dir; GoogleTest is hidden from
    CMake, as on a machine that lacks it."""
    return run(["cmake", "-S", SOURCE_DIR, "-B", build_dir, "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON", *options],
               check=False)


class Workspace:
    """A temporary folder outside the source tree, so that nothing built there
    can lean on the kit's tree by a relative path."""

    def __init__(self):
        self.dir = os.path.realpath(tempfile.mkdtemp(prefix="easel-tools-"))
        if self.dir.startswith(os.path.realpath(SOURCE_DIR) + os.sep):
            self.remove()
            raise RuntimeError(f"the temporary folder {self.dir} lies inside the source tree")
        self._prefix = self._shared_prefix = self._sketch = None
        self._builds = {}

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def remove(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    @property
    def prefix(self):
        """The test build's kit installed here (a static or a shared library, see kit_kind)."""
        if self._prefix is None:
            run(["cmake", "--install", harness.BIN_DIR, "--prefix", self.path("prefix")])
            self._prefix = self.path("prefix")
        return self._prefix

    @property
    def shared_prefix(self):
        """The plain install the README shows: tests off, shared library."""
        if self._shared_prefix is None:
            build = self.path("kit-shared")
            configured = configure_kit(build, "-DBUILD_TESTING=OFF", "-DBUILD_SHARED_LIBS=ON")
            if configured.returncode != 0:
                raise AssertionError(f"configuring the kit with tests off failed:\n{configured.stderr[-3000:]}")
            run(["cmake", "--build", build, "-j", JOBS])
            run(["cmake", "--install", build, "--prefix", self.path("prefix-shared")])
            self._shared_prefix = self.path("prefix-shared")
        return self._shared_prefix

    def new_sketch(self, *args, cwd=None):
        """scripts/new-sketch with these arguments, run to its end whatever its status."""
        return run([NEW_SKETCH, *args], cwd=cwd or self.dir, check=False)

    def make_sketch(self, name, folder):
        """The sketch folder new-sketch makes, its test included."""
        made = self.new_sketch(name, folder)
        if made.returncode != 0 or not os.path.exists(os.path.join(folder, f"{name}_test.cpp")):
            raise AssertionError(f"new-sketch made no sketch with its test ({made.returncode}): {made.stderr}")
        return folder

    @property
    def sketch(self):
        """The folder of the sketch SKETCH, made once."""
        if self._sketch is None:
            self._sketch = self.make_sketch(SKETCH, self.path(SKETCH))
        return self._sketch

    def build_sketch(self, build_name, *options):
        """Configures and builds the sketch once per build folder; returns
        (program, configure output)."""
        if build_name not in self._builds:
            build = self.path(build_name)
            configured = run(["cmake", "-S", self.sketch, "-B", build, *options])
            run(["cmake", "--build", build, "-j", JOBS])
            self._builds[build_name] = (os.path.join(build, SKETCH), configured.stdout)
        return self._builds[build_name]


def setUpModule():
    global work
    work = Workspace()


def tearDownModule():
    if work is not None:
        work.remove()


class SketchWindow:
    """Drives a generated sketch as its user would: pointer in, square follows
    it; Space recolours it; Escape ends it with 0."""

    def __init__(self, case, program, env=None):
        self.case = case
        self.p = case.start(program, env=env)
        self.display = case.x.display
        self.window = harness.find_window(self.display, proc=self.p)

    def picture_until(self, predicate, what, timeout=harness.DEADLINE, every=None):
        """Polls the window's picture until predicate(picture) holds; calls
        every() each second meanwhile, if given. Returns the picture."""
        end = time.time() + timeout
        next_nudge = time.time() + 1.0
        picture = None
        while time.time() < end:
            picture = harness.xdisplay.picture(self.display, self.window)  # None until the window is viewable
            if picture is not None and predicate(picture):
                return picture
            if self.p.proc.poll() is not None:
                self.case.fail(f"sketch ended ({self.p.proc.returncode}) before {what}; stderr: {self.p.stderr()}")
            if every is not None and time.time() >= next_nudge:
                every()
                next_nudge = time.time() + 1.0
            time.sleep(0.05)
        there = picture.pixel(*POINTER) if picture else None
        self.case.fail(f"no {what} within {timeout} s; at {POINTER}: {there}")

    def wait_first_frame(self):
        # Before the first frame the window shows whatever X left there; a
        # corner in the sketch's background means a frame has been drawn.
        self.picture_until(lambda pic: pic.pixel(20, 20) == BACKGROUND, "first frame")

    def point(self):
        # Two moves, so that X reports motion even if the pointer was
        # already there.
        x, y = POINTER
        harness.xdotool(self.display, "mousemove", "--window", self.window, x - 2, y,
                        "mousemove", "--window", self.window, x, y)

    def square_colour(self):
        def square_here(pic):
            centre, beside = pic.pixel(*POINTER), pic.pixel(POINTER[0] + 40, POINTER[1])
            return centre not in (None, BACKGROUND) and beside == BACKGROUND
        # Pointer input is dropped until the first frame has been drawn, and
        # a busy machine may still be drawing it: point again until the
        # square answers.
        return self.picture_until(square_here, "square under the pointer", every=self.point).pixel(*POINTER)

    def drive(self):
        self.wait_first_frame()
        self.point()
        first = self.square_colour()
        # XTEST keys go to the window under the pointer, which is ours.
        harness.xdotool(self.display, "key", "space")
        end = time.time() + harness.DEADLINE
        second = first
        while second == first and time.time() < end:
            second = self.square_colour()
        self.case.assertNotEqual(second, first, "space did not reach the sketch's key handler")
        self.end_with_escape()

    def end_with_escape(self):
        harness.xdotool(self.display, "mousemove", "--window", self.window, *POINTER, "key", "Escape")
        self.case.assertEqual(self.p.wait_exit(), 0, self.p.stderr())


def pkg_config(prefix, *args):
    """pkg-config's answer for the kit installed in prefix, split into words."""
    pc_files = [os.path.join(d, n) for d, _, names in os.walk(prefix) for n in names if n == "easel.pc"]
    if len(pc_files) != 1:
        raise AssertionError(f"expected one easel.pc under {prefix}: {pc_files}")
    env = dict(os.environ, PKG_CONFIG_PATH=os.path.dirname(pc_files[0]))
    return run(["pkg-config", *args, "easel"], env=env).stdout.split()


def compile_with_pkg_config(prefix, program, *extra):
    """Builds the sketch's main with the compiler line pkg-config gives for the kit in prefix."""
    run(["c++", "-std=c++17", "-Wall", "-Wextra", "-Werror", *pkg_config(prefix, "--cflags"),
         os.path.join(work.sketch, f"{SKETCH}.cpp"), "-o", program, *pkg_config(prefix, "--libs"), *extra])
    return program
