#!/usr/bin/env python3
"""Pointer-to-picture latency: how long after the pointer moves a window
shows the square at the new place, for the kit's sketches and the same
sketch written straight on freeglut, GLFW and SDL2, all in one run.

Each group of programs runs side by side on the display while
bench/latency_probe moves the pointer through XTest and watches the windows
through DAMAGE and XGetImage, visiting them in a shuffled order (see the
probe's own comment). The paced group runs first; the unpaced one, whose
loops keep their cores busy, after it, so that it does not load the paced
programs, and with the programs not being visited stopped; last the
unpaced loops again, with every swap made to wait for the next 1/60 s
boundary by a preloaded stand-in (latency_refresh.cpp), as a swap with
vertical sync waits on a real display.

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

# The stand-in swap that waits for the next 1/60 s boundary (latency_refresh.cpp).
REFRESH_STAND_IN = "latency_refresh.so"


class Group:
    """Programs measured side by side in one run.

    max_delay_ms: the longest random wait before a move; 17 ms, a little over
    one 60 Hz period, covers every phase of a frame, 4 ms several frames of an
    unpaced loop. pause_others: the unpaced programs each keep a core busy
    (and llvmpipe's threads more), so those not being measured are stopped
    meanwhile. waiting_swap: every swap waits for the next 1/60 s boundary,
    the stand-in preloaded. reference: the label of the row the ratio columns
    divide by; GLFW's and SDL2's rows, where the group has them, have ratio
    columns of their own. programs: (label, program in the build's bench/
    folder, its arguments)."""

    def __init__(self, title, max_delay_ms, pause_others, waiting_swap, reference, programs):
        self.title, self.max_delay_ms, self.pause_others = title, max_delay_ms, pause_others
        self.waiting_swap, self.reference, self.programs = waiting_swap, reference, programs


GLFW = "GLFW, poll events, update, draw, swap"
SDL2 = "SDL2, poll events, update, draw, swap"

GROUPS = [
    Group("paced at 60 frames a second", 17, False, False, "freeglut by hand, 16 ms glutTimerFunc", [
        ("easel, update reads the pointer", "latency_sketch", ["update"]),
        ("easel, draw reads the pointer", "latency_sketch", ["draw"]),
        ("freeglut by hand, 16 ms glutTimerFunc", "latency_glut", ["timer"]),
    ]),
    Group("unpaced", 4, True, False, "freeglut by hand, idle callback", [
        ("easel, update reads the pointer", "latency_sketch", ["update", "--unpaced"]),
        ("easel, draw reads the pointer", "latency_sketch", ["draw", "--unpaced"]),
        ("freeglut by hand, draws only on input (the floor)", "latency_glut", ["input"]),
        (GLFW, "latency_glfw", []),
        (SDL2, "latency_sdl", []),
        ("freeglut by hand, idle callback", "latency_glut", ["idle"]),
    ]),
    Group("unpaced, the swap waits for the next 1/60 s", 17, False, True, "freeglut by hand, idle callback", [
        ("easel, update reads the pointer", "latency_sketch", ["update", "--unpaced"]),
        ("easel, draw reads the pointer", "latency_sketch", ["draw", "--unpaced"]),
        ("freeglut by hand, the idle callback updates", "latency_glut", ["update"]),
        (GLFW, "latency_glfw", []),
        (SDL2, "latency_sdl", []),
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


def run_group(build, display, group, programs, samples):
    """{label: (latencies in seconds, missed moves)} for one group run side by side."""
    env = dict(os.environ, DISPLAY=display, vblank_mode="0")
    env.pop("XAUTHORITY", None)
    if group.waiting_swap:
        env["LD_PRELOAD"] = os.path.join(build, "bench", REFRESH_STAND_IN)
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
                 "--max-delay-ms", str(group.max_delay_ms), *(["--pause-others"] if group.pause_others else []),
                 *(f"{w}:{p.pid}" for w, p in zip(windows, procs))]
        # The probe itself swaps nothing: it runs without the stand-in.
        probe_env = {k: v for k, v in env.items() if k != "LD_PRELOAD"}
        done = subprocess.run(probe, env=probe_env, capture_output=True, text=True)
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


def built(build, program):
    return os.path.exists(os.path.join(build, "bench", program))


def measure(build, display, samples):
    """[(group, [(label, latencies, missed)])] for every group, in order. GLFW's
    and SDL2's loops are built only where their libraries are installed; a
    group leaves out what was not built."""
    results = []
    for group in GROUPS:
        programs = [row for row in group.programs if built(build, row[1])]
        for label, program, _a in group.programs:
            if not built(build, program):
                say(f"easel: {program} was not built (its library is not installed): '{label}' is left out")
        say(f"easel: pointer latency, {group.title}: {samples} moves for each of {len(programs)} programs")
        by_label = run_group(build, display, group, programs, samples)
        results.append((group, [(label, *by_label[label]) for label, _p, _a in programs]))
    return results


def print_section(results, samples):
    print()
    print(f"Pointer to picture: {samples} moves per program, each at a random moment of the frame, from the "
          "XTest move to the first read-back that shows the square there (milliseconds). The programs of a group "
          "run side by side and are measured interleaved; the ratio columns divide by the group's freeglut "
          "reference, the last two by its GLFW and SDL2 rows (median / p95).")
    print()
    header = ("program", "median", "p95", "p99", "mean", "median ratio", "p95 ratio", "mean ratio", "to GLFW",
              "to SDL2", "missed moves")
    print("| " + " | ".join(header) + " |")
    print("|" + "|".join("---" for _ in header) + "|")
    for group, rows in results:
        by_label = {label: values for label, values, _m in rows}

        def figures(values):
            return statistics.median(values), percentile(values, 95), statistics.mean(values)

        ref_median, ref_p95, ref_mean = figures(by_label[group.reference])
        others = [figures(by_label[name]) if name in by_label else None for name in (GLFW, SDL2)]
        for label, values, missed in rows:
            median, p95, mean = figures(values)
            p99 = percentile(values, 99)
            against = [f"{median / o[0]:.2f} / {p95 / o[1]:.2f}" if o else "—" for o in others]
            print(f"| {group.title}: {label} | {median * 1e3:.1f} | {p95 * 1e3:.1f} | {p99 * 1e3:.1f} "
                  f"| {mean * 1e3:.1f} | {median / ref_median:.2f} | {p95 / ref_p95:.2f} | {mean / ref_mean:.2f} "
                  f"| {' | '.join(against)} | {missed} |")


def require_programs(build):
    """The display to measure on; ends the run with one line when there is
    none or a program of the latency section was not built."""
    display = os.environ.get("DISPLAY")
    if not display:
        raise SystemExit("easel: no DISPLAY; ./scripts/bench starts a private Xvfb")
    for name in ("latency_probe", "latency_sketch", "latency_glut", REFRESH_STAND_IN):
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
