#!/usr/bin/env python3
"""Instructions per followers frame, the kit's and the same frame by hand,
counted by callgrind: a count that other programs' load on the machine does
not change, where the CPU times of the table do.

It runs the followers benchmark of easel_bench under callgrind twice, for a
short and a longer time, and reads the instructions and calls of
easel_bench::kitFrame and of the hand frame in each: the difference of the
two runs is frames after the warm-up alone (the first frames compile Mesa's
shaders, which costs millions). Needs valgrind, DISPLAY, vblank_mode=0 and
--build pointing at a build made with -DEASEL_BUILD_BENCHMARKS=ON; takes
about a minute."""
import argparse
import os
import re
import subprocess
import sys
import tempfile

FRAMES = {"kit": "easel_bench::kitFrame()", "hand": "(anonymous namespace)::HandFollowers::frame()"}
MIN_TIMES = ("0.05", "0.5")  # seconds of benchmark time, which callgrind slows some fifty times


def counted(build, min_time, folder):
    """{frame: (instructions, calls)} inclusive of everything each frame calls."""
    out = os.path.join(folder, f"callgrind.{min_time}")
    subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}",
                    os.path.join(build, "bench", "easel_bench"), "--benchmark_filter=BM_FollowersFrame$",
                    f"--benchmark_min_time={min_time}"], check=True, capture_output=True)
    tree = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--tree=caller", out], check=True,
                          capture_output=True, text=True).stdout
    found = {}
    for name, symbol in FRAMES.items():
        # "  N (P%)  < ???:caller (Kx) [binary]" lines above "  N (P%)  *  ???:symbol [binary]"
        block = re.search(r"((?:^ *[\d,]+ \([^)]*\)  < .*\n)+)^ *[\d,]+ \([^)]*\)  \*  \?\?\?:" + re.escape(symbol),
                          tree, re.M)
        if block is None:
            raise SystemExit(f"easel: callgrind counted no call of {symbol}")
        instructions = calls = 0
        for line in block.group(1).splitlines():
            m = re.match(r" *([\d,]+) .*\((\d+)x\)", line)
            instructions += int(m.group(1).replace(",", ""))
            calls += int(m.group(2))
        found[name] = (instructions, calls)
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, help="a build made with -DEASEL_BUILD_BENCHMARKS=ON")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="easel-callgrind-") as folder:
        short, long = (counted(args.build, t, folder) for t in MIN_TIMES)
    per_frame = {}
    for name in FRAMES:
        frames = long[name][1] - short[name][1]
        if frames <= 0:
            raise SystemExit(f"easel: the longer run made no more {name} frames than the shorter")
        per_frame[name] = (long[name][0] - short[name][0]) / frames
        print(f"{name} frame: {per_frame[name]:,.1f} instructions per frame over {frames} frames")
    print(f"ratio kit / hand: {per_frame['kit'] / per_frame['hand']:.4f}")


if __name__ == "__main__":
    sys.exit(main())
