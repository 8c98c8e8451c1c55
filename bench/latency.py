#!/usr/bin/env python3
"""Pointer-to-picture latency: how long after the pointer moves a window
shows the square at the new place, for the kit's sketches and the same
sketch written straight on freeglut, all in one run.

Each group of programs runs side by side on the display while
bench/latency_probe moves the pointer through XTest and watches the windows
through DAMAGE and XGetImage, visiting them in a shuffled order (see the
probe's own comment). The paced group runs first; the unpaced one, whose
loops keep their cores busy, after it, so that it does not load the paced
programs, and with the programs not being visited stopped.

./scripts/bench prints this section after its table (./scripts/bench
--latency prints only this). By hand it needs DISPLAY, vblank_mode=0 and
--build pointing at a build made with -DEASEL_BUILD_BENCHMARKS=ON."""
import argparse
import os
import signal
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
from xdisplay import DisplayError, XConnection  # noqa: E402

WINDOW = (500, 500)
DEADLINE = 30.0  # seconds for a program's window to appear

# (label, program in the build's bench/ folder, its arguments). The last of
# each group is the reference its ratios are taken against. 17 ms, a little
# over one 60 Hz period, covers every phase of a frame; 4 ms covers several
# frames of an unpaced loop.
# The unpaced programs each keep a core busy (and llvmpipe's threads more):
# those not being measured are stopped meanwhile (the last field).
GROUPS = [
    ("paced at 60 frames a second", 17, False, [
        ("easel, update reads the pointer", "latency_sketch", ["update"]),
        ("easel, draw reads the pointer", "latency_sketch", ["draw"]),
        ("freeglut by hand, 16 ms glutTimerFunc", "latency_glut", ["timer"]),
    ]),
    ("unpaced", 4, True, [
        ("easel, update reads the pointer", "latency_sketch", ["update", "--unpaced"]),
        ("easel, draw reads the pointer", "latency_sketch", ["draw", "--unpaced"]),
        ("freeglut by hand, draws only on input (the floor)", "latency_glut", ["input"]),
        ("freeglut by hand, idle callback", "latency_glut", ["idle"]),
    ]),
]


def say(text):
    print(text, file=sys.stderr, flush=True)


def start_program(poller, argv, env, known):
    """Starts one program and returns (process, its window id)."""
    proc = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    end = time.monotonic() + DEADLINE
    while time.monotonic() < end:
        fresh = [w for w in poller.top_level_windows(WINDOW) if w not in known]
        if fresh:
            return proc, fresh[0]
        if proc.poll() is not None:
            raise SystemExit(f"easel: {' '.join(argv)} ended ({proc.returncode}) before its window appeared")
        time.sleep(0.005)
    proc.kill()
    proc.wait()
    raise SystemExit(f"easel: {' '.join(argv)} opened no window within {DEADLINE} s")


def stop_programs(procs):
    for proc in procs:
        if proc.poll() is None:
            # A program the probe left stopped would hold SIGTERM pending.
            proc.send_signal(signal.SIGCONT)
            proc.send_signal(signal.SIGTERM)
    for proc in procs:
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def run_group(build, display, programs, samples, max_delay_ms, pause_others):
    """{label: (latencies in seconds, missed moves)} for one group run side by side."""
    env = dict(os.environ, DISPLAY=display, vblank_mode="0")
    env.pop("XAUTHORITY", None)
    try:
        poller = XConnection(display)
    except DisplayError as error:
        raise SystemExit(f"easel: {error}") from None
    procs, windows = [], []
    try:
        known = set(poller.top_level_windows(WINDOW))
        for _label, program, args in programs:
            proc, window = start_program(poller, [os.path.join(build, "bench", program), *args], env, known)
            procs.append(proc)
            windows.append(window)
            known.add(window)
        probe = [os.path.join(build, "bench", "latency_probe"), "--samples", str(samples),
                 "--max-delay-ms", str(max_delay_ms), *(["--pause-others"] if pause_others else []),
                 *(f"{w}:{p.pid}" for w, p in zip(windows, procs))]
        done = subprocess.run(probe, env=env, capture_output=True, text=True)
        for proc, (label, _p, _a) in zip(procs, programs):
            if proc.poll() is not None:
                raise SystemExit(f"easel: '{label}' ended ({proc.returncode}) while it was measured")
        if done.returncode != 0:
            raise SystemExit(f"easel: latency_probe failed ({done.returncode}):\n{done.stderr}")
    finally:
        stop_programs(procs)
        poller.close()
    latencies = [[] for _ in programs]
    missed = [0] * len(programs)
    for line in done.stdout.splitlines():
        kind, index, value = line.split()
        if kind == "sample":
            latencies[int(index)].append(int(value) * 1e-6)
        elif kind == "missed":
            missed[int(index)] = int(value)
    return {label: (latencies[i], missed[i]) for i, (label, _p, _a) in enumerate(programs)}


