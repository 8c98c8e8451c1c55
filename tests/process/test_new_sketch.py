"""The kit used from outside its tree: installed into temporary prefixes (the
test build's static library, and a shared library built with the tests off),
a sketch made by scripts/new-sketch in a temporary folder, built against each
prefix (CMake package and pkg-config) and against the source tree, and run
under Xvfb until Escape ends it with status 0. Also what new-sketch refuses,
which kit a sketch's configure says it uses, what the installed headers leave
out, and that the template's sketch does not spin."""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

NEW_SKETCH = os.path.join(harness.SOURCE_DIR, "scripts", "new-sketch")
JOBS = os.environ.get("EASEL_JOBS") or str(max(2, os.cpu_count() or 2))
BACKGROUND = (30, 30, 30)  # the generated sketch's background
SKETCH = "trail"
POINTER = (300, 200)  # where the tests put the pointer, window pixels
SONAME = "libeasel.so.0.1"

work = None           # temporary folder outside the source tree
prefix = None         # the test build's kit (static) installed there
shared_prefix = None  # a shared kit, built there with the tests off, installed there


run = harness.run_command


def kit_version():
    with open(os.path.join(harness.SOURCE_DIR, "CMakeLists.txt")) as f:
        return re.search(r"project\(easel VERSION ([0-9.]+)", f.read()).group(1)


def snapshot(path):
    """Every file under path with its bytes, for "nothing was touched" checks."""
    found = {}
    for root, _dirs, files in os.walk(path):
        for name in files:
            full = os.path.join(root, name)
            if os.path.islink(full):
                found[os.path.relpath(full, path)] = "-> " + os.readlink(full)
            else:
                with open(full, "rb") as f:
                    found[os.path.relpath(full, path)] = f.read()
    return found


def new_sketch(*args, cwd=None):
    return run([NEW_SKETCH, *args], cwd=cwd or work, check=False)


def configure_kit(build_dir, *options):
    """Configures the kit's source tree in build_dir; GoogleTest is hidden from
    CMake, as on a machine that lacks it."""
    return run(["cmake", "-S", harness.SOURCE_DIR, "-B", build_dir, "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON",
                *options], check=False)


def setUpModule():
    global work, prefix, shared_prefix
    work = os.path.realpath(tempfile.mkdtemp(prefix="easel-sketch-"))
    if work.startswith(os.path.realpath(harness.SOURCE_DIR) + os.sep):
        raise RuntimeError(f"the temporary folder {work} lies inside the source tree")
    prefix = os.path.join(work, "prefix")
    run(["cmake", "--install", harness.BIN_DIR, "--prefix", prefix])

    # The plain install the README shows: tests off, shared library.
    shared_prefix = os.path.join(work, "prefix-shared")
    kit_build = os.path.join(work, "kit-shared")
    configured = configure_kit(kit_build, "-DBUILD_TESTING=OFF", "-DBUILD_SHARED_LIBS=ON")
    if configured.returncode != 0:
        raise AssertionError(f"configuring the kit with tests off failed:\n{configured.stderr[-3000:]}")
    run(["cmake", "--build", kit_build, "-j", JOBS])
    run(["cmake", "--install", kit_build, "--prefix", shared_prefix])

    made = new_sketch(SKETCH, os.path.join(work, SKETCH))
    if made.returncode != 0:
        raise AssertionError(f"new-sketch failed: {made.stderr}")


def easel_lines(configure_output):
    """The lines a sketch's configure prints about its kit."""
    return [line[3:] for line in configure_output.splitlines() if line.startswith("-- easel:")]


_sketch_builds = {}


def build_sketch(build_dir, *options):
    """Configures and builds the generated sketch once per build folder;
    returns (program, configure output)."""
    if build_dir not in _sketch_builds:
        configured = run(["cmake", "-S", os.path.join(work, SKETCH), "-B", build_dir, *options])
        run(["cmake", "--build", build_dir, "-j", JOBS])
        _sketch_builds[build_dir] = (os.path.join(build_dir, SKETCH), configured.stdout)
    return _sketch_builds[build_dir]


def cpu_seconds(pid):
    """User and system time of the whole process (every thread) so far."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def needed_libraries(path):
    """The NEEDED entries of an ELF file's dynamic section."""
    out = run(["readelf", "--dynamic", "--wide", path]).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", out)


def resolved_library(program, name):
    """Where the dynamic linker finds library `name` for program."""
    out = run(["ldd", program]).stdout
    match = re.search(rf"^\s*{re.escape(name)} => (\S+)", out, re.M)
    return os.path.realpath(match.group(1)) if match else None


