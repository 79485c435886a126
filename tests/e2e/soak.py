"""Fault soak: the real program on the simulated instrument through a long,
seeded series of random events (unplug and plug, bus errors, losses too short
to show, sleep and wake, power faults, firmware updates, time-base, channel
and run-mode changes, close and restart). After each event the program must
be alive, answer on the accessibility bus and be back in the state the event
leads to. The run prints the counts per event kind, the reconnects and their
longest time (plug to sweeping again), and ends by closing the program, which
must exit with status 0. Timings are reported, never asserted: every wait is
on an observable condition with a generous timeout.

    soak.py --vantor build/src/vantor --events 2000 [--seed N]
"""

import argparse
import collections
import json
import os
import random
import statistics
import sys
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from journeys import centred_message, connected, disconnected, firmware_message, menu_item  # noqa: E402
from vantor_e2e import JourneyFailed, Session  # noqa: E402

# 100 virtual seconds per second: the longest sweep (24 s) lasts a quarter of
# a second. After a firmware write the instrument waits (36 s) to be plugged
# in by the soak.
SPEED = 100
SIM_OPTIONS = "speed=%d,replug-after=3600" % SPEED
# The program's power poll reads the instrument this often (real seconds).
POWER_POLL = 0.016
# Looks again this often while waiting, so that the waits end promptly.
POLL = 0.02

# Relative frequency of each event kind.
WEIGHTS = {
    "unplug": 3,
    "comm-error": 2,
    "replug": 2,
    "sleep": 2,
    "short": 1,
    "overcurrent": 1,
    "firmware": 1,
    "time-base": 3,
    "channel": 3,
    "run-mode": 3,
    "restart": 0.5,
}

MODES = ("Continuous", "Single", "Stop")
# The time slider's microseconds and samples per division, as the program
# sets them (the sample interval follows from them and the channels on).
US_PER_DIV = (2000000, 1000000, 500000, 200000, 100000, 50000, 20000, 10000, 5000, 2000, 1000, 500, 200, 100, 50, 20,
              10)
SAMPLES_PER_DIV = (400, 400, 400, 400, 200, 200, 50, 50, 50, 50, 50, 50, 50, 50, 50, 20, 10)
# Polling of the reconnect's end, finer than the session's for its timing.
RECONNECT_POLL = 0.01
RECONNECT_TIMEOUT = 60.0
SLOW_RECONNECT = 1.0

def check(condition, what):
    if not condition:
        raise JourneyFailed(what)


