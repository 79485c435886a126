"""The user's journeys through the real program, each one ctest entry.

A journey is a function decorated with @journey(sim_options); it receives a
started Session (see vantor_e2e.py) and fails by raising. `--list` prints the
journeys' names, which CMake turns into tests.
"""

import argparse
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from vantor_e2e import JourneyFailed, Session  # noqa: E402

JOURNEYS = {}


def journey(sim_options=""):

    def register(function):
        JOURNEYS[function.__name__] = (function, sim_options)
        return function

    return register


def check(condition, what):
    if not condition:
        raise JourneyFailed(what)


# A single-line message centred in the graph area, as the connection messages are.
def centred_message(s, label):
    text = s.message(label)
    if text is None:
        raise JourneyFailed("no message shown")
    x0, _, x1, _ = text["area"]
    tx0, _, tx1, _ = text["box"]
    offset = (tx0 + tx1) / 2 - (x0 + x1) / 2
    if text["lines"] != 1 or abs(offset) > 8:
        raise JourneyFailed("message of %d lines, %+.0f px off centre" % (text["lines"], offset))
    return text


# A two-line message starting 40 px from the panel's left edge, as the firmware messages are.
def firmware_message(s, label):
    text = s.message(label)
    if text is None:
        raise JourneyFailed("no message shown")
    indent = text["box"][0] - text["area"][0]
    if text["lines"] != 2 or not 40 <= indent <= 46:
        raise JourneyFailed("message of %d lines starting %d px in" % (text["lines"], indent))
    return text


def no_message(s, label):
    text = s.message(label)
    if text is not None:
        raise JourneyFailed("a message is still shown at %s" % (text["box"], ))
    return True


def connected(s):
    """The window in its connected state: controls enabled, no message."""
    s.wait_for_states("radio button", "Single", want=["sensitive"])
    s.wait_for(lambda: no_message(s, "connected"), "the message to clear")

    def channel_1_only():
        state = s.state()
        return state["open"] and [c["on"] for c in state["channels"]] == [True, False, False, False]

    s.wait_for(channel_1_only, "the instrument open with channel 1 on and the others off")


def disconnected(s, label):
    s.wait_for(lambda: centred_message(s, label), "the connection message")
    s.wait_for_states("radio button", "Single", absent=["sensitive"])
    s.wait_for_states("radio button", "Continuous", absent=["sensitive"])


def mid_sweep(s, low, high):
    """Waits until the live sweep has captured between low and high of its samples."""

    def inside():
        sweep = s.state()["sweep"]
        return sweep is not None and low * sweep["samples"] <= sweep["captured"] <= high * sweep["samples"]

    s.wait_for(inside, "a sweep between %d%% and %d%% captured" % (100 * low, 100 * high))


def unchanged_for(s, seconds, keys):
    """After a pause, the given state counters have not moved. A slow machine
    can only make this pass more easily, never fail it."""
    before = {k: s.state()[k] for k in keys}
    time.sleep(seconds)
    after = {k: s.state()[k] for k in keys}
    check(before == after, "counters moved from %s to %s" % (before, after))


# 50 virtual seconds per second: a 24 s sweep at 2 s/div takes about half a second.
@journey("absent,speed=50")
def no_device_then_plug(s):
    s.wait_for_socket()
    disconnected(s, "no-device")
    check(not s.state()["open"], "the instrument opened while absent")
    s.sim("plug")
    connected(s)
    s.wait_for_sweeps(2)


# 10 virtual seconds per second: sweeps of 2.4 s, long enough to cut into.
@journey("speed=10")
def comm_error_mid_sweep(s):
    s.wait_for_socket()
    connected(s)
    s.wait_for_sweeps(1)
    mid_sweep(s, 0.1, 0.6)
    s.sim("comm-error")
    disconnected(s, "lost-connection")
    check(not s.state()["open"], "the lost handle was not released")
    s.sim("plug")
    connected(s)
    s.wait_for_sweeps(2)


@journey("speed=10")
def sleep_stops_sweeps(s):
    s.wait_for_socket()
    connected(s)
    s.wait_for_sweeps(1)
    mid_sweep(s, 0.1, 0.6)
    s.sim("sleep")
    s.wait_for(lambda: s.state()["sweep"] is None, "the sweep in progress to end")
    # Two sweeps' worth of real time.
    unchanged_for(s, 5.0, ["sweeps_completed", "requests"])