def library_dir(root):
    found = glob.glob(os.path.join(root, "lib*", "**", "libeasel.*"), recursive=True)
    if not found:
        raise AssertionError(f"no libeasel under {root}")
    return os.path.dirname(found[0])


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
            try:
                picture = harness.capture(self.display, self.window)
            except subprocess.CalledProcessError:
                picture = None  # xwd fails until the window is viewable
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


def tearDownModule():
    if work:
        shutil.rmtree(work, ignore_errors=True)


class NewSketchRefuses(unittest.TestCase):
    def assert_one_line_refusal(self, result):
        self.assertNotEqual(result.returncode, 0)
        lines = result.stderr.strip().splitlines()
        self.assertEqual(len(lines), 1, result.stderr)
        return lines[0]

    def test_names_that_are_not_identifiers_or_are_taken(self):
        for name in ["1abc", "my-sketch", "", "two words", "caf\u00e9", "x;y", "../up", "all", "install", "easel"]:
            with self.subTest(name=name):
                target = os.path.join(work, "refused-name")
                reason = self.assert_one_line_refusal(new_sketch(name, target))
                self.assertIn(f"'{name}'", reason)
                self.assertFalse(os.path.lexists(target))

    def test_existing_dir_is_never_written(self):
        taken = os.path.join(work, "taken")
        folder = os.path.join(taken, "folder")
        os.makedirs(folder)
        with open(os.path.join(folder, "CMakeLists.txt"), "w") as f:
            f.write("mine\n")
        plain_file = os.path.join(taken, "file")
        with open(plain_file, "w") as f:
            f.write("mine too\n")
        dangling = os.path.join(taken, "link")
        os.symlink(os.path.join(taken, "nowhere"), dangling)
        before = snapshot(taken)
        for target in [folder, plain_file, dangling]:
            with self.subTest(target=os.path.basename(target)):
                reason = self.assert_one_line_refusal(new_sketch("fresh", target))
                self.assertIn(target, reason)
                self.assertEqual(snapshot(taken), before)
        self.assertFalse(os.path.lexists(os.path.join(taken, "nowhere")))

    def test_default_dir_is_made_once_and_then_refused(self):
        parent = os.path.join(work, "default-dir")
        os.makedirs(parent)
        first = new_sketch("doodle", cwd=parent)
        self.assertEqual(first.returncode, 0, first.stderr)
        made = os.path.join(parent, "doodle")
        self.assertEqual(sorted(os.listdir(made)), ["CMakeLists.txt", "doodle.cpp", "doodle.h", "doodle_test.cpp"])
        with open(os.path.join(made, "doodle.cpp"), "a") as f:
            f.write("// edited by hand\n")
        before = snapshot(parent)
        self.assert_one_line_refusal(new_sketch("doodle", cwd=parent))
        self.assertEqual(snapshot(parent), before)

    def test_wrong_argument_count_prints_usage(self):
        for args in [(), ("a", "b", "c")]:
            with self.subTest(args=args):
                result = new_sketch(*args)
                self.assertEqual(result.returncode, 2)
                self.assertIn("usage:", result.stderr)


class InstalledPackageVersion(unittest.TestCase):
    def configure_probe(self, wanted):
        src = os.path.join(work, f"version-probe-{wanted}")
        os.makedirs(src)
        with open(os.path.join(src, "CMakeLists.txt"), "w") as f:
            f.write(f"cmake_minimum_required(VERSION 3.16)\nproject(probe LANGUAGES CXX)\n"
                    f"find_package(easel {wanted} CONFIG REQUIRED)\n")
        return run(["cmake", "-S", src, "-B", os.path.join(src, "build"), f"-DCMAKE_PREFIX_PATH={prefix}"],
                   check=False)

    def test_same_minor_version_is_required(self):
        major, minor = (int(p) for p in kit_version().split(".")[:2])
        for wanted, accepted in [(f"{major}.{minor}", True), (f"{major}.{minor + 1}", False),
                                 (f"{major + 1}.0", False)]:
            with self.subTest(wanted=wanted):
                result = self.configure_probe(wanted)
                self.assertEqual(result.returncode == 0, accepted, result.stderr[-2000:])


