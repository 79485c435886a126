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

It reports and never judges: the exit status is 0 unless the harness itself
could not measure something.

Usage: /usr/bin/python3 bench/frontEndBench.py --build build-release [--quick]
         [--json out.json] [--baseline bench/results/before.json]
Settings from the environment (command-line options win):
  BENCH_QUICK=1          3 runs, 2 s settle, 5 s windows, 1 minute of RSS
  BENCH_RUNS=N           runs of each program figure (default 5)
  BENCH_SETTLE_S=S       settle period before each window (default 3)
  BENCH_WINDOW_S=S       measuring window (default 10)
  BENCH_RSS_MINUTES=M    length of the RSS run (default 10)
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
SWEEP = {(12, 4): (4.0, 600), (10, 4): (20.0, 600), (16, 1): (0.25, 480)}
# The keys of the rows to measure (--only); empty, every row.
ONLY = set()
BENCH_BAUD = 19200  # about 13 samples a bit at 200 μs/div with four inputs
ACQUISITION_THREAD = "acquisition"  # the name the program's acquisition thread gives itself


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

    def restart(self, accessible, arguments=()):
        """Starts the program afresh; returns the monotonic time just before
        exec. Without `accessible` the accessibility bridge is not loaded, as
        on a desktop where no assistive technology runs."""
        vantor_e2e._end(self.s.app)
        env = dict(self.s.env)
        if not accessible:
            env.pop("GTK_MODULES", None)
            env["NO_AT_BRIDGE"] = "1"  # GTK would otherwise join the session's accessibility bus by itself
        started = time.monotonic()
        self.s.app = vantor_e2e._start([self.s.vantor] + list(arguments), env, self.s.log)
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

    def start_for_ui(self, arguments=()):
        """Starts the program with the accessibility bridge and waits until its
        controls are connected to the instrument."""
        self.restart(True, arguments)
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



def program_runs(args, rows, log):
    """Every figure of the running program, `args.runs` times, in one X session."""
    artifacts = os.path.join(args.artifacts, "session")
    with Session(os.path.abspath(os.path.join(args.build, "src", "vantor")), artifacts, "") as s:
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

            def measuring():
                # Back to back on one program, so that the two windows differ
                # only in the measurements window.
                bench.start_for_ui()
                bench.set_inputs(4)
                bench.set_time_base(12, 4)
                without = bench.measure()
                s.open_measurements(cursors=True)
                with_window = bench.measure()
                row = rows["cpu200us_meas"]
                row.add(with_window["cpu_pct"], with_window["others_pct"])
                row.add_extra("sweeps/s", with_window["sweeps_per_s"])
                rows["meas_delta"].add(with_window["cpu_pct"] - without["cpu_pct"], with_window["others_pct"])
                rows["meas_delta"].add_extra("CPU without %", without["cpu_pct"])
                # The window's work is all on the GUI thread; the acquisition
                # thread's share moves by several points from window to window.
                rows["meas_gui_delta"].add(with_window["gui_cpu_pct"] - without["gui_cpu_pct"],
                                           with_window["others_pct"])
                rows["meas_gui_delta"].add_extra("GUI thread without %", without["gui_cpu_pct"])

            guarded([rows["cpu200us_meas"], rows["meas_delta"], rows["meas_gui_delta"]], measuring)

            def spectrum():
                # The same for the spectrum window, as it opens: Hann, no
                # averaging, a picture at most 20 times a second.
                bench.start_for_ui()
                bench.set_inputs(4)
                bench.set_time_base(12, 4)
                without = bench.measure()
                s.open_spectrum()
                with_window = bench.measure()
                row = rows["cpu200us_spectrum"]
                row.add(with_window["cpu_pct"], with_window["others_pct"])
                row.add_extra("sweeps/s", with_window["sweeps_per_s"])
                rows["spectrum_delta"].add(with_window["cpu_pct"] - without["cpu_pct"], with_window["others_pct"])
                rows["spectrum_delta"].add_extra("CPU without %", without["cpu_pct"])
                rows["spectrum_gui_delta"].add(with_window["gui_cpu_pct"] - without["gui_cpu_pct"],
                                           with_window["others_pct"])
                rows["spectrum_gui_delta"].add_extra("GUI thread without %", without["gui_cpu_pct"])

            guarded([rows["cpu200us_spectrum"], rows["spectrum_delta"], rows["spectrum_gui_delta"]], spectrum)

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

        peer_runs(s, args, rows, log)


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
            program, "--benchmark_filter=BM_CanvasFrame|BM_AcquisitionRate|BM_MeasureSweep|BM_SpectrumSweep|BM_DecodeSweep|BM_MathSweep",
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


# -- the table ------------------------------------------------------------------


def make_rows():
    rows = [
        Row("idle", "CPU, window open, no instrument (power poll running)", "%", 1.8),
        Row("cpu200us", "CPU, four inputs at 200 μs/div, continuous", "%", 22),
        Row("cpu1ms", "CPU, four inputs at 1 ms/div, continuous", "%", 15),
        Row("sweeps10us", "completed sweeps/s, one input at 10 μs/div", "/s", 3500, better="higher", digits=0),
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
        Row("acq_draw", "acquisition rate, four inputs, unpaced, canvas drawing", "M ch-samples/s", digits=2),
        Row("acq_nodraw", "acquisition rate, four inputs, unpaced, canvas stopped", "M ch-samples/s", digits=2),
        Row("rss", "RSS growth, continuous sweeps at 1 ms/div", "MiB", digits=1),
        Row("rss_persist", "RSS growth over a minute of Infinite persistence, four inputs at 200 μs/div", "MiB",
            digits=1),
        Row("peer", "CPU, PulseView (sigrok), demo driver, four analog channels, continuous", "%"),
    ]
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
    parser.add_argument("--baseline", help="a --json file of an earlier run, whose medians are shown beside")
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
    app_bench(args, rows, log)
    program_runs(args, rows, log)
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
    ]
    baseline = None
    if args.baseline:
        with open(args.baseline) as old:
            baseline = json.load(old)
        header.append("baseline: %s" % " / ".join(baseline.get("header", [])[:2]))
    print_table(rows, header, baseline)
    if args.json:
        with open(args.json, "w") as out:
            json.dump({"header": header, "rows": {k: r.as_dict() for k, r in rows.items()}}, out, indent=1)
    return 1 if any(row.error for row in rows.values()) else 0


if __name__ == "__main__":
    sys.exit(main())
