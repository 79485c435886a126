"""One benchmark table for the whole front end, measured on the running program.

The real `vantor` binary runs under Xvfb on the simulated instrument (the
journeys' Session from tests/e2e/vantor_e2e.py: private X server, session and
accessibility buses, the instrument's control socket). Settings that only the
UI reaches (inputs on, the time base) are set through the UI's accessibility
interface, as a screen reader would. CPU figures are the process's own CPU
time (utime + stime of the whole process, from /proc/<pid>/stat) over a fixed
wall window after a settle period; beside each, the acquisition thread's
and the GUI thread's share (/proc/<pid>/task/*/stat). The canvas frame and the unpaced
acquisition rate come from the in-process Google Benchmark program
(bench/app/vantor_app_bench) under its own Xvfb.

When Debian's pulseview is installed it is measured in the same X session as
a peer (its demo driver, four analog channels, acquiring continuously).

Instruction counts, which another program on the machine cannot move: the
in-process benchmarks' loops under valgrind's callgrind (instructions an
iteration), and the whole program's at the live rows' settings (perf stat
where the machine counts instructions, callgrind otherwise).

It reports and never judges: the exit status is 0 unless the harness itself
could not measure something.

Usage: /usr/bin/python3 bench/frontEndBench.py --build build-release [--quick]
         [--json out.json] [--baseline bench/results/before.json|none]
         [--counts on|off|only] [--lp-threads N]
Settings from the environment (command-line options win):
  BENCH_QUICK=1          3 runs, 2 s settle, 5 s windows, 1 minute of RSS
  BENCH_RUNS=N           runs of each program figure (default 5)
  BENCH_SETTLE_S=S       settle period before each window (default 3)
  BENCH_WINDOW_S=S       measuring window (default 10)
  BENCH_RSS_MINUTES=M    length of the RSS run (default 10)
  BENCH_COUNTS=1|0|only  instruction counts too (default), none, or nothing else
  BENCH_LP_THREADS=N     LP_NUM_THREADS for the program (default: as the environment has it)
"""

import argparse
import datetime
import json
import os
import resource
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

import vantor_e2e  # noqa: E402
from vantor_e2e import JourneyFailed, Session  # noqa: E402

CLK_TCK = os.sysconf("SC_CLK_TCK")
XVFB_ARGS = ["xvfb-run", "-a", "-s", "-screen 0 1920x1080x24 -dpi 96 -noreset"]
TIME_SLIDER_MAX = 160  # the time base slider: 17 steps of 10
START_POLL_S = 0.005
APP_BENCH_ROWS = ("frame", "frame_big", "acq_draw", "acq_nodraw", "measure", "spectrum", "decode", "math", "response")

# The sample interval and sweep length the program asks of the instrument for
# a time-base index and a number of inputs on.
SWEEP = {(12, 4): (4.0, 600), (10, 4): (20.0, 600), (16, 1): (0.25, 480), (4, 4): (500.0, 2400)}
# The keys of the rows to measure (--only); empty, every row.
ONLY = set()
BENCH_BAUD = 19200  # about 13 samples a bit at 200 μs/div with four inputs
ACQUISITION_THREAD = "acquisition"  # the name the program's acquisition thread gives itself
MATH_EXPRESSION = "(ch1 - ch2) * ch3 / 10 + ch4"  # the in-process math benchmark's trace
ZOOM_NOTCHES = 10  # Ctrl+wheel notches of 1.25× each: 9.3×
ZOOM_STRIP_ROWS = 40  # the graph's top rows, where the zoomed graph shows its overview strip


class Row:
    """One line of the table: the figure, its values over the runs, the target."""

    def __init__(self, key, label, unit, target=None, better="lower", digits=1):
        self.key = key
        self.label = label
        self.unit = unit
        self.target = target
        self.better = better
        self.digits = digits
        self.values = []
        self.others = []  # other processes' CPU during each window, % of a core
        self.notes = []  # said once each
        self.extra = {}  # name -> values of a side figure, one per run
        self.error = None

    def note(self, text):
        if text not in self.notes:
            self.notes.append(text)

    def add_extra(self, name, value):
        self.extra.setdefault(name, []).append(value)

    def notes_text(self, baseline_row=None):
        parts = []
        for name, values in self.extra.items():
            before = (baseline_row or {}).get("extra", {}).get(name)
            was = "{:.1f} → ".format(statistics.median(before)) if before else ""
            parts.append("%s %s%s (median)" % (name, was, "{:.1f}".format(statistics.median(values))))
        parts += self.notes
        if self.error:
            parts.insert(0, "error: " + self.error)
        return "; ".join(parts)

    def add(self, value, others=None):
        self.values.append(value)
        if others is not None:
            self.others.append(others)

    def median(self):
        return statistics.median(self.values) if self.values else None

    def verdict(self):
        if self.error:
            return "ERROR"
        if not self.values:
            return "no data"
        if self.target is None:
            return "(report)"
        ok = self.median() <= self.target if self.better == "lower" else self.median() >= self.target
        return "pass" if ok else "FAIL"

    def target_text(self):
        if self.target is None:
            return "(report)"
        return "%s %s %s" % ("≤" if self.better == "lower" else "≥", self.fmt(self.target), self.unit)

    def fmt(self, value):
        if value is None:
            return "—"
        return "{:,.{}f}".format(value, self.digits).replace(",", " ")

    def as_dict(self):
        return {
            "label": self.label,
            "unit": self.unit,
            "values": self.values,
            "median": self.median(),
            "target": self.target,
            "better": self.better,
            "verdict": self.verdict(),
            "others_cpu_pct": self.others,
            "notes": self.notes,
            "extra": self.extra,
            "error": self.error,
        }


# -- what the machine and the process are doing ---------------------------------


def stat_cpu_seconds(path):
    """The name and utime + stime in seconds from a /proc stat file."""
    with open(path) as stat:
        data = stat.read()
    # The name may hold spaces and parentheses: the fields follow the last ")".
    fields = data[data.rindex(")") + 2:].split()
    return data[data.index("(") + 1:data.rindex(")")], (int(fields[11]) + int(fields[12])) / CLK_TCK


def process_cpu_seconds(pid):
    """utime + stime of the whole process, every thread included."""
    return stat_cpu_seconds("/proc/%d/stat" % pid)[1]


def thread_cpu_seconds(pid):
    """utime + stime of each thread of the process: {tid: (name, seconds)}."""
    threads = {}
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            threads[int(tid)] = stat_cpu_seconds("/proc/%d/task/%s/stat" % (pid, tid))
        except OSError:
            continue  # ended since the listing
    return threads


def cpu_over(pid, seconds):
    """Sleeps `seconds`; returns the process's CPU and the rest of the
    machine's busy time over that window in % of a core, and the window's
    wall time."""
    cpu0, busy0, wall0 = process_cpu_seconds(pid), machine_busy_seconds(), time.monotonic()
    time.sleep(seconds)
    cpu1, busy1, wall1 = process_cpu_seconds(pid), machine_busy_seconds(), time.monotonic()
    wall = wall1 - wall0
    return 100.0 * (cpu1 - cpu0) / wall, 100.0 * ((busy1 - busy0) - (cpu1 - cpu0)) / wall, wall


def thread_shares(pid, before, after, wall):
    """The acquisition thread's and the GUI thread's CPU over a window, in % of
    a core. The acquisition thread names itself; the GUI thread is the main
    thread, whose id is the process id. A thread missing at either end of the
    window counts from or to zero."""

    def share(pick):
        used = 0.0
        for tid in set(before) | set(after):
            name = (after.get(tid) or before.get(tid))[0]
            if pick(tid, name):
                used += after.get(tid, (name, 0.0))[1] - before.get(tid, (name, 0.0))[1]
        return 100.0 * used / wall

    return {
        "acquisition thread %": share(lambda tid, name: name == ACQUISITION_THREAD),
        "GUI thread %": share(lambda tid, name: tid == pid),
    }


def add_thread_extras(row, measured):
    for name, value in measured["threads"].items():
        row.add_extra(name, value)


def machine_busy_seconds():
    """CPU seconds the whole machine has spent busy, all cores together."""
    with open("/proc/stat") as stat:
        values = [int(v) for v in stat.readline().split()[1:]]
    idle = values[3] + values[4]
    return (sum(values[:8]) - idle) / CLK_TCK


