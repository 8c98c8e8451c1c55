#!/usr/bin/env python3
"""One picture of each example, for ./scripts/gallery, which builds them first.

Each example runs through the kit's test harness in the program
easel_gallery (examples/gallery/gallery.cpp), on a private Xvfb of its own:
a short scene of pointer moves, clicks and keys, one frame at a time on the
harness's fixed clock and seed, until the window shows what the example is
about; Escape must then end it with status 0. Nothing depends on how fast
the machine runs, so the same build on the same driver writes the same
pictures every time.

Standard library and Xvfb only (through xdisplay.py).
Usage: example_pictures.py BUILD_DIR OUTPUT_DIR   (easel_gallery built in BUILD_DIR/examples/)
       example_pictures.py --targets             (the build targets it needs, one a line)
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xdisplay  # noqa: E402
from xdisplay import DEADLINE  # noqa: E402

EXAMPLES = ["trails", "pointer_grid", "listeners", "styles", "screen", "frame_rate"]
TARGET = "easel_gallery"


class Failure(Exception):
    pass


class PpmPicture:
    """A binary PPM (P6) as easel_gallery writes it, in the form write_png reads."""

    def __init__(self, path):
        with open(path, "rb") as f:
            data = f.read()
        magic, size, depth, pixels = data.split(b"\n", 3)
        self.width, self.height = (int(v) for v in size.split())
        if magic != b"P6" or depth != b"255" or len(pixels) != self.width * self.height * 3:
            raise Failure(f"{path} is not the picture easel_gallery writes")
        self.pixels = pixels

    def rgb_rows(self):
        stride = self.width * 3
        for y in range(self.height):
            row = self.pixels[y * stride:(y + 1) * stride]
            yield [tuple(row[i:i + 3]) for i in range(0, stride, 3)]


def make_picture(program, name, path):
    xvfb = xdisplay.Xvfb()
    try:
        with tempfile.TemporaryDirectory(prefix="easel-gallery-") as scratch:
            ppm = os.path.join(scratch, f"{name}.ppm")
            try:
                ran = subprocess.run([program, name, ppm], env=xvfb.env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=DEADLINE * 6)
            except subprocess.TimeoutExpired:
                raise Failure(f"still running after {DEADLINE * 6} s") from None
            if ran.returncode != 0:
                raise Failure(f"ended with status {ran.returncode}: {ran.stderr.decode(errors='replace').strip()}")
            xdisplay.write_png(path, PpmPicture(ppm))
    finally:
        xvfb.stop()


def main():
    if sys.argv[1:] == ["--targets"]:
        print(TARGET)
        return 0
    if len(sys.argv) != 3 or sys.argv[1].startswith("-"):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    build, out_dir = sys.argv[1], sys.argv[2]
    program = os.path.join(build, "examples", TARGET)
    os.makedirs(out_dir, exist_ok=True)
    failed = False
    for name in EXAMPLES:
        path = os.path.join(out_dir, f"{name}.png")
        try:
            make_picture(program, name, path)
            print(f"easel: {path}", file=sys.stderr)
        except (Failure, xdisplay.DisplayError) as failure:
            print(f"easel: {name}: {failure}", file=sys.stderr)
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