class GeneratedSketchRuns(harness.XvfbTestCase):
    def test_builds_against_the_installed_package(self):
        build_dir = os.path.join(work, "build-installed")
        program, configured = build_sketch(build_dir, f"-DCMAKE_PREFIX_PATH={prefix}")
        self.assertEqual(easel_lines(configured),
                         [f"easel: using the installed kit at {prefix} (version {kit_version()}, static library)"])
        with open(os.path.join(build_dir, "CMakeCache.txt")) as f:
            package_dir = re.search(r"^easel_DIR:PATH=(.*)$", f.read(), re.M).group(1)
        self.assertTrue(os.path.realpath(package_dir).startswith(prefix + os.sep), package_dir)
        SketchWindow(self, program).drive()

    def test_builds_against_the_source_tree(self):
        build_dir = os.path.join(work, "build-source")
        program, configured = build_sketch(build_dir, f"-DEASEL_SOURCE_DIR={harness.SOURCE_DIR}")
        self.assertEqual(easel_lines(configured),
                         [f"easel: using the source tree at {harness.SOURCE_DIR}, built here "
                          f"(version {kit_version()}, static library)"])
        # A project that adds the kit gets the library, not its sketch or tests.
        run(["cmake", "--build", build_dir, "--target", "easel"])
        for top_level_only in ("followers", "followers_app", "easel_unit_tests"):
            with self.subTest(target=top_level_only):
                missing = run(["cmake", "--build", build_dir, "--target", top_level_only], check=False)
                self.assertNotEqual(missing.returncode, 0, f"{top_level_only} is a target of the sketch's build")
        SketchWindow(self, program).drive()

    def test_builds_with_pkg_config(self):
        pc_files = glob.glob(os.path.join(prefix, "**", "easel.pc"), recursive=True)
        self.assertEqual(len(pc_files), 1, pc_files)
        env = dict(os.environ, PKG_CONFIG_PATH=os.path.dirname(pc_files[0]))
        self.assertEqual(run(["pkg-config", "--modversion", "easel"], env=env).stdout.strip(), kit_version())
        cflags = run(["pkg-config", "--cflags", "easel"], env=env).stdout.split()
        libs = run(["pkg-config", "--libs", "easel"], env=env).stdout.split()

        # Both spellings reach the kit, and neither brings X11 in: its macros
        # break other libraries.
        for spelling in ("<easel/easel.h>", '"easel.h"'):
            with self.subTest(include=spelling):
                probe = os.path.join(work, "no_x11.cpp")
                with open(probe, "w") as f:
                    f.write(f"#include {spelling}\n#if defined(None) || defined(Bool) || defined(Status)\n"
                            "#error X11 macros leaked through the kit headers\n#endif\n"
                            "int main() { ofSetDrawColor(1, 2, 3); }\n")
                run(["c++", "-std=c++17", "-fsyntax-only", *cflags, probe])

        program = os.path.join(work, "trail-pkg-config")
        run(["c++", "-std=c++17", "-Wall", "-Wextra", "-Werror", *cflags,
             os.path.join(work, SKETCH, f"{SKETCH}.cpp"), "-o", program, *libs])
        SketchWindow(self, program).drive()


class SketchConfigureSaysWhichKit(unittest.TestCase):
    def test_a_source_tree_in_the_cache_wins_and_is_named(self):
        # A build folder first configured with the source tree keeps it in its
        # cache; pointing the same folder at an installed kit afterwards still
        # builds from source, and the configure must say so.
        build_dir = os.path.join(work, "build-reused")
        source = os.path.join(work, SKETCH)
        run(["cmake", "-S", source, "-B", build_dir, f"-DEASEL_SOURCE_DIR={harness.SOURCE_DIR}"])
        again = run(["cmake", "-S", source, "-B", build_dir, f"-DCMAKE_PREFIX_PATH={prefix}"])
        lines = easel_lines(again.stdout)
        self.assertEqual(len(lines), 2, again.stdout)
        self.assertIn("no installed kit is looked for", lines[0])
        self.assertTrue(lines[1].startswith(f"easel: using the source tree at {harness.SOURCE_DIR}"), lines[1])


