"""A sketch compiled in an older C++ than the kit's C++17, through
pkg-config as the building page shows: the compile fails with exactly one
error, the kit's line naming C++17, whichever public header comes first and
with each compiler installed."""
import os
import shutil
import unittest

import sketch_kit
from sketch_kit import run, setUpModule, tearDownModule  # noqa: F401  (unittest runs them)

LINE = "easel needs C++17 or later: compile with -std=c++17"


def cflags(package):
    pc_dirs = {d for d, _, names in os.walk(sketch_kit.work.prefix) for n in names if n == "easel.pc"}
    env = dict(os.environ, PKG_CONFIG_PATH=":".join(pc_dirs))
    return run(["pkg-config", "--cflags", package], env=env).stdout.split()


class OlderStandard(unittest.TestCase):
    def test_stops_with_one_line_naming_cxx17(self):
        sketch_main = os.path.join(sketch_kit.work.sketch, f"{sketch_kit.SKETCH}.cpp")
        single = sketch_kit.work.path("single_header.cpp")
        with open(single, "w") as f:
            f.write("#include <easel/graphics/rectangle.h>\nint main() { ofDrawRect(1, 2, 3, 4); }\n")
        harness_test = sketch_kit.work.path("harness_test.cpp")
        with open(harness_test, "w") as f:
            f.write("#include <easel/testing.h>\nint main() { easel::testing::SketchHarness sketch; }\n")
        sources = [("the sketch's main", sketch_main, "easel"), ("one header alone", single, "easel"),
                   ("<easel/testing.h>", harness_test, "easel-testing")]
        compilers = [c for c in ("c++", "clang++") if shutil.which(c)]
        for compiler in compilers:
            for standard in ("c++14", "c++11"):
                for what, source, package in sources:
                    with self.subTest(compiler=compiler, std=standard, source=what):
                        compiled = run([compiler, f"-std={standard}", "-fsyntax-only", *cflags(package), source],
                                       check=False)
                        self.assertNotEqual(compiled.returncode, 0, "compiled in an older standard")
                        errors = [l for l in compiled.stderr.splitlines() if "error:" in l]
                        self.assertEqual(len(errors), 1, compiled.stderr[-3000:])
                        self.assertIn(LINE, errors[0])
                        self.assertRegex(errors[0], r"/include/easel/(\w+/\.\./)?frame/language\.h:\d+")


if __name__ == "__main__":
    unittest.main(verbosity=2)
