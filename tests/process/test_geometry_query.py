"""Mesa's software rasteriser asks the window's size through XGetGeometry and
ignores a failure; the kit's own XGetGeometry answers 1 by 1 for its window
where the server gives no answer. In a sketch linked as users link it, with a
static kit or a shared one, the dynamic linker must bind Mesa's GLX library
to the kit's query, not to Xlib's, or the window destroyed by another client
mid-frame corrupts the heap again. A program with an XGetGeometry of its own
links with either kit and takes Mesa's queries itself, passing them to the
kit's guard."""
import glob
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402


class GeometryQuery(harness.XvfbTestCase):
    def mesa_bindings(self, program, run):
        """Starts `program`, lets run(program) see it through, and returns
        where the dynamic linker bound the XGetGeometry of Mesa's GLX library
        meanwhile, with each logged line."""
        folder = tempfile.mkdtemp(prefix="easel-bindings-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        # Every symbol bound when its library loads, so that the log holds
        # Mesa's binding whether or not the query has been called yet.
        p = self.start(program, env={"LD_DEBUG": "bindings", "LD_BIND_NOW": "1",
                                     "LD_DEBUG_OUTPUT": os.path.join(folder, "bindings")})
        run(p)
        lines = []
        for path in glob.glob(os.path.join(folder, "bindings*")):
            with open(path, errors="replace") as f:
                lines += [l for l in f if "normal symbol `XGetGeometry'" in l and "libGLX_mesa" in l.split(" to ")[0]]
        self.assertTrue(lines, "no binding of Mesa's GLX library to XGetGeometry was logged")
        return [(line.split(" to ", 1)[1].split(" [")[0], line.strip()) for line in lines]

    def test_mesa_binds_the_geometry_query_to_the_kit(self):
        def until_the_window_shows(sketch):
            harness.find_window(self.x.display, proc=sketch)
            sketch.kill()
        for bound_to, line in self.mesa_bindings("followers", until_the_window_shows):
            self.assertNotIn("libX11", bound_to, line)
            self.assertRegex(os.path.basename(bound_to), r"^(followers|libeasel\.so.*)$", line)

    def test_a_program_with_its_own_query_takes_mesas_and_passes_them_to_the_guard(self):
        # That it is built at all is its link with the static kit; Mesa then
        # asks the program, whichever kind of kit it links, and the frames it
        # draws through the guard end in status 0.
        report = []

        def to_its_end(program):
            self.assertEqual(program.wait_exit(), 0, program.stderr())
            report.extend(program.stderr())
        for bound_to, line in self.mesa_bindings("own_geometry", to_its_end):
            self.assertEqual(os.path.basename(bound_to), "own_geometry", line)
        queries = [int(line.split()[-1]) for line in report if line.startswith("mesa queries ")]
        self.assertEqual(len(queries), 1, report)
        self.assertGreater(queries[0], 0, "no query of Mesa's reached the program's XGetGeometry")
        self.assertIn("mesa answer 500 500", report)


if __name__ == "__main__":
    unittest.main()
