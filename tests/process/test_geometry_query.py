"""Mesa's software rasteriser asks the window's size through XGetGeometry and
ignores a failure; the kit's own XGetGeometry answers 1 by 1 where the server
gives no answer. In a sketch linked as users link it, with a static kit or a
shared one, the dynamic linker must bind Mesa's GLX library to the kit's
query, not to Xlib's, or the window destroyed by another client mid-frame
corrupts the heap again."""
import glob
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402


class GeometryQuery(harness.XvfbTestCase):
    def test_mesa_binds_the_geometry_query_to_the_kit(self):
        folder = tempfile.mkdtemp(prefix="easel-bindings-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        # Every symbol bound when its library loads, so that the log holds
        # Mesa's binding whether or not the query has been called yet.
        sketch = self.start("followers", env={"LD_DEBUG": "bindings", "LD_BIND_NOW": "1",
                                              "LD_DEBUG_OUTPUT": os.path.join(folder, "bindings")})
        harness.find_window(self.x.display, proc=sketch)
        sketch.kill()
        lines = []
        for path in glob.glob(os.path.join(folder, "bindings*")):
            with open(path, errors="replace") as f:
                lines += [l for l in f if "normal symbol `XGetGeometry'" in l and "libGLX_mesa" in l.split(" to ")[0]]
        self.assertTrue(lines, "no binding of Mesa's GLX library to XGetGeometry was logged")
        for line in lines:
            bound_to = line.split(" to ", 1)[1].split(" [")[0]
            self.assertNotIn("libX11", bound_to, line.strip())
            self.assertRegex(os.path.basename(bound_to), r"^(followers|libeasel\.so.*)$", line.strip())


if __name__ == "__main__":
    unittest.main()
