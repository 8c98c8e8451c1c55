"""The installed CMake package's version rule: while the kit is 0.x,
find_package(easel 0.N) accepts only 0.N.*, since a new minor version may
break sketches."""
import os
import unittest

import sketch_kit
from sketch_kit import setUpModule, tearDownModule  # noqa: F401  (unittest runs them)


class InstalledPackageVersion(unittest.TestCase):
    def configure_probe(self, wanted):
        src = sketch_kit.work.path(f"version-probe-{wanted}")
        os.makedirs(src)
        with open(os.path.join(src, "CMakeLists.txt"), "w") as f:
            f.write(f"cmake_minimum_required(VERSION 3.16)\nproject(probe LANGUAGES CXX)\n"
                    f"find_package(easel {wanted} CONFIG REQUIRED)\n")
        return sketch_kit.run(["cmake", "-S", src, "-B", os.path.join(src, "build"),
                               f"-DCMAKE_PREFIX_PATH={sketch_kit.work.prefix}"], check=False)

    def test_same_minor_version_is_required(self):
        major, minor = (int(p) for p in sketch_kit.kit_version().split(".")[:2])
        for wanted, accepted in [(f"{major}.{minor}", True), (f"{major}.{minor + 1}", False),
                                 (f"{major + 1}.0", False)]:
            with self.subTest(wanted=wanted):
                result = self.configure_probe(wanted)
                self.assertEqual(result.returncode == 0, accepted, result.stderr[-2000:])


if __name__ == "__main__":
    unittest.main(verbosity=2)
