"""The kit used from outside its tree: installed into a temporary prefix, a
sketch made by scripts/new-sketch in a temporary folder, built against the
prefix (CMake package and pkg-config) and against the source tree, and run
under Xvfb until Escape ends it with status 0. Also what new-sketch refuses."""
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
JOBS = str(max(2, os.cpu_count() or 2))
BACKGROUND = (30, 30, 30)  # the generated sketch's background
SKETCH = "trail"

work = None    # temporary folder outside the source tree
prefix = None  # the kit installed there


def run(cmd, cwd=None, env=None, check=True):
    result = subprocess.run(cmd, cwd=cwd, env=env, capture_output=True, text=True)
    if check and result.returncode != 0:
        raise AssertionError(f"{' '.join(cmd)} failed ({result.returncode}):\n{result.stdout[-3000:]}\n"
                             f"{result.stderr[-3000:]}")
    return result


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


def setUpModule():
    global work, prefix
    work = os.path.realpath(tempfile.mkdtemp(prefix="easel-sketch-"))
    if work.startswith(os.path.realpath(harness.SOURCE_DIR) + os.sep):
        raise RuntimeError(f"the temporary folder {work} lies inside the source tree")
    prefix = os.path.join(work, "prefix")
    run(["cmake", "--install", harness.BIN_DIR, "--prefix", prefix])
    made = new_sketch(SKETCH, os.path.join(work, SKETCH))
    if made.returncode != 0:
        raise AssertionError(f"new-sketch failed: {made.stderr}")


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
        self.assertEqual(sorted(os.listdir(made)), ["CMakeLists.txt", "doodle.cpp"])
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
    def drive(self, program):
        """Pointer in, square follows it; space recolours it; Escape ends it with 0."""
        # harness.Program looks names up in the build tree; an absolute path passes through.
        p = self.start(program)
        window = harness.find_window(self.x.display, proc=p)
        harness.xdotool(self.x.display, "mousemove", "--window", window, 300, 200)

        def square_colour():
            end = time.time() + harness.DEADLINE
            while time.time() < end:
                picture = harness.capture(self.x.display, window)
                centre, beside = picture.pixel(300, 200), picture.pixel(340, 200)
                if centre not in (None, BACKGROUND) and beside == BACKGROUND:
                    return centre
                if p.proc.poll() is not None:
                    self.fail(f"sketch ended ({p.proc.returncode}); stderr: {p.stderr()}")
                time.sleep(0.05)
            self.fail(f"no square under the pointer at (300, 200); there: {picture.pixel(300, 200)}")

        first = square_colour()
        # XTEST keys go to the window under the pointer, which is ours.
        harness.xdotool(self.x.display, "key", "space")
        end = time.time() + harness.DEADLINE
        second = first
        while second == first and time.time() < end:
            second = square_colour()
        self.assertNotEqual(second, first, "space did not reach the sketch's key handler")
        harness.xdotool(self.x.display, "key", "Escape")
        self.assertEqual(p.wait_exit(), 0, p.stderr())

    def build(self, build_dir, *options):
        run(["cmake", "-S", os.path.join(work, SKETCH), "-B", build_dir, *options])
        run(["cmake", "--build", build_dir, "-j", JOBS])
        return os.path.join(build_dir, SKETCH)

    def test_builds_against_the_installed_package(self):
        build_dir = os.path.join(work, "build-installed")
        program = self.build(build_dir, f"-DCMAKE_PREFIX_PATH={prefix}")
        with open(os.path.join(build_dir, "CMakeCache.txt")) as f:
            package_dir = re.search(r"^easel_DIR:PATH=(.*)$", f.read(), re.M).group(1)
        self.assertTrue(os.path.realpath(package_dir).startswith(prefix + os.sep), package_dir)
        self.drive(program)

    def test_builds_against_the_source_tree(self):
        build_dir = os.path.join(work, "build-source")
        program = self.build(build_dir, f"-DEASEL_SOURCE_DIR={harness.SOURCE_DIR}")
        # A project that adds the kit gets the library, not its sketch or tests.
        run(["cmake", "--build", build_dir, "--target", "easel"])
        for top_level_only in ("followers", "followers_app", "easel_unit_tests"):
            with self.subTest(target=top_level_only):
                missing = run(["cmake", "--build", build_dir, "--target", top_level_only], check=False)
                self.assertNotEqual(missing.returncode, 0, f"{top_level_only} is a target of the sketch's build")
        self.drive(program)

    def test_builds_with_pkg_config(self):
        pc_files = glob.glob(os.path.join(prefix, "**", "easel.pc"), recursive=True)
        self.assertEqual(len(pc_files), 1, pc_files)
        env = dict(os.environ, PKG_CONFIG_PATH=os.path.dirname(pc_files[0]))
        self.assertEqual(run(["pkg-config", "--modversion", "easel"], env=env).stdout.strip(), kit_version())
        cflags = run(["pkg-config", "--cflags", "easel"], env=env).stdout.split()
        libs = run(["pkg-config", "--libs", "easel"], env=env).stdout.split()

        # The installed headers must not bring X11 in: its macros break other libraries.
        probe = os.path.join(work, "no_x11.cpp")
        with open(probe, "w") as f:
            f.write('#include "easel.h"\n#if defined(None) || defined(Bool) || defined(Status)\n'
                    '#error X11 macros leaked through the kit headers\n#endif\n')
        run(["c++", "-std=c++17", "-fsyntax-only", *cflags, probe])

        program = os.path.join(work, "trail-pkg-config")
        run(["c++", "-std=c++17", "-Wall", "-Wextra", "-Werror", *cflags,
             os.path.join(work, SKETCH, f"{SKETCH}.cpp"), "-o", program, *libs])
        self.drive(program)


if __name__ == "__main__":
    unittest.main(verbosity=2)
