"""Each script's --help: its usage line first, then what it does, then the
EASEL_JOBS line, whatever else its file holds; and an unknown option is
refused with the usage line and status 2."""
import os
import shutil
import subprocess
import tempfile
import unittest

from sketch_kit import SOURCE_DIR

# (script, its usage line)
SCRIPTS = [
    ("run", "usage: ./scripts/run [--headless]"),
    ("test", "usage: ./scripts/test [--verbose]"),
    ("bench", "usage: ./scripts/bench [--quick]"),
    ("gallery", "usage: ./scripts/gallery [BUILD_DIR]"),
    ("easel-live", "usage: easel-live DIR [--build FOLDER] [--target NAME] [-- ARGUMENT...]"),
]


def run_script(name, *args):
    env = dict(os.environ, EASEL_JOBS="3")
    return subprocess.run([os.path.join(SOURCE_DIR, "scripts", name), *args], env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, timeout=60)


class ScriptHelp(unittest.TestCase):
    def test_help_is_the_header_and_nothing_of_the_code(self):
        for name, usage in SCRIPTS:
            with self.subTest(script=name):
                result = run_script(name, "--help")
                self.assertEqual(result.returncode, 0, result.stderr)
                lines = result.stdout.splitlines()
                self.assertEqual(lines[0], usage)
                self.assertTrue(lines[-1].startswith("EASEL_JOBS sets the number of parallel build"), lines[-1])
                # The text in between, no comment markers and no code.
                self.assertGreater(len(lines), 3, lines)
                for line in lines:
                    self.assertFalse(line.startswith(("#", "set -", "source ")), line)

    def test_an_unknown_option_is_refused_with_the_usage(self):
        for name, usage in SCRIPTS:
            with self.subTest(script=name):
                result = run_script(name, "--no-such-option")
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(usage.replace("usage: ", ""), result.stderr)


class WrapperHelp(unittest.TestCase):
    def test_easel_with_display_answers_help_as_the_scripts_do(self):
        for option in ("--help", "-h"):
            with self.subTest(option=option):
                result = run_script("easel-with-display", option)
                self.assertEqual(result.returncode, 0, result.stderr)
                lines = result.stdout.splitlines()
                self.assertEqual(lines[0], "usage: easel-with-display COMMAND [ARGUMENT...]")
                self.assertGreater(len(lines), 3, lines)
                for line in lines:
                    self.assertFalse(line.startswith(("#", "set -")), line)
                self.assertEqual(result.stderr, "")


class NewSketchHelp(unittest.TestCase):
    def test_names_every_file_new_sketch_makes(self):
        result = run_script("new-sketch", "--help")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(result.stdout.startswith("usage: ./scripts/new-sketch NAME [DIR]"), result.stdout)
        parent = tempfile.mkdtemp(prefix="easel-help-")
        try:
            made = run_script("new-sketch", "sk", os.path.join(parent, "sk"))
            self.assertEqual(made.returncode, 0, made.stderr)
            files = sorted(os.listdir(os.path.join(parent, "sk")))
        finally:
            shutil.rmtree(parent)
        self.assertEqual(len(files), 4, files)
        for name in files:
            with self.subTest(file=name):
                self.assertRegex(result.stdout, r"(?<![\w.])" + name.replace("sk", "NAME", 1).replace(".", r"\.") +
                                 r"(?![\w])")


if __name__ == "__main__":
    unittest.main(verbosity=2)