def children_cpu_seconds():
    """CPU seconds of the harness's ended child processes (the benchmark and its X server)."""
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def rss_kib(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise JourneyFailed("no VmRSS for pid %d" % pid)


def cpu_model():
    try:
        with open("/proc/cpuinfo") as info:
            for line in info:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return "unknown CPU"


def git_commit(path):
    try:
        out = subprocess.run(["git", "-C", path, "log", "-1", "--format=%h %s"],
                             capture_output=True,
                             text=True,
                             timeout=30)
        dirty = subprocess.run(["git", "-C", path, "status", "--porcelain", "--untracked-files=no"],
                               capture_output=True,
                               text=True,
                               timeout=30).stdout.strip()
        return out.stdout.strip() + (" (+ uncommitted changes)" if dirty else "")
    except (OSError, subprocess.SubprocessError):
        return "unknown"


# -- the program under measurement ----------------------------------------------


class Bench:

    def __init__(self, session, settle, window):
        self.s = session
        self.settle = settle
        self.window = window

    def alive(self):
        if self.s.app.poll() is not None:
            raise JourneyFailed("vantor ended (status %s)" % self.s.app.returncode)

    def restart(self, accessible, arguments=(), wrapper=(), sim=None):
        """Starts the program afresh (under `wrapper`, the instrument's options
        `sim` rather than the session's); returns the monotonic time just
        before exec. Without `accessible` the accessibility bridge is not
        loaded, as on a desktop where no assistive technology runs."""
        vantor_e2e._end(self.s.app)
        env = dict(self.s.env)
        if sim is not None:
            env["VANTOR_SIM"] = sim
        if not accessible:
            env.pop("GTK_MODULES", None)
            env["NO_AT_BRIDGE"] = "1"  # GTK would otherwise join the session's accessibility bus by itself
        started = time.monotonic()
        self.s.app = vantor_e2e._start(list(wrapper) + [self.s.vantor] + list(arguments), env, self.s.log)
        self.s.procs["vantor"] = self.s.app
        return started

    def seconds_to_first_request(self, started):
        """Polls the control socket until the instrument has accepted a sweep request."""
        deadline = started + vantor_e2e.DEFAULT_TIMEOUT
        while time.monotonic() < deadline:
            self.alive()
            try:
                if self.s.state()["requests"] >= 1:
                    return time.monotonic() - started
            except (OSError, ValueError, JourneyFailed):
                pass
            time.sleep(START_POLL_S)
        raise JourneyFailed("no sweep request within %.0f s of start" % vantor_e2e.DEFAULT_TIMEOUT)

    def measure(self, seconds=None):
        """Waits the settle period, then measures one window."""
        time.sleep(self.settle)
        self.alive()
        seconds = seconds or self.window
        pid = self.s.app.pid
        state0 = self.s.state()
        threads0 = thread_cpu_seconds(pid)
        cpu_pct, others_pct, wall = cpu_over(pid, seconds)
        threads1 = thread_cpu_seconds(pid)
        state1 = self.s.state()
        self.alive()
        threads = thread_shares(pid, threads0, threads1, wall)
        return {
            "cpu_pct": cpu_pct,
            "gui_cpu_pct": threads["GUI thread %"],
            "others_pct": others_pct,
            "sweeps_per_s": (state1["sweeps_completed"] - state0["sweeps_completed"]) / wall,
            "threads": threads,
            "state": state1,
        }

    def wait_state(self, predicate, what):
        return self.s.wait_for(lambda: predicate(self.s.state()), what)

    def start_for_ui(self, arguments=(), wrapper=(), sim=None):
        """Starts the program with the accessibility bridge and waits until its
        controls are connected to the instrument."""
        self.restart(True, arguments, wrapper, sim)
        self.s.window = self.s._find_window()
        self.s.wait_for(lambda: self.s._app_accessible() is not None, "the program on the accessibility bus")
        self.wait_state(lambda st: st["open"] and st["requests"] >= 1, "the instrument open and sweeping")
        self.s.wait_for_states("toggle button", "Ch2 Off", want=("sensitive", ))

    def set_inputs(self, count):
        """Switches inputs 1..count on and the others off with real clicks."""
        for channel in range(1, 5):
            want = channel <= count
            if self.s.state()["channels"][channel - 1]["on"] == want:
                continue
            self.s.click(self.s.widget("toggle button", "Ch%d %s" % (channel, "Off" if want else "On")))
            self.wait_state(lambda st, c=channel, w=want: st["channels"][c - 1]["on"] == w,
                            "input %d %s" % (channel, "on" if want else "off"))

    def choose(self, submenu, item):
        """Chooses `item` of the Capture menu's `submenu` through the
        accessibility interface's action, as a screen reader does."""
        menu = self.s.widget("menu", submenu)
        menu.clearCache()
        found = self.s._pyatspi().findDescendant(menu, lambda a: a.name == item)
        if found is None:
            raise JourneyFailed("no item %r in the %s menu" % (item, submenu))
        found.queryAction().doAction(0)
        self.s.wait_for(lambda: self._checked(found), "%s %s chosen" % (submenu, item))

    def shown_widget(self, role, name):
        """The widget of `role` named `name` that is on the screen: another
        window's hidden one may share its name."""

        def search():
            for widget in self.s.widgets(role):
                if widget.name == name:
                    try:
                        x, y, _, _ = self.s.extents(widget)
                    except JourneyFailed:
                        continue
                    if x >= 0 and y >= 0:
                        return widget
            return None

        return self.s.wait_for(search, "a %s %r on the screen" % (role, name))

    def menu_item(self, menu, item):
        """Chooses a menu's item through the accessibility interface's action,
        as a screen reader does: another window of the program may lie over
        the menu bar, where a click would not reach it."""
        found = self.s._pyatspi().findDescendant(self.s.widget("menu", menu), lambda a: a.name == item)
        if found is None:
            raise JourneyFailed("no item %r in the %s menu" % (item, menu))
        found.queryAction().doAction(0)

    def save_as(self, title, path):
        """Types the whole path into the GTK file chooser titled `title` and
        saves, by X alone (the program's accessibility answers stall while it
        is open). The chooser offers a name with its extension, whose stem
        alone is selected: the path replaces all of it."""
        self.s.type_into(self.s.dialog_window(title), "ctrl+l")
        self.s.type_into(self.s.dialog_window(title), "ctrl+a", text=path)
        self.s.close_dialog(title)
        self.s.wait_for(lambda: os.path.exists(path), "the file %s" % path)

    def delta(self, rows, key, without, with_it):
        """Adds a window's A-B figure, the CPU it adds, to the row `key`."""
        rows[key].add(with_it["cpu_pct"] - without["cpu_pct"], with_it["others_pct"])
        rows[key].add_extra("CPU without %", without["cpu_pct"])
        rows[key].add_extra("sweeps/s", with_it["sweeps_per_s"])

    def live_200us(self):
        """A fresh program sweeping four inputs at 200 μs/div."""
        self.start_for_ui()
        self.set_inputs(4)
        self.set_time_base(12, 4)

    def _checked(self, item):
        item.clearCache()
        return item.getState().contains(self.s._pyatspi().STATE_CHECKED)

    def set_time_base(self, index, inputs):
        """Moves the time base slider as assistive technology does, and waits
        until the instrument samples at the matching interval."""
        sliders = self.s.sliders_with_maximum(TIME_SLIDER_MAX)
        if len(sliders) != 1:
            raise JourneyFailed("found %d time base sliders" % len(sliders))
        sliders[0].queryValue().currentValue = 10 * index
        interval, samples = SWEEP[(index, inputs)]
        self.wait_state(
            lambda st: st["interval_us"] == interval and st["sweep"] is not None and st["sweep"]["samples"] == samples,
            "sweeps of %d samples at %g µs" % (samples, interval))



def program_runs(args, rows, log, tool):
    """Every figure of the running program, `args.runs` times, then its
    instruction counts with `tool`, in one X session: the accessibility
    client library stays on the bus it first joined."""
    artifacts = os.path.join(args.artifacts, "session")
    with Session(os.path.abspath(os.path.join(args.build, "src", "vantor")), artifacts, "") as s:
        if args.counts != "only":
            cpu_runs(s, args, rows, log)
        if tool is not None:
            program_counts(s, args, rows, tool, log)
        if args.counts != "only":
            peer_runs(s, args, rows, log)


def cpu_runs(s, args, rows, log):
    """The CPU, time and memory figures of the running program."""
    bench = Bench(s, args.settle, args.window)
    for run in range(1, args.runs + 1):
        log("run %d of %d" % (run, args.runs))
        guarded(rows["start"], lambda: rows["start"].add(bench.seconds_to_first_request(bench.restart(False))))

        def idle():
            s.sim("unplug")
            bench.wait_state(lambda st: not st["attached"] and not st["open"], "the instrument gone")
            m = bench.measure()
            rows["idle"].add(m["cpu_pct"], m["others_pct"])
            add_thread_extras(rows["idle"], m)
            s.sim("plug")

        guarded(rows["idle"], idle)

        def sweeping():
            bench.start_for_ui()
            bench.set_inputs(4)
            for key, index in (("cpu200us", 12), ("cpu1ms", 10)):
                bench.set_time_base(index, 4)
                m = bench.measure()
                rows[key].add(m["cpu_pct"], m["others_pct"])
                rows[key].add_extra("sweeps/s", m["sweeps_per_s"])
                add_thread_extras(rows[key], m)
            bench.set_inputs(1)
            bench.set_time_base(16, 1)
            m = bench.measure()
            rows["sweeps10us"].add(m["sweeps_per_s"], m["others_pct"])
            rows["sweeps10us"].add_extra("CPU %", m["cpu_pct"])
            add_thread_extras(rows["sweeps10us"], m)

        guarded([rows["cpu200us"], rows["cpu1ms"], rows["sweeps10us"]], sweeping)

        # The measurements window with its cursors, and the spectrum window
        # as it opens (Hann, no averaging, a picture at most 20 times a
        # second), each against none. The window's work is all on the GUI
        # thread; the acquisition thread's share moves by several points from
        # window to window.
        guarded([rows["cpu200us_meas"], rows["meas_delta"], rows["meas_gui_delta"]],
                lambda: window_against_none(bench, rows, lambda: s.open_measurements(cursors=True),
                                            ("cpu200us_meas", "meas_delta", "meas_gui_delta")))
        guarded([rows["cpu200us_spectrum"], rows["spectrum_delta"], rows["spectrum_gui_delta"]],
                lambda: window_against_none(bench, rows, s.open_spectrum,
                                            ("cpu200us_spectrum", "spectrum_delta", "spectrum_gui_delta")))

        def display_modes():
            # Each mode against the modes off, back to back on one program.
            bench.start_for_ui()
            bench.set_inputs(4)
            bench.set_time_base(12, 4)
            for key, submenu, item in (("persist", "Persistence", "2 s"), ("avg64", "Average", "64")):
                without = bench.measure()
                bench.choose(submenu, item)
                with_mode = bench.measure()
                bench.choose(submenu, "Off")
                row = rows["cpu200us_" + key]
                row.add(with_mode["cpu_pct"], with_mode["others_pct"])
                row.add_extra("sweeps/s", with_mode["sweeps_per_s"])
                add_thread_extras(row, with_mode)
                rows[key + "_delta"].add(with_mode["cpu_pct"] - without["cpu_pct"], with_mode["others_pct"])
                rows[key + "_delta"].add_extra("CPU without %", without["cpu_pct"])

        guarded([rows[k] for k in ("cpu200us_persist", "persist_delta", "cpu200us_avg64", "avg64_delta")],
                display_modes)

        def decoding():
            # One UART decoder against none, back to back on one program:
            # the instrument sends text on input 3 at a baud rate the
            # sweep's 4 µs samples resolve, and the decoder reads it.
            bench.start_for_ui()
            bench.set_inputs(4)
            bench.set_time_base(12, 4)
            s.sim("pattern 3 uart %d Hello, Vantor!" % BENCH_BAUD)
            without = bench.measure()
            s.open_decoders()
            s.add_decoder("asynchronous receiver", "1: UART")
            s.choose_decoder_setting("RX (optional)", "Ch3")
            s.set_decoder_text("Baud rate", str(BENCH_BAUD))
            with_decoder = bench.measure()
            s.sim("pattern 3 off")
            row = rows["cpu200us_uart"]
            row.add(with_decoder["cpu_pct"], with_decoder["others_pct"])
            row.add_extra("sweeps/s", with_decoder["sweeps_per_s"])
            add_thread_extras(row, with_decoder)
            rows["uart_delta"].add(with_decoder["cpu_pct"] - without["cpu_pct"], with_decoder["others_pct"])
            rows["uart_delta"].add_extra("CPU without %", without["cpu_pct"])

        guarded([rows["cpu200us_uart"], rows["uart_delta"]], decoding)

        guarded([rows["scpi_idn"], rows["scpi_word"], rows["scpi_poll_delta"]], lambda: remote_control(bench, rows))
        guarded([rows["cpu200us_math"], rows["math_delta"]], lambda: math_window(bench, rows))
        guarded(rows["logger_delta"], lambda: logger_window(bench, rows, run))
        guarded([rows["cpu100ms"], rows["recorder_delta"]], lambda: recorder_window(bench, rows, run))
        guarded([rows["response_idle_delta"], rows["response_gui"]], lambda: response_window(bench, rows))
        guarded(rows["zoom_delta"], lambda: zoom_graph(bench, rows))

    if args.rss_minutes > 0:
        log("RSS run: %.3g minutes of sweeps at 1 ms/div, four inputs" % args.rss_minutes)

        def rss():
            bench.start_for_ui()
            bench.set_inputs(4)
            bench.set_time_base(10, 4)
            time.sleep(args.settle)
            pid = s.app.pid
            sweeps0 = s.state()["sweeps_completed"]
            first = rss_kib(pid)
            peak = first
            end = time.monotonic() + 60.0 * args.rss_minutes
            while time.monotonic() < end:
                time.sleep(min(5.0, max(0.0, end - time.monotonic())))
                bench.alive()
                peak = max(peak, rss_kib(pid))
            last = rss_kib(pid)
            sweeps = s.state()["sweeps_completed"] - sweeps0
            rows["rss"].add((last - first) / 1024.0)
            rows["rss"].note("%.1f → %.1f MiB (peak %.1f) over %.3g min, %d sweeps" %
                             (first / 1024.0, last / 1024.0, peak / 1024.0, args.rss_minutes, sweeps))

        guarded(rows["rss"], rss)

        def rss_persistence():
            # A minute of Infinite persistence: its images are of a fixed
            # size whatever the number of sweeps.
            bench.start_for_ui()
            bench.set_inputs(4)
            bench.set_time_base(12, 4)
            bench.choose("Persistence", "Infinite")
            time.sleep(args.settle)
            pid = s.app.pid
            sweeps0 = s.state()["sweeps_completed"]
            first = rss_kib(pid)
            peak = first
            end = time.monotonic() + 60.0
            while time.monotonic() < end:
                time.sleep(min(5.0, max(0.0, end - time.monotonic())))
                bench.alive()
                peak = max(peak, rss_kib(pid))
            last = rss_kib(pid)
            sweeps = s.state()["sweeps_completed"] - sweeps0
            rows["rss_persist"].add((last - first) / 1024.0)
            rows["rss_persist"].note("%.1f → %.1f MiB (peak %.1f) over 1 min, %d sweeps" %
                                     (first / 1024.0, last / 1024.0, peak / 1024.0, sweeps))

        guarded(rows["rss_persist"], rss_persistence)


def program_counts(s, args, rows, tool, log):
    """Instructions per sweep of the whole program at the live rows' settings.
    With perf: over a measuring window at the instrument's own pace. Under
    callgrind the program runs some fifty times slower, so the instrument's
    clock is slowed to keep it ahead of its sweeps, and a stretch of a fixed
    number of sweeps is counted (instrumentation switched on, the counters
    zeroed, then dumped, with callgrind_control), thread by thread: the
    acquisition thread's count a sweep does not depend on how many frames fell
    on a sweep, which at the slowed clock is many more than at full speed."""
    keys = [key for key, _, _, _, _ in COUNTED_PROGRAM]
    if not wanted([rows[key] for key in keys]):
        return
    for run in range(1, args.count_runs + 1):
        log("instruction counts of the whole program with %s, run %d of %d" % (tool, run, args.count_runs))
        with tempfile.TemporaryDirectory(prefix="vantor-counts-") as out:
            bench = Bench(s, args.settle, args.window)
            if tool == "perf":
                wrapper, sim = (), None
            else:
                wrapper = valgrind_callgrind(os.path.join(out, "callgrind.%p"), ["--separate-threads=yes"])
                sim = "speed=%g" % COUNT_SPEED
            try:
                guarded([rows[key] for key in keys], lambda: counted_settings(bench, rows, tool, out, wrapper, sim))
            finally:
                vantor_e2e._end(s.app)


def counted_settings(bench, rows, tool, out, wrapper, sim):
    bench.start_for_ui(wrapper=wrapper, sim=sim)
    for key, live_key, index, inputs, sweeps in COUNTED_PROGRAM:
        if not wanted([rows[key]]):
            continue
        bench.set_inputs(inputs)
        bench.set_time_base(index, inputs)
        if tool == "perf":
            perf_stretch(bench, rows[key])
        else:
            callgrind_stretch(bench, rows[key], out, sweeps)
        live = rows[live_key].values if live_key == "sweeps10us" else rows[live_key].extra.get("sweeps/s")
        if live and rows[key].values:
            rows[key].add_extra("M/s at this run's live sweeps/s", rows[key].values[-1] * statistics.median(live))


def perf_stretch(bench, row):
    time.sleep(bench.settle)
    state0 = bench.s.state()
    run = subprocess.run(["perf", "stat", "-x", ",", "-e", "instructions", "-p", str(bench.s.app.pid), "--", "sleep",
                          str(bench.window)],
                         capture_output=True,
                         text=True,
                         timeout=bench.window + 60)
    state1 = bench.s.state()
    counted = [line.split(",")[0] for line in run.stderr.splitlines() if ",instructions" in line]
    if not counted or not counted[0].isdigit():
        raise JourneyFailed("perf stat counted no instructions: %s" % run.stderr.strip()[-200:])
    swept = state1["sweeps_completed"] - state0["sweeps_completed"]
    if swept <= 0:
        raise JourneyFailed("no sweep completed while perf counted")
    row.add(int(counted[0]) / swept / 1e6)
    row.add_extra("sweeps counted", swept)


def callgrind_control(pid, *options):
    run = subprocess.run(["callgrind_control"] + list(options) + [str(pid)],
                         capture_output=True,
                         text=True,
                         timeout=120)
    if run.returncode != 0:
        raise JourneyFailed("callgrind_control %s: %s" % (" ".join(options), (run.stdout + run.stderr).strip()))


def callgrind_stretch(bench, row, out, sweeps):
    """Counts a stretch of `sweeps` sweeps: the acquisition thread's
    instructions a sweep are the row's value; the whole process's a sweep, the
    frames drawn and the rest a frame go beside."""
    pid = bench.s.app.pid
    callgrind_control(pid, "--instr=on")
    time.sleep(bench.settle)
    before = set(os.listdir(out))
    callgrind_control(pid, "--zero")
    first = bench.s.state()["sweeps_completed"]
    bench.s.wait_for(lambda: bench.s.state()["sweeps_completed"] >= first + sweeps,
                     "%d sweeps under callgrind" % sweeps,
                     timeout=COUNT_STRETCH_S)
    callgrind_control(pid, "--dump=%d sweeps" % sweeps)
    swept = bench.s.state()["sweeps_completed"] - first
    callgrind_control(pid, "--instr=off")
    dumps = [CallgrindDump(os.path.join(out, name)) for name in sorted(set(os.listdir(out)) - before)]
    if not dumps:
        raise JourneyFailed("callgrind wrote no dump")
    acquisition = [d for d in dumps if ACQUISITION_CALL in d.functions]
    total = sum(d.instructions for d in dumps)
    frames = sum(d.calls for d in dumps)
    if len(acquisition) != 1:
        raise JourneyFailed("%d threads call %s" % (len(acquisition), ACQUISITION_CALL))
    # A sweep may end between the dump and the read of the count after it.
    row.add(acquisition[0].instructions / swept / 1e6)
    row.add_extra("whole process M/sweep", total / swept / 1e6)
    row.add_extra("frames/sweep", frames / swept)
    if frames:
        row.add_extra("rest M/frame", (total - acquisition[0].instructions) / frames / 1e6)


def window_against_none(bench, rows, open_window, keys):
    """A window's figures against none, back to back on one program, so that
    the two differ only in the window: the CPU with it, the CPU it adds and
    the GUI thread's share of that, in the rows of `keys`."""
    cpu_key, delta_key, gui_key = keys
    bench.live_200us()
    without = bench.measure()
    open_window()
    with_window = bench.measure()
    rows[cpu_key].add(with_window["cpu_pct"], with_window["others_pct"])
    rows[cpu_key].add_extra("sweeps/s", with_window["sweeps_per_s"])
    rows[delta_key].add(with_window["cpu_pct"] - without["cpu_pct"], with_window["others_pct"])
    rows[delta_key].add_extra("CPU without %", without["cpu_pct"])
    rows[gui_key].add(with_window["gui_cpu_pct"] - without["gui_cpu_pct"], with_window["others_pct"])
    rows[gui_key].add_extra("GUI thread without %", without["gui_cpu_pct"])


def math_window(bench, rows):
    """One math trace of the four inputs against none: typed into the Math
    window's M1 field with real keys and switched on with a click."""
    s = bench.s
    bench.live_200us()
    without = bench.measure()
    bench.menu_item("Capture", "Math...")
    window = s.dialog_window("Math")
    field = s.wait_for(lambda: s.widget("text", "M1 expression"), "the math window's M1 expression")
    s.click(field)
    s.type_into(window, "ctrl+a", text=MATH_EXPRESSION)
    s.type_into(window, "Return")
    s.wait_for(lambda: field.queryText().getText(0, -1) == MATH_EXPRESSION, "M1's expression typed")
    s.click(s.widget("toggle button", "M1 Off"))
    s.wait_for_states("toggle button", "M1 On", want=("checked", ))
    with_math = bench.measure()
    rows["cpu200us_math"].add(with_math["cpu_pct"], with_math["others_pct"])
    add_thread_extras(rows["cpu200us_math"], with_math)
    bench.delta(rows, "math_delta", without, with_math)
    rows["math_delta"].add_extra("GUI thread added", with_math["gui_cpu_pct"] - without["gui_cpu_pct"])


def csv_rows(path):
    with open(path) as csv:
        return sum(1 for line in csv if not line.startswith("#"))


def logger_window(bench, rows, run):
    """The logger writing a row every sweep (its default) against the
    measurements window alone, whose readings it logs."""
    s = bench.s
    bench.live_200us()
    s.open_measurements(cursors=False)
    without = bench.measure()
    path = os.path.join(s.tmp, "bench-log-%d.csv" % run)
    bench.menu_item("Capture", "Logger...")
    s.dialog_window("Logger")
    s.click(bench.shown_widget("push button", "Start..."))
    bench.save_as("Log measurements to CSV", path)
    logged = csv_rows(path)
    with_logger = bench.measure()
    logged = csv_rows(path) - logged
    if logged < with_logger["sweeps_per_s"] * bench.window / 2:
        raise JourneyFailed("the logger wrote %d rows over %d sweeps" %
                            (logged, with_logger["sweeps_per_s"] * bench.window))
    bench.delta(rows, "logger_delta", without, with_logger)
    add_thread_extras(rows["logger_delta"], with_logger)
    rows["logger_delta"].add_extra("rows/s", logged / bench.window)


def recorder_window(bench, rows, run):
    """The stream recorder writing every sample of four inputs at 100 ms/div
    to CSV against the same sweeps unrecorded."""
    s = bench.s
    bench.start_for_ui()
    bench.set_inputs(4)
    bench.set_time_base(4, 4)
    without = bench.measure()
    rows["cpu100ms"].add(without["cpu_pct"], without["others_pct"])
    rows["cpu100ms"].add_extra("sweeps/s", without["sweeps_per_s"])
    path = os.path.join(s.tmp, "bench-recording-%d.csv" % run)
    bench.menu_item("Capture", "Stream Recorder...")
    s.dialog_window("Stream Recorder")
    s.click(bench.shown_widget("push button", "Start..."))
    bench.save_as("Record the inputs to CSV", path)
    recorded = csv_rows(path)
    with_recorder = bench.measure()
    recorded = csv_rows(path) - recorded
    if recorded <= 0:
        raise JourneyFailed("the recorder wrote no rows while measured")
    bench.delta(rows, "recorder_delta", without, with_recorder)
    add_thread_extras(rows["recorder_delta"], with_recorder)
    rows["recorder_delta"].add_extra("rows/s", recorded / bench.window)


def response_window(bench, rows):
    """The frequency response window open and idle against closed, then the
    GUI thread while it sweeps a 1 kHz low-pass between A1 and input 2."""
    s = bench.s
    bench.live_200us()
    without = bench.measure()
    s.open_frequency_response()
    idle = bench.measure()
    bench.delta(rows, "response_idle_delta", without, idle)
    s.sim("dut 2 a1 lowpass 1k")
    # Over the whole sweep, from the press of Start until it can be pressed
    # again: a sweep of the window's defaults lasts a few seconds.
    pid = s.app.pid
    threads0, cpu0, busy0, wall0 = thread_cpu_seconds(pid), process_cpu_seconds(pid), machine_busy_seconds(
    ), time.monotonic()
    s.click(bench.shown_widget("push button", "Start"))
    s.wait_for_states("push button", "Start", absent=("sensitive", ))
    s.wait_for_states("push button", "Start", want=("sensitive", ))
    threads1, cpu1, busy1, wall1 = thread_cpu_seconds(pid), process_cpu_seconds(pid), machine_busy_seconds(
    ), time.monotonic()
    s.sim("dut 2 off")
    wall = wall1 - wall0
    shares = thread_shares(pid, threads0, threads1, wall)
    rows["response_gui"].add(shares["GUI thread %"], 100.0 * ((busy1 - busy0) - (cpu1 - cpu0)) / wall)
    rows["response_gui"].add_extra("CPU %", 100.0 * (cpu1 - cpu0) / wall)
    rows["response_gui"].add_extra("sweep s", wall)
    rows["response_gui"].add_extra("GUI thread, window idle %", idle["gui_cpu_pct"])


def graph_top(bench, label):
    """The main window's graph area and its top rows' pixels."""
    image = bench.s.screen(label)
    x0, y0, x1, y1 = image.graph_area()
    return (x0, y0, x1, y1), image.pixels[y0:y0 + ZOOM_STRIP_ROWS, x0:x1]


def zoom_graph(bench, rows):
    """Zoomed about 10× with Ctrl and the wheel over the graph against
    unzoomed, at the same sweep rate; the zoom shows as the overview strip
    that the graph's top rows gain."""
    s = bench.s
    bench.live_200us()
    unzoomed = bench.measure()
    (x0, y0, x1, y1), before = graph_top(bench, "unzoomed")
    wx, wy, _, _ = s.window_geometry()
    s.pointer_to(wx + (x0 + x1) // 2, wy + (y0 + y1) // 2)
    s._xdotool("keydown", "ctrl")
    try:
        s._xdotool("click", "--repeat", str(ZOOM_NOTCHES), "--delay", "100", "4")
    finally:
        s._xdotool("keyup", "ctrl")
    s.wait_for(lambda: (graph_top(bench, "zoomed")[1] != before).any(), "the zoom's overview strip")
    zoomed = bench.measure()
    s.key("Escape")
    bench.delta(rows, "zoom_delta", unzoomed, zoomed)
    add_thread_extras(rows["zoom_delta"], zoomed)
    rows["zoom_delta"].add_extra("sweeps/s without", unzoomed["sweeps_per_s"])


class ScpiClient:
    """A raw SCPI socket, as PyVISA's SOCKET resource speaks it."""

    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=30)
        self.file = self.sock.makefile("rb")

    def close(self):
        self.file.close()
        self.sock.close()

    def ask(self, line):
        self.sock.sendall((line + "\r\n").encode())
        return self.file.readline()

    def block(self, line):
        self.sock.sendall((line + "\r\n").encode())
        header = self.file.read(2)
        data = self.file.read(int(self.file.read(int(header[1:2]))))
        self.file.read(1)
        return data


def remote_control(bench, rows):
    """*IDN? and WORD waveform round trips, and the CPU a client polling
    :WAV:DATA? as fast as it can adds, four inputs at 200 μs/div."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
    bench.start_for_ui(["--remote=%d" % port])
    bench.set_inputs(4)
    bench.set_time_base(12, 4)
    client = ScpiClient(port)
    try:
        times = []
        for _ in range(1000):
            started = time.perf_counter()
            client.ask("*IDN?")
            times.append(time.perf_counter() - started)
        rows["scpi_idn"].add(1000 * statistics.median(times))
        # One input takes the whole sweep: 19 200 samples at 200 ms/div.
        client.ask(":CHAN2:DISP 0;:CHAN3:DISP 0;:CHAN4:DISP 0;:TIM:SCAL 200ms;:WAV:FORM WORD;:SINGle;*OPC?")
        points = int(client.ask(":WAV:POIN?"))
        times = []
        for _ in range(50):
            started = time.perf_counter()
            client.block(":WAV:DATA?")
            times.append(time.perf_counter() - started)
        rows["scpi_word"].add(1000 * statistics.median(times))
        rows["scpi_word"].note("%d samples of one input at 200 ms/div" % points)
        client.ask(":CHAN2:DISP 1;:CHAN3:DISP 1;:CHAN4:DISP 1;:TIM:SCAL 200us;:RUN;*OPC?")
        without = bench.measure()
        polling = threading.Event()
        polled = [0]

        def poll():
            while not polling.is_set():
                client.block(":WAV:DATA?")
                polled[0] += 1

        poller = threading.Thread(target=poll)
        poller.start()
        try:
            with_client = bench.measure()
        finally:
            polling.set()
            poller.join()
        row = rows["scpi_poll_delta"]
        row.add(with_client["cpu_pct"] - without["cpu_pct"], with_client["others_pct"])
        row.add_extra("CPU without %", without["cpu_pct"])
        row.add_extra("blocks read", polled[0])
    finally:
        client.close()


# -- the peer: sigrok's PulseView on its demo driver ------------------------------

PEER = "pulseview"
# Its command line chooses the driver and the channels but cannot start an
# acquisition or set its length: the largest sample count (1 T samples, days
# at the demo's 200 kHz) and its Space shortcut are given by X, in the window's
# own coordinates.
PEER_ARGS = ["-c", "-D", "-d", "demo:analog_channels=4:logic_channels=0"]
PEER_SAMPLE_COUNT_BOX = ("630", "70")


def start_peer(s, home):
    env = {k: v for k, v in s.env.items() if k not in ("GTK_MODULES", "VANTOR_SIM", "VANTOR_SIM_CONTROL")}
    env.update({"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config"), "QT_QPA_PLATFORM": "xcb"})
    os.makedirs(home, exist_ok=True)
    with open(os.path.join(s.artifacts, "pulseview.log"), "a") as log:
        proc = vantor_e2e._start([shutil.which(PEER)] + PEER_ARGS, env, log)
    window = []

    def shown():
        found = s._xdotool("search", "--onlyvisible", "--name", "PulseView", check=False).split()
        window[:] = found[:1]
        return bool(found)

    s.wait_for(shown, "the PulseView window", may_exit=True)
    s._xdotool("mousemove", "--window", window[0], *PEER_SAMPLE_COUNT_BOX, "click", "1")
    s._xdotool("key", "End", "Return")
    s._xdotool("windowactivate", "--sync", window[0], check=False)
    s._xdotool("key", "--window", window[0], "space")
    return proc


def peer_runs(s, args, rows, log):
    """PulseView's CPU, four analog channels sweeping continuously, beside the
    program's four inputs at 200 μs/div; the program is ended first."""
    row = rows["peer"]
    if shutil.which(PEER) is None:
        row.note("%s is not installed: no peer figure" % PEER)
        log("%s is not installed: no peer figure" % PEER)
        return
    vantor_e2e._end(s.app)
    for run in range(1, args.runs + 1):
        log("peer run %d of %d: %s" % (run, args.runs, PEER))

        def measure_peer():
            proc = start_peer(s, os.path.join(s.tmp, "peer-home-%d" % run))
            try:
                time.sleep(args.settle)
                cpu_pct, others_pct, _ = cpu_over(proc.pid, args.window)
                if proc.poll() is not None:
                    raise JourneyFailed("%s ended (status %s)" % (PEER, proc.returncode))
                row.add(cpu_pct, others_pct)
            finally:
                vantor_e2e._end(proc)

        guarded(row, measure_peer)
    program = rows["cpu200us"].median()
    if program is not None and row.values and row.median() > 0:
        row.note("the program at 200 μs/div uses %.2f× its CPU" % (program / row.median()))


def wanted(rows):
    return not ONLY or any(row.key in ONLY for row in rows)


def guarded(rows, action):
    """Runs one measurement, unless --only leaves out all its rows; a failure
    marks its rows and the harness goes on."""
    rows = rows if isinstance(rows, list) else [rows]
    if not wanted(rows):
        return
    try:
        action()
    except (JourneyFailed, OSError, ValueError, KeyError) as error:
        for row in rows:
            row.error = str(error)
        print("frontEndBench: %s: %s" % (rows[0].label, error), file=sys.stderr)


# -- the in-process benchmarks --------------------------------------------------


def app_bench(args, rows, log):
    if not wanted([rows[key] for key in APP_BENCH_ROWS]):
        return
    program = os.path.join(args.build, "bench", "app", "vantor_app_bench")
    if not os.access(program, os.X_OK):
        for key in APP_BENCH_ROWS:
            rows[key].error = "no %s in this build" % program
        return
    log("in-process benchmarks: canvas frame, acquisition rate, measuring, spectra and decoding, %d repetitions" %
        args.bench_reps)
    busy0, children0, wall0 = machine_busy_seconds(), children_cpu_seconds(), time.monotonic()
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        run = subprocess.run(XVFB_ARGS + [
            program, "--benchmark_filter=BM_CanvasFrame|BM_AcquisitionRate|BM_MeasureSweep|BM_SpectrumSweep|BM_DecodeSweep|"
            "BM_MathSweep|BM_FrequencyResponseSweep",
            "--benchmark_repetitions=%d" % args.bench_reps,
            "--benchmark_out=%s" % out.name, "--benchmark_out_format=json"
        ],
                             capture_output=True,
                             text=True,
                             timeout=3600)
        try:
            report = json.load(open(out.name))
        except ValueError:
            report = {"benchmarks": []}
    if run.returncode != 0:
        print(run.stdout + run.stderr, file=sys.stderr)
    mine = children_cpu_seconds() - children0
    others = 100.0 * (machine_busy_seconds() - busy0 - mine) / (time.monotonic() - wall0)
    for entry in report["benchmarks"]:
        if entry.get("run_type") != "iteration":
            continue
        if entry.get("error_occurred"):
            continue
        name = entry["run_name"] if "run_name" in entry else entry["name"]
        if name.startswith("BM_CanvasFrame"):
            row = rows["frame_big" if name.startswith("BM_CanvasFrame/canvas_1110x690:1") else "frame"]
            row.add(entry["cpu_ms_median"])
            row.note("canvas %d × %d" % (entry["canvas_w"], entry["canvas_h"]))
            row.add_extra("worst frame ms", entry["cpu_ms_max"])
        elif name.startswith("BM_AcquisitionRate/drawing:0"):
            rows["acq_nodraw"].add(entry["channel_samples_per_s"] / 1e6)
        elif name.startswith("BM_AcquisitionRate/drawing:1"):
            rows["acq_draw"].add(entry["channel_samples_per_s"] / 1e6)
        elif name.startswith("BM_MeasureSweep"):
            rows["measure"].add(entry["cpu_time"])
        elif name.startswith("BM_SpectrumSweep"):
            rows["spectrum"].add(entry["cpu_time"])
        elif name.startswith("BM_MathSweep"):
            rows["math"].add(entry["cpu_time"])
        elif name.startswith("BM_FrequencyResponseSweep"):
            rows["response"].add(entry["real_time"])
            rows["response"].add_extra("ms a point", entry["ms_per_point"])
            rows["response"].add_extra("GUI thread CPU %", entry["gui_cpu_pct"])
        elif name.startswith("BM_DecodeSweep"):
            rows["decode"].add(entry["latency_ms_median"])
            rows["decode"].add_extra("worst ms", entry["latency_ms_max"])
            rows["decode"].note("%d annotations a sweep" % entry["annotations"])
    for key in APP_BENCH_ROWS:
        rows[key].others.append(others)
        if not rows[key].values:
            rows[key].error = "vantor_app_bench gave no result (status %d)" % run.returncode


# -- instruction counts ---------------------------------------------------------

# The in-process benchmarks whose loops are counted (each dumps its loop's
# cost under callgrind), and the rows they give: the key, the dump's name, what
# an iteration is and how many of them a second make the live figure.
COUNTED_BENCHMARKS = (
    ("frame_ir", "BM_CanvasFrame/canvas_1110x690:0", "frame", "frames"),
    ("measure_ir", "BM_MeasureSweep", "sweep", "sweeps"),
    ("spectrum_ir", "BM_SpectrumSweep", "sweep", "sweeps"),
    ("decode_ir", "BM_DecodeSweep", "sweep", "decodes"),
    ("math_ir", "BM_MathSweep", "sweep", "sweeps"),
)
DECODES_PER_S = 20  # a decode starts at most every 50 ms, of the newest sweep
# The whole program under callgrind: the live rows it counts, with the time
# base, the inputs on and the sweeps a stretch holds.
COUNTED_PROGRAM = (
    ("cpu200us_ir", "cpu200us", 12, 4, 20),
    ("cpu1ms_ir", "cpu1ms", 10, 4, 12),
    ("sweeps10us_ir", "sweeps10us", 16, 1, 60),
)
# The instrument's virtual clock under callgrind, a hundredth of real time, so
# that the program keeps up with its sweeps at about fifty times its own cost.
COUNT_SPEED = 0.01
COUNT_STRETCH_S = 120  # the longest a counted stretch of sweeps may take
CANVAS_FPS = 60  # the canvas's frames a second while sweeps keep changing it
ACQUISITION_CALL = "Vantor_read_data"  # the library call that only the acquisition thread makes
FRAME_CALL = "glXSwapBuffers"


def count_rows():
    rows = [
        Row(key, "instructions per %s: %s (callgrind, in-process)" % (per, dump), "M/" + per, digits=2)
        for key, dump, per, _ in COUNTED_BENCHMARKS
    ]
    rows += [
        Row(key, "instructions per sweep, whole program: %s" % label, "M/sweep", digits=2)
        for key, label in (("cpu200us_ir", "four inputs at 200 μs/div"), ("cpu1ms_ir", "four inputs at 1 ms/div"),
                           ("sweeps10us_ir", "one input at 10 μs/div"))
    ]
    return rows


def perf_counts_instructions():
    """Whether `perf stat` counts instructions here (it says "<not supported>"
    where the machine has no hardware counters, as under most hypervisors)."""
    if shutil.which("perf") is None:
        return False
    try:
        run = subprocess.run(["perf", "stat", "-x", ",", "-e", "instructions", "true"],
                             capture_output=True,
                             text=True,
                             timeout=60)
    except (OSError, subprocess.SubprocessError):
        return False
    for line in run.stderr.splitlines():
        fields = line.split(",")
        if len(fields) > 2 and fields[2].startswith("instructions"):
            return fields[0].strip().isdigit()
    return False


def counter_tool():
    """'perf' for the whole program where the machine counts instructions,
    'callgrind' otherwise, None when neither is there."""
    if perf_counts_instructions():
        return "perf"
    return "callgrind" if shutil.which("valgrind") else None


class CallgrindDump:
    """One dump of callgrind's (a file, or a thread's file): its trigger, its
    instructions and the calls it holds to one function. Written with
    --compress-strings=no, so that every name is spelled out ("(below main)"
    is a name, not a compressed one's number)."""

    def __init__(self, path, counted_call=FRAME_CALL):
        self.path = path
        self.trigger = ""
        self.instructions = 0
        self.calls = 0
        self.functions = set()
        callee = None
        with open(path, errors="replace") as dump:
            for line in dump:
                if line.startswith("desc: Trigger:"):
                    self.trigger = line.split(":", 2)[2].strip()
                elif line.startswith("totals:"):
                    self.instructions = int(line.split()[1])
                elif line.startswith(("fn=", "cfn=")):
                    name = line.split("=", 1)[1].strip()
                    if line.startswith("fn="):
                        self.functions.add(name)
                        callee = None
                    else:
                        callee = name
                elif line.startswith("calls=") and callee == counted_call:
                    self.calls += int(line.split("=", 1)[1].split()[0])


def valgrind_callgrind(out_pattern, extra=()):
    # Names uncompressed: a compressed one is spelled out only in the first
    # dump that holds it, and each dump is read on its own.
    return [
        "valgrind", "--tool=callgrind", "--instr-atstart=no", "--callgrind-out-file=" + out_pattern,
        "--dump-line=no", "--compress-strings=no"
    ] + list(extra)


def app_counts(args, rows, log):
    """Instructions per iteration of the in-process benchmarks' loops, under
    callgrind: each loop dumps its own cost, every thread's (the renderer's
    included), under its name and iteration count."""
    keys = [key for key, _, _, _ in COUNTED_BENCHMARKS]
    if not wanted([rows[key] for key in keys]):
        return
    program = os.path.join(args.build, "bench", "app", "vantor_app_bench")
    if not os.access(program, os.X_OK):
        for key in keys:
            rows[key].error = "no %s in this build" % program
        return
    names = "|".join(dump for _, dump, _, _ in COUNTED_BENCHMARKS)
    for run in range(1, args.count_runs + 1):
        log("instruction counts of the in-process benchmarks under callgrind, run %d of %d" % (run, args.count_runs))
        with tempfile.TemporaryDirectory(prefix="vantor-counts-") as out:
            started = time.monotonic()
            done = subprocess.run(XVFB_ARGS + valgrind_callgrind(os.path.join(out, "callgrind.%p")) + [
                program, "--benchmark_filter=^(%s)(/|$)" % names, "--benchmark_min_time=0.2"
            ],
                                  capture_output=True,
                                  text=True,
                                  timeout=3600)
            if done.returncode != 0:
                print(done.stdout[-4000:] + done.stderr[-4000:], file=sys.stderr)
            dumps = [CallgrindDump(os.path.join(out, name)) for name in sorted(os.listdir(out))]
            seconds = time.monotonic() - started
        for key, dump_name, per, _ in COUNTED_BENCHMARKS:
            # The benchmark library runs a loop again with more iterations
            # until it has run long enough: the longest run counts.
            found = []
            for dump in dumps:
                name, _, iterations = dump.trigger.rpartition(" iterations=")
                if name.endswith(dump_name) and iterations.isdigit() and int(iterations) > 0:
                    found.append((int(iterations), dump.instructions))
            if not found:
                rows[key].error = "no callgrind dump of %s (status %d)" % (dump_name, done.returncode)
                continue
            iterations, instructions = max(found)
            rows[key].add(instructions / iterations / 1e6)
            rows[key].add_extra("iterations", iterations)
        log("callgrind run took %.0f s" % seconds)


def count_method(args, tool):
    if args.counts == "off":
        return "not made (--counts off)"
    if tool is None:
        return "none: perf counts no instructions here and valgrind is not installed"
    whole = ("perf stat -e instructions over each window at the instrument's own pace" if tool == "perf" else
             "callgrind, the instrument's clock at %g of real time, a fixed number of sweeps counted from "
             "callgrind_control's zero to its dump, the acquisition thread's instructions a sweep" % COUNT_SPEED)
    return "in-process loops under callgrind (instructions an iteration, every thread); whole program: %s; %d run%s" % (
        whole, args.count_runs, "" if args.count_runs == 1 else "s")


def finish_count_rows(rows, tool, lp_threads):
    """Per-second figures for the count rows: an in-process row's count times
    the live rate of what it counts (the canvas's frames, the decodes, or the
    sweeps a second at 200 μs/div measured in this run)."""
    sweeps = rows["cpu200us"].extra.get("sweeps/s")
    for key, _, per, rate in COUNTED_BENCHMARKS:
        row = rows[key]
        if not row.values:
            continue
        if rate == "frames":
            row.note("M/s at %d frames a second: %.0f" % (CANVAS_FPS, row.median() * CANVAS_FPS))
        elif rate == "decodes":
            row.note("M/s at %d decodes a second: %.0f" % (DECODES_PER_S, row.median() * DECODES_PER_S))
        elif sweeps:
            row.note("M/s at 200 μs/div's %.0f sweeps a second: %.0f" %
                     (statistics.median(sweeps), row.median() * statistics.median(sweeps)))
    for row in rows.values():
        if row.key.endswith("_ir") and (row.values or row.error):
            row.note("LP_NUM_THREADS %s" % (lp_threads or "unset"))


# -- the table ------------------------------------------------------------------


def make_rows():
    rows = [
        Row("idle", "CPU, window open, no instrument (power poll running)", "%", 1.0),
        Row("cpu200us", "CPU, four inputs at 200 μs/div, continuous", "%", 15),
        Row("cpu1ms", "CPU, four inputs at 1 ms/div, continuous", "%", 10),
        Row("sweeps10us", "completed sweeps/s, one input at 10 μs/div", "/s", 5000, better="higher", digits=0),
        Row("frame", "canvas frame, 19 200 vertices, window 1110 × 690 (process CPU)", "ms", 2, digits=2),
        Row("frame_big", "canvas frame, 19 200 vertices, canvas 1110 × 690 (process CPU)", "ms", 2, digits=2),
        Row("cpu200us_meas", "CPU, four inputs at 200 μs/div, measurements window open, cursors on", "%"),
        Row("meas_delta", "CPU added by the measurements window and cursors at 200 μs/div", "points", 2),
        Row("meas_gui_delta", "GUI thread CPU added by the measurements window and cursors at 200 μs/div", "points", 2),
        Row("cpu200us_persist", "CPU, four inputs at 200 μs/div, persistence 2 s", "%"),
        Row("persist_delta", "CPU added by persistence (2 s) at 200 μs/div", "points", 5),
        Row("cpu200us_avg64", "CPU, four inputs at 200 μs/div, averaging 64", "%"),
        Row("avg64_delta", "CPU added by averaging 64 at 200 μs/div", "points", 3),
        Row("measure", "measuring a sweep of four inputs × 19 200 samples (GUI thread CPU)", "ms", 0.5, digits=3),
        Row("cpu200us_spectrum", "CPU, four inputs at 200 μs/div, spectrum window open", "%"),
        Row("spectrum_delta", "CPU added by the spectrum window at 200 μs/div", "points", 3),
        Row("spectrum_gui_delta", "GUI thread CPU added by the spectrum window at 200 μs/div", "points"),
        Row("spectrum", "spectra of a sweep of four inputs × 19 200 samples, averaged (GUI thread CPU)", "ms", 1,
            digits=3),
        Row("math", "one math trace of four inputs × 19 200 samples, copied and evaluated (GUI thread CPU)", "ms",
            digits=3),
        Row("cpu200us_uart", "CPU, four inputs at 200 μs/div, one UART decoder on input 3", "%"),
        Row("uart_delta", "CPU added by one UART decoder at 200 μs/div", "points", 8),
        Row("decode", "UART at 115 200 baud on one input of 19 200 samples, sweep end to annotations drawn (wall)",
            "ms", 20, digits=2),
        Row("response", "frequency response sweep, 50 points 10 Hz to 20 kHz, 1 kHz low-pass, automatic settling (wall)",
            "s", 15, digits=2),
        Row("start", "start (exec) to first sweep request", "s", 0.3, digits=3),
        Row("scpi_idn", "remote control: *IDN? round trip", "ms", 1, digits=3),
        Row("scpi_word", "remote control: :WAV:DATA? in WORD of the longest sweep, round trip", "ms", 20, digits=2),
        Row("scpi_poll_delta", "CPU added by a client polling :WAV:DATA? flat out, four inputs at 200 μs/div",
            "points", 3),
        Row("cpu200us_math", "CPU, four inputs at 200 μs/div, one math trace of the four on", "%"),
        Row("math_delta", "CPU added by one math trace of the four inputs at 200 μs/div", "points", 2),
        Row("logger_delta", "CPU added by the logger, a row every sweep, over the measurements window at 200 μs/div",
            "points", 1),
        Row("cpu100ms", "CPU, four inputs at 100 ms/div, continuous", "%"),
        Row("recorder_delta", "CPU added by the stream recorder of four inputs at 100 ms/div", "points", 3),
        Row("response_idle_delta", "CPU added by the frequency response window open, idle, at 200 μs/div (≈ 0)",
            "points"),
        Row("response_gui", "GUI thread CPU while the frequency response window sweeps a 1 kHz low-pass", "%"),
        Row("zoom_delta", "CPU added by zooming 10× at 200 μs/div, against unzoomed", "points", 0),
        Row("acq_draw", "acquisition rate, four inputs, unpaced, canvas drawing", "M ch-samples/s", digits=2),
        Row("acq_nodraw", "acquisition rate, four inputs, unpaced, canvas stopped", "M ch-samples/s", digits=2),
        Row("rss", "RSS growth, continuous sweeps at 1 ms/div", "MiB", digits=1),
        Row("rss_persist", "RSS growth over a minute of Infinite persistence, four inputs at 200 μs/div", "MiB",
            digits=1),
        Row("peer", "CPU, PulseView (sigrok), demo driver, four analog channels, continuous", "%"),
    ]
    rows += count_rows()
    return {row.key: row for row in rows}


def print_table(rows, header, baseline=None):
    for line in header:
        print(line)
    print()
    before = ["", ""]
    if baseline is not None:
        before = [" baseline |", "---:|"]
    print("| figure | median | min | max | runs |%s target | result | others' CPU %% (median) | notes |" % before[0])
    print("|---|---:|---:|---:|---:|%s---|---|---:|---|" % before[1])
    for row in rows.values():
        values = row.values
        others = "%.0f" % statistics.median(row.others) if row.others else "—"
        old = ""
        baseline_row = None
        if baseline is not None:
            baseline_row = baseline.get("rows", {}).get(row.key, {})
            old = " %s |" % row.fmt(baseline_row.get("median"))
        notes = row.notes_text(baseline_row)
        print("| %s | %s | %s | %s | %d |%s %s | %s | %s | %s |" %
              (row.label + (" (%s)" % row.unit if row.unit else ""), row.fmt(row.median()),
               row.fmt(min(values) if values else None), row.fmt(max(values) if values else None), len(values), old,
               row.target_text(), row.verdict(), others, notes))


RESULTS = os.path.join(ROOT, "bench", "results")


def run_time(path):
    """When a --json run was made, from its header's first line."""
    try:
        with open(path) as run:
            first = json.load(run)["header"][0]
        return datetime.datetime.strptime(first.rsplit(", ", 1)[1], "%Y-%m-%d %H:%M")
    except (OSError, ValueError, KeyError, IndexError):
        return None


def newest_run(exclude=None, directory=RESULTS):
    """The newest run kept in bench/results by the time its header gives (a
    checkout's file times say nothing), other than `exclude`."""
    runs = []
    for name in os.listdir(directory):
        path = os.path.join(directory, name)
        if name.endswith(".json") and (exclude is None or os.path.abspath(path) != os.path.abspath(exclude)):
            made = run_time(path)
            if made is not None:
                runs.append((made, path))
    return max(runs)[1] if runs else None


def env_number(name, default, kind=float):
    value = os.environ.get(name, "").strip()
    return kind(value) if value else default


def parse_args():
    quick = os.environ.get("BENCH_QUICK", "").strip() not in ("", "0")
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build-release", help="the build directory to measure")
    parser.add_argument("--quick", action="store_true", default=quick, help="a short run (about 4 minutes)")
    parser.add_argument("--runs", type=int, help="runs of each program figure")
    parser.add_argument("--settle", type=float, help="seconds to settle before each window")
    parser.add_argument("--window", type=float, help="seconds of each measuring window")
    parser.add_argument("--rss-minutes", type=float, help="minutes of the RSS run (0: none)")
    parser.add_argument("--bench-reps", type=int, help="repetitions of the in-process benchmarks")
    parser.add_argument("--artifacts", help="where logs and screenshots go (default BUILD/bench-artifacts)")
    parser.add_argument("--json", help="also write the results to this file")
    parser.add_argument("--baseline",
                        help="a --json file of an earlier run, whose medians are shown beside (default: the newest "
                        "run in bench/results; 'none': no baseline)")
    parser.add_argument("--counts",
                        choices=("on", "off", "only"),
                        default=os.environ.get("BENCH_COUNTS", "").strip() or "1",
                        type=lambda text: {"1": "on", "0": "off"}.get(text, text),
                        help="instruction counts: besides the CPU figures (on, the default), none (off) or "
                        "nothing else (only); BENCH_COUNTS=1/0/only")
    parser.add_argument("--count-runs", type=int, help="runs of the instruction counts (default 1, 2 without --quick)")
    parser.add_argument("--lp-threads",
                        default=os.environ.get("BENCH_LP_THREADS", "").strip() or None,
                        help="LP_NUM_THREADS for the program (Mesa llvmpipe's rasterizer threads; unset: one a core)")
    parser.add_argument("--only",
                        default=os.environ.get("BENCH_ONLY", ""),
                        help="measure only these rows: their keys, separated by commas (the JSON's keys)")
    args = parser.parse_args()
    ONLY.update(key for key in args.only.split(",") if key)
    if args.runs is None:
        args.runs = env_number("BENCH_RUNS", 3 if args.quick else 5, int)
    if args.settle is None:
        args.settle = env_number("BENCH_SETTLE_S", 2.0 if args.quick else 3.0)
    if args.window is None:
        args.window = env_number("BENCH_WINDOW_S", 5.0 if args.quick else 10.0)
    if args.rss_minutes is None:
        args.rss_minutes = env_number("BENCH_RSS_MINUTES", 1.0 if args.quick else 10.0)
    if args.bench_reps is None:
        args.bench_reps = 3 if args.quick else 5
    if args.count_runs is None:
        args.count_runs = 1 if args.quick else 2
    if args.artifacts is None:
        args.artifacts = os.path.join(args.build, "bench-artifacts")
    return args


def main():
    args = parse_args()
    vantor = os.path.join(args.build, "src", "vantor")
    if not os.access(vantor, os.X_OK):
        print("frontEndBench: no program at %s (build it first)" % vantor, file=sys.stderr)
        return 2
    began = time.monotonic()

    def log(text):
        print("[%5.0f s, load %.2f] %s" % (time.monotonic() - began, os.getloadavg()[0], text),
              file=sys.stderr,
              flush=True)

    load_before = os.getloadavg()
    commit = git_commit(ROOT)
    rows = make_rows()
    unknown = ONLY - set(rows)
    if unknown:
        print("frontEndBench: no rows %s (the keys are: %s)" % (", ".join(sorted(unknown)), ", ".join(rows)),
              file=sys.stderr)
        return 2
    if args.lp_threads is not None:
        os.environ["LP_NUM_THREADS"] = args.lp_threads
    lp_threads = os.environ.get("LP_NUM_THREADS")
    tool = counter_tool() if args.counts != "off" else None
    if args.counts != "only":
        app_bench(args, rows, log)
    if tool is not None:
        app_counts(args, rows, log)
    program_runs(args, rows, log, tool)
    if tool is None and args.counts != "off":
        for key in rows:
            if key.endswith("_ir"):
                rows[key].error = "neither perf nor valgrind counts instructions here"
    elif tool is not None:
        finish_count_rows(rows, tool, lp_threads)
    load_after = os.getloadavg()

    build_type = "unknown"
    try:
        with open(os.path.join(args.build, "CMakeCache.txt")) as cache:
            for line in cache:
                if line.startswith("CMAKE_BUILD_TYPE:"):
                    build_type = line.split("=", 1)[1].strip() or "none"
    except OSError:
        pass
    header = [
        "Vantor front-end benchmark, %s" % datetime.datetime.now().strftime("%Y-%m-%d %H:%M"),
        "commit: %s; build: %s (%s)" % (commit, os.path.abspath(args.build), build_type),
        "machine: %d cores, %s; load average %.2f / %.2f / %.2f before, %.2f / %.2f / %.2f after" %
        ((os.cpu_count() or 0, cpu_model()) + load_before + load_after),
        "method: %d runs, %.0f s settle, %.0f s windows, RSS over %.3g min, %d in-process repetitions; took %.0f s" %
        (args.runs, args.settle, args.window, args.rss_minutes, args.bench_reps, time.monotonic() - began),
        "CPU is %% of one core: the process's utime + stime over the window; others' CPU is the rest of the "
        "machine (of %d %%) during the same windows, for the in-process rows during the whole benchmark program." %
        (100 * (os.cpu_count() or 0)),
        "Threads: the acquisition thread is the one named '%s'; the GUI thread is the main thread, whose id is the "
        "process id." % ACQUISITION_THREAD,
        "renderer: LP_NUM_THREADS=%s (Mesa llvmpipe's rasterizer threads%s)" %
        (lp_threads if lp_threads is not None else "unset", "" if lp_threads is not None else "; unset: one a core"),
        "instruction counts: %s" % count_method(args, tool),
    ]
    baseline = None
    if args.baseline is None:
        args.baseline = newest_run(exclude=args.json)
    if args.baseline and args.baseline != "none":
        with open(args.baseline) as old:
            baseline = json.load(old)
        header.append("baseline: %s: %s" % (os.path.relpath(args.baseline, ROOT), " / ".join(baseline.get("header", [])[:2])))
    print_table(rows, header, baseline)
    if args.json:
        with open(args.json, "w") as out:
            json.dump(
                {
                    "header": header,
                    "lp_num_threads": lp_threads,
                    "counter": tool,
                    "rows": {k: r.as_dict() for k, r in rows.items()}
                },
                out,
                indent=1)
    return 1 if any(row.error for row in rows.values()) else 0


if __name__ == "__main__":
    sys.exit(main())
