#!/usr/bin/env python3
"""Runs the frame benchmarks and the start-up and memory comparison, and
prints one table of every figure beside its reference; then the pointer
latency section of bench/latency.py.

Run it through ./scripts/bench, which builds the programs and provides a
private X server; by hand it needs DISPLAY and --build pointing at a build
made with -DEASEL_BUILD_BENCHMARKS=ON."""
import argparse
import json
import os
import platform
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
from xdisplay import DisplayError, XConnection  # noqa: E402

import latency  # noqa: E402  (bench/latency.py, beside this file)
import live  # noqa: E402  (bench/live.py, beside this file)

WINDOW = (500, 500)
# The sketch's background, (30, 30, 30), as a 24-bit pixel. Nothing shows it
# before the first swap: the window has no background of its own.
FIRST_FRAME_PIXEL = 0x1E1E1E
# The middle of the window: the sketch's squares sit near the top-left corner
# while the pointer is away, so this pixel shows the background.
PROBE = (250, 250)
DEADLINE = 30.0  # seconds for any one program to show its first frame


def say(text):
    print(text, file=sys.stderr, flush=True)


# ---- the in-process benchmarks ----------------------------------------------

def run_benchmarks(binary, repetitions, min_time):
    with tempfile.NamedTemporaryFile(suffix=".json", delete=False) as f:
        out = f.name
    try:
        cmd = [binary, f"--benchmark_repetitions={repetitions}", f"--benchmark_min_time={min_time}",
               # Repetitions of all benchmarks in random order: a change of
               # machine load during the run falls on the kit and on the
               # references alike.
               "--benchmark_enable_random_interleaving=true",
               "--benchmark_report_aggregates_only=true",
               f"--benchmark_out={out}", "--benchmark_out_format=json"]
        done = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if done.returncode != 0:
            raise SystemExit(f"easel: {os.path.basename(binary)} failed ({done.returncode}):\n{done.stderr}")
        with open(out) as f:
            data = json.load(f)
    finally:
        os.unlink(out)
    medians = {}
    for b in data["benchmarks"]:
        if b.get("error_occurred"):
            raise SystemExit(f"easel: benchmark {b['name']} failed: {b.get('error_message')}")
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") == "median":
            medians[b["run_name"]] = b
    return data["context"], medians


def seconds(entry, field="cpu_time"):
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[entry["time_unit"]]
    return entry[field] * scale


# ---- start-up and memory, measured from outside -----------------------------

def vm_hwm_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    raise RuntimeError("no VmHWM")


def one_start(poller, argv, env, dwell):
    """Seconds from spawn to the first frame on screen, and peak resident KiB
    after `dwell` seconds of running."""
    gone_by = time.perf_counter() + DEADLINE
    while poller.top_level_windows(WINDOW):  # the previous run's window is still being torn down
        if time.perf_counter() > gone_by:
            raise SystemExit("easel: a 500x500 window from an earlier start does not go away")
        time.sleep(0.001)
    start = time.perf_counter()
    program = argv[0]
    proc = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    try:
        shown = None
        while shown is None:
            if time.perf_counter() - start > DEADLINE:
                raise SystemExit(f"easel: {os.path.basename(program)} showed no frame within {DEADLINE} s")
            if proc.poll() is not None:
                raise SystemExit(f"easel: {os.path.basename(program)} ended ({proc.returncode}) before its first frame")
            for w in poller.top_level_windows(WINDOW):
                if poller.pixel(w, *PROBE) == FIRST_FRAME_PIXEL:
                    shown = time.perf_counter()
                    break
            else:
                # Leave the X server free for the program between looks.
                time.sleep(0.0005)
        time.sleep(dwell)
        if proc.poll() is not None:
            raise SystemExit(f"easel: {os.path.basename(program)} ended ({proc.returncode}) while running")
        peak = vm_hwm_kib(proc.pid)
    finally:
        if proc.poll() is None:
            proc.send_signal(signal.SIGKILL)
        proc.wait()
    return shown - start, peak


def measure_starts(programs, runs, dwell, display):
    # One connection for the whole run: a look at the window (the root's
    # children, one pixel) then takes well under a millisecond, fast enough
    # to time a start-up of tens of milliseconds.
    try:
        poller = XConnection(display)
    except DisplayError as error:
        raise SystemExit(f"easel: {error}") from None
    env = dict(os.environ, DISPLAY=display, vblank_mode="0")
    env.pop("XAUTHORITY", None)
    results = {name: {"start": [], "peak": []} for name in programs}
    names = list(programs)
    for name in names:  # one unrecorded start each: cold file caches are not what we compare
        one_start(poller, programs[name], env, 0.0)
    for i in range(runs):
        # Alternate the order, so a slow drift of the machine is shared.
        for name in (names if i % 2 == 0 else names[::-1]):
            started, peak = one_start(poller, programs[name], env, dwell)
            results[name]["start"].append(started)
            results[name]["peak"].append(peak)
    return results


# ---- the table ---------------------------------------------------------------

def fmt_time(s):
    if s >= 1e-3:
        return f"{s * 1e3:.2f} ms"
    if s >= 1e-6:
        return f"{s * 1e6:.1f} µs"
    return f"{s * 1e9:.1f} ns"


def machine_line(context):
    model = "unknown CPU"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    cores = context.get("num_cpus", os.cpu_count())
    return (f"{cores} logical CPUs ({model}), {platform.system()} {platform.release()}; "
            f"renderer {context.get('gl_renderer', '?')}, {context.get('gl_version', '?')}")


def verdict(ratio, goal):
    if goal is None:
        return ""
    return "met" if ratio <= goal else "missed"


