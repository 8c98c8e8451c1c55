"""What scripts/new-sketch refuses, each with one line that says why: names
that are not C++ identifiers or that CMake or the kit already use, and any
path that already exists, which it never writes into; a wrong number of
arguments prints its usage."""
import os
import unittest

import sketch_kit
from sketch_kit import setUpModule, tearDownModule  # noqa: F401  (unittest runs them)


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
        for name in ["1abc", "my-sketch", "", "two words", "caf\u00e9", "x;y", "../up", "all", "install", "easel"]:
            with self.subTest(name=name):
                target = sketch_kit.work.path("refused-name")
                reason = self.assert_one_line_refusal(sketch_kit.work.new_sketch(name, target))
                self.assertIn(f"'{name}'", reason)
                self.assertFalse(os.path.lexists(target))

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
