"""./scripts/gallery makes the examples' pictures from the harness's fixed
clock and seed: run twice in a scratch copy of the kit's tree, the second
run changes no tracked file, and neither run writes anything but the six
pictures of docs/examples/."""
import os
import shutil
import subprocess
import unittest

import sketch_kit
from sketch_kit import JOBS, run, setUpModule, tearDownModule  # noqa: F401  (unittest runs them)

PICTURES = [f"docs/examples/{name}.png"
            for name in ("trails", "pointer_grid", "listeners", "styles", "screen", "frame_rate")]
GIT = ["git", "-c", "user.name=easel tests", "-c", "user.email=tests@easel.invalid", "-c", "commit.gpgsign=false"]


def copy_tree():
    """The kit's tracked files, as they are in the working tree, in a fresh repository."""
    copy = sketch_kit.work.path("kit-copy")
    listed = run(["git", "-C", sketch_kit.SOURCE_DIR, "ls-files", "-z"]).stdout.split("\0")
    for name in filter(None, listed):
        source = os.path.join(sketch_kit.SOURCE_DIR, name)
        if not os.path.lexists(source):
            continue  # deleted in the working tree
        target = os.path.join(copy, name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copy2(source, target, follow_symlinks=False)
    run([*GIT, "init", "-q", copy])
    run([*GIT, "-C", copy, "add", "-A"])
    run([*GIT, "-C", copy, "commit", "-q", "-m", "copy"])
    return copy


def changed(copy):
    return run(["git", "-C", copy, "status", "--porcelain", "--untracked-files=all"]).stdout.splitlines()


class Gallery(unittest.TestCase):
    def test_a_second_run_changes_nothing(self):
        if shutil.which("git") is None:
            self.skipTest("git is not installed")
        copy = copy_tree()
        gallery = [os.path.join(copy, "scripts", "gallery"), os.path.join(sketch_kit.work.dir, "gallery-build")]
        env = dict(os.environ, EASEL_JOBS=JOBS)
        env.pop("DISPLAY", None)

        first = subprocess.run(gallery, env=env, capture_output=True, text=True, timeout=280)
        self.assertEqual(first.returncode, 0, first.stderr[-3000:])
        for picture in PICTURES:
            self.assertIn(f"easel: {picture}", first.stderr)
        # Only the pictures may differ from the tree's, and only where this
        # driver draws otherwise than the one they were made with.
        others = [line for line in changed(copy) if line[3:] not in PICTURES]
        self.assertEqual(others, [])
        run([*GIT, "-C", copy, "add", "-A"])
        run([*GIT, "-C", copy, "commit", "-q", "--allow-empty", "-m", "the first run's pictures"])

        second = subprocess.run(gallery, env=env, capture_output=True, text=True, timeout=280)
        self.assertEqual(second.returncode, 0, second.stderr[-3000:])
        self.assertEqual(changed(copy), [], "the second run changed files")


if __name__ == "__main__":
    unittest.main(verbosity=2)
