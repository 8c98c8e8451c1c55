"""What scripts/new-sketch refuses, each with one line that says why and
before it writes anything: names that are not C++ identifiers, that CMake,
ctest, the kit or its package already use (every target they define is
looked up), or that make file names longer than the file system holds, and
any path that already exists, which it never writes into; a wrong number of
arguments prints its usage."""
import os
import shutil
import unittest

import sketch_kit
from sketch_kit import run, setUpModule, tearDownModule  # noqa: F401  (unittest runs them)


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


class NewSketchRefuses(unittest.TestCase):
    def assert_one_line_refusal(self, result):
        self.assertNotEqual(result.returncode, 0)
        lines = result.stderr.strip().splitlines()
        self.assertEqual(len(lines), 1, result.stderr)
        return lines[0]

    def test_names_that_are_not_identifiers_or_are_taken(self):
        for name in ["1abc", "my-sketch", "", "two words", "caf\u00e9", "x;y", "../up", "all", "install", "easel",
                     "easel_testing", "CMakeFiles", "Makefile", "Testing"]:
            with self.subTest(name=name):
                target = sketch_kit.work.path("refused-name")
                reason = self.assert_one_line_refusal(sketch_kit.work.new_sketch(name, target))
                self.assertIn(f"'{name}'", reason)
                self.assertFalse(os.path.lexists(target))

    def test_every_target_of_the_kit_and_its_package_is_refused(self):
        # A sketch's own targets are NAME, NAME_test, NAME_live and
        # NAME_live_runner: none may be a target that the kit's source tree,
        # its installed package or GoogleTest's defines beside them,
        # namespaced ones aside.
        project = sketch_kit.work.path("target-probe")
        os.makedirs(project)
        with open(os.path.join(project, "CMakeLists.txt"), "w") as f:
            f.write("cmake_minimum_required(VERSION 3.25)\n"
                    "project(probe LANGUAGES CXX)\n"
                    "if(EASEL_SOURCE_DIR)\n"
                    "  add_subdirectory(${EASEL_SOURCE_DIR} easel EXCLUDE_FROM_ALL)\n"
                    "else()\n"
                    "  find_package(easel CONFIG REQUIRED)\n"
                    "endif()\n"
                    "find_package(GTest)\n"
                    "function(list_targets dir)\n"
                    "  get_property(built DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)\n"
                    "  get_property(imported DIRECTORY ${dir} PROPERTY IMPORTED_TARGETS)\n"
                    "  foreach(target IN LISTS built imported)\n"
                    "    message(STATUS \"target: ${target}\")\n"
                    "  endforeach()\n"
                    "  get_property(below DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)\n"
                    "  foreach(sub IN LISTS below)\n"
                    "    list_targets(${sub})\n"
                    "  endforeach()\n"
                    "endfunction()\n"
                    "list_targets(${CMAKE_CURRENT_SOURCE_DIR})\n")
        targets = set()
        for kit in [f"-DEASEL_SOURCE_DIR={sketch_kit.SOURCE_DIR}", f"-DCMAKE_PREFIX_PATH={sketch_kit.work.prefix}"]:
            build = sketch_kit.work.path("target-probe-build")
            shutil.rmtree(build, ignore_errors=True)
            out = run(["cmake", "-S", project, "-B", build, kit]).stdout
            targets |= {line.split("target: ", 1)[1].strip() for line in out.splitlines() if "-- target: " in line}
        self.assertIn("easel_testing", targets)
        plain = sorted(t for t in targets if "::" not in t)
        names = plain + [t[:-len(suffix)] for t in plain for suffix in ("_test", "_live", "_live_runner")
                         if t.endswith(suffix) and len(t) > len(suffix)]
        for name in names:
            with self.subTest(name=name):
                target = sketch_kit.work.path("refused-target")
                reason = self.assert_one_line_refusal(sketch_kit.work.new_sketch(name, target))
                self.assertIn(f"'{name}'", reason)
                self.assertFalse(os.path.lexists(target))

    def test_names_longer_than_the_file_system_holds_are_refused(self):
        # Building a sketch writes file names up to 46 characters longer
        # than its name.
        parent = sketch_kit.work.path("long-names")
        os.makedirs(parent)
        longest = os.pathconf(parent, "PC_NAME_MAX") - 46
        for length in [longest + 1, 250]:
            with self.subTest(length=length):
                name = "s" * length
                target = os.path.join(parent, "refused")
                reason = self.assert_one_line_refusal(sketch_kit.work.new_sketch(name, target))
                self.assertIn(f"'{name}'", reason)
                self.assertIn(f"the {longest} that fit", reason)
                self.assertFalse(os.path.lexists(target))
        # The longest that fits is made, and its build can be generated with
        # a single-configuration generator and a multi-configuration one.
        name = "s" * longest
        made = os.path.join(parent, "made")
        self.assertEqual(sketch_kit.work.new_sketch(name, made).returncode, 0)
        self.assertEqual(len(os.listdir(made)), 4)
        generators = ["Unix Makefiles"] + (["Ninja Multi-Config"] if shutil.which("ninja") else [])
        for generator in generators:
            with self.subTest(generator=generator):
                configured = run(["cmake", "-G", generator, "-S", made, "-B", os.path.join(made, "build-" + generator.split()[0].lower()),
                                  f"-DCMAKE_PREFIX_PATH={sketch_kit.work.prefix}"], check=False)
                self.assertEqual(configured.returncode, 0, configured.stderr[-2000:])

    def test_existing_dir_is_never_written(self):
        taken = sketch_kit.work.path("taken")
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
                reason = self.assert_one_line_refusal(sketch_kit.work.new_sketch("fresh", target))
                self.assertIn(target, reason)
                self.assertEqual(snapshot(taken), before)
        self.assertFalse(os.path.lexists(os.path.join(taken, "nowhere")))

    def test_default_dir_is_made_once_and_then_refused(self):
        parent = sketch_kit.work.path("default-dir")
        os.makedirs(parent)
        first = sketch_kit.work.new_sketch("doodle", cwd=parent)
        self.assertEqual(first.returncode, 0, first.stderr)
        made = os.path.join(parent, "doodle")
        self.assertEqual(sorted(os.listdir(made)), ["CMakeLists.txt", "doodle.cpp", "doodle.h", "doodle_test.cpp"])
        with open(os.path.join(made, "doodle.cpp"), "a") as f:
            f.write("// edited by hand\n")
        before = snapshot(parent)
        self.assert_one_line_refusal(sketch_kit.work.new_sketch("doodle", cwd=parent))
        self.assertEqual(snapshot(parent), before)

    def test_wrong_argument_count_prints_usage(self):
        for args in [(), ("a", "b", "c")]:
            with self.subTest(args=args):
                result = sketch_kit.work.new_sketch(*args)
                self.assertEqual(result.returncode, 2)
                self.assertIn("usage:", result.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