class SharedKit(harness.XvfbTestCase):
    """The kit built with BUILD_SHARED_LIBS=ON and the tests off, installed."""

    def test_tests_off_needs_no_googletest(self):
        # With GoogleTest hidden, only a configure with the tests on may fail,
        # which shows that the hiding works.
        for testing, succeeds in [("OFF", True), ("ON", False)]:
            with self.subTest(BUILD_TESTING=testing):
                result = configure_kit(os.path.join(work, f"kit-no-gtest-{testing}"), f"-DBUILD_TESTING={testing}")
                self.assertEqual(result.returncode == 0, succeeds, result.stderr[-2000:])
                if not succeeds:
                    self.assertIn("GTest", result.stderr)

    def test_library_carries_its_soname(self):
        lib_dir = library_dir(shared_prefix)
        names = sorted(n for n in os.listdir(lib_dir) if n.startswith("libeasel."))
        self.assertEqual(names, ["libeasel.so", SONAME, f"libeasel.so.{kit_version()}"])
        out = run(["readelf", "--dynamic", "--wide", os.path.join(lib_dir, SONAME)]).stdout
        self.assertRegex(out, rf"\(SONAME\)\s+Library soname: \[{re.escape(SONAME)}\]")

    def assert_links_the_shared_kit(self, program):
        self.assertIn(SONAME, needed_libraries(program))
        where = resolved_library(program, SONAME)
        self.assertIsNotNone(where, f"ldd does not resolve {SONAME} for {program}")
        self.assertTrue(where.startswith(shared_prefix + os.sep), where)

    def test_sketch_through_find_package(self):
        program, configured = build_sketch(os.path.join(work, "build-shared"),
                                           f"-DCMAKE_PREFIX_PATH={shared_prefix}")
        self.assertEqual(easel_lines(configured),
                         [f"easel: using the installed kit at {shared_prefix} "
                          f"(version {kit_version()}, shared library)"])
        self.assert_links_the_shared_kit(program)
        SketchWindow(self, program).drive()

    def test_sketch_through_pkg_config(self):
        pc_files = glob.glob(os.path.join(shared_prefix, "**", "easel.pc"), recursive=True)
        self.assertEqual(len(pc_files), 1, pc_files)
        env = dict(os.environ, PKG_CONFIG_PATH=os.path.dirname(pc_files[0]))
        cflags = run(["pkg-config", "--cflags", "easel"], env=env).stdout.split()
        libs = run(["pkg-config", "--libs", "easel"], env=env).stdout.split()
        libdir = run(["pkg-config", "--variable=libdir", "easel"], env=env).stdout.strip()
        program = os.path.join(work, "trail-pkg-config-shared")
        # Outside the system's library path the program needs to be told
        # where the library lives, as the README's recipe does.
        run(["c++", "-std=c++17", "-Wall", "-Wextra", "-Werror", *cflags,
             os.path.join(work, SKETCH, f"{SKETCH}.cpp"), "-o", program, *libs, f"-Wl,-rpath,{libdir}"])
        self.assert_links_the_shared_kit(program)
        SketchWindow(self, program).drive()


class InstalledHeaders(unittest.TestCase):
    # What sketches must not see: the state records, the GLUT callbacks and
    # the operating-system seam belong to the library and its tests.
    INTERNAL = [
        r"\bGlutWindowState\b", r"\bDrawingState\b", r"\bStyleRecordsState\b",
        r"\bdisplayPass\b", r"\bidleTick\b", r"\b\w+Callback\b", r"\bcloseGuardProc\b",
        r"\beasel::platform\b", r"\bnamespace\s+platform\b", r"\w+_internal\.h", r"\bplatform\.h\b",
    ]

    def test_name_no_internal_state(self):
        for root in (prefix, shared_prefix):
            include = os.path.join(root, "include")
            headers = [os.path.join(d, n) for d, _, names in os.walk(include) for n in names]
            self.assertIn(os.path.join(include, "easel", "easel.h"), headers)
            with self.subTest(prefix=root, check="file names"):
                self.assertEqual([h for h in headers if h.endswith("_internal.h") or
                                  os.path.basename(h) == "platform.h"], [])
            texts = {}
            for header in headers:
                with open(header, encoding="utf-8") as f:
                    texts[os.path.relpath(header, include)] = f.read()
            for pattern in self.INTERNAL:
                with self.subTest(prefix=root, pattern=pattern):
                    found = [f"{name}: {m.group(0)}" for name, text in texts.items()
                             for m in re.finditer(pattern, text)]
                    self.assertEqual(found, [])


class TemplateSketchIsPaced(harness.XvfbTestCase):
    def test_uses_far_less_than_one_core(self):
        # Under Xvfb vertical sync throttles nothing, so only the template's
        # target rate keeps its loop from spinning. llvmpipe rasterises on the
        # sketch's own thread here, so that its worker threads' wake-ups do
        # not blur the figure: paced, the sketch then takes about a twentieth
        # of a core; unpaced, as much as it can get (most of a core on a
        # quiet machine, still a third of one on a busy one). Load can only
        # lower what the sketch gets, so this upper bound holds however busy
        # the machine is.
        program, _ = build_sketch(os.path.join(work, "build-installed"), f"-DCMAKE_PREFIX_PATH={prefix}")
        sketch = SketchWindow(self, program, env={"LP_NUM_THREADS": "0"})
        sketch.wait_first_frame()
        pid = sketch.p.proc.pid
        start_cpu, start = cpu_seconds(pid), time.monotonic()
        while time.monotonic() - start < 2.0:
            self.assertIsNone(sketch.p.proc.poll(), sketch.p.stderr())
            time.sleep(0.1)
        used = (cpu_seconds(pid) - start_cpu) / (time.monotonic() - start)
        self.assertLess(used, 0.25, f"the paced sketch used {used:.2f} of a core")
        sketch.end_with_escape()


if __name__ == "__main__":
    unittest.main(verbosity=2)
