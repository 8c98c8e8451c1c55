"""What the installed headers leave out, static and shared install alike:
the state records, the GLUT callbacks and the operating-system seam belong
to the library and its tests, never to sketches."""
import os
import re
import unittest

import sketch_kit
from sketch_kit import setUpModule, tearDownModule  # noqa: F401  (unittest runs them)


class InstalledHeaders(unittest.TestCase):
    INTERNAL = [
        r"\bGlutWindowState\b", r"\bDrawingState\b", r"\bStyleRecordsState\b",
        r"\bdisplayPass\b", r"\bidleTick\b", r"\b\w+Callback\b", r"\bcloseGuardProc\b",
        r"\beasel::platform\b", r"\bnamespace\s+platform\b", r"\w+_internal\.h", r"\bplatform\.h\b",
    ]

    def test_name_no_internal_state(self):
        for root in (sketch_kit.work.prefix, sketch_kit.work.shared_prefix):
            include = os.path.join(root, "include")
            headers = [os.path.join(d, n) for d, _, names in os.walk(include) for n in names]
            self.assertIn(os.path.join(include, "easel", "easel.h"), headers)
            with self.subTest(prefix=root, check="file names"):
                self.assertEqual([h for h in headers if h.endswith("_internal.h") or
                                  os.path.basename(h) == "platform.h"], [])
            texts = {}
            for header in headers:
                with open(header, encoding="utf-8") as f:
                    texts[os.path.relpath(header, include)] = f.read()
            for pattern in self.INTERNAL:
                with self.subTest(prefix=root, pattern=pattern):
                    found = [f"{name}: {m.group(0)}" for name, text in texts.items()
                             for m in re.finditer(pattern, text)]
                    self.assertEqual(found, [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
