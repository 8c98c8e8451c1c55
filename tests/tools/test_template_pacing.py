"""The sketch new-sketch makes paces itself: under Xvfb, where vertical sync
throttles nothing, its target rate keeps it to a small part of one core."""
import os
import time
import unittest

import sketch_kit
from sketch_kit import SketchWindow, harness, setUpModule, tearDownModule  # noqa: F401


def cpu_seconds(pid):
    """User and system time of the whole process (every thread) so far."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class TemplateSketchIsPaced(harness.XvfbTestCase):
    def test_uses_far_less_than_one_core(self):
        # Under Xvfb vertical sync throttles nothing, so only the template's
        # target rate keeps its loop from spinning. llvmpipe rasterises on the
        # sketch's own thread here, so that its worker threads' wake-ups do
        # not blur the figure: paced, the sketch then takes about a twentieth
        # of a core; unpaced, as much as it can get (most of a core on a
        # quiet machine, still a third of one on a busy one). Load can only
        # lower what the sketch gets, so this upper bound holds however busy
        # the machine is.
        program, _ = sketch_kit.work.build_sketch("build-installed", f"-DCMAKE_PREFIX_PATH={sketch_kit.work.prefix}")
        sketch = SketchWindow(self, program, env={"LP_NUM_THREADS": "0"})
        sketch.wait_first_frame()
        pid = sketch.p.proc.pid
        start_cpu, start = cpu_seconds(pid), time.monotonic()
        while time.monotonic() - start < 2.0:
            self.assertIsNone(sketch.p.proc.poll(), sketch.p.stderr())
            time.sleep(0.1)
        used = (cpu_seconds(pid) - start_cpu) / (time.monotonic() - start)
        self.assertLess(used, 0.25, f"the paced sketch used {used:.2f} of a core")
        sketch.end_with_escape()


if __name__ == "__main__":
    unittest.main(verbosity=2)
