"""The sketch new-sketch makes, built against the test build's kit three
ways (its installed CMake package, the kit's source tree, pkg-config) and
run under Xvfb: the square follows the pointer, Space recolours it, Escape
ends it with status 0. The installed kit is static or shared as the test
build made it, and the sketch links it that way. A project that adds the
kit's source tree gets the library only, and the kit's headers bring no X11
macros along."""
import os
import re
import unittest

import sketch_kit
from sketch_kit import SketchWindow, harness, kit_version, setUpModule, tearDownModule  # noqa: F401


class GeneratedSketchRuns(harness.XvfbTestCase):
    def assert_links_the_installed_kit(self, program):
        needed = sketch_kit.needed_libraries(program)
        if sketch_kit.kit_kind() == "shared":
            self.assertIn(sketch_kit.SONAME, needed)
        else:
            self.assertEqual([n for n in needed if n.startswith("libeasel")], [], "a static kit linked as shared")

    def test_builds_against_the_installed_package(self):
        prefix = sketch_kit.work.prefix
        program, configured = sketch_kit.work.build_sketch("build-installed", f"-DCMAKE_PREFIX_PATH={prefix}")
        self.assertEqual(sketch_kit.easel_lines(configured),
                         [f"easel: using the installed kit at {prefix} "
                          f"(version {kit_version()}, {sketch_kit.kit_kind()} library)"])
        with open(sketch_kit.work.path("build-installed", "CMakeCache.txt")) as f:
            package_dir = re.search(r"^easel_DIR:PATH=(.*)$", f.read(), re.M).group(1)
        self.assertTrue(os.path.realpath(package_dir).startswith(prefix + os.sep), package_dir)
        self.assert_links_the_installed_kit(program)
        SketchWindow(self, program).drive()

    def test_builds_against_the_source_tree(self):
        source = sketch_kit.SOURCE_DIR
        program, configured = sketch_kit.work.build_sketch("build-source", f"-DEASEL_SOURCE_DIR={source}")
        self.assertEqual(sketch_kit.easel_lines(configured),
                         [f"easel: using the source tree at {source}, built here "
                          f"(version {kit_version()}, static library)"])
        # A project that adds the kit gets the library, not its sketch or tests.
        build_dir = sketch_kit.work.path("build-source")
        sketch_kit.run(["cmake", "--build", build_dir, "--target", "easel"])
        for top_level_only in ("followers", "followers_app", "easel_unit_tests"):
            with self.subTest(target=top_level_only):
                missing = sketch_kit.run(["cmake", "--build", build_dir, "--target", top_level_only], check=False)
                self.assertNotEqual(missing.returncode, 0, f"{top_level_only} is a target of the sketch's build")
        SketchWindow(self, program).drive()

    def test_builds_with_pkg_config(self):
        prefix = sketch_kit.work.prefix
        self.assertEqual(sketch_kit.pkg_config(prefix, "--modversion"), [kit_version()])
        cflags = sketch_kit.pkg_config(prefix, "--cflags")
        # Both spellings reach the kit, and neither brings X11 in: its macros
        # break other libraries.
        for spelling in ("<easel/easel.h>", '"easel.h"'):
            with self.subTest(include=spelling):
                probe = sketch_kit.work.path("no_x11.cpp")
                with open(probe, "w") as f:
                    f.write(f"#include {spelling}\n#if defined(None) || defined(Bool) || defined(Status)\n"
                            "#error X11 macros leaked through the kit headers\n#endif\n"
                            "int main() { ofSetDrawColor(1, 2, 3); }\n")
                sketch_kit.run(["c++", "-std=c++17", "-fsyntax-only", *cflags, probe])
        # A shared kit outside the system's library folders needs the rpath
        # line the building page gives its users.
        rpath = []
        if sketch_kit.kit_kind() == "shared":
            rpath = [f"-Wl,-rpath,{sketch_kit.pkg_config(prefix, '--variable=libdir')[0]}"]
        program = sketch_kit.compile_with_pkg_config(prefix, sketch_kit.work.path("trail-pkg-config"), *rpath)
        self.assert_links_the_installed_kit(program)
        SketchWindow(self, program).drive()


if __name__ == "__main__":
    unittest.main(verbosity=2)
