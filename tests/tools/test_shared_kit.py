"""The kit built as the README's plain install does it: the tests off (so no
GoogleTest is needed), BUILD_SHARED_LIBS=ON, installed. The library carries
its soname, and the generated sketch links it through find_package and
through pkg-config, finds it in the prefix and runs."""
import glob
import os
import re
import unittest

import sketch_kit
from sketch_kit import SONAME, SketchWindow, harness, kit_version, setUpModule, tearDownModule  # noqa: F401


def resolved_library(program, name):
    """Where the dynamic linker finds library `name` for program."""
    out = sketch_kit.run(["ldd", program]).stdout
    match = re.search(rf"^\s*{re.escape(name)} => (\S+)", out, re.M)
    return os.path.realpath(match.group(1)) if match else None


def library_dir(root):
    found = glob.glob(os.path.join(root, "lib*", "**", "libeasel.*"), recursive=True)
    if not found:
        raise AssertionError(f"no libeasel under {root}")
    return os.path.dirname(found[0])


class SharedKit(harness.XvfbTestCase):
    def test_tests_off_needs_no_googletest(self):
        # With GoogleTest hidden, only a configure with the tests on may fail,
        # which shows that the hiding works.
        for testing, succeeds in [("OFF", True), ("ON", False)]:
            with self.subTest(BUILD_TESTING=testing):
                result = sketch_kit.configure_kit(sketch_kit.work.path(f"kit-no-gtest-{testing}"),
                                                  f"-DBUILD_TESTING={testing}")
                self.assertEqual(result.returncode == 0, succeeds, result.stderr[-2000:])
                if not succeeds:
                    self.assertIn("GTest", result.stderr)

    def test_library_carries_its_soname(self):
        lib_dir = library_dir(sketch_kit.work.shared_prefix)
        names = sorted(n for n in os.listdir(lib_dir) if n.startswith("libeasel."))
        self.assertEqual(names, ["libeasel.so", SONAME, f"libeasel.so.{kit_version()}"])
        out = sketch_kit.run(["readelf", "--dynamic", "--wide", os.path.join(lib_dir, SONAME)]).stdout
        self.assertRegex(out, rf"\(SONAME\)\s+Library soname: \[{re.escape(SONAME)}\]")

    def assert_links_the_shared_kit(self, program):
        self.assertIn(SONAME, sketch_kit.needed_libraries(program))
        where = resolved_library(program, SONAME)
        self.assertIsNotNone(where, f"ldd does not resolve {SONAME} for {program}")
        self.assertTrue(where.startswith(sketch_kit.work.shared_prefix + os.sep), where)

    def test_sketch_through_find_package(self):
        prefix = sketch_kit.work.shared_prefix
        program, configured = sketch_kit.work.build_sketch("build-shared", f"-DCMAKE_PREFIX_PATH={prefix}")
        self.assertEqual(sketch_kit.easel_lines(configured),
                         [f"easel: using the installed kit at {prefix} (version {kit_version()}, shared library)"])
        self.assert_links_the_shared_kit(program)
        SketchWindow(self, program).drive()

    def test_sketch_through_pkg_config(self):
        prefix = sketch_kit.work.shared_prefix
        libdir = sketch_kit.pkg_config(prefix, "--variable=libdir")[0]
        # Outside the system's library path the program needs to be told
        # where the library lives, as the README's recipe does.
        program = sketch_kit.compile_with_pkg_config(prefix, sketch_kit.work.path("trail-pkg-config-shared"),
                                                     f"-Wl,-rpath,{libdir}")
        self.assert_links_the_shared_kit(program)
        SketchWindow(self, program).drive()


if __name__ == "__main__":
    unittest.main(verbosity=2)