class Soak:

    def __init__(self, session, rng):
        self.s = session
        self.rng = rng
        self.counts = collections.Counter()
        self.reconnects = []
        self.widths = {}
        self.power_line = None
        self.slider = None
        self.reset_model()

    # -- what the program should be doing ------------------------------------

    def reset_model(self, mode="Continuous"):
        """The state after a (re)connection: channel 1 alone on, the run mode kept."""
        self.mode = mode
        self.channels = [True, False, False, False]
        # Sweeps completed when the program last had no reason to sweep more.
        self.quiet_sweeps = None

    def wants_sweeps(self):
        return any(self.channels) and self.mode != "Stop"

    def check_quiet(self):
        """Since the program stopped sweeping, no sweep has run. (A request
        that crossed a stop is stopped at once: it is no sweep.)"""
        if self.quiet_sweeps is not None:
            sweeps = self.s.state()["sweeps_completed"]
            check(sweeps == self.quiet_sweeps, "%d sweeps completed while stopped" % (sweeps - self.quiet_sweeps))

    def check_running(self):
        """Sweeps go on when they are wanted; a single sweep ends in "Stop";
        otherwise the sweep in progress ends and no other runs."""
        s = self.s
        self.quiet_sweeps = None
        if self.wants_sweeps() and self.mode == "Continuous":
            s.wait_for_sweeps(1)
            return
        if self.wants_sweeps():
            # One sweep since the event began, then "Stop".
            s.wait_for(lambda: s.state()["sweeps_completed"] > self.before["sweeps_completed"], "the single sweep")
            s.wait_for_states("radio button", "Stop", want=["checked"])
            self.mode = "Stop"
        s.wait_for(lambda: s.state()["sweep"] is None, "no sweep in progress")
        self.quiet_sweeps = s.state()["sweeps_completed"]

    def check_responsive(self):
        """Answers an accessibility query, which its GUI thread serves."""
        self.s.wait_for_states("radio button", "Single", want=["sensitive"])

    # -- messages -------------------------------------------------------------

    def message_kind(self, label):
        """The centred message shown, by the width of its text: each kind's
        width is learnt when first seen, and must differ from the others'."""
        box = centred_message(self.s, label)["box"]
        width = box[2] - box[0]
        for kind, known in self.widths.items():
            if abs(width - known) <= 2:
                return kind
        return width

    def wait_for_message(self, kind):
        def seen():
            found = self.message_kind(kind)
            if found == kind:
                return True
            if isinstance(found, int) and kind not in self.widths:
                # First sight of this kind: learnt once it stays, which the
                # connection-lost text, replaced after one retry, does not.
                time.sleep(0.3)
                if self.message_kind(kind) == found:
                    self.widths[kind] = found
                    return True
            raise JourneyFailed("the message shown is %r, not %r" % (found, kind))

        self.s.wait_for(seen, "the %r message" % kind)

    def wait_power_line(self, text):
        """Waits until the power monitor's state line reads `text`."""
        s = self.s
        if self.power_line is None or self.power_line[0] != s.app.pid:
            lines = [a for a in s.widgets("label") if a.name in ("Power is On", "Power is Off", "Not Connected")]
            check(len(lines) == 1, "%d power state lines" % len(lines))
            self.power_line = (s.app.pid, lines[0])
        line = self.power_line[1]

        def shows():
            line.clearCache()
            return line.name == text

        s.wait_for(shows, "the power monitor showing %r" % text)

    # -- connection -----------------------------------------------------------

    def reconnect(self, command="plug"):
        """Brings the instrument back with `command` and times it until the
        program sweeps again (or, when no sweep is wanted, until it is open)."""
        s = self.s
        before = self.before = s.state()
        start = time.monotonic()
        s.sim(command)
        sweeping = self.mode != "Stop"

        def back():
            state = s.state()
            if not state["open"]:
                return False
            if not sweeping:
                return True
            sweep = state["sweep"]
            return state["requests"] > before["requests"] and (sweep is None or sweep["captured"] > 0)

        self.wait_reconnected(back, start)
        elapsed = time.monotonic() - start
        if sweeping:
            self.reconnects.append(elapsed)
        self.counts["reconnect"] += 1
        connected(s)
        self.reset_model(self.mode)
        self.check_running()
        return elapsed

    def wait_reconnected(self, back, start):
        """Polls back() finely until it holds; fails if the program ends or
        has not reconnected long after `start`."""
        s = self.s
        deadline = start + RECONNECT_TIMEOUT
        while not back():
            if s.app.poll() is not None:
                raise JourneyFailed("vantor ended (status %s) while reconnecting" % s.app.returncode)
            if time.monotonic() > deadline:
                raise JourneyFailed("no reconnection %.0f s after the instrument came back" % RECONNECT_TIMEOUT)
            time.sleep(RECONNECT_POLL)

    def replug_command(self):
        """Back at once, or within three of the power poll's periods."""
        real = 0.0 if self.rng.random() < 0.25 else self.rng.uniform(0.0, 3 * POWER_POLL)
        return "replug %.4f" % (real * SPEED)

    def lose(self, command):
        s = self.s
        s.sim(command)
        disconnected(s, command)
        s.wait_for(lambda: not s.state()["open"], "the lost handle to be released")
        self.wait_for_message("no device")
        self.reconnect()

    # -- the events -----------------------------------------------------------

    def ev_unplug(self):
        self.lose("unplug")

    def ev_comm_error(self):
        self.lose("comm-error")

    def ev_replug(self):
        """A loss too short for the window to show it. Half the time it comes
        twice, the second as soon as the program has the instrument open
        again, before its power poll may have read it: nothing else notices
        a loss while stopped, so the program must reconnect by itself."""
        s = self.s
        if self.rng.random() < 0.5:
            s.sim(self.replug_command())
            self.wait_reconnected(lambda: s.state()["open"], time.monotonic())
        self.reconnect(self.replug_command())

    def ev_sleep(self):
        s = self.s
        s.sim("sleep")
        self.wait_for_message("asleep")
        self.wait_power_line("Power is Off")
        s.wait_for(lambda: s.state()["sweep"] is None, "the sweep in progress to end")
        self.wake()

    def wake(self):
        self.s.sim("wake")
        self.wait_power_line("Power is On")
        self.s.wait_for(lambda: self.s.message("awake") is None, "the message to clear")
        self.check_running()

    def fault(self, command, kind):
        s = self.s
        s.sim(command)
        self.wait_for_message(kind)
        s.wait_for(lambda: s.state()["sweep"] is None, "the sweep in progress to end")
        # Power back straight from a fault leaves its message up and asks for
        # no sweep; only a wake from sleep clears it.
        requests = s.state()["requests"]
        s.sim("wake")
        self.wait_power_line("Power is On")
        self.wait_for_message(kind)
        check(s.state()["requests"] == requests, "a sweep was asked for with the fault message up")
        s.sim("sleep")
        self.wait_for_message("asleep")
        self.wake()

    def ev_short(self):
        self.fault("short", "power fault")

    def ev_overcurrent(self):
        self.fault("overcurrent", "overcurrent")

    def ev_firmware(self):
        s = self.s
        menu_item(s, "File", "Update firmware...")
        s.wait_for(lambda: s.state()["link"] == "rebooting", "the instrument to wait for its replug")
        s.wait_for(lambda: firmware_message(s, "completed"), "the update's last message")
        check(not s.state()["open"], "the instrument is still open after the update")
        self.reconnect()

    def time_slider(self):
        """The horizontal slider under the "Time Scale" caption."""
        s = self.s
        if self.slider is not None and self.slider[0] == s.app.pid:
            return self.slider[1]
        captions = [a for a in s.widgets("label") if a.name in ("Time Scale", "Refresh Time")]
        check(captions, "no time scale caption")
        cx, cy, _, _ = s.extents(captions[0])
        near = []
        for slider in s.widgets("slider"):
            x, y, width, height = s.extents(slider)
            if width > height and y > cy:
                near.append((abs(x - cx) + (y - cy), slider))
        check(near, "no time slider")
        self.slider = (s.app.pid, min(near, key=lambda pair: pair[0])[1])
        return self.slider[1]

    def ev_time_base(self):
        s = self.s
        slider = self.time_slider()
        x, y, width, height = s.extents(slider)
        s._xdotool("mousemove", "--sync", str(x + self.rng.randrange(width)), str(y + height // 2))
        s._xdotool("click", "1")

        def settled():
            value = slider.queryValue().currentValue
            return (int(value) // 10, ) if value % 10 == 0 else None

        index, = s.wait_for(settled, "the time slider on a step")
        if self.wants_sweeps():
            on = sum(self.channels)
            base = US_PER_DIV[index] // SAMPLES_PER_DIV[index]
            interval = base if on >= 3 else base / 2 if on == 2 else base / 4
            s.wait_for(lambda: s.state()["interval_us"] == interval,
                       "a sample interval of %g us for step %d" % (interval, index))
        self.check_running()

    def ev_channel(self):
        s = self.s
        n = self.rng.randrange(4)
        name = "Ch%d %s" % (n + 1, "On" if self.channels[n] else "Off")
        s.click(s.widget("toggle button", name))
        want = not self.channels[n]
        s.wait_for(lambda: s.state()["channels"][n]["on"] == want, "channel %d %s" % (n + 1, "on" if want else "off"))
        s.widget("toggle button", "Ch%d %s" % (n + 1, "On" if want else "Off"))
        self.channels[n] = want
        self.check_running()

    def ev_run_mode(self):
        s = self.s
        mode = self.rng.choice(MODES)
        s.click(s.widget("radio button", mode))
        # A single sweep may be over, and the selection back on "Stop", at once.
        if mode != "Single":
            s.wait_for_states("radio button", mode, want=["checked"])
        self.mode = mode
        self.check_running()

    def ev_restart(self):
        s = self.s
        status = s.exit_app()
        check(status == 0, "exit status %s" % status)
        s.check_no_sanitizer_report()
        s.start_app()
        s.wait_for_socket()
        connected(s)
        self.reset_model()
        self.check_running()

    # -- the run --------------------------------------------------------------

    def event(self, kind):
        self.check_quiet()
        self.before = self.s.state()
        if kind in ("unplug", "comm-error", "replug", "sleep", "short", "overcurrent"):
            # Sometimes mid-sweep, sometimes between sweeps.
            time.sleep(self.rng.uniform(0.0, 0.3))
        getattr(self, "ev_" + kind.replace("-", "_"))()
        check(self.s.app.poll() is None, "vantor ended after %s" % kind)
        self.check_responsive()
        self.counts[kind] += 1

    def summary(self):
        times = self.reconnects
        return {
            "events": {k: self.counts[k] for k in WEIGHTS},
            "reconnects": self.counts["reconnect"],
            "timed_reconnects": len(times),
            "longest_reconnect_s": round(max(times), 3) if times else None,
            "median_reconnect_s": round(statistics.median(times), 3) if times else None,
            "reconnects_over_1s": sum(1 for t in times if t > SLOW_RECONNECT),
        }


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--vantor", required=True, help="the program to run")
    parser.add_argument("--artifacts", default="soak-artifacts", help="where logs and the failure screenshot go")
    parser.add_argument("--events", type=int, default=2000)
    parser.add_argument("--seed", type=int, help="replays a run; random when not given")
    args = parser.parse_args()
    seed = args.seed if args.seed is not None else random.SystemRandom().randrange(2**32)
    print("soak: %d events, seed %d (replay with --seed %d)" % (args.events, seed, seed), flush=True)
    rng = random.Random(seed)
    kinds, weights = list(WEIGHTS), list(WEIGHTS.values())
    began = time.monotonic()
    soak = None
    try:
        with Session(args.vantor, args.artifacts, SIM_OPTIONS) as session:
            session.keep_screens = False
            session.poll = POLL
            soak = Soak(session, rng)
            session.wait_for_socket()
            connected(session)
            soak.check_running()
            for number in range(1, args.events + 1):
                kind = rng.choices(kinds, weights)[0]
                started = time.monotonic()
                soak.event(kind)
                print("%5d %-11s ok %6.2f s" % (number, kind, time.monotonic() - started), flush=True)
            status = session.exit_app()
            check(status == 0, "exit status %s at the end" % status)
    except Exception:
        traceback.print_exc()
        print("soak: FAILED (seed %d)" % seed, flush=True)
        if soak is not None:
            print(json.dumps(soak.summary(), indent=1))
        return 1
    result = dict(soak.summary(), seed=seed, minutes=round((time.monotonic() - began) / 60, 1))
    with open(os.path.join(args.artifacts, "summary.json"), "w") as out:
        json.dump(result, out, indent=1)
    print(json.dumps(result, indent=1))
    print("soak: passed", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