def print_table(context, medians, starts, runs, reps):
    rows = []

    def pair(label, name, goal, per=None):
        entry = medians[name]
        k, r, ratio = entry["kit_cpu_s"], entry["ref_cpu_s"], entry["ratio"]
        kit_text, ref_text = fmt_time(k), fmt_time(r)
        if per:
            kit_text += f" ({fmt_time(k / per)} per square)"
            ref_text += f" ({fmt_time(r / per)} per square)"
        rows.append((label, kit_text, ref_text + " by hand", f"{ratio:.3f}",
                     f"≤ {goal:.2f} {verdict(ratio, goal)}" if goal else "—",
                     f"{entry['kit_new']:g} / {entry['ref_new']:g}"))

    pair("followers frame, CPU per frame", "BM_FollowersFrame", 1.05)
    pair("300 squares, CPU per frame", "BM_Squares/300", None, per=300)
    pair("30,000 squares, CPU per frame", "BM_Squares/30000/min_time:1.000", 1.10, per=30000)

    empty = seconds(medians["BM_NotifyCoreEvent/0"])
    for n in (0, 1, 8):
        entry = medians[f"BM_NotifyCoreEvent/{n}"]
        t = seconds(entry)
        rows.append((f"notify one core event, {n} listener{'' if n == 1 else 's'}", f"{fmt_time(t)} per notification",
                     f"{fmt_time(empty)} with 0 listeners" if n else "—", f"{t / empty:.2f}" if n else "—", "—",
                     f"{entry['new_per_notify']:g}"))

    f = starts["followers"]
    for ref, label, goal in (("minimal_glut", "minimal_glut (clear, one swap)", 1.10),
                             ("minimal_glut --squares", "minimal_glut --squares (the first frame by hand)", None)):
        m = starts[ref]
        fs, ms = statistics.median(f["start"]), statistics.median(m["start"])
        rows.append((f"start-up to first frame on screen, median of {runs}", fmt_time(fs), f"{fmt_time(ms)} {label}",
                     f"{fs / ms:.3f}", f"≤ {goal:.2f} {verdict(fs / ms, goal)}" if goal else "—", ""))
    for ref, label, goal in (("minimal_glut", "minimal_glut (clear, one swap)", 1.10),
                             ("minimal_glut --squares", "minimal_glut --squares (the first frame by hand)", None)):
        m = starts[ref]
        fp, mp = statistics.median(f["peak"]), statistics.median(m["peak"])
        rows.append((f"peak resident memory, median of {runs}", f"{fp / 1024:.1f} MiB", f"{mp / 1024:.1f} MiB {label}",
                     f"{fp / mp:.3f}", f"≤ {goal:.2f} {verdict(fp / mp, goal)}" if goal else "—", ""))

    header = ("figure", "kit", "reference", "ratio", "goal", "operator new per op (kit / ref)")
    print(f"Machine: {machine_line(context)}")
    print(f"Frame figures: medians over {reps} repetitions; CPU time of the thread that calls the kit.")
    print()
    print("| " + " | ".join(header) + " |")
    print("|" + "|".join("---" for _ in header) + "|")
    for row in rows:
        print("| " + " | ".join(row) + " |")
    print()
    for name, data in starts.items():
        xs = data["start"]
        print(f"Start-up of {name}: {min(xs) * 1e3:.1f} to {max(xs) * 1e3:.1f} ms over {len(xs)} starts.")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", required=True, help="a build made with -DEASEL_BUILD_BENCHMARKS=ON")
    parser.add_argument("--repetitions", type=int, default=15)
    parser.add_argument("--min-time", type=float, default=0.2, help="seconds per benchmark repetition")
    parser.add_argument("--runs", type=int, default=21, help="starts of each program")
    parser.add_argument("--dwell", type=float, default=0.3, help="seconds each program runs after its first frame")
    parser.add_argument("--latency-samples", type=int, default=300, help="measured pointer moves per program")
    parser.add_argument("--latency-only", action="store_true", help="only the pointer latency section")
    parser.add_argument("--live-edits", type=int, default=10, help="measured edits in the live mode section")
    parser.add_argument("--live-only", action="store_true", help="only the live mode section")
    args = parser.parse_args()
    if args.live_only:
        display = os.environ.get("DISPLAY") or latency.require_programs(args.build)
        live.print_section(live.measure(args.build, display, args.live_edits), live_load())
        return
    display = latency.require_programs(args.build)
    if args.latency_only:
        latency.print_section(latency.measure(args.build, display, args.latency_samples), args.latency_samples)
        return

    bench = os.path.join(args.build, "bench", "easel_bench")
    minimal = os.path.join(args.build, "bench", "minimal_glut")
    programs = {"followers": [os.path.join(args.build, "followers")],
                "minimal_glut": [minimal],
                "minimal_glut --squares": [minimal, "--squares"]}
    for path in [bench, *(argv[0] for argv in programs.values())]:
        if not os.path.exists(path):
            raise SystemExit(f"easel: {path} is missing; build with -DEASEL_BUILD_BENCHMARKS=ON")

    say(f"easel: frame benchmarks ({args.repetitions} repetitions of {args.min_time} s each)")
    context, medians = run_benchmarks(bench, args.repetitions, args.min_time)
    say(f"easel: start-up and memory ({args.runs} starts of each of {len(programs)} programs)")
    starts = measure_starts(programs, args.runs, args.dwell, display)
    lags = latency.measure(args.build, display, args.latency_samples)
    load = live_load()
    edits = live.measure(args.build, display, args.live_edits)
    print_table(context, medians, starts, args.runs, args.repetitions)
    latency.print_section(lags, args.latency_samples)
    live.print_section(edits, load)


def live_load():
    """The load average as the live section starts: its builds compete with whatever else runs."""
    return " ".join(f"{v:.2f}" for v in os.getloadavg())


if __name__ == "__main__":
    main()
