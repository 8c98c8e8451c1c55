"""Which kit a sketch's configure uses, and that it says so: a build folder
first configured with the kit's source tree keeps it in its cache, so
pointing the same folder at an installed kit afterwards still builds from
source, and the configure names both facts."""
import unittest

import sketch_kit
from sketch_kit import setUpModule, tearDownModule  # noqa: F401  (unittest runs them)


class SketchConfigureSaysWhichKit(unittest.TestCase):
    def test_a_source_tree_in_the_cache_wins_and_is_named(self):
        work, source_tree = sketch_kit.work, sketch_kit.SOURCE_DIR
        build_dir = work.path("build-reused")
        sketch_kit.run(["cmake", "-S", work.sketch, "-B", build_dir, f"-DEASEL_SOURCE_DIR={source_tree}"])
        again = sketch_kit.run(["cmake", "-S", work.sketch, "-B", build_dir, f"-DCMAKE_PREFIX_PATH={work.prefix}"])
        lines = sketch_kit.easel_lines(again.stdout)
        self.assertEqual(len(lines), 2, again.stdout)
        self.assertIn("no installed kit is looked for", lines[0])
        self.assertTrue(lines[1].startswith(f"easel: using the source tree at {source_tree}"), lines[1])


if __name__ == "__main__":
    unittest.main(verbosity=2)