def percentile(values, p):
    """The p-th percentile, linear between the two nearest ranks."""
    xs = sorted(values)
    position = (len(xs) - 1) * p / 100.0
    below = int(position)
    above = min(below + 1, len(xs) - 1)
    return xs[below] + (xs[above] - xs[below]) * (position - below)


def measure(build, display, samples):
    """[(group title, [(label, latencies, missed)])] for every group, in order."""
    results = []
    for title, max_delay_ms, pause_others, programs in GROUPS:
        say(f"easel: pointer latency, {title}: {samples} moves for each of {len(programs)} programs")
        by_label = run_group(build, display, programs, samples, max_delay_ms, pause_others)
        results.append((title, [(label, *by_label[label]) for label, _p, _a in programs]))
    return results


def print_section(results, samples):
    print()
    print(f"Pointer to picture: {samples} moves per program, each at a random moment of the frame, from the "
          "XTest move to the first read-back that shows the square there (milliseconds). The programs of a group "
          "run side by side and are measured interleaved; ratios are to the group's last row.")
    print()
    header = ("program", "median", "p95", "p99", "mean", "median ratio", "p95 ratio", "mean ratio", "missed moves")
    print("| " + " | ".join(header) + " |")
    print("|" + "|".join("---" for _ in header) + "|")
    for title, rows in results:
        ref = rows[-1][1]
        ref_median, ref_p95, ref_mean = statistics.median(ref), percentile(ref, 95), statistics.mean(ref)
        for label, values, missed in rows:
            median, p95, p99 = statistics.median(values), percentile(values, 95), percentile(values, 99)
            mean = statistics.mean(values)
            print(f"| {title}: {label} | {median * 1e3:.1f} | {p95 * 1e3:.1f} | {p99 * 1e3:.1f} | {mean * 1e3:.1f} "
                  f"| {median / ref_median:.2f} | {p95 / ref_p95:.2f} | {mean / ref_mean:.2f} | {missed} |")


def require_programs(build):
    """The display to measure on; ends the run with one line when there is
    none or a program of the latency section was not built."""
    display = os.environ.get("DISPLAY")
    if not display:
        raise SystemExit("easel: no DISPLAY; ./scripts/bench starts a private Xvfb")
    for name in ("latency_probe", "latency_sketch", "latency_glut"):
        if not os.path.exists(os.path.join(build, "bench", name)):
            raise SystemExit(f"easel: {build}/bench/{name} is missing; build with -DEASEL_BUILD_BENCHMARKS=ON")
    return display


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, help="a build made with -DEASEL_BUILD_BENCHMARKS=ON")
    parser.add_argument("--samples", type=int, default=300, help="measured moves per program")
    args = parser.parse_args()
    display = require_programs(args.build)
    print_section(measure(args.build, display, args.samples), args.samples)


if __name__ == "__main__":
    main()