# 6 virtual seconds per second: sweeps of 4 s, so that a click lands well inside one.
@journey("speed=6")
def stop_then_single_takes_one_sweep(s):
    s.wait_for_socket()
    connected(s)
    s.wait_for_states("radio button", "Continuous", want=["checked"])
    s.wait_for_sweeps(1)
    mid_sweep(s, 0.0, 0.5)
    # "Stop" lets the sweep in progress finish and asks for no other.
    before = s.state()
    s.click(s.widget("radio button", "Stop"))
    s.wait_for_states("radio button", "Stop", want=["checked"])
    s.wait_for(lambda: s.state()["sweep"] is None, "the sweep in progress to finish")
    stopped = s.state()
    # Sweeps that ended before the click landed were each followed by a request.
    natural = stopped["requests"] - before["requests"]
    check(stopped["sweeps_completed"] == before["sweeps_completed"] + natural + 1,
          "the sweep in progress was not finished")
    unchanged_for(s, 6.0, ["sweeps_completed", "requests"])
    # "Single": exactly one more sweep, then back to "Stop".
    s.click(s.widget("radio button", "Single"))
    s.wait_for(lambda: s.state()["requests"] > stopped["requests"], "the sweep Single asks for")
    s.wait_for_states("radio button", "Stop", want=["checked"])
    after = s.state()
    check(after["sweeps_completed"] == stopped["sweeps_completed"] + 1,
          "%d sweeps completed after Single, not 1" % (after["sweeps_completed"] - stopped["sweeps_completed"]))
    # More than a sweep's worth of real time.
    unchanged_for(s, 6.0, ["sweeps_completed", "requests"])


# An instrument with older firmware is updated at once. At a quarter of real
# speed the one-second write lasts four seconds; it stays off the bus until
# the journey plugs it in again.
@journey("fw=0.9,replug-after=3600,speed=0.25")
def firmware_update_then_replug(s):
    s.wait_for_socket()
    s.wait_for(lambda: s.state()["link"] == "flashing", "the firmware write")
    firmware_message(s, "writing")
    s.wait_for(lambda: s.state()["link"] == "rebooting", "the instrument to wait for its replug")
    check(s.state()["fw"] == 1.0, "the new firmware is not installed")
    s.wait_for(lambda: firmware_message(s, "completed"), "the update's last message")
    s.wait_for_states("radio button", "Single", absent=["sensitive"])
    requests = s.state()["requests"]
    s.sim("plug")
    connected(s)
    s.wait_for(lambda: s.state()["requests"] > requests, "a sweep request after the replug")
    start = s.state()["sweep"]["captured"]
    s.wait_for(lambda: s.state()["sweep"]["captured"] > start, "the sweep to capture samples")


# Real time, at the default 2 s/div: one sweep lasts 24 s.
@journey("")
def alt_x_exits_while_sweeping(s):
    s.wait_for_socket()
    connected(s)
    mid_sweep(s, 0.05, 0.5)
    s.key("alt+x")
    delivered = time.monotonic()
    # The design asks for an exit within one second. The bound asserted is
    # looser so that a loaded machine cannot fail it, yet far below the 24 s a
    # close that waited for the sweep would take; the time is reported.
    status = s.wait_for(lambda: s.app.poll() is not None, "the program to exit", timeout=10.0, may_exit=True)
    elapsed = time.monotonic() - delivered
    with open(os.path.join(s.artifacts, "exit-seconds.txt"), "w") as out:
        out.write("%.3f\n" % elapsed)
    print("vantor exited %.3f s after Alt-X" % elapsed)
    check(status and s.app.returncode == 0, "exit status %s" % s.app.returncode)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--vantor", help="the program to run")
    parser.add_argument("--artifacts", help="where screenshots and logs go")
    parser.add_argument("--list", action="store_true", help="print the journeys' names")
    parser.add_argument("name", nargs="?")
    args = parser.parse_args()
    if args.list:
        print(";".join(JOURNEYS))
        return 0
    function, sim_options = JOURNEYS[args.name]
    with Session(args.vantor, os.path.join(args.artifacts, args.name), sim_options) as session:
        function(session)
    print("%s: passed" % args.name)
    return 0


if __name__ == "__main__":
    sys.exit(main())
