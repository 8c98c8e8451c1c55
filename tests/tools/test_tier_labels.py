"""The test tiers as CTest sees them in this build: every test carries one
label, a tier's, which is also the first part of its name; every tier has its
folder under tests/, and selecting by its label (as ./scripts/test's stages
and the README's commands do) finds its tests and no others."""
import json
import os
import shutil
import tempfile
import unittest

from sketch_kit import SOURCE_DIR, harness, run

TIERS = ["unit", "gl", "alloc", "harness", "examples", "process", "tools"]


def tests_selected(*ctest_args):
    """{test name: its labels} of what ctest selects in the test build."""
    # ctest rewrites Testing/Temporary/LastTest.log of the folder it runs in,
    # even only listing: it runs on copies of the test files, so that the log
    # of the ctest running this test is left alone.
    with tempfile.TemporaryDirectory(prefix="easel-tiers-") as copy:
        for folder, dirs, files in os.walk(harness.BIN_DIR):
            dirs[:] = [d for d in dirs if d != "Testing"]
            if "CTestTestfile.cmake" in files:
                os.makedirs(os.path.join(copy, os.path.relpath(folder, harness.BIN_DIR)), exist_ok=True)
                shutil.copy(os.path.join(folder, "CTestTestfile.cmake"),
                            os.path.join(copy, os.path.relpath(folder, harness.BIN_DIR)))
        out = run(["ctest", "--test-dir", copy, "--show-only=json-v1", *ctest_args]).stdout
    found = {}
    for test in json.loads(out)["tests"]:
        labels = [p["value"] for p in test.get("properties", []) if p["name"] == "LABELS"]
        found[test["name"]] = labels[0] if labels else []
    return found


class TierLabels(unittest.TestCase):
    def test_every_test_is_labelled_with_the_tier_its_name_starts_with(self):
        everything = tests_selected()
        self.assertTrue(everything, "the test build has no tests")
        wrong = {name: labels for name, labels in everything.items()
                 if labels != [name.split(".", 1)[0]] or labels[0] not in TIERS}
        self.assertEqual(wrong, {})

    def test_each_tier_has_its_folder_and_its_label_selects_its_tests(self):
        everything = tests_selected()
        for tier in TIERS:
            with self.subTest(tier=tier):
                self.assertTrue(os.path.isdir(os.path.join(SOURCE_DIR, "tests", tier)), tier)
                selected = sorted(tests_selected("-L", f"^{tier}$"))
                self.assertNotEqual(selected, [], f"ctest -L {tier} selects nothing")
                self.assertEqual(selected, sorted(n for n in everything if n.startswith(tier + ".")))


if __name__ == "__main__":
    unittest.main(verbosity=2)
