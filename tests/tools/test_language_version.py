"""A sketch compiled in an older C++ than the kit's C++17, through
pkg-config as the building page shows: the compile fails with exactly one
error, the kit's line naming C++17, whichever public header comes first and
with each compiler installed. The compile stops there: nothing after the
line is read, neither the libraries the kit's headers include (Poco 1.13's
own header fails below C++14) nor the sketch's code."""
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


def source(name, text):
    path = sketch_kit.work.path(name)
    with open(path, "w") as f:
        f.write(text)
    return path


def public_headers():
    """Every installed header, as a sketch includes it: <easel/...>."""
    include = os.path.join(sketch_kit.work.prefix, "include")
    return sorted(os.path.relpath(os.path.join(d, n), include)
                  for d, _, names in os.walk(include) for n in names if n.endswith(".h"))


class OlderStandard(unittest.TestCase):
    def test_stops_with_one_line_naming_cxx17(self):
        sketch_main = os.path.join(sketch_kit.work.sketch, f"{sketch_kit.SKETCH}.cpp")
        single = source("single_header.cpp", "#include <easel/graphics/rectangle.h>\nint main() { ofDrawRect(1, 2, 3, 4); }\n")
        harness_test = source("harness_test.cpp",
                              "#include <easel/testing.h>\nint main() { easel::testing::SketchHarness sketch; }\n")
        # Code after the kit's line that does not compile in any standard:
        # its error would show if the compile read on.
        broken_after = source("broken_after.cpp", "#include <easel/easel.h>\nint main() { return not_declared; }\n")
        sources = [("the sketch's main", sketch_main, "easel"), ("one header alone", single, "easel"),
                   ("<easel/testing.h>", harness_test, "easel-testing"),
                   ("code that does not compile after the header", broken_after, "easel")]
        # Every public header first in a file of its own.
        for header in public_headers():
            sources.append((f"<{header}> alone", source(f"alone_{header.replace('/', '_')}.cpp",
                                                        f"#include <{header}>\nint main() {{}}\n"), "easel-testing"))
        compilers = [c for c in ("c++", "clang++") if shutil.which(c)]
        for compiler in compilers:
            for standard in ("c++14", "c++11"):
                for what, path, package in sources:
                    with self.subTest(compiler=compiler, std=standard, source=what):
                        compiled = run([compiler, f"-std={standard}", "-fsyntax-only", *cflags(package), path],
                                       check=False)
                        self.assertNotEqual(compiled.returncode, 0, "compiled in an older standard")
                        errors = [l for l in compiled.stderr.splitlines() if "error:" in l]
                        self.assertEqual(len(errors), 1, compiled.stderr[-3000:])
                        self.assertIn(LINE, errors[0])
                        self.assertRegex(errors[0], r"/include/easel/(\w+/\.\./)?frame/language\.h:\d+")


if __name__ == "__main__":
    unittest.main(verbosity=2)
