#!/usr/bin/python3
"""Times the road from one sweep's end to the next sweep's request.

Runs the real program under Xvfb on the simulated instrument (the bench's
session), with one input at 10 us/div, and the tracer of sweepTrace.cpp
preloaded; after a second of settling it records one second of sweeps and
prints where the time between a sweep's last sample and the next request went:

    taskset -c 0-12 /usr/bin/python3 bench/sweepTrace/traceSweeps.py --build build-release

The build must hold `vantor` and `vantor_sweep_trace` (cmake --build DIR --target
vantor vantor_sweep_trace)."""

import argparse
import os
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
import frontEndBench  # noqa: E402

# The parts of the road when the done handler's request starts the next sweep,
# in order, each from the moment before it.
ROUND_TRIP = [
    ("worker: last sample to request released", "released"),
    ("hand-off: posting the done event", "handed-off"),
    ("waiting for the GUI thread", "gui-handles"),
    ("GUI thread: done handler's request (library calls)", "gui-requested"),
    ("waking the acquisition thread", "worker-woke"),
    ("worker: start of the sweep to its request", "requested"),
]


def read_trace(path):
    moments = []
    with open(path) as f:
        for line in f:
            ns, thread, what = line.split()
            moments.append((int(ns), thread, what))
    moments.sort(key=lambda m: m[0])
    return moments


def sweeps(moments):
    """One dict per sweep end that led to a next request: the moment of each
    step, and whether the GUI thread was asleep in poll when the event came."""
    found = []
    current = None
    gui_asleep = False
    for ns, thread, what in moments:
        if thread == "gui" and what == "poll-entered":
            gui_asleep = True
        elif thread == "gui" and what == "poll-returned":
            gui_asleep = False
            if current and "handed-off" in current and "gui-woke" not in current:
                current["gui-woke"] = ns
        if thread == "worker" and what == "last-read":
            current = {"last-read": ns}
            continue
        if current is None:
            continue
        if thread == "worker" and what == "released" and "released" not in current:
            current["released"] = ns
        elif "released" not in current:
            continue
        elif thread == "worker" and what in ("idle-added", "context-woken") and "handed-off" not in current:
            current["handed-off"] = ns
            current["gui-asleep"] = gui_asleep
        elif thread == "gui" and what == "count-entered" and "gui-handles" not in current \
                and "worker-woke" not in current:
            current.setdefault("handed-off", current["released"])
            current.setdefault("gui-asleep", gui_asleep)
            current["gui-handles"] = ns
        elif thread == "gui" and what == "power-returned" and "gui-handles" in current \
                and "gui-requested" not in current:
            current["gui-requested"] = ns
        elif thread == "worker" and what == "count-entered" and "worker-woke" not in current:
            current.setdefault("handed-off", current["released"])
            current.setdefault("gui-asleep", gui_asleep)
            current["worker-woke"] = ns
        elif thread == "worker" and what == "request-returned" and "worker-woke" in current:
            current["requested"] = ns
            if "gui-requested" in current:
                found.append(current)
            current = None
    return found


def report(found, moments):
    if not found:
        print("no complete sweep end to next request in the trace")
        return
    span_s = (moments[-1][0] - moments[0][0]) / 1e9
    print("%d sweeps in %.3f s of trace (%.0f a second)" % (len(found), span_s, len(found) / span_s))
    reads = []
    last_request = None
    for ns, thread, what in moments:
        if thread == "worker" and what == "request-returned":
            last_request = ns
        elif thread == "worker" and what == "last-read" and last_request:
            reads.append((ns - last_request) / 1e3)
            last_request = None
    print("%-58s %8s %8s %8s %8s" % ("part (us)", "median", "mean", "p90", "max"))
    print_row("the sweep: its request to its last sample read", reads)
    group = found
    start = "last-read"
    total = [0.0] * len(group)
    for name, key in ROUND_TRIP:
        values = [(s[key] - s[start]) / 1e3 for s in group]
        total = [t + v for t, v in zip(total, values)]
        print_row(name, values)
        start = key
    print_row("sweep's end to next request", total)
    for label, sub in (("asleep in poll", [s for s in group if s["gui-asleep"]]),
                       ("busy", [s for s in group if not s["gui-asleep"]])):
        if sub:
            print_row("waiting for the GUI thread, %s at the hand-off (%d)" % (label, len(sub)),
                      [(s["gui-handles"] - s["handed-off"]) / 1e3 for s in sub])
    woke = [s for s in group if s["gui-asleep"] and "gui-woke" in s and s["gui-woke"] <= s["gui-handles"]]
    if woke:
        print_row("  of which poll's wake-up", [(s["gui-woke"] - s["handed-off"]) / 1e3 for s in woke])
        print_row("  of which poll's return to the handler", [(s["gui-handles"] - s["gui-woke"]) / 1e3 for s in woke])


def print_row(name, values):
    values = sorted(values)
    p90 = values[min(len(values) - 1, int(0.9 * len(values)))]
    print("%-58s %8.1f %8.1f %8.1f %8.1f" % (name, statistics.median(values), statistics.fmean(values), p90,
                                           values[-1]))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build-release")
    parser.add_argument("--trace", help="analyse this trace instead of recording one")
    parser.add_argument("--keep", help="keep the recorded trace at this path")
    args = parser.parse_args()
    if args.trace:
        moments = read_trace(args.trace)
        report(sweeps(moments), moments)
        return
    build = os.path.abspath(args.build)
    tracer = os.path.join(build, "bench", "sweepTrace", "vantor_sweep_trace.so")
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.abspath(args.keep) if args.keep else os.path.join(tmp, "trace.txt")
        wrapper = os.path.join(tmp, "vantor")
        with open(wrapper, "w") as f:
            f.write("#!/bin/sh\nLD_PRELOAD=%s SWEEP_TRACE_OUT=%s exec %s \"$@\"\n" %
                    (tracer, out, os.path.join(build, "src", "vantor")))
        os.chmod(wrapper, 0o755)
        with frontEndBench.vantor_e2e.Session(wrapper, os.path.join(tmp, "session"), "") as s:
            bench = frontEndBench.Bench(s, 0, 0)
            bench.start_for_ui()
            bench.set_inputs(1)
            bench.set_time_base(16, 1)
            deadline = time.monotonic() + 60
            while not os.path.exists(out) and time.monotonic() < deadline:
                time.sleep(0.5)
            time.sleep(1)
        moments = read_trace(out)
        report(sweeps(moments), moments)


if __name__ == "__main__":
    main()
